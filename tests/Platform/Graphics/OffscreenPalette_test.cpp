/*
 * Checks how a palette image turns colours into palette indexes, and the colour arithmetic beside
 * it: percent interpolation and RGB to HSV and back. Two lookup paths matter here. Exact lookups
 * scan the live colour table, while nearest lookups read a precomputed table of 32 x 32 x 32 cells
 * that has to be rebuilt after entries are edited in place. Several tests fill a palette through
 * the shared helper, which ends with that rebuild, and then ask for indexes that can be worked out
 * by hand. The last two tests call static functions and need no image.
 */
#include "GraphicsTest.h"

#include <cmath>

namespace {
namespace OffscreenPalette_test {

using namespace pz;
using qortest::Bytes;

namespace {

using Img = Offscreen;

class OffscreenPalette : public qortest::GraphicsTest {
protected:
    // An 8-bit image whose 256 entries are all white except the given ones.
    static void Palette(Img& img, Img::PColorTypes type, std::initializer_list<std::pair<int, Bytes>> entries)
    {
        // A failed ASSERT returns from this helper alone; the calling test carries on with
        // whatever state the image has.
        ASSERT_TRUE(img.Create(1, 1, Img::clrDepth256, type, 1));
        for (int i = 0; i < 256; ++i)
            SetEntry(img, i, {255, 255, 255, 0});
        // Overrides must follow the white fill, or it would wipe them out. The bytes go in as the
        // table stores them, so whether byte 0 is red or blue depends on type.
        for (const auto& e : entries)
            SetEntry(img, e.first, e.second);
        ASSERT_TRUE(img.CreateSearchColorTable());
    }
};

TEST_F(OffscreenPalette, GreyRampCells)
{
    for (Img::PColorTypes type : {Img::ctRGB, Img::ctBGR}) {
        Img img;
        ASSERT_TRUE(img.Create(1, 1, Img::clrDepth256, type, 1));
        EXPECT_EQ(img.GetColorIdx(255, 255, 255), 255);
        EXPECT_EQ(img.GetColorIdx(0, 0, 0), 0);
        // Level 16 widens to (16 << 3) + (16 >> 2) = 132.
        EXPECT_EQ(img.GetColorIdx(128, 128, 128), 132);
        // 135 = 16 x 8 + 7 still falls in level 16; 136 would start level 17, which widens to 140.
        EXPECT_EQ(img.GetColorIdx(135, 128, 128), 132) << "the low three bits do not count";
        EXPECT_EQ(img.GetColor(128, 128, 128), RGBAColor(132, 132, 132, 0));
        EXPECT_EQ(img.GetColorIdx(0x00808080, false), 132);
        ASSERT_NE(img.GetInfo().pSearchTable, nullptr);
        // Cell of (r5, g5, b5) at b5 x 1024 + g5 x 32 + r5.
        EXPECT_EQ(img.GetInfo().pSearchTable[31 * 1024], img.GetColorIdx(0, 0, 255));
        EXPECT_EQ(img.GetInfo().pSearchTable[31], img.GetColorIdx(255, 0, 0));
    }
}

TEST_F(OffscreenPalette, ChannelsFollowTheTableOrder)
{
    // Red and blue entries in each table's byte order: a lookup by (r, g, b) finds the same colour.
    struct Case {
        Img::PColorTypes type;
        Bytes red, blue;
    } cases[] = {{Img::ctRGB, {250, 0, 0, 0}, {0, 0, 250, 0}}, {Img::ctBGR, {0, 0, 250, 0}, {250, 0, 0, 0}}};
    for (const Case& c : cases) {
        Img img;
        // Entries hold 250 rather than 255, so a lookup of 255 has to find them by distance, not
        // by equality. Black at 0 and the white filler are the wrong answers it could give.
        Palette(img, c.type, {{0, {0, 0, 0, 0}}, {10, c.red}, {20, c.blue}, {30, {0, 250, 0, 0}}});
        EXPECT_EQ(img.GetColorIdx(255, 0, 0), 10) << c.type;
        EXPECT_EQ(img.GetColorIdx(0, 0, 255), 20) << c.type;
        EXPECT_EQ(img.GetColorIdx(0, 255, 0), 30) << c.type;
        EXPECT_EQ(img.GetColorIdx(0x00FF0000, false), 20) << "colour values hold B in bits 16-23";
        EXPECT_EQ(img.GetColor(255, 0, 0), RGBAColor(250, 0, 0, 0)) << c.type;
        // Exact lookups compare in the table's order.
        EXPECT_EQ(img.GetColorIdx(0xFF0000FA, true), 10) << c.type;
        EXPECT_EQ(img.GetColorIdx(0x00FA0000, true), 20) << c.type;
    }
}

TEST_F(OffscreenPalette, WeightsBelongToBytePositions)
{
    // From black: byte 0 off by 40 costs 114 x 1600, byte 2 off by 30 costs 299 x 900, byte 1 off
    // by 20 costs 587 x 400. The weights do not move with the colour type.
    for (Img::PColorTypes type : {Img::ctRGB, Img::ctBGR}) {
        Img img;
        Palette(img, type, {{1, {40, 0, 0, 0}}, {2, {0, 0, 30, 0}}, {3, {0, 20, 0, 0}}});
        // The costs are 182400, 269100 and 234800, so entry 1 wins although its byte is furthest
        // off. Plain squares (1600, 900, 400) would pick entry 3.
        EXPECT_EQ(img.FindColorIdx(RGBAColor(0, 0, 0, 0)), 1) << type;
        EXPECT_EQ(img.GetColorIdx(0, 0, 0), 1) << type;
    }
    Img img;
    Palette(img, Img::ctRGB, {{1, {0, 0, 30, 0}}, {2, {0, 20, 0, 0}}});
    EXPECT_EQ(img.FindColorIdx(RGBAColor(0, 0, 0, 0)), 2) << "299 x 900 > 587 x 400";
}

TEST_F(OffscreenPalette, TiesAndLookupOrder)
{
    Img img;
    const Bytes teal = {0, 128, 128, 0};
    Palette(img, Img::ctRGB, {{0, {0, 0, 0, 0}}, {7, teal}, {9, teal}, {251, teal}});
    EXPECT_EQ(img.FindColorIdx(RGBAColor(0, 128, 128, 0)), 7);
    EXPECT_EQ(img.GetColorIdx(0, 128, 128), 7) << "nearest: ties go to the lowest index";
    EXPECT_EQ(img.GetColorIdx(0x00808000, true), 7);
    // Entry 0 first, the last entry second, then upwards from 1.
    SetEntry(img, 255, teal);
    // No rebuild is needed between the edit and this lookup, because exact matches read the colour
    // table itself and not the search cells.
    EXPECT_EQ(img.GetColorIdx(0x00808000, true), 255);
    SetEntry(img, 0, teal);
    EXPECT_EQ(img.GetColorIdx(0x00808000, true), 0);
    // Alpha and the fourth byte are ignored by the exact match.
    SetEntry(img, 3, {1, 2, 3, 99});
    EXPECT_EQ(img.GetColorIdx(0x77030201, true), 3);
    // No exact match: the search table answers.
    EXPECT_EQ(img.GetColorIdx(0x00010101, true), img.GetColorIdx(1, 1, 1));
}

TEST_F(OffscreenPalette, SearchTableFollowsTheColourTable)
{
    Img img;
    Palette(img, Img::ctRGB, {{0, {0, 0, 0, 0}}, {5, {255, 0, 0, 0}}});
    EXPECT_EQ(img.GetColorIdx(255, 0, 0), 5);
    Img other;
    Palette(other, Img::ctRGB, {{0, {0, 0, 0, 0}}, {6, {255, 0, 0, 0}}});
    // No explicit rebuild follows this call, yet the next nearest lookup must not answer from the
    // old cells.
    ASSERT_TRUE(img.SetColorTable(other.GetInfo()));
    EXPECT_EQ(img.GetColorIdx(255, 0, 0), 6) << "a new table, new nearest indexes";
    ASSERT_TRUE(img.SetInfo(1, 1, Img::clrDepth256, Img::ctRGB, 1));
    // Against pure red, grey v costs 114 x (255 - v)^2 + 886 x v^2, which is smallest at v = 114 x
    // 255 / 1000 = 29.07. Red sits in byte 0 under ctRGB, hence the low weight of 114.
    EXPECT_EQ(img.GetColorIdx(255, 0, 0), 29) << "the grey ramp again after SetInfo";
    // Edits in place are seen after a rebuild.
    SetEntry(img, 200, {255, 0, 0, 0});
    ASSERT_TRUE(img.CreateSearchColorTable());
    EXPECT_EQ(img.GetColorIdx(255, 0, 0), 200);
    img.Empty();
    EXPECT_EQ(img.GetInfo().pSearchTable, nullptr);
}

TEST_F(OffscreenPalette, TablesOfOtherSizesAndFailures)
{
    Img four;
    ASSERT_TRUE(four.Create(1, 1, Img::clrDepth16, Img::ctRGB, 1));
    {
        qortest::ScopedCaptureLog log;
        EXPECT_EQ(four.GetColorIdx(255, 255, 255), 3);
        EXPECT_EQ(four.GetColorIdx(60, 60, 60), 1);
        const std::vector<std::string> lines = qortest::AssertionLines(log);
        // With an empty log the loop below would pass without checking anything.
        ASSERT_FALSE(lines.empty());
        for (const std::string& line : lines)
            EXPECT_NE(line.find("|m_Info.nColorTableSize == 256"), std::string::npos) << line;
    }
    Img none;
    ASSERT_TRUE(none.Create(1, 1, Img::clrDepthRGB, Img::ctRGB, 1));
    EXPECT_EQ(none.FindColorIdx(RGBAColor(1, 2, 3, 4)), 0);
    EXPECT_EQ(none.GetColorIdx(1, 2, 3), 0);

    Img img;
    ASSERT_TRUE(img.Create(1, 1, Img::clrDepth256, Img::ctBGR, 1));
    SetEntry(img, 0, {1, 2, 3, 4});
    {
        // The limit is the size of the search table: 32 x 32 x 32 cells of 4 bytes, 131072 bytes.
        // Smaller allocations still succeed, so just the table build fails.
        qortest::ScopedHeapFaults faults(qortest::ScopedHeapFaults::AtLeast(32768 * 4));
        EXPECT_FALSE(img.CreateSearchColorTable());
        EXPECT_EQ(img.GetColorIdx(9, 9, 9), -1);
        EXPECT_EQ(img.GetColorIdx(0x090909, false), -1);
        EXPECT_EQ(img.GetColorIdx(0x010203, true), 0) << "an exact match needs no search table";
        // When the index is -1, GetColor falls back to entry 0. Its bytes 1, 2, 3 are in B, G, R
        // order and come out as (3, 2, 1), with the fourth byte as alpha.
        EXPECT_EQ(img.GetColor(9, 9, 9), RGBAColor(3, 2, 1, 4)) << "entry 0";
    }
    EXPECT_EQ(img.GetInfo().pSearchTable, nullptr);
    // Values outside 0-255 stay inside the table.
    EXPECT_EQ(img.GetColorIdx(300, -5, 1000), img.GetColorIdx(255, 0, 255));
}

TEST_F(OffscreenPalette, InterpolateColors)
{
    // The top byte comes from c1 even at 100 percent. What gets truncated is the change, not the
    // result: -255 x 33 / 100 = -84.15 becomes -84, so 255 ends at 171 (0xAB) and not at 170.
    struct Case {
        uint32 c1, c2, percent, expected;
    } cases[] = {
        {0x110064C8, 0x2232C864, 50, 0x11199696}, // (200, 100, 0) to (100, 200, 50): (150, 150, 25)
        {0x110064C8, 0x2232C864, 0, 0x110064C8},
        {0x110064C8, 0x2232C864, 100, 0x1132C864},
        {0x00000001, 0x00000000, 50, 0x00000001}, // 1 - 50/100 truncates toward zero
        {0x00000000, 0x00000001, 50, 0x00000000},
        {0x000000FF, 0x00000000, 33, 0x000000AB}, // 255 - 84.15
    };
    for (const Case& c : cases)
        EXPECT_EQ(Img::InterpolateColors24(c.c1, c.c2, c.percent), c.expected) << std::hex << c.c1 << " " << c.percent;
}

TEST_F(OffscreenPalette, HsvBothWays)
{
    struct Case {
        uint32 colour;
        // Hue is in degrees, saturation runs from 0 to 1 and value from 0 to 255. For (255, 0,
        // 128) the hue is 60 x (0 - 128) / 255 = -30.118, moved up by 360 to 329.882.
        float hue, saturation, value;
    } cases[] = {
        {0x000000FF, 0, 1, 255},   {0x00FF0000, 240, 1, 255}, {0x00FF00FF, 300, 1, 255},
        {0x0000FF00, 120, 1, 255}, {0x00808080, 0, 0, 128},   {0x008000FF, 329.882f, 1, 255},
        {0x00000000, 0, 0, 0},     {0x00FF8040, 219.895f, 0.74902f, 255},
    };
    for (const Case& c : cases) {
        const Img::Hsv hsv = Img::Rgb2Hsv(c.colour);
        EXPECT_NEAR(hsv.fHue, c.hue, 1e-3) << std::hex << c.colour;
        EXPECT_NEAR(hsv.fSaturation, c.saturation, 1e-5) << std::hex << c.colour;
        EXPECT_NEAR(hsv.fValue, c.value, 1e-5) << std::hex << c.colour;
        // The way back sets the top byte to 0xFF whatever the input held, so the expected value
        // needs it added.
        EXPECT_EQ(Img::Hsv2Rgb(hsv), c.colour | 0xFF000000u) << std::hex << c.colour;
    }
    // 360 / 60 = 6 lies past the last sector, 5, so a full turn has to fold back to hue 0.
    EXPECT_EQ(Img::Hsv2Rgb({360.0f, 1.0f, 255.0f}), Img::Hsv2Rgb({0.0f, 1.0f, 255.0f}));
    EXPECT_EQ(Img::Hsv2Rgb({0.0f, 0.0f, 127.5f}), 0xFF808080u) << "halves away from zero";
    EXPECT_EQ(Img::Hsv2Rgb({90.0f, 0.5f, 200.0f}), 0xFF64C896u); // sector 1: (150, 200, 100)
}

} // namespace

} // namespace OffscreenPalette_test
} // namespace
