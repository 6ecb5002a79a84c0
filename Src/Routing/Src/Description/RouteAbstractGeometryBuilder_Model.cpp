// The junction model of a decision point and its arms on the twelve-slot clock face.
#include <Routing/RDAbstractGeometry.h>

#include <Platform/Utils/System.h>

#include <cmath>

// Junction model arms.

CRDAbstractGeometryItem::CRDAbstractGeometryItem(const CRDAbstractGeometryItem* source)
{
    // A null source leaves the arm with its default member values. Otherwise the shape, arrows and
    // slots are read through the interface, but the attributes with the names are not taken over.
    // The model's operator= therefore uses plain assignment of arms to get a full copy.
    if (!source)
        return;
    const IRDAbstractGeometryItem& arm = *source;
    m_shapeForm = uint32(arm.GetShapeForm());
    m_shapeType = uint32(arm.GetShapeType());
    m_arrowType = uint32(arm.GetArrowType());
    m_restrictionType = uint32(arm.GetRestrictionType());
    m_beginSlot = uint8(arm.GetBeginSlot(false));
    m_beginSlot2 = uint8(arm.GetBeginSlot(true));
    m_beginArrowDirection = uint32(arm.GetBeginArrowDirection());
    m_endSlot = uint8(arm.GetEndSlot(false));
    m_endSlot2 = uint8(arm.GetEndSlot(true));
    m_endArrowDirection = uint32(arm.GetEndArrowDirection());
    m_slotAllocation = arm.GetSlotAllocation();
    m_nearAngle = source->m_nearAngle;
}

// Stores both angles and the sort key in the arm and picks the slot from the far angle alone. Only
// one turn is added to a negative angle, so -30 becomes 330, which lies in [315, 345) and gives
// slot 11, while 350 lies past the last band and gives 12.
uint8 CRDAbstractGeometryItem::GetSlot(double nearAngle, double farAngle, double sortKey)
{
    m_nearAngle = nearAngle < 0.0 ? nearAngle + 360.0 : nearAngle;
    m_farAngle = farAngle < 0.0 ? farAngle + 360.0 : farAngle;
    m_sortKey = sortKey;
    // Slot k covers [15 + 30(k - 1), 15 + 30k); the lower bound belongs to it. What falls in no
    // band (straight ahead, or no number at all) is slot 12.
    for (int k = 1; k <= 11; ++k)
        if (m_farAngle >= 15.0 + 30.0 * (k - 1) && m_farAngle < 15.0 + 30.0 * k)
            return uint8(k);
    return 12;
}

// Junction model.

namespace {

// Compares the number of names and the lengths of the strings, not their text. That tells whether
// a copy just made from source is whole; it is no general test for equality, since two different
// names of the same length pass.
bool SameArmNames(const TAGBBasicLinkAttribute& copy, const TAGBBasicLinkAttribute& source)
{
    if (copy.m_names.size() != source.m_names.size())
        return false;
    for (size_t i = 0; i < copy.m_names.size(); ++i)
        if (copy.m_names[i].m_strName.GetLength() != source.m_names[i].m_strName.GetLength() ||
            copy.m_names[i].m_strPhoneme.GetLength() != source.m_names[i].m_strPhoneme.GetLength())
            return false;
    return true;
}

} // namespace

CRDAbstractGeometry::CRDAbstractGeometry() { Reset(); }

// Both steps go through shared code, so a new field needs a line in Reset and one in operator=.
CRDAbstractGeometry::CRDAbstractGeometry(const CRDAbstractGeometry& other) : IRDAbstractGeometry()
{
    Reset();
    *this = other;
}

CRDAbstractGeometry::~CRDAbstractGeometry() { DestroyItems(); }

// The model owns its arms through raw pointers. Clearing the list after the deletes lets Reset,
// operator= and the destructor call this in turn without deleting an arm twice.
void CRDAbstractGeometry::DestroyItems()
{
    for (IRDAbstractGeometryItem* item : m_items)
        delete item;
    m_items.clear();
}

void CRDAbstractGeometry::Reset()
{
    DestroyItems();
    m_intersectionKind = 0;
    m_ferryAccess = 0;
    m_accessChange = 0;
    // BuildBasicForkType keeps a nonzero value it finds here, so a model used again for another
    // decision point has to be reset first.
    m_basicForkType = eForkNone;
    m_mapForkType = eForkNone;
    m_roundaboutExit = 255;
    m_roundaboutKind = eCTFNone;
    m_forcedDirection = IRDGuidanceDirection::eDirectionNone;
    m_entryHeading = 0.0;
    m_exitHeading = 0.0;
    m_distance = -1.0;
    m_anchorType = 0;
    m_leftIntermediateTurns = 0;
    m_rightIntermediateTurns = 0;
    m_driveSide = 1;
    m_removed = 0;
}

CRDAbstractGeometry& CRDAbstractGeometry::operator=(const CRDAbstractGeometry& other)
{
    // Without this test DestroyItems would delete the very arms that are to be copied.
    if (this == &other)
        return *this;
    const IRDAbstractGeometry& source = other;
    m_anchorType = uint32(source.GetAnchorType());
    m_leftIntermediateTurns = source.GetLeftIntermediateTurns();
    m_rightIntermediateTurns = source.GetRightIntermediateTurns();
    m_driveSide = uint32(source.GetDriveSide());
    m_removed = source.GetRemoved() ? 1 : 0;
    m_intersectionKind = other.m_intersectionKind;
    m_ferryAccess = other.m_ferryAccess;
    m_accessChange = other.m_accessChange;
    m_basicForkType = other.m_basicForkType;
    m_mapForkType = other.m_mapForkType;
    m_roundaboutExit = other.m_roundaboutExit;
    m_roundaboutKind = other.m_roundaboutKind;
    m_forcedDirection = other.m_forcedDirection;
    m_entryHeading = other.m_entryHeading;
    m_exitHeading = other.m_exitHeading;
    m_distance = other.m_distance;
    // The old arms go before the first copy is made. When a copy fails, the model holds the first
    // arms of the source in their order, not its former list.
    DestroyItems();
    for (const IRDAbstractGeometryItem* item : other.m_items) {
        // Our own items are all of the one arm class.
        const CRDAbstractGeometryItem* arm = static_cast<const CRDAbstractGeometryItem*>(item);
        CRDAbstractGeometryItem* copy = new CRDAbstractGeometryItem();
        if (!copy) {
            m_items.set_alloc_failed(true);
            break;
        }
        // A null entry in the source becomes an arm with default values, so the later arms keep
        // their positions.
        if (arm)
            *copy = *arm;
        // An arm whose names could not all be copied is no copy: the list ends before it.
        if (arm && !(SameArmNames(copy->m_linkAttr, arm->m_linkAttr) && SameArmNames(copy->m_exitAttr, arm->m_exitAttr))) {
            delete copy;
            m_items.set_alloc_failed(true);
            break;
        }
        m_items.push_back(copy);
        // Looking at the last element finds a push_back that did not store the pointer. The copy
        // then has no owner and must be deleted here.
        if (m_items.empty() || m_items.back() != copy) {
            delete copy;
            break;
        }
    }
    return *this;
}

namespace {

// A difference of two angles brought into [-180, 180].
double FoldAngle(double d)
{
    // One turn at most is added or taken off, which is enough for two angles from 0 to 360: 350 -
    // 10 = 340 becomes -20. Exactly 180 and -180 stay as they are, and callers test for them.
    if (d < -180.0)
        return d + 360.0;
    if (d > 180.0)
        return d - 360.0;
    return d;
}

// Within 45 degrees of straight ahead.
bool InStraightCone(double angle) { return angle > 315.0 || angle < 45.0; }

// Shape type 0 marks an arm of the route; null entries are skipped. The result still belongs to
// the list.
CRDAbstractGeometryItem* FirstRouteArm(const pz::vector<IRDAbstractGeometryItem*>& items)
{
    for (IRDAbstractGeometryItem* item : items)
        if (item && item->GetShapeType() == 0)
            return static_cast<CRDAbstractGeometryItem*>(item);
    return nullptr;
}

// A slot written by a forced direction or an exit has no fine position.
void SetEndSlot(CRDAbstractGeometryItem& arm, uint8 slot)
{
    arm.m_endSlot = slot;
    arm.m_endSlot2 = 255;
}

} // namespace

// Sorts the end slot of the first route arm into quarters: 11, 12 and 1 are ahead, 2 to 4 right, 5
// to 7 back, 8 to 10 left. Each upper bound relies on the tests before it, so their order matters.
CAGAnalyzeData::EBasicDirection CRDAbstractGeometry::GetBasicDirection()
{
    const CRDAbstractGeometryItem* route = FirstRouteArm(m_items);
    if (!route)
        return CAGAnalyzeData::eAhead;
    // Read as signed: no slot (255) is -1 and counts as ahead.
    const int8_t s = route->GetEndSlot(false);
    if (s >= 11 && s <= 12)
        return CAGAnalyzeData::eAhead;
    if (s <= 1)
        return CAGAnalyzeData::eAhead;
    if (s <= 4)
        return CAGAnalyzeData::eRight;
    if (s <= 7)
        return CAGAnalyzeData::eBack;
    if (s <= 10)
        return CAGAnalyzeData::eLeft;
    PZ_ASSERT(s <= 12);
    return CAGAnalyzeData::eAhead;
}

bool CRDAbstractGeometry::StreetIsOnLeftSide(int8_t routeSlot, int8_t streetSlot, bool whenBack)
{
    // Slot 6 is the entry itself and has no side, so the caller's choice decides.
    if (routeSlot == 6 || streetSlot == 6)
        return whenBack;
    // Half a turn round, so that the entry (6) becomes 12 and clockwise order is plain order.
    const auto rotate = [](int s) { return s - 6 < 0 ? s - 6 + 12 : s - 6; };
    // Slots 7 to 12 become 1 to 6, and 1 to 5 become 7 to 11. With the route at 12 (6), a street
    // at 9 (3) is on the left and one at 3 (9) is not; equal slots give false.
    return rotate(routeSlot) > rotate(streetSlot);
}

bool CRDAbstractGeometry::GetIsConAngleOnLeftSide(double routeAngle, double streetAngle, bool whenOpposite, double& diff,
                                                  uint8 streetSlot)
{
    const double d = FoldAngle(streetAngle - routeAngle);
    // The caller gets the signed turn from route to street, negative to the left, even when the
    // slot overrules the side below.
    diff = d;
    const double magnitude = std::fabs(d);
    // For a route at 0 and a street at 190 the difference is -170, which says left. With street
    // slot 5 the next test turns that into right.
    bool left = magnitude == 180.0 ? whenOpposite : d < 0.0;
    // Near the opposite direction the angle's sign is noise: the street's slot says the side.
    if (streetSlot != 255 && streetSlot != 12 && std::fabs(magnitude - 180.0) < 15.0)
        left = streetSlot > 6;
    return left;
}

bool CRDAbstractGeometry::BuildBasicForkType(const CAGAnalyzeData& data, const CRDAbstractGeometryItem& street)
{
    // Leaving the roundabout comes first and overwrites a fork type set earlier.
    if (data.m_routeInAttr.m_bRoundaboutFlag3 && !data.m_routeOutAttr.m_bRoundaboutFlag3) {
        m_basicForkType = 6;
        return true;
    }
    // With several streets, the first one that yields a type decides.
    if (m_basicForkType != 0)
        return true;
    // The cone test expects angles from 0 to 360. A negative one would always pass as less than
    // 45, so a folded difference must not be given to it.
    if (InStraightCone(data.m_dRouteNearAngle) && InStraightCone(street.m_nearAngle)) {
        m_basicForkType = 3;
        const double d = FoldAngle(street.m_nearAngle - data.m_dRouteNearAngle);
        // With drive side 1 the street must lie to the right of the route: route 350 and street 20
        // give -330, folded to 30, which counts.
        const bool trafficSide = (d < 0.0 && m_driveSide == 0) || (d > 0.0 && m_driveSide == 1) ||
                                 (std::fabs(d) == 180.0 && (m_driveSide == 0 || m_driveSide == 1));
        if (trafficSide) {
            if (!data.m_routeInAttr.m_bRamp && street.m_linkAttr.m_bRamp)
                m_basicForkType = 1;
            // Tested after the ramp, so 2 wins when both hold. The street must also leave the cone
            // at its far end.
            if (!data.m_routeInAttr.m_bManoeuvre && street.m_linkAttr.m_bManoeuvre && !InStraightCone(street.m_farAngle))
                m_basicForkType = 2;
        }
        return true;
    }
    if (data.m_routeOutAttr.m_bJoined && InStraightCone(data.m_dRouteFarAngle) && !InStraightCone(data.m_dRouteNearAngle))
        m_basicForkType = 3;
    return true;
}

void CRDAbstractGeometry::SetForcedGDDirection(IRDGuidanceDirection::EDirection direction, CAGAnalyzeData&)
{
    m_forcedDirection = direction;
    const uint32 dir = uint32(direction);
    // Exactly two arms are needed here. With any other number, 18 and 19 reach the switch below
    // and change no arm.
    if (m_items.size() == 2 && (dir == 18 || dir == 19)) {
        for (IRDAbstractGeometryItem* item : m_items) {
            PZ_ASSERT(item != nullptr);
            if (!item)
                continue;
            CRDAbstractGeometryItem& arm = *static_cast<CRDAbstractGeometryItem*>(item);
            if (arm.m_shapeType == 0) {
                SetEndSlot(arm, dir == 18 ? 11 : 1);
            } else {
                arm.m_beginSlot = 12;
                arm.m_beginSlot2 = 255;
            }
        }
        return;
    }
    for (IRDAbstractGeometryItem* item : m_items) {
        PZ_ASSERT(item != nullptr);
        if (!item || item->GetShapeType() != 0)
            continue;
        CRDAbstractGeometryItem& arm = *static_cast<CRDAbstractGeometryItem*>(item);
        switch (dir) {
        case 0:
        case 14:
            SetEndSlot(arm, 6);
            break;
        case 1:
            arm.m_endArrowDirection = 1;
            SetEndSlot(arm, 7);
            break;
        case 11:
            arm.m_endArrowDirection = 1;
            break;
        case 4:
            arm.m_endArrowDirection = 3;
            break;
        case 13:
            arm.m_endArrowDirection = 3;
            SetEndSlot(arm, 5);
            break;
        default:
            break;
        }
    }
}

bool CRDAbstractGeometry::SetExit(CAGAnalyzeData& data, bool& changed)
{
    changed = false;
    const bool exit = data.IsExit(false);
    // An exit counts only where the route goes ahead or some street does; otherwise the result is
    // false and no arm is touched.
    if (!exit || (data.m_eBasicDirection != CAGAnalyzeData::eAhead && !data.HasStraightStreet()))
        return false;
    CRDAbstractGeometryItem* route = FirstRouteArm(m_items);
    if (!route) {
        changed = true;
        return exit;
    }
    const double a = std::fmin(std::fabs(route->m_nearAngle), std::fabs(route->m_farAngle));
    // GetSlot also stores its arguments, so from here on the arm's near and far angles both equal
    // the smaller one. Near 350 and far 20 give 20 and slot 1.
    const uint8 slot = route->GetSlot(a, a, route->m_sortKey);
    // An exit already drawn towards the traffic side stays.
    if (m_driveSide == 1 && route->m_endSlot == 1)
        return exit;
    if (m_driveSide == 0 && route->m_endSlot == 11)
        return exit;
    SetEndSlot(*route, slot);
    changed = true;
    return exit;
}

namespace {

// Destroys the items that doomed picks, keeping the others in order; true when any went.
template <class P> bool DeleteItemsWhere(pz::vector<IRDAbstractGeometryItem*>& items, P doomed)
{
    // Kept items, null ones included, move forward over the gaps; kept never passes i, so no
    // unread entry is overwritten.
    size_t kept = 0;
    for (size_t i = 0; i < items.size(); ++i) {
        IRDAbstractGeometryItem* item = items[i];
        if (item && doomed(*item))
            delete item;
        else
            items[kept++] = item;
    }
    // Must be worked out before the loop below shrinks the list to kept. The pointers popped there
    // are leftovers, already deleted or moved forward.
    const bool removed = kept != items.size();
    while (items.size() > kept)
        items.pop_back();
    return removed;
}

} // namespace

bool CRDAbstractGeometry::DeleteAllMarkedSlots()
{
    // The cast lets a begin slot read as signed -1 match 255 too.
    return DeleteItemsWhere(m_items, [](const IRDAbstractGeometryItem& item) { return uint8(item.GetBeginSlot(false)) == 255; });
}

bool CRDAbstractGeometry::DeleteAllStreetSlots()
{
    // Pointers to street arms taken from the list earlier are invalid after this; the route's arms
    // stay.
    return DeleteItemsWhere(m_items, [](const IRDAbstractGeometryItem& item) { return item.GetShapeType() == 1; });
}
