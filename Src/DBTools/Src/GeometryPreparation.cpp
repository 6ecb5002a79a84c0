// Geometry preparation for link matching: duplicate removal and simplification, level-12 tile
// border crossings, and densifying by distance. None of them reads the map.
#include <DBTools/DBTools.h>

#include <QTreeTools/QTreeDef.h>
#include <QTreeTools/QTreeIdOps.h>

#include <Platform/Math/Geometry2D.h>

#include <cmath>
#include <cstdlib>

namespace {

typedef pz::Geometry2D<int> G2;
typedef pz::vector<pz::Vec2<int>> TPoints;

// The largest squared distance of points (i, v) from the segment i-v and its index; the first of
// equal deviations wins.
void Deviation(const TPoints& points, unsigned long i, unsigned long v, uint64& dmax, unsigned long& jmax)
{
    dmax = 0;
    jmax = i + 1;
    for (unsigned long j = i + 1; j < v; ++j) {
        const pz::Vec2<int> q = G2::SegmentPoint(points[i], points[v], points[j]);
        const uint64 d = G2::SquareDistance(points[j], q);
        if (d > dmax) {
            dmax = d;
            jmax = j;
        }
    }
}

// ---- Level-12 tile borders ----

constexpr uint32 kLevel = 12;

struct TTile {
    uint32 id = 0, column = 0, row = 0;
    pz::Envelope<int> env;
};

TTile TileAt(uint32 column, uint32 row)
{
    TTile t;
    t.id = qttools::TTileIdOps::BuildID(column, row, kLevel);
    t.column = column;
    t.row = row;
    qttools::CQTOps::m_QTDefs.GetTileEnvelope(column, row, kLevel, t.env);
    return t;
}

TTile TileOf(const pz::Vec2<int>& p)
{
    TTile t;
    t.id = qttools::CQTOps::m_QTDefs.GetTileId(p, int(kLevel));
    uint32 level = 0;
    qttools::TTileIdOps::UnbuildID(t.id, t.column, t.row, level);
    qttools::CQTOps::m_QTDefs.GetTileEnvelope(t.id, t.env);
    return t;
}

double RoundAway(double v)
{
    return v < 0 ? -std::floor(-v + 0.5) : std::floor(v + 0.5);
}

int ToInt(double v)
{
    // A crossing of a line far outside the domain: held at the int range rather than wrapped.
    const double r = RoundAway(v);
    return r <= -2147483648.0 ? INT32_MIN : r >= 2147483647.0 ? INT32_MAX : int(r);
}

// The crossing of the line prev-p with the vertical (column edge) or horizontal line at value;
// false when they do not cross.
bool Crossing(const pz::Vec2<int>& prev, const pz::Vec2<int>& p, bool vertical, int value, pz::Vec2<int>& out)
{
    const pz::Vec2<double> a(prev.x, prev.y), b(p.x, p.y);
    const pz::Vec2<double> c = vertical ? pz::Vec2<double>(value, 0.0) : pz::Vec2<double>(0.0, value);
    const pz::Vec2<double> d = vertical ? pz::Vec2<double>(value, 1.0) : pz::Vec2<double>(1.0, value);
    pz::Vec2<double> x;
    if (!pz::Geometry2D<double>::LinesIntersection(a, b, c, d, x))
        return false;
    out = pz::Vec2<int>(ToInt(x.x), ToInt(x.y));
    return true;
}

// Appends the crossings of prev-p on its way into p's tile; prev follows the last one appended.
class CCrossings {
public:
    CCrossings(TPoints& out, const pz::Vec2<int>& p) : m_Out(out), m_P(p) {}

    void Append(bool vertical, int value)
    {
        pz::Vec2<int> x;
        const pz::Vec2<int> prev = m_Out.back();
        if (Crossing(prev, m_P, vertical, value, x) && !(x == prev))
            m_Out.push_back(x);
    }
    // Crossing with the facing edge of tile (column, row) without appending it.
    bool Peek(const TTile& tile, bool vertical, bool towardLess, pz::Vec2<int>& x) const
    {
        const int value = vertical ? (towardLess ? tile.env.left : tile.env.right)
                                   : (towardLess ? tile.env.top : tile.env.bottom);
        return Crossing(m_Out.back(), m_P, vertical, value, x);
    }
    void Add(const pz::Vec2<int>& x)
    {
        if (!(x == m_Out.back()))
            m_Out.push_back(x);
    }

private:
    TPoints& m_Out;
    const pz::Vec2<int>& m_P;
};

// Steps from `from` toward `to` by one.
uint32 Toward(uint32 from, uint32 to)
{
    return to < from ? from - 1 : from + 1;
}

uint32 Gap(uint32 a, uint32 b)
{
    return a < b ? b - a : a - b;
}

} // namespace

void CDBTools::SimplifyGeometry(const pz::Vec2<int>* input, int count, pz::vector<pz::Vec2<int>>& output,
                                unsigned long* sqTolerance, pz::vector<unsigned long>* keptIndices)
{
    output.clear();
    for (int i = 0; i < count; ++i)
        if (i == 0 || !(input[i] == input[i - 1]))
            output.push_back(input[i]);
    if (!sqTolerance || !keptIndices || output.size() < 3)
        return;
    pz::vector<unsigned long>& kept = *keptIndices;
    kept.clear();
    kept.push_back(0);
    kept.push_back(output.size() - 1);
    if (kept.size() != 2)
        return;
    // The split points live in kept: a split is examined again from the same cursor, so the left
    // part of a span is settled before its right part.
    size_t u = 0;
    while (u + 1 < kept.size()) {
        const unsigned long i = kept[u], v = kept[u + 1];
        if (v == i + 1) {
            ++u;
            continue;
        }
        const uint64 chord = G2::SquareDistance(output[i], output[v]);
        uint64 dmax = 0;
        unsigned long jmax = 0;
        Deviation(output, i, v, dmax, jmax);
        // The chord test keeps a bend deeper than half its squared chord: a short spike survives.
        if (dmax <= *sqTolerance && chord >= 2 * dmax) {
            ++u;
            continue;
        }
        const size_t before = kept.size();
        kept.insert(kept.begin() + u + 1, jmax);
        // No room for the split: the span is accepted so that the loop still ends.
        if (kept.size() == before)
            ++u;
    }
    if (kept.size() < output.size()) {
        for (size_t k = 0; k < kept.size(); ++k)
            output[k] = output[kept[k]];
        output.truncate(kept.size());
    }
}

void CDBTools::InsertTileIntersections(pz::vector<pz::Vec2<int>>& input, pz::vector<pz::Vec2<int>>& output)
{
    if (input.size() < 2) {
        output = input;
        return;
    }
    output.clear();
    output.reserve(input.size());
    output.push_back(input[0]);
    if (output.empty())
        return;
    TTile cur = TileOf(input[0]);
    for (size_t n = 1; n < input.size(); ++n) {
        const pz::Vec2<int>& p = input[n];
        const TTile dest = TileOf(p);
        if (dest.id != cur.id) {
            CCrossings crossings(output, p);
            const bool west = dest.column < cur.column, south = dest.row < cur.row;
            if (dest.column == cur.column) {
                crossings.Append(false, south ? cur.env.top : cur.env.bottom);
                for (uint32 r = Toward(cur.row, dest.row); r != dest.row; r = Toward(r, dest.row)) {
                    const TTile t = TileAt(cur.column, r);
                    crossings.Append(false, south ? t.env.top : t.env.bottom);
                }
            } else if (dest.row == cur.row) {
                crossings.Append(true, west ? cur.env.left : cur.env.right);
                for (uint32 c = Toward(cur.column, dest.column); c != dest.column; c = Toward(c, dest.column)) {
                    const TTile t = TileAt(c, cur.row);
                    crossings.Append(true, west ? t.env.left : t.env.right);
                }
            } else {
                // The walk is bounded by the columns and rows between the two tiles, so that
                // rounding in the comparison cannot carry it past the destination.
                uint32 columns = Gap(cur.column, dest.column), rows = Gap(cur.row, dest.row);
                TTile walk = cur;
                while (columns > 0 || rows > 0) {
                    pz::Vec2<int> a, b;
                    const bool hasA = columns > 0 && crossings.Peek(walk, true, west, a);
                    const bool hasB = rows > 0 && crossings.Peek(walk, false, south, b);
                    bool stepColumn = false, stepRow = false;
                    if (hasA && hasB) {
                        const bool aFirst = west ? a.x > b.x : a.x < b.x;
                        stepColumn = aFirst || a.x == b.x;
                        stepRow = !aFirst;
                        crossings.Add(aFirst ? a : b);
                    } else if (hasB) {
                        stepRow = true;
                        crossings.Add(b);
                    } else if (hasA) {
                        stepColumn = true;
                        crossings.Add(a);
                    } else {
                        // No crossing left to compute: the bound still ends the walk.
                        stepColumn = columns > 0;
                        stepRow = !stepColumn;
                    }
                    uint32 column = walk.column, row = walk.row;
                    if (stepColumn && columns > 0) {
                        column = Toward(column, dest.column);
                        --columns;
                    }
                    if (stepRow && rows > 0) {
                        row = Toward(row, dest.row);
                        --rows;
                    }
                    walk = TileAt(column, row);
                }
            }
        }
        output.push_back(p);
        cur = dest;
    }
    size_t kept = 1;
    for (size_t k = 1; k < output.size(); ++k)
        if (!(output[k] == output[kept - 1]))
            output[kept++] = output[k];
    output.truncate(kept);
}

void CDBTools::InsertSamplePoints(pz::vector<pz::Vec2<int>>& points, double spacing)
{
    // A spacing that is not positive (or not a number) would divide into nothing useful.
    if (points.size() < 2 || !(spacing > 0.0))
        return;
    pz::vector<pz::Vec2<int>> inserted;
    // From the last segment back: an insertion does not move the segments still to be done.
    for (size_t i = points.size() - 1; i > 0; --i) {
        const pz::Vec2<int> a = points[i - 1], b = points[i];
        const double e = RoundAway(CWGS84Utils::EarthDistFromWGS(a, b) / spacing);
        // Not a number compares false: nothing inserted.
        if (!(e >= 1.0) || e > double(UINT32_MAX))
            continue;
        const uint32 count = uint32(e);
        inserted.clear();
        inserted.reserve(count);
        // Without room for all of them a tiny spacing would retry billions of failing appends.
        if (inserted.capacity() < count)
            continue;
        for (uint32 k = 1; k <= count; ++k)
            inserted.push_back(G2::SegmentPoint(a, b, float(double(k) / (e + 1.0))));
        points.insert(points.begin() + i, inserted.begin(), inserted.end());
    }
}
