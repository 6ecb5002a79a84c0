#pragma once
// Rings for the polygon tilers' tests, fuzz seeds and benchmarks: points given in tile units of a
// level (so that edges can lie exactly on tile borders), tile-aligned squares, a keyhole around an
// uncovered hole, a C-shaped ring, and a country-size star-shaped ring of many points.
#include <QTreeTools/QTreeDef.h>

#include <Platform/Math/Vectors/Vector2.h>
#include <Platform/STL/stl_vector.h>

#include <cmath>
#include <initializer_list>
#include <vector>

namespace qortest {

using TRing = pz::vector<pz::Vec2<int>>;

// The point at (column, row) in tile units of the level: whole numbers lie on tile corners.
inline pz::Vec2<int> TilePoint(uint32 level, double column, double row)
{
    const double side = double(qttools::CQTOps::m_QTDefs.GetTileSide(level));
    return pz::Vec2<int>(qttools::CQTDef::Qtree_Left + int(std::llround(column * side)),
                         qttools::CQTDef::Qtree_Top + int(std::llround(row * side)));
}

// A closed ring through the given (column, row) pairs of the level, the first repeated at the end.
inline TRing RingAt(uint32 level, std::initializer_list<std::pair<double, double>> corners)
{
    TRing ring;
    for (const auto& c : corners)
        ring.push_back(TilePoint(level, c.first, c.second));
    ring.push_back(ring.front());
    return ring;
}

// The counter-clockwise rectangle [c0, c1] x [r0, r1] in tile units of the level.
inline TRing Rect(uint32 level, double c0, double r0, double c1, double r1)
{
    return RingAt(level, {{c0, r0}, {c1, r0}, {c1, r1}, {c0, r1}});
}

// The square [c0, c0 + 4] x [r0, r0 + 4] with the hole [c0 + h0, c0 + h1] x [r0 + h0, r0 + h1],
// joined to the outer ring by a cut of no width along the row r0 + h0 from the western edge:
// outer ring counter-clockwise, hole clockwise.
inline TRing Keyhole(uint32 level, double c0, double r0, double h0, double h1)
{
    return RingAt(level, {{c0, r0 + h0},
                          {c0, r0},
                          {c0 + 4, r0},
                          {c0 + 4, r0 + 4},
                          {c0, r0 + 4},
                          {c0, r0 + h0},
                          {c0 + h0, r0 + h0},
                          {c0 + h0, r0 + h1},
                          {c0 + h1, r0 + h1},
                          {c0 + h1, r0 + h0},
                          {c0 + h0, r0 + h0}});
}

// A C open to the east: the square [c0, c0 + 4] x [r0, r0 + 4] without [c0 + n0, c0 + 4] x
// [r0 + n0, r0 + n1].
inline TRing CShape(uint32 level, double c0, double r0, double n0, double n1)
{
    return RingAt(level, {{c0, r0},
                          {c0 + 4, r0},
                          {c0 + 4, r0 + n0},
                          {c0 + n0, r0 + n0},
                          {c0 + n0, r0 + n1},
                          {c0 + 4, r0 + n1},
                          {c0 + 4, r0 + 4},
                          {c0, r0 + 4}});
}

// A star-shaped ring of n points (closed, so n + 1 stored) around the centre, the radius wobbling
// around `radius` map units: concave everywhere at every scale, never self-crossing.
inline TRing CountryRing(pz::Vec2<int> centre, double radius, unsigned n)
{
    TRing ring;
    ring.reserve(n + 1);
    for (unsigned i = 0; i < n; ++i) {
        const double a = 2 * M_PI * i / n;
        const double r = radius * (1 + 0.25 * std::sin(7 * a) + 0.08 * std::sin(61 * a) + 0.02 * std::sin(997 * a));
        ring.push_back(pz::Vec2<int>(centre.x + int(r * std::cos(a)), centre.y + int(r * std::sin(a))));
    }
    ring.push_back(ring.front());
    return ring;
}

// n strips side by side from origin, each w wide and h high, neighbours sharing one border of
// m + 1 points that wobbles by up to 1.3 a: x = i w + a sin(y / 200,000 + i) + 0.3 a sin(y / 13,000).
// The rings are closed, counter-clockwise, on the C++ heap (so that they may outlive the platform).
inline std::vector<std::vector<pz::Vec2<int>>> StripPoints(pz::Vec2<int> origin, int n, double w, double h, double a,
                                                           int m)
{
    std::vector<std::vector<pz::Vec2<int>>> borders(static_cast<size_t>(n + 1)), strips;
    for (int i = 0; i <= n; ++i)
        for (int k = 0; k <= m; ++k) {
            const double y = h * k / m;
            const double x = i * w + (i == 0 || i == n ? 0 : a * std::sin(y / 2.0e5 + i) + 0.3 * a * std::sin(y / 1.3e4));
            borders[size_t(i)].push_back(pz::Vec2<int>(origin.x + int(x), origin.y + int(y)));
        }
    for (int i = 0; i < n; ++i) {
        std::vector<pz::Vec2<int>> ring(borders[size_t(i + 1)]);
        ring.insert(ring.end(), borders[size_t(i)].rbegin(), borders[size_t(i)].rend());
        ring.push_back(ring.front());
        strips.push_back(ring);
    }
    return strips;
}

} // namespace qortest
