#pragma once
// Seam of the route description's junction model: what the instruction records read of it. The
// route description replaces this with its own CRDAbstractGeometry.
#include <cstdint>
#include <vector>

class IRDAbstractGeometryItem {
public:
    virtual ~IRDAbstractGeometryItem() = default;
    virtual int32_t GetShapeForm() const = 0;
    virtual int32_t GetShapeType() const = 0;
    virtual int32_t GetArrowType() const = 0;
    virtual int32_t GetRestrictionType() const = 0;
    virtual int8_t GetBeginSlot(bool second) const = 0;
    virtual int32_t GetBeginArrowDirection() const = 0;
    virtual int8_t GetEndSlot(bool second) const = 0;
    virtual int32_t GetEndArrowDirection() const = 0;
    virtual uint8_t GetSlotAllocation() const = 0;
};

class IRDAbstractGeometry {
public:
    virtual ~IRDAbstractGeometry() = default;
    virtual int32_t GetAnchorType() const = 0;
    virtual const std::vector<IRDAbstractGeometryItem*>& GetItems() const = 0;
    virtual uint8_t GetLeftIntermediateTurns() const = 0;
    virtual uint8_t GetRightIntermediateTurns() const = 0;
    // Non-zero or 0.
    virtual int32_t GetDriveSide() const = 0;
};

// Least form of the junction model attached to calculation links, until the junction model
// lands: a calculation link owns and deletes it through this type.
class CRDAbstractGeometry : public IRDAbstractGeometry {
public:
    ~CRDAbstractGeometry() override = default;
};
