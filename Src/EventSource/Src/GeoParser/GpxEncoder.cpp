/*
 * Writes a list of items as one GPX 1.1 document, straight to a stream. Write puts out the header
 * and then turns the items into text in their given order, using one LineWriter for the whole
 * document. Shared helpers add the optional parts of a point and leave out values that are not
 * set. The only state carried from item to item is whether a track segment is open for single
 * track points, so the order of the items shapes the output.
 */
#include <EventSource/GeoParser/GpxEncoder.h>

#include <EventSource/GeoParser/NumericLocale.h>

#include <Platform/DateTime/Time.h>

namespace geoparser {

namespace {

// One line, formatted and written at once; the buffer is kept for the document.
class LineWriter {
public:
    explicit LineWriter(pz::Stream& out) : m_out(out) {}

    // The arguments go unchecked into a printf-style format, so their types must match it: a
    // string has to be passed as GetString(), not as the string object.
    template <class... A> void Line(const char* format, A... args)
    {
        m_line.Format_(format, args...);
        m_out.Write(m_line.GetString());
    }
    // Bypasses formatting, so a percent sign in the text would come out as it is.
    void Literal(const char* text) { m_out.Write(text); }

private:
    pz::Stream& m_out;
    pz::StringA m_line;
};

// INT_MAX on both axes marks a coordinate without a position; the callers leave out the whole
// element, its parts included.
bool Skipped(const TCoordinate& c) { return c.m_position.x == INT_MAX && c.m_position.y == INT_MAX; }

// Opens a point element: indent, then the element name, latitude first.
void OpenPoint(LineWriter& w, const char* opening, const TCoordinate& c)
{
    // Positions are integers with 3200000 units to a degree, y being latitude: y = 168000000
    // prints as 52.50000000. The opening format must therefore take exactly two doubles, latitude
    // and then longitude.
    w.Line(opening, c.m_position.y / 3200000.0, c.m_position.x / 3200000.0);
}

// The ISO text of the point: the stored one, or composed from the NMEA time of day and date.
// The two-character pieces are read within the texts: a damaged field gives 0 for what is
// missing, and the calendar clamps it.
pz::StringA TimeOf(const ExtraData& extra)
{
    if (!extra.m_isoTime.IsEmpty())
        return extra.m_isoTime;
    // A time of day without a date, or the reverse, gives no timestamp, so the caller writes no
    // time element.
    if (extra.m_utcTime.IsEmpty() || extra.m_date.IsEmpty())
        return {};
    const auto piece = [](const pz::StringA& text, uint32 at) { return text.ToInt(at, 2); };
    // The date is read as day, month, two-digit year and the time as hours, minutes, seconds:
    // "150623" with "101530" becomes 2023-06-15 10:15:30. The year is always placed in 2000 to
    // 2099.
    const pz::Time time(static_cast<uint16>(2000 + piece(extra.m_date, 4)), static_cast<uint16>(piece(extra.m_date, 2)),
                        static_cast<uint16>(piece(extra.m_date, 0)), static_cast<uint16>(piece(extra.m_utcTime, 0)),
                        static_cast<uint16>(piece(extra.m_utcTime, 2)), static_cast<uint16>(piece(extra.m_utcTime, 4)),
                        0);
    return pz::StringA(time.ToStrISO8601(true, false));
}

void AddExtraData(LineWriter& w, const pz::shared_ptr<ExtraData>& extra)
{
    // Only the marker kNotSetDouble leaves the element out; an altitude of 0 is a real value and
    // is written as 0.000.
    if (extra->m_altitude != kNotSetDouble)
        w.Line("            <ele>%.3f</ele>\n", extra->m_altitude);
    if (extra->m_magneticVariation != kNotSetDouble)
        w.Line("            <magvar>%.3f</magvar>\n", extra->m_magneticVariation);
    if (extra->m_satellitesCount != INT_MAX)
        w.Line("            <sat>%d</sat>\n", extra->m_satellitesCount);
    const pz::StringA time = TimeOf(*extra);
    if (!time.IsEmpty())
        w.Line("            <time>%s</time>\n", time.GetString());
}

void AddPointOfDillution(LineWriter& w, const pz::shared_ptr<PointOfDillution>& dop)
{
    if (dop->m_hdop != kNotSetDouble)
        w.Line("            <hdop>%.3f</hdop>\n", dop->m_hdop);
    if (dop->m_vdop != kNotSetDouble)
        w.Line("            <vdop>%.3f</vdop>\n", dop->m_vdop);
    if (dop->m_pdop != kNotSetDouble)
        w.Line("            <pdop>%.3f</pdop>\n", dop->m_pdop);
}

void AddPointDecription(LineWriter& w, const pz::shared_ptr<PointDescription>& description)
{
    // The order of this table is the order of the elements in the output. It holds pointers into
    // the description, so no text is copied.
    const std::pair<const char*, const pz::StringA*> lines[] = {
        {"            <link>%s</link>\n", &description->m_link},
        {"            <desc>%s</desc>\n", &description->m_description},
        {"            <sym>%s</sym>\n", &description->m_symbol},
        {"            <src>%s</src>\n", &description->m_source}};
    for (const auto& line : lines)
        if (!line.second->IsEmpty())
            w.Line(line.first, line.second->GetString());
}

// Track, route and single points: extra data, dilution, description.
void AddParts(LineWriter& w, const TCoordinate& c)
{
    if (c.m_extraData)
        AddExtraData(w, c.m_extraData);
    if (c.m_dilution)
        AddPointOfDillution(w, c.m_dilution);
    if (c.m_pointDescription)
        AddPointDecription(w, c.m_pointDescription);
}

// The points of a list element, each opened, filled and closed.
void WritePoints(LineWriter& w, const pz::vector<TCoordinate>& points, const char* opening, const char* closing)
{
    // Serves tracks and routes alike; only the opening and closing texts differ. The opening must
    // suit OpenPoint, and a point without optional parts is still closed by its own tag.
    for (const TCoordinate& c : points) {
        if (Skipped(c))
            continue;
        OpenPoint(w, opening, c);
        AddParts(w, c);
        w.Literal(closing);
    }
}

void WriteTrack(LineWriter& w, const TTrack& track)
{
    w.Literal("   <trk>\n");
    if (!track.m_name.IsEmpty())
        w.Line("      <name>%s</name>\n", track.m_name.GetString());
    // 4294967295, the largest 32-bit unsigned value, means not set, so a time or distance of 0 is
    // still written. The extensions element appears only when at least one of the two is there.
    const bool hasTime = track.m_travelTime != 4294967295u, hasDistance = track.m_travelDistance != 4294967295u;
    if (hasTime || hasDistance) {
        w.Literal("      <extensions>\n");
        if (hasTime)
            w.Line("         <travel_time_sec>%u</travel_time_sec>\n", track.m_travelTime);
        if (hasDistance)
            w.Line("         <travel_distance_m>%u</travel_distance_m>\n", track.m_travelDistance);
        w.Literal("      </extensions>\n");
    }
    w.Literal("      <trkseg>\n");
    WritePoints(w, track.m_coordinates, "         <trkpt lat=\"%.8f\" lon=\"%.8f\">\n", "         </trkpt>\n");
    w.Literal("      </trkseg>\n   </trk>\n");
}

void WriteWaypointList(LineWriter& w, const TCoordinateList& list)
{
    // The waypoints of a list carry their description first.
    for (const TCoordinate& c : list.m_coordinates) {
        if (Skipped(c))
            continue;
        OpenPoint(w, "      <wpt lat=\"%.8f\" lon=\"%.8f\">\n", c);
        if (c.m_pointDescription)
            AddPointDecription(w, c.m_pointDescription);
        if (c.m_extraData)
            AddExtraData(w, c.m_extraData);
        if (c.m_dilution)
            AddPointOfDillution(w, c.m_dilution);
        w.Literal("      </wpt>\n");
    }
}

} // namespace

void GpxEncoder::InitGpx(pz::Stream& out, const pz::vector<pz::shared_ptr<TGenericType>>& items)
{
    const pz::StringA* creator = nullptr;
    // The loop does not stop at a match, so with several metadata items the last one counts. The
    // pointer refers into that item, which the list keeps alive.
    for (const pz::shared_ptr<TGenericType>& item : items)
        if (item && item->m_type == Metadata)
            creator = &static_cast<const TMetadata&>(*item).m_creator;
    out.Write("<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n");
    out.Write(creator && !creator->IsEmpty() ? "<gpx creator=\"Pellucor\" version=\"1.1\">\n" : "<gpx version=\"1.1\">\n");
}

bool GpxEncoder::Write(const pz::vector<pz::shared_ptr<TGenericType>>& items, pz::Stream& out)
{
    // An empty list fails before anything reaches the stream. A list that holds only null entries
    // still gives a complete document without content, and true.
    if (items.empty())
        return false;
    // Has to live until the last number is formatted: printf-style %f takes its decimal separator
    // from the numeric locale, and GPX needs a dot.
    const CNumericLocale numbers;
    LineWriter w(out);
    InitGpx(out, items);
    // A run of single track points is one open track segment.
    bool lastPointWasTrk = false;
    for (const pz::shared_ptr<TGenericType>& item : items) {
        if (!item)
            continue;
        switch (item->m_type) {
        case CoordinateList:
            WriteWaypointList(w, static_cast<const TCoordinateList&>(*item));
            break;
        case Point: {
            const TPoint& point = static_cast<const TPoint&>(*item);
            const TCoordinate& c = point.m_coordinate;
            // Only track points and waypoints have an element; any other kind would leave its
            // parts outside of one.
            if (Skipped(c) || (point.m_pointKind != 0 && point.m_pointKind != 1))
                break;
            // Point kinds 0, 0, 1, 0 give a track with two points, then a waypoint, then a new
            // track with one point. A skipped point leaves the loop body earlier and so does not
            // end a run.
            if (point.m_pointKind == 0) {
                if (!lastPointWasTrk)
                    w.Literal("   <trk>\n      <trkseg>\n");
                OpenPoint(w, "         <trkpt lat=\"%.8f\" lon=\"%.8f\">\n", c);
                lastPointWasTrk = true;
                AddParts(w, c);
                w.Literal("         </trkpt>\n");
            } else {
                if (lastPointWasTrk) {
                    lastPointWasTrk = false;
                    w.Literal("      </trkseg>\n   </trk>\n");
                }
                OpenPoint(w, "   <wpt lat=\"%.8f\" lon=\"%.8f\">\n", c);
                AddParts(w, c);
                w.Literal("   </wpt>\n");
            }
            break;
        }
        case Track:
            WriteTrack(w, static_cast<const TTrack&>(*item));
            break;
        case Route:
            w.Literal("   <rte>\n");
            WritePoints(w, static_cast<const TRoute&>(*item).m_coordinates, "      <rtept lat=\"%.8f\" lon=\"%.8f\">\n",
                        "      </rtept>\n");
            w.Literal("   </rte>\n");
            break;
        // Metadata and other types write nothing here; the header has already looked at the
        // metadata.
        default:
            break;
        }
    }
    // A run that reaches the end of the list has no later waypoint to close it, so its segment and
    // track are closed before the root element.
    if (lastPointWasTrk)
        w.Literal("      </trkseg>\n   </trk>\n");
    w.Literal("</gpx>\n");
    return true;
}

} // namespace geoparser
