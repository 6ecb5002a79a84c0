#pragma once
// A decoded building of a tile: its bounding box and, for outline buildings, the closed outline
// relative to the box's (left, top) corner, an optional triangulation and the edges that the
// outline drawing skips. The arrays come from the caller's allocator and belong to its owner.
#include <Platform/Math/Envelope.h>
#include <Platform/Math/Vectors/Vector2.h>
#include <Platform/Types.h>

namespace DBReader {

struct TDrawBuilding {
    virtual ~TDrawBuilding() = default;

    pz::Envelope<int> m_rcBoundingBox;
};

struct TOutlineDrawBuilding : TDrawBuilding {
    // The closing vertex (equal to the first) counts.
    pz::Vec2<int>* m_pVertices = nullptr;
    uint16 m_unVerticesCount = 0;
    // Three per triangle, each 2 x vertex index + 1; null without a triangulation.
    uint16* m_pIndices = nullptr;
    uint16 m_unIndicesCount = 0;
    uint32 m_uiAltitude = 0;
    // Pairs of edge numbers drawn once (computed maps) or the list as stored; null without one.
    uint16* m_pEdgeSkips = nullptr;
    uint16 m_unEdgeSkipsCount = 0;
};

// The altitude every decoded building gets: none stored.
constexpr uint32 kBuildingNoAltitude = 0x80808080;

} // namespace DBReader
