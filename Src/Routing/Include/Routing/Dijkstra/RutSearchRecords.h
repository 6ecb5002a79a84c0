#pragma once
// The records the graph search works on: directed link ids, queue entries, settled edges with
// their two-sided extension, and the connection record handed on while a link is expanded.
// Costs are unsigned 32-bit values in the link evaluator's internal resolution.
#include <Platform/STL/stl_deque.h>
#include <Platform/Types.h>

namespace DBReader {
struct TLinkRoutingData;
struct TLinkConnectedLinks;
} // namespace DBReader

// The largest cost that is expanded: a link whose end cost is above it is settled, never left.
constexpr uint32 kMaxSearchCost = 0x7FFFFE;
// A side that has not reached an edge.
constexpr uint32 kNoSearchCost = 0xFFFFFFFF;

// Directed link id: the tile grid id and the link word, bit 31 of which is the direction (set:
// travelled from the first node to the second).
struct SEdgeDirID {
    static constexpr uint32 kDirBit = 0x80000000u;
    static constexpr uint32 kEmpty = 0xFFFFFFFFu;

    uint32 m_tileId = kEmpty;
    uint32 m_linkDir = kEmpty;

    // An empty hash slot: the link word alone decides.
    bool IsEmpty() const { return m_linkDir == kEmpty; }
    bool IsFirstToSecond() const { return (m_linkDir & kDirBit) != 0; }
    // The 64-bit link id without the direction.
    uint64 GetLinkId() const { return (uint64(m_tileId) << 32) | (m_linkDir & ~kDirBit); }
    // The same link travelled the other way.
    SEdgeDirID Opposite() const { return {m_tileId, m_linkDir ^ kDirBit}; }
    // Tile level from the grid id: 12 with bit 31 set, one less per 2-bit shift that it takes to
    // set it. A word no shift brings there (0, or its top bit at an even position) is no tile of
    // the grid and reads as the deepest level, -3, after at most 15 shifts.
    int GetTileLevel() const;

    bool operator==(const SEdgeDirID& other) const
    {
        return m_tileId == other.m_tileId && m_linkDir == other.m_linkDir;
    }
    bool operator!=(const SEdgeDirID& other) const { return !(*this == other); }
};

struct SSetlEdge;

// One entry of a side's priority queue; never changed once queued.
struct SQueuedEdge {
    uint32 m_key;     // m_cost plus the A* estimate; ordered through signed differences
    uint32 m_cost;    // cost at the entry into the link
    SEdgeDirID m_id;
    SSetlEdge* m_prev; // null for a waypoint entry
    uint16 m_flags;
    uint8 m_level;    // 0..4, or 255, 254, 253 for the levels below 0
};

// Bits of SQueuedEdge::m_flags carried along a path.
enum : uint16 {
    kQueueInRestricted = 0x0001,
    kQueueInNoRouting = 0x0002,
    kQueueInAvoided = 0x0004,
    kQueueAfterFerry = 0x0008,
    kQueueLaterNotRestricted = 0x0010,
    kQueueLaterNotNoRouting = 0x0020,
    kQueueLaterNotAvoided = 0x0040,
    kQueueAfterLowLevel = 0x0080,
    kQueueAfterMotorway = 0x0100,
    kQueueAfterNoThrough = 0x0200,
    kQueueInRoadblock = 0x0400,
};

// Bits of SSetlEdge::m_flags.
constexpr uint32 kSetlCostMask = 0x00FFFFFF;
constexpr uint32 kSetlExt = 0x01000000;
constexpr uint32 kSetlFwd = 0x02000000;
constexpr uint32 kSetlBwd = 0x04000000;
constexpr uint32 kSetlOptimalPath = 0x08000000;
constexpr uint32 kSetlAltPath = 0x10000000;
// The path marks of the alternatives: no cost update touches them.
constexpr uint32 kSetlKeptBits = 0xF8000000;

// A settled edge, one per directed link either side reached. It lives in a hash table slot and
// never moves, so queue entries, other edges and the meet tracker hold pointers to it. Only an
// edge both sides reach pays for the extended record that holds the two sides.
#pragma pack(push, 4)
struct SSetlEdge {
#pragma pack(push, 2)
    struct _SExtEdgeInf {
        SSetlEdge* m_prevFwd;
        SSetlEdge* m_prevBwd;
        uint32 m_costFwd;
        uint32 m_costBwd;
        uint32 m_linkCost;      // the link alone, written when a side settles it
        uint16 m_cdmBlockMark;  // kept by the complex-restriction handler
    };
#pragma pack(pop)
    using TExtStore = pz::deque<_SExtEdgeInf>;

    SEdgeDirID m_id;
    union {
        SSetlEdge* m_prev;     // compact form: the predecessor of the side it holds
        _SExtEdgeInf* m_ext;   // kSetlExt: both sides
    };
    uint32 m_flags;

    // Cost at the end of the link on the side; 0xFFFFFFFF when that side has not reached it.
    uint32 GetCost(bool forward) const;
    // The predecessor on the side (null for a waypoint link or a side not reached).
    SSetlEdge* GetPrev(bool forward) const;
    // This link's own share of the side's cost: its cost less its predecessor's, wrapping in 32
    // bits; the whole cost without a predecessor. Asked only for a side that reached the edge.
    uint32 GetLinkOnlyCost(bool forward) const;
    // Records a better cost and predecessor for the side. The first time the other side is
    // already held compactly, both move into a record appended to store; false when it cannot
    // be had (the edge is then unchanged). A cost beyond the compact form's 24 bits is held as
    // 0xFFFFFF, still above kMaxSearchCost.
    bool Update(bool forward, uint32 cost, SSetlEdge* prev, TExtStore& store);
};
#pragma pack(pop)
static_assert(sizeof(SSetlEdge) == 20, "settled edges are packed into the hash table slots");
static_assert(sizeof(SSetlEdge::_SExtEdgeInf) == 30, "extended records are packed");

// What link settling hands on for one connection it follows.
struct SRutDjkConnInf {
    SSetlEdge* m_from;
    const DBReader::TLinkRoutingData* m_linkData;
    const DBReader::TLinkConnectedLinks* m_conn;
    SEdgeDirID m_toId;
    uint32 m_queueFlags;
};
