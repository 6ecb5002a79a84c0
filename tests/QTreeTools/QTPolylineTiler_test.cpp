/*
 * Checks how a polyline is cut into pieces, one per stretch inside a tile. ClipPolylineToTiles
 * follows the points in order; the point where a border is crossed ends one piece and starts the
 * next, with its value interpolated if values are given. The pieces therefore come in travel
 * order, and a tile entered twice appears twice. Cut sends the output of each call into the
 * fixture's m_Out, so a test looks at the pieces of its latest call. Fixed cases cover corners,
 * borders, cancelling and refused memory, and random lines check the chain as a whole.
 */
#include <QTreeTools/QTPolylineTiler.h>

#include "support/CaptureLog.h"
#include "support/PlatformFixture.h"
#include "support/QTreeTestSupport.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <ostream>
#include <random>
#include <vector>

namespace {
namespace QTPolylineTiler_test {

namespace {

using qttools::CQTOps;
using qttools::CQTPolylineTiler;
using qttools::TPointsPolyline;
using qttools::TTileIdOps;
using qttools::TTilePolylines;
using Pt = pz::Vec2<int>;

constexpr int kSide = 46880; // level 12

// A point given in level-12 tile units: P(100.5, 100.25) is the middle of the western half of
// the tile at column 100, row 100.
Pt P(double column, double row)
{
    // The domain starts at (-576000000, -288000000) and rows grow northwards. Column 100.5 gives
    // 100.5 * 46880 = 4711440, so x = -571288560.
    return Pt(-576000000 + int(column * kSide), -288000000 + int(row * kSide));
}

uint32 Id(uint32 column, uint32 row)
{
    return TTileIdOps::BuildID(column, row, 12);
}

TPointsPolyline Line(std::initializer_list<Pt> pts)
{
    TPointsPolyline out;
    for (const Pt& p : pts)
        out.push_back(p);
    return out;
}

std::vector<uint32> Ids(const TTilePolylines& pieces)
{
    std::vector<uint32> ids;
    for (const auto& p : pieces)
        ids.push_back(p.m_TileId);
    return ids;
}

std::vector<Pt> Points(const qttools::TTilePolyline& piece)
{
    return std::vector<Pt>(piece.m_Points.begin(), piece.m_Points.end());
}

class PolylineTiler : public qortest::PlatformTest {
protected:
    // The pieces go back to the platform's heap before it stops.
    void TearDown() override
    {
        m_Out = TTilePolylines();
        PlatformTest::TearDown();
    }
    bool Cut(const TPointsPolyline& pts, uint32 level = 12, const pz::vector<float>* values = nullptr,
             pz::function<bool> cancel = pz::function<bool>())
    {
        return CQTPolylineTiler::ClipPolylineToTiles(pts, m_Out, values, level, cancel);
    }
    TTilePolylines m_Out;
};

TEST_F(PolylineTiler, PiecesFollowTheTilesInTravelOrder)
{
    // In the third case the line rises 1.6 rows over 2.8 columns: it enters column 101 at row
    // 100.71 and row 101 at column 101.5, which fixes the order of the four tiles. A line through
    // a corner goes straight to the diagonal tile, without a piece in either side tile. Checks
    // below pick cases 0 and 5 by index, so new cases belong after them.
    struct Case {
        const char* what;
        TPointsPolyline line;
        std::vector<uint32> ids;
    } const cases[] = {
        {"inside one tile", Line({P(100.2, 100.2), P(100.5, 100.7), P(100.8, 100.3)}), {Id(100, 100)}},
        {"into the eastern neighbour", Line({P(100.5, 100.5), P(101.5, 100.25)}), {Id(100, 100), Id(101, 100)}},
        {"three columns and two rows", Line({P(100.1, 100.2), P(102.9, 101.8)}),
         {Id(100, 100), Id(101, 100), Id(101, 101), Id(102, 101)}},
        {"the same backwards", Line({P(102.9, 101.8), P(100.1, 100.2)}),
         {Id(102, 101), Id(101, 101), Id(101, 100), Id(100, 100)}},
        {"south across two rows", Line({P(100.5, 102.5), P(100.6, 100.5)}), {Id(100, 102), Id(100, 101), Id(100, 100)}},
        {"through a corner north-east", Line({P(100.5, 100.5), P(101.5, 101.5)}), {Id(100, 100), Id(101, 101)}},
        {"through a corner south-west", Line({P(101.5, 101.5), P(100.5, 100.5)}), {Id(101, 101), Id(100, 100)}},
        {"through a corner north-west", Line({P(101.5, 100.5), P(100.5, 101.5)}), {Id(101, 100), Id(100, 101)}},
        {"back into a tile", Line({P(100.5, 100.5), P(101.5, 100.5), P(100.5, 100.6)}),
         {Id(100, 100), Id(101, 100), Id(100, 100)}},
    };
    for (const Case& c : cases) {
        EXPECT_TRUE(Cut(c.line)) << c.what;
        EXPECT_EQ(Ids(m_Out), c.ids) << c.what;
    }
    // the one tile keeps every point
    ASSERT_TRUE(Cut(cases[0].line));
    EXPECT_EQ(Points(m_Out[0]), std::vector<Pt>(cases[0].line.begin(), cases[0].line.end()));
    // the corner itself is the crossing
    ASSERT_TRUE(Cut(cases[5].line));
    EXPECT_EQ(Points(m_Out[0]), (std::vector<Pt>{P(100.5, 100.5), P(101, 101)}));
    EXPECT_EQ(Points(m_Out[1]), (std::vector<Pt>{P(101, 101), P(101.5, 101.5)}));
}

TEST_F(PolylineTiler, CrossingIsSharedAndItsValueInterpolated)
{
    // Halfway in x lies halfway in y: the crossing is exact.
    const TPointsPolyline line = Line({P(100.5, 100.5), P(101.5, 100.25)});
    pz::vector<float> values;
    values.push_back(1.0f);
    values.push_back(3.0f);
    ASSERT_TRUE(Cut(line, 12, &values));
    ASSERT_EQ(m_Out.size(), 2u);
    const Pt x = P(101, 100.375);
    EXPECT_EQ(Points(m_Out[0]), (std::vector<Pt>{line[0], x}));
    EXPECT_EQ(Points(m_Out[1]), (std::vector<Pt>{x, line[1]}));
    ASSERT_EQ(m_Out[0].m_Values.size(), 2u);
    ASSERT_EQ(m_Out[1].m_Values.size(), 2u);
    EXPECT_FLOAT_EQ(m_Out[0].m_Values[0], 1.0f);
    EXPECT_FLOAT_EQ(m_Out[0].m_Values[1], 2.0f);
    EXPECT_FLOAT_EQ(m_Out[1].m_Values[0], 2.0f);
    EXPECT_FLOAT_EQ(m_Out[1].m_Values[1], 3.0f);
    // without values the pieces carry none
    ASSERT_TRUE(Cut(line));
    EXPECT_TRUE(m_Out[0].m_Values.empty());
}

TEST_F(PolylineTiler, EndingOnABorderOrCornerStopsInThatTile)
{
    // A border belongs to the tile east or north of it, so the corner (101, 101) is in tile (101,
    // 101). Coming from the south-west, the line ends in a tile it only touches; from the
    // north-east it never leaves that tile and yields one piece.
    struct Case {
        const char* what;
        Pt from, to;
        std::vector<uint32> ids;
    } const cases[] = {
        {"on a column border", P(100.5, 100.5), P(101, 100.5), {Id(100, 100), Id(101, 100)}},
        {"on a corner from the south-west", P(100.5, 100.5), P(101, 101), {Id(100, 100), Id(101, 101)}},
        {"on a corner from the south-east", P(101.5, 100.5), P(101, 101), {Id(101, 100), Id(101, 101)}},
        {"on a corner from the north-west", P(100.5, 101.5), P(101, 101), {Id(100, 101), Id(101, 101)}},
        {"on a corner from the north-east", P(101.5, 101.5), P(101, 101), {Id(101, 101)}},
    };
    for (const Case& c : cases) {
        ASSERT_TRUE(Cut(Line({c.from, c.to}))) << c.what;
        EXPECT_EQ(Ids(m_Out), c.ids) << c.what;
        // the last piece is the end point twice when the polyline ends on the border it crossed
        if (c.ids.size() == 2) {
            EXPECT_EQ(Points(m_Out.back()), (std::vector<Pt>{c.to, c.to})) << c.what;
        }
    }

    // From far away, with slopes whose crossings are rounded, the walk still ends in the end
    // point's tile and stays within the columns and rows between the two ends.
    std::mt19937 gen(21);
    std::uniform_real_distribution<double> offset(-6.0, 6.0);
    for (int i = 0; i < 2000; ++i) {
        const Pt to = P(200, 150);
        const Pt from(to.x + int(offset(gen) * kSide), to.y + int(offset(gen) * kSide));
        ASSERT_TRUE(Cut(Line({from, to})));
        const uint32 last = CQTOps::m_QTDefs.GetTileId(to, 12);
        ASSERT_EQ(m_Out.back().m_TileId, last);
        const uint32 first = CQTOps::m_QTDefs.GetTileId(from, 12);
        for (const auto& piece : m_Out) {
            // In a level-12 id the column is the low 16 bits and the row the 14 bits above; the
            // mask drops what lies higher.
            const uint32 c = piece.m_TileId & 0xFFFF, r = (piece.m_TileId >> 16) & 0x3FFF;
            ASSERT_LE(c, std::max(first & 0xFFFF, 200u));
            ASSERT_GE(c, std::min(first & 0xFFFF, 200u));
            ASSERT_LE(r, std::max((first >> 16) & 0x3FFF, 150u));
            ASSERT_GE(r, std::min((first >> 16) & 0x3FFF, 150u));
        }
    }
}

TEST_F(PolylineTiler, CancelIsAskedBeforeEachFurtherCrossing)
{
    // Two segments each crossing two borders: one question each.
    int asked = 0;
    // The first crossing of a segment is made without asking, so two borders per segment mean one
    // question per segment. Four crossings in all make five pieces.
    ASSERT_TRUE(Cut(Line({P(100.5, 100.5), P(102.5, 100.5), P(102.5, 102.5)}), 12, nullptr, [&]() {
        ++asked;
        return false;
    }));
    EXPECT_EQ(asked, 2);
    EXPECT_EQ(m_Out.size(), 5u);

    // Three crossings, cancelled at the second question: the two pieces emitted stay.
    asked = 0;
    // The questions come before the second and the third crossing. The true answer to the second
    // one stops the walk ahead of the third crossing, so tiles 100 and 101 are out and 102 is not.
    // Cut returns false but, unlike with refused input, keeps what it emitted.
    EXPECT_FALSE(Cut(Line({P(100.5, 100.5), P(103.5, 100.5)}), 12, nullptr, [&]() { return ++asked == 2; }));
    EXPECT_EQ(asked, 2);
    EXPECT_EQ(Ids(m_Out), (std::vector<uint32>{Id(100, 100), Id(101, 100)}));
}

TEST_F(PolylineTiler, RepeatedEndPointsOfLongerPiecesAreDropped)
{
    // Trimming applies from three points on: two equal points stay a piece, while three equal ones
    // leave no piece at all. That is still a success, so a true return does not promise output.
    const Pt a = P(100.2, 100.2), b = P(100.5, 100.5), c = P(100.7, 100.4);
    struct Case {
        const char* what;
        TPointsPolyline line;
        std::vector<std::vector<Pt>> pieces;
    } const cases[] = {
        {"two equal points stay", Line({a, a}), {{a, a}}},
        {"repeated first of three", Line({a, a, b}), {{a, b}}},
        {"repeated last of three", Line({a, b, b}), {{a, b}}},
        {"repeated inside stays", Line({a, b, b, c}), {{a, b, b, c}}},
        {"three equal points leave nothing", Line({a, a, a}), {}},
    };
    for (const Case& k : cases) {
        pz::vector<float> values;
        for (size_t i = 0; i < k.line.size(); ++i)
            values.push_back(float(i));
        EXPECT_TRUE(Cut(k.line, 12, &values)) << k.what;
        ASSERT_EQ(m_Out.size(), k.pieces.size()) << k.what;
        for (size_t i = 0; i < m_Out.size(); ++i) {
            EXPECT_EQ(Points(m_Out[i]), k.pieces[i]) << k.what;
            EXPECT_EQ(m_Out[i].m_Values.size(), m_Out[i].m_Points.size()) << k.what;
        }
    }
    // the value that goes is the dropped point's
    ASSERT_TRUE(Cut(cases[1].line, 12, nullptr));
    // For a, a, b the values 5, 6, 7 show which of the equal points went: the piece starts with 6,
    // so the first a was dropped and the second kept.
    pz::vector<float> values;
    for (float v : {5.0f, 6.0f, 7.0f})
        values.push_back(v);
    ASSERT_TRUE(Cut(cases[1].line, 12, &values));
    EXPECT_FLOAT_EQ(m_Out[0].m_Values[0], 6.0f);
}

TEST_F(PolylineTiler, RefusedInputsLeaveNothing)
{
    pz::vector<float> one;
    one.push_back(1.0f);
    // 576122880 is -576000000 + 24576 * 46880, the eastern border of level-12 column 24575, and
    // -288000001 is one unit south of row 0. One value for two points is refused instead of being
    // filled up.
    struct Case {
        const char* what;
        TPointsPolyline line;
        uint32 level;
        const pz::vector<float>* values;
    } const cases[] = {
        {"one point", Line({P(100.5, 100.5)}), 12, nullptr},
        {"no point", TPointsPolyline(), 12, nullptr},
        {"level beyond the 32-bit form", Line({P(100.5, 100.5), P(101.5, 100.5)}), 13, nullptr},
        {"a value short", Line({P(100.5, 100.5), P(101.5, 100.5)}), 12, &one},
        {"east of the domain", Line({P(100.5, 100.5), Pt(576122880, 0)}), 12, nullptr},
        {"south of the domain", Line({Pt(0, -288000001), P(100.5, 100.5)}), 0, nullptr},
    };
    for (const Case& c : cases) {
        // A good cut fills m_Out first, so an empty output afterwards proves that a refused call
        // clears the old pieces.
        ASSERT_TRUE(Cut(Line({P(1.5, 1.5), P(2.5, 2.5)})));
        EXPECT_FALSE(Cut(c.line, c.level, c.values)) << c.what;
        EXPECT_TRUE(m_Out.empty()) << c.what;
    }
}

TEST_F(PolylineTiler, RefusedAllocationIsNoSuccess)
{
    const TPointsPolyline line = Line({P(100.5, 100.5), P(101.5, 100.5)});
    qortest::ScopedCaptureLog log;
    {
        // The first piece loses its first point: one point is left, which makes no piece.
        qortest::ScopedHeapFaults faults(qortest::ScopedHeapFaults::Kth(1));
        EXPECT_FALSE(Cut(line));
        EXPECT_EQ(faults.Refused(), 1u);
    }
    EXPECT_EQ(log.Matching("nSize >= 3").size(), 1u);
    // Losing the first piece does not end the walk: the second one, in tile 101, is still emitted,
    // and only the return value tells that the output is incomplete.
    EXPECT_EQ(Ids(m_Out), (std::vector<uint32>{Id(101, 100)}));
    {
        qortest::ScopedHeapFaults faults(qortest::ScopedHeapFaults::AtLeast(1));
        EXPECT_FALSE(Cut(line));
        EXPECT_GT(faults.Refused(), 0u);
    }
    EXPECT_TRUE(m_Out.empty());
    ASSERT_TRUE(Cut(Line({P(100.5, 100.5), P(101.5, 100.5)})));
    EXPECT_EQ(m_Out.size(), 2u);
}

TEST_F(PolylineTiler, RandomPolylinesChainThroughNeighbouringTiles)
{
    std::mt19937 gen(33);
    for (uint32 level : {0u, 4u, 9u, 12u}) {
        const int s = int(CQTOps::m_QTDefs.GetTileSide(level));
        std::uniform_int_distribution<int> xs(-576000000, 576000000), ys(-288000000, 288000000);
        // The widest step, three level-0 tiles, is 576061440; added to the largest coordinate it
        // gives 1152061440, so the sum stays within int before the clamp.
        std::uniform_int_distribution<int> step(-3 * s, 3 * s);
        for (int run = 0; run < 200; ++run) {
            TPointsPolyline line;
            pz::vector<float> values;
            Pt p(xs(gen), ys(gen));
            // distinct consecutive points: a repeated one may be dropped by the emit rules
            while (line.size() < 6) {
                // Clamping to the domain can put p back on the previous point, so a repeat is
                // skipped and a new one drawn. The value of each point is its index, 0 to 5, which
                // bounds the interpolated values below.
                if (line.empty() || !(line[line.size() - 1] == p)) {
                    line.push_back(p);
                    values.push_back(float(line.size() - 1));
                }
                p = Pt(std::min(std::max(p.x + step(gen), -576000000), 576000000),
                       std::min(std::max(p.y + step(gen), -288000000), 288000000));
            }
            ASSERT_TRUE(Cut(line, level, &values));
            ASSERT_FALSE(m_Out.empty());
            EXPECT_EQ(m_Out.front().m_Points[0], line[0]);
            EXPECT_EQ(m_Out.front().m_TileId, CQTOps::m_QTDefs.GetTileId(line[0], int(level)));
            EXPECT_EQ(m_Out.back().m_Points[m_Out.back().m_Points.size() - 1], line[line.size() - 1]);
            EXPECT_EQ(m_Out.back().m_TileId, CQTOps::m_QTDefs.GetTileId(line[line.size() - 1], int(level)));
            uint32 seenInput = 0;
            for (size_t k = 0; k < m_Out.size(); ++k) {
                const auto& piece = m_Out[k];
                ASSERT_GE(piece.m_Points.size(), 2u);
                ASSERT_EQ(piece.m_Values.size(), piece.m_Points.size());
                pz::Envelope<int> box;
                CQTOps::m_QTDefs.GetTileEnvelope(piece.m_TileId, box);
                box.Inflate(1, 1); // a crossing is truncated to whole units
                for (size_t j = 0; j < piece.m_Points.size(); ++j) {
                    const Pt& q = piece.m_Points[j];
                    ASSERT_TRUE(box.Contain(pz::Envelope<int>(q.x, q.y, q.x, q.y, false)))
                        << "level " << level << " piece " << k;
                    ASSERT_GE(piece.m_Values[j], 0.0f);
                    ASSERT_LE(piece.m_Values[j], 5.0f);
                    // Crossings lie between the input points, so the input is matched as a
                    // subsequence: the counter moves on only at the next expected point and ends
                    // at 6 if none was lost or swapped.
                    if (seenInput < line.size() && q == line[seenInput])
                        ++seenInput;
                }
                if (k > 0) {
                    const auto& prev = m_Out[k - 1];
                    ASSERT_EQ(prev.m_Points[prev.m_Points.size() - 1], piece.m_Points[0]);
                    // The shift binds tighter than &, so the column mask is 0xFFFF >> (12 -
                    // level): 16 bits at level 12, 4 bits at level 0. The row starts right above
                    // it, at bit level + 4, and Marker(level) - 1 strips the marker from the top.
                    const int dc = int(piece.m_TileId & 0xFFFF >> (12 - level)) -
                                   int(prev.m_TileId & 0xFFFF >> (12 - level));
                    const int dr = int((piece.m_TileId & (TTileIdOps::Marker(level) - 1)) >> (level + 4)) -
                                   int((prev.m_TileId & (TTileIdOps::Marker(level) - 1)) >> (level + 4));
                    ASSERT_LE(std::abs(dc), 1);
                    ASSERT_LE(std::abs(dr), 1);
                    // A step may be diagonal, through a corner, but two successive pieces must not
                    // name the same tile.
                    ASSERT_NE(dc != 0 || dr != 0, false);
                }
            }
            EXPECT_EQ(seenInput, line.size()); // every input point, in order
        }
    }
}

} // namespace

} // namespace QTPolylineTiler_test
} // namespace
