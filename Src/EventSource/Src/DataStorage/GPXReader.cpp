#include <EventSource/DataStorage/GPXReader.h>

#include <EventSource/DataStorage/BinaryLogReader.h>
#include <EventSource/GeoParser/GeographicFile.h>
#include <Platform/DateTime/Time.h>
#include <Platform/IO/BinFile.h>
#include <Platform/IO/FileUtils.h>
#include <Platform/IO/Log.h>
#include <Platform/Math/Geometry2D.h>
#include <Platform/Math/Math.h>

namespace esm {
namespace datastorage {

namespace {

constexpr int64 kSecond = 1000000;
constexpr double kEngineUnitsPerDegree = 3200000.0;
// A record this close to the segment's end is left to the next segment, which starts there.
constexpr double kEndTolerance = 2.5;

// The point's own time as UTC; 0 when it has none that parses.
int64 PointTime(const geoparser::TCoordinate& point)
{
    if (!point.m_extraData || point.m_extraData->m_isoTime.IsEmpty())
        return 0;
    const pz::StringW text(point.m_extraData->m_isoTime);
    pz::Time::PDateTime fields;
    if (!pz::Time::Time_FromStr(text.GetString(), fields, false))
        return 0;
    return pz::Time(fields).GetTime();
}

} // namespace

bool GPXReader::Init(const pz::StringW& path)
{
    if (pz::StringW(pz::Files::GetFileType(path.GetString())).Compare(u"gpx") != 0)
        return false;
    pz::BinFile file;
    if (!BinaryLogReaderUtils::OpenFile(path, file))
        return false;
    m_path = path;

    pz::Time clock;
    pz::Vec2<double> previous(0.0, 0.0);
    bool full = false;
    const geoparser::TDecodeCallback callback = [&](geoparser::EGenericType kind, void* item, int) {
        if (kind != geoparser::Point || !item)
            return true;
        const geoparser::TCoordinate& point = static_cast<geoparser::TPoint*>(item)->m_coordinate;
        if (clock.GetTime() == 0) {
            clock.SetTime(PointTime(point));
            if (clock.GetTime() == 0)
                clock.SetLocalTime();
        } else {
            clock.SetTime(clock.GetTime() + kSecond);
        }
        const pz::Vec2<double> here(point.m_position.x / kEngineUnitsPerDegree,
                                    point.m_position.y / kEngineUnitsPerDegree);
        if (previous.x == 0.0 && previous.y == 0.0) {
            previous = here;
            return true;
        }
        double length = 0;
        pz::Math<double>::GetDistWGS84(previous, here, length);
        pz::Vec2<double> last(0.0, 0.0);
        if (length > 0) {
            for (double d = 0; d < length; d += kStepMetres) {
                if (m_positions.size() >= kMaxRecords) {
                    pz::LogHelper(pz::Log::eWarning, __FILE__, __LINE__, "W")
                        .LogA_("<%s><%s> GPX track too long: resampling stopped after %u records", "EventSource",
                               PZ_FUNC_NAME, static_cast<unsigned>(m_positions.size()));
                    full = true;
                    return false;
                }
                last = pz::Geometry2D<double>::SegmentPoint(previous, here, static_cast<float>(d / length));
                clock.SetTime(clock.GetTime() + kSecond);
                const int64 ms = clock.GetLongTimeStamp();
                Append(pz::make_shared<datatypes::Position>(ms, ms, datatypes::LP_Provider1, last.y, last.x, 0.0,
                                                            -1.0, -1.0, 5.0, -1.0, 0.0, 0.0, datatypes::FQ_Quality3));
            }
        }
        double toLast = 0;
        pz::Math<double>::GetDistWGS84(here, last, toLast);
        if (toLast < kEndTolerance && !m_positions.empty())
            m_positions.pop_back();
        previous = here;
        return true;
    };

    // Extra data (the times), track points and waypoints reported one by one; no routes.
    geoparser::DecoderSettings settings;
    settings.m_readExtraData = true;
    settings.m_tracksAsList = false;
    settings.m_waypointsAsPoints = true;
    settings.m_trackPointsAsPoints = true;
    settings.m_waypointsAsList = true;
    settings.m_routes = false;
    const pz::shared_ptr<geoparser::IGeographicFileDecoder> decoder =
        geoparser::IGeographicFileDecoder::CreateDecoder(callback, geoparser::GPX, settings);
    pz::StringA error;
    if (decoder && !decoder->Decode(file, &error) && !full)
        pz::LogHelper(pz::Log::eWarning, __FILE__, __LINE__, "W")
            .LogA_("<%s><%s> GPX file decoded in part: %s", "EventSource", PZ_FUNC_NAME, error.GetString());
    file.Close();

    if (m_positions.empty())
        return false;
    FillMetadata(EStorageType::Gpx, "GPX log", "GPX position");
    return true;
}

} // namespace datastorage
} // namespace esm
