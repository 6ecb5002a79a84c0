#pragma once
// The junction model of one decision point of a computed route, a clock face: the route enters at
// slot 6 and every arm (the route's continuation, the connected streets, a roundabout segment, a
// waypoint marker) sits in one of twelve 30-degree slots, 12 straight ahead, 3 right, 9 left; 255
// (-1 read as signed) is no slot. The builder hangs one on a calculation link; the route
// description copies, analyses and edits it; the map view's turn arrows and the instruction
// records read it through the interfaces.
#include <API/RouteTransportMode.h>
#include <Platform/Alloc/MemMgr.h>
#include <Platform/STL/stl_vector.h>
#include <Platform/Types.h>
#include <Routing/Description/AGBLinkAttributes.h>
#include <Routing/Description/RouteDescriptionAGAnalyze.h>
#include <Routing/RouteDescription.h>

#include <cstdint>

class IRDAbstractGeometryItem : public pzAlloc {
public:
    virtual ~IRDAbstractGeometryItem() = default;
    virtual int32_t GetShapeForm() const = 0;
    virtual int32_t GetShapeType() const = 0;
    virtual int32_t GetArrowType() const = 0;
    virtual int32_t GetRestrictionType() const = 0;
    // second: the fine position on a dial of 16 sectors instead of the slot.
    virtual int8_t GetBeginSlot(bool second) const = 0;
    virtual int32_t GetBeginArrowDirection() const = 0;
    virtual int8_t GetEndSlot(bool second) const = 0;
    virtual int32_t GetEndArrowDirection() const = 0;
    virtual uint8_t GetSlotAllocation() const = 0;
};

class IRDAbstractGeometry : public pzAlloc {
public:
    virtual ~IRDAbstractGeometry() = default;
    // 0 intersection, 1 roundabout, 2 waypoint.
    virtual int32_t GetAnchorType() const = 0;
    virtual const pz::vector<IRDAbstractGeometryItem*>& GetItems() const = 0;
    virtual uint8_t GetLeftIntermediateTurns() const = 0;
    virtual uint8_t GetRightIntermediateTurns() const = 0;
    // 1 right-hand traffic, 0 left-hand.
    virtual int32_t GetDriveSide() const = 0;
    // The route description removed the model from the guidance.
    virtual bool GetRemoved() const = 0;
};

class CRDAbstractGeometryItem : public IRDAbstractGeometryItem {
public:
    enum EShapeForm : uint32 { SF_Straight = 0, SF_CircleSegment = 1, SF_WaypointSide = 2 };

    // A street arm with no slots.
    CRDAbstractGeometryItem() = default;
    // The arm's look through source's getters and its near angle; the far angle, sort key and
    // attributes stay at their defaults. A null source gives the defaults.
    explicit CRDAbstractGeometryItem(const CRDAbstractGeometryItem* source);
    CRDAbstractGeometryItem(const CRDAbstractGeometryItem&) = default;
    CRDAbstractGeometryItem& operator=(const CRDAbstractGeometryItem&) = default;

    int32_t GetShapeForm() const override { return int32_t(m_shapeForm); }
    int32_t GetShapeType() const override { return int32_t(m_shapeType); }
    int32_t GetArrowType() const override { return int32_t(m_arrowType); }
    int32_t GetRestrictionType() const override { return int32_t(m_restrictionType); }
    int8_t GetBeginSlot(bool second) const override { return int8_t(second ? m_beginSlot2 : m_beginSlot); }
    int32_t GetBeginArrowDirection() const override { return int32_t(m_beginArrowDirection); }
    int8_t GetEndSlot(bool second) const override { return int8_t(second ? m_endSlot2 : m_endSlot); }
    int32_t GetEndArrowDirection() const override { return int32_t(m_endArrowDirection); }
    uint8_t GetSlotAllocation() const override { return m_slotAllocation; }

    // Stores the three values (angles brought into [0, 360)) and answers the far angle's slot;
    // the item's slots stay as they are.
    uint8 GetSlot(double nearAngle, double farAngle, double sortKey);

    // 0 straight, 1 the route's arc through a roundabout, 2 the waypoint's side marker.
    uint32 m_shapeForm = SF_Straight;
    // 0 the route, 1 a connected street.
    uint32 m_shapeType = 1;
    // 0 none, 1 arriving, 2 leaving.
    uint32 m_arrowType = 0;
    // 0 the arm may be driven.
    uint32 m_restrictionType = 0;
    uint8 m_beginSlot = 255;
    uint8 m_beginSlot2 = 255;
    // 0 none; 1, 2, 3 the arrow's bend.
    uint32 m_beginArrowDirection = 0;
    uint8 m_endSlot = 255;
    uint8 m_endSlot2 = 255;
    uint32 m_endArrowDirection = 0;
    // How many arms of this shape type share the slot.
    uint8 m_slotAllocation = 0;
    // 1 when the street arm is the route's own next link.
    uint8 m_routeLinkMarker = 0;
    double m_nearAngle = 0.0;
    double m_farAngle = 0.0;
    double m_sortKey = 0.0;
    // A street: its own link; the route arm: the route's incoming link.
    TAGBBasicLinkAttribute m_linkAttr;
    // The route arm: the route's outgoing link.
    TAGBBasicLinkAttribute m_exitAttr;
};

class CRDAbstractGeometry : public IRDAbstractGeometry {
public:
    enum EForkType : uint32 { eForkNone = 0 };
    // The kind of connection of a roundabout model.
    enum ECTFType : uint32 { eCTFNone = 0 };

    CRDAbstractGeometry();
    // Deep copies of other's items.
    CRDAbstractGeometry(const CRDAbstractGeometry& other);
    ~CRDAbstractGeometry() override;
    // Destroys the items and puts every field back to its default.
    void Reset();
    // Replaces the items by deep copies of other's, in order.
    CRDAbstractGeometry& operator=(const CRDAbstractGeometry& other);

    int32_t GetAnchorType() const override { return int32_t(m_anchorType); }
    const pz::vector<IRDAbstractGeometryItem*>& GetItems() const override { return m_items; }
    uint8_t GetLeftIntermediateTurns() const override { return m_leftIntermediateTurns; }
    uint8_t GetRightIntermediateTurns() const override { return m_rightIntermediateTurns; }
    int32_t GetDriveSide() const override { return int32_t(m_driveSide); }
    bool GetRemoved() const override { return m_removed != 0; }

    CAGAnalyzeData::EBasicDirection GetBasicDirection();
    static bool StreetIsOnLeftSide(int8_t routeSlot, int8_t streetSlot, bool whenBack);
    static bool GetIsConAngleOnLeftSide(double routeAngle, double streetAngle, bool whenOpposite, double& diff,
                                        uint8 streetSlot);
    bool BuildBasicForkType(const CAGAnalyzeData& data, const CRDAbstractGeometryItem& street);
    void SetForcedGDDirection(IRDGuidanceDirection::EDirection direction, CAGAnalyzeData& data);
    bool SetExit(CAGAnalyzeData& data, bool& changed);
    // Destroy the arms whose begin slot is 255, or the streets; true when any went.
    bool DeleteAllMarkedSlots();
    bool DeleteAllStreetSlots();
    // Resets data and fills it for this model; true when the route arm has both slots.
    bool AnalyzeAG(CAGAnalyzeData& data, qor::ERouteTransportMode mode);

    // 0 not set; 1 or 2 set by the intersection builder.
    uint32 m_intersectionKind = 0;
    // 0 none, 1 ferry to ferry, 2 and 4 boarding a ferry of class 23 or 24, 3 and 5 leaving one.
    uint32 m_ferryAccess = 0;
    // 0 none; 1..8 the change of restricted access between the incoming and outgoing link.
    uint32 m_accessChange = 0;
    uint32 m_basicForkType = eForkNone;
    // The fork type that the map's connections declare.
    uint32 m_mapForkType = eForkNone;
    uint8 m_roundaboutExit = 255;
    uint32 m_roundaboutKind = eCTFNone;
    IRDGuidanceDirection::EDirection m_forcedDirection = IRDGuidanceDirection::eDirectionNone;
    double m_entryHeading = 0.0;
    double m_exitHeading = 0.0;
    // Metres along the route for the fork and collapse tests; -1 not measured.
    double m_distance = -1.0;
    // Owned, each allocated singly.
    pz::vector<IRDAbstractGeometryItem*> m_items;
    uint32 m_anchorType = 0;
    uint8 m_leftIntermediateTurns = 0;
    uint8 m_rightIntermediateTurns = 0;
    uint32 m_driveSide = 1;
    uint8 m_removed = 0;

private:
    void DestroyItems();
};
