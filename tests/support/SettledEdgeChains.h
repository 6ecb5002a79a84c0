#pragma once
// Settled edges made by hand in a real settled-edge table, as a search leaves them: a side's
// cost and predecessor per edge, the two-sided record once both sides reached an edge.
#include <Routing/Dijkstra/RutHashTable.h>

#include <gtest/gtest.h>

#include <cstdint>
#include <memory>

namespace qortest {

class SettledEdges {
public:
    // Opens the table as a search does; the platform must be running, as long as this lives.
    bool Open()
    {
        m_Table.m_initSize = 256;
        m_Table.m_loadFactor = 0.7;
        return m_Table.MoveToNextHT();
    }

    // A directed id of link n in a level-12 tile; forward: travelled first node to second.
    static SEdgeDirID Id(uint32 n, bool forward = true)
    {
        return {0x80000000u | 0x1234u, (n & 0x7FFFFFFFu) | (forward ? SEdgeDirID::kDirBit : 0u)};
    }
    // The predecessor marker that is not valid.
    static SSetlEdge* Invalid() { return reinterpret_cast<SSetlEdge*>(~uintptr_t(0)); }

    // The side reaches id at cost from prev (null: a waypoint entry).
    SSetlEdge* Reach(const SEdgeDirID& id, bool forward, uint32 cost, SSetlEdge* prev = nullptr)
    {
        bool found = false;
        SSetlEdge* e = m_Table.FindCreate(id, found);
        EXPECT_NE(e, nullptr);
        if (!e)
            return nullptr;
        if (!found)
            e->m_flags = 0;
        EXPECT_TRUE(e->Update(forward, cost, prev, m_Ext));
        return e;
    }
    // Both sides reached id; the link's own cost is counted once in the meet cost.
    SSetlEdge* Meet(const SEdgeDirID& id, uint32 costFwd, SSetlEdge* prevFwd, uint32 costBwd, SSetlEdge* prevBwd,
                    uint32 linkCost = 0)
    {
        Reach(id, true, costFwd, prevFwd);
        SSetlEdge* e = Reach(id, false, costBwd, prevBwd);
        if (e && (e->m_flags & kSetlExt))
            e->m_ext->m_linkCost = linkCost;
        return e;
    }
    // A chain of count edges of the side starting at link first (a waypoint entry), each link
    // costing step: the last edge.
    SSetlEdge* Chain(uint32 first, uint32 count, bool forward, uint32 step, SSetlEdge* prev = nullptr)
    {
        SSetlEdge* e = prev;
        uint32 cost = prev ? prev->GetCost(forward) : 0;
        for (uint32 i = 0; i < count; ++i) {
            cost += step;
            e = Reach(Id(first + i), forward, cost, e);
        }
        return e;
    }

    CRutHashTable m_Table;
    SSetlEdge::TExtStore m_Ext;
};

} // namespace qortest
