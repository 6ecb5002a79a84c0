/*
 * Keeps one snapshot of turn-by-turn guidance and tells the navigation listener when it changes.
 * The setters compare each new value with the stored one and, on a difference, store it and mark
 * an update as pending; some also raise a flag that says what kind of change it was.
 * SetNavigationStatus then acts as the delivery point: once the status is running, it hands the
 * pending update and its flags to the listener and clears both. The values of one step should
 * therefore be set before that call, or they wait for the next one. Reset returns the snapshot to
 * waiting for a route, and Assign copies another snapshot through the public interface.
 */
#include <Engine/ApiImpl/NavigationInstructionImpl.h>

#include <API/Route.h>
#include <DBReader/LinkName.h>
#include <Engine/ApiImpl/CanvasListener.h>
#include <Engine/ApiImpl/CoordinatesImpl.h>
#include <Engine/ApiImpl/NavigationListenerBase.h>
#include <Engine/ApiImpl/NavigationServiceImpl.h>
#include <Engine/ApiImpl/RouteImpl.h>
#include <Engine/Navigation/NavigationInfo.h>
#include <Engine/Navigation/NavigationSys.h>
#include <Routing/Description/RDSigns.h>

#include <cmath>
#include <cstring>

namespace qorImpl {

namespace {

bool EqualText(const CString& a, const char16_t* b, size_t bLength)
{
    // The qualified call takes the string base's own length, which can be compared with bLength as
    // size_t. The length test comes first, so memcmp never reads past the shorter text and is
    // skipped for two empty texts, whose pointers may be null.
    const size_t aLength = a.pz::StringW::GetLength();
    return aLength == bLength && (aLength == 0 || std::memcmp(a.GetData(), b, aLength * sizeof(char16_t)) == 0);
}

bool EqualText(const CString& a, const pz::StringW& b) { return EqualText(a, b.GetPtr(), b.GetLength()); }

bool EqualText(const qor::IString& a, const pz::StringW& b)
{
    // The interface reports its length as an int, so a negative one is ruled out before the cast
    // to size_t; it equals no text, not even an empty one.
    const int length = a.GetLength();
    return length >= 0 && size_t(length) == b.GetLength() &&
           (length == 0 || std::memcmp(a.GetData(), b.GetPtr(), size_t(length) * sizeof(char16_t)) == 0);
}

// A NaN never equals itself: every NaN is a new value, so the application hears of it.
bool EqualValue(double a, double b) { return a == b; }

int TakeText(CString& to, const qor::IString& from) { return to.Assign(from.GetData(), from.GetLength()); }

// The first name of kind 0 (a street name rather than a road number); null when there is none.
const DBReader::TLinkName* StreetNameOf(const pz::vector<DBReader::TLinkName>& names)
{
    // List order decides: with kinds 2, 0, 0 the second entry is returned. The pointer leads into
    // the caller's vector and holds only while that vector is unchanged.
    for (const DBReader::TLinkName& name : names)
        if (name.m_uiKind == 0)
            return &name;
    return nullptr;
}


// The navigation listener with its pure members stubbed and every other one the interface's own:
// what a listener that overrides nothing answers, for the status handler's check.
class TNavigationListenerDefaults : public qor::INavigationListener {
public:
    void onNavigationStarted() override {}
    void onNavigationInstructionUpdated(const qor::NavigationInstruction&) override {}
    void onWaypointReached(const qor::Landmark&) override {}
    void onDestinationReached(const qor::Landmark&) override {}
    void onNavigationError(int) override {}
    void onRouteUpdated(const qor::Route&) override {}
    void onNavigationSound(const qor::ISound&) override {}
    bool canPlayNavigationSound() override { return false; }
    void onBetterRouteDetected(const qor::Route&, int, int, int) override {}
};

} // namespace


// Maps an instruction id and a variant number to an icon uid. For 0x41D7866B, number 1 gives 16010
// and 2 gives 16011, while 0, 3 and -1 all give 16009. The two ids that add the raw number skip
// this fallback: 0x810DC9F7 with 3 gives 16043, where 0x99EED325 with 3 gives 16040.
uint32_t CNavigationInstruction::SelectIcon(uint32_t instructionId, int number)
{
    // A variant beyond the second counts as the plain turn.
    const int n = number >= 3 || number < 0 ? 0 : number;
    auto variants = [n](uint32_t v0, uint32_t v1, uint32_t v2) { return n == 0 ? v0 : n == 1 ? v1 : v2; };
    switch (instructionId) {
    case 0x066A21B6u: return 6034;
    case 0x0AF7E9F7u: return 16033;
    case 0x1007C084u: return 16018;
    case 0x104AF693u: return 16012;
    case 0x26B22316u: return 16004;
    case 0x36430A87u: return 16003;
    case 0x3680C9DEu: return variants(16037, 16038, 16039);
    case 0x3DC6328Du: return 16045;
    case 0x41D7866Bu: return variants(16009, 16010, 16011);
    case 0x545BB62Cu: return 16034;
    case 0x54B195D8u: return variants(16005, 16006, 16007);
    case 0x59D07587u: return 16014;
    case 0x65C49B75u: return 16027;
    // These two add any number, unlike their numbered twins.
    case 0x810DC9F7u: return 16040u + uint32_t(number);
    case 0x8A849B69u: return variants(16028, 16030, 16031);
    case 0x93E4B982u: return 16035;
    case 0x99EED325u: return variants(16040, 16041, 16042);
    case 0x9E8E5292u: return 16013;
    case 0xB0B443D5u: return 16008;
    case 0xBD10390Au: return variants(16021, 16022, 16023);
    case 0xC6D9E12Eu: return 6036;
    case 0xCEF5349Fu: return 16037u + uint32_t(number);
    case 0xE0949C9Cu: return 16015;
    case 0xE31EB0CCu: return 16029;
    case 0xE54D4979u: return variants(16024, 16025, 16026);
    case 0xE908D801u: return 16036;
    case 0xE9D92992u: return 16032;
    case 0xEBAEE91Au: return variants(16017, 16019, 16020);
    case 0xEE4A3EB0u: return 16016;
    case 0xEE4D8A81u: return 16043;
    // An id outside the table is no error: callers get kNoIcon and store it like any other uid.
    default: return kNoIcon;
    }
}

// The navigation may be null; the methods that query it test for that and answer -11.
CNavigationInstruction::CNavigationInstruction(CNavigationSys* navigation) : m_pNavigationSys(navigation)
{
    Reset();
}

// Clears the guidance without telling the listener. The navigation pointer is kept, so the same
// object can serve the next route.
int CNavigationInstruction::Reset()
{
    m_status = qor::NS_WaitingRoute;
    m_currentCountry.Assign(u"", 0);
    m_currentStreet.Assign(u"", 0);
    m_currentRoads.RemoveAll();
    m_nextCountry.Assign(u"", 0);
    m_nextStreet.Assign(u"", 0);
    m_nextNextStreet.Assign(u"", 0);
    m_nextRoads.RemoveAll();
    m_signpostDetails.Clear();
    m_roadInfoImage.Clear();
    m_nextNextRoads.RemoveAll();
    m_signpostInstruction.Assign(u"", 0);
    m_nextTurnDetails.Reset();
    m_nextNextTurnDetails.Reset();
    m_lanes.reset();
    m_laneIcon.SetLaneInfo(pz::shared_ptr<esm::datatypes::ILanesData>());
    m_laneIcon.SetUid();
    m_position.reset();
    m_tdNextTurn = m_tdNextNextTurn = m_tdNextWaypoint = m_tdFinalDestination = m_tdTraveled = qor::TimeDistance();
    m_speed = 0.0f;
    // -1 marks an unknown limit, as distinct from a stored 0; Assign translates the interface's
    // 0.0 back to it.
    m_speedLimit = -1.0f;
    m_nextTurnInstruction.Assign(u"", 0);
    m_nextNextTurnInstruction.Assign(u"", 0);
    m_segmentIndex = -1;
    m_instructionIndex = -1;
    // Changes not yet delivered are dropped here, together with their flags.
    m_updateFlags = 0;
    m_updatePending = false;
    m_leftDriveSide = false;
    // Re-arms the start report: onNavigationStarted is called again the next time the status is
    // running.
    m_startedReported = false;
    return 0;
}

int CNavigationInstruction::GetNavigationRoute(qor::IRoute& route) const
{
    if (!m_pNavigationSys || !m_pNavigationSys->IsNavigationWithRoute())
        return -11;
    // The local shared pointer keeps the route alive while it is wrapped and copied, even if the
    // navigation lets go of it meanwhile.
    pz::shared_ptr<CRouteSys> followed = m_pNavigationSys->GetRoutePtr();
    if (!followed)
        return -11;
    CRoute navigated(followed);
    return route.Assign(navigated);
}

// Returns -11 without touching position or speedLimit when there is no navigation or the query
// fails. The distance is passed straight to the query, so its value after a failure is up to that
// call.
int CNavigationInstruction::GetNextSpeedLimit(int checkDistance, qor::ICoordinates& position, int& distance,
                                              double& speedLimit) const
{
    pz::Vec2<int> point(0, 0);
    double limit = -1.0;
    if (!m_pNavigationSys || !m_pNavigationSys->GetNextSpeedLimit(checkDistance, point, distance, limit))
        return -11;
    position.Assign(CCoordinates(point, 0.0));
    // The query's -1.0 means no limit and is reported as 0.0; any other value, say 13.9, passes
    // unchanged.
    speedLimit = limit == -1.0 ? 0.0 : limit;
    return 0;
}

const qor::IIcon& CNavigationInstruction::GetRoadInfoIcon(const qor::IList<qor::IRoadInfo>& roads) const
{
    // The image is a member that each call fills again from the signpost, the given roads and the
    // current country. An icon reference kept from an earlier call may therefore show the later
    // roads.
    m_roadInfoImage.Assign(m_signpostDetails, roads, GetCurrentCountryCodeISO());
    return m_roadInfoImage.GetIcon();
}

// Accepts any implementation of the interface. What the interface does not offer (speed, lanes,
// road image, update state) is copied only from another object of this class; with a foreign one
// those members keep their present values.
int CNavigationInstruction::Assign(const qor::INavigationInstruction& other)
{
    if (&other == this)
        return 0;
    // The navigation stays this object's own: an application's copy belongs to none.
    const auto* same = dynamic_cast<const CNavigationInstruction*>(&other);
    m_status = other.GetNavigationStatus();
    TakeText(m_currentCountry, other.GetCurrentCountryCodeISO());
    TakeText(m_currentStreet, other.GetCurrentStreetName());
    m_currentRoads.Assign(other.GetCurrentRoadInformation());
    TakeText(m_nextCountry, other.GetNextCountryCodeISO());
    TakeText(m_nextStreet, other.GetNextStreetName());
    TakeText(m_nextNextStreet, other.GetNextNextStreetName());
    m_nextRoads.Assign(other.GetNextRoadInformation());
    m_signpostDetails.Assign(other.GetSignpostDetails());
    if (same)
        m_roadInfoImage.Assign(same->m_roadInfoImage);
    m_nextNextRoads.Assign(other.GetNextNextRoadInformation());
    TakeText(m_signpostInstruction, other.GetSignpostInstruction());
    m_nextTurnIcon.Assign(other.GetNextTurnIcon());
    m_nextNextTurnIcon.Assign(other.GetNextNextTurnIcon());
    m_nextTurnDetails.Assign(other.GetNextTurnDetails());
    m_nextNextTurnDetails.Assign(other.GetNextNextTurnDetails());
    if (same)
        m_lanes = same->m_lanes;
    m_laneIcon.Assign(other.GetLaneInfoIcon());
    m_position = other.GetCurrentPosition();
    m_tdNextTurn = other.GetTimeDistanceToNextTurn();
    m_tdNextNextTurn = other.GetTimeDistanceToNextNextTurn();
    m_tdNextWaypoint = other.GetRemainingTravelTimeDistanceToNextWaypoint();
    m_tdFinalDestination = other.GetRemainingTravelTimeDistance();
    m_tdTraveled = other.GetTraveledTimeDistance();
    // The getter's 0.0 stands for no limit and becomes -1 here. For an object of this class the
    // block below overwrites the result with the exact stored value, so a true 0 is not lost.
    m_speedLimit = other.GetCurrentStreetSpeedLimit() == 0.0 ? -1.0f : float(other.GetCurrentStreetSpeedLimit());
    TakeText(m_nextTurnInstruction, other.GetNextTurnInstruction());
    TakeText(m_nextNextTurnInstruction, other.GetNextNextTurnInstruction());
    m_segmentIndex = other.GetSegmentIndex();
    m_instructionIndex = other.GetInstructionIndex();
    // Drive side 0 is left; any other value counts as right.
    m_leftDriveSide = other.GetDriveSide() == 0;
    if (same) {
        m_speed = same->m_speed;
        m_speedLimit = same->m_speedLimit;
        // The update state travels too, so a copy taken before delivery still has that update
        // pending.
        m_updateFlags = same->m_updateFlags;
        m_updatePending = same->m_updatePending;
        m_startedReported = same->m_startedReported;
    }
    return 0;
}

// Shared by the text setters. An equal text leaves the pending mark as it was, so repeating the
// same guidance on each step causes no listener call.
void CNavigationInstruction::SetText(CString& target, const pz::StringW& text)
{
    if (EqualText(target, text))
        return;
    target.Assign(text.GetPtr(), int(text.GetLength()));
    m_updatePending = true;
}

void CNavigationInstruction::SetCountryCodeISO(const pz::StringW& code, bool current)
{
    SetText(current ? m_currentCountry : m_nextCountry, code);
}

CString* CNavigationInstruction::StreetOf(TInfoType type)
{
    switch (type) {
    case eCurrent: return &m_currentStreet;
    case eNext: return &m_nextStreet;
    case eNextNext: return &m_nextNextStreet;
    }
    // Reached only for a value outside the three enumerators; the callers test for null and ignore
    // such a type.
    return nullptr;
}

TRoadInfoList* CNavigationInstruction::RoadsOf(TInfoType type)
{
    switch (type) {
    case eCurrent: return &m_currentRoads;
    case eNext: return &m_nextRoads;
    case eNextNext: return &m_nextNextRoads;
    }
    return nullptr;
}

void CNavigationInstruction::SetStreetName(const pz::vector<DBReader::TLinkName>& names, TInfoType type)
{
    CString* street = StreetOf(type);
    if (!street)
        return;
    // With no street name among the names, even if road numbers are present, the stored street is
    // emptied and does not keep the previous road's name.
    const DBReader::TLinkName* name = StreetNameOf(names);
    SetText(*street, name ? name->m_strName : pz::StringW());
}

void CNavigationInstruction::SetRoadInformation(const pz::vector<DBReader::TLinkName>& names, TInfoType type)
{
    TRoadInfoList* roads = RoadsOf(type);
    if (!roads)
        return;
    // The first pass only compares: count is the position among the entries of non-zero kind,
    // matched in order against the list by type and name. The list is rebuilt only on a
    // difference.
    int count = 0;
    bool same = true;
    for (const DBReader::TLinkName& name : names) {
        if (name.m_uiKind == 0)
            continue;
        const qor::IRoadInfo* item = count < roads->GetCount() ? roads->GetItem(count) : nullptr;
        same = same && item && uint32_t(item->GetShieldType()) == name.m_uiKind &&
               EqualText(item->GetRoadName(), name.m_strName);
        ++count;
    }
    // The count check catches a list that got shorter. If A and B are stored and only A arrives,
    // same stays true, but count is 1 against 2, so the list is rebuilt.
    if (same && count == roads->GetCount())
        return;
    roads->RemoveAll();
    for (const DBReader::TLinkName& name : names)
        if (name.m_uiKind != 0)
            roads->AppendItem(TRoadInfo(name.m_strName, static_cast<qor::ERoadShieldType>(name.m_uiKind)));
    m_updatePending = true;
}

void CNavigationInstruction::SetLeftDriveSide(bool left)
{
    if (m_leftDriveSide == left)
        return;
    m_leftDriveSide = left;
    m_updatePending = true;
}

void CNavigationInstruction::SetSpeedInMetersPerSecond(float speed)
{
    if (EqualValue(m_speed, speed))
        return;
    m_speed = speed;
    m_updatePending = true;
}

void CNavigationInstruction::SetSpeedLimitMetersPerSecond(float limit)
{
    if (EqualValue(m_speedLimit, limit))
        return;
    m_speedLimit = limit;
    m_updatePending = true;
}

void CNavigationInstruction::SetTD(qor::TimeDistance& target, const qor::TimeDistance& td)
{
    // All five fields must match. A NaN ratio never does, so it marks an update on every call.
    if (target.unrestrictedTime == td.unrestrictedTime && target.restrictedTime == td.restrictedTime &&
        target.unrestrictedDistance == td.unrestrictedDistance && target.restrictedDistance == td.restrictedDistance &&
        EqualValue(target.restrictedBeginEndRatio, td.restrictedBeginEndRatio))
        return;
    target = td;
    m_updatePending = true;
}

// Sets the icon unconditionally and marks nothing as pending; SetTurnIconOf is the variant that
// tracks changes.
uint32_t CNavigationInstruction::SetTurnIcon(icon::IconImpl& icon, uint32_t instructionId, int number)
{
    const uint32_t uid = SelectIcon(instructionId, number);
    icon.Set(uid);
    return uid;
}

void CNavigationInstruction::SetTurnIconOf(icon::IconImpl& icon, uint32_t instructionId, int number,
                                           bool intermediate)
{
    // For an intermediate waypoint the id and number are ignored in favour of the fixed waypoint
    // icon.
    const uint32_t uid = intermediate ? kIntermediateWaypointIcon : SelectIcon(instructionId, number);
    if (uint32_t(icon.GetUid()) == uid)
        return;
    icon.Set(uid);
    m_updatePending = true;
}

// Reads the uids of both turn icons, so these must be set first, or the details describe the
// previous turn.
void CNavigationInstruction::UpdateTurnsDetails(int nextExit, const CAbstractGeometry& nextModel, int nextNextExit,
                                                const CAbstractGeometry& nextNextModel)
{
    bool changed = m_nextTurnDetails.SetTurnData(m_nextTurnIcon.GetUid(), nextExit);
    // Taken after SetTurnData and before the geometry is set, so the junction image flag reports
    // only a change caused by the geometry of the next turn.
    const int imageUid = m_nextTurnDetails.GetTurnIcon().GetUid();
    // The setter stands left of the || on purpose of evaluation: with changed first, a true value
    // would short-circuit and the geometry would not be stored.
    changed = m_nextTurnDetails.SetAbstractGeometry(nextModel) || changed;
    if (m_nextTurnDetails.GetTurnIcon().GetUid() != imageUid)
        m_updateFlags |= eJunctionImageChanged;
    changed = m_nextNextTurnDetails.SetTurnData(m_nextNextTurnIcon.GetUid(), nextNextExit) || changed;
    changed = m_nextNextTurnDetails.SetAbstractGeometry(nextNextModel) || changed;
    if (changed)
        m_updatePending = true;
}

void CNavigationInstruction::SetLaneInfo(pz::shared_ptr<esm::datatypes::ILanesData> lanes)
{
    // Lanes that are missing or not displayable count as no lanes and clear the earlier ones.
    if (!lanes || !lanes->IsDisplayable()) {
        ClearLaneInfo();
        return;
    }
    // Compared by hash, not by pointer: a new object with the same hash is dropped and the stored
    // one stays.
    if (m_lanes && m_lanes->GetHash() == lanes->GetHash())
        return;
    m_updatePending = true;
    m_lanes = lanes;
    m_laneIcon.SetLaneInfo(lanes);
    m_updateFlags |= eLanesChanged;
    m_laneIcon.SetUid();
}

// Does not mark an update as pending, so the raised flag waits in m_updateFlags until another
// setter does. A second call in a row finds no lanes and raises nothing.
void CNavigationInstruction::ClearLaneInfo()
{
    // The flag tells the application to drop its lane picture; the snapshot itself is unchanged.
    if (m_lanes)
        m_updateFlags |= eLanesChanged;
    m_lanes.reset();
    m_laneIcon.SetLaneInfo(pz::shared_ptr<esm::datatypes::ILanesData>());
    m_laneIcon.SetUid();
}

void CNavigationInstruction::SetSignpostDetails(const IRDSigns* signs, const pz::StringW& countryCode)
{
    // The signs are first converted into a temporary to compare with the stored details. Both
    // Assign calls need the same item limit; with different ones, long signposts would look
    // changed every time.
    CSignpostDetails candidate(false);
    candidate.Assign(signs, countryCode, kMaxSignpostItems);
    if (candidate == m_signpostDetails)
        return;
    m_signpostDetails.Assign(signs, countryCode, kMaxSignpostItems);
    m_updatePending = true;
}

void CNavigationInstruction::SetSignpostInformationInstruction(const IRDSigns* signs)
{
    // Without signs the text stays empty, which clears the previous instruction.
    pz::StringW text;
    if (signs)
        text = pz::StringW(signs->GetDescription(false));
    SetText(m_signpostInstruction, text);
}

void CNavigationInstruction::SetNavigationMessage(const pz::StringW& text, TInfoType type)
{
    // Only the next and next-next turns have a message; eCurrent is ignored.
    if (type == eNext)
        SetText(m_nextTurnInstruction, text);
    else if (type == eNextNext)
        SetText(m_nextNextTurnInstruction, text);
}

void CNavigationInstruction::SetCurrentSegmentIndex(int index)
{
    if (m_segmentIndex == index)
        return;
    m_segmentIndex = index;
    m_updatePending = true;
}

void CNavigationInstruction::SetCurrentInstructionIndex(int index)
{
    if (m_instructionIndex == index)
        return;
    m_instructionIndex = index;
    // The flag lets the listener tell a move to another instruction from a mere refresh of
    // distances or texts.
    m_updateFlags |= eInstructionIndexChanged;
    m_updatePending = true;
}

void CNavigationInstruction::SetCurrentPosition(std::shared_ptr<qor::sense::IPosition> position)
{
    // Compares pointers, not coordinates: a new object at the same place is a change, while the
    // same object passed again is not.
    if (m_position == position)
        return;
    m_position = std::move(position);
    m_updatePending = true;
}

// Waiting for a route takes precedence over waiting for GPS when both are set. On a first running
// call with a pending update the listener hears, in order, the status change, the instruction
// update and the start.
void CNavigationInstruction::SetNavigationStatus(const TNavigationInfo& info)
{
    const qor::ENavigationStatus status = info.bWaitingRoute      ? qor::NS_WaitingRoute
                                          : info.bWaitingGPS ? qor::NS_WaitingGPS
                                                                       : qor::NS_Running;
    CNavigationService* service = SDK::GetNavigationService();
    const NavigationListenerBase<qor::Listener<qor::INavigationListener>> listener(
        service ? service->GetListener() : qor::Listener<qor::INavigationListener>());
    // Declared outside both blocks so that what getLockedPointer stores in it outlives the calls
    // made through target.
    std::shared_ptr<qor::INavigationListener> hold;
    if (status != m_status) {
        // Stored before the listener is called, so a handler that reads the status sees the new
        // one.
        m_status = status;
        // A listener that keeps the interface's empty status handler is not called for it.
        qor::INavigationListener* target = listener.GetListener().getLockedPointer(hold);
        if (target && OverridesMember<TNavigationListenerDefaults>(*target, &qor::INavigationListener::onNotifyStatusChange))
            target->onNotifyStatusChange(status);
    }
    // While waiting, changes are kept, not lost: the pending mark and flags build up and go out as
    // one update once the status is running.
    if (m_status != qor::NS_Running)
        return;
    if (m_updatePending) {
        // Mark and flags are cleared before the call, with the flags saved in a local. Clearing
        // them afterwards would wipe out any change made during the callback.
        m_updatePending = false;
        const uint32_t flags = m_updateFlags;
        m_updateFlags = 0;
        listener.NavigationInstructionUpdated(qor::ApiRef<qor::NavigationInstruction>(this), int(flags));
    }
    if (!m_startedReported) {
        // Set even when no listener is present, so one attached later is not told of the start
        // until Reset clears this.
        m_startedReported = true;
        if (qor::INavigationListener* target = listener.GetListener().getLockedPointer(hold))
            target->onNavigationStarted();
    }
}

} // namespace qorImpl
