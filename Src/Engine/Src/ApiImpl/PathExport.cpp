// Paths written as track files: the two text forms here, the others through the geographic
// file encoders.
#include <Engine/ApiImpl/PathImpl.h>

#include <Engine/ApiImpl/DataBufferImpl.h>
#include <Engine/ApiImpl/MarkerImpl.h>
#include <EventSource/GeoParser/GeographicFile.h>
#include <Platform/IO/MemStream.h>

namespace qorImpl {

namespace {

// Writes one pair a line with six decimals: latitude 48.5 and longitude 2.25 give "48.500000,
// 2.250000" with latitudeFirst, and the reverse order without it. Null items are skipped and
// altitudes are not written.
int WriteText(const qor::IList<qor::ICoordinates>& coordinates, bool latitudeFirst, pz::BinMem& mem)
{
    pz::StringA line;
    for (int i = 0, n = coordinates.GetCount(); i < n; ++i) {
        const qor::ICoordinates* c = coordinates.GetItem(i);
        if (!c)
            continue;
        const double lat = c->GetLatitude(), lon = c->GetLongitude();
        if (!line.Format_("%.6f, %.6f\r\n", latitudeFirst ? lat : lon, latitudeFirst ? lon : lat))
            return -14;
        // A short write counts as a failure, so a truncated text is never reported as success.
        if (mem.Write(line.GetPtr(), line.GetLength()) != line.GetLength())
            return -14;
    }
    return 0;
}

int WriteEncoded(const qor::IList<qor::ICoordinates>& coordinates, const char* name, int format, pz::BinMem& mem)
{
    const pz::shared_ptr<geoparser::TTrack> track = pz::make_shared<geoparser::TTrack>();
    if (!track)
        return -14;
    track->m_name = name;
    // Points before the first non-zero altitude carry no elevation; from it on all do.
    bool elevation = false;
    for (int i = 0, n = coordinates.GetCount(); i < n; ++i) {
        const qor::ICoordinates* c = coordinates.GetItem(i);
        if (!c)
            continue;
        geoparser::TCoordinate point;
        point.m_position = pz::Vec2<int>(DegreesToUnits(c->GetLongitude()), DegreesToUnits(c->GetLatitude()));
        // The flag is never reset within a track. Altitudes 0, 0, 35, 0 leave the first two points
        // without elevation, while the last one gets an explicit 0.
        elevation = elevation || c->GetAltitude() != 0.0;
        if (elevation) {
            point.m_extraData = pz::make_shared<geoparser::ExtraData>();
            if (!point.m_extraData)
                return -14;
            point.m_extraData->m_altitude = c->GetAltitude();
        }
        // push_back does not report a failed allocation; an unchanged size is the sign of it. The
        // items vector below is checked in the same way.
        const size_t before = track->m_coordinates.size();
        track->m_coordinates.push_back(point);
        if (track->m_coordinates.size() == before)
            return -14;
    }
    // GPX is the default, so format 0 and any number not listed here end up as GPX. Formats 4 and
    // 5 do not get this far, as Export sends them to WriteText.
    geoparser::EFileType type = geoparser::GPX;
    if (format == 1)
        type = geoparser::KML;
    else if (format == 2)
        type = geoparser::NMEA;
    else if (format == 3)
        type = geoparser::GeoJSON;
    const pz::shared_ptr<geoparser::IGeographicFileEncoder> encoder =
        geoparser::IGeographicFileEncoder::CreateEncoder(type);
    if (!encoder)
        return -14;
    pz::vector<pz::shared_ptr<geoparser::TGenericType>> items;
    items.push_back(track);
    if (items.empty())
        return -14;
    // An encoder that fails gives -1, which keeps it apart from the -14 of the failed allocations
    // above.
    return encoder->Write(items, mem) ? 0 : -1;
}

} // namespace

// Builds the whole file in memory and sets out only at the end, so on any error the caller's
// pointer keeps its old value. On success the caller receives the new buffer with its first
// reference.
int CPath::Export(qor::IDataBuffer*& out, int format)
{
    // A path that was never set has nothing to write.
    if (!m_coordinates)
        return -15;
    pz::BinMem mem;
    // The track name lives in the marker's core. Without a marker or core an empty name is written
    // and the export still goes on.
    const CMarkerCore* core = m_marker ? m_marker->GetCore().get() : nullptr;
    const int result = format == 4 || format == 5 ? WriteText(*m_coordinates, format == 4, mem)
                                                  : WriteEncoded(*m_coordinates, core ? core->m_name.GetPtr() : "",
                                                                 format, mem);
    if (result)
        return result;
    CDataBuffer* buffer = new CDataBuffer();
    if (!buffer)
        return -14;
    buffer->AttachFrom(mem);
    out = buffer;
    return 0;
}

} // namespace qorImpl
