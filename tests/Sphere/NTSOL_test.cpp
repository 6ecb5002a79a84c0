// The list of placed texts: its hash, its distance limits and id matching, removal and copying.
#include <Sphere/Labels/NTSOL.h>
#include <support/PlatformFixture.h>
#include <gtest/gtest.h>

namespace {
namespace NTSOL_test {

using NTSOLTest = qortest::PlatformTest;

// Each code unit goes into the hash in two steps, low byte first: h = h x 31 + low, then h = h x
// 31 + high. A zero high byte still costs a multiplication, so "AB" gives (2015 x 31 + 66) x 31 =
// 1938461.
TEST_F(NTSOLTest, HashTakesTheCodeUnitsAsLittleEndianBytes)
{
    struct Case {
        const char16_t* text;
        uint32 hash;
    } cases[] = {
        {u"", 0u},
        {u"A", 2015u},                                       // (0 x 31 + 0x41) x 31 + 0x00
        {u"\u0141", ((0u * 31 + 0x41) * 31 + 0x01)},         // high byte counts
        {u"AB", (((2015u * 31) + 0x42) * 31)},
    };
    for (const Case& c : cases)
        EXPECT_EQ(c.hash, NTSOL::TsoHash(c.text));
    // A null text is accepted and hashes like the empty one.
    EXPECT_EQ(0u, NTSOL::TsoHash(nullptr));
    // 32-bit wrap: a long text still hashes like the reference recurrence.
    const char16_t* longText = u"Avenue des Champs-\u00c9lys\u00e9es";
    uint32 h = 0;
    for (const char16_t* p = longText; *p; ++p) {
        h = h * 31u + (uint32(*p) & 0xFF);
        h = h * 31u + (uint32(*p) >> 8);
    }
    EXPECT_EQ(h, NTSOL::TsoHash(longText));
}

TEST_F(NTSOLTest, LimitsAndIdMatching)
{
    // The near limit comes out as 75 although 800 was passed, while the far limit is taken as
    // given. The cases below are measured against 75 and 1200, and a distance equal to the limit
    // no longer matches.
    NTSOL list;
    list.SetDistLimits(1, 800, 1200);
    EXPECT_EQ(75, list.GetNearLimit());
    EXPECT_EQ(1200, list.GetFarLimit());

    list.Add(u"Main", pz::Vec2<int>(100, 100), 7);
    list.Add(u"Free", pz::Vec2<float>(100.9f, -3.9f), -1);
    // Distances count per axis: (1000, 1000) is 900 away on both axes, about 1273 in a straight
    // line, and still lies within the far limit of 1200.
    struct Case {
        const char* name;
        const char16_t* text;
        int x, y;
        bool matchId;
        int id;
        bool present;
    } cases[] = {
        {"near, any id", u"Main", 174, 100, false, 3, true},
        {"at the near limit", u"Main", 175, 100, false, 3, false},
        {"far limit for id -1", u"Main", 1000, 1000, false, -1, true},
        {"beyond the far limit", u"Main", 1300, 100, false, -1, false},
        {"id -1 with matchId uses the near limit", u"Main", 1000, 100, true, -1, false},
        {"matching id", u"Main", 110, 90, true, 7, true},
        {"other id", u"Main", 110, 90, true, 8, false},
        {"an entry without id matches any id", u"Free", 100, -3, true, 42, true},
        {"float position truncated toward zero", u"Free", -74, 71, true, 1, false},
        {"another text", u"Mains", 100, 100, false, 7, false},
    };
    for (const Case& c : cases)
        EXPECT_EQ(c.present, list.IsAlreadyPresent(c.text, pz::Vec2<int>(c.x, c.y), c.matchId, c.id)) << c.name;
}

TEST_F(NTSOLTest, RemoveWithinNinePixelsOffsetAndCopy)
{
    NTSOL list;
    const uint32 h = NTSOL::TsoHash(u"Elm");
    list.Add(h, pz::Vec2<int>(50, 50), 1);
    // This entry is exactly 9 away on both axes, so it goes too; "Oak" at the same point as the
    // first stays because its hash differs.
    list.Add(h, pz::Vec2<int>(59, 41), 2);
    list.Add(h, pz::Vec2<int>(60, 50), 3);
    list.Add(NTSOL::TsoHash(u"Oak"), pz::Vec2<int>(50, 50), 4);
    list.RemoveRecord(h, 50, 50);
    EXPECT_EQ(2u, list.GetCount()) << "the entries within 9 pixels on each axis go, the one 10 away stays";
    list.SetDistLimits(1, 10, 10);
    // The remaining entry is at x = 60, so 135 is exactly 75 away and just fails.
    EXPECT_FALSE(list.IsAlreadyPresent(h, 135, 50, true, 3));
    EXPECT_TRUE(list.IsAlreadyPresent(h, 60, 50, true, 3));
    EXPECT_FALSE(list.IsAlreadyPresent(h, 50, 50, true, 1));

    list.ApplyOffset(5, -5);
    EXPECT_TRUE(list.IsAlreadyPresent(h, 136, 45, true, 3)) << "71 from the moved entry, 76 from where it was";

    NTSOL other;
    other.SetDistLimits(2, 1, 1);
    other.Add(u"Stale", pz::Vec2<int>(0, 0), -1);
    // Despite its name, swap copies one way: other takes over the entries of list, and list keeps
    // its own.
    list.swap(other);
    EXPECT_EQ(list.GetCount(), other.GetCount());
    EXPECT_EQ(75, other.GetNearLimit());
    EXPECT_FALSE(other.IsAlreadyPresent(u"Stale", pz::Vec2<int>(0, 0), false, 0)) << "its entries were replaced";
    EXPECT_TRUE(other.IsAlreadyPresent(h, 65, 45, true, 3));
    EXPECT_EQ(2u, list.GetCount()) << "the source is unchanged";
    // Clearing the source must not empty the copy, so the two lists cannot share their storage.
    list.Clear();
    EXPECT_EQ(0u, list.GetCount());
    EXPECT_EQ(2u, other.GetCount());
}

} // namespace NTSOL_test
} // namespace
