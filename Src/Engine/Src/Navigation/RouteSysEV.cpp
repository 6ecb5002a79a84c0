// The electric-vehicle session of the live route: corridor tiles, station plugs, forecasts.
#include <Engine/Navigation/RouteSysEV.h>

#include <DBReader/LinkDataHolders.h>
#include <DBReader/MapDBReader.h>
#include <DBTools/DBTools.h>
#include <Engine/ApiImpl/OverlayServiceImpl.h>
#include <Engine/ApiImpl/SDKImpl.h>
#include <Engine/MapOverlay/OverlayManager.h>
#include <Engine/SDK/OnlineServicesController.h>
#include <Platform/DateTime/Profiler.h>
#include <Platform/IO/Log.h>
#include <Platform/JSON/JsonParser.h>
#include <Platform/STL/map.h>
#include <Platform/Threads/SyncVar.h>
#include <QTreeTools/QTreeDef.h>
#include <Routing/Module/RCLink.h>
#include <Routing/Module/RouteProgressData.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <limits>
#include <memory>

namespace {

using TStation = IEVHelper::TStation;
using TPlug = TStation::TPlug;

// Ties a connector name, as the station data spells it, to its bit in the plug's connector value.
struct TConnector {
    const char* text;
    uint32 bit;
};

// Names are matched exactly, including case and punctuation. Several names may share a bit, as the
// three Type 3 spellings do with 8; a different connector needs a power of two not yet taken.
const TConnector kConnectors[] = {
    {"Type 1 (J1772)", 1},
    {"Type 2 (Socket Only)", 2},
    {"Type 2 (Tethered Connector)", 4},
    {"Type 3", 8},
    {"SCAME Type 3A", 8},
    {"SCAME Type 3C", 8},
    {"GB/T 18487.1-2015", 16},
    {"GB-T DC - GB/T 20234.3", 32},
    {"CHAdeMO", 64},
    {"CCS (Type 1)", 128},
    {"CCS (Type 2)", 256},
    {"Tesla (Model S/X)", 512},
    {"Tesla Supercharger", 1024},
    {"Tesla Supercharger CCS", 2048},
    {"Tesla Destination", 4096},
};

// Stands for "no temperature" in TStation, so it has to be tested for before the value is used as
// a reading.
const double kUnknownTemperature = std::numeric_limits<double>::max();

// One plug entry as the data gives it.
struct TPlugEntry {
    pz::StringA connection;
    pz::StringA status;
    uint32 count = 0;
    float power = 0.0f;
};

// The "plugs" array of a station's JSON, registered once and reused for every item.
class CPlugReader {
public:
    // Registers the array once; the callback creates an entry and binds the four values straight
    // to its fields. The callback holds this, so a reader must stay where it was constructed.
    CPlugReader()
    {
        m_ready = m_parser.AddParentPair(nullptr, "plugs", [this](pz::JsonParser::TPairBase* pair, pz::JsonParser& p) {
            // A deque keeps the earlier entries where their bindings point.
            const size_t before = m_entries.size();
            m_entries.push_back(TPlugEntry());
            if (m_entries.size() == before) {
                // Binding to another entry, or to none, would mix stations' plugs up.
                m_outOfMemory = true;
                return false;
            }
            TPlugEntry& e = m_entries.back();
            return p.AddValuePair(pair, "connection", e.connection) && p.AddValuePair(pair, "count", e.count) &&
                   p.AddValuePair(pair, "power", e.power) && p.AddValuePair(pair, "status", e.status);
        }) != nullptr;
    }

    // Fills plugs with the usable entries of one station and returns whether there are any. A
    // false result can mean unusable text, no suitable plug or lack of memory; OutOfMemory tells
    // the last case apart.
    bool Read(const pz::StringW& text, pz::vector<TPlug>& plugs)
    {
        plugs.clear();
        if (!m_ready) {
            m_outOfMemory = true;
            return false;
        }
        if (text.IsEmpty())
            return false;
        // Entries of the previous station have to go first, or its plugs would be added to this
        // one's.
        m_entries.clear();
        const pz::StringA utf8(text);
        const int32 eq = utf8.Find('=');
        if (eq < 0)
            return false;
        // The JSON starts behind the first equals sign: in "a={...}" the sign is at index 1 and
        // parsing starts at index 2. Text without the sign is refused above.
        const char* json = utf8.GetPtr() + eq + 1;
        const unsigned long length = utf8.GetLength() - uint32(eq) - 1;
        if (!m_parser.Parse(reinterpret_cast<const unsigned char*>(json), length, true))
            return false;
        for (const TPlugEntry& e : m_entries) {
            // Plugs of unknown state are kept along with the working ones; any other status drops
            // the plug.
            if (std::strcmp(e.status.GetPtr(), "Operational") != 0 && std::strcmp(e.status.GetPtr(), "Unknown") != 0)
                continue;
            const uint32 bit = CRouteSys::TRoutingEVSession::ConnectorBit(e.connection);
            if (!bit)
                continue;
            TPlug plug;
            plug.connector = bit;
            plug.count = e.count;
            plug.power = e.power;
            plugs.push_back(plug);
        }
        // The vector reports a refused allocation through a flag, so the flag is read after the
        // loop to avoid handing on a shortened list as complete.
        if (plugs.is_alloc_failed()) {
            m_outOfMemory = true;
            return false;
        }
        return !plugs.empty();
    }
    // Whether a read failed for memory rather than for its text.
    bool OutOfMemory() const { return m_outOfMemory; }

private:
    pz::JsonParser m_parser;
    pz::deque<TPlugEntry> m_entries;
    bool m_ready = false;
    // Stays set once raised, because Collect looks at it after a whole tile and not after each
    // station.
    bool m_outOfMemory = false;
};

// One point is made per route link in link order, so a point's index is also its link's index.
struct TRoutePoint {
    pz::Vec2<int> position; // metric plane
    int32 time = 0;         // seconds from now
    int32 leg = 0;
};

// A storage tile and the route points whose search square touches it. points[k] and positions[k]
// describe the same route point and must change together.
struct TSearchTile {
    uint32 id = 0;
    // The route points listed here (ascending), then re-ordered by plane x with their positions
    // beside them, so that an item scans only the points within r of its own x.
    pz::vector<uint32> points;
    pz::vector<pz::Vec2<int>> positions;

    // Sorts a list of indexes and then builds both lists from it, which keeps them paired. For x
    // values 30, 10, 20 the order is 1, 2, 0. The originals are replaced only when both new lists
    // are complete.
    void SortByX()
    {
        const size_t n = points.size();
        pz::vector<uint32> order;
        order.reserve(n);
        for (uint32 k = 0; k < n; ++k)
            order.push_back(k);
        if (order.size() != n)
            return; // left in list order, which the scan also handles
        std::sort(order.begin(), order.end(),
                  [this](uint32 a, uint32 b) { return positions[a].x < positions[b].x; });
        pz::vector<uint32> sortedPoints;
        pz::vector<pz::Vec2<int>> sortedPositions;
        sortedPoints.reserve(n);
        sortedPositions.reserve(n);
        for (uint32 k : order) {
            sortedPoints.push_back(points[k]);
            sortedPositions.push_back(positions[k]);
        }
        if (sortedPoints.size() != n || sortedPositions.size() != n)
            return;
        points.swap(sortedPoints);
        positions.swap(sortedPositions);
        sorted = true;
    }

    // While false, the scan in Collect looks at the whole list and may not stop early.
    bool sorted = false;
};

// What the weather reply and the waiting thread share; the listener holds it, so a reply after
// the wait ended writes into memory that still lives.
struct TWeatherWait {
    // -1 means no reply yet; the waiting loop ends on any other value.
    pz::SyncVar<int> completion{-1};
    qorImpl::weather::CService::TForecastList forecasts;
};

void LogWeatherError(int code)
{
    pz::LogHelper(pz::Log::eError, __FILE__, __LINE__, "SDK")
        .LogA_("<%s><%s> Error getting weather data: %d", "SDK", CRouteSys::TRoutingEVSession::kFunctionName, code);
}

// The first "Temperature" of the first conditions record; unknown without one.
double TemperatureOf(const qorImpl::weather::CService::TLocationForecast& forecast)
{
    // A missing record or parameter is no error: that station simply keeps an unknown temperature.
    if (forecast.conditions.empty())
        return kUnknownTemperature;
    for (const qorImpl::weather::CService::TParameter& p : forecast.conditions.front().parameters)
        if (std::strcmp(p.type.GetPtr(), "Temperature") == 0)
            return p.value;
    return kUnknownTemperature;
}

// Fills the stations' temperatures. -3 when aborted (the forecast cancelled), else 0 whatever the
// weather answered.
int32 AddTemperatures(qorImpl::weather::CService& weather, uint32 timeoutMs, pz::vector<TStation>& stations,
                      const pz::vector<TRoutePoint>& points, const IRouteProgressData& progress)
{
    pz::MethodBenchmarker timing("GetWeatherOnChargingStations", 294);
    pz::vector<qor::TimeDistanceCoordinate> request;
    request.reserve(stations.size());
    for (const TStation& s : stations) {
        qor::TimeDistanceCoordinate c;
        // Station coordinates are in units of 1/3200000 degree, and y, the latitude, goes first:
        // 160000000 becomes 50 degrees.
        c.coordinates = qor::Coordinates(s.coordinates.y / 3200000.0, s.coordinates.x / 3200000.0);
        c.distance = 0;
        // The forecast is asked for the time the vehicle reaches the route point nearest to the
        // station, not for now.
        c.time = points[uint32(s.linkIndex)].time;
        request.push_back(c);
    }
    if (request.is_alloc_failed())
        return 0;
    const std::shared_ptr<TWeatherWait> wait = std::make_shared<TWeatherWait>();
    const std::shared_ptr<qor::FunctionalProgressListener> listener = qor::FunctionalProgressListener::produce(
        [wait](int result, qor::String) { wait->completion = result; });
    const qor::Listener<qor::IProgressListener> handle(listener, true);
    if (weather.GetForecast(request, wait->forecasts, handle, false) != 0)
        return 0;

    // One deadline covers all the waiting steps, and the steady clock keeps it unaffected by
    // changes to the system time.
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(timeoutMs);
    const auto done = [](int code) { return code != -1; };
    int code = -1;
    while ((code = wait->completion.Get()) == -1) {
        const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(deadline -
                                                                                std::chrono::steady_clock::now());
        if (left.count() <= 0) {
            // A forecast that never completes must not hold the one routing worker.
            weather.Cancel(handle);
            code = -37;
            break;
        }
        // Waiting in short steps brings the loop back regularly to the deadline and the abort
        // request.
        const uint32 step = uint32(std::min<long long>(left.count(), CRouteSys::TRoutingEVSession::kWeatherPollMs));
        if (wait->completion.WaitUntilTimeout(done, step) && progress.IsAbortOperation()) {
            weather.Cancel(handle);
            return -3;
        }
    }
    // Forecasts are assigned to stations by index, so a reply of a different length cannot be
    // used. The stations then keep their unknown temperature and the search still succeeds.
    if (code != 0 || wait->forecasts.size() != stations.size()) {
        LogWeatherError(code);
        return 0;
    }
    for (size_t i = 0; i < stations.size(); ++i)
        stations[i].temperature = TemperatureOf(wait->forecasts[i]);
    return 0;
}

} // namespace

// Returns 0 for a name not in the table, which CPlugReader takes as a reason to drop the plug.
uint32 CRouteSys::TRoutingEVSession::ConnectorBit(const pz::StringA& text)
{
    for (const TConnector& c : kConnectors)
        if (std::strcmp(text.GetPtr(), c.text) == 0)
            return c.bit;
    return 0;
}

// Sets up a parser for this one text; Collect keeps one reader for all its stations instead.
bool CRouteSys::TRoutingEVSession::ReadPlugs(const pz::StringW& text, pz::vector<TStation::TPlug>& plugs)
{
    CPlugReader reader;
    return reader.Read(text, plugs);
}

// Places the route points, lists the storage tiles around them, reads the stations in those tiles
// and adds temperatures. It returns -6 for an unusable link, -14 for lack of memory and -3 on
// abort, and in those cases the collector has received nothing. Otherwise the result is that of
// the data preparation.
int32 CRouteSys::TRoutingEVSession::Collect(const TSources& sources, const pz::deque<IRCLink*>& links, uint32 radius,
                                            uint32 timeOffset, TCollector collector,
                                            const IRouteProgressData& progress)
{
    const CWGS84Utils& utils = sources.utils;
    IOverlayDataAccessor& accessor = *sources.accessor;

    // Route points: each link's travelled start, the time the vehicle gets there, its leg.
    pz::vector<TRoutePoint> points;
    points.reserve(links.size());
    if (points.is_alloc_failed())
        return -14;
    // Kept as a double and rounded per point, so that rounding errors do not add up along the
    // route.
    double t = 0.0;
    int32 leg = 0;
    const IRCLink* previous = nullptr;
    for (const IRCLink* link : links) {
        if (!link)
            return -6;
        // A leg changes where two successive links both carry a waypoint. Links marked no, yes,
        // yes, no get legs 0, 0, 1, 1.
        if (previous && previous->HasWaypoint() && link->HasWaypoint())
            ++leg;
        pz::Vec2<int> start;
        if (!sources.readStart || !sources.readStart(*link, start))
            return -6;
        TRoutePoint p;
        p.position = utils.TransformWGS84ToPixel(start);
        p.time = int32(std::llround(t) + int64(timeOffset));
        p.leg = leg;
        points.push_back(p);
        const double speed = link->GetSpeedMS();
        // Added after the point is stored, since its time is that of the link's start. A 500 m
        // link at 20 m/s with a turn cost of 5 moves the next point 30 s on. Without a speed just
        // the turn cost counts, which avoids a division by zero.
        t += double(link->GetTurnCost()) + (speed > 0.0 ? double(link->GetLengthM()) / speed : 0.0);
        previous = link;
    }
    if (points.is_alloc_failed())
        return -14;

    // Corridor: one square of half-side r around every point, over the overlay's storage tiles.
    // The distances are squared in 64 bits: 32 bits wrap beyond about 32 km of offset, and a large
    // storage tile holds items that far from every point listed in it.
    const int32 r = int32(std::llround(2.0 * double(radius)));
    const uint64 limit = uint64(int64(r) * int64(r));
    const uint32 level = accessor.GetStorageTileLevel();
    const qttools::CQTDef& grid = qttools::CQTOps::m_QTDefs;
    pz::vector<TSearchTile> tiles;
    // Maps a tile id to its position in tiles. A position stays valid when the vector grows,
    // whereas a pointer might not.
    pz::map<uint32, uint32> tileIndex;
    bool outOfMemory = false;
    for (uint32 i = 0; i < points.size(); ++i) {
        const pz::Vec2<int>& c = points[i].position;
        pz::Envelope<int> square(c.x - r, c.y - r, c.x + r, c.y + r, true);
        pz::Envelope<int> area;
        utils.TransformPixelToWGS84(square, area);
        grid.CollectQtreeTiles(area, level, [&](uint32 id, uint32) {
            if (outOfMemory)
                return;
            auto found = tileIndex.find(id);
            uint32 at;
            if (found == tileIndex.end()) {
                at = uint32(tiles.size());
                tiles.push_back(TSearchTile());
                // A tile missing from the index would be listed, prepared and read twice.
                if (tiles.size() == at || !tileIndex.insert(pz::make_pair(id, at)).second) {
                    outOfMemory = true;
                    return;
                }
                tiles.back().id = id;
            } else {
                at = found->second;
            }
            TSearchTile& tile = tiles[at];
            // A refused push_back shows only in a size that did not grow, hence the comparison
            // with the size before.
            const size_t listed = tile.points.size();
            tile.points.push_back(i);
            tile.positions.push_back(c);
            // The two lists are read side by side.
            if (tile.points.size() != listed + 1 || tile.positions.size() != listed + 1)
                outOfMemory = true;
        });
    }
    if (outOfMemory)
        return -14;
    // Has to wait until all points are listed, because a later append would break the order by x.
    for (TSearchTile& tile : tiles)
        tile.SortByX();

    pz::vector<unsigned> ids;
    ids.reserve(tiles.size());
    for (const TSearchTile& tile : tiles)
        ids.push_back(tile.id);
    if (ids.size() != tiles.size())
        return -14;
    std::sort(ids.begin(), ids.end());
    const IRouteProgressData* watched = &progress;
    const int32 result =
        accessor.PrepareDataAccess(ids, pz::function<bool>([watched]() { return !watched->IsAbortOperation(); }), "info");
    // Only an abort ends the search here. After any other result the tiles are still read, and the
    // code is returned at the end with whatever stations were found.
    if (result == -3)
        return -3;

    CPlugReader reader;
    pz::vector<TStation> stations;
    pz::vector<TPlug> plugs;
    for (const TSearchTile& tile : tiles) {
        const TSearchTile* current = &tile;
        accessor.ReadLocations(tile.id, [&, current](const IExternalLocation::TLocation& item) {
            const pz::Vec2<int> at = utils.TransformWGS84ToPixel(item.m_Pos);
            // On equal distances the earlier route point wins.
            uint64 best = limit + 1;
            uint32 nearest = ~0u;
            const pz::Vec2<int>* positions = current->positions.data();
            const size_t n = current->positions.size();
            size_t k = 0;
            // Skips the points too far to the left. For an item at x = 1000 and r = 300 the scan
            // starts at the first point with x of at least 700 and ends at the first beyond 1300.
            if (current->sorted)
                k = size_t(std::lower_bound(positions, positions + n, int64(at.x) - r,
                                            [](const pz::Vec2<int>& p, int64 x) { return p.x < x; }) -
                           positions);
            for (; k < n; ++k) {
                const int64 dx = int64(at.x) - positions[k].x;
                if (dx < -r) {
                    if (current->sorted)
                        break;
                    continue;
                }
                // Applies to unsorted tiles; in a sorted one the binary search has already passed
                // such points.
                if (dx > r)
                    continue;
                const int64 dy = int64(at.y) - positions[k].y;
                const uint64 d2 = uint64(dx * dx) + uint64(dy * dy);
                const uint32 index = current->points[k];
                // Points are scanned by x and not in route order, so the tie has to be settled by
                // comparing indexes.
                if (d2 < best || (d2 == best && index < nearest)) {
                    best = d2;
                    nearest = index;
                }
            }
            // The distance is tested first, which spares parsing the details of items outside the
            // corridor.
            if (nearest == ~0u || !reader.Read(item.m_Details, plugs))
                return false;
            TStation s;
            s.coordinates = item.m_Pos;
            s.linkIndex = int32(nearest);
            // Back from half metres to metres, rounded: a squared distance of 90000 is 300 units,
            // hence 150 m.
            s.distance = int32(std::sqrt(double(best)) * 0.5 + 0.5);
            s.temperature = kUnknownTemperature;
            s.segment = points[nearest].leg;
            s.plugs = plugs;
            const size_t found = stations.size();
            // A copy that ran out of memory would be shorter than its source. Such a station is
            // not added, and the size check below then reports the loss.
            if (s.plugs.size() == plugs.size())
                stations.push_back(std::move(s)); // moved: a copy of the plugs could be refused
            if (stations.size() == found)
                outOfMemory = true;
            return false;
        });
        if (progress.IsAbortOperation())
            return -3;
        // A station lost for memory must not pass for one that is not there.
        if (outOfMemory || reader.OutOfMemory())
            return -14;
    }

    if (sources.weather &&
        AddTemperatures(*sources.weather, sources.weatherTimeoutMs, stations, points, progress) == -3)
        return -3;
    // Stations are delivered in the order their tiles were read, not sorted along the route;
    // linkIndex gives their place on it.
    for (const TStation& s : stations)
        collector(s);
    return result;
}

// Gathers the live data sources and leaves the search to Collect. It returns -39 when the route no
// longer exists and -2 when the overlay offers no data accessor.
int32 CRouteSys::TRoutingEVSession::GetChargingStations(const pz::deque<IRCLink*>& links, uint32 radius,
                                                        uint32 timeOffset, TCollector collector,
                                                        const IRouteProgressData& progress)
{
    pz::MethodBenchmarker timing(kFunctionName, 100);
    // The strong reference keeps the route alive until the search is over.
    const pz::shared_ptr<CRouteSys> route = m_route.lock();
    if (!route)
        return -39;
    qorImpl::COverlayService* service = qorImpl::SDK::GetOverlayService();
    const pz::shared_ptr<COverlayManager> manager = service ? service->GetOverlayManager(kOverlayId) : nullptr;
    const std::unique_ptr<IOverlayDataAccessor> accessor = manager ? manager->ProduceDataAccessor() : nullptr;
    if (!accessor)
        return -2;

    TSources sources;
    sources.accessor = accessor.get();
    const pz::shared_ptr<CDBTools> tools = route->GetDBReader();
    if (tools)
        sources.utils = tools->GetWGS84Utils();
    DBReader::CDBReader* reader = tools ? tools->GetReader() : nullptr;
    std::unique_ptr<DBReader::TLinkAllDataEx> record;
    if (reader)
        record.reset(new DBReader::TLinkAllDataEx(reader));
    // One record is refilled for each link. It is captured by reference, which works because
    // Collect finishes before this function's locals are destroyed.
    sources.readStart = [reader, &record](const IRCLink& link, pz::Vec2<int>& start) {
        if (!reader)
            return false;
        static const DBReader::TReaderCustomization kShared = {DBReader::eDBAccessShared, nullptr, nullptr};
        const uint64 id = link.GetUUID();
        // The upper 32 bits of the id and the lower 32 bits are passed separately:
        // 0x0000000500000007 is read as 5 and 7.
        if (reader->ReadLinkDraw(uint32(id >> 32), uint32(id), nullptr, record.get(), 2, nullptr, kShared, 0) < 1)
            return false;
        if (record->m_nNumPoints <= 0 || !record->m_pPoints)
            return false;
        // A link travelled against its stored direction starts at its last point.
        start = record->m_pPoints[link.GetInverse() ? record->m_nNumPoints - 1 : 0];
        return true;
    };
    // Weather is optional: when the service is not online the pointer stays unset and Collect
    // leaves the temperatures unknown.
    if (COnlineServicesController* online = qorImpl::SDK::GetOnlineServices())
        if (online->IsOnline(pz::TServicesIDs(kWeatherServiceId), nullptr))
            sources.weather = qorImpl::SDK::GetWeather();
    return Collect(sources, links, radius, timeOffset, std::move(collector), progress);
}

IEVHelper* CRouteSys::GetRoutingEV()
{
    // Created on first use and kept by the route. The session gets a weak reference, as a strong
    // one would form a cycle that keeps both alive. The route must already be held by a shared
    // pointer here, and the returned pointer lives no longer than the route's session.
    if (!m_routingEVSession)
        m_routingEVSession = pz::make_shared<TRoutingEVSession>(pz::weak_ptr<CRouteSys>(shared_from_this()));
    return m_routingEVSession.get();
}
