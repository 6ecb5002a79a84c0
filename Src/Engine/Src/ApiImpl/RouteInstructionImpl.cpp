#include <Engine/ApiImpl/RouteInstructionImpl.h>

#include <Engine/ApiImpl/NavigationServiceImpl.h>
#include <Engine/ApiImpl/RouteObject.h>
#include <Engine/ApiImpl/SDKImpl.h>
#include <Engine/Navigation/NavigationSys.h>
#include <Engine/Navigation/RouteSys.h>

namespace qorImpl {

namespace {

// Entry heights are kept in 1/32 m.
constexpr double kMetresPerHeightUnit = 0.03125;

const IRouteObject& InstructionRoute(const pz::shared_ptr<CRouteSys>& route) { return *route; }

void TakeText(CString& target, const pz::StringW& text) { target.Assign(text.GetPtr(), int(text.GetLength())); }

// Whether the navigation follows route now.
bool IsNavigatedRoute(const CRouteSys* route)
{
    CNavigationService* service = SDK::GetNavigationService();
    CNavigationSys* navigation = service ? service->GetNavigationSys() : nullptr;
    return navigation && navigation->GetRoutePtr().get() == route;
}

} // namespace

CRouteInstruction::~CRouteInstruction() = default;

void CRouteInstruction::SetValues(const pz::shared_ptr<CRouteSys>& route, unsigned index)
{
    if (route.get() == m_route.get() && index == m_index)
        return;
    m_route = route;
    m_index = index;
    MarkAllStale();
}

void CRouteInstruction::GetValues(pz::shared_ptr<CRouteSys>& route, unsigned& index) const
{
    route = m_route;
    index = m_index;
}

void CRouteInstruction::MarkAllStale()
{
    m_stale = eStaleAll;
    m_ptFilled = false;
}

int CRouteInstruction::Assign(const qor::IRouteInstruction& other)
{
    const CRouteInstruction* engine = dynamic_cast<const CRouteInstruction*>(&other);
    if (!engine)
        return -15;
    if (engine == this)
        return 0;
    engine->GetValues(m_route, m_index);
    MarkAllStale();
    return 0;
}

bool CRouteInstruction::Equals(const qor::IRouteInstruction& other) const
{
    const CRouteInstruction* engine = dynamic_cast<const CRouteInstruction*>(&other);
    if (!engine)
        return false;
    pz::shared_ptr<CRouteSys> route, otherRoute;
    unsigned index = 0, otherIndex = 0;
    GetValues(route, index);
    engine->GetValues(otherRoute, otherIndex);
    return route.get() == otherRoute.get() && index == otherIndex;
}

bool CRouteInstruction::Refresh(uint32_t bit) const
{
    if (!m_route || !(m_stale & bit))
        return false;
    m_stale &= ~bit;
    return true;
}

uint32_t CRouteInstruction::Available() const
{
    if (Refresh(eStaleAvailable))
        m_available = InstructionRoute(m_route).GetValidInstructions(m_index);
    return m_available;
}

const qor::IIcon& CRouteInstruction::GetTurnIcon() const
{
    if (Refresh(eStaleTurnIcon)) {
        int exit = -1;
        m_turnIcon.Set(unsigned(InstructionRoute(m_route).GetInstructionIconIndex(m_index, exit)));
    }
    return m_turnIcon;
}

const qor::ITurnDetails& CRouteInstruction::GetTurnDetails() const
{
    if (Refresh(eStaleTurnDetails)) {
        const IRouteObject& route = InstructionRoute(m_route);
        int exit = -1;
        const int icon = route.GetInstructionIconIndex(m_index, exit);
        CAbstractGeometry model;
        route.GetAbstractGeometry(model, m_index);
        // The model first: the turn data's event is then set over the image it binds.
        m_turnDetails.SetAbstractGeometry(model);
        m_turnDetails.SetTurnData(icon, exit);
    }
    return m_turnDetails;
}

const qor::IString& CRouteInstruction::GetTurnInstruction() const
{
    if (!m_route)
        return m_turnInstruction;
    // The first instruction of the navigated route names the vehicle's position, which moves.
    const bool live = m_index == 0 && IsNavigatedRoute(m_route.get());
    if (Refresh(eStaleTurnInstruction) || live) {
        pz::StringW text;
        InstructionRoute(m_route).GetTurnInstruction(text, m_index);
        TakeText(m_turnInstruction, text);
    }
    return m_turnInstruction;
}

const qor::IString& CRouteInstruction::GetFollowRoadInstruction() const
{
    if (Refresh(eStaleFollowRoad)) {
        pz::StringW text;
        InstructionRoute(m_route).GetFollowRoadInstruction(text, m_index);
        TakeText(m_followRoadInstruction, text);
    }
    return m_followRoadInstruction;
}

const qor::ISignpostDetails& CRouteInstruction::GetSignpostDetails() const
{
    if (Refresh(eStaleSignpostDetails))
        InstructionRoute(m_route).GetSignpostDetails(m_signpostDetails, m_index);
    return m_signpostDetails;
}

const qor::IString& CRouteInstruction::GetSignpostInstruction() const
{
    if (Refresh(eStaleSignpostInstruction)) {
        pz::StringW text;
        InstructionRoute(m_route).GetSignpostInstruction(text, m_index);
        TakeText(m_signpostInstruction, text);
    }
    return m_signpostInstruction;
}

const qor::ICoordinates& CRouteInstruction::GetCoordinates() const
{
    if (Refresh(eStaleCoordinates)) {
        // (x, height, y) of the entry point.
        pz::Vec3<int> point(0, 0, 0);
        bool isWaypoint = false;
        int pathLink = 0;
        if (InstructionRoute(m_route).GetEntryInfo(m_index, point, isWaypoint, pathLink))
            m_coordinates.Set(UnitsToDegrees(point.z), UnitsToDegrees(point.x), point.y * kMetresPerHeightUnit);
        else
            m_coordinates.Set(kNoPosition, kNoPosition, 0.0);
    }
    return m_coordinates;
}

const qor::IString& CRouteInstruction::GetCountryCodeISO() const
{
    if (Refresh(eStaleCountryCode)) {
        pz::StringW code;
        InstructionRoute(m_route).GetCountryCodeISO(code, m_index);
        TakeText(m_countryCode, code);
    }
    return m_countryCode;
}

const qor::IList<qor::IRoadInfo>& CRouteInstruction::GetRoadInfo() const
{
    if (Refresh(eStaleRoadInfo)) {
        m_roadInfo.RemoveAll();
        InstructionRoute(m_route).GetRoadInfo(m_roadInfo, m_index);
    }
    return m_roadInfo;
}

const qor::IIcon* CRouteInstruction::GetRoadInfoIcon() const
{
    if (!m_route)
        return nullptr;
    if (Refresh(eStaleRoadInfoIcon)) {
        const qor::IList<qor::IRoadInfo>& roads = GetRoadInfo();
        const qor::IString& country = GetCountryCodeISO();
        std::unique_ptr<CSignpostDetails> image(new CSignpostDetails(true));
        if (image)
            image->Assign(GetSignpostDetails(), roads, country);
        m_roadInfoSignpost = std::move(image);
    }
    return m_roadInfoSignpost ? &m_roadInfoSignpost->GetIcon() : nullptr;
}

qor::TimeDistance CRouteInstruction::GetTimeDistanceToNextTurn() const
{
    return m_route ? InstructionRoute(m_route).GetTimeDistanceToNextTurn(m_index) : qor::TimeDistance();
}

qor::TimeDistance CRouteInstruction::GetRemainingTravelTimeDistance() const
{
    return m_route ? InstructionRoute(m_route).GetRemainingTravelTimeDistance(m_index) : qor::TimeDistance();
}

qor::TimeDistance CRouteInstruction::GetRemainingTravelTimeDistanceToNextWaypoint() const
{
    return m_route ? InstructionRoute(m_route).GetRemainingTravelTimeDistanceToNextWaypoint(m_index)
                   : qor::TimeDistance();
}

qor::TimeDistance CRouteInstruction::GetTraveledTimeDistance() const
{
    return m_route ? InstructionRoute(m_route).GetTraveledTimeDistance(m_index) : qor::TimeDistance();
}

bool CRouteInstruction::IsFerry() const { return m_route && InstructionRoute(m_route).HasFerryConnections(int(m_index)); }

bool CRouteInstruction::IsTollRoad() const { return m_route && InstructionRoute(m_route).HasTollRoads(int(m_index)); }

bool CRouteInstruction::IsCommon() const { return m_route && InstructionRoute(m_route).IsCommonInstruction(m_index); }

const CRouteInstruction& CRouteInstruction::Filled() const
{
    if (!m_ptFilled && m_route)
        m_ptFilled = InstructionRoute(m_route).GetPTInformationBase(int(m_index), m_ptName, m_ptPlatformCode,
                                                                   m_arrivalTime, m_departureTime, m_wheelchair);
    return *this;
}

} // namespace qorImpl
