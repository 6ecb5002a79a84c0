/*
 * Checks which tiles CollectQtreeTiles passes to its callback for an area and a level, and in what
 * order. The ids are gathered by one helper and compared with literal ids, with a formula for the
 * whole domain, or with the range and envelopes that the same grid object computes.
 */
#include <QTreeTools/QTreeDef.h>

#include <gtest/gtest.h>

#include <vector>

namespace {
namespace QTreeCollect_test {

namespace {

using qttools::CQTDef;
using qttools::CQTOps;
using Env = pz::Envelope<int>;

// Also checks on every visit that the callback is given the level that was asked for. An empty
// vector means the callback was never called.
std::vector<uint32> Visit(const Env& area, uint32 level)
{
    std::vector<uint32> ids;
    CQTOps::m_QTDefs.CollectQtreeTiles(area, level, [&](uint32 id, uint32 passed) {
        EXPECT_EQ(passed, level);
        ids.push_back(id);
    });
    return ids;
}

TEST(CollectQtreeTiles, VisitsTheRangeRowByRowFromTheSouthWest)
{
    // s is the side of a level-12 tile. In these envelopes top is the smaller y, so rows count up
    // from Qtree_Top.
    const int L = CQTDef::Qtree_Left, T = CQTDef::Qtree_Top, s = 46880;
    // At level 12 the column fills the low bits and the row starts at bit 16, so column 1, row 1
    // is 0x80010001.
    const uint32 m12 = 0x80000000u;
    struct Case {
        const char* what;
        Env area;
        uint32 level;
        std::vector<uint32> ids;
    } const cases[] = {
        {"inside one tile", Env(L + 5, T + 5, L + 9, T + 9, false), 0, {0x80u}},
        {"2 x 2 tiles", Env(L + s / 2, T + s / 2, L + 3 * s / 2, T + 3 * s / 2, false), 12,
         {m12 | 0u, m12 | 1u, m12 | (1u << 16), m12 | 1u | (1u << 16)}},
        {"edges on borders pull in nothing beyond",
         Env(L + s, T + s, L + 2 * s, T + 2 * s, false), 12, {m12 | 1u | (1u << 16)}},
        {"outside the domain", Env(L - 100, T - 100, L - 10, T - 10, false), 0, {}},
        {"level beyond the 32-bit form", Env(L + 5, T + 5, L + 9, T + 9, false), 13, {}},
    };
    for (const Case& c : cases)
        EXPECT_EQ(Visit(c.area, c.level), c.ids) << c.what;
}

TEST(CollectQtreeTiles, WholeDomainAtLevelZero)
{
    const std::vector<uint32> ids = Visit(CQTOps::m_QTDefs.GetMapRect(), 0);
    ASSERT_EQ(ids.size(), 18u);
    // Six columns by three rows, with the row from bit 4 up: the last tile, i = 17, has column 5
    // and row 2, giving 0x80 | 5 | 0x20 = 0xA5.
    EXPECT_EQ(ids.front(), 0x80u);
    EXPECT_EQ(ids.back(), 0xA5u);
    for (uint32 i = 0; i < ids.size(); ++i)
        EXPECT_EQ(ids[i], 0x80u | (i % 6) | ((i / 6) << 4));
}

TEST(CollectQtreeTiles, EachTileOnceAndEveryTileThatTouches)
{
    // Every tile whose envelope the area meets with a common interior (or a zero-size area
    // lying inside it) is visited, each once, and no other.
    const Env area(-1000000, -2000000, 3000000, 500000, false);
    for (uint32 level : {6u, 9u}) {
        const std::vector<uint32> ids = Visit(area, level);
        Env range;
        CQTOps::m_QTDefs.GetGridEnvelope(area, level, range);
        // The range excludes its right and bottom ends, so plain differences give the count.
        // Together with the rising ids below, which rule out repeats, this leaves no room for a
        // missed tile.
        EXPECT_EQ(ids.size(), size_t(range.right - range.left) * size_t(range.bottom - range.top));
        for (uint32 id : ids) {
            Env box;
            CQTOps::m_QTDefs.GetTileEnvelope(id, box);
            EXPECT_FALSE(box.Outside(area)) << std::hex << id;
        }
        // row-major order makes the ids rise, and distinct
        for (size_t i = 1; i < ids.size(); ++i)
            EXPECT_LT(ids[i - 1], ids[i]);
    }
}

} // namespace

} // namespace QTreeCollect_test
} // namespace
