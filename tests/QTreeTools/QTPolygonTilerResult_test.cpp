/*
 * Pins down the containers that hold a tiled polygon's boundary: a line keeps one row's tiles
 * sorted by column, and a result keeps one line per row at a single level. Lines are built from
 * triangles whose first x carries a tag and then turned back into text, so one string comparison
 * shows the order and origin of a whole row. Column queries rest on that order and on the marks: a
 * gap after a stored tile counts as inside the polygon unless the tile's mark closes it.
 */
#include <QTreeTools/QTPolygonTilerResult.h>

#include "support/PlatformFixture.h"
#include "support/QTreeTestSupport.h"

#include <gtest/gtest.h>

#include <climits>
#include <string>
#include <vector>

namespace {
namespace QTPolygonTilerResult_test {

namespace {

using namespace qttools;
using Pt = pz::Vec2<int>;

// A closed triangle whose first x is tag, so that a tile's piece says where it came from.
std::vector<Pt> Piece(int tag)
{
    return {Pt(tag, 0), Pt(tag + 10, 0), Pt(tag, 10), Pt(tag, 0)};
}

// Each column's tag is tagBase + x, so Line({4}, 100) stores column 4 with a piece starting at x =
// 104, and two lines holding the same column can be told apart after a merge.
CQTPolygonTileLine Line(std::initializer_list<int> columns, int tagBase = 0)
{
    CQTPolygonTileLine line;
    for (int x : columns) {
        const std::vector<Pt> piece = Piece(tagBase + x);
        EXPECT_TRUE(line.AddTile(x, piece.data(), int(piece.size())));
    }
    return line;
}

// "column:tag" per tile, the tag being the first x of its piece (or "-" without one).
std::string Describe(const CQTPolygonTileLine& line)
{
    std::string out;
    for (const CQTClientTile& t : line.GetTiles())
        out += std::to_string(t.GetX()) + ":" + (t.GetPolygon().empty() ? "-" : std::to_string(t.GetPolygon()[0].x)) + " ";
    return out;
}

class TilerResult : public qortest::PlatformTest {};

TEST_F(TilerResult, FindTileAnswersForEveryColumnOfTheRow)
{
    // Columns 3 and 7 are stored with unmarked tiles. Column 5 lies between them and is reported
    // found without a piece, which means wholly inside; 2 and 8 lie beyond the ends and are not
    // found.
    CQTPolygonTileLine line = Line({3, 7});
    struct Case {
        int x;
        bool found;
        bool withPiece;
    } const unmarked[] = {{3, true, true}, {5, true, false}, {7, true, true}, {2, false, false}, {8, false, false}};
    for (const Case& c : unmarked) {
        const TQTFoundTile found = line.FindTile(c.x);
        EXPECT_EQ(c.found, found.first) << c.x;
        // The returned tile carries the asked column even when nothing was found, so its x alone
        // proves nothing.
        EXPECT_EQ(c.x, found.second.GetX()) << c.x;
        EXPECT_EQ(c.withPiece, !found.second.IsFullyClipped()) << c.x;
        if (c.withPiece) {
            EXPECT_EQ(c.x, found.second.GetPolygon()[0].x) << c.x;
        }
    }
    // The western tile's mark decides the gap: an exit leaves it outside.
    line.GetTilesRef()[0].SetType(eTileExit);
    EXPECT_FALSE(line.FindTile(5).first);
    EXPECT_EQ(eTileExit, line.FindTile(3).second.GetType());
    line.GetTilesRef()[0].SetType(eTileEntryExit);
    EXPECT_FALSE(line.FindTile(6).first);
    EXPECT_FALSE(CQTPolygonTileLine().FindTile(0).first);
}

TEST_F(TilerResult, LineMergeKeepsColumnsSortedAndThisLinesTilesFirstOnTies)
{
    // The other line's tags start at 100, so "4:4 4:104" reads as this line's tile first and the
    // merged one second. Equal columns are both kept, not joined into one.
    struct Case {
        const char* what;
        std::initializer_list<int> mine, theirs;
        const char* merged;
    } const cases[] = {
        {"interleaved", {1, 4}, {2, 3, 9}, "1:1 2:102 3:103 4:4 9:109 "},
        {"equal column", {1, 4}, {4}, "1:1 4:4 4:104 "},
        {"appended after an equal last column", {1, 4}, {4, 6}, "1:1 4:4 4:104 6:106 "},
        {"all before", {5, 6}, {1, 2}, "1:101 2:102 5:5 6:6 "},
        {"into an empty line", {}, {2, 3}, "2:102 3:103 "},
        {"nothing to merge", {1, 4}, {}, "1:1 4:4 "},
    };
    for (const Case& c : cases) {
        CQTPolygonTileLine copied = Line(c.mine);
        const CQTPolygonTileLine other = Line(c.theirs, 100);
        ASSERT_TRUE(copied.MergeWith(other)) << c.what;
        EXPECT_EQ(c.merged, Describe(copied)) << c.what;
        EXPECT_EQ(c.theirs.size(), other.GetTiles().size()) << c.what;

        CQTPolygonTileLine moved = Line(c.mine);
        ASSERT_TRUE(moved.MergeFrom(Line(c.theirs, 100))) << c.what;
        EXPECT_EQ(c.merged, Describe(moved)) << c.what;
    }
    // Marks travel with the copies.
    CQTPolygonTileLine a = Line({1}), b = Line({2});
    b.GetTilesRef()[0].SetType(eTileExit);
    a.MergeWith(b);
    EXPECT_EQ(eTileExit, a.GetTiles()[1].GetType());
}

TEST_F(TilerResult, MergeThatCannotCopyAPieceLeavesTheLineAsItWas)
{
    // A piece copied empty would read as a tile wholly inside the polygon.
    std::vector<Pt> big(5000, Pt(1, 1));
    // Column 2 falls between 1 and 4 while 7 goes after the last tile, so the failure is tried
    // both for an insertion in the middle and for one at the end.
    CQTPolygonTileLine mine = Line({1, 4}), theirs, tail;
    theirs.AddTile(2, big.data(), int(big.size()));
    tail.AddTile(7, big.data(), int(big.size()));
    {
        qortest::ScopedHeapFaults faults(qortest::ScopedHeapFaults::AtLeast(big.size() * sizeof(Pt)));
        EXPECT_FALSE(mine.MergeWith(theirs));
        EXPECT_FALSE(mine.MergeWith(tail));
        EXPECT_GT(faults.Refused(), 0u);
    }
    EXPECT_EQ("1:1 4:4 ", Describe(mine));
    EXPECT_TRUE(mine.MergeWith(theirs));
    EXPECT_EQ(5000u, mine.GetTiles()[1].GetPolygon().size());
}

TEST_F(TilerResult, ResultsMergeRowByRowOnlyAtTheSameLevel)
{
    const std::vector<Pt> p = Piece(0);
    CQTPolygonTilerResult eight, nine;
    eight.m_level = 8;
    nine.m_level = 9;
    eight.AddTile(1, 2, p.data(), 4);
    nine.AddTile(1, 3, p.data(), 4);
    // Levels 8 and 9 number their tiles differently, so the merge is refused and row 1 keeps its
    // single tile instead of gaining column 3.
    EXPECT_FALSE(eight.MergeWith(nine));
    ASSERT_EQ(1u, eight.GetLines().size());
    EXPECT_EQ("2:0 ", Describe(eight.GetLines().begin()->second));

    // Row 1 exists on both sides and its tiles join one line, while row 4 is new here and its line
    // must also carry m_y = 4.
    CQTPolygonTilerResult other;
    other.m_level = 8;
    other.AddTile(1, 5, p.data(), 4);
    other.AddTile(4, 0, p.data(), 4);
    ASSERT_TRUE(eight.MergeWith(other));
    ASSERT_EQ(2u, eight.GetLines().size());
    EXPECT_EQ("2:0 5:0 ", Describe(eight.GetLines().find(1)->second));
    EXPECT_EQ(4, eight.GetLines().find(4)->second.m_y);
    EXPECT_EQ("0:0 ", Describe(eight.GetLines().find(4)->second));
    EXPECT_EQ(2u, other.GetLines().size());
    EXPECT_TRUE(eight.FindTile(1, 5).first);
    EXPECT_FALSE(eight.FindTile(2, 5).first);
}

TEST_F(TilerResult, AddTileMakesOneLinePerRow)
{
    const std::vector<Pt> p = Piece(0);
    CQTPolygonTilerResult result;
    // Rows arrive as 5, 5, 6, 5. m_currentLine points at row 5's line after the second call, and
    // the return from row 6 has to find that line again, giving columns 2, 3, 4 in one line.
    result.AddTile(5, 2, p.data(), 4);
    result.AddTile(5, 3, p.data(), 4);
    EXPECT_EQ(result.m_currentLine, &result.GetLinesRef().find(5)->second);
    result.AddTile(6, 0, p.data(), 4);
    result.AddTile(5, 4, p.data(), 4);
    ASSERT_EQ(2u, result.GetLines().size());
    EXPECT_EQ("2:0 3:0 4:0 ", Describe(result.GetLines().find(5)->second));
    EXPECT_EQ(5, result.GetLines().find(5)->second.m_y);
    EXPECT_EQ(6, result.GetLines().find(6)->second.m_y);
    EXPECT_EQ(eTileNone, result.GetLines().find(6)->second.GetTiles()[0].GetType());
    EXPECT_EQ(result._GetInsertLine(6), &result.GetLinesRef().find(6)->second);

    // A row looked up by copy is made empty with the row left unset, as map indexing makes it.
    EXPECT_TRUE(result.GetTileLine(9).GetTiles().empty());
    EXPECT_EQ(INT_MAX, result.GetLines().find(9)->second.m_y);
    EXPECT_FALSE(result.FindTile(9, 0).first);
    EXPECT_EQ("2:0 3:0 4:0 ", Describe(result.GetTileLine(5)));
}

TEST_F(TilerResult, NeighboursDifferByOneColumnAndPiecesMeasureTheirArea)
{
    // The extreme pair guards the subtraction: in wrapping 32-bit arithmetic INT_MIN - INT_MAX
    // comes out as 1, which would pass for neighbours. A column is not its own neighbour.
    struct Case {
        int a, b;
        bool neighbours;
    } const cases[] = {{4, 5, true}, {5, 4, true}, {4, 6, false}, {4, 4, false},
                       {INT_MIN, INT_MAX, false}, {INT_MAX, INT_MAX - 1, true}};
    for (const Case& c : cases)
        EXPECT_EQ(c.neighbours, CQTClientTile(c.a).IsNeighbourOf(CQTClientTile(c.b))) << c.a << " " << c.b;

    CQTClientTile tile(1);
    EXPECT_TRUE(tile.IsFullyClipped());
    EXPECT_EQ(0.0, tile.Area());
    const std::vector<Pt> piece = Piece(0);
    tile.SetPolygon(piece.data(), int(piece.size()));
    EXPECT_FALSE(tile.IsFullyClipped());
    EXPECT_EQ(50.0, tile.Area());
}

} // namespace

} // namespace QTPolygonTilerResult_test
} // namespace
