#pragma once
// The lanes of the next junction: per lane its arrows, lane types and separator, and for the set
// the side of the separators and whether it is worth showing. Built by the lane logic of map
// matching, compared by value (change detection) and by a 64-bit hash (the lane icon's cache).
// In memory only; the stream forms exist for tools, nothing stores them.
#include <Platform/Alloc/MemMgr.h>
#include <Platform/STL/stl_vector.h>

#include <cstdint>

namespace pz {
class Stream;
}

namespace esm {
namespace datatypes {

// One lane arrow: 0 straight, 1..4 increasingly sharp turns to the right up to the U-turn, -1..-4
// the same to the left; 5, -5, 10, -10 and 127 further kinds; -127 the map states no arrow.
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
    LD_NoDirection = -127,
};

// The separator beside a lane: 0 none, 1..13 divider kinds, -1 a map code the lane logic does
// not know.
enum ELaneSeparator : int32_t {
    LS_Invalid = -1,
    LS_None = 0,
};

// The type of a lane as the map gives it: -1 and 0..4; 0, 1 and 2 are lanes for cars.
enum ELaneType : int32_t {
    LT_Unknown = -1,
};

// The order of the virtual operations is part of the interfaces below, the destructor last.
class ILaneDirection : public pzAlloc {
public:
    virtual ELaneDirection GetDirection() const = 0;
    // The route uses this arrow.
    virtual bool IsSelected() const = 0;
    virtual ~ILaneDirection() = default;
};

class ISingleLaneData : public pzAlloc {
public:
    virtual int GetNumberOfDirections() const = 0;
    // Borrowed from the lane; index 0 to count - 1, unchecked.
    virtual const ILaneDirection& GetLaneDirectionAt(int index) const = 0;
    virtual int GetNumberOfLaneTypes() const = 0;
    virtual ELaneType GetLaneTypeAt(int index) const = 0;
    virtual ELaneSeparator GetLaneSeparator() const = 0;
    virtual uint64_t GetHash() const = 0;
    virtual ~ISingleLaneData() = default;
};

class ILanesData : public pzAlloc {
public:
    virtual int GetLanesNumber() const = 0;
    // Lanes from the left; borrowed, index 0 to count - 1, unchecked.
    virtual const ISingleLaneData& GetLaneAt(int index) const = 0;
    virtual bool IsSeparatorOnLeft() const = 0;
    virtual bool IsDisplayable() const = 0;
    // Equal hashes draw the same picture; the flags take no part.
    virtual uint64_t GetHash() const = 0;
    virtual ~ILanesData() = default;
};

class LaneDirection : public ILaneDirection {
public:
    LaneDirection(ELaneDirection direction, bool selected) : m_direction(direction), m_selected(selected) {}

    ELaneDirection GetDirection() const override { return m_direction; }
    bool IsSelected() const override { return m_selected; }

    bool operator==(const LaneDirection& other) const
    {
        return m_direction == other.m_direction && m_selected == other.m_selected;
    }
    bool operator!=(const LaneDirection& other) const { return !(*this == other); }
    // FNV-1a 64 over the selected byte and the code's four little-endian bytes, folded h ^ h >> 32.
    uint64_t BitwiseHash() const;
    // Code and flag, one byte each; false when the stream took or gave fewer bytes (the arrow then
    // keeps what was read).
    bool Serialize(pz::Stream& stream) const;
    bool Deserialize(pz::Stream& stream);

    ELaneDirection m_direction;
    bool m_selected;
};

class SingleLaneData : public ISingleLaneData {
public:
    int GetNumberOfDirections() const override { return int(m_directions.size()); }
    const ILaneDirection& GetLaneDirectionAt(int index) const override { return m_directions[size_t(index)]; }
    int GetNumberOfLaneTypes() const override { return int(m_laneTypes.size()); }
    ELaneType GetLaneTypeAt(int index) const override { return m_laneTypes[size_t(index)]; }
    ELaneSeparator GetLaneSeparator() const override { return m_separator; }
    uint64_t GetHash() const override;

    bool operator==(const SingleLaneData& other) const;
    bool operator!=(const SingleLaneData& other) const { return !(*this == other); }
    // Exactly one arrow, and it is straight.
    bool HasOnlyStraightDirs() const;
    // No arrow says "no direction" (a lane without arrows is valid).
    bool IsDirectionValid() const;
    // Type count (64-bit), types, arrow count (64-bit), arrows, separator. Reading replaces the
    // lists; at the end of the stream it stops, keeping what was read, and answers false.
    bool Serialize(pz::Stream& stream) const;
    bool Deserialize(pz::Stream& stream);

    pz::vector<ELaneType> m_laneTypes;
    pz::vector<LaneDirection> m_directions;
    ELaneSeparator m_separator = LS_None;
};

class LanesData : public ILanesData {
public:
    LanesData() = default;

    int GetLanesNumber() const override { return int(m_lanes.size()); }
    const ISingleLaneData& GetLaneAt(int index) const override { return m_lanes[size_t(index)]; }
    bool IsSeparatorOnLeft() const override { return m_separatorOnLeft; }
    bool IsDisplayable() const override { return m_displayable; }
    // 0 without lanes.
    uint64_t GetHash() const override;

    // At least one lane.
    bool IsValid() const { return !m_lanes.empty(); }
    // At least one lane, and each has only a straight arrow.
    bool HasOnlyStraightDirs() const;
    bool operator==(const LanesData& other) const;
    bool operator!=(const LanesData& other) const { return !(*this == other); }
    // Lane count (64-bit), lanes, separator-on-left and displayable flags; reading as a lane's.
    bool Serialize(pz::Stream& stream) const;
    bool Deserialize(pz::Stream& stream);

    pz::vector<SingleLaneData> m_lanes;
    bool m_separatorOnLeft = true;
    bool m_displayable = false;
};

} // namespace datatypes
} // namespace esm
