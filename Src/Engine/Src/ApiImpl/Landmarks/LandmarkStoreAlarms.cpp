#include <Engine/ApiImpl/LandmarkSymbolsDataProvider.h>

#include <DBReader/MapDBReader.h>
#include <Engine/ApiImpl/AlarmServiceImpl.h>
#include <Engine/ApiImpl/LandmarkImpl.h>
#include <Engine/ApiImpl/NavigationServiceImpl.h>
#include <Engine/ApiImpl/SDKImpl.h>
#include <Engine/Navigation/NavigationSys.h>
#include <Engine/Navigation/RouteAlarms.h>
#include <Engine/Navigation/RouteSys.h>
#include <Platform/IO/Log.h>
#include <Routing/RoutingParams.h>

namespace qorImpl {

namespace {

constexpr uint32 kNotNear = 0xFFFFFFFFu;

// How far the landmark is: along the navigated route when there is a valid one, else from the GPS
// position while it is in the GPS view; kNotNear otherwise.
uint32 AlarmDistance(IAlarmServiceCore& service, CNavigationSys* navigation, uint32 alongRoute,
                     const pz::Vec2<int>& position)
{
    if (navigation && navigation->IsNavigatingRouteValid()) {
        const pz::shared_ptr<CRouteSys> route = navigation->GetRoutePtr();
        CRouteAlarms* alarms = route ? route->GetAlarms() : nullptr;
        return alarms ? alarms->IsAlarmPointNearRoute(position, alongRoute, nullptr, 0, 0) : kNotNear;
    }
    if (navigation && navigation->CheckInGPSView(position))
        return static_cast<uint32>(service.GetDistanceToGPS(position));
    return kNotNear;
}

} // namespace

bool CLandmarkStore::SearchAlarms(IAlarmServiceCore& service)
{
    static const char* const function = "CLandmarkStore::SearchAlarms";
    InitDataProvider();
    if (!m_pDataProvider)
        return false;
    CLmkSymbolsDataProvider& provider = *m_pDataProvider;
    pz::vector<pz::shared_ptr<dp::ITile>>& domain = service.GetLandmarkAlarmsDomain();
    const size_t first = domain.size();
    pz::vector<uint32> tileIds;
    if (const pz::shared_ptr<DBReader::CDBReader> reader = DBReader::GetDBReaderSingleton()) {
        reader->CollectTilesInEnvelope(
            service.GetGPSAlarmEnvelope(),
            [&](uint32 tileId, uint32) {
                const dp::TTilePtr tile =
                    provider.LoadTile(dp::TTileId(tileId), dp::CDataProvider::LoadFinishCallback(),
                                      pz::function<void, dp::TTilePtr>()).first;
                if (tile) {
                    domain.push_back(tile);
                    tileIds.push_back(tileId);
                }
                return true;
            },
            static_cast<uint32>(GetStorageTileLevel()));
    }

    CNavigationService* navigationService = SDK::GetNavigationService();
    CNavigationSys* navigation = navigationService ? navigationService->GetNavigationSys() : nullptr;
    const pz::shared_ptr<CRoutingParams> params = CRoutingParams::Instance();
    const uint32 alongRoute = params ? params->GetAlongRouteRadius() : 0;
    const double alarmDistance = service.GetAlarmDistance();
    const int storeId = GetLandmarkStoreId();
    for (size_t i = first; i < domain.size(); ++i) {
        // The API thread holds the SDK lock, which a worker loading the tile may need: a tile whose
        // load has not run is built here instead of being waited for. The storage's cached tile keeps
        // the entries alive while they are read.
        const dp::TTilePtr loaded = provider.GetLoadedTile(dp::TTileId(tileIds[i - first]));
        const auto* tile = dynamic_cast<const CLmkSymbolsDataProvider::TTile*>(loaded.get());
        CLmkSymbolsDataProvider::TTile here(dp::TTileId(tileIds[i - first]), &provider);
        if (!tile) {
            here.Process();
            tile = &here;
        }
        const pz::shared_ptr<TStorageTile> hold = tile->m_pStorageTile;
        for (const pz::shared_ptr<CLmkSymbolsDataProvider::CLandmarkSymbol>& symbol : tile->m_Symbols) {
            if (!symbol || !symbol->m_pEntry)
                continue;
            const pz::Vec2<int> position = symbol->GetPos();
            if (!service.IsPointInGPSAlarmArea(position))
                continue;
            const uint32 d = AlarmDistance(service, navigation, alongRoute, position);
            // Not near at all is never an alarm, whatever the alarm distance.
            if (d == kNotNear || !(alarmDistance > double(d)))
                continue;
            CLandmark* landmark = service.AddLandmark(static_cast<int>(d), storeId);
            if (!landmark)
                continue;
            if (GetLandmark(*landmark, static_cast<int>(symbol->m_nLandmarkId)) != 0)
                pz::LogHelper(pz::Log::eError, __FILE__, __LINE__, "SDK")
                    .LogA("<%s><%s> Error reading lmk", "SDK", function);
        }
    }
    return true;
}

} // namespace qorImpl
