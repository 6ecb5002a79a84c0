// The routing engine's object, life, preferences and waypoint snapping.
#include <Routing/RoutingEngine.h>

#include <API/RoutePreferences.h>
#include <DBReader/LinkAllData.h>
#include <DBReader/LinkDataHolders.h>
#include <DBReader/LinkName.h>
#include <DBReader/MapDBReader.h>
#include <DBReader/Storage/Header/MapBaseValues.h>
#include <DBTools/DBTools.h>
#include <DBTools/HelperFunctions.h>
#include <Platform/DateTime/Time.h>
#include <Platform/IO/Log.h>
#include <Routing/Module/BaseRoute.h>
#include <Routing/Module/LegacyLayer.h>
#include <Routing/Module/RoutePreferencesData.h>
#include <Routing/Module/RoutePreferencesModule.h>
#include <Routing/Module/RouteProgressData.h>
#include <Routing/Module/RouteStateVector.h>
#include <Routing/Module/RouteWaypointModule.h>

#include <climits>

namespace {

// What the nearest-road search decodes of a waypoint's link: points, names, areas and access.
constexpr unsigned short kSnapDecodeMask = 5155;
// A waypoint farther than this (metres) from every road is not snapped.
constexpr int kMaxSnapDistance = 10001;
// The localized name of a street without one ("Unnamed street").
constexpr uint32 kUnnamedStreetText = 1967168301;
// The open map can describe the terrain along a route.
constexpr uint32 kTerrainCapability = 3;

// The access word of the links a traveller may be snapped to; all links for any other.
unsigned int SnapAccessMask(const qor::IRoutePreferences* preferences)
{
    // Null preferences become -1, which matches no case, so they end in the default like a mode
    // not listed here: every access bit set, no link ruled out.
    switch (preferences ? int(preferences->GetTransportMode()) : -1) {
    case qor::ERouteTransportMode_Car:
        return 512;
    case qor::ERouteTransportMode_Truck:
        return 128;
    case qor::ERouteTransportMode_Pedestrian:
        return 24;
    case qor::ERouteTransportMode_Bike:
        return 96;
    default:
        return 0xFFFFFFFFu;
    }
}

// The address field that holds an administrative component of a kind; -1 for another kind.
int AdminAddressField(unsigned int kind)
{
    // The kinds are single bits, and 1 + 2 + 4 + 8 + 16 = 31 is the mask SetWaypointData passes to
    // GetAdminComponents. A kind added here needs its bit in that mask too.
    switch (kind) {
    case 1:
        return 13;
    case 2:
        return 11;
    case 4:
        return 10;
    case 8:
        return 9;
    case 16:
        return 8;
    default:
        return -1;
    }
}

} // namespace

CRoutingEngine::CRoutingEngine(IListener* listener) : m_waypoints(this), m_pListener(listener) {}

CRoutingEngine* CRoutingEngine::Create(IListener* listener) { return new CRoutingEngine(listener); }

CRoutingEngine::~CRoutingEngine()
{
    // The calculation is told to stop before the path, routes and state are released below. The
    // qualified name makes it plain that no override in a derived class runs from a destructor.
    CRoutingEngine::Abort();
    m_waypoints.DeleteAllWaypoints();
    // The listener may still hear that the route went.
    ResetPath(true);
    m_baseRoute.reset();
    m_AltRoutes.clear();
    SetStateVector(pz::shared_ptr<TRouteStateVector>());
    m_prefModule.reset();
    m_dbTools.reset();
    m_onlineSerializer.reset();
}

void CRoutingEngine::Abort()
{
    // The pointer is copied under the lock and used after it. The copy keeps the state alive if
    // SetStateVector swaps it out meanwhile, and the lock is not held during AbortOperation.
    pz::shared_ptr<TRouteStateVector> state;
    m_stateSync.StartSync(true);
    state = m_stateVector;
    m_stateSync.StopSync();
    if (state && state->m_pProgress)
        state->m_pProgress->AbortOperation();
}

void CRoutingEngine::SetStateVector(pz::shared_ptr<TRouteStateVector> state)
{
    m_stateSync.StartSync(true);
    m_stateVector.swap(state);
    m_stateSync.StopSync();
    // The old state, if it was the last owner, goes here, outside the lock.
}

// The caller gets a share of the tools, so they outlive a later Init that puts others in their
// place.
pz::shared_ptr<CDBTools> CRoutingEngine::GetRoutingDBreader() const { return m_dbTools; }

void CRoutingEngine::WGSToolsUpdated(const CWGS84Utils&) {}

bool CRoutingEngine::Init(DBReader::CDBReader* reader, ITrafficHelper* traffic, IUserRoadblocks* roadblocks,
                          pz::shared_ptr<public_transit::IPublicTransit>* publicTransit, IEVHelper* evHelper)
{
    (void)publicTransit;
    // The tools are made anew only for a different reader. A null reader keeps the present tools,
    // so Init can be called again just to change the helpers.
    if (reader && (!m_dbTools || m_dbTools->GetReader() != reader)) {
        m_dbTools = CDBTools::CreateInstance(DBReader::TDBAccessSlot(0), reader);
        if (!m_dbTools) {
            pz::LogHelper(pz::Log::eError, __FILE__, __LINE__, "Routing")
                .LogA_("<%s><%s> Error initialization db reader!", "Routing", PZ_FUNC_NAME);
            return false;
        }
    }
    // The mode comes from the module an earlier SetPreferences made, or is car before the first
    // one. SetPreferences itself does not pass its mode on to the tools.
    if (m_dbTools) {
        const IRoutePreferencesData* data = m_prefModule ? &m_prefModule->data() : nullptr;
        m_dbTools->SetRequestedTransportType(
            qor::ERouteTransportMode(data ? data->GetTransportMode() : int(qor::ERouteTransportMode_Car)));
    }
    // Unlike the reader, a null helper is taken as given and replaces the earlier one. A failed
    // creation of the tools returns before this point and leaves the helpers as they were.
    m_pTrafficHelper = traffic;
    m_pUserRoadblocks = roadblocks;
    m_pEVHelper = evHelper;
    return true;
}

bool CRoutingEngine::SetPreferences(const qor::IRoutePreferences* preferences, const IRoutingParameters* parameters,
                                    int unitSystem, const pz::Time& departure)
{
    if (!preferences)
        return false;
    // Each call starts from a new module, so no setting of an earlier request carries over into
    // this one.
    m_prefModule = IRoutePreferencesModule::Produce(parameters);
    if (!m_prefModule)
        return false;
    IRoutePreferencesModule& module = *m_prefModule;
    const qor::IRoutePreferences& p = *preferences;

    module.SetRouteType(p.GetRouteType());
    module.SetTransportMode(p.GetTransportMode());
    module.SetAvoidMotorways(p.GetAvoidMotorways());
    module.SetAvoidTollRoads(p.GetAvoidTollRoads());
    module.SetAvoidFerries(p.GetAvoidFerries());
    module.SetEmergencyVehicleMode(p.GetEmergencyVehicleMode(), p.GetEmergencyVehicleExtraFreedomLevels());
    switch (p.GetAvoidTraffic()) {
    case 0:
        module.SetTrafficAvoidance(IRoutePreferencesModule::eTrafficNone);
        break;
    case 1:
        // Avoiding all traffic on a fastest route also looks for a detour over highway traffic.
        module.SetTrafficAvoidance(p.GetRouteType() == 0 ? IRoutePreferencesModule::eTrafficDetour
                                                         : IRoutePreferencesModule::eTrafficClosures);
        break;
    case 2:
        module.SetTrafficAvoidance(IRoutePreferencesModule::eTrafficClosures);
        break;
    // An unknown value sets nothing, and the module keeps the traffic avoidance it was produced
    // with.
    default:
        break;
    }
    module.SetAvoidUnpavedRoads(p.GetAvoidUnpavedRoads());
    module.SetAvoidCarpoolLanes(p.GetAvoidCarpoolLanes());
    module.SetAvoidTurnAround(p.GetAvoidTurnAroundInstruction());
    module.SetApplyAvoidTurnAroundForWaypoints(p.GetApplyAvoidTurnAroundInstructionForWaypoints());

    // Only a map that carries elevations can describe the terrain; public transport never asks.
    bool terrain = false;
    if (p.GetTransportMode() != qor::ERouteTransportMode_PublicTransport) {
        // Declared outside the inner block so that the singleton's reader stays alive until its
        // capability has been checked. The singleton is asked only when Init has not yet made the
        // tools.
        pz::shared_ptr<DBReader::CDBReader> singleton;
        DBReader::CDBReader* reader = m_dbTools ? m_dbTools->GetReader() : nullptr;
        if (!m_dbTools) {
            singleton = DBReader::GetDBReaderSingleton();
            reader = singleton.get();
        }
        const DBReader::CMapBaseValues* values = reader ? reader->MapBaseValues() : nullptr;
        terrain = values && values->CheckExtendedMapCapability(DBReader::TExtendedMapCapabilities(kTerrainCapability));
    }
    if (terrain)
        module.SetBuildTerrainProfile(p.GetBuildTerrainProfile(), p.GetBuildTerrainProfileMinVariation());
    else
        module.SetBuildTerrainProfile(false, 0.0f);

    module.SetBikeProfileId(p.GetBikeProfile(), p.GetEBikeProfile(), p.GetAvoidBikingHillFactor());
    module.SetPedestrianProfile(p.GetPedestrianProfile());
    module.SetTruckProfile(p.GetTruckProfile());
    module.SetCarProfile(p.GetCarProfile());
    module.SetEVProfile(p.GetEVProfile());
    module.SetResultDetails(p.GetResultDetails());
    module.SetPathAlgorithm(p.GetPathAlgorithm());
    // Result type 1 asks for the range around a centre instead of a route. IsRoutingPossible tests
    // the same value to let such a request pass with one waypoint.
    if (p.GetRouteResultType() == 1) {
        pz::vector<unsigned int> ranges;
        for (int range : p.GetRouteRanges().ToStd())
            ranges.push_back(unsigned(range));
        // A push_back that did not add its element shows only in the size, so the sizes are
        // compared before the ranges are handed over.
        if (ranges.size() != p.GetRouteRanges().ToStd().size())
            return false;
        module.SetRouteRanges(std::move(ranges), p.GetRouteRangesQuality());
        module.SetCalculationType(4);
    }
    module.SetUnitSystem(unitSystem);
    module.SetTimeStampOffset(uint32(departure.GetTimestamp()));
    module.SetAccurateTrackMatch(p.GetAccurateTrackMatch());
    module.SetIgnoreRestrictionsOverTrack(p.GetIgnoreRestrictionsOverTrack());
    module.SetHeadingAccuracy(p.GetDepartureHeading().second);

    // Only the pointer is kept: the object must live as long as the engine may use it, since
    // SetWaypointData and IsRoutingPossible read it later. It is set last, so a failed call leaves
    // the earlier pointer in place.
    m_pPreferences = preferences;
    return true;
}

uint64 CRoutingEngine::SetWaypointData(TWayPoint* waypoint, CDBTools* tools, const qor::IRoutePreferences* preferences,
                                       uint32 option)
{
    if (!waypoint || !tools)
        return 0;
    const unsigned int mask = SnapAccessMask(preferences);
    DBReader::TLinkAllDataEx link(tools->GetReaderPtr());
    int distance = INT_MAX, segment = INT_MAX;
    if (!tools->FindNearestMapObjects(waypoint->GetCoordinate(), &link, distance, segment, kSnapDecodeMask, mask, option,
                                      CDBTools::TExternalFilter())) {
        pz::LogHelper(pz::Log::eError, __FILE__, __LINE__, "Routing")
            .LogA_("<%s><%s> FindNearestMapObjects failed!", "Routing", PZ_FUNC_NAME);
        return 0;
    }
    // The largest distance that still snaps is 10000. Nothing has been written to the waypoint up
    // to here, so one that is too far away stays as it was.
    if (distance >= kMaxSnapDistance)
        return 0;

    waypoint->SetCoordinateOnLink(link.m_ptMatch);
    if (waypoint->GetRouteWpt())
        waypoint->GetRouteWpt()->SetPositionOnLink(link.m_dPosOnLink);

    // The first name that is not empty wins; the order of the link's names decides between
    // several.
    pz::StringW street;
    for (const DBReader::TLinkName& name : link.m_vecNames)
        if (!name.m_strName.IsEmpty()) {
            street = name.m_strName;
            break;
        }

    // All bits set in the reference means that the link belongs to no administrative area. The
    // lookup is then skipped, and an unnamed waypoint gets its coordinates as its name further
    // down.
    const bool hasArea = link.m_uiCountryRef != 0xFFFFFFFFu;
    if (hasArea) {
        DBReader::CDBReader* reader = tools->GetReader();
        // The administrative records have their own tile ids, so the link's tile is translated
        // first. Without a reader the link's own id is used.
        const uint32 tile = reader ? reader->GetResourceTileId(link.m_uiTileID, DBReader::eMapDataAdmin) : link.m_uiTileID;
        const auto store = [waypoint](unsigned int kind, pz::StringW const& text) {
            // A kind without an address field gives -1 and is dropped here, without failing the
            // lookup.
            const int field = AdminAddressField(kind);
            if (field >= 0)
                waypoint->SetAddressField(field, text);
        };
        if (!tools->GetAdminComponents(link.m_uiCountryRef, tile, store, 31)) {
            pz::LogHelper(pz::Log::eError, __FILE__, __LINE__, "Routing")
                .LogA_("<%s><%s> ReadAdminRecord(%i) failed! ", "Routing", PZ_FUNC_NAME, int(link.m_uiCountryRef));
            // The matched point and the position on the link set above remain; only the address
            // and name steps are left out.
            return 0;
        }
    }

    // A street name goes into the street field and leaves the waypoint's name alone. Without a
    // street, a name the waypoint already has is kept, and only an empty one is filled: with the
    // coordinates outside any area, with the localized text for an unnamed street inside one.
    if (!street.IsEmpty()) {
        waypoint->SetAddressField(TWayPoint::kStreetField, street);
    } else if (waypoint->GetName().IsEmpty()) {
        pz::StringW name;
        if (!hasArea) {
            CHelperFunctions::WgsToText(waypoint->GetCoordinate(), name);
        } else {
            DBReader::CDBReader* reader = tools->GetReader();
            DBReader::ILanguageUtils* utils = reader ? reader->GetLanguageUtils() : nullptr;
            const char16_t* text = utils ? utils->GetString(kUnnamedStreetText) : nullptr;
            if (text)
                name = text;
        }
        waypoint->SetName(name);
    }
    // The tile id fills the upper 32 bits and the offset the lower: tile 5 with offset 7 gives 5 *
    // 4294967296 + 7 = 21474836487. The cast must come before the shift, or the tile would be
    // lost. The failing exits return 0.
    return uint64(link.m_uiTileID) << 32 | link.m_uiOffset;
}

uint64 CRoutingEngine::SetWaypointData(TWayPoint* waypoint, uint32 option)
{
    // The local share keeps the tools alive for the whole search.
    const pz::shared_ptr<CDBTools> tools = GetRoutingDBreader();
    return tools ? SetWaypointData(waypoint, tools.get(), m_pPreferences, option) : 0;
}

void CRoutingEngine::ResetPath(bool notify)
{
    // Counted before the arrays are emptied, because the listener is told afterwards and must find
    // the path already gone. A second reset in a row finds 0 links and stays silent.
    const size_t links = m_pathLinks.size();
    // Swapped with empty arrays so that their storage goes too.
    pz::deque<TLinkPathData>().swap(m_pathLinks);
    pz::deque<TPathSegmentData>().swap(m_pathSegments);
    if (links > 0 && notify && m_pListener)
        m_pListener->RouteUpdated();
}

void CRoutingEngine::CleanUp(bool deleteWaypoints)
{
    // The tools and the preferences module are kept, so the engine can take a new request without
    // another Init. Deleting the waypoints does not notify the listener; it hears of the clean-up
    // only through ResetPath, and only if there was a path.
    if (deleteWaypoints)
        m_waypoints.DeleteAllWaypoints();
    ResetPath(true);
    m_baseRoute.reset();
    pz::vector<pz::shared_ptr<CRoutingEngine>>().swap(m_AltRoutes);
    SetStateVector(pz::shared_ptr<TRouteStateVector>());
}

bool CRoutingEngine::Encode(IRouteSerializer::EProtocolVersion version, pz::Stream& stream)
{
    // A version that yields no serializer returns false before anything reaches the stream.
    const pz::shared_ptr<IRouteSerializer> serializer = IRouteSerializer::Produce(version);
    return serializer && serializer->Serialize(m_stateVector, stream);
}

void CRoutingEngine::ManyToManyPedestrianCalculation(DBReader::CDBReader*, const pz::Vec2<float>&,
                                                     const pz::Vec2<float>&)
{
}

void CRoutingEngine::OneToOnePedestrianCalculation(DBReader::CDBReader*, const pz::Vec2<float>&, const pz::Vec2<float>&)
{
}

bool CRoutingEngine::IsRoutingPossible()
{
    if (IsRunning())
        return false;
    // Two waypoints are enough for any request. With one, update mode 0 and an ordinary result
    // type the answer is false; with none it is false in every mode.
    const int count = m_waypoints.GetCount();
    if (count >= 2)
        return true;
    // A reroute starts from the current position and a range needs only its centre.
    return count >= 1 &&
           (m_routingInfo.m_updateMode != 0 || (m_pPreferences && m_pPreferences->GetRouteResultType() == 1));
}

void CRoutingEngine::SetRouteCalculationError(int error)
{
    m_routingInfo.m_error = error;
    // The error is held twice, in the engine and in the state the modules share. Before a state
    // exists only the engine's copy is set, and a state put in later does not receive it from
    // here.
    if (m_stateVector)
        m_stateVector->SetError(error);
}

pz::shared_ptr<IRouteWaypointData> CRoutingEngine::GetBaseWaypointData()
{
    // Null both without a state and with a state that has no waypoints yet, so callers must test
    // the result.
    return m_stateVector ? m_stateVector->m_pWaypoints : pz::shared_ptr<IRouteWaypointData>();
}

bool CRoutingEngine::RebuildPathSegments()
{
    // The segments and links are derived from the base route and are the same arrays that
    // ResetPath empties; after a change of the base route they have to be built again.
    return CLegacyLayer::CreateLegacyContainers(m_baseRoute.get(), m_pathSegments, m_pathLinks, m_dbTools.get());
}
