// The junction model with its arms, the builder's link attribute records, the link draw data
// loader and the junction model builder.
#include <Routing/Description/LinkDD.h>
#include <Routing/Description/RouteAbstractGeometryBuilder.h>
#include <Routing/RDAbstractGeometry.h>

// Junction model arms.

CRDAbstractGeometryItem::CRDAbstractGeometryItem(const CRDAbstractGeometryItem* source)
{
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

// To be filled with the slot bands.
uint8 CRDAbstractGeometryItem::GetSlot(double, double, double) { return 255; }

// Junction model.

namespace {

bool SameNames(const TAGBBasicLinkAttribute& copy, const TAGBBasicLinkAttribute& source)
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

CRDAbstractGeometry::CRDAbstractGeometry(const CRDAbstractGeometry& other) : IRDAbstractGeometry()
{
    Reset();
    *this = other;
}

CRDAbstractGeometry::~CRDAbstractGeometry() { DestroyItems(); }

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
    DestroyItems();
    for (const IRDAbstractGeometryItem* item : other.m_items) {
        // Our own items are all of the one arm class.
        const CRDAbstractGeometryItem* arm = static_cast<const CRDAbstractGeometryItem*>(item);
        CRDAbstractGeometryItem* copy = new CRDAbstractGeometryItem();
        if (!copy) {
            m_items.set_alloc_failed(true);
            break;
        }
        if (arm)
            *copy = *arm;
        // An arm whose names could not all be copied is no copy: the list ends before it.
        if (arm && !(SameNames(copy->m_linkAttr, arm->m_linkAttr) && SameNames(copy->m_exitAttr, arm->m_exitAttr))) {
            delete copy;
            m_items.set_alloc_failed(true);
            break;
        }
        m_items.push_back(copy);
        if (m_items.empty() || m_items.back() != copy) {
            delete copy;
            break;
        }
    }
    return *this;
}

// To be filled with the basic direction of the route arm.
CAGAnalyzeData::EBasicDirection CRDAbstractGeometry::GetBasicDirection() { return CAGAnalyzeData::eAhead; }

// To be filled with the street side by slots.
bool CRDAbstractGeometry::StreetIsOnLeftSide(int8_t, int8_t, bool) { return false; }

// To be filled with the street side by angles.
bool CRDAbstractGeometry::GetIsConAngleOnLeftSide(double, double, bool, double& diff, uint8)
{
    diff = 0.0;
    return false;
}

// To be filled with the basic fork type.
bool CRDAbstractGeometry::BuildBasicForkType(const CAGAnalyzeData&, const CRDAbstractGeometryItem&) { return true; }

// To be filled with the slots of a forced direction.
void CRDAbstractGeometry::SetForcedGDDirection(IRDGuidanceDirection::EDirection, CAGAnalyzeData&) {}

// To be filled with the exit slot.
bool CRDAbstractGeometry::SetExit(CAGAnalyzeData&, bool& changed)
{
    changed = false;
    return false;
}

// To be filled with the deletion of marked arms.
bool CRDAbstractGeometry::DeleteAllMarkedSlots() { return false; }

// To be filled with the deletion of street arms.
bool CRDAbstractGeometry::DeleteAllStreetSlots() { return false; }

// Link draw data.

// To be filled with the point buffer.
CLinkDD::CLinkDD(CDBTools& tools, unsigned int cacheSize)
    : m_allocator(false), m_cache(cacheSize, true, 0.6f), m_pTools(&tools)
{
}

CLinkDD::~CLinkDD() = default;

// To be filled with the link reader and its cache.
bool CLinkDD::LoadDD(uint32, uint32, bool) { return false; }

// Junction model builder.

CAGBuilder::CAGBuilder(CDBTools* tools, CBaseRoute* route, IRoutePreferencesData* preferences,
                       IRouteWaypointData* waypoints, IRouteProgressData* progress, CLinkDD* drawData)
    : m_pRouteBase(route), m_pTools(tools), m_pPreferences(preferences), m_pWaypoints(waypoints),
      m_pProgress(progress), m_pLinkDD(drawData)
{
}

CAGBuilder::~CAGBuilder()
{
    for (auto& entry : m_manoeuvres)
        for (TManoeuvreDescriptor* descriptor : entry.second)
            delete descriptor;
}

// To be filled with the two passes.
bool CAGBuilder::Build() { return false; }

// To be filled with the manoeuvre descriptors.
bool CAGBuilder::ProcessIntersectionAttributes() { return false; }

// To be filled with the junction models.
bool CAGBuilder::CreateAbstractGeometry() { return false; }

// To be filled with the waypoint model.
bool CAGBuilder::GetAGForWaypoints(CRCLink*, bool) { return true; }

// To be filled with the slot spreading.
bool CAGBuilder::AdjustAGSlots(CRDAbstractGeometry&, bool) { return false; }

// To be filled with the thresholds of the transport mode.
unsigned CAGBuilder::GetIntersectionCollapseDistance() { return 0; }
unsigned CAGBuilder::GetAngleSegmentCheckThreshold() { return 0; }
unsigned CAGBuilder::GetAngleSegmentSkipDistance() { return 0; }
unsigned CAGBuilder::GetOverlapDistance() { return 0; }
