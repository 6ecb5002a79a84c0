// The routing traffic session of a live route: download handshake, lazy tile loads with their
// freshness, affected speeds, entering penalties and user roadblocks.
#include <Engine/Navigation/RouteSysTraffic.h>

#include <DBReader/MapDBReader.h>
#include <DBReader/Storage/Header/MapBaseValues.h>
#include <DBTools/WGS84Utils.h>
#include <Engine/ApiImpl/NavigationServiceImpl.h>
#include <Engine/ApiImpl/SDKImpl.h>
#include <Engine/ApiImpl/TrafficImpl.h>
#include <Engine/MapRes/WorldMapDB.h>
#include <Platform/Utils/System.h>
#include <Traffic/UserRoadblocks.h>

#include <atomic>
#include <chrono>
#include <cmath>

namespace {

using TMaps = COpenLR_RoutingSession::TMaps;

// Level, column and row of a tile grid id: level 12 - g has its marker at bit 31 - 2g.
struct TTileCoords {
    uint32 g = 0;
    uint32 column = 0;
    uint32 row = 0;
};

bool DecodeTile(uint32 tile, TTileCoords& out)
{
    // Markers are tried from the highest bit down, because row and column bits of a finer tile
    // could pass for the marker of a coarser one.
    for (uint32 g = 0; g <= 12; ++g) {
        if (tile & (1u << (31 - 2 * g))) {
            out.g = g;
            // The id 0x80050003 has its marker at bit 31, so g is 0, the column is the low 16
            // bits, 3, and the row the 15 bits above them, 5. With each step of g both fields lose
            // one bit.
            out.column = tile & (0xFFFFFFFFu >> (16 + g));
            out.row = (tile & (0xFFFFFFFFu >> (2 * g + 1))) >> (16 - g);
            return true;
        }
    }
    return false;
}

// Right and bottom are exclusive. The int64 comparison keeps negative grid edges from turning into
// large unsigned values.
bool InGrid(const pz::Envelope<int>& grid, uint32 column, uint32 row)
{
    return int64(column) >= grid.left && int64(column) < grid.right && int64(row) >= grid.top &&
           int64(row) < grid.bottom;
}

// Entries used from each table of the avoidance profile; an index has to be checked against it
// before a table is read.
constexpr unsigned kProfileEntries = 5;

} // namespace

// The traffic parameters are copied once, so a later change of theirs does not reach a running
// session. A null owner is accepted and counts as route type 0.
CRouteSys::TRoutingTrafficSession::TRoutingTrafficSession(pz::shared_ptr<CRouteSys> owner) : m_owner(owner)
{
    m_traffic = qorImpl::SDK::GetTraffic();
    if (qorImpl::CNavigationService* service = qorImpl::SDK::GetNavigationService())
        m_userRoadblocks = service->GetUserRoadblocks();
    const CTrafficParamsEx& params = CTrafficParamsEx::Instance();
    m_routeType = owner ? owner->GetPreferences().GetRouteType() : 0;
    m_maxValidity = params.GetMaxValidityInterval();
    m_profile = params.GetAvoidTrafficProfile();
    // Route type 1 selects the penalties here, which is why GetRoadblockPenalty needs no route
    // type later.
    m_roadblockPenaltyEntering = params.GetRoadblockPenalty(m_routeType == 1, true);
    m_roadblockPenaltyInside = params.GetRoadblockPenalty(m_routeType == 1, false);
}

CRouteSys::TRoutingTrafficSession::~TRoutingTrafficSession()
{
    // The last rectangles are shared between sessions. They are cleared only by the session that
    // set them last; otherwise a dying session would wipe those of its successor. The pointer
    // serves as a mark of ownership and is compared, not followed.
    if (m_pOwnLastAvoidRect == this) {
        m_rcLastAvoidTrafficRectHD = pz::Envelope<int>(0);
        m_rcLastAvoidTrafficRectRB = pz::Envelope<int>(0);
        m_pOwnLastAvoidRect = nullptr;
    }
    if (m_pOwnLastReqRect == this) {
        m_rcLastRequestTrafficRectHD = pz::Envelope<int>(0);
        m_rcLastRequestTrafficRectRB = pz::Envelope<int>(0);
        m_pOwnLastReqRect = nullptr;
    }
}

pz::Envelope<int> CRouteSys::TRoutingTrafficSession::UpperLevelGrid(const pz::Envelope<int>& grid)
{
    // Read from the open map each time: the map may have been replaced since the last search.
    const pz::shared_ptr<CWorldMapDB> map = qorImpl::SDK::GetMapMgr();
    const DBReader::CMapBaseValues* values = map ? map->MapBaseValues() : nullptr;
    // Without an open map the shift is 0 and the grid comes back unchanged.
    const uint32 s = values ? uint32(values->UF_LEVEL_SHIFT) & 63u : 0u;
    return pz::Envelope<int>(grid.left >> s, grid.top >> s, ((grid.right - 1) >> s) + 1, ((grid.bottom - 1) >> s) + 1,
                             false);
}

pz::Envelope<int> CRouteSys::TRoutingTrafficSession::Level6Grid(const pz::Envelope<int>& grid)
{
    // The right edge is exclusive, so the last column inside is shifted and one is added. Columns
    // 100 to 129 exclusive give 100 >> 6 = 1 to (128 >> 6) + 1 = 3, that is columns 1 and 2;
    // shifting 129 directly would give 2 and lose column 2.
    return pz::Envelope<int>(grid.left >> 6, grid.top >> 6, ((grid.right - 1) >> 6) + 1, ((grid.bottom - 1) >> 6) + 1,
                             false);
}

// The returned copy keeps the area alive for its holder after InitSearchArea has published another
// one.
pz::shared_ptr<CRouteSys::TRoutingTrafficSession::TSearchArea> CRouteSys::TRoutingTrafficSession::GetSearchArea() const
{
    pz::ThreadSyncLock hold(m_areaSync);
    return m_area;
}

int CRouteSys::TRoutingTrafficSession::GetStatus() const
{
    pz::ThreadSyncLock hold(m_lock);
    return m_status;
}

// Builds a complete new area around the centre and then swaps it in. If the route is gone or the
// allocation fails, the previous area stays in place.
void CRouteSys::TRoutingTrafficSession::InitSearchArea(const pz::Vec2<int>& centre, bool remember)
{
    const pz::shared_ptr<CRouteSys> owner = m_owner.lock();
    if (!owner) {
        pz::System::Assert(false, "false", "void CRouteSys::TRoutingTrafficSession::InitSearchArea(const vec2i&, bool)",
                           __FILE__, __LINE__);
        return;
    }
    m_dbTools = owner->GetDBReader();
    ClearEventsList();
    pz::shared_ptr<TSearchArea> area = pz::make_shared<TSearchArea>();
    if (!area)
        return;
    area->m_detailed = owner->GetAvoidTrafficGridRect(centre, false, remember);
    area->m_detailedUpper = UpperLevelGrid(area->m_detailed);
    // The coarse rectangle is reduced to level 6, the grid on which FindAffectedLink and the route
    // walks look for roadblock tiles.
    area->m_roadblocks = Level6Grid(owner->GetAvoidTrafficGridRect(centre, true, remember));
    area->m_updateRadius = CTrafficParamsEx::Instance().GetUpdateRadius();
    area->m_centre = centre;
    // Taken after ClearEventsList, so that the area gets the maps which are current after that
    // call.
    area->m_maps = GetMaps();
    // UserRoadblockLink may have lowered the flag for the former maps; the new area has to be
    // allowed to ask again.
    SetUserRoadblocksPending();
    // Published whole: a search still running keeps the area and maps it took.
    pz::ThreadSyncLock hold(m_areaSync);
    m_area = area;
    // Raised after the area is in place. The release pairs with the acquire in WorkerArea: whoever
    // sees the new count also finds the new area.
    m_areaGeneration.fetch_add(1, std::memory_order_release);
}

// Spares the per-link calls of a search the area lock as long as the generation stands still. The
// cached area and count are accessed without a lock, so one thread at a time may call this. The
// pointer holds until a later call picks up a newer area.
CRouteSys::TRoutingTrafficSession::TSearchArea* CRouteSys::TRoutingTrafficSession::WorkerArea()
{
    // The count is read before the area. If an area is published in between, the newer area is
    // stored under the older count and simply fetched once more next time.
    const uint32 generation = m_areaGeneration.load(std::memory_order_acquire);
    if (generation != m_workerGeneration) {
        m_workerArea = GetSearchArea();
        m_workerGeneration = generation;
    }
    return m_workerArea.get();
}

// ---- Download handshake ----

void CRouteSys::TRoutingTrafficSession::Started()
{
    {
        pz::ThreadSyncLock hold(m_lock);
        // 1 means that a download is running; WaitResponse waits for as long as it reads this
        // value.
        m_status = 1;
        m_completion.SignalAll();
    }
    // No route is locked here: a last release on this thread would destroy it off the API thread.
    m_avoidAreaChanged.store(!m_owner.expired() && m_parentAvoidAreaChanged.load(std::memory_order_acquire),
                             std::memory_order_release);
}

void CRouteSys::TRoutingTrafficSession::Finished(int result, pz::deque<TTrafficTileInfo>*)
{
    pz::ThreadSyncLock hold(m_lock);
    // The result itself becomes the status that WaitResponse returns, so 1 is not usable as a
    // result: it would read as still running.
    m_status = result;
    m_completion.SignalAll();
}

void CRouteSys::TRoutingTrafficSession::RoutingSpeedAdjustReceived(float factor)
{
    // Converted to 16.16: 0.75 becomes 49152. The threshold is shared by all sessions, and
    // ComputeTrafficEvents falls back to its own ratio when it is 65536 or more.
    const long fixed = std::lround(double(factor) * 65536.0);
    // A sequentially consistent exchange: a full fence around the store.
    COpenLR_RoutingSession::m_nHDFlowSpeedThreshold.exchange(uint32(fixed), std::memory_order_seq_cst);
}

void CRouteSys::TRoutingTrafficSession::TileUpdated(unsigned int tileId, unsigned char*, unsigned int, bool f1,
                                                    bool f2, bool, bool, unsigned int, const pz::Time&)
{
    // At least one of the two flags must be set, and the route must still exist, for an update to
    // count.
    if (!(f1 || f2) || m_owner.expired())
        return;
    // Upper-level tiles (between the two limits) do not change the avoided area.
    if (tileId < COpenLR_RoutingSession::m_nUFMinTileId || tileId >= COpenLR_RoutingSession::m_nRBMinTileId)
        m_avoidAreaChanged.store(true, std::memory_order_release);
}

int CRouteSys::TRoutingTrafficSession::WaitResponse(int timeoutMs)
{
    // The time-out bounds the whole call: Started wakes the waiter without ending the download.
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(timeoutMs > 0 ? timeoutMs : 0);
    pz::ThreadSyncLock hold(m_lock);
    // The status is tested again after every wake-up, since a signal can come from Started as well
    // as from Finished. With no download running, the stored status is returned at once.
    while (m_status == 1) {
        const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(deadline - std::chrono::steady_clock::now());
        // Less than a full millisecond left is rounded down to 0 and counts as timed out. A zero
        // or negative time-out thus only polls the status.
        if (left.count() <= 0)
            return kWaitTimedOut;
        m_completion.WaitTimeout(m_lock, uint32(left.count()));
    }
    return m_status;
}

// ---- Tiles and speeds ----

COpenLR_RoutingSession::TTileStatus CRouteSys::TRoutingTrafficSession::TileStatus(TSearchArea& area, uint32 key,
                                                                                  COpenLR_RoutingSession::ETileKind kind)
{
    TMaps& maps = *area.m_maps;
    // Each tile is tried once per set of maps. A failure is remembered too, so a missing or
    // outdated tile is not read again for every link that lies in it.
    const auto known = maps.m_tileStatus.find(key);
    if (known != maps.m_tileStatus.end())
        return known->second;
    bool fresh = false;
    const pz::shared_ptr<CTrafficManager> manager = m_traffic ? m_traffic->GetTrafficOverlay() : pz::shared_ptr<CTrafficManager>();
    if (manager) {
        bool exists = false;
        pz::Time stamp;
        // One buffer serves all tiles and is closed before it receives the next.
        m_tileBuffer.Close();
        const bool read = manager->GetInputStream(m_tileBuffer, key, exists, &stamp);
        if (read && exists && m_tileBuffer.GetSize() > 0) {
            pz::Time now;
            now.SetUniversalTime();
            // Signed on purpose: a stamp ahead of this clock gives a negative age and counts as
            // fresh.
            const int64 age = (now.GetTime() - stamp.GetTime()) / 1000000;
            fresh = age <= int64(m_maxValidity);
        }
    }
    if (fresh) {
        // Rewound so that the tile is parsed from its first byte.
        m_tileBuffer.SeekStart();
        COpenLR_RoutingSession::LoadTile(maps, kind, key, m_tileBuffer);
    }
    const COpenLR_RoutingSession::TTileStatus status =
        fresh ? COpenLR_RoutingSession::eTileLoaded : COpenLR_RoutingSession::eTileUnavailable;
    // Has to be in force before the insert, so that the new entry is allocated from the arena of
    // the maps it belongs to.
    pz::BlockAllocMgr::PAllocatorSelector select(&maps.m_arena);
    maps.m_tileStatus.insert(pz::make_pair(key, status));
    return status;
}

// Picks the tile that covers the link, loads it if needed and looks the link up. The routing form
// (eventForm false) reads level-12 links from detailed tiles and coarser ones from upper-level
// tiles; the event form uses the tile's own id at every level. Outside those grids only roadblock
// tiles are left. The result points into the area's maps and lives no longer than they do.
COpenLR_RoutingSession::TAffectedLink* CRouteSys::TRoutingTrafficSession::FindAffectedLink(TSearchArea& area,
                                                                                          uint32 link, uint32 tile,
                                                                                          bool direction,
                                                                                          bool useDetailed,
                                                                                          bool eventForm)
{
    if (!area.m_maps)
        return nullptr;
    TTileCoords at;
    if (!DecodeTile(tile, at))
        return nullptr;
    COpenLR_RoutingSession::TTileStatus status;
    bool detailed = false;
    if (useDetailed) {
        if (eventForm)
            detailed = InGrid(area.m_detailed, at.column, at.row);
        else
            detailed = InGrid(at.g == 0 ? area.m_detailed : area.m_detailedUpper, at.column, at.row);
    }
    if (detailed) {
        if (eventForm || at.g == 0)
            status = TileStatus(area, tile, COpenLR_RoutingSession::eDetailedTile);
        else
            status = TileStatus(area, OpenLR_UFTileUniqueId(at.column, at.row), COpenLR_RoutingSession::eUpperLevelTile);
    } else {
        // Levels coarser than 6 have no roadblock tile of their own.
        if (at.g > 6)
            return nullptr;
        // Brings the tile to level 6: at g = 2, level 10, column 100 becomes 100 >> 4 = 6.
        const uint32 column6 = at.column >> (6 - at.g);
        const uint32 row6 = at.row >> (6 - at.g);
        // Tested before the load, so that a link outside the area does not cause a tile to be
        // read.
        if (!InGrid(area.m_roadblocks, column6, row6))
            return nullptr;
        status = TileStatus(area, OpenLR_RBTileUniqueId(column6, row6), COpenLR_RoutingSession::eRoadblockTile);
    }
    if (status == COpenLR_RoutingSession::eTileUnavailable)
        return nullptr;
    // The key is built from the link's own tile, not from the tile that was loaded, so the lookup
    // is the same for all three kinds.
    const auto hit = area.m_maps->m_affectedLinks.find(COpenLR_RoutingSession::LinkKey(tile, link, direction));
    return hit == area.m_maps->m_affectedLinks.end() ? nullptr : &hit->second;
}

// The form for the route search. It goes through WorkerArea and so carries that method's
// one-thread rule. 0 means closed, 0xFFFFFFFF no traffic.
unsigned CRouteSys::TRoutingTrafficSession::GetAffectedSpeed(unsigned link, unsigned tile, bool direction,
                                                             unsigned profileIndex, unsigned* freeFlowSpeed,
                                                             const pz::Vec2<int>& position)
{
    TSearchArea* area = WorkerArea();
    if (!area)
        return kNoTraffic;
    // Route type 1 does without detailed tiles and sees roadblock tiles alone.
    COpenLR_RoutingSession::TAffectedLink* record =
        FindAffectedLink(*area, link, tile, direction, m_routeType != 1, false);
    if (!record)
        return kNoTraffic;
    // Closed wherever it lies.
    if (record->m_speed == 0)
        return 0;
    if (CWGS84Utils::GetDistMFromWGS84(position, area->m_centre) > area->m_updateRadius)
        return kNoTraffic;
    const unsigned speed = record->m_speed;
    // Works both ways: a free-flow speed other than 0 is stored in the record, while 0 asks for
    // the one stored earlier.
    if (freeFlowSpeed) {
        if (*freeFlowSpeed != 0)
            record->SetFreeFlowSpeed(*freeFlowSpeed);
        else
            *freeFlowSpeed = record->GetFreeFlowSpeed();
        const unsigned free = *freeFlowSpeed;
        if (free != 0 && !record->NoBlend() && profileIndex < kProfileEntries) {
            // Weighted mean of measured and free-flow speed. With weight 70, 30 km/h measured and
            // 80 free: (30 * 70 + 80 * 30) / 100 = 45. The weight must not exceed 100, or 100 - w
            // wraps.
            const unsigned w = m_profile->m_trafficSpeedWeight[profileIndex];
            return (speed * w + free * (100 - w)) / 100;
        }
    }
    return speed;
}

// The form for the walks over a finished route. It takes the area under its lock instead of using
// the worker's cached one, reads detailed tiles for every route type and does not blend speeds.
unsigned CRouteSys::TRoutingTrafficSession::GetAffectedSpeed(unsigned int link, unsigned int tile, bool direction,
                                                             unsigned int& eventId,
                                                             COpenLR_RoutingSession::TEventData* eventData,
                                                             const pz::Vec2<int>& position, bool checkRadius)
{
    const pz::shared_ptr<TSearchArea> area = GetSearchArea();
    if (!area)
        return kNoTraffic;
    const COpenLR_RoutingSession::TAffectedLink* record = FindAffectedLink(*area, link, tile, direction, true, true);
    if (!record)
        return kNoTraffic;
    // A closure is reported at any distance; the radius limits slowed links, and those only on
    // request.
    if (checkRadius && record->m_speed != 0 &&
        CWGS84Utils::GetDistMFromWGS84(position, area->m_centre) > area->m_updateRadius)
        return kNoTraffic;
    // Written once the link is known to count. The event data stays as the caller set it when the
    // id has no entry, so it should be initialised beforehand.
    eventId = record->m_eventId;
    if (eventData) {
        const auto data = area->m_maps->m_eventData.find(record->m_eventId);
        if (data != area->m_maps->m_eventData.end())
            *eventData = data->second;
    }
    return record->m_speed;
}

unsigned CRouteSys::TRoutingTrafficSession::GetEnterTrafficPenalty(unsigned percentBefore, unsigned percentAfter,
                                                                   unsigned profileIndex)
{
    // A cost arises only where the percentage drops; equal or rising values are free, and the test
    // keeps the unsigned difference below from wrapping.
    if (percentAfter >= percentBefore || profileIndex >= kProfileEntries)
        return 0;
    const unsigned penalty = m_profile->m_enterPenaltyS[profileIndex];
    if (m_profile->m_proportionalPenalty)
        return (percentBefore - percentAfter) * penalty / 100;
    // Here the full penalty falls due once, on leaving 100. With a penalty of 120, going from 100
    // to 60 costs 120 and from 80 to 60 nothing; the proportional form charges 40 * 120 / 100 = 48
    // and 24.
    return percentBefore == 100 && percentAfter <= 99 ? penalty : 0;
}

bool CRouteSys::TRoutingTrafficSession::PointInAvoidanceArea(const pz::Vec2<int>& position) const
{
    const pz::shared_ptr<TSearchArea> area = GetSearchArea();
    // The edge of the circle belongs to the area, in line with the speed queries, which reject
    // links strictly beyond the radius.
    return area && CWGS84Utils::GetDistMFromWGS84(position, area->m_centre) <= area->m_updateRadius;
}

unsigned CRouteSys::TRoutingTrafficSession::GetMinDetourLenM(unsigned index) const
{
    // As in the two getters below, an index outside the profile gives 0 instead of reading past
    // the table.
    return index < kProfileEntries ? m_profile->m_minDetourLenM[index] : 0;
}

unsigned CRouteSys::TRoutingTrafficSession::GetMinDetourTimeGainS(unsigned index) const
{
    return index < kProfileEntries ? m_profile->m_minDetourTimeGainS[index] : 0;
}

float CRouteSys::TRoutingTrafficSession::GetDetourMaxTravelTimeFactor(unsigned index) const
{
    return index < kProfileEntries ? m_profile->m_detourMaxTravelTimeFactor[index] : 0.0f;
}

bool CRouteSys::TRoutingTrafficSession::CompareRouteVsBetterRoute(unsigned remaining, unsigned currentDelay,
                                                                  unsigned betterTime, unsigned betterDelay,
                                                                  int& timeGain)
{
    const CTrafficParamsEx& params = CTrafficParamsEx::Instance();
    // The two gain limits are read at each call, unlike the values copied in the constructor.
    return COpenLR_RoutingSession::CompareRouteVsBetterRoute(remaining, currentDelay, betterTime, betterDelay,
                                                             params.GetBetterRouteTimeGain(),
                                                             params.GetBetterRouteMinTimeGain(), timeGain, false);
}

// ---- User roadblocks ----

bool CRouteSys::TRoutingTrafficSession::IsUserRoadblock(unsigned link, unsigned tile, bool direction,
                                                        unsigned transportMode)
{
    // Leaves before the area is looked up, which keeps the question cheap for routes without
    // roadblocks.
    if (!m_userRoadblocksPending.load(std::memory_order_acquire))
        return false;
    // Uses the worker's cached area, so the one-thread rule of WorkerArea applies here as well.
    TSearchArea* area = WorkerArea();
    return UserRoadblockLink(area ? area->m_maps : GetMaps(), link, tile, direction, transportMode) != nullptr;
}

const COpenLR_RoutingSession::TAffectedLink*
CRouteSys::TRoutingTrafficSession::UserRoadblockLink(const pz::shared_ptr<TMaps>& maps, unsigned link, unsigned tile,
                                                     bool direction, unsigned transportMode)
{
    if (!m_userRoadblocksPending.load(std::memory_order_acquire) || !maps)
        return nullptr;
    // Filled on first use and then kept for the life of these maps, with the transport mode of the
    // call that fills it.
    if (maps->m_userRoadblockLinks.empty()) {
        if (m_userRoadblocks) {
            pz::BlockAllocMgr::PAllocatorSelector select(&maps->m_arena);
            // A plain pointer is enough for the callbacks, since the caller's shared pointer holds
            // the maps during the call.
            TMaps* into = maps.get();
            m_userRoadblocks->GetAffectedLinks(
                [into](uint32 id) {
                    // An id that already has event data keeps it; the same holds below for a link
                    // named by several roadblocks, where the first one wins.
                    if (!into->m_eventData.count(id))
                        into->m_eventData.insert(pz::make_pair(id, TEventData(kUserRoadblockEvent)));
                    return true;
                },
                [into](uint64 key, uint32 id) {
                    if (!into->m_userRoadblockLinks.count(key)) {
                        COpenLR_RoutingSession::TAffectedLink closed;
                        closed.m_eventId = id;
                        into->m_userRoadblockLinks.insert(pz::make_pair(key, closed));
                    }
                    return true;
                },
                transportMode);
        }
        // A route without user roadblocks does not ask again until the flag is set anew.
        m_userRoadblocksPending.store(!maps->m_userRoadblockLinks.empty(), std::memory_order_release);
    }
    const auto hit = maps->m_userRoadblockLinks.find(COpenLR_RoutingSession::LinkKey(tile, link, direction));
    return hit == maps->m_userRoadblockLinks.end() ? nullptr : &hit->second;
}

// The first argument is ignored: the route type was already applied when the constructor chose the
// two penalties.
unsigned CRouteSys::TRoutingTrafficSession::GetRoadblockPenalty(bool, bool entering)
{
    return unsigned(entering ? m_roadblockPenaltyEntering : m_roadblockPenaltyInside);
}
