#pragma once
// What the two outside tiling schemes (slippy and WGS 2x1) share: a constant table of tile sides
// in doubles that halve at each level, tiles named by (column, row, level) with rows counted
// southwards from the northern edge, half-open tile ranges with a rounding tolerance on the
// eastern and southern edges, and the search for the level that suits an area.
#include <Platform/Math/Envelope.h>
#include <Platform/Types.h>

#include <cmath>

namespace qttools {

// A level and the tile range (first column, first row, end column, end row) of that level.
struct TSchemeGridRange {
    uint32 level = 0;
    pz::Envelope<int> range;
};

// The side table of a scheme: side[L] = side[0] / 2^L, exact in doubles.
template <uint32 NLevels> struct TSchemeSides {
    static constexpr uint32 Qtree_Levels = NLevels;

    explicit constexpr TSchemeSides(double side0) : m_Sides()
    {
        double side = side0;
        for (uint32 level = 0; level < NLevels; ++level, side /= 2)
            m_Sides[level] = side;
    }
    // The side of a level; 0 beyond the table.
    constexpr double GetTileSide(uint32 level) const { return level < NLevels ? m_Sides[level] : 0.0; }

    double m_Sides[NLevels];
};

// Operations over a definition TDef, which gives Qtree_Levels, Qtree_West, Qtree_North,
// Qtree_Tolerance and GetTileSide.
template <class TDef> class TQTOpsScheme {
public:
    // The one instance of the definition, constant-initialised.
    static constexpr TDef m_QTDefs{};

    // (left, south, right, north) of a tile; the empty envelope for a level beyond the table.
    static pz::Envelope<double> GetTileEnvelope(uint32 column, uint32 row, uint32 level)
    {
        if (level >= TDef::Qtree_Levels)
            return pz::Envelope<double>();
        const double s = m_QTDefs.GetTileSide(level);
        const double left = TDef::Qtree_West + column * s;
        const double north = TDef::Qtree_North - row * s;
        return pz::Envelope<double>(left, north - s, left + s, north, false);
    }

    // The tiles of a level under the area (left, south, right, north), not clamped to the domain;
    // an eastern or southern edge less than the tolerance past a border does not pull in the tile
    // beyond it. (0, 0, 0, 0) for a level beyond the table.
    static pz::Envelope<int> GetGridEnvelope(const pz::Envelope<double>& area, uint32 level)
    {
        if (level >= TDef::Qtree_Levels)
            return pz::Envelope<int>();
        const double s = m_QTDefs.GetTileSide(level);
        const double t = TDef::Qtree_Tolerance;
        return pz::Envelope<int>(Index((area.left - TDef::Qtree_West) / s, 0),
                                 Index((TDef::Qtree_North - area.bottom) / s, 0),
                                 Index((area.right - TDef::Qtree_West - t) / s, 1),
                                 Index((TDef::Qtree_North - area.top - t) / s, 1), false);
    }

protected:
    // The number of levels whose side is greater than the area's smaller extent (a NaN extent
    // counts no level).
    static uint32 CountLargerSides(const pz::Envelope<double>& area)
    {
        const double w = std::fabs(area.right - area.left), h = std::fabs(area.bottom - area.top);
        const double m = w < h ? w : h;
        uint32 lo = 0, hi = TDef::Qtree_Levels;
        while (lo < hi) {
            const uint32 mid = (lo + hi) / 2;
            if (m_QTDefs.GetTileSide(mid) > m)
                lo = mid + 1;
            else
                hi = mid;
        }
        return lo;
    }

    static TSchemeGridRange Range(const pz::Envelope<double>& area, uint32 level)
    {
        TSchemeGridRange out;
        out.level = level;
        out.range = GetGridEnvelope(area, level);
        return out;
    }

private:
    // Truncated towards zero, plus the step; saturated where a plain cast would be undefined (NaN
    // gives the step). The cast truncates by itself, without a call into the maths library.
    static int Index(double v, int step)
    {
        if (v > -2147483649.0 && v < 2147483648.0) {
            const int64 i = int64(int(v)) + step;
            return i > 2147483647 ? 2147483647 : int(i);
        }
        if (v != v)
            return step;
        return v > 0 ? 2147483647 : -2147483647 - 1;
    }
};

} // namespace qttools
