// The base of the online overlay managers: the shared service timer and the alarm search over
// the overlay's tiles.
#include <Engine/MapOverlay/OverlayManager.h>

#include <API/OverlayInfo.h>
#include <DBTools/WGS84Utils.h>
#include <DataProvider/Tile.h>
#include <Engine/ApiImpl/AlarmServiceImpl.h>
#include <Engine/ApiImpl/SDKImpl.h>
#include <Engine/SDK/OnlineServicesController.h>
#include <Routing/RoutingParams.h>

namespace overlay_manager {

// Often enough for the tiles of a moving map, rarely enough to cost nothing while idle.
constexpr uint32 kServicePeriodMs = 50;

} // namespace overlay_manager

using namespace overlay_manager;

pz::weak_ptr<pz::EmulTimer> COverlayManager::m_ServiceTimer;

COverlayManager::COverlayManager()
{
    m_timer = m_ServiceTimer.lock();
    if (!m_timer) {
        m_timer = pz::make_shared<pz::EmulTimer>(nullptr);
        if (!m_timer)
            return; // no memory for a timer: this manager runs without ticks
        m_ServiceTimer = m_timer;
    }
    // Also for a shared timer: stopping the main timer (the SDK's shut-down, a start before the
    // main timer runs) drops its registrations while older managers keep the timer alive. Start
    // puts it back, or only renews its period when it is still registered.
    m_timer->Start(kServicePeriodMs, false, false);
    m_timer->RegisterObserver(this);
}

COverlayManager::~COverlayManager()
{
    if (m_timer) {
        m_timer->UnregisterObserver(this);
        m_timer.reset();
    }
    // The last manager took the timer with it.
    if (!m_ServiceTimer.lock())
        m_ServiceTimer.reset();
}

bool COverlayManager::CanRequestData()
{
    COnlineServicesController* online = qorImpl::SDK::GetOnlineServices();
    return online && online->IsOnline(pz::eGenericOnlineTiles, nullptr);
}

bool COverlayManager::InitOverlayInfo(const qor::IOverlayInfo* info)
{
    m_overlayInfo = info;
    return true;
}

int COverlayManager::GetOverlayUid() const
{
    return m_overlayInfo ? m_overlayInfo->GetUid() : 0;
}

pz::shared_ptr<COverlayManager> COverlayManager::SelfPtr()
{
    return shared_from_this();
}

void COverlayManager::SearchAlarms(qorImpl::IAlarmServiceCore* alarmService, const pz::set<int>* categories)
{
    if (!alarmService)
        return;
    pz::Envelope<int> envelope = alarmService->GetGPSAlarmEnvelope();
    const uint32 impact = m_overlayInfo ? m_overlayInfo->GetImpactRadius() : 0;
    const pz::shared_ptr<CRoutingParams> params = CRoutingParams::Instance();
    const uint32 alongRoute = params ? params->GetAlongRouteRadius() : 0;
    if (impact > alongRoute) {
        // The overlay's items reach farther than the route's own margin: search wider.
        CWGS84Utils local;
        local.Init(envelope.top + (envelope.bottom - envelope.top) / 2, 0.0);
        const pz::Vec2<int> centre(envelope.left + (envelope.right - envelope.left) / 2,
                                   envelope.top + (envelope.bottom - envelope.top) / 2);
        const int dx = int(local.TransformMeterToWGS84(centre, impact, true));
        const int dy = int(local.TransformMeterToWGS84(centre, impact, false));
        envelope.left -= dx;
        envelope.right += dx;
        envelope.top -= dy;
        envelope.bottom += dy;
    }

    pz::vector<pz::shared_ptr<COverlayQuadtreeTile>> tiles;
    if (!LoadTilesInRectangle(tiles, envelope))
        return;
    for (const pz::shared_ptr<COverlayQuadtreeTile>& tile : tiles) {
        // The load runs on the worker pool and always ends, so the wait has no limit.
        const pz::shared_ptr<dp::ITile> loaded = tile->ToDataProviderTile();
        if (loaded)
            loaded->WaitForLoad();
        tile->SearchAlarms(alarmService, categories);
        if (loaded)
            alarmService->GetOverlayItemAlarmsDomain().push_back(loaded);
    }
    AlarmTilesUpdated(tiles);
    tiles.clear();
}
