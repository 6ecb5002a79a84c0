#include "Search/SearchResultsQueuesFixture.h"

#include <DBTools/WGS84Utils.h>
#include <QTreeTools/QTreeDef.h>

namespace {
namespace SSearchResultsDistances_test {

using qortest::QueuesTest;

// A level-10 tile east of the origin: x from e.left to e.right, y from e.top to e.bottom.
pz::Envelope<int> Tile(uint32& id)
{
    const qttools::CQTDef def;
    id = def.GetTileId(pz::Vec2<int>(32000000, 16000000), 10);
    pz::Envelope<int> e;
    def.GetTileEnvelope(id, e);
    return e;
}

TEST_F(QueuesTest, DistancesToATile)
{
    uint32 id = 0;
    const pz::Envelope<int> e = Tile(id);
    ASSERT_LT(e.left, e.right);
    ASSERT_LT(e.top, e.bottom);
    struct Case {
        const char* name;
        pz::Vec2<int> position;
        pz::Vec2<int> nearest; // the tile's point the metres are measured to
        uint32 gap;            // the larger gap in units
    };
    const int midY = (e.top + e.bottom) / 2;
    const Case cases[] = {
        {"inside at its minimum corner", {e.left, e.top}, {e.left, e.top}, 0},
        {"inside", {e.left + 5, midY}, {e.left + 5, midY}, 0},
        {"west", {e.left - 1000, midY}, {e.left, midY}, 1000},
        {"north-east corner", {e.right + 30, e.bottom + 70}, {e.right, e.bottom}, 70},
        {"south, a little west", {e.left - 20, e.top - 500}, {e.left, e.top}, 500},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        m_pEngine->m_position = c.position;
        EXPECT_EQ(m_pResults->GetDistanceToSquare(id), CWGS84Utils::GetGlobalDistMWGS84(c.position, c.nearest));
        EXPECT_EQ(m_pResults->EstimateTilesToSquare(id), c.gap);
    }
    m_pEngine->m_position = pz::Vec2<int>(e.left - 3200000, midY); // a degree west
    EXPECT_GT(m_pResults->GetDistanceToSquare(id), 100000u);
}

TEST_F(QueuesTest, DistanceToTheMapRectangle)
{
    m_pMaps->m_envelope = pz::Envelope<int>(0, 0, 1000, 1000, false);
    struct Case {
        pz::Vec2<int> position, nearest;
    };
    for (const Case& c : {Case{{0, 0}, {0, 0}}, Case{{999, 999}, {999, 999}}, Case{{1000, 500}, {1000, 500}},
                          Case{{-3200000, 500}, {0, 500}}, Case{{2000, -700}, {1000, 0}}}) {
        m_pEngine->m_position = c.position;
        EXPECT_EQ(m_pResults->GetDistanceToMapRectangle(), CWGS84Utils::GetGlobalDistMWGS84(c.position, c.nearest))
            << c.position.x << "," << c.position.y;
    }
    m_pEngine->m_position = pz::Vec2<int>(-3200000, 500);
    EXPECT_GT(m_pResults->GetDistanceToMapRectangle(), 100000u);
}

TEST_F(QueuesTest, DistanceInUnitsScaledByLatitude)
{
    struct Case {
        pz::Vec2<int> p, ref;
        bool scaleX;
        uint32 distance;
    };
    const Case cases[] = {
        {{300, 400}, {0, 0}, false, 500},
        {{3200000, 0}, {0, 0}, true, 3200000},                 // cosine 1 at the equator
        {{3200000, 160000000}, {0, 160000000}, true, 2056920}, // 50 degrees
        {{3200000, 256000000}, {0, 256000000}, true, 1088000}, // 80 degrees: at least 0.34
        {{3200000, -256000000}, {0, -256000000}, true, 1088000},
        {{1, 1}, {0, 0}, false, 1}, // 1.414 rounds down
        // Single precision: the product in double and its hypot give 393,057,814.
        {{465658986, 103761048}, {737, 103761048}, true, 393057824},
        {{-1000000000, -288000000}, {1000000000, 288000000}, false, 2081291906u}, // no 32-bit overflow
    };
    for (const Case& c : cases)
        EXPECT_EQ(CSSearchResults::GetDistance(c.p, c.ref, c.scaleX), c.distance) << c.p.x << "," << c.p.y;
}

} // namespace SSearchResultsDistances_test
} // namespace
