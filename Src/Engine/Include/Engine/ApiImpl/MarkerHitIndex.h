#pragma once
// A packed index over the areas of one collection's markers, for the hit test: which markers have
// an area that meets a rectangle, found without reaching every marker's core through its handle.
// A static R-tree built once from the areas as they stand (sorted along a Z-order curve, 16
// entries a node); it knows nothing of later edits, so its owner builds it again after any.
#include <Engine/ApiImpl/MarkerImpl.h>
#include <Platform/Alloc/MemMgr.h>
#include <Platform/Math/Envelope.h>
#include <Platform/STL/stl_deque.h>
#include <Platform/STL/stl_vector.h>

namespace qorImpl {

class CMarkerHitIndex : public pzAlloc {
public:
    // Indexes the areas of the markers that have a core. False without memory.
    bool Build(const pz::deque<CMarker>& markers);
    // The indexes of the markers whose area meets area (the closed test of pz::Envelope), from the
    // last to the first. False without memory, found then incomplete.
    bool Select(const pz::Envelope<int>& area, pz::vector<unsigned>& found) const;

private:
    struct TLeaf {
        pz::Envelope<int> box;
        unsigned index;
    };

    bool Collect(const pz::Envelope<int>& area, size_t level, size_t node, pz::vector<unsigned>& found) const;

    pz::vector<TLeaf> m_leaves;
    // The node boxes above the leaves, lowest level first; node j of a level covers entries
    // 16j .. 16j + 15 of the level below (the leaves below level 0). The last level has one node.
    pz::vector<pz::vector<pz::Envelope<int>>> m_levels;
};

} // namespace qorImpl
