/*
 * Answers questions about one instruction of a route, identified by a shared route and an index,
 * and asks the route for an item when that item is first wanted. The answers are kept in a
 * separately allocated block and mostly handed out by reference. Stale bits record which items
 * must be asked again, while the public transport details share one flag. Changing the route or
 * index marks everything stale but keeps the block. If the block cannot be allocated, the getters
 * read a shared block of initial values. Times, distances and the ferry, toll and common queries
 * are not kept and go to the route on each call.
 */
#include <Engine/ApiImpl/RouteInstructionImpl.h>

#include <Engine/ApiImpl/NavigationServiceImpl.h>
#include <Engine/ApiImpl/RouteObject.h>
#include <Engine/ApiImpl/SDKImpl.h>
#include <Engine/Navigation/NavigationSys.h>
#include <Engine/Navigation/RouteSys.h>

#include <new>

namespace qorImpl {

namespace {

// Entry heights are kept in 1/32 m.
constexpr double kMetresPerHeightUnit = 0.03125;

// Dereferences without a check, so the methods here test m_route, directly or through Refresh,
// before they call it.
const IRouteObject& InstructionRoute(const pz::shared_ptr<CRouteSys>& route) { return *route; }

void TakeText(CString& target, const pz::StringW& text) { target.Assign(text.GetPtr(), int(text.GetLength())); }

// Whether the navigation follows route now.
bool IsNavigatedRoute(const CRouteSys* route)
{
    CNavigationService* service = SDK::GetNavigationService();
    CNavigationSys* navigation = service ? service->GetNavigationSys() : nullptr;
    // The match is by address, not by content. A null route would match a navigation that has no
    // route, so the caller rules out null first.
    return navigation && navigation->GetRoutePtr().get() == route;
}

} // namespace

// The items an instruction keeps once asked, with their initial values.
struct CRouteInstruction::TKept : public pzAlloc {
    CTurnDetails turnDetails;
    icon::IconImpl turnIcon {0};
    TRoadInfoList roadInfo;
    // Held by pointer because it is replaced as a whole and may be absent, which GetRoadInfoIcon
    // reports as null.
    std::unique_ptr<CSignpostDetails> roadInfoSignpost;
    CString turnInstruction;
    CCoordinates coordinates;
    CString followRoadInstruction;
    CString signpostInstruction;
    CSignpostDetails signpostDetails {false};
    CString countryCode;
    CString ptName, ptPlatformCode;
    CTime arrivalTime, departureTime;
    bool wheelchair = false;
};

CRouteInstruction::CRouteInstruction() = default;

// Defaulted here rather than in the class because m_kept can delete its block only where TKept is
// a complete type.
CRouteInstruction::~CRouteInstruction() = default;

// Allocates the block on first use and may return null. A later call then tries again, so an
// instruction recovers once memory is available.
CRouteInstruction::TKept* CRouteInstruction::Own() const
{
    if (!m_kept)
        m_kept.reset(new TKept());
    return m_kept.get();
}

const CRouteInstruction::TKept& CRouteInstruction::Read() const
{
    if (const TKept* own = Own())
        return *own;
    // What every instruction reads while the heap refuses it a block: made once, never written
    // (no item is asked into it) and never freed, so that nothing of it outlives the heap.
    static const TKept* const empty = ::new (::operator new(sizeof(TKept))) TKept();
    return *empty;
}

// Setting the same route and index again keeps the answers already fetched. Any other pair makes
// them stale, even if the new route has equal content, because routes are compared by address.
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

// Nothing is cleared or freed here: old values stay in the block until their getter is called
// again and overwrites them. A new kept item needs its bit in eStaleAll, or it would go on showing
// the previous instruction.
void CRouteInstruction::MarkAllStale()
{
    m_stale = eStaleAll;
    m_ptFilled = false;
}

// Takes over the route and index only. The kept answers are not copied but fetched again on
// demand. Returns -15 for an object that is not a CRouteInstruction, leaving this one unchanged.
int CRouteInstruction::Assign(const qor::IRouteInstruction& other)
{
    const CRouteInstruction* engine = dynamic_cast<const CRouteInstruction*>(&other);
    if (!engine)
        return -15;
    // Self-assignment returns early, so the answers already fetched do not become stale.
    if (engine == this)
        return 0;
    engine->GetValues(m_route, m_index);
    MarkAllStale();
    return 0;
}

// Two instructions are equal when they share the same route object and index. Index 3 of two
// separately calculated routes differs, even if both describe the same turn.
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

// Tells a getter whether it must fetch its item now, and clears the bit as it says so. A true
// result also proves that m_route is set and that kept is this object's own block, so the getter
// may write through m_kept. The shared empty block fails the address test and its bit stays set,
// which lets the item be fetched once a block exists.
bool CRouteInstruction::Refresh(uint32_t bit, const TKept& kept) const
{
    if (!m_route || !(m_stale & bit) || &kept != m_kept.get())
        return false;
    m_stale &= ~bit;
    return true;
}

// The mask is a member of the instruction itself, not of the kept block, so this works even when
// the block cannot be allocated.
uint32_t CRouteInstruction::Available() const
{
    if (m_route && (m_stale & eStaleAvailable)) {
        m_stale &= ~uint32_t(eStaleAvailable);
        m_available = InstructionRoute(m_route).GetValidInstructions(m_index);
    }
    return m_available;
}

const qor::IIcon& CRouteInstruction::GetTurnIcon() const
{
    const TKept& kept = Read();
    if (Refresh(eStaleTurnIcon, kept)) {
        // The route call needs a place for the exit number, which is not used for the icon alone;
        // GetTurnDetails passes it on.
        int exit = -1;
        m_kept->turnIcon.Set(unsigned(InstructionRoute(m_route).GetInstructionIconIndex(m_index, exit)));
    }
    return kept.turnIcon;
}

const qor::ITurnDetails& CRouteInstruction::GetTurnDetails() const
{
    const TKept& kept = Read();
    if (Refresh(eStaleTurnDetails, kept)) {
        const IRouteObject& route = InstructionRoute(m_route);
        int exit = -1;
        const int icon = route.GetInstructionIconIndex(m_index, exit);
        CAbstractGeometry model;
        route.GetAbstractGeometry(model, m_index);
        // The model first: the turn data's event is then set over the image it binds.
        m_kept->turnDetails.SetAbstractGeometry(model);
        m_kept->turnDetails.SetTurnData(icon, exit);
    }
    return kept.turnDetails;
}

const qor::IString& CRouteInstruction::GetTurnInstruction() const
{
    const TKept& kept = Read();
    // Tested here as well as in Refresh because the live case below fetches even when Refresh
    // returns false, and would otherwise write through a null m_kept.
    if (!m_route || &kept != m_kept.get())
        return kept.turnInstruction;
    // The first instruction of the navigated route names the vehicle's position, which moves.
    const bool live = m_index == 0 && IsNavigatedRoute(m_route.get());
    // Refresh stands first so that its bit is cleared in the live case too. On the navigated
    // route, index 0 is fetched on every call, while index 3 is fetched once and then read from
    // the block.
    if (Refresh(eStaleTurnInstruction, kept) || live) {
        pz::StringW text;
        InstructionRoute(m_route).GetTurnInstruction(text, m_index);
        TakeText(m_kept->turnInstruction, text);
    }
    return kept.turnInstruction;
}

const qor::IString& CRouteInstruction::GetFollowRoadInstruction() const
{
    const TKept& kept = Read();
    if (Refresh(eStaleFollowRoad, kept)) {
        pz::StringW text;
        InstructionRoute(m_route).GetFollowRoadInstruction(text, m_index);
        TakeText(m_kept->followRoadInstruction, text);
    }
    return kept.followRoadInstruction;
}

const qor::ISignpostDetails& CRouteInstruction::GetSignpostDetails() const
{
    const TKept& kept = Read();
    if (Refresh(eStaleSignpostDetails, kept))
        InstructionRoute(m_route).GetSignpostDetails(m_kept->signpostDetails, m_index);
    return kept.signpostDetails;
}

const qor::IString& CRouteInstruction::GetSignpostInstruction() const
{
    const TKept& kept = Read();
    if (Refresh(eStaleSignpostInstruction, kept)) {
        pz::StringW text;
        InstructionRoute(m_route).GetSignpostInstruction(text, m_index);
        TakeText(m_kept->signpostInstruction, text);
    }
    return kept.signpostInstruction;
}

const qor::ICoordinates& CRouteInstruction::GetCoordinates() const
{
    const TKept& kept = Read();
    if (Refresh(eStaleCoordinates, kept)) {
        // (x, height, y) of the entry point.
        pz::Vec3<int> point(0, 0, 0);
        bool isWaypoint = false;
        int pathLink = 0;
        // The point's z is passed first and its x second, and a height of 3200 units becomes 3200
        // * 0.03125 = 100 m. If the route has no entry point, the values are reset so that those
        // of an earlier instruction do not remain.
        if (InstructionRoute(m_route).GetEntryInfo(m_index, point, isWaypoint, pathLink))
            m_kept->coordinates.Set(UnitsToDegrees(point.z), UnitsToDegrees(point.x), point.y * kMetresPerHeightUnit);
        else
            m_kept->coordinates.Set(kNoPosition, kNoPosition, 0.0);
    }
    return kept.coordinates;
}

const qor::IString& CRouteInstruction::GetCountryCodeISO() const
{
    const TKept& kept = Read();
    if (Refresh(eStaleCountryCode, kept)) {
        pz::StringW code;
        InstructionRoute(m_route).GetCountryCodeISO(code, m_index);
        TakeText(m_kept->countryCode, code);
    }
    return kept.countryCode;
}

const qor::IList<qor::IRoadInfo>& CRouteInstruction::GetRoadInfo() const
{
    const TKept& kept = Read();
    if (Refresh(eStaleRoadInfo, kept)) {
        // Emptied first so that no roads of an earlier instruction remain in the list.
        m_kept->roadInfo.RemoveAll();
        InstructionRoute(m_route).GetRoadInfo(m_kept->roadInfo, m_index);
    }
    return kept.roadInfo;
}

const qor::IIcon* CRouteInstruction::GetRoadInfoIcon() const
{
    // Without a route the answer is null, rather than an icon kept from an earlier one.
    if (!m_route)
        return nullptr;
    const TKept& kept = Read();
    if (Refresh(eStaleRoadInfoIcon, kept)) {
        // These getters refresh their own items under their own bits. They work on the same block,
        // which Refresh has just shown to exist, so the kept reference stays valid across the
        // calls.
        const qor::IList<qor::IRoadInfo>& roads = GetRoadInfo();
        const qor::IString& country = GetCountryCodeISO();
        std::unique_ptr<CSignpostDetails> image(new CSignpostDetails(true));
        if (image)
            image->Assign(GetSignpostDetails(), roads, country);
        // The previous details are destroyed here, so an icon pointer returned before this refresh
        // must no longer be used.
        m_kept->roadInfoSignpost = std::move(image);
    }
    return kept.roadInfoSignpost ? &kept.roadInfoSignpost->GetIcon() : nullptr;
}

qor::TimeDistance CRouteInstruction::GetTimeDistanceToNextTurn() const
{
    // Not kept, so the result follows whatever the route reports at the time of the call. Without
    // a route it is a default TimeDistance.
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

// Fetches the public transport details with one call for the five getters below. m_ptFilled takes
// the route's answer, so after a refusal the next getter asks again, whereas an item with a stale
// bit is asked once.
const CRouteInstruction::TKept& CRouteInstruction::Filled() const
{
    const TKept& kept = Read();
    if (!m_ptFilled && m_route && &kept == m_kept.get()) {
        TKept& own = *m_kept;
        m_ptFilled = InstructionRoute(m_route).GetPTInformationBase(int(m_index), own.ptName, own.ptPlatformCode,
                                                                   own.arrivalTime, own.departureTime, own.wheelchair);
    }
    return kept;
}

const qor::IString& CRouteInstruction::GetName() const { return Filled().ptName; }

const qor::IString& CRouteInstruction::GetPlatformCode() const { return Filled().ptPlatformCode; }

const qor::ITime& CRouteInstruction::GetArrivalTime() const { return Filled().arrivalTime; }

const qor::ITime& CRouteInstruction::GetDepartureTime() const { return Filled().departureTime; }

bool CRouteInstruction::GetHasWheelchairSupport() const { return Filled().wheelchair; }

} // namespace qorImpl
