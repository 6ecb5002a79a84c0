/*
 * Merges tiled polygons and checks which polygon becomes the owner of each tile. Most tests build
 * tiler results by hand with Result, pass them to MergeResults and compare the rows as text made
 * by Owners; one puts candidates for a single tile straight to the group parser, which picks by
 * area, whole cover and id. Later tests tile real rectangles and strips, and for the strips the
 * shares are computed again with the clipper to confirm the owners. The last one covers input that
 * must be turned down with a logged error.
 */
#include <QTreeTools/QTPolygonMerge.h>
#include <QTreeTools/QTPolygonTiler.h>

#include "support/CaptureLog.h"
#include "support/PlatformFixture.h"
#include "support/QTreePolygons.h"
#include "support/QTreeTestSupport.h"

#include <Platform/Math/Geometry2D.h>

#include <gtest/gtest.h>

#include <algorithm>

#include <string>
#include <vector>

namespace {
namespace QTPolygonMerge_test {

namespace {

using namespace qttools;
using qortest::TRing;
using Pt = pz::Vec2<int>;
using TResults = pz::vector<pz::shared_ptr<CQTPolygonTilerResult>>;

// Side of a level-12 tile in map units; LevelTwelveTileAreaDoesNotOverflow compares its square
// with what GetTileSide gives.
constexpr int kSide12 = 46880;

// A closed rectangle of the given share of a level-12 tile's area (the full height, part of the
// width); share 0 gives a ring without area.
TRing Piece(double share)
{
    // The fraction is cut off: a share of 0.5 gives a width of 23440, exactly half, and 0.4999
    // gives 23435.
    const int w = int(kSide12 * share);
    TRing ring;
    // The first point is repeated to close the ring. The piece lies at the origin whatever tile it
    // is used for, since these tests depend on its area and not on its place.
    for (const Pt& p : {Pt(0, 0), Pt(w, 0), Pt(w, kSide12), Pt(0, kSide12), Pt(0, 0)})
        ring.push_back(p);
    return ring;
}

struct HandTile {
    int x;
    double share; // < 0: no piece (the tile lies wholly inside)
    // Settles whether the columns after this tile lie inside the polygon: with eTileNone at 2 and
    // the next tile at 8, columns 3 to 7 are inside; with eTileExit at 2 they are not.
    ETileType type;
};

pz::shared_ptr<CQTPolygonTilerResult> Result(uint32 id, uint32 level, int y, std::initializer_list<HandTile> tiles)
{
    auto result = pz::make_shared<CQTPolygonTilerResult>();
    result->m_id = id;
    result->m_level = level;
    for (const HandTile& t : tiles) {
        const TRing piece = t.share < 0 ? TRing() : Piece(t.share);
        // The row comes before the column here, the reverse of the usual x, y.
        result->AddTile(y, t.x, piece.data(), int(piece.size()));
        // AddTile takes no type, so it is set afterwards on the tile just added, the last one of
        // its row.
        result->GetLinesRef().find(y)->second.GetTilesRef().back().SetType(t.type);
    }
    return result;
}

TResults List(std::initializer_list<pz::shared_ptr<CQTPolygonTilerResult>> results)
{
    TResults list;
    for (const auto& r : results)
        list.push_back(r);
    return list;
}

// "row: owner/column ..." per merged line.
std::string Owners(const pz::map<int, CQTMergedScanLine>& merged)
{
    std::string out;
    for (auto line = merged.begin(); line != merged.end(); ++line) {
        out += std::to_string(line->first) + ":";
        // The pair holds the id of the owning result and the tile's column.
        for (const auto& owner : line->second.m_tileOwners)
            out += " " + std::to_string(owner.first) + "/" + std::to_string(owner.second);
        out += "; ";
    }
    return out;
}

TQTSpecificTile Candidate(uint32 id, double share)
{
    TQTSpecificTile c;
    c.m_id = id;
    c.m_tile = CQTClientTile(4);
    // A tile left without a polygon stands for a whole cover.
    if (share >= 0) {
        const TRing piece = Piece(share);
        c.m_tile.SetPolygon(piece.data(), int(piece.size()));
    }
    return c;
}

class MergeResults : public qortest::PlatformTest {
protected:
    // Used for merging; the tests that tile real polygons set up a tiler of their own with a
    // target level.
    CQTPolygonTiler m_Tiler;
};

TEST_F(MergeResults, FewerThanTwoResultsGiveNothing)
{
    EXPECT_TRUE(m_Tiler.MergeResults(TResults()).empty());
    // A single result gives nothing even though it has boundary tiles.
    EXPECT_TRUE(m_Tiler.MergeResults(List({Result(1, 12, 5, {{2, 0.5, eTileNone}, {8, 0.5, eTileExit}})})).empty());
}

TEST_F(MergeResults, RowsOfOneResultListItsBoundaryTilesOnly)
{
    // Columns 3 to 7 are inside A, but A is alone in row 10, so they are not listed. Rows that
    // several results share are treated differently, as the next test shows.
    const auto a = Result(1, 12, 10, {{2, 0.5, eTileNone}, {8, 0.5, eTileExit}});
    const auto b = Result(2, 12, 11, {{5, 0.5, eTileEntryExit}});
    const auto merged = m_Tiler.MergeResults(List({a, b}));
    EXPECT_EQ("10: 1/2 1/8; 11: 2/5; ", Owners(merged));
    const CQTMergedScanLine& row = merged.find(10)->second;
    EXPECT_EQ(2, row.m_minX);
    EXPECT_EQ(8, row.m_maxX);
    ASSERT_EQ(1u, row.m_results.size());
    // The row refers to the very object that was passed in, not to a copy.
    EXPECT_EQ(a.get(), row.m_results[0].get());
}

TEST_F(MergeResults, SharedRowsListEveryColumnBetweenTheOutermostBoundaryTiles)
{
    struct Case {
        const char* what;
        // The shares of tile 8, the one tile in which both results have a piece.
        double aShare, bShare;
        const char* owners;
    } const cases[] = {
        {"B's piece larger", 0.3, 0.6, "5: 1/2 1/3 1/4 1/5 1/6 1/7 2/8; "},
        {"A's piece larger", 0.6, 0.3, "5: 1/2 1/3 1/4 1/5 1/6 1/7 1/8; "},
        {"equal pieces go to the first result", 0.4, 0.4, "5: 1/2 1/3 1/4 1/5 1/6 1/7 1/8; "},
    };
    // In row 5 columns 3 to 7 are wholly A's, so just tile 8 is disputed: with 0.3 against 0.6 it
    // goes to B, giving "1/7 2/8".
    for (const Case& c : cases) {
        // A: boundary tiles 2 and 8 with 3..7 inside; B: a boundary tile at 8, and one at 11 in
        // row 6 that A does not reach.
        const auto a = Result(1, 12, 5, {{2, 0.5, eTileNone}, {8, c.aShare, eTileExit}});
        auto b = Result(2, 12, 5, {{8, c.bShare, eTileEntryExit}});
        const TRing piece = Piece(0.5);
        b->AddTile(6, 11, piece.data(), int(piece.size()));
        const auto merged = m_Tiler.MergeResults(List({a, b}));
        EXPECT_EQ(std::string(c.owners) + "6: 2/11; ", Owners(merged)) << c.what;
        // B stays among the results of row 5 even in the cases where it owns none of its tiles.
        EXPECT_EQ(2u, merged.find(5)->second.m_results.size()) << c.what;
    }
    // Columns no result claims get no pair: A's tile 2 marked as an exit leaves 3..7 outside.
    const auto a = Result(1, 12, 5, {{2, 0.5, eTileExit}, {8, 0.5, eTileExit}});
    // B claims column 4 alone, so 3, 5, 6 and 7 have no candidate and are missing from the row.
    const auto b = Result(2, 12, 5, {{4, 0.5, eTileEntryExit}});
    EXPECT_EQ("5: 1/2 2/4 1/8; ", Owners(m_Tiler.MergeResults(List({a, b}))));
}

TEST_F(MergeResults, OwnerIsTheLargestPieceUnlessAWholeCoverBeatsIt)
{
    // A piece of half the tile or more beats a whole cover. The limit counts as reached: a share
    // of 0.5 is 23440 by 46880, or 1,098,867,200, exactly half of 2,197,734,400. In the unsigned
    // case 0x80000000 would be negative as a signed number and lose to 5.
    struct Case {
        const char* what;
        std::vector<std::pair<uint32, double>> candidates; // (id, share), share < 0 whole cover
        // Position of the expected winner in candidates, not its id.
        size_t chosen;
    } const cases[] = {
        {"one candidate", {{9, 0.1}}, 0},
        {"a piece of 60% beats a whole cover", {{3, -1}, {9, 0.6}}, 1},
        {"a piece of 40% does not", {{3, -1}, {9, 0.4}}, 0},
        {"half a tile is enough", {{3, -1}, {9, 0.5}}, 1},
        {"whole covers: the largest id", {{3, -1}, {7, -1}}, 1},
        {"whole covers in the other order", {{7, -1}, {3, -1}}, 0},
        {"ids compare unsigned", {{0x80000000u, -1}, {5, -1}}, 0},
        {"equal ids: the first", {{4, -1}, {4, -1}}, 0},
        {"the larger piece", {{1, 0.3}, {2, 0.45}}, 1},
        {"equal pieces: the first", {{1, 0.3}, {2, 0.3}}, 0},
        {"zero-area pieces only: the first", {{1, 0}, {2, 0}}, 0},
        {"a zero-area piece beside a whole cover", {{1, 0}, {2, -1}}, 1},
    };
    CQTSpecificTileGroupParser parser;
    // Converted before multiplying, because the product does not fit into a 32-bit int.
    const double tileArea = double(kSide12) * kSide12;
    for (const Case& c : cases) {
        TQTSpecificTileGroup group;
        for (const auto& candidate : c.candidates)
            group.m_tiles.push_back(Candidate(candidate.first, candidate.second));
        // Compares addresses, as Parse returns a pointer into the group; this tells the two
        // candidates with equal ids apart. The group is filled completely first, so the pointer
        // stays valid.
        EXPECT_EQ(&group.m_tiles[c.chosen], parser.Parse(group, tileArea)) << c.what;
    }
    // With nothing to choose from, both functions return null.
    EXPECT_EQ(nullptr, parser.Parse(TQTSpecificTileGroup(), tileArea));
    EXPECT_EQ(nullptr, parser.ChooseTheProperFullTile(pz::vector<const TQTSpecificTile*>()));
}

TEST_F(MergeResults, LevelTwelveTileAreaDoesNotOverflow)
{
    // 46,880^2 = 2,197,734,400 passes 2^31: in 32 bits the area would wrap negative and a whole
    // cover would beat even a piece of half the tile.
    ASSERT_EQ(2197734400.0, double(CQTOps::m_QTDefs.GetTileSide(12)) * CQTOps::m_QTDefs.GetTileSide(12));
    const auto a = Result(3, 12, 5, {{2, 0.5, eTileNone}, {8, 0.5, eTileExit}});
    // Tile 5 lies inside A and holds a piece of B. At 0.5 the piece reaches half and B takes the
    // tile. At 0.4999 its area is 23435 * 46880 = 1,098,632,800, just below half, so A keeps it.
    for (const auto& c : {std::make_pair(0.5, "5: 3/2 3/3 3/4 9/5 3/6 3/7 3/8; "),
                          std::make_pair(0.4999, "5: 3/2 3/3 3/4 3/5 3/6 3/7 3/8; ")}) {
        const auto b = Result(9, 12, 5, {{5, c.first, eTileEntryExit}});
        EXPECT_EQ(c.second, Owners(m_Tiler.MergeResults(List({a, b})))) << c.first;
    }
}

TEST_F(MergeResults, NeighbouringTiledRectanglesGetOneOwnerPerTile)
{
    CQTPolygonTiler tiler;
    tiler.SetTargetTileLevel(9);
    // A and B share the border x = 2003.3: tile 2003 is 30% A's and 70% B's.
    auto a = tiler.TilePolygon(qortest::Rect(9, 2000.5, 1000.5, 2003.3, 1002.5));
    // Vertically both rectangles run from 1000.5 to 1002.5, so rows 1000 and 1002 are half filled.
    // There tile 2003 is about 15% A's and 35% B's; neither reaches half, but with no whole cover
    // present the larger piece still wins.
    auto b = tiler.TilePolygon(qortest::Rect(9, 2003.3, 1000.5, 2006.5, 1002.5));
    ASSERT_TRUE(a && b);
    // Owner pairs name a result by its m_id, so the two need different ids before they are merged.
    a->m_id = 1;
    b->m_id = 2;
    const std::string row = " 1/2000 1/2001 1/2002 2/2003 2/2004 2/2005 2/2006; ";
    EXPECT_EQ("1000:" + row + "1001:" + row + "1002:" + row, Owners(m_Tiler.MergeResults(List({a, b}))));
    // B first: the owners stay, the order of the results does not decide here.
    EXPECT_EQ("1000:" + row + "1001:" + row + "1002:" + row, Owners(m_Tiler.MergeResults(List({b, a}))));
}

// Strips with shared wobbly borders: every owner named must hold at least as much of its tile
// as any other strip, a whole cover counting as the tile (or, with a whole cover present and no
// piece of half the tile, be the largest id among the whole covers).
TEST_F(MergeResults, OwnersOfNeighbouringStripsHoldTheLargestShare)
{
    const uint32 level = 10;
    const auto points = qortest::StripPoints(qortest::TilePoint(level, 3200.3, 1600.6), 4, 1.0e6, 3.0e6, 0.2e6, 600);
    std::vector<TRing> rings;
    TResults results;
    CQTPolygonTiler tiler;
    tiler.SetTargetTileLevel(level);
    for (const auto& p : points) {
        rings.push_back(TRing());
        rings.back().assign(p.begin(), p.end());
        results.push_back(tiler.TilePolygon(rings.back()));
        ASSERT_TRUE(results.back());
        // The id is the index of the strip, which lets owner.first be used further down as an
        // index into shares.
        results.back()->m_id = uint32(results.size() - 1);
    }
    const auto merged = m_Tiler.MergeResults(results);
    const double tileArea = double(CQTOps::m_QTDefs.GetTileSide(level)) * CQTOps::m_QTDefs.GetTileSide(level);
    CQTPolygonClipper clipper;
    size_t checked = 0;
    for (auto line = merged.begin(); line != merged.end(); ++line) {
        for (const auto& owner : line->second.m_tileOwners) {
            pz::Envelope<int> tile;
            CQTOps::m_QTDefs.GetTileEnvelope(uint32(owner.second), uint32(line->first), level, tile);
            std::vector<double> shares;
            for (const TRing& ring : rings) {
                const auto clip = clipper.ClipPolygon(ring, CQTPolygonUtils::GetPolygonEnvelope(ring), tile);
                // Five points that form exactly the tile's rectangle mean a whole cover. It is
                // given 1.0 outright instead of a computed ratio, so the comparisons with 1.0
                // below are exact.
                const bool whole = clip.second == 5 && CQTPolygonUtils::PolygonIsRecti(clip.first, 5, tile);
                // A negative count is raised to 0 first, as it would become a huge number when
                // converted to unsigned.
                shares.push_back(whole ? 1.0
                                       : pz::Geometry2D<int>::PolygonArea(clip.first, unsigned(std::max(clip.second, 0))) /
                                             tileArea);
            }
            // This is one of the stored values unchanged, so comparing it with EXPECT_EQ needs no
            // tolerance.
            const double best = *std::max_element(shares.begin(), shares.end());
            const bool anyWhole = std::count(shares.begin(), shares.end(), 1.0) > 0;
            // The largest share that is not a whole cover, or 0 if there is none.
            const double bestPiece = [&] {
                double b = 0;
                for (double s : shares)
                    if (s < 1.0)
                        b = std::max(b, s);
                return b;
            }();
            if (anyWhole && bestPiece < 0.5)
                EXPECT_EQ(1.0, shares[owner.first]) << line->first << "," << owner.second;
            else
                EXPECT_EQ(best, shares[owner.first]) << line->first << "," << owner.second;
            ++checked;
        }
    }
    // The loops visit just the pairs that the merge lists, so an empty or nearly empty result
    // would pass unchecked without this minimum.
    EXPECT_GT(checked, 300u);
}

TEST_F(MergeResults, ResultsThatCannotMergeGiveNothingAndAnError)
{
    // The valid partner in each case, so the error can come only from the other result or from the
    // two not matching.
    const auto a = Result(1, 12, 5, {{2, 0.5, eTileExit}});
    struct Case {
        const char* what;
        TResults results;
        // Text by which the logged message is found.
        const char* error;
    } const cases[] = {
        {"a null result", List({a, pz::shared_ptr<CQTPolygonTilerResult>()}), "Null result"},
        {"a null first result", List({pz::shared_ptr<CQTPolygonTilerResult>(), a}), "Null result"},
        {"levels differ", List({a, Result(2, 11, 5, {{2, 0.5, eTileExit}})}), "Results of different levels"},
        {"no level", List({Result(2, 0xFFFFFFFFu, 5, {{2, 0.5, eTileExit}}), a}), "Results without a level"},
        {"a column beyond the grid", List({a, Result(2, 12, 5, {{24576, 0.5, eTileExit}})}), "Tile column outside the grid"},
        {"a negative column", List({a, Result(2, 12, 5, {{-1, 0.5, eTileExit}})}), "Tile column outside the grid"},
    };
    for (const Case& c : cases) {
        // Created anew for each case, so the count below covers this one call: the error must be
        // logged exactly once, not again for further rows or tiles.
        qortest::ScopedCaptureLog log;
        EXPECT_TRUE(m_Tiler.MergeResults(c.results).empty()) << c.what;
        EXPECT_EQ(1u, log.Matching(c.error).size()) << c.what;
    }
}

} // namespace

} // namespace QTPolygonMerge_test
} // namespace
