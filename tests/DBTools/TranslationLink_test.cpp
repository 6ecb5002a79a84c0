/*
 * Asks the toolbox for the link nearest to points on, above and below one street, and checks both
 * the link handed back and the one log line written. Each offset starts from a fresh link with
 * marker values, because hit and miss both return true.
 */
#include <DBTools/DBTools.h>

#include "support/CaptureLog.h"
#include "support/RoutingToolboxFixture.h"

#include <gtest/gtest.h>

#include <vector>

namespace {
namespace TranslationLink_test {

// A grid of streets 4000 map units apart (tests/DBTools/maps/grid_town.json).
class TranslationLinkTest : public qortest::RoutingTileAccessTest {
protected:
    const char* MapName() const override { return "grid_town"; }
};

// Within 100 map units of a segment the link is set; at 120 units (squared 14,400) nothing is, and
// the call still succeeds.
TEST_F(TranslationLinkTest, NearestSegmentWithinOneHundredUnits)
{
    const uint64 id = Id("h00");
    // GetLinkPoints is given no buffer length, so the vector must be large enough beforehand.
    std::vector<pz::Vec2<int>> points(Values()->LINK_MAX_POINTS + 1);
    ASSERT_EQ(m_pTools->GetLinkPoints(uint32(id), points.data(), uint32(id >> 32)), 2u);
    // The first point's y serves for the middle too, so h00 has to run along x for dy to be the
    // distance from it.
    const pz::Vec2<int> middle((points[0].x + points[1].x) / 2, points[0].y);

    const struct {
        int dy;
        bool set;
    } cases[] = {{0, true}, {50, true}, {-100, true}, {120, false}, {-120, false}};
    for (const auto& c : cases) {
        DBReader::TNodePaths::TLink link;
        // A miss leaves 7 and 9 in place; a hit replaces them with the low and high halves of id.
        link.m_uiOffset = 7;
        link.m_uiTileId = 9;
        qortest::ScopedCaptureLog log;
        ASSERT_TRUE(m_pTools->GetClosestTranslationLink(pz::Vec2<int>(middle.x, middle.y + c.dy), 50, link)) << c.dy;
        if (c.set) {
            EXPECT_EQ(link.m_uiOffset, uint32(id)) << c.dy;
            EXPECT_EQ(link.m_uiTileId, uint32(id >> 32)) << c.dy;
        } else {
            EXPECT_EQ(link.m_uiOffset, 7u) << c.dy;
            EXPECT_EQ(link.m_uiTileId, 9u) << c.dy;
        }
        const std::vector<qortest::LogLine> lines = log.Matching("GRAPHHOPPER --- Matched first coordinate in ");
        ASSERT_EQ(lines.size(), 1u);
        EXPECT_EQ(lines[0].level, pz::Log::eInfo);
        EXPECT_EQ(qortest::LoggedMessage(lines[0]).rfind("<DBTools><", 0), 0u) << lines[0].text;
    }
}

} // namespace TranslationLink_test
} // namespace
