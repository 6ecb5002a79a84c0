// The navigation system's lifecycle and its queries.
#include <Engine/Navigation/NavigationSys.h>

#include <DBTools/DBTools.h>
#include <Engine/ApiImpl/NavigationInstructionImpl.h>
#include <Engine/ApiImpl/NavigationServiceImpl.h>
#include <Engine/ApiImpl/PositionServiceImpl.h>
#include <Engine/ApiImpl/SDKImpl.h>
#include <Engine/MapRes/WorldMapDB.h>
#include <Engine/Navigation/SpeakTurns.h>
#include <Engine/SDK/Prompt.h>
#include <Platform/IO/Log.h>
#include <Platform/Math/Math.h>
#include <Platform/Utils/Platform.h>
#include <Platform/Utils/System.h>
#include <Routing/Description/RDTimeDistance.h>
#include <Routing/RouteDescription.h>
#include <Routing/RoutingParams.h>

#include <cmath>
#include <new>

// Sets up and tears down the navigation system and answers queries about its position, match and
// next turn. Init gathers the map reader, the optional voice prompt and the working records, and
// joins the position service last. The queries then read the stored position, the GPS record and
// the navigation record, with fallbacks where one holds nothing. The last matched link is shared
// between navigation systems through this weak reference, so it lives as long as one of them holds
// it.
pz::weak_ptr<CNavigationSys::CLastMatchedPositionInfo> CNavigationSys::m_LastMatchedPosInfoRef;

namespace {

// Map units are 1/3,200,000 degree.
constexpr double kUnitsPerDegree = 3200000.0;

// Milliseconds since the system's start, or 0 while there is no platform data. The 32-bit value
// wraps after about 49.7 days.
uint32 PlatformMsNow()
{
    const pz::Platform::PPlatformData* platform = pz::Platform::GetPlatformDataPtr();
    if (!platform || !platform->m_pSystem)
        return 0;
    return uint32(pz::System::GetTimeEllapsedFrom(long(platform->m_pSystem->GetStartTime())));
}

} // namespace

CNavigationSys::CNavigationSys() : m_gpsInfo(PlatformMsNow())
{
    // Produced before ResetAll below, which resets just those that exist.
    m_navInfo.tdToNextTurn = IRDTimeDistance::Produce(true);
    m_navInfo.tdBetweenTurns = IRDTimeDistance::Produce(true);
    m_navInfo.tdToIntermediate = IRDTimeDistance::Produce(true);
    m_navInfo.tdToFinal = IRDTimeDistance::Produce(false);
    // ResetAll does not touch this flag, so setting it first is enough.
    m_navInfo.bWaitingRoute = true;
    m_navInfo.ResetAll();
}

CNavigationSys::~CNavigationSys()
{
    // The stored service is a plain pointer, so it is compared with the SDK's current one before
    // use. If the service was replaced, the old pointer is not dereferenced.
    if (m_positionService && m_positionService == qorImpl::SDK::GetPositionService())
        m_positionService->RemoveListener(this);
    m_RoutePtr.reset();
    // Our own reference goes first; otherwise the lock below would succeed because of this very
    // object.
    m_lastMatchedInfo.reset();
    // The last holder lets the shared record go; the next navigation makes a new one.
    if (!m_LastMatchedPosInfoRef.lock())
        m_LastMatchedPosInfoRef.reset();
    ReleaseOwned();
    m_waypointQueue.clear();
    m_scratchRouteLink.reset();
    if (m_navInstruction)
        m_navInstruction->Release();
    m_navInstruction = nullptr;
}

// Nulling each pointer after its delete lets this run again without a double delete.
void CNavigationSys::ReleaseOwned()
{
    delete m_speakTurns;
    m_speakTurns = nullptr;
    delete m_traveled;
    m_traveled = nullptr;
    delete m_tunnelState;
    m_tunnelState = nullptr;
    delete m_waypointDrop;
    m_waypointDrop = nullptr;
}

// Returns false at the first required piece that is missing; what was obtained before stays with
// the object until the destructor or another Init replaces it.
bool CNavigationSys::Init(qorImpl::CPositionService* service)
{
    const pz::shared_ptr<CWorldMapDB> map = qorImpl::SDK::GetMapMgr();
    m_dbTools = map ? CDBTools::CreateInstance(DBReader::eDBAccessShared, map.get()) : pz::shared_ptr<CDBTools>();
    if (!m_dbTools) {
        pz::LogHelper(pz::Log::eError, __FILE__, __LINE__, "E")
            .LogA_("<%s><%s> Error initialization db reader!", kLogTag, __FUNCTION__);
        return false;
    }

    delete m_speakTurns;
    m_speakTurns = nullptr;
    // The voice prompt is optional: without one, Init carries on and the speaking methods do
    // nothing.
    m_voicePrompt = qorImpl::SDK::GetAudioPrompt();
    if (m_voicePrompt) {
        m_speakTurns = new CSpeakTurns(this);
        // A prompt without its driver would never speak: treat it as none.
        if (!m_speakTurns)
            m_voicePrompt = nullptr;
    }

    m_scratchRouteLink = IRDRouteLink::Produce();
    if (!m_scratchRouteLink)
        return false;

    // A repeated Init gives up its earlier instruction here before making a new one.
    if (m_navInstruction)
        m_navInstruction->Release();
    m_navInstruction = new qorImpl::CNavigationInstruction(this);
    if (!m_navInstruction)
        return false;

    delete m_traveled;
    delete m_tunnelState;
    delete m_waypointDrop;
    // The non-throwing form turns a failed allocation into null, which the check below reports as
    // false.
    m_traveled = new (std::nothrow) TTraveled();
    m_tunnelState = new (std::nothrow) int32(eTunnelUnknown);
    m_waypointDrop = new (std::nothrow) TWaypointDrop();
    if (!m_traveled || !m_tunnelState || !m_waypointDrop)
        return false;

    // If another navigation still holds the record, it is joined and its last match carries over;
    // otherwise a new one is made and published through the weak reference.
    m_lastMatchedInfo = m_LastMatchedPosInfoRef.lock();
    if (!m_lastMatchedInfo) {
        m_lastMatchedInfo = pz::make_shared<CLastMatchedPositionInfo>();
        if (!m_lastMatchedInfo)
            return false;
        m_LastMatchedPosInfoRef = m_lastMatchedInfo;
    }

    // Joined last, so no position arrives while the other parts are still being made. A null
    // service is accepted and simply means no listener.
    m_positionService = service;
    if (service)
        service->AddListener(this, qor::sense::ImprovedPosition);
    return true;
}

pz::Time CNavigationSys::NowUtc() const
{
    pz::Time now;
    now.SetUniversalTime();
    return now;
}

pz::Time CNavigationSys::NowLocal() const
{
    pz::Time now;
    now.SetLocalTime();
    return now;
}

uint32 CNavigationSys::PlatformMs() const { return PlatformMsNow(); }

// While the prompt's observer is busy the call is dropped, not queued; speaking waits for a later
// call.
void CNavigationSys::SpeakTurns()
{
    if (m_voicePrompt && m_speakTurns && !m_voicePrompt->IsObserverBusy())
        m_speakTurns->SpeakTurns();
}

// The pending flag survives a busy or missing prompt, so a later call can still deliver the
// announcement.
void CNavigationSys::CheckAndUpdateUTurnSpeak()
{
    if (!m_gpsInfo.uturn.bSpeakPending || !m_voicePrompt || m_voicePrompt->IsObserverBusy())
        return;
    // Cleared first, so the U-turn prompt goes out alone and not after leftovers.
    m_voicePrompt->Clear();
    m_voicePrompt->Add(kPromptUTurn);
    m_voicePrompt->NotifyObserver();
    m_gpsInfo.uturn.bSpeakPending = false;
}

// The stages are reset in every case; speaking at once also needs a ready route and a free prompt.
void CNavigationSys::ResetTurnAnnounced()
{
    m_gpsInfo.ResetTurnAnnounced(PlatformMs());
    if (RouteReady() && m_voicePrompt && m_speakTurns && !m_voicePrompt->IsObserverBusy())
        m_speakTurns->SpeakTurns();
}

bool CNavigationSys::IsNavigatingRouteValid() const { return RouteReady(); }

void CNavigationSys::CheckBetterRouteValidity()
{
    if (qorImpl::CNavigationService* service = qorImpl::SDK::GetNavigationService())
        service->CheckBetterRouteValidity();
}

// The distance joins both parts of the way: 300 m unrestricted and 50 m restricted give 350. On
// false neither output is written.
bool CNavigationSys::GetNextTurnDistanceAndSpeed(double& metres, double& speedMps) const
{
    if (!m_navInstruction)
        return false;
    const qor::TimeDistance td = m_navInstruction->GetTimeDistanceToNextTurn();
    metres = double(td.unrestrictedDistance) + double(td.restrictedDistance);
    speedMps = double(m_navInstruction->GetSpeedInMetersPerSecond());
    return true;
}

// Longitude goes to x and latitude to y: 13.5 degrees becomes 43,200,000 units, and even 180
// degrees fits an int. With no position the result is (0, 0), itself a real place, so validity has
// to be asked of IsGpsPosValid.
pz::Vec2<int> CNavigationSys::GetGpsPos() const
{
    if (!m_lastPosition)
        return pz::Vec2<int>(0, 0);
    return pz::Vec2<int>(int(std::round(m_lastPosition->getLongitude() * kUnitsPerDegree)),
                         int(std::round(m_lastPosition->getLatitude() * kUnitsPerDegree)));
}

bool CNavigationSys::IsGpsPosValid() const { return m_lastPosition && m_lastPosition->getFixQuality() != 0; }

// Converts degrees to radians, so 90 becomes about 1.5708. Without a course the output is set to 0
// along with false.
bool CNavigationSys::GetGpsDirection(double& radians) const
{
    if (!m_lastPosition || !m_lastPosition->hasCourse()) {
        radians = 0.0;
        return false;
    }
    radians = m_lastPosition->getCourse() * 0.017453292519943295;
    return true;
}

float CNavigationSys::GetCurrentSpeedKmh() const { return float(m_gpsInfo.dSpeedKmh); }

int CNavigationSys::GetLastValidNavigationLinkId() const
{
    return m_gpsInfo.nNearestPathLinkID != kNavNone ? m_gpsInfo.nNearestPathLinkID : m_navInfo.nLastPathLinkID;
}

// Link and segment are taken from the same record, so a current segment is not paired with an
// older link. False means that neither record has a link.
bool CNavigationSys::GetCurrentNavigationLinkSegment(int& index, int& segment) const
{
    if (m_gpsInfo.nNearestPathLinkID != kNavNone) {
        index = m_gpsInfo.nNearestPathLinkID;
        segment = int(m_gpsInfo.nPolylineSegment);
    } else {
        index = m_navInfo.nLastPathLinkID;
        segment = m_navInfo.nLastPolylineSegment;
    }
    return index != kNavNone;
}

// Gives 0 for no matched link, 1 for a match that is not trusted and 2 for a trusted one. The
// provider type is written in all three cases.
int CNavigationSys::GetCurrentNavigationMatchInfo(int& providerType) const
{
    providerType = m_gpsInfo.nProviderType;
    if (m_gpsInfo.nLinkUUID == ~uint64(0))
        return 0;
    return m_gpsInfo.IsTrusted() ? 2 : 1;
}

bool CNavigationSys::GetCurrentNavigationMatchInfo(pz::Vec2<int>& position, int& heading, uint64& linkId,
                                                   int& providerType) const
{
    if (GetCurrentNavigationMatchInfo(providerType) == 0)
        return false;
    position = m_gpsInfo.ptOnLink;
    const float azimuth = m_gpsInfo.fAzimuth;
    // Brings zero and negative azimuths into the positive range: -90 gives 270, and exactly 0
    // gives 360.
    heading = int(std::lround(azimuth)) + (azimuth <= 0.0f ? 360 : 0);
    linkId = m_gpsInfo.nLinkUUID;
    return true;
}

// Rotates the point about the GPS position by the course, so that comparing y is enough to tell
// the two sides apart. A point level with the position is not in view. The point is a copy, so the
// caller's stays unrotated.
bool CNavigationSys::CheckInGPSView(pz::Vec2<int> point) const
{
    double course = 0.0;
    if (!m_lastPosition || !GetGpsDirection(course))
        return false;
    const pz::Vec2<int> centre = GetGpsPos();
    pz::Geometry2D<int>::Rotate(point, std::sin(course), std::cos(course), centre);
    return point.y > centre.y;
}

pz::shared_ptr<esm::newdp::IPositionProvider> CNavigationSys::GetPositionProvider() const
{
    // Falls back to the SDK's current service when Init was given none.
    qorImpl::CPositionService* service = m_positionService ? m_positionService : qorImpl::SDK::GetPositionService();
    return service ? service->GetPositionProvider() : pz::shared_ptr<esm::newdp::IPositionProvider>();
}

// Returns the shared record's link if the point lies near enough to where it was matched,
// otherwise 0.
uint64 CNavigationSys::GetLastMatchLinkInfo(const pz::Vec2<int>& point)
{
    const pz::shared_ptr<CLastMatchedPositionInfo> record = m_LastMatchedPosInfoRef.lock();
    if (!record)
        return 0;
    double distance = 0.0;
    pz::Math<double>::GetDistWGS84(pz::Vec2<double>(point.x / kUnitsPerDegree, point.y / kUnitsPerDegree),
                                   pz::Vec2<double>(record->longitude, record->latitude), distance);
    const pz::shared_ptr<CRoutingParams> params = CRoutingParams::Instance();
    // 10 is the limit when there are no routing parameters. The comparison is strict, so a
    // distance of exactly 10 already gives 0.
    const double validity = params ? double(params->GetLastMatchedValidityValidityDistance()) : 10.0;
    return distance < validity ? record->linkId : 0;
}

int CNavigationSys::GetStateInfo(int id, ...) const
{
    va_list args;
    va_start(args, id);
    const int result = GetStateInfo(id, args);
    va_end(args);
    return result;
}

// The id decides which output pointers are read and in what order, so callers must pass exactly
// those types. A null pointer skips that output but still has to be passed. An unknown id reads
// nothing and returns -11.
int CNavigationSys::GetStateInfo(int id, va_list args) const
{
    switch (id) {
    case 0: {
        uint32* sinceActivation = va_arg(args, uint32*);
        int32* untilEnabled = va_arg(args, int32*);
        int32* count = va_arg(args, int32*);
        const CGPSInfo::TUturnState& uturn = m_gpsInfo.uturn;
        // A zero activation time means that no U-turn was activated yet; it is reported below as
        // 0xFFFFFFFF and not as a huge elapsed time.
        const bool never = uturn.tLastActivation.GetTime() == 0;
        const int64 seconds = never ? 0 : (NowUtc().GetTime() - uturn.tLastActivation.GetTime()) / 1000000;
        const pz::shared_ptr<CRoutingParams> params = CRoutingParams::Instance();
        const int64 maxRecalc = params ? int64(params->GetMaxUturnRecalc()) : 2;
        const int64 minEnable = params ? int64(params->GetMinUturnEnableTimeSec()) : 20;
        int32 remaining = 0;
        // The wait applies once the count reaches the limit. With the defaults of 2 and 20, a
        // second activation 5 seconds ago leaves 15; a count of 1 leaves 0.
        if (uturn.nCount >= maxRecalc && seconds < minEnable)
            remaining = int32(minEnable - seconds);
        if (sinceActivation)
            *sinceActivation = never ? 0xFFFFFFFFu : uint32(seconds);
        if (untilEnabled)
            *untilEnabled = remaining;
        if (count)
            *count = uturn.nCount;
        return 0;
    }
    case 1: {
        uint64* link = va_arg(args, uint64*);
        uint32* fromReference = va_arg(args, uint32*);
        bool* onRoute = va_arg(args, bool*);
        if (link)
            *link = m_gpsInfo.nLinkUUID;
        if (fromReference)
            *fromReference = (m_gpsInfo.nFlags & CGPSInfo::eFromReferenceNode) ? 1u : 0u;
        // On the route means that a nearest path link is currently set; the remembered last link
        // does not count here.
        if (onRoute)
            *onRoute = m_gpsInfo.nNearestPathLinkID != kNavNone;
        return 0;
    }
    default:
        return -11;
    }
}
