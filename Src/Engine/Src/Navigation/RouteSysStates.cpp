// The route's state machine and the process-wide routing worker: where a request is calculated
// (on board on the worker, or by the online routing service), the 50 ms tick that watches the
// job or the online reply and publishes the result, and the reports of status and completion.
#include <Engine/Navigation/RouteSys.h>

#include <Engine/ApiImpl/ApiTranslations.h>
#include <Engine/ApiImpl/NavigationServiceImpl.h>
#include <Engine/ApiImpl/RouteImpl.h>
#include <Engine/ApiImpl/SDKImpl.h>
#include <Engine/ApiImpl/TrafficImpl.h>
#include <Engine/SDK/OnlineServicesController.h>
#include <Engine/SDK/SDKHttp.h>

#include <DBReader/MapDBReader.h>
#include <DBTools/DBTools.h>
#include <Platform/DateTime/MultiTimer.h>
#include <Platform/IO/Log.h>
#include <Platform/IO/MemStream.h>
#include <QTreeTools/QTreeDef.h>
#include <Routing/Module/RouteCalculationModule.h>
#include <Routing/Module/RoutePreferencesData.h>
#include <Routing/Module/RoutePreferencesModule.h>
#include <Routing/Module/RouteProgressData.h>
#include <Routing/Module/RouteStateVector.h>
#include <Routing/RoutingParams.h>

#include <algorithm>

// Named, not anonymous: the engine's files are compiled together, and their own constants of
// the same names would clash.
namespace route_states {

// The worker's tick, which every initialised route observes.
constexpr uint32 kTickPeriodMs = 50;
// The routing service of the online services controller.
constexpr uint32 kRoutingService = 7;
constexpr int kCar = 0;
constexpr int kTruck = 1;
constexpr int kPublicTransport = 4;
constexpr int kResultRanges = 1;
constexpr int kPathAlgorithmOnline = 2;

// GetError gives one of these after a calculation or an online reply, and the tick chooses the
// next state by it: 5, 16 and 18 are sent again while sends remain, 1 and 2 take a navigated route
// online, 4 and 9 end an on-board calculation.
constexpr TAlgErrors kErrNotPossible = 1;
constexpr TAlgErrors kErrNoRouteOnBoard = 2;
constexpr TAlgErrors kErrTravelTimeFilter = 4;
constexpr TAlgErrors kErrNotPosted = 5;
constexpr TAlgErrors kErrRefused = 7;
constexpr TAlgErrors kErrOnBoardOther = 9;
constexpr TAlgErrors kErrCancelled = 11;
constexpr TAlgErrors kErrNeedsOnline = 15;
constexpr TAlgErrors kErrNetwork = 16;
constexpr TAlgErrors kErrReplacing = 17;
constexpr TAlgErrors kErrBusy = 18;
constexpr TAlgErrors kErrExpired = 37;

// The wait before the second send of an online request; it doubles for each later one, so that
// an outage of a few seconds still ends in a route.
constexpr int64 kFirstResendWaitUs = 1000000;
constexpr int64 kUsPerSecond = 1000000;

const char* const kComponent = "SDK";

// pz::Time counts microseconds here, and the integer division drops the remainder: 1999999 µs
// count as 1 second.
int64 SecondsBetween(const pz::Time& from, const pz::Time& to) { return (to.GetTime() - from.GetTime()) / kUsPerSecond; }

// The waypoint ahead of a path link: the one after the leg that holds the link's path segment
// (departure entries open the legs).
int NextWaypointAhead(const pz::deque<TPathSegmentData>& segments, const TLinkPathData& link)
{
    // With m_segment set at the entries 0 and 3, a link whose m_elementIndex is 4 counts two legs,
    // so waypoint 2 is the next one ahead.
    int legs = 0;
    for (int i = 0; i <= link.m_elementIndex && i < int(segments.size()); ++i)
        if (segments[size_t(i)].m_segment)
            ++legs;
    // An empty segment list or a negative m_elementIndex counts no leg. The floor of 1 keeps
    // waypoint 0, the departure, from being taken for a waypoint still ahead.
    return std::max(legs, 1);
}

// The calculation reads its map tools through its state on the worker while this thread goes on
// using, and re-centring, the route's own: a state made with those gets a copy of them as they
// stand when the calculation is posted. False when no copy can be had.
bool GiveStateToolsOfItsOwn(TRouteStateVector& state, const pz::shared_ptr<CDBTools>& routeTools)
{
    const pz::shared_ptr<CDBTools> tools = state.GetDBReader();
    // A state without tools, or with tools other than the route's, shares nothing with this thread
    // and needs no copy.
    if (!tools || tools != routeTools)
        return true;
    const pz::shared_ptr<CDBTools> copy = CDBTools::CreateInstance(tools->GetSlot(), tools->GetReaderPtr());
    if (!copy)
        return false;
    // A fresh instance knows just the slot and the reader, so the coordinate helper and the
    // transport type are carried over by hand. A further setting the calculation reads from its
    // tools would have to be added here.
    copy->SetWGS84Utils(tools->GetWGS84Utils());
    copy->SetRequestedTransportType(tools->GetRequestedTransportType());
    // From here on the job reads the copy, and the route may re-centre its own tools while the
    // worker runs.
    state.m_pDBTools = copy;
    return true;
}

} // namespace route_states

namespace rs = route_states;

// Worker.

CRouteSys::CExecutionController::~CExecutionController()
{
    pz::ThreadsPool::Release();
    pz::EmulTimer::Stop();
}

// Makes the worker on first use and keeps it in the static for later routes. The result is null
// when the timer or the thread could not be started, so callers must test it.
pz::shared_ptr<CRouteSys::CExecutionController> CRouteSys::CExecutionController::Get()
{
    if (!m_Ptr) {
        m_Ptr = pz::make_shared<CExecutionController>();
        if (m_Ptr) {
            // One thread is asked for, so calculations of several routes run one after another. If
            // either the timer or the thread fails, the half-started object is dropped and the
            // next call tries afresh.
            if (m_Ptr->pz::EmulTimer::Start(rs::kTickPeriodMs, false, false) &&
                m_Ptr->Create(1, pz::Thread::ePriorityNormal) == 1)
                m_Ptr->PublishWorkerThreadId(m_Ptr->GetThreadInfo(0));
            else
                m_Ptr.reset();
        }
    }
    return m_Ptr;
}

void CRouteSys::CExecutionController::Release()
{
    // Only the static holds it: no live route observes its timer any more.
    if (m_Ptr && m_Ptr.use_count() == 1)
        m_Ptr.reset();
}

// Entry points.

void CRouteSys::ResetRerouteStart()
{
    // -1 and PZ_FLOAT_ERR mark the values as not known; 0 would read as a real position on the
    // link or a real heading.
    m_routingInfo.m_startLinkSkipCount = -1;
    m_routingInfo.m_startLink = -1;
    m_routingInfo.m_endLink = -1;
    m_routingInfo.nfMatchPositionOnLinkStart = PZ_FLOAT_ERR;
    m_routingInfo.nfMatchHeadingOnLinkStart = PZ_FLOAT_ERR;
    m_routingInfo.m_endPosition = PZ_FLOAT_ERR;
    m_routingInfo.m_endHeading = PZ_FLOAT_ERR;
    m_routingInfo.m_departureDirection = 0;
    m_routingInfo.m_destinationDirection = 0;
}

// Tells the preferences module where the search starts and what it has to beat: the remaining
// time, the traffic delay and the header links of the parent from its m_betterRouteStartLink on.
// CommonTail of the parent sets that index just before it asks for the search, and
// ClearRequestFilters takes the values out again.
void CRouteSys::SetBetterRouteFilters(const CRouteSys& parent)
{
    // The index is checked against the parent's links because they are read with it below; when it
    // does not fit, the module keeps the values it has.
    const int index = parent.m_betterRouteStartLink;
    if (!m_prefModule || index < 0 || size_t(index) >= parent.m_pathLinks.size())
        return;
    const TLinkPathData& link = parent.m_pathLinks[size_t(index)];
    const uint32 tile = uint32(link.m_linkIdHigh);
    m_prefModule->SetStartLinkFilters(uint32(link.m_linkIdLow), tile, link.m_inverse ? 2 : 1);

    // The tile fills the upper 32 bits and the low part the rest: tile 5 with low part 7 gives
    // 0x0000000500000007. A tile of all ones adds nothing.
    const uint64 linkId = (tile == 0xFFFFFFFFu ? 0 : uint64(tile) << 32) | uint64(int64(link.m_linkIdLow));
    uint32 count = 0, distance = 0, crc = 0;
    qorImpl::CNavigationService* service = qorImpl::SDK::GetNavigationService();
    // A failed lookup zeroes all three values together, so that a partly filled result is not
    // taken for a real one.
    if (!service || !service->GetBetterRouteCRC(linkId, link.m_inverse, count, distance, crc))
        count = distance = crc = 0;
    const uint32 delay = uint32(parent.GetTrafficDelayInAvoidArea(unsigned(index)));
    const TTimeDistance remaining = parent.GetTimeDistanceToDestination(unsigned(index));
    // Time on restricted and on unrestricted stretches is added up, since the filter compares
    // whole travel times.
    m_prefModule->SetRouteFilter(remaining.unrestrictedTime + remaining.restrictedTime, delay, count, distance, crc);

    CNavigationSys* navigation = service ? service->GetNavigationSys() : nullptr;
    const int current = navigation ? navigation->GetCurrentNavigationLinkId() : -1;
    pz::BinMem header = parent.EncodeRouteHeaderLinks(unsigned(index), unsigned(current));
    TRouteHeaderLinks pairs = CRoutingEngine::CPreferencesSerializer::DecodeRouteHeaderLinks(header);
    m_prefModule->SetHeaderLinks(header, pairs);
}

// Prepares the request and then starts it. The order matters: the start link, filters, roadblocks
// and traffic data must be in place before the Start action, which may post the calculation to the
// worker at once.
void CRouteSys::Calculate()
{
    // A route that is not navigated starts from none of an earlier calculation's links.
    if (m_routingInfo.m_updateMode == 0)
        ResetRerouteStart();
    // A parent makes this a better-route search, which starts where the parent said.
    if (m_previousRoute)
        SetBetterRouteFilters(*m_previousRoute);
    else if (!m_previousRoute && m_prefModule && m_preferences.GetRouteResultType() == rs::kResultRanges)
        m_prefModule->SetRouteRangesRawPolygonReturn(true);
    InitUserRoadblocks();
    const int mode = int(m_preferences.GetTransportMode());
    if (mode == rs::kCar || mode == rs::kTruck) {
        qorImpl::CTraffic* traffic = qorImpl::SDK::GetTraffic();
        const pz::shared_ptr<CTrafficManager> overlay =
            traffic ? traffic->GetTrafficOverlay() : pz::shared_ptr<CTrafficManager>();
        if (overlay)
            overlay->DownloadRoutingData(*this);
    }
    // The delays belong to the earlier result, so they go before the listener hears of the new
    // start.
    m_linkDelays.clear();
    m_progressListener.NotifyStart(false, false);
    DoTransition(CRoutingEngine::Start);
}

// Runs at each worker tick. Results are published from here and not from the job, so the job
// itself changes neither m_state nor the reported status.
void CRouteSys::TimerEvent() { DoTransition(CRoutingEngine::Tick); }

void CRouteSys::Abort()
{
    // Listeners told of the cancellation may drop their references to the route; this one keeps it
    // alive until the last line below.
    const pz::shared_ptr<CRouteSys> hold = shared_from_this();
    DoTransition(CRoutingEngine::Cancel);
    // The Cancel action sets the error when there was work to stop. In the other states, such as
    // Ready or RetryPending, it does nothing, and the error is set here without a status report.
    if (GetError() != rs::kErrCancelled)
        SetRouteCalculationError(rs::kErrCancelled);
}

// Starts a navigated route again that has no connection or whose online request failed. In other
// states the call does nothing, so it cannot disturb a calculation under way.
void CRouteSys::RetryCalculation()
{
    if (m_routingInfo.m_updateMode != 0 && (m_state == WaitingForConnection || m_state == RetryPending) &&
        m_routingInfo.m_startLink != 0)
        DoTransition(CRoutingEngine::Restart);
}

bool CRouteSys::CanRetryCalculation(uint64 linkId) const
{
    // A retry from the link the last attempt started from is not offered; the position must have
    // moved on to another link.
    return m_routingInfo.m_updateMode != 0 && (m_state == WaitingForConnection || m_state == RetryPending) &&
           uint64(m_routingInfo.m_startLink) != linkId;
}

int CRouteSys::GetApiRouteStatus(int state)
{
    // The table is read at state + 1 because Failed, the lowest state, lies below zero; it gives
    // 4, and Ready, the highest, gives 3. Four states share the status 1, so moves among them are
    // not reported. A new state needs its entry at the matching place.
    static const int kStatus[] = {4, 0, 1, 2, 1, 1, 1, 3};
    return state >= Failed && state <= Ready ? kStatus[state + 1] : 0;
}

// Turns an action into state changes. Start and Restart stop running work first, Cancel acts where
// there was work to stop, and Tick hands over to the step of the current state.
void CRouteSys::DoTransition(CRoutingEngine::TActions action)
{
    switch (action) {
    case CRoutingEngine::Start:
        StopRunningWork();
        StartCalculation();
        return;
    case CRoutingEngine::Restart:
        // Stopped in the state it is in: a job still running would read the state vector that the
        // start replaces.
        StopRunningWork();
        m_state = Idle;
        StartCalculation();
        return;
    case CRoutingEngine::Cancel:
        // With nothing running there is nothing to cancel, so a route that is ready stays ready.
        if (StopRunningWork()) {
            Fail(rs::kErrCancelled);
            StatusChanged();
        }
        return;
    case CRoutingEngine::Tick:
        switch (m_state) {
        case Calculating:
            TickCalculating();
            return;
        case OnlineNeeded:
        case WaitingForConnection:
            TickOnline();
            return;
        case OnlineRequested:
            TickOnlineRequested();
            return;
        default:
            CommonTail();
            return;
        }
    default:
        return;
    }
}

// Sub-steps.

bool CRouteSys::OnlineRoutingAvailable(bool& notExpired) const
{
    const COnlineServicesController* services = qorImpl::SDK::GetOnlineServices();
    // Without a controller the bits are all set, which counts as unavailable. Bits 0 mean
    // available, 2 expired, and 3 unavailable but not expired.
    const uint32 bits = services ? services->GetServiceRestrictions(pz::TServicesIDs(rs::kRoutingService)) : ~0u;
    // Bit 1 without bit 0: the service has expired.
    notExpired = !services || (bits & 3u) != 2u;
    if (!services || bits != 0)
        return false;
    // Electric vehicle routing is not handed to the online service, whatever its state.
    if (m_prefModule && m_prefModule->data().IsEVRouting())
        return false;
    const pz::shared_ptr<const pz::StringA> url = services->GetServiceURL(pz::TServicesIDs(rs::kRoutingService), true);
    return url && !url->IsEmpty();
}

// Stops the on-board job and returns when it no longer runs. The abort flag must be raised before
// Cancel: the other way round, Cancel would wait for the whole calculation. The wait is needed
// because the job holds a plain pointer to this route.
void CRouteSys::AbortCalculationJob()
{
    if (m_stateVector && m_stateVector->m_pProgress)
        m_stateVector->m_pProgress->AbortOperation();
    // Waits for a job already running: it sees the abort flag and ends soon.
    if (m_executionController && m_calculationJob)
        m_executionController->pz::ThreadsPool::Cancel(m_calculationJob);
    m_calculationJob.reset();
}

// Stops what the current state has running and tells whether the route was at work. m_state is
// left as it is, so the caller must set the next one.
bool CRouteSys::StopRunningWork()
{
    switch (m_state) {
    case Calculating:
        AbortCalculationJob();
        return true;
    // Between two ticks these states have no job and no request, but they count as work, so that
    // Cancel ends them as well.
    case OnlineNeeded:
    case WaitingForConnection:
        return true;
    case OnlineRequested:
        // A route being destroyed has no request left: the transfer's listener holds the route.
        if (const pz::shared_ptr<CRouteSys> self = shared_from_this())
            CSDKHttpEngine::CancelRouteRequest(self);
        return true;
    default:
        return false;
    }
}

// The filters, the header links and the track serve one request. Left in place, they would bind
// the next calculation of this route to an outdated start and time limit.
void CRouteSys::ClearRequestFilters()
{
    if (m_prefModule) {
        m_prefModule->SetStartLinkFilters(0, 0, 0);
        m_prefModule->SetRouteFilter(0, 0, 0, 0, 0);
        m_prefModule->SetHeaderLinks(pz::BinMem(), TRouteHeaderLinks());
    }
    if (m_track)
        const_cast<qor::IPath*>(m_track)->Release();
    // Cleared after the release, so that a second call does not release the track twice.
    m_track = nullptr;
}

// Sends nothing itself: the state makes the next tick send the request through TickOnline. The
// source 2 also rules out the return to the on-board calculation, which TickOnline keeps for the
// source 1.
bool CRouteSys::GoOnline()
{
    Preprocess();
    m_calculationSource = 2;
    m_state = OnlineNeeded;
    return StatusChanged();
}

// Sets the state, the filters and the error but tells nobody; StatusChanged does the reporting.
void CRouteSys::Fail(int error)
{
    m_state = Failed;
    ClearRequestFilters();
    SetRouteCalculationError(error);
}

bool CRouteSys::IsTileOnBoard(uint32 tile) const
{
    // Without a map reader no tile counts as on board, which sends the calculation online.
    DBReader::CDBReader* reader = CRoutingEngine::m_dbTools ? CRoutingEngine::m_dbTools->GetReader() : nullptr;
    return reader && (reader->IsTileCached(tile) || reader->IsTileInOnboardCountries(tile));
}

// One missing tile is enough for false. Just the tiles of the waypoints and of the saved departure
// are looked at, not those in between.
bool CRouteSys::WaypointTilesOnBoard() const
{
    for (int i = 0; i < m_waypoints.GetCount(); ++i) {
        const TWayPoint* waypoint = m_waypoints.GetWaypoint(i);
        if (waypoint && !IsTileOnBoard(qttools::CQTOps::m_QTDefs.GetTileId(waypoint->GetCoordinate(), -1)))
            return false;
    }
    // A navigated route starts from its saved departure.
    return m_routingInfo.m_updateMode == 0 || !m_gpsWaypoint.IsSet() ||
           IsTileOnBoard(qttools::CQTOps::m_QTDefs.GetTileId(m_gpsWaypoint.GetCoordinate(), -1));
}

bool CRouteSys::SetOnlineRequestPending(bool pending)
{
    // The flag is written under the lock because the tick polls it through IsOnlineRequestPending
    // while another thread may wait on the condition.
    m_onlineRequestSync.StartSync();
    m_onlineRequestPending = pending;
    m_onlineRequestCondition.SignalAll();
    m_onlineRequestSync.StopSync();
    return pending;
}

bool CRouteSys::IsOnlineRequestPending() const
{
    m_onlineRequestSync.StartSync();
    const bool pending = m_onlineRequestPending;
    m_onlineRequestSync.StopSync();
    return pending;
}

void CRouteSys::SetReady(bool onBoard)
{
    m_state = Ready;
    if (onBoard)
        m_calculationSource = 3;
    // The alternatives are routes with a state of their own. They come from the same calculation
    // and did not go through the ticks, so they are made ready here along with the main route.
    for (const pz::shared_ptr<CRoutingEngine>& engine : m_AltRoutes) {
        CRouteSys* alternative = dynamic_cast<CRouteSys*>(engine.get());
        if (!alternative)
            continue;
        alternative->m_state = Ready;
        if (onBoard)
            alternative->m_calculationSource = 3;
    }
}

// Start.

bool CRouteSys::ReportStartFailure()
{
    // Through 1 first, so that the completion follows the status 4.
    m_state = Calculating;
    // False means that the route may be gone once the call returns, so no member may be touched
    // after it.
    if (!StatusChanged())
        return false;
    m_state = Failed;
    return StatusChanged();
}

// Resets what the last attempt left, then decides between the online service and the worker. The
// result is that of StatusChanged: on false the caller must leave the route alone.
bool CRouteSys::StartCalculation()
{
    m_calculationJob.reset();
    m_startTime = pz::Time::GetTimeOfDay(true);
    m_onlineSends = 0;
    m_nextOnlineSendUs = 0;
    // Parameters set on this route go before the shared ones.
    const pz::shared_ptr<CRoutingParams> parameters = m_routingParams ? m_routingParams : CRoutingParams::Instance();
    SetStateVector(TRouteStateVector::Produce(GetRoutingDBreader(), parameters.get()));
    SetRouteCalculationError(0);
    const bool navigated = m_routingInfo.m_updateMode != 0;
    if (navigated && m_waypoints.GetCount() > 0)
        SetRerouteStopLinkInfo();
    m_calculationSource = 0;
    if (!m_stateVector) {
        SetRouteCalculationError(rs::kErrNotPosted);
        return ReportStartFailure();
    }

    const IRoutePreferencesData* data = m_prefModule ? &m_prefModule->data() : nullptr;
    // These three go online without an on-board attempt: public transport, range results where the
    // module cannot calculate them, and preferences that demand the online algorithm.
    if (int(m_preferences.GetTransportMode()) == rs::kPublicTransport ||
        (m_preferences.GetRouteResultType() == rs::kResultRanges && !IRouteCalculationModule::CanCalculateRangeRoutes()) ||
        (data && data->GetPathAlgorithm() == rs::kPathAlgorithmOnline))
        return GoOnline();
    // A route that follows a given track is calculated on board even when waypoint tiles are
    // missing.
    if (!m_track && !WaypointTilesOnBoard())
        return GoOnline();

    bool notExpired = true;
    const bool online = OnlineRoutingAvailable(notExpired);
    // The optimal route is asked for just when the service could deliver it. TickCalculating reads
    // this wish back from the state's preferences when the job ends with the error 15.
    if (m_prefModule)
        m_prefModule->SetOptimalRoute(online);
    if (!IsRoutingPossible()) {
        SetRouteCalculationError(rs::kErrNotPossible);
        return ReportStartFailure();
    }
    ComputeArcCosMedian();
    if (m_executionController && rs::GiveStateToolsOfItsOwn(*m_stateVector, m_dbTools)) {
        // The worker outlives the job: its end waits for the running one.
        CRutKeptTables* kept = &m_executionController->m_keptTables;
        // The job captures this without a reference of its own, so it must be finished or
        // cancelled before the route goes; AbortCalculationJob sees to that by waiting.
        m_calculationJob = m_executionController->pz::ThreadsPool::Execute(pz::procedure<void>([this, kept]() {
            // Declared before Execute, so the kept tables are served during the whole calculation
            // and given back after it.
            const CRutKeptTables::TServe serve(kept);
            Execute();
        }));
    }
    // Empty when there is no worker, no copy of the tools or the pool took no job; all three end
    // with the error 5.
    if (m_calculationJob) {
        m_state = Calculating;
        return StatusChanged();
    }
    SetRouteCalculationError(rs::kErrNotPosted);
    return ReportStartFailure();
}

// Tick.

void CRouteSys::TickCalculating()
{
    bool running = false;
    if (m_calculationJob) {
        // The worker changes the job's done mark, so it is read under the job's own lock.
        pz::ThreadSyncLock hold(m_calculationJob->m_Sync);
        running = !m_calculationJob->IsDoneP();
    }
    if (running) {
        CommonTail();
        return;
    }
    m_calculationJob.reset();
    // The job has ended, so the error it left is final and decides the next state.
    const int error = GetError();
    switch (error) {
    case 0:
        if (PublishResults()) {
            SetReady(true);
            ClearRequestFilters();
        } else {
            // A publication that failed without a reason is no success.
            Fail(GetError() != 0 ? GetError() : kAlgErrPublishFailed);
        }
        break;
    case rs::kErrNotPossible:
    case rs::kErrNoRouteOnBoard:
        // A navigated route turns to the online service after these errors, while a route that is
        // not navigated fails at once.
        m_calculationSource = 2;
        if (m_routingInfo.m_updateMode != 0)
            m_state = OnlineNeeded;
        else
            Fail(error);
        break;
    case rs::kErrTravelTimeFilter:
    case rs::kErrOnBoardOther:
        Fail(error);
        break;
    case rs::kErrNeedsOnline: {
        const IRoutePreferencesData* data = m_stateVector ? m_stateVector->m_pPreferences.get() : nullptr;
        // The source 1 records that the job asked for the service in the hope of an optimal route.
        // If the service is gone by the next tick, TickOnline may then calculate on board again.
        m_calculationSource = data && data->GetOptimalRoute() ? 1 : 2;
        m_state = OnlineNeeded;
        break;
    }
    default:
        m_state = OnlineNeeded;
        break;
    }
    // After false the route may already be destroyed, so the tail is skipped.
    if (StatusChanged())
        CommonTail();
}

void CRouteSys::TickOnline()
{
    bool notExpired = true;
    // Availability is asked anew at each tick, so a route in WaitingForConnection sends its
    // request as soon as the service is back.
    if (OnlineRoutingAvailable(notExpired)) {
        // A re-send waits its turn.
        if (m_state == OnlineNeeded && m_onlineSends > 0 && pz::MultiTimer::Now() < m_nextOnlineSendUs) {
            CommonTail();
            return;
        }
        // Set before the send: a reply could come in before SendRouteRequest returns, and setting
        // the flag afterwards would overwrite its end mark and leave the route waiting.
        SetOnlineRequestPending(true);
        ++m_onlineSends;
        const int result = SendRouteRequest();
        if (result == 0) {
            m_state = OnlineRequested;
        } else {
            SetOnlineRequestPending(false);
            Fail(result);
        }
        if (StatusChanged())
            CommonTail();
        return;
    }
    if (m_previousRoute) {
        // A better-route search or a recalculation: the route it replaces stays as it is.
        Fail(rs::kErrReplacing);
        CommonTail();
        return;
    }
    if (!notExpired) {
        Fail(rs::kErrExpired);
        if (StatusChanged())
            CommonTail();
        return;
    }
    if (m_state == OnlineNeeded && m_calculationSource == 1) {
        // The on-board calculation asked for the service it had at its start: on board again,
        // now without the optimal route.
        m_state = Idle;
        if (StartCalculation())
            CommonTail();
        return;
    }
    // The first tick without the service moves the route to WaitingForConnection; later ticks find
    // it there and change nothing until the service returns.
    if (m_state == OnlineNeeded) {
        m_state = WaitingForConnection;
        if (StatusChanged())
            CommonTail();
        return;
    }
    CommonTail();
}

void CRouteSys::TickOnlineRequested()
{
    // The reply has not been dealt with yet; GetError means nothing for this request before the
    // flag is down.
    if (IsOnlineRequestPending()) {
        CommonTail();
        return;
    }
    const int error = GetError();
    const bool transient = error == rs::kErrNotPosted || error == rs::kErrNetwork || error == rs::kErrBusy;
    if (transient && m_onlineSends < kMaxOnlineSends) {
        m_state = OnlineNeeded;
        // TickOnline has counted the send already, so m_onlineSends is at least 1 here and the
        // shift is not negative: the wait is 1 s after the first send, 2 s after the second, 4 s
        // after the third.
        m_nextOnlineSendUs = pz::MultiTimer::Now() + (rs::kFirstResendWaitUs << (m_onlineSends - 1));
    } else if (error == 0) {
        if (PublishResults()) {
            SetReady(false);
        } else {
            if (GetError() == 0)
                SetRouteCalculationError(kAlgErrPublishFailed);
            m_state = Failed;
        }
        ClearRequestFilters();
        // The weak pointer lets the delayed call find out that the route has gone instead of
        // keeping it alive.
        const pz::weak_ptr<CRouteSys> weak(shared_from_this());
        pz::EmulTimer::_SingleShotMaker(__FILE__, __LINE__)(
            0, pz::procedure<void>([weak]() { CRouteSys::CheckAndDownloadWaypointsTilesForTest(weak); }));
    } else if (m_routingInfo.m_updateMode != 0) {
        // A navigated route does not fail here but waits for RetryCalculation. Its filters stay in
        // place for that attempt.
        m_state = RetryPending;
    } else {
        Fail(error);
    }
    if (StatusChanged())
        CommonTail();
}

// The upkeep of a finished route: a traffic check that is due, then either a better-route search
// or the download of traffic along the routes. In states other than Ready it returns at once.
void CRouteSys::CommonTail()
{
    if (m_state != Ready)
        return;
    qorImpl::CTraffic* traffic = qorImpl::SDK::GetTraffic();
    const pz::shared_ptr<CTrafficManager> overlay = traffic ? traffic->GetTrafficOverlay() : pz::shared_ptr<CTrafficManager>();
    if (!overlay)
        return;
    // Universal time, as the traffic expiry, the search time and the download stamp are kept.
    pz::Time now;
    now.SetUniversalTime();
    // Zero means that no check is planned.
    if (m_nextTrafficCheckTime.GetTime() != 0 && now > m_nextTrafficCheckTime)
        CheckTraffic();

    qorImpl::CNavigationService* service = qorImpl::SDK::GetNavigationService();
    CNavigationSys* navigation = service ? service->GetNavigationSys() : nullptr;
    const int link = navigation ? navigation->GetCurrentNavigationLinkId() : -1;
    const bool gpsValid = navigation && navigation->IsGpsPosValid();
    const pz::Vec2<int> gps = navigation ? navigation->GetGpsPos() : pz::Vec2<int>(0, 0);

    const CTrafficParamsEx& params = CTrafficParamsEx::Instance();
    std::shared_ptr<qor::INavigationListener> holdListener;
    const IRoutePreferencesData* data = m_prefModule ? &m_prefModule->data() : nullptr;
    const int mode = int(m_preferences.GetTransportMode());
    // A search needs the interval to have passed, a listener to tell, and this very route under
    // navigation by car or truck with traffic in use and a valid position. Routes made from a
    // track are left out, since they must keep to it. The link must be inside m_pathLinks because
    // it is used as an index.
    const bool search = rs::SecondsBetween(m_lastBetterRouteSearchTime, now) > int64(params.GetBetterRouteSearchInterval()) &&
                        navigation && service->GetListener().getLockedPointer(holdListener) &&
                        navigation->IsNavigationEnabled() && navigation->GetRoutePtr().get() == this &&
                        m_preferences.GetUseTraffic() && (mode == 0 || mode == 1) && !(data && data->GetTrack()) &&
                        link > 0 && link < int(m_pathLinks.size()) && gpsValid;
    if (search) {
        m_betterRouteStartLink = link;
        const pz::Vec2<int> start = GetBetterRouteStartPoint(gps, navigation->GetCurrentSpeedKmh(),
                                                             params.GetBetterRouteStartAheadTimeInterval(),
                                                             m_betterRouteStartLink);
        // GetBetterRouteStartPoint may move the index ahead by the distance driven in the
        // meantime, so it is checked again before it is used.
        if (m_betterRouteStartLink <= 0 || m_betterRouteStartLink >= int(m_pathLinks.size()))
            return;
        qorImpl::CObjListImpl<qor::ILandmark, qorImpl::CLandmark, qor::Landmark> landmarks;
        qor::ILandmark* from = landmarks.AddItem(-1);
        if (!from)
            return;
        from->SetCoordinates(qorImpl::CCoordinates(start, 0.0));
        // The start point comes first, then the waypoints still ahead. On the second leg of a
        // route with the waypoints 0 to 3 the list is the start point, 2 and 3.
        for (int i = rs::NextWaypointAhead(m_pathSegments, m_pathLinks[size_t(m_betterRouteStartLink)]);
             i < m_waypoints.GetCount(); ++i) {
            qor::ILandmark* landmark = landmarks.AddItem(-1);
            if (!landmark)
                return;
            qorImpl::CLandmarkFormat::ConvertWaypointToLandmark(*landmark, *m_waypoints.GetWaypoint(i), false);
        }
        qorImpl::CObjListImpl<qor::IRoute, qorImpl::CRoute, qor::Route> routes;
        // This route goes along as the one to be replaced. The time of the search moves on just
        // when the calculation was accepted; otherwise a later tick tries again.
        if (service->CalculateRoute(routes, landmarks, m_preferences, qor::Listener<qor::IProgressListener>(),
                                    shared_from_this()) == 0) {
            m_lastBetterRouteSearchTime = now;
            SetAvoidAreaChanged(false);
            pz::LogHelper(pz::Log::eInfo, __FILE__, __LINE__, rs::kComponent)
                .LogA_("<%s><%s> Start better route search", rs::kComponent, PZ_FUNC_NAME);
        }
        return;
    }
    // The stamp moves when the download was taken on, so a refused one is tried again at the next
    // tick.
    if (rs::SecondsBetween(m_LastTrafficAlongRoutesStamp, now) > int64(params.GetUpdateInterval()) &&
        overlay->DownloadAlongRoutesData())
        m_LastTrafficAlongRoutesStamp = now;
}

// Reports.

bool CRouteSys::StatusChanged()
{
    // Tells listeners of a changed status and, when a calculation ends, completes it: the service,
    // the route list, the traffic checks and the final notice. The result is false when the
    // reference held here was the last one; the route is then destroyed on return, and the caller
    // must not touch it.
    const int status = GetApiRouteStatus(m_state);
    if (status == m_lastApiStatus)
        return true;
    const pz::shared_ptr<CRouteSys> self = shared_from_this();
    // Being destroyed: nobody is told any more.
    if (!self)
        return false;
    // An end counts as completion when it follows the status 1 or 2. A jump from 0 to 4 would skip
    // NotifyFinish, which is why ReportStartFailure passes through Calculating.
    const bool completes = (m_lastApiStatus == 1 || m_lastApiStatus == 2) && (status == 3 || status == 4);
    if (!completes) {
        m_progressListener.NotifyStatusChanged(status, false);
        m_lastApiStatus = status;
        return self.use_count() > 1;
    }

    qorImpl::CNavigationService* service = qorImpl::SDK::GetNavigationService();
    if (service && !service->EndRouteComputing(self, qorTranslations::GetApiError(GetError()))) {
        CleanUp(true);
        SetRouteCalculationError(rs::kErrRefused);
        m_state = Failed;
    }
    const int64 ms = (pz::Time::GetTimeOfDay(true).GetTime() - m_startTime.GetTime()) / 1000;
    pz::LogHelper(pz::Log::eInfo, __FILE__, __LINE__, rs::kComponent)
        .LogA_("<%s><%s> Route %p exec time: %u ms", rs::kComponent, PZ_FUNC_NAME, static_cast<void*>(this),
               unsigned(ms < 0 ? 0 : ms));

    // Holds references, so that the routes survive the release of the list until their traffic is
    // checked below.
    pz::vector<pz::shared_ptr<CRouteSys>> finished;
    if (m_routesList) {
        if (IsReady()) {
            // One number for the whole list marks its routes as the results of one calculation.
            const int32 solution = TRoutesListSingleton::m_nCurrentSolutionId++;
            for (int i = 0; i < m_routesList->GetCount(); ++i) {
                const qorImpl::CRoute* item = dynamic_cast<const qorImpl::CRoute*>(m_routesList->GetItem(i));
                const pz::shared_ptr<CRouteSys> route = item ? item->GetRoutePtr() : pz::shared_ptr<CRouteSys>();
                if (!route)
                    continue;
                route->m_solutionId = solution;
                finished.push_back(route);
            }
        } else {
            m_routesList->RemoveAll();
        }
        m_routesList->Release();
        // Cleared so that a later completion of this route does not touch the released list.
        m_routesList = nullptr;
    } else if (IsReady()) {
        finished.push_back(self);
    }
    if (m_previousRoute) {
        // The replaced route was kept for this calculation alone; it gets a last traffic check and
        // is let go.
        finished.push_back(m_previousRoute);
        m_previousRoute.reset();
    }
    m_progressListener.NotifyStatusChanged(status, false);
    m_lastApiStatus = status;
    for (const pz::shared_ptr<CRouteSys>& route : finished)
        route->CheckTraffic();
    // The vector may hold this route. It must be emptied before use_count is read, or the route
    // would count its own entry as an outside owner.
    finished.clear();
    NotifyFinish();
    return self.use_count() > 1;
}

void CRouteSys::NotifyFinish()
{
    const int result = qorTranslations::GetApiError(GetError());
    // The message goes along with errors; on success the hint stays empty.
    const qor::String hint = result ? qor::String(qorTranslations::GetApiErrorMsg(GetError())) : qor::String();
    m_progressListener.NotifyComplete(result, hint, false);
}
