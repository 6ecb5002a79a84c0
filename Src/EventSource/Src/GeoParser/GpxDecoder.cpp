#include <EventSource/GeoParser/GpxDecoder.h>
#include <EventSource/GeoParser/XMLDecoderHelper.h>

#include <Platform/IO/FilterStream.h>
#include <Platform/Strings/StrOps.h>
#include <Platform/XML/XMLErrProcessor.h>
#include <Platform/XML/XMLParser.h>

#include <algorithm>
#include <cmath>
#include <cstring>

namespace geoparser {

namespace {

using Structural = pz::XMLParser::TConverter<void>;

// Bytes of input quoted after the parser's text in an error message.
constexpr int kQuotedInput = 32;

// Appends a point to a list that may grow to the size of the whole file: the capacity doubles
// (the vector's own growth, by 1000 elements past the first 1000, would copy a long track over and
// over). When the doubled block cannot be had the vector's own growth is tried.
template <class P> void Append(pz::vector<TCoordinate>& points, P&& point)
{
    if (points.size() == points.capacity() && points.capacity() >= 1000)
        points.reserve(points.capacity() * 2);
    points.push_back(std::forward<P>(point));
}

// The optional parts of one decoded point, made together.
struct PointParts {
    ExtraData m_extra;
    PointOfDillution m_dilution;
    PointDescription m_description;
};

// The worker of one Decode call: one XML parser, re-created for each pass.
class InternalGpxDecoder : public pz::XMLParser {
public:
    InternalGpxDecoder(const TDecodeCallback& callback, const DecoderSettings& settings)
        : m_callback(callback), m_settings(settings)
    {
        ResetTrack();
        ResetPointValues();
    }

    bool DecodeTracks(pz::Stream& in)
    {
        return Pass(in, [this] {
            void* trk = CreateNode<Structural>(nullptr, "trk", nullptr, nullptr, [this] { OnEndParsingTracks(); });
            void* seg = trk ? CreateNode<Structural>(trk, "trkseg", nullptr, nullptr, nullptr) : nullptr;
            return seg ? PointNode(seg, "trkpt", [this] { OnEndParsingTrkPt(); }) : nullptr;
        }) && Deliver(m_settings.m_tracksAsList && !m_track.m_coordinates.empty(), Track, &m_track);
    }

    bool DecodeWaypoints(pz::Stream& in)
    {
        return Pass(in, [this] {
            void* gpx = CreateNode<Structural>(nullptr, "gpx", nullptr, nullptr, nullptr);
            return gpx ? PointNode(gpx, "wpt", [this] { OnEndParsingWaypoint(); }) : nullptr;
        }) && Deliver(m_settings.m_waypointsAsList && !m_waypoints.m_coordinates.empty(), CoordinateList, &m_waypoints);
    }

    bool DecodeRoutes(pz::Stream& in)
    {
        return Pass(in, [this] {
            void* rte = CreateNode<Structural>(nullptr, "rte", nullptr, nullptr, nullptr);
            return rte ? PointNode(rte, "rtept", [this] { OnEndParsingRoutePt(); }) : nullptr;
        });
    }

private:
    // One pass over the whole stream with the tree that declare registers (it returns the point
    // node, null when the tree cannot be made).
    template <class D> bool Pass(pz::Stream& in, D declare)
    {
        in.SeekStart();
        m_size = static_cast<long long>(in.GetSize());
        if (!Init(TEndCallback(), nullptr, nullptr))
            return false;
        void* point = declare();
        if (!point)
            return false;
        if (m_settings.m_readExtraData && !AddNodeValues(point))
            return false;
        pz::FilterStream filtered;
        pz::FilterStream::TFilters filters;
        filters.push_back(pz::XMLErrProcessor::CreateXMLErrFilter());
        if (!filtered.Open(&in, filters, static_cast<unsigned long>(GetParseBufferSize())))
            return false;
        if (Parse(filtered))
            return true;
        const pz::pair<const char*, int> context = GetCurrentInputContext();
        const pz::StringA around(context.first ? context.first : "",
                                 static_cast<uint32>(context.first ? std::min(context.second, kQuotedInput) : 0));
        pz::StringA message;
        message.Format_("\"%s\" around here \"%s\"", GetErrorString(), around.GetString());
        SetParseError(true, message.GetString());
        return false;
    }

    void* PointNode(void* parent, const char* name, TEndCallback onEnd)
    {
        return CreateNode<Structural>(
            parent, name, nullptr,
            [this](void* node, const pz::ExpatParser::TAttrsList& attrs) { return OnParsingCoordinates(node, attrs); },
            std::move(onEnd));
    }

    // The value children of a point element.
    bool AddNodeValues(void* pointNode)
    {
        const std::pair<const char*, double*> numbers[] = {
            {"ele", &m_ele},   {"speed", &m_speed},   {"hdop", &m_hdop},          {"vdop", &m_vdop},
            {"pdop", &m_pdop}, {"magvar", &m_magvar}, {"geoidheight", &m_geoidHeight}};
        const std::pair<const char*, pz::StringA*> texts[] = {
            {"time", &m_time}, {"name", &m_name}, {"cmt", &m_cmt}, {"desc", &m_desc}, {"src", &m_src},
            {"link", &m_link}, {"sym", &m_sym},   {"type", &m_typeText}, {"fix", &m_fix}};
        for (const auto& n : numbers) {
            double* target = n.second;
            const TConvertFunct read = [target](const pz::StringA& text) {
                *target = XMLDecoderHelper::ReadNumber(text.GetString(), text.GetString() + text.GetLength());
                return true;
            };
            if (!AddValueNode(pointNode, n.first, read, nullptr, nullptr))
                return false;
        }
        for (const auto& t : texts)
            if (!AddValueNode<pz::StringA>(pointNode, t.first, t.second, nullptr, nullptr))
                return false;
        return true;
    }

    void ResetPointValues()
    {
        m_ele = 0.0;
        m_speed = m_geoidHeight = m_hdop = m_vdop = m_pdop = m_magvar = -1.0;
        for (pz::StringA* text : {&m_time, &m_name, &m_cmt, &m_desc, &m_src, &m_link, &m_sym, &m_typeText, &m_fix})
            text->Empty();
    }

    void ResetTrack()
    {
        m_track.m_name.Empty();
        m_track.m_coordinates.clear();
        m_track.m_travelTime = m_track.m_travelDistance = 4294967295u;
    }

    bool OnParsingCoordinates(void*, const pz::ExpatParser::TAttrsList& attrs)
    {
        ResetPointValues();
        m_position = pz::Vec2<int>(INT_MAX, INT_MAX);
        // Read as ToFloat reads a whole text, without a copy of it.
        for (const char* name = attrs.GetName(); name; attrs.MoveNext(), name = attrs.GetName()) {
            const char* value = attrs.GetVal();
            if (std::strcmp(name, "lat") == 0)
                m_position.y = DegreesToUnits(XMLDecoderHelper::ReadNumber(value, value + std::strlen(value)));
            else if (std::strcmp(name, "lon") == 0)
                m_position.x = DegreesToUnits(XMLDecoderHelper::ReadNumber(value, value + std::strlen(value)));
        }
        if (m_position.x == INT_MAX || m_position.y == INT_MAX)
            SetParseError(true, nullptr);
        return true;
    }

    // The common end of a point: its progress, and its coordinate in the point to hand over.
    void EndPoint(TPoint& point)
    {
        const double percent = m_size > 0 ? GetCurrentByteIndex() * 100.0 / static_cast<double>(m_size) + 0.5 : 0.0;
        // The repair filter can lengthen the input past the stream's size.
        m_percent = static_cast<int>(std::min(std::max(percent, 0.0), 100.0));
        point.m_coordinate.m_position = m_position;
        if (m_settings.m_readExtraData)
            AddOtherFields(point.m_coordinate);
    }

    // The point's texts are taken over, not copied: they return to empty before the next point.
    void AddOtherFields(TCoordinate& coordinate)
    {
        // The three new parts of a point share one block: one allocation a point instead of three.
        const pz::shared_ptr<PointParts> parts = pz::make_shared<PointParts>();
        if (!parts) {
            coordinate.m_extraData.reset();
            coordinate.m_dilution.reset();
            coordinate.m_pointDescription.reset();
            return;
        }
        coordinate.m_extraData = pz::shared_ptr<ExtraData>(parts, &parts->m_extra);
        coordinate.m_dilution = pz::shared_ptr<PointOfDillution>(parts, &parts->m_dilution);
        coordinate.m_pointDescription = pz::shared_ptr<PointDescription>(parts, &parts->m_description);
        if (ExtraData* extra = coordinate.m_extraData.get()) {
            if (m_ele != 0.0)
                extra->m_altitude = m_ele;
            if (m_speed != -1.0)
                extra->m_speed = m_speed;
            if (m_magvar != -1.0)
                extra->m_magneticVariation = m_magvar;
            if (m_geoidHeight != -1.0)
                extra->m_geoidSeparation = m_geoidHeight;
            if (!m_time.IsEmpty())
                std::swap(extra->m_isoTime, m_time);
        }
        if (PointOfDillution* dop = coordinate.m_dilution.get()) {
            if (m_hdop != -1.0)
                dop->m_hdop = m_hdop;
            if (m_vdop != -1.0)
                dop->m_vdop = m_vdop;
            if (m_pdop != -1.0)
                dop->m_pdop = m_pdop;
        }
        if (PointDescription* description = coordinate.m_pointDescription.get()) {
            const std::pair<pz::StringA*, pz::StringA*> texts[] = {{&m_name, &description->m_name},
                                                                        {&m_desc, &description->m_description},
                                                                        {&m_src, &description->m_source},
                                                                        {&m_link, &description->m_link},
                                                                        {&m_sym, &description->m_symbol}};
            for (const auto& t : texts)
                if (!t.first->IsEmpty())
                    std::swap(*t.second, *t.first);
        }
    }

    // Hands one point to the callback; a refusal stops the parse.
    bool Report(EGenericType kind, TPoint& point, int pointKind)
    {
        point.m_pointKind = pointKind;
        if (m_callback(kind, &point, m_percent))
            return true;
        SetParseError(true, nullptr);
        return false;
    }

    void OnEndParsingTrkPt()
    {
        TPoint point;
        EndPoint(point);
        if (m_settings.m_trackPointsAsPoints && !Report(Point, point, 0))
            return;
        if (m_settings.m_tracksAsList)
            Append(m_track.m_coordinates, std::move(point.m_coordinate));
    }

    void OnEndParsingWaypoint()
    {
        TPoint point;
        EndPoint(point);
        if (m_settings.m_waypointsAsList)
            Append(m_waypoints.m_coordinates, point.m_coordinate);
        if (m_settings.m_waypointsAsPoints)
            Report(Point, point, 1);
    }

    void OnEndParsingRoutePt()
    {
        TPoint point;
        EndPoint(point);
        Report(RoutePoint, point, 0);
    }

    void OnEndParsingTracks()
    {
        if (m_settings.m_tracksAsList && !m_track.m_coordinates.empty() && !m_callback(Track, &m_track, m_percent)) {
            SetParseError(true, nullptr);
            return;
        }
        ResetTrack();
    }

    // What is left after a successful pass, when asked for.
    bool Deliver(bool pending, EGenericType kind, void* item)
    {
        if (!pending || m_callback(kind, item, m_percent))
            return true;
        SetParseError(true, nullptr);
        return false;
    }

    TDecodeCallback m_callback;
    DecoderSettings m_settings;
    long long m_size = 0;
    int m_percent = 0;
    pz::Vec2<int> m_position{INT_MAX, INT_MAX};
    // The children of the current point; absent: altitude 0, the other numbers -1, texts empty.
    double m_ele, m_speed, m_geoidHeight, m_hdop, m_vdop, m_pdop, m_magvar;
    pz::StringA m_time, m_name, m_cmt, m_desc, m_src, m_link, m_sym, m_typeText, m_fix;
    TTrack m_track;
    TCoordinateList m_waypoints;
};

} // namespace

GpxDecoder::GpxDecoder(TDecodeCallback callback, const DecoderSettings& settings)
    : AbstractGeographicFileDecoder(std::move(callback), settings)
{
}

GpxDecoder::~GpxDecoder() = default;

bool GpxDecoder::Decode(pz::Stream& in, pz::StringA* error)
{
    if (!in.IsOpen() || in.GetSize() <= 0)
        return false;
    InternalGpxDecoder worker(m_callback, m_settings);
    const bool ok = (!(m_settings.m_tracksAsList || m_settings.m_trackPointsAsPoints) || worker.DecodeTracks(in)) &&
                    (!(m_settings.m_waypointsAsList || m_settings.m_waypointsAsPoints) || worker.DecodeWaypoints(in)) &&
                    (!m_settings.m_routes || worker.DecodeRoutes(in));
    if (!ok && error)
        error->SetString(worker.GetErrorString());
    return ok;
}

} // namespace geoparser
