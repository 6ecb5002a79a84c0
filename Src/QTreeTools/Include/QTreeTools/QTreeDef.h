#pragma once
// The map quadtree grid: 6 x 3 root tiles over the map domain, square tiles whose side is a
// whole number of map units at every level 0..17, columns counted eastwards from the western
// edge and rows northwards from the southern edge. A point on a border belongs to the tile east
// or north of it; tile ranges are half-open. All operations are integer arithmetic on the side
// table and allocate nothing.
#include <QTreeTools/QTreeIdOps.h>

#include <Platform/Math/Envelope.h>
#include <Platform/Math/Vectors/Vector2.h>
#include <Platform/Types.h>

namespace qttools {

class CQTDef {
public:
    // The domain in map units (1/3,200,000 degree): 180 degrees west to 180.0384 east, 90 south
    // to 90.0192 north, so that 192,020,480 = 1,465 x 2^17 divides into every level.
    static constexpr int Qtree_Left = -576000000;
    static constexpr int Qtree_Top = -288000000;
    static constexpr int Qtree_Right = 576122880;
    static constexpr int Qtree_Bottom = 288061440;
    static constexpr uint32 Qtree_TilesX = 6;
    static constexpr uint32 Qtree_TilesY = 3;
    static constexpr uint32 Qtree_Levels = 18;
    // The domain as an envelope, for code that runs after static initialisation; GetMapRect()
    // answers at any time.
    static const pz::Envelope<int> Qtree_Domain;

    // Fills the sides from the domain. Constant: the process-wide instance exists before any
    // static initialiser of any library runs.
    constexpr CQTDef() : m_Sides()
    {
        const uint32 width = uint32(Qtree_Right) - uint32(Qtree_Left);
        for (uint32 level = 0; level < Qtree_Levels; ++level)
            m_Sides[level] = width / (Qtree_TilesX << level);
    }

    // The tile side of a level 0..17, 0 beyond.
    constexpr uint32 GetTileSide(uint32 level) const { return level < Qtree_Levels ? m_Sides[level] : 0; }

    pz::Envelope<int> GetMapRect() const
    {
        return pz::Envelope<int>(Qtree_Left, Qtree_Top, Qtree_Right, Qtree_Bottom, false);
    }

    // The tile grid id of the tile holding the point at level 0..12 (-1 means 12); 0, which is no
    // tile, for any other level. Points outside the domain are not clamped.
    uint32 GetTileId(const pz::Vec2<int>& point, int level) const;
    // The envelope of a tile grid id; (0, 0, 0, 0) for a value without a marker.
    void GetTileEnvelope(uint32 id, pz::Envelope<int>& out) const;
    // The envelope of a tile by grid coordinates at level 0..17; (0, 0, 0, 0) beyond.
    void GetTileEnvelope(uint32 column, uint32 row, uint32 level, pz::Envelope<int>& out) const;
    // The half-open range (first column, first row, end column, end row) of the tiles of a level
    // that the area touches; (0, 0, 0, 0) when the area misses the domain or the level is not 0..17.
    void GetGridEnvelope(const pz::Envelope<int>& area, uint32 level, pz::Envelope<int>& out) const;
    // The map-unit envelope of a range of columns and rows; (0, 0, 0, 0) for a level beyond 17.
    void GetWgsEnvelope(const pz::Envelope<int>& grid, uint32 level, pz::Envelope<int>& out) const;
    // The 64-bit tile id of the tile holding the point at level 0..17; 0 for any other level.
    uint64 GetTileId64_Shifted(const pz::Vec2<int>& point, int level) const;
    // The envelope of a 64-bit tile id; (0, 0, 0, 0) when it has no marker or lies below level 17.
    void GetTileEnvelope64_Shifted(uint64 id, pz::Envelope<int>& out) const;
    void GetTileEnvelope64_Shifted(uint32 column, uint32 row, uint32 level, pz::Envelope<int>& out) const
    {
        GetTileEnvelope(column, row, level, out);
    }
    // The ancestor at a coarser level; the id itself when the level asked is not coarser.
    static uint32 GetParentTileId(uint32 id, uint32 level);

    // Calls fn(tile grid id, level) for every tile of a level 0..12 that the area touches, row by
    // row from the south-west, west to east within a row; nothing when the area misses the domain.
    template <class F> void CollectQtreeTiles(const pz::Envelope<int>& area, uint32 level, F fn) const
    {
        if (level > TTileIdOps::MaxLevel)
            return;
        pz::Envelope<int> range;
        GetGridEnvelope(area, level, range);
        const uint32 marker = TTileIdOps::Marker(level);
        for (uint32 row = uint32(range.top); row < uint32(range.bottom); ++row) {
            const uint32 rowPart = marker | (row << (level + 4));
            for (uint32 column = uint32(range.left); column < uint32(range.right); ++column)
                fn(rowPart | column, level);
        }
    }

private:
    // The column or row of a coordinate measured from the grid's origin, in unsigned arithmetic
    // (points outside the domain wrap rather than overflow).
    static uint32 Cell(int value, int origin, uint32 side) { return (uint32(value) - uint32(origin)) / side; }

    uint32 m_Sides[Qtree_Levels];
};

class CQTOps {
public:
    // The one grid every user reads; constant-initialised, so also valid inside other libraries'
    // static initialisers.
    static constexpr CQTDef m_QTDefs{};
};

} // namespace qttools
