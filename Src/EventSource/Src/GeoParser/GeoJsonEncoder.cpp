#include <EventSource/GeoParser/GeoJsonEncoder.h>

namespace geoparser {

namespace {

// Each piece is formatted and written at once. Numbers keep '.' whatever the C library's locale:
// a comma would make the document no JSON.
template <class... A> void Put(pz::Stream& out, const char* format, A... args)
{
    pz::StringA piece;
    piece.FormatLI_(format, args...);
    out.Write(piece.GetString());
}

} // namespace

bool GeoJsonEncoder::Write(const pz::vector<pz::shared_ptr<TGenericType>>& items, pz::Stream& out)
{
    if (items.empty())
        return false;
    out.SeekStart();
    OpenGeoJson(out);
    for (const pz::shared_ptr<TGenericType>& item : items) {
        if (!item)
            continue;
        switch (item->m_type) {
        case Point:
            WriteFeature(static_cast<const TPoint&>(*item).m_coordinate, out);
            break;
        case Track:
            for (const TCoordinate& point : static_cast<const TTrack&>(*item).m_coordinates)
                WriteFeature(point, out);
            break;
        case CoordinateList:
            for (const TCoordinate& point : static_cast<const TCoordinateList&>(*item).m_coordinates)
                WriteFeature(point, out);
            break;
        default:
            break;
        }
    }
    out.Write("\n]\n}\n");
    return true;
}

void GeoJsonEncoder::OpenGeoJson(pz::Stream& out)
{
    static const char* const kHead[] = {"{", "\n", "\"type\":\"", "FeatureCollection", "\",\n",
                                        "\"name\":\"", "track_points", "\",\n", "\"features\":[\n"};
    for (const char* piece : kHead)
        out.Write(piece);
    m_nextPointId = 1;
}

void GeoJsonEncoder::WriteFeature(const TCoordinate& point, pz::Stream& out)
{
    if (point.m_position.x == INT_MAX && point.m_position.y == INT_MAX)
        return;
    if (m_nextPointId > 1)
        out.Write(",\n");
    Put(out,
        "{ \"type\" : \"Feature\", \"properties\" : { \"track_id\" : 0, \"track_seg_id\" : 0, "
        "\"track_seg_point_id\" : %d",
        m_nextPointId);
    if (const ExtraData* extra = point.m_extraData.get()) {
        if (extra->m_altitude != kNotSetDouble)
            Put(out, ", \"ele\" : %.5f ", extra->m_altitude);
        if (!extra->m_isoTime.IsEmpty())
            Put(out, ", \"time\" : \"%s\"", extra->m_isoTime.GetString());
        if (extra->m_speed != kNotSetDouble)
            Put(out, ", \"speed\" : %.5f", extra->m_speed);
        if (!extra->m_speedUnit.IsEmpty())
            Put(out, ", \"speedUnit\" : \"%s\"", extra->m_speedUnit.GetString());
        if (extra->m_course != kNotSetDouble)
            Put(out, ", \"course\" : %.5f", extra->m_course);
    }
    if (point.m_dilution && point.m_dilution->m_hdop != kNotSetDouble)
        Put(out, ", \"hdop\" : %.5f", point.m_dilution->m_hdop);
    out.Write("},");
    Put(out, "\"geometry\" : { \"type\" : \"Point\", \"coordinates\" : [%.8f,%.8f] } }",
        point.m_position.x / 3200000.0, point.m_position.y / 3200000.0);
    ++m_nextPointId;
}

} // namespace geoparser
