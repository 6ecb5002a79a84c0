// The routing engine's exports: route files, the JSON route and the formatted route texts.
#include <Routing/RoutingEngine.h>

#include <DBReader/MapDBReader.h>
#include <DBTools/DBTools.h>
#include <DBTools/HelperFunctions.h>
#include <DBTools/WGS84Utils.h>
#include <EventSource/GeoParser/GeographicFile.h>
#include <Platform/IO/Log.h>
#include <Platform/IO/MemStream.h>
#include <Platform/JSON/YajlGen.h>
#include <Platform/Strings/StrOps.h>
#include <Platform/Utils/System.h>
#include <Routing/Module/BaseRoute.h>
#include <Routing/Module/RoutePreferencesData.h>
#include <Routing/Module/RoutePreferencesModule.h>
#include <Routing/RouteDescription.h>
#include <Routing/TerrainProfile.h>

#include <API/RoutePreferences.h>

#include <climits>
#include <cmath>
#include <cstdio>

// Named, not anonymous: the unity build puts the engine's files into one unit.
namespace routeexport {

// Both kind values are compared with a path segment's m_kind: an arrival gets no follow text and a
// waypoint text instead of a turn, and a leg start marks where a leg's totals are kept.
constexpr uint32 kWaypointArrival = 0x066A21B6;
constexpr uint32 kLegStart = 0xC6D9E12E;
constexpr int kPublicTransport = 4;
// Scale of the engine's integer coordinates. Being a double, it also keeps the fraction when a box
// edge is divided by it: 160000000 becomes 50.0 degrees.
constexpr double kUnitsPerDegree = 3200000.0;

// String table ids of the route texts.
constexpr uint32 kOntoId = 0xD746E690, kDestinationId = 0x0DA63E10, kIntermediateId = 0x870D2CE9,
                 kFollowRoadId = 0x31D5DB5F, kFollowNamedId = 0xC04EF322, kFastestCarId = 0xB6D27DA1,
                 kShortestCarId = 0xF5BC638B, kFastestTruckId = 0x298F87AF, kShortestTruckId = 0x57541785,
                 kPedestrianId = 0x0B6CBCF6;

// The result is borrowed from the engine's base route and must not be deleted or kept beyond it.
// It is null without a base route, so callers test it before use.
const IRouteDescription* DescriptionOf(const CRoutingEngine& engine)
{
    const pz::shared_ptr<IBaseRoute>& route = engine.GetBaseRoute();
    return route ? route->GetDescription() : nullptr;
}

uint32 TotalTime(const IRouteDescription& d) { return d.GetTimeDistance().GetTimeS(0); }
uint32 TotalLength(const IRouteDescription& d) { return d.GetTimeDistance().GetDistanceM(0); }

// Points into the module's own data, so it is usable only while the module lives. Null means no
// preferences, and callers then fall back to their defaults.
const IRoutePreferencesData* PreferencesData(const pz::shared_ptr<IRoutePreferencesModule>& module)
{
    return module ? &module->data() : nullptr;
}

// Heap sort with RoutesSort as "less": the route that comes first ends first.
void SortRoutes(pz::vector<const CRoutingEngine*>& routes)
{
    const auto less = [](const CRoutingEngine* a, const CRoutingEngine* b) {
        return CRoutingEngine::RoutesSort(a, b, 0, 0, 0);
    };
    // Moves the entry at parent down until neither child sorts after it. Indexes from size upward
    // are left alone, which is what protects the finished tail in the second loop below.
    const auto siftDown = [&](size_t parent, size_t size) {
        for (;;) {
            size_t child = 2 * parent + 1;
            if (child >= size)
                return;
            // Takes the child that sorts later. The bound check covers a last parent with a single
            // child: with size 4, parent 1 has child 3 and no child 4.
            if (child + 1 < size && less(routes[child], routes[child + 1]))
                ++child;
            if (!less(routes[parent], routes[child]))
                return;
            const CRoutingEngine* t = routes[parent];
            routes[parent] = routes[child];
            routes[child] = t;
            parent = child;
        }
    };
    const size_t n = routes.size();
    // Besides saving work, this keeps n - 1 below from wrapping to a huge value when the list is
    // empty.
    if (n < 2)
        return;
    // Builds the heap from the last parent back to the root; the later entries have no children.
    // For n = 5 the body runs with i = 1 and then 0, and the test before the decrement stops the
    // unsigned index from wrapping.
    for (size_t i = n / 2; i-- > 0;)
        siftDown(i, n);
    // The root is the route that sorts last of those remaining, so it goes to the end and the heap
    // shrinks by one. Routes that compare equal do not keep their earlier order.
    for (size_t end = n - 1; end > 0; --end) {
        const CRoutingEngine* t = routes[0];
        routes[0] = routes[end];
        routes[end] = t;
        siftDown(0, end);
    }
}

// The format must hold exactly one "%s" for a narrow string. The waypoint name is passed as an
// argument, so a percent sign inside it is plain text.
geoparser::TCoordinate WaypointPoint(const TWayPoint& waypoint, const char* format)
{
    geoparser::TCoordinate point;
    point.m_position = waypoint.GetCoordinate();
    point.m_pointDescription = pz::make_shared<geoparser::PointDescription>();
    const pz::StringA name(waypoint.GetName());
    point.m_pointDescription->m_description.Format_(format, name.GetPtr());
    return point;
}

pz::Vec2<int> EnginePoint(const ICoordinate* c) { return c->Vec2iN(); }

// Every shape point of the route's links, with elevations when the route has a profile.
void FillTrack(geoparser::TTrack& track, const CRoutingEngine& engine, const IRouteDescription& description)
{
    const pz::deque<pz::shared_ptr<IRDSegment>>& segments = description.GetSegments();
    // A route without elements in its first segment leaves the track without points; the caller
    // still writes it with its name and totals.
    if (segments.empty() || !segments[0] || segments[0]->GetRouteElements().empty())
        return;
    const bool withElevation = description.GetTerrainProfile() != nullptr;
    const uint32 total = TotalLength(description);
    uint32 linkStart = 0;
    for (IRDIterRLEx it = description.beginRLEx(0, 1, 0), end = description.endRLEx(IRouteDescription::kRLExWholeRoute);
         it != end; ++it) {
        const IRDRouteLink* link = it.operator->();
        if (!link)
            continue;
        // Each link starts from the summed link lengths, not from the measured point distances, so
        // rounding does not build up. If the points of a 100 m link add up to 99 m, the next link
        // still starts at 100 m.
        uint32 along = linkStart;
        const pz::vector<ICoordinate*>& shape = link->GetGeometryRaw();
        for (size_t k = 0; k < shape.size(); ++k) {
            geoparser::TCoordinate point;
            point.m_position = EnginePoint(shape[k]);
            if (withElevation) {
                // The first point of a link has no predecessor in this shape and stands at the
                // link's start.
                if (k > 0)
                    along += CWGS84Utils::GetDistMFromWGS84(EnginePoint(shape[k - 1]), point.m_position);
                float elevation = 0.0f;
                point.m_extraData = pz::make_shared<geoparser::ExtraData>();
                // Measured distances can add up to more than the route's length, so the position
                // is capped: 1003 m on a 1000 m route asks for 1000 m. A result of 0 from
                // GetElevation means success; otherwise the altitude is marked as not set, not
                // written as zero.
                point.m_extraData->m_altitude = engine.GetElevation(int(along < total ? along : total), elevation) == 0
                                                    ? double(elevation)
                                                    : geoparser::kNotSetDouble;
            }
            track.m_coordinates.push_back(point);
        }
        // Must come after the points, which still need the start of their own link. A link skipped
        // above adds nothing here.
        linkStart += link->GetTimeDistance().GetDistanceM(0);
    }
}

// The template with each "%s" replaced, in order, by the next argument and "%%" by "%"; the
// template comes from the string table and is never handed to a formatter.
pz::StringW Fill(const char16_t* pattern, std::initializer_list<const pz::StringWBase*> args)
{
    pz::StringW out;
    auto next = args.begin();
    // A null pattern yields an empty text. Looking at p[1] stays within the string, because p[0]
    // is not the terminator and p[1] is at worst the terminator itself.
    for (const char16_t* p = pattern ? pattern : u""; *p; ++p) {
        if (p[0] == u'%' && p[1] == u's') {
            // With too few arguments the placeholder vanishes, and surplus arguments are ignored.
            // Inserted text is not scanned again, so a "%s" inside a street name stays as it is.
            // "%s (%s)" with "12 km" and "10 min" gives "12 km (10 min)".
            if (next != args.end())
                out += (*next++)->GetPtr();
            ++p;
        } else if (p[0] == u'%' && p[1] == u'%') {
            out += u'%';
            ++p;
        } else {
            // A percent sign followed by anything else is copied like an ordinary character.
            out += *p;
        }
    }
    return out;
}

// The JSON document of one route; engine is the route's own (its links, path segments and terrain).
class JsonRouteWriter {
public:
    // The writer keeps a reference to the array generator and a borrowed preferences pointer, so
    // both must outlive it. The preferences may be null, which costs the climb sections only.
    JsonRouteWriter(pz::YajlGen& routes, unsigned flags, int details, const IRoutePreferencesData* prefs)
        : m_routes(routes), m_flags(flags), m_details(details), m_prefs(prefs)
    {
    }

    // Appends one map to the routes array. A route without a description still gets its entry,
    // with zero distance and time, so that it is not silently dropped from the list.
    void Write(const CRoutingEngine& engine)
    {
        const IRouteDescription* description = DescriptionOf(engine);
        pz::YajlGen route = m_routes.map();
        route.set("distance");
        route.integer(long(description ? TotalLength(*description) : 0));
        route.set("time");
        route.integer(long(description ? TotalTime(*description) : 0));
        {
            // The braces end the bbox array before the next key is set on the route map; nested
            // generators have to be finished in this order.
            const pz::Envelope<int> box = description ? description->GetEnvelopeIN() : pz::Envelope<int>();
            route.set("bbox");
            pz::YajlGen bbox = route.array();
            for (int v : {box.left, box.top, box.right, box.bottom})
                bbox.set(v / kUnitsPerDegree);
        }
        if (!description)
            return;
        const pz::deque<pz::shared_ptr<IRDSegment>>& segments = description->GetSegments();
        // Written for detail level 0 alone, and only when there are at least two segments. A route
        // of one segment is described by its totals.
        if (m_details == 0 && segments.size() > 1) {
            route.set("segments");
            pz::YajlGen list = route.array();
            for (const pz::shared_ptr<IRDSegment>& segment : segments) {
                // A null segment is written with zeros instead of being skipped, so positions in
                // the list match those in the description.
                const IRDTimeDistance* td = segment ? &segment->GetTimeDistance() : nullptr;
                pz::YajlGen item = list.map();
                item.set("distance");
                item.integer(long(td ? td->GetDistanceM(0) : 0));
                item.set("time");
                item.integer(long(td ? td->GetTimeS(0) : 0));
            }
        }
        // Flag bits choose the parts and the detail level narrows them. Level 1 drops points,
        // links and instructions; a level such as 2 keeps points and links but drops segments and
        // instructions. Terrain depends on its flag and on a profile, not on the level.
        if (m_details != 1 && (m_flags & 0x1))
            WritePoints(route, *description);
        if (m_details != 1 && (m_flags & 0x40000000))
            WriteLinks(route, *description);
        if (m_details == 0 && (m_flags & 0x2))
            WriteInstructions(route, engine);
        if (description->GetTerrainProfile() && (m_flags & 0x4))
            WriteTerrain(route, *description->GetTerrainProfile());
    }

private:
    void WritePoints(pz::YajlGen& route, const IRouteDescription& description)
    {
        route.set("points");
        pz::YajlGen points = route.map();
        points.set("type");
        points.set("LineString");
        points.set("coordinates");
        pz::YajlGen list = points.array();
        for (IRDIterRLEx it = description.beginRLEx(0, 1, 0), end = description.endRLEx(IRouteDescription::kRLExWholeRoute);
             it != end; ++it) {
            if (!it.operator->())
                continue;
            for (const ICoordinate* c : it->GetGeometryRaw()) {
                pz::YajlGen point = list.array();
                // Longitude comes first, as GeoJSON positions require, unlike the "lat,lon" lines
                // of Export. The altitude is a third number and is left out when the point has
                // none, so positions may differ in length.
                point.set(c->GetLongitude());
                point.set(c->GetLatitude());
                if (c->HasAltitude())
                    point.set(c->GetAltitude());
            }
        }
    }

    void WriteLinks(pz::YajlGen& route, const IRouteDescription& description)
    {
        route.set("links");
        pz::YajlGen list = route.array();
        for (IRDIterRLEx it = description.beginRLEx(0, 1, 0), end = description.endRLEx(IRouteDescription::kRLExWholeRoute);
             it != end; ++it) {
            if (!it.operator->())
                continue;
            // The id is written as a string, because readers that hold JSON numbers as doubles
            // would round values above 2^53. The largest 64-bit value has 20 digits, which fits
            // with its terminator.
            char id[24];
            std::snprintf(id, sizeof id, "%llu", static_cast<unsigned long long>(it->GetUUID()));
            pz::YajlGen link = list.map();
            link.set("id");
            link.set(id);
            link.set("dir");
            link.set(it->GetInverse() ? "rev" : "fwd");
        }
    }

    void WriteInstructions(pz::YajlGen& route, const CRoutingEngine& engine)
    {
        route.set("instructions");
        pz::YajlGen list = route.array();
        const pz::deque<TPathSegmentData>& segments = *engine.GetPathSegmentObj();
        // Writes one item per path segment, even for a segment without a route element, whose
        // numbers are then 0.
        for (size_t i = 0; i < segments.size(); ++i) {
            const TPathSegmentData& segment = segments[i];
            const IRDRouteElement* element = segment.m_routeElement.get();
            const IRDGuidance* guidance = element ? &element->GetGuidance() : nullptr;
            const IRDTimeDistance* td = element ? &element->GetTimeDistance() : nullptr;
            pz::YajlGen item = list.map();
            item.set("id");
            item.integer(guidance ? long(guidance->GetGuidanceDirection().GetDirection()) : 0);
            // The key is present only for a positive exit number, so readers must treat it as
            // optional.
            if (guidance && guidance->GetGuidanceDirection().GetRoundaboutExit() > 0) {
                item.set("roundabout_exit");
                item.integer(long(guidance->GetGuidanceDirection().GetRoundaboutExit()));
            }
            item.set("distance");
            item.integer(long(td ? td->GetDistanceM(0) : 0));
            item.set("time");
            item.integer(long(td ? td->GetTimeS(0) : 0));
            item.set("heading");
            // Rounds to three decimals: 87.65432 becomes 87654.32, then 87654, then 87.654.
            item.set(guidance ? std::round(guidance->GetHeading() * 1000.0) / 1000.0 : 0.0);
            pz::StringW text;
            // The return value can be ignored because a failed call leaves the text empty; "turn"
            // is then written as an empty string.
            engine.GetTurnInstruction(text, unsigned(i));
            item.set("turn");
            item.set(text.GetPtr());
            // Bit 2 is set by GetTurnInfo for every kind except a waypoint arrival, so arrivals
            // get no "follow" key. An empty text leaves the key out too.
            if (segment.GetTurnInfo() & 2) {
                engine.GetFollowRoadInstruction(text, unsigned(i));
                if (!text.IsEmpty()) {
                    item.set("follow");
                    item.set(text.GetPtr());
                }
            }
            if (guidance && !guidance->GetAttributes().GetNames().empty()) {
                item.set("street");
                pz::YajlGen names = item.array();
                for (const DBReader::TLinkName& name : guidance->GetAttributes().GetNames())
                    names.set(name.m_strName.GetPtr());
            }
        }
    }

    void WriteTerrain(pz::YajlGen& route, const CTerrainProfile& profile)
    {
        route.set("terrain");
        pz::YajlGen terrain = route.map();
        terrain.set("elevations");
        {
            // The inner block finishes the elevations array before the totals are set on the same
            // map.
            pz::YajlGen list = terrain.array();
            for (float e : profile.GetElevations())
                list.set(double(e));
        }
        terrain.set("total_up");
        terrain.set(double(profile.GetTotalUp()));
        terrain.set("total_down");
        terrain.set(double(profile.GetTotalDown()));
        // Climb sections depend on the routing parameters and the transport mode. Without them the
        // terrain entry ends after the totals and remains complete.
        const IRoutingParameters* parameters = m_prefs ? m_prefs->GetRoutingParameters() : nullptr;
        if (!parameters)
            return;
        const pz::deque<CTerrainProfile::TClimbSection>& climbs =
            profile.GetClimbSections(*parameters, m_prefs->GetTransportMode());
        if (climbs.empty())
            return;
        terrain.set("climb_sections");
        pz::YajlGen list = terrain.array();
        for (const CTerrainProfile::TClimbSection& c : climbs) {
            pz::YajlGen item = list.map();
            item.set("start");
            item.integer(c.m_range.low);
            item.set("end");
            item.integer(c.m_range.high);
            // The keys do not match the field names: "slope" carries m_grade, while "grade"
            // carries the integer m_category. Readers of the JSON rely on the keys.
            item.set("slope");
            item.set(double(c.m_grade));
            item.set("grade");
            item.integer(c.m_category);
        }
    }

    pz::YajlGen& m_routes;
    unsigned m_flags;
    int m_details;
    const IRoutePreferencesData* m_prefs;
};

} // namespace routeexport

// Bit 1 is always set, bit 2 is set unless the segment is a waypoint arrival, and bit 8 means the
// guidance has signs. A leg start with signs gives 8 + 3 = 11; an arrival without signs gives 1.
uint8 TPathSegmentData::GetTurnInfo() const
{
    const IRDGuidance* guidance = m_routeElement ? &m_routeElement->GetGuidance() : nullptr;
    return uint8((guidance && guidance->HasSigns() ? 8u : 0u) | (m_kind == routeexport::kWaypointArrival ? 1u : 3u));
}

bool CRoutingEngine::Export(pz::BinMem& stream, int format)
{
    const IRouteDescription* description = routeexport::DescriptionOf(*this);
    if (!description)
        return false;

    // Format 4 is plain text with one "lat,lon" line per shape point. It goes straight to the
    // stream and covers this route alone, without waypoints or alternatives. A route without links
    // succeeds with nothing written.
    if (format == 4) {
        for (IRDIterRLEx it = description->beginRLEx(0, 1, 0), end = description->endRLEx(IRouteDescription::kRLExWholeRoute);
             it != end; ++it) {
            if (!it.operator->())
                continue;
            for (const ICoordinate* c : it->GetGeometryRaw()) {
                // '.' whatever the process locale.
                char lat[320], lon[320], line[650];
                // Two numbers of at most 319 characters, the comma and the terminator need 640
                // bytes, so the line buffer has room. The length is still checked before n is used
                // as the number of bytes to write.
                const int n = std::snprintf(line, sizeof line, "%s,%s", pz::FtoA(c->GetLatitude(), lat),
                                            pz::FtoA(c->GetLongitude(), lon));
                if (n < 0 || size_t(n) >= sizeof line)
                    return false;
                // A short write ends the export at once; lines written before it stay in the
                // stream, so false does not mean the stream is unchanged.
                if (stream.Write(line, static_cast<unsigned long>(n)) != static_cast<unsigned long>(n) || stream.Write("\n", 1) != 1)
                    return false;
            }
        }
        return true;
    }

    const int count = m_waypoints.GetCount();
    if (count < 1)
        return false;
    // Formats 1, 2 and 3 select KML, NMEA and GeoJSON; any other number that gets here falls back
    // to GPX. The range test comes first because the number is used as an index.
    static const geoparser::EFileType kTypes[3] = {geoparser::KML, geoparser::NMEA, geoparser::GeoJSON};
    const geoparser::EFileType type = format >= 1 && format <= 3 ? kTypes[format - 1] : geoparser::GPX;

    pz::vector<pz::shared_ptr<geoparser::TGenericType>> items;
    const pz::shared_ptr<geoparser::TRoute> routeItem = pz::make_shared<geoparser::TRoute>();
    // The route item lists the waypoints in travel order. With a single waypoint, index 0 is also
    // count - 1, so the same point is written as departure and as destination.
    routeItem->m_coordinates.push_back(routeexport::WaypointPoint(*m_waypoints.GetWaypoint(0), "departure: %s"));
    // Covers the waypoints strictly between the ends: a count of 4 gives 1 and 2, a count of 2
    // gives none.
    for (int i = 1; i + 1 < count; ++i)
        routeItem->m_coordinates.push_back(routeexport::WaypointPoint(*m_waypoints.GetWaypoint(i), "via: %s"));
    routeItem->m_coordinates.push_back(
        routeexport::WaypointPoint(*m_waypoints.GetWaypoint(count - 1), "destination: %s"));
    items.push_back(routeItem);

    // These pointers are borrowed. The engine itself and the shared pointers in m_AltRoutes keep
    // the routes alive while the list is used.
    pz::vector<const CRoutingEngine*> routes;
    routes.push_back(this);
    for (const pz::shared_ptr<CRoutingEngine>& alternative : m_AltRoutes)
        if (alternative)
            routes.push_back(alternative.get());
    // Public transport routes stay in the order of the list, with this engine first. Without
    // preferences the routes are sorted.
    if (!m_pPreferences || int(m_pPreferences->GetTransportMode()) != routeexport::kPublicTransport)
        routeexport::SortRoutes(routes);

    // The names follow the order after sorting, so the optimal track may come from an alternative
    // engine. Alternative numbers start at 1.
    for (size_t i = 0; i < routes.size(); ++i) {
        const pz::shared_ptr<geoparser::TTrack> track = pz::make_shared<geoparser::TTrack>();
        if (i == 0)
            track->m_name = "Pellucor optimal track";
        else
            track->m_name.Format_("Pellucor alternative track %u", unsigned(i));
        // A route without a description still yields a named track, only without totals and
        // points, so the numbering has no gaps.
        if (const IRouteDescription* d = routeexport::DescriptionOf(*routes[i])) {
            track->m_travelTime = routeexport::TotalTime(*d);
            track->m_travelDistance = routeexport::TotalLength(*d);
            routeexport::FillTrack(*track, *routes[i], *d);
        }
        items.push_back(track);
    }

    const pz::shared_ptr<geoparser::IGeographicFileEncoder> encoder =
        geoparser::IGeographicFileEncoder::CreateEncoder(type);
    // The encoder's answer counts: a stream that cannot grow leaves a cut file behind.
    return encoder && encoder->Write(items, stream);
}

bool CRoutingEngine::ExportV2(pz::Stream& stream, int format, unsigned flags)
{
    if (format != 3)
        return false;
    pz::YajlGen gen;
    // The top flag bit is an option for the generator and does not select a part of the route as
    // the lower bits do.
    if (!gen.Create(stream, (flags & 0x80000000u) != 0))
        return false;
    const IRoutePreferencesData* prefs = routeexport::PreferencesData(m_prefModule);
    // Without preferences the detail level is 0, the one that allows every part; the flags alone
    // then decide.
    const int details = prefs ? prefs->GetResultDetails() : 0;
    {
        // This block destroys all nested generators before HasShortWrite is asked, so that what
        // they write on closing is counted as well.
        pz::YajlGen root = gen.map();
        root.set("info");
        {
            pz::YajlGen info = root.map();
            info.set("copyrights");
            pz::YajlGen list = info.array();
            list.set("Tarnwick");
        }
        root.set("routes");
        pz::YajlGen routes = root.array();
        // One writer serves every route, so the alternatives use this engine's flags, detail level
        // and preferences. They follow in the order of m_AltRoutes, without the sorting done in
        // Export.
        routeexport::JsonRouteWriter writer(routes, flags, details, prefs);
        writer.Write(*this);
        for (const pz::shared_ptr<CRoutingEngine>& alternative : m_AltRoutes)
            if (alternative)
                writer.Write(*alternative);
    }
    // Write failures show up only here, after the whole document was produced; on false the stream
    // may hold a part of it.
    return !gen.HasShortWrite();
}

namespace routeexport {

// Reads the translated texts of the engine's map reader in its interface language.
class RouteTexts {
public:
    explicit RouteTexts(const pz::shared_ptr<CDBTools>& tools, const IRoutePreferencesData* prefs)
        : m_tools(tools.get())
    {
        // Any missing link in the chain from tools to reader to language utilities leaves m_utils
        // null, and String then answers with empty texts.
        DBReader::CDBReader* reader = m_tools ? m_tools->GetReader() : nullptr;
        m_utils = reader ? reader->GetLanguageUtils() : nullptr;
        if (m_utils)
            m_language = m_utils->GetInterfaceLanguage();
        const int system = prefs ? prefs->GetUnitSystem() : 0;
        // Only 1 and 2 are cast to the enum; any other stored number, for example 7, becomes
        // metric.
        m_system = system == 1 || system == 2 ? CHelperFunctions::q47UnitSystem(system) : CHelperFunctions::eMetric;
    }
    // Never returns null, so the result can go straight into a string or into Fill.
    const char16_t* String(uint32 id) const
    {
        const char16_t* text = m_utils ? m_utils->GetString(id) : nullptr;
        return text ? text : u"";
    }
    pz::StringW Distance(uint32 metres) const
    {
        pz::StringW text;
        CHelperFunctions::_GetDistText(text, metres, m_system, m_tools, false, m_language);
        return text;
    }
    pz::StringW Time(uint32 seconds) const
    {
        pz::StringW text;
        CHelperFunctions::_GetTimeText(text, seconds, m_tools, m_language);
        return text;
    }

private:
    // Borrowed from the shared pointer passed in, so this object must not outlive the engine's
    // tools.
    CDBTools* m_tools;
    DBReader::ILanguageUtils* m_utils = nullptr;
    pz::TLanguageCode m_language{};
    CHelperFunctions::q47UnitSystem m_system = CHelperFunctions::eMetric;
};

void FirstUpper(pz::StringW& text)
{
    if (!text.IsEmpty())
        text.ToUpper(0, 1);
}

// Reports a path segment without the route element it should describe. The function name is
// formed only for the report: it copies into the thread's buffer, once per text asked otherwise.
bool HasElement(const TPathSegmentData& segment)
{
    if (segment.m_routeElement)
        return true;
    // The assertion only reports; when it returns, the caller must still handle the missing
    // element.
    pz::System::Assert(false, "m_ArrPathSegments[nIndex].m_pRouteElement", PZ_FUNC_NAME, __FILE__, __LINE__);
    return false;
}

} // namespace routeexport

// True does not promise text: an arrival has no follow text and some leg starts have no turn text,
// and both return true with out empty. Index -1 stands for the whole route and is accepted for the
// summary only.
bool CRoutingEngine::GetFormattedRouteItem(pz::StringW& out, TFormattedRouteItem item, int index) const
{
    using namespace routeexport;
    out.Empty();
    const int count = int(m_pathSegments.size());
    const IRoutePreferencesData* prefs = PreferencesData(m_prefModule);
    const RouteTexts texts(m_dbTools, prefs);

    if (item == eRouteSummary) {
        if (count == 0 || index < -1 || index >= count)
            return false;
        const IRDTimeDistance* totals = nullptr;
        if (index == -1) {
            const IRouteDescription* description = DescriptionOf(*this);
            totals = description ? &description->GetTimeDistance() : nullptr;
        } else {
            int start = index;
            // Walks back to the start of the leg that contains index, since that entry's m_segment
            // supplies the totals. With leg starts at 0 and 5, index 7 stops at 5. Without any leg
            // start before it the summary fails.
            while (start >= 0 && m_pathSegments[size_t(start)].m_kind != kLegStart)
                --start;
            if (start < 0)
                return false;
            const IRDSegment* leg = m_pathSegments[size_t(start)].m_segment.get();
            pz::System::Assert(leg != nullptr, "pRS != nullptr", PZ_FUNC_NAME, __FILE__, __LINE__);
            if (!leg)
                return false;
            totals = &leg->GetTimeDistance();
        }
        const uint32 metres = totals ? totals->GetDistanceM(0) : 0, seconds = totals ? totals->GetTimeS(0) : 0;

        pz::StringW head;
        const int mode = m_pPreferences ? int(m_pPreferences->GetTransportMode()) : -1;
        // Route type 0 selects the "fastest" text and any other type the "shortest" one, for car
        // and truck only. Without preferences the mode is -1 and the switch returns false.
        const bool fastest = m_pPreferences && m_pPreferences->GetRouteType() == 0;
        switch (mode) {
        case 0:
            head = texts.String(fastest ? kFastestCarId : kShortestCarId);
            break;
        case 1:
            head = texts.String(fastest ? kFastestTruckId : kShortestTruckId);
            break;
        case 2:
            head = texts.String(kPedestrianId);
            break;
        case 3:
            head = "Bicycle";
            break;
        case kPublicTransport: {
            // The wording depends on the segment stored at index itself, not on the leg start
            // found above. The whole route, or an entry without a segment, gets the general text.
            const IRDSegment* leg = index == -1 ? nullptr : m_pathSegments[size_t(index)].m_segment.get();
            if (!leg)
                head = "Public Transport";
            else if (leg->GetSegmentType() == 0)
                head = "Public Transport (Walking)";
            else if (leg->GetSegmentType() == 2)
                head = "Public Transport (Walking between stations)";
            else
                head = "Public Transport (Line)";
            break;
        }
        default:
            return false;
        }
        const pz::StringW distance = texts.Distance(metres), time = texts.Time(seconds);
        out = head;
        out += u" ";
        out += Fill(u"%s (%s)", {&distance, &time}).GetPtr();
        return true;
    }

    if (item != eTurnInstruction && item != eFollowRoad && item != eSignpost)
        return false;
    if (index < 0 || index >= count)
        return false;
    const TPathSegmentData& segment = m_pathSegments[size_t(index)];
    // Evaluated once for all three items, so a missing element is reported once per call. Follow
    // texts can still be built without it; signposts and turns cannot.
    const bool hasElement = HasElement(segment);
    const IRDGuidance* guidance = hasElement ? &segment.m_routeElement->GetGuidance() : nullptr;

    if (item == eSignpost) {
        if (!guidance || !guidance->HasSigns())
            return false;
        out = guidance->GetSigns().GetDescription(true);
        return true;
    }

    if (item == eFollowRoad) {
        // The distance to follow belongs to the element after this one. At the last index there is
        // none, and the distance is 0.
        const IRDRouteElement* next = index + 1 < count ? m_pathSegments[size_t(index) + 1].m_routeElement.get() : nullptr;
        const IRDTimeDistance* td = next ? &next->GetTimeDistance() : nullptr;
        const pz::StringW distance = texts.Distance(td ? td->GetDistanceM(0) : 0);
        if (segment.m_kind == kWaypointArrival)
            return true;
        // Only the first road name is used here, while the turn text below joins all of them.
        if (guidance && !guidance->GetAttributes().GetNames().empty())
            out = Fill(texts.String(kFollowNamedId), {&guidance->GetAttributes().GetNames()[0].m_strName, &distance});
        else
            out = Fill(texts.String(kFollowRoadId), {&distance});
        out += u".";
        return true;
    }

    if (!hasElement)
        return false;
    // Each name is followed by a separator and the last one is trimmed off, so two names give "A1,
    // Main Street".
    pz::StringW names;
    if (guidance && !guidance->GetAttributes().GetNames().empty()) {
        for (const DBReader::TLinkName& name : guidance->GetAttributes().GetNames()) {
            names += name.m_strName.GetPtr();
            names += u", ";
        }
        names.TrimRight(u", ");
    }
    // Works on a copy, leaving the stored instruction as it is. The final full stop is removed
    // because the text may continue with road names and gets its own stop at the end.
    pz::StringW turn = segment.m_instruction;
    FirstUpper(turn);
    turn.TrimRight(u'.');

    const int elementType = segment.m_routeElement->GetElementType();
    const bool publicTransport = m_baseRoute && m_baseRoute->GetPTRoute().IsValid();
    // Stays false for routes other than public transport. On public transport, elements of type 0
    // count only between the first and last index, for example 1 to 4 of 6 segments; elements of
    // other types always count.
    bool flag = publicTransport;
    if (flag && elementType == 0)
        flag = index != 0 && index != count - 1;

    if (segment.m_kind == kWaypointArrival) {
        if (elementType == 1)
            out = guidance && guidance->GetGuidanceDirection().IsDestination() ? u"Final stop." : u"Intermediate stop.";
        else
            out = texts.String(index == count - 1 ? kDestinationId : kIntermediateId);
        FirstUpper(out);
        // The text is cut at its first full stop so that a colon can follow: "Final stop." becomes
        // "Final stop: ", and the turn is appended when flag is set. Otherwise the result ends
        // with the colon and space.
        const int32 stop = out.Find(u'.');
        if (stop >= 0)
            out.Truncate(uint32(stop));
        out += u": ";
        if (flag)
            out += turn.GetPtr();
        return true;
    }
    // A leg start has no turn text on an ordinary route, nor on public transport when it is of
    // type 0 at the first or last index. That is a success with empty text, not a failure.
    if (!(publicTransport && elementType != 0) && segment.m_kind == kLegStart && !flag)
        return true;
    out = names.IsEmpty() ? turn : Fill(texts.String(kOntoId), {&turn, &names});
    out += u".";
    return true;
}

bool CRoutingEngine::GetTurnInstruction(pz::StringW& out, unsigned int index) const
{
    out.Empty();
    // The index is compared with the size while still unsigned, so a huge value is rejected before
    // the cast could make it negative.
    if (index >= m_pathSegments.size() || !GetFormattedRouteItem(out, eTurnInstruction, int(index))) {
        out.Empty();
        return false;
    }
    return true;
}

// No result is returned, so an empty text stands both for a failure and for a segment with nothing
// to follow.
void CRoutingEngine::GetFollowRoadInstruction(pz::StringW& out, unsigned index) const
{
    out.Empty();
    if (index >= m_pathSegments.size() || !GetFormattedRouteItem(out, eFollowRoad, int(index)))
        out.Empty();
}

void CRoutingEngine::GetSignpostInstruction(pz::StringW& out, unsigned index) const
{
    out.Empty();
    if (index >= m_pathSegments.size() || !GetFormattedRouteItem(out, eSignpost, int(index)))
        out.Empty();
}
