/*
 * Reads a GeoJSON feature collection and reports its features through a callback, as single
 * points, as one coordinate list, or both. The parser calls back as objects open: Init adds a
 * record for a feature, and ParseCoordinates and ParseProperties bind the JSON values to that
 * record. Values arrive only after the binding, so a feature is complete when the next one opens
 * or the parse ends, and it is delivered then.
 */
#include <EventSource/GeoParser/GeoJsonDecoder.h>

#include <Platform/JSON/JsonParser.h>

#include <cmath>

namespace geoparser {

namespace {

// One feature as read: its properties, its geometry and where the geometry began.
struct GeoJsonTrackPoints {
    // The values here are what a feature keeps when a property is absent or m_readExtraData is
    // off.
    int m_trackId = 0;
    int m_trackSegId = 0;
    int m_trackSegPointId = 0;
    int m_fixQuality = 0;
    double m_ele = 0.0;
    // -1 marks an absent speed, course or horizontal accuracy.
    double m_speed = -1.0;
    double m_course = -1.0;
    double m_courseAcc = 0.0;
    double m_speedAcc = 0.0;
    double m_verticalAcc = 0.0;
    double m_horizontalAcc = -1.0;
    pz::StringW m_time;
    pz::StringA m_speedUnit;
    pz::StringA m_type;
    pz::vector<double> m_coordinates;
    // Bytes the reader had consumed when the geometry object began.
    unsigned long long m_consumed = 0;
};

// Degrees to engine units, halves away from zero; false when the feature has no position.
bool PositionOf(const GeoJsonTrackPoints& record, pz::Vec2<int>& position)
{
    // GeoJSON puts longitude first, so element 0 becomes x and element 1 becomes y; a third
    // element, the height, is ignored.
    if (record.m_coordinates.size() < 2)
        return false;
    position = pz::Vec2<int>(DegreesToUnits(record.m_coordinates[0]), DegreesToUnits(record.m_coordinates[1]));
    return true;
}

// The worker of one Decode call.
class InternalGeoJsonDecoder {
public:
    InternalGeoJsonDecoder(const TDecodeCallback& callback, const DecoderSettings& settings)
        : m_callback(callback), m_settings(settings)
    {
    }

    // Registers the top-level pairs, then parses. The registration has to come first, as the
    // parser fills in the values and calls Init while it reads.
    bool ParseJSON(pz::Stream& in, pz::StringA* error)
    {
        in.SeekStart();
        m_size = static_cast<unsigned long long>(in.GetSize());
        if (!m_parser.AddValuePair(nullptr, "type", m_type) || !m_parser.AddValuePair(nullptr, "name", m_name) ||
            !m_parser.AddParentPair(nullptr, "features",
                                    [this](pz::JsonParser::TPairBase* pair, pz::JsonParser& parser) {
                                        return Init(pair, parser);
                                    }))
            return false;
        if (!m_parser.Parse(in, error, false))
            return false;
        // No further feature follows to trigger the delivery of the last one, so it is done here.
        // The answer of the callback becomes the result.
        return WriteToCollector(true, true);
    }

private:
    GeoJsonTrackPoints& Current() { return m_records[m_records.size() - 1]; }

    // Runs when a feature opens. Without the list at most two records are held: on the third
    // feature the first, already delivered, is erased, the third is added, and the second is
    // delivered as the one before the current.
    bool Init(pz::JsonParser::TPairBase* pair, pz::JsonParser& parser)
    {
        // Without the list only the feature still to be delivered is kept.
        if (!m_settings.m_tracksAsList && m_records.size() > 1)
            m_records.erase(m_records.begin());
        const size_t before = m_records.size();
        m_records.push_back();
        // Without room for the feature its values would land in the previous one's record.
        if (m_records.size() == before)
            return false;
        if (!parser.AddParentPair(pair, "geometry", [this](pz::JsonParser::TPairBase* p, pz::JsonParser& r) {
                return ParseCoordinates(p, r);
            }))
            return false;
        // When extra data is not wanted the properties are never bound, which spares reading
        // values that CoordinateOf would not use.
        if (m_settings.m_readExtraData &&
            !parser.AddParentPair(pair, "properties", [this](pz::JsonParser::TPairBase* p, pz::JsonParser& r) {
                return ParseProperties(p, r);
            }))
            return false;
        // The new record is still empty at this point; this call delivers its predecessor, and
        // nothing for the first feature.
        return WriteToCollector(false, false);
    }

    // Runs when the geometry object opens, so the coordinates are bound here but not yet read.
    bool ParseCoordinates(pz::JsonParser::TPairBase* pair, pz::JsonParser& parser)
    {
        GeoJsonTrackPoints& record = Current();
        parser.AddValuePair(pair, "type", record.m_type);
        parser.AddValueArrayPair(pair, "coordinates", record.m_coordinates);
        record.m_consumed = parser.GetParser().GetConsumedDataSize();
        return true;
    }

    bool ParseProperties(pz::JsonParser::TPairBase* pair, pz::JsonParser& parser)
    {
        GeoJsonTrackPoints& r = Current();
        parser.AddValuePair(pair, "track_id", r.m_trackId);
        parser.AddValuePair(pair, "track_seg_id", r.m_trackSegId);
        parser.AddValuePair(pair, "track_seg_point_id", r.m_trackSegPointId);
        parser.AddValuePair(pair, "fixQuality", r.m_fixQuality);
        parser.AddValuePair(pair, "ele", r.m_ele);
        parser.AddValuePair(pair, "speed", r.m_speed);
        parser.AddValuePair(pair, "course", r.m_course);
        parser.AddValuePair(pair, "courseAcc", r.m_courseAcc);
        parser.AddValuePair(pair, "speedAcc", r.m_speedAcc);
        parser.AddValuePair(pair, "verticalAcc", r.m_verticalAcc);
        parser.AddValuePair(pair, "horizontalAcc", r.m_horizontalAcc);
        parser.AddValuePair(pair, "time", r.m_time);
        parser.AddValuePair(pair, "speedUnit", r.m_speedUnit);
        return true;
    }

    // Fields still at their absent marker are not copied, so the coordinate keeps its own defaults
    // for them. The altitude unit is set only together with an altitude.
    void AddOtherFields(TCoordinate& coordinate, const GeoJsonTrackPoints& record) const
    {
        coordinate.m_extraData = pz::make_shared<ExtraData>();
        coordinate.m_dilution = pz::make_shared<PointOfDillution>();
        if (ExtraData* extra = coordinate.m_extraData.get()) {
            // An elevation of 0 counts as absent.
            if (record.m_ele != 0.0) {
                extra->m_altitude = record.m_ele;
                extra->m_altitudeUnit.SetString("M");
            }
            if (record.m_speed != -1.0)
                extra->m_speed = record.m_speed;
            if (record.m_course != -1.0)
                extra->m_course = record.m_course;
            if (!record.m_time.IsEmpty())
                extra->m_isoTime = pz::StringA(record.m_time);
        }
        // The horizontal accuracy is carried in the m_hdop field.
        if (record.m_horizontalAcc != -1.0 && coordinate.m_dilution)
            coordinate.m_dilution->m_hdop = record.m_horizontalAcc;
    }

    // The feature's coordinate; false when it has no position.
    bool CoordinateOf(const GeoJsonTrackPoints& record, TCoordinate& coordinate) const
    {
        if (!PositionOf(record, coordinate.m_position))
            return false;
        if (m_settings.m_readExtraData)
            AddOtherFields(coordinate, record);
        return true;
    }

    // Delivers the feature that is complete now (the one before the current, or the last one
    // after the parse) and, at the end, the list.
    bool WriteToCollector(bool last, bool final)
    {
        const size_t count = m_records.size();
        // After the parse one record is enough, the last; during it two are needed, since the
        // newest is not read yet.
        if (m_settings.m_trackPointsAsPoints && count >= (last ? 1u : 2u)) {
            const GeoJsonTrackPoints& record = m_records[last ? count - 1 : count - 2];
            TPoint point;
            if (CoordinateOf(record, point.m_coordinate)) {
                point.m_pointKind = 0;
                // Progress is the share of the file read when the geometry opened: 5000 of 20000
                // bytes gives 25. Anything below one percent is reported as 1.
                const unsigned long long percent = m_size ? record.m_consumed * 100 / m_size : 0;
                if (!m_callback(Point, &point, percent == 0 ? 1 : static_cast<int>(percent)))
                    return false;
            }
        }
        // The list needs every record, which is why Init erases none when m_tracksAsList is set.
        // Features without a position are left out, and a list with no coordinates is still
        // delivered.
        if (m_settings.m_tracksAsList && final) {
            TCoordinateList list;
            for (const GeoJsonTrackPoints& record : m_records) {
                TCoordinate coordinate;
                if (CoordinateOf(record, coordinate))
                    list.m_coordinates.push_back(std::move(coordinate));
            }
            return m_callback(CoordinateList, &list, 100);
        }
        return true;
    }

    TDecodeCallback m_callback;
    DecoderSettings m_settings;
    unsigned long long m_size = 0;
    pz::vector<GeoJsonTrackPoints> m_records;
    pz::StringA m_type, m_name;
    // Declared last and therefore destroyed first, before the strings and records that its pairs
    // were bound to.
    pz::JsonParser m_parser;
};

} // namespace

GeoJsonDecoder::GeoJsonDecoder(TDecodeCallback callback, const DecoderSettings& settings)
    : AbstractGeographicFileDecoder(std::move(callback), settings)
{
}

GeoJsonDecoder::~GeoJsonDecoder() = default;

// Fails without touching error when the stream is closed or empty. Each call gets a new worker, so
// no records or parser bindings carry over from an earlier file.
bool GeoJsonDecoder::Decode(pz::Stream& in, pz::StringA* error)
{
    if (!in.IsOpen() || in.GetSize() <= 0)
        return false;
    InternalGeoJsonDecoder worker(m_callback, m_settings);
    return worker.ParseJSON(in, error);
}

} // namespace geoparser
