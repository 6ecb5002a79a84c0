#pragma once
// A decoded area of a tile: a polygon (land use, water, parks ...) with its triangulation, or a
// polyline. Its arrays come from the caller's allocator and belong to the consumer.
#include <Platform/Math/Envelope.h>
#include <Platform/Math/Vectors/Vector2.h>
#include <Platform/Types.h>

namespace DBReader {

// m_uiFlags: both bits are set together for an area with a name.
constexpr uint16 kAreaFlagHasName = 0x0003;
constexpr uint16 kAreaFlagNoTriangulation = 0x0004;

struct TDrawArea {
    uint16 m_uiFlags = 0;
    // A polygon's count includes its closing point (equal to the first).
    uint16 m_uiNumPoints = 0;
    // The name's offset in the tile's strings; left as it was when the area has no name.
    uint32 m_uiNameID = 0xFFFFFFFF;
    pz::Vec2<int>* m_pPoints = nullptr;
    // Three per triangle; null without a triangulation.
    uint16* m_pIndices = nullptr;
    uint32 m_uiNumIndices = 0;
    // All zero (empty) before reading; every decoded point extends it.
    pz::Envelope<int> m_Envelope;
    // The string tile of the area's name, set by the loader.
    uint32 m_uiTileID = 0xFFFFFFFF;
    uint16 m_uiType = 255;
};

} // namespace DBReader
