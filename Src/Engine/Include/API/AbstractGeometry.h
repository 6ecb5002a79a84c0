#pragma once
// The junction model of a manoeuvre: the arms of the junction on a clock face of 12 slots (12
// ahead, 6 where the route enters), from which the turn image is drawn.
#include <API/ApiObject.h>
#include <API/List.h>

#include <cstdint>

namespace qor {

enum EShapeForm : int32_t {
    SF_Straight = 0,
    SF_CircleSegment = 1,
    // A short road at a waypoint.
    SF_WaypointRoad = 2,
};

// One arm of a junction model. Slots are 1..12, -1 for none.
class IAbstractGeometryItem : public IShared {
public:
    virtual int Assign(const IAbstractGeometryItem& other) = 0;
    virtual EShapeForm GetShapeForm() const = 0;
    // 0 the route's own path, 1 another road.
    virtual int32_t GetShapeType() const = 0;
    virtual int32_t GetArrowType() const = 0;
    // 0 none.
    virtual int32_t GetRestrictionType() const = 0;
    // The second slot of the pair when second is true, else the first.
    virtual int8_t GetBeginSlot(bool second) const = 0;
    virtual int32_t GetBeginArrowDirection() const = 0;
    virtual int8_t GetEndSlot(bool second) const = 0;
    virtual int32_t GetEndArrowDirection() const = 0;
    virtual uint8_t GetSlotAllocation() const = 0;
};

class AbstractGeometryItem : public ApiObject<IAbstractGeometryItem, true> {
public:
    AbstractGeometryItem() = default;
    using ApiObject<IAbstractGeometryItem, true>::ApiObject;
};

template <> struct ApiHandle<IAbstractGeometryItem> {
    using type = AbstractGeometryItem;
};

class IAbstractGeometry : public IShared {
public:
    virtual int Assign(const IAbstractGeometry& other) = 0;
    // 1 a roundabout, 2 a waypoint, others an ordinary junction.
    virtual int32_t GetAnchorType() const = 0;
    // 1 or 0.
    virtual int32_t GetDriveSide() const = 0;
    virtual const IList<IAbstractGeometryItem>& GetItems() const = 0;
    virtual int32_t GetLeftIntermediateTurns() const = 0;
    virtual int32_t GetRightIntermediateTurns() const = 0;
};

class AbstractGeometry : public ApiObject<IAbstractGeometry, true> {
public:
    AbstractGeometry() = default;
    using ApiObject<IAbstractGeometry, true>::ApiObject;
};

template <> struct ApiHandle<IAbstractGeometry> {
    using type = AbstractGeometry;
};

} // namespace qor
