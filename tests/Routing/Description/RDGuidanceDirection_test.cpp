// Guidance directions: every direction's text id and side, the asserted ones beyond the table,
// and short names made from the map tools' translations.
#include <Routing/Description/RDGuidanceDirection.h>

#include "support/AssertionLines.h"
#include "support/LegacyPathFakes.h"
#include "support/PlatformFixture.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {
namespace RDGuidanceDirection_test {

using GuidanceDirectionTest = qortest::PlatformTest;

// Keeps what follows the first '|', so "prefix|false" becomes "false". On a line without '|', find
// returns npos, adding 1 wraps to 0 and the whole line is kept.
std::vector<std::string> Asserted(const qortest::ScopedCaptureLog& log)
{
    std::vector<std::string> texts;
    for (const std::string& line : qortest::AssertionLines(log))
        texts.push_back(line.substr(line.find('|') + 1));
    return texts;
}

// Casts without a range check, which lets the tests pass 26 and 30 as well as the table's own
// values.
CRDGuidanceDirection Direction(uint32 d)
{
    CRDGuidanceDirection g;
    g.m_eDirection = IRDGuidanceDirection::EDirection(d);
    return g;
}

TEST_F(GuidanceDirectionTest, TextIdsAndSides)
{
    // direction: legacy text id, side (0 left, 1 right, 2 neither)
    const struct {
        // The row index is the direction. Rows 22 and 23 share an id, as do 24 and 25, so the id
        // alone does not identify a direction.
        uint32 legacy, sense;
    } rows[26] = {
        {0x93E4B982, 0}, {0xCEF5349F, 2}, {0x3680C9DE, 0}, {0xEBAEE91A, 0}, {0x1007C084, 0}, {0xBD10390A, 0},
        {0x59D07587, 0}, {0x3DC6328D, 2}, {0xE0949C9C, 1}, {0xE54D4979, 1}, {0x8A849B69, 1}, {0xE31EB0CC, 1},
        {0x99EED325, 1}, {0x810DC9F7, 2}, {0xE908D801, 1}, {0x9E8E5292, 2}, {0x0AF7E9F7, 0}, {0x545BB62C, 1},
        {0x54B195D8, 0}, {0x41D7866B, 1}, {0x36430A87, 2}, {0x65C49B75, 2}, {0xC6D9E12E, 2}, {0xC6D9E12E, 2},
        {0x066A21B6, 2}, {0x066A21B6, 2},
    };
    // One capture spans the whole loop, so an assertion from any of the 26 directions fails the
    // check at the end.
    qortest::ScopedCaptureLog log;
    for (uint32 d = 0; d < 26; ++d) {
        SCOPED_TRACE(d);
        const CRDGuidanceDirection g = Direction(d);
        EXPECT_EQ(g.GetDirectionLegacy(), rows[d].legacy);
        EXPECT_EQ(uint32(g.GetDirectionSense()), rows[d].sense);
        EXPECT_EQ(g.IsDeparture(), d == 22 || d == 23);
        EXPECT_EQ(g.IsDestination(), d == 24 || d == 25);
        // Enough as a test for 22 to 25 only because the loop stops at 25; it says nothing about
        // larger values.
        EXPECT_EQ(g.IsWaypoint(), d >= 22);
    }
    EXPECT_TRUE(Asserted(log).empty());
}

TEST_F(GuidanceDirectionTest, NoneAndBeyond)
{
    const CRDGuidanceDirection fresh;
    EXPECT_EQ(fresh.GetDirection(), IRDGuidanceDirection::EDNone);
    EXPECT_EQ(fresh.GetExtension(), 19u);
    EXPECT_EQ(fresh.GetRoundaboutExit(), 0u);
    EXPECT_FALSE(fresh.IsWaypoint());
    // 26 is the first value past the table, so an off-by-one in the range check would show here;
    // 30 lies further out.
    for (uint32 d : {26u, 30u}) {
        SCOPED_TRACE(d);
        qortest::ScopedCaptureLog log;
        const CRDGuidanceDirection g = Direction(d);
        EXPECT_EQ(g.GetDirectionLegacy(), 0xEBAFF84Bu);
        EXPECT_EQ(g.GetDirectionSense(), IRDGuidanceDirection::eSenseNone);
        // The capture covers both getters, yet exactly one line is expected: a second assertion
        // from either of them would fail this.
        EXPECT_EQ(Asserted(log), std::vector<std::string>{"false"});
    }
}

TEST_F(GuidanceDirectionTest, ShortNames)
{
    qortest::legacypath::Texts texts;
    // Two dots after "turn slightly left" check that every trailing dot is removed, not just the
    // last. Direction 14 has no entry here, which gives the case of a missing text.
    texts.language.texts = {{0xD30E8ABB, u"go straight ahead."}, {0xEBAEE91A, u"Turn left"},
                            {0x48AD4640, u"turn slightly left.."}, {0xC6D9E12E, u"\u00bb"}};
    const struct {
        uint32 direction;
        // What the name contains before the call. "kept" must not come back when the text is
        // missing, whereas "abc.." for direction 30 is itself the source of the result.
        const char16_t* held;
        std::u16string name;
        bool asserted;
    } cases[] = {
        {7, u"x", u"Go straight ahead", false},
        // The double turn left-right says only its first turn.
        {4, u"", u"Turn left", false},
        {5, u"", u"Turn slightly left", false},
        {23, u"", u"\u00bb", false},
        // No text for the id: empty, asserted.
        {14, u"kept", u"", true},
        // Beyond the table the held name goes through the same polish.
        {30, u"abc..", u"Abc", false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.direction);
        pz::StringW name(c.held);
        qortest::ScopedCaptureLog log;
        Direction(c.direction).GetShortName(name, texts.tools.get(), 0);
        // Wrapped in a string so that the characters are compared, not two pointers.
        EXPECT_EQ(std::u16string(name.GetPtr()), c.name);
        EXPECT_EQ(Asserted(log), c.asserted ? std::vector<std::string>{"!sShortName.IsEmpty()"}
                                            : std::vector<std::string>{});
    }
}

} // namespace RDGuidanceDirection_test
} // namespace
