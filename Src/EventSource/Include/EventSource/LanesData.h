#pragma once
// Seam of the sensor data types' lane guidance records: what the lane image reads of them. The
// sensor data types replace this with their own lanes data.
#include <cstdint>

namespace esm {
namespace datatypes {

// 0 straight, 1..4 increasingly sharp right turns up to the U-turn, -1..-4 the same to the left;
// 5, -5, 10, -10 and 127 further kinds.
enum ELaneDirection : int32_t {
    LD_Straight = 0,
    LD_SlightRight = 1,
    LD_Right = 2,
    LD_SharpRight = 3,
    LD_UTurnRight = 4,
    LD_SlightLeft = -1,
    LD_Left = -2,
    LD_SharpLeft = -3,
    LD_UTurnLeft = -4,
};

// 0 and -1 no divider, 1..13 divider kinds.
enum ELaneSeparator : int32_t {
    LS_Invalid = -1,
    LS_None = 0,
};

class ILaneDirection {
public:
    virtual ~ILaneDirection() = default;
    virtual ELaneDirection GetDirection() const = 0;
    // The route uses this direction.
    virtual bool IsSelected() const = 0;
};

class ISingleLaneData {
public:
    virtual ~ISingleLaneData() = default;
    virtual int GetNumberOfDirections() const = 0;
    virtual const ILaneDirection& GetLaneDirectionAt(int index) const = 0;
    virtual int GetNumberOfLaneTypes() const = 0;
    // 0..2 car lanes; 4 drawn as one picture.
    virtual int GetLaneTypeAt(int index) const = 0;
    virtual ELaneSeparator GetLaneSeparator() const = 0;
};

class ILanesData {
public:
    virtual ~ILanesData() = default;
    virtual int GetLanesNumber() const = 0;
    // Lanes from the left.
    virtual const ISingleLaneData& GetLaneAt(int index) const = 0;
    virtual bool IsSeparatorOnLeft() const = 0;
    virtual bool IsDisplayable() const = 0;
    virtual uint64_t GetHash() const = 0;
};

} // namespace datatypes
} // namespace esm
