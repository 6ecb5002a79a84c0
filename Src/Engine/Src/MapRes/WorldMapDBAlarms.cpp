// The map's points of interest as alarms: the watched categories near the position, or along the
// navigated route, become landmarks of the alarm service.
#include <Engine/MapRes/WorldMapDB.h>

#include <DBReader/DrawNode.h>
#include <DataProvider/DataProviderController.h>
#include <DataProvider/NodeDataProvider.h>
#include <Engine/ApiImpl/AlarmServiceImpl.h>
#include <Engine/ApiImpl/LandmarkImpl.h>
#include <Engine/ApiImpl/NavigationServiceImpl.h>
#include <Engine/ApiImpl/SDKImpl.h>
#include <Engine/Navigation/NavigationSys.h>
#include <Platform/IO/Log.h>
#include <Routing/RoutingParams.h>

namespace worldmapdb_alarms {

// The read-only store over the map's point-of-interest categories.
constexpr int kMapPoiStore = 0x18000000;
// The map's own providers, and the parameters of its point-of-interest nodes.
constexpr dp::TSourceId kPoiSource = 1;
// Either parameter id satisfies the provider filter in SearchPOIAlarms; the source id has to match
// as well.
constexpr dp::TParamId kPoiNodes = 3, kPoiNodesAlt = 8;
constexpr uint32 kAlarmTileLevel = 12;
constexpr uint16 kPoiType = 11, kPoiTypeAlt = 12;
// As a double this is 4294967295.0, so the distance test in SearchPOIAlarms drops such a point for
// any smaller alarm distance.
constexpr uint32 kNotNear = 0xFFFFFFFF;

// The distance that counts for the alarm: along the navigated route, else straight ahead of the
// position; kNotNear otherwise.
double AlarmDistance(qorImpl::IAlarmServiceCore& alarms, CNavigationSys* navigation, const pz::Vec2<int>& point)
{
    // A valid route decides alone: a point away from it is not tried against the GPS view
    // afterwards, even if it lies straight ahead. With no navigation system at all, both branches
    // are skipped and no point counts as near.
    if (navigation && navigation->IsNavigatingRouteValid()) {
        // The local shared pointer keeps the route alive while the raw routeAlarms pointer taken
        // from it is in use.
        const pz::shared_ptr<CRouteSys> route = navigation->GetRoutePtr();
        CRouteAlarms* routeAlarms = route ? route->GetAlarms() : nullptr;
        const pz::shared_ptr<CRoutingParams> params = CRoutingParams::Instance();
        if (!routeAlarms || !params)
            return double(kNotNear);
        return double(routeAlarms->IsAlarmPointNearRoute(point, params->GetAlongRouteRadius(), nullptr, 0, 0));
    }
    if (navigation && navigation->CheckInGPSView(point))
        return alarms.GetDistanceToGPS(point);
    return double(kNotNear);
}

} // namespace worldmapdb_alarms

using namespace worldmapdb_alarms;

// Works in two passes: it first appends the tiles around the position to the alarm service's own
// domain vector, then waits for each new tile and turns its matching nodes into landmarks. It
// returns true when there is nothing to watch, and false when the controller is absent or
// WithDataProvider reports failure.
bool CWorldMapDB::SearchPOIAlarms(qorImpl::IAlarmServiceCore* alarms)
{
    if (!alarms || !alarms->LandmarkStores().Contains(kMapPoiStore))
        return true;
    pz::vector<pz::shared_ptr<dp::ITile>>& domain = alarms->GetLandmarkAlarmsDomain();
    // The domain may already hold tiles, so the second pass starts at this index. With 5 tiles
    // present and 3 added, it visits indices 5 to 7 and leaves 0 to 4 alone.
    const size_t before = domain.size();

    const pz::shared_ptr<dp::CDataProviderController> controller = dp::CDataProviderController::HoldInstance();
    const pz::shared_ptr<DBReader::CDBReader> reader = DBReader::GetDBReaderSingleton();
    const pz::Envelope<int> envelope = alarms->GetGPSAlarmEnvelope();
    const bool found = controller && controller->WithDataProvider(
                                         [](const dp::CDataProvider& provider) {
                                             return provider.GetSourceId() == kPoiSource &&
                                                    (provider.GetParamId() == kPoiNodes || provider.GetParamId() == kPoiNodesAlt);
                                         },
                                         [&](dp::CDataProvider& provider) {
                                             // Without a reader no tile is appended, and the
                                             // second pass then has nothing to visit.
                                             if (!reader)
                                                 return;
                                             reader->CollectTilesInEnvelope(
                                                 envelope,
                                                 pz::function<bool, uint32, uint32>([&](uint32 tileId, uint32) {
                                                     pz::shared_ptr<dp::ITile> tile = provider.LoadTile(tileId, nullptr, nullptr).first;
                                                     if (tile)
                                                         domain.push_back(tile);
                                                     return true;
                                                 }),
                                                 kAlarmTileLevel);
                                         });
    if (!found)
        return false;

    qorImpl::CNavigationService* service = qorImpl::SDK::GetNavigationService();
    CNavigationSys* navigation = service ? service->GetNavigationSys() : nullptr;
    const double alarmDistance = alarms->GetAlarmDistance();
    const qorImpl::CLandmarkStoresCollection& watched = alarms->LandmarkStores();
    pz::vector<uint64> missing;
    for (size_t i = before; i < domain.size(); ++i) {
        const pz::shared_ptr<dp::ITile> tile = domain[i];
        // Nodes may be read only after the load has ended, so this call can block the calling
        // thread once per tile.
        tile->WaitForLoad();
        const auto* nodeTile = dynamic_cast<const dp::CNodeDataProvider::CNodeTile*>(tile.get());
        // A tile of another type and a tile with no nodes are treated alike: the id is noted for
        // download and the search goes on with the next tile.
        if (!nodeTile || nodeTile->GetNodes().empty()) {
            missing.push_back(tile->m_id);
            continue;
        }
        for (const dp::CNodeDataProvider::CNodeTile::CNodeData& item : nodeTile->GetNodes()) {
            const DBReader::TDrawNode& node = item.m_drawNode;
            // m_uiModifier is the category here: a node passes only if its category is watched in
            // the map store and its position lies inside the alarm area.
            if ((node.m_uiType != kPoiType && node.m_uiType != kPoiTypeAlt) ||
                !watched.Contains(kMapPoiStore, node.m_uiModifier) || !alarms->IsPointInGPSAlarmArea(node.m_Pos))
                continue;
            const double distance = AlarmDistance(*alarms, navigation, node.m_Pos);
            // Written as a negated comparison, so a distance equal to the limit is rejected, and
            // so is a NaN.
            if (!(distance < alarmDistance))
                continue;
            // The cast drops the fraction, so 149.9 becomes 149. It comes after the distance test,
            // which keeps kNotNear away from the conversion to int for alarm distances within int
            // range.
            qorImpl::CLandmark* landmark = alarms->AddLandmark(int(distance), kMapPoiStore);
            if (!landmark)
                continue;
            // Both ids are set before the fill because GetLandmarkFromNode can return false
            // without touching the landmark; the entry then still carries its store and category.
            // On success that method writes both ids again.
            landmark->m_nLandmarkStoreId = kMapPoiStore;
            landmark->m_nLandmarkId = node.m_uiModifier;
            if (!GetLandmarkFromNode(node, *landmark))
                pz::LogHelper(pz::Log::eError, __FILE__, __LINE__, "SDK")
                    .LogA("<%s><%s> Error filling lmk from POI", "SDK", PZ_FUNC_NAME);
        }
    }
    // The empty observer means nobody is told how the download ends. The search does not use its
    // outcome, so points in these tiles are not part of this result.
    if (!missing.empty())
        DownloadMissingTiles(missing, CSDKHttpEngine::TOperationObserver());
    return true;
}
