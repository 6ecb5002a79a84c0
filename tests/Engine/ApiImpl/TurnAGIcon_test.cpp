/*
 * Checks how a junction model turns into a picture of the turn. Make builds a CAbstractGeometry
 * out of Arm values, CTurnAGIcon derives a turn number and slot masks from it, looks up icon ids
 * for them, and Render merges those icons layer by layer into a Bitmap that lives in memory. The
 * rendering tests need an icon database opened before Render, while the model, table, merge and
 * handle tests run without one. An image is bound to its model by pointer, so in each test the
 * model has to stay alive while the image reads it. The last tests cover CTurnDetails, which owns
 * a geometry together with the icon bound to it.
 */
#include "support/AssertionLines.h"
#include "support/IconDbSamples.h"
#include "support/IconDbTest.h"
#include "support/ImageCompare.h"
#include "support/CaptureLog.h"
#include "support/SdkObjectTest.h"
#include <Engine/ApiImpl/NavigationInstructionImpl.h>
#include <Engine/ApiImpl/TurnAGIcon.h>
#include <IconDbWriter/IconDbWriter.h>
#include <Icon/IconService.h>

#include <algorithm>
#include <cstring>
#include <filesystem>
#include <memory>
#include <string>
#include <unistd.h>
#include <vector>

#include <gtest/gtest.h>

namespace {
namespace TurnAGIcon_test {

namespace fs = std::filesystem;
using qorImpl::CAbstractGeometry;
using qorImpl::CTurnAGIcon;
using qorImpl::CTurnDetails;

// One item of a junction model with plain settable fields. The defaults describe a route (type 0)
// that enters at slot 6 and leaves at slot 12, which is the straight arrow; type 1 marks a road. A
// slot of -1 means that the item has no such end, as for a road's end or for a waypoint route that
// only arrives or only departs.
struct Arm : qor::IAbstractGeometryItem {
    int type = 0, form = 0, arrow = 2, restriction = 0, begin = 6, end = 12, direction = 0;
    int Assign(const qor::IAbstractGeometryItem&) override { return 0; }
    qor::EShapeForm GetShapeForm() const override { return qor::EShapeForm(form); }
    int32_t GetShapeType() const override { return type; }
    int32_t GetArrowType() const override { return arrow; }
    int32_t GetRestrictionType() const override { return restriction; }
    int8_t GetBeginSlot(bool) const override { return int8_t(begin); }
    int32_t GetBeginArrowDirection() const override { return 0; }
    int8_t GetEndSlot(bool) const override { return int8_t(end); }
    int32_t GetEndArrowDirection() const override { return direction; }
    uint8_t GetSlotAllocation() const override { return 0; }
};

// Builds the arrow item. The defaults for arrow, direction and form give an ordinary turn, so
// Route(6, 3) is a right turn; a direction of 1 or 3 selects the bent arrows, and form 1 is the
// circle segment expected at a roundabout.
Arm Route(int begin, int end, int arrow = 2, int direction = 0, int form = 0)
{
    Arm a;
    a.begin = begin, a.end = end, a.arrow = arrow, a.direction = direction, a.form = form;
    return a;
}
// Builds a side road that has only a begin slot. Slots count from 1, so Road(3) ends up as bit 2
// of the slot mask. A restriction of 1 puts the same bit into the restricted mask as well.
Arm Road(int slot, int restriction = 0)
{
    Arm a;
    a.type = 1, a.begin = slot, a.end = -1, a.restriction = restriction;
    return a;
}

// The source that Make copies from. In the cases below, anchor 0 is an ordinary junction, 1 a
// roundabout and 2 a waypoint, and drive picks between mirrored turn numbers such as 6 and 7 for a
// u-turn.
struct Model : qor::IAbstractGeometry {
    qorImpl::TAbstractGeometryItems items;
    int anchor = 0, drive = 0, left = 0, right = 0;
    int Assign(const qor::IAbstractGeometry&) override { return 0; }
    int32_t GetAnchorType() const override { return anchor; }
    int32_t GetDriveSide() const override { return drive; }
    const qor::IList<qor::IAbstractGeometryItem>& GetItems() const override { return items; }
    int32_t GetLeftIntermediateTurns() const override { return left; }
    int32_t GetRightIntermediateTurns() const override { return right; }
};

// Returns a geometry that the caller owns and must keep for as long as an image is bound to it.
// The order of arms is the order of the items in the model.
std::unique_ptr<CAbstractGeometry> Make(std::vector<Arm> arms, int anchor = 0, int drive = 0, int left = 0,
                                        int right = 0)
{
    Model m;
    for (const Arm& a : arms)
        m.items.AppendItem(a);
    m.anchor = anchor, m.drive = drive, m.left = left, m.right = right;
    auto g = std::make_unique<CAbstractGeometry>();
    // The cast selects the overload that takes the interface. The result has to hold its own copy
    // of the items, because the Model is destroyed when this function returns.
    g->Assign(static_cast<const qor::IAbstractGeometry&>(m));
    return g;
}

// A bitmap over its own bytes, 4 bytes a pixel.
class Bitmap : public qor::IBitmap {
public:
    Bitmap(int w, int h, int encoding = 3) : m_Size{w, h}, m_Encoding(encoding)
    {
        // A size of 0 still gets one row or column of bytes, so a flat bitmap has a valid data
        // pointer and its rejection must come from its size. The fill value 0xA5 makes pixels that
        // were never written differ from all expected colours.
        pixels.assign(size_t(std::max(w, 1)) * size_t(std::max(h, 1)) * 4, 0xA5);
    }
    qor::EPixelFormat encoding() const override { return qor::EPixelFormat(m_Encoding); }
    qor::RectType<int> viewport() const override { return {0, 0, m_Size.width, m_Size.height}; }
    // Counts the call even when it hands out null, so a test can tell a bitmap that was never
    // locked from one whose lock failed.
    void* begin() override { return ++begun, noPixels ? nullptr : pixels.data(); }
    void end() override { ++ended; }
    qor::SizeType<int> size() const override { return m_Size; }
    int alignment() const override { return 4; }
    // Rows follow each other without padding, so the stride is the width times 4 and pixel (x, y)
    // starts at byte (y * width + x) * 4. Coordinates are not checked; callers stay within the
    // size.
    const uint8_t* At(int x, int y) const { return &pixels[(size_t(y) * size_t(m_Size.width) + size_t(x)) * 4]; }
    // Reads the four bytes as one number through memcpy, which avoids an unaligned or wrongly
    // typed access. On a little-endian machine the first byte is the lowest, which matches the
    // layout Rgba produces.
    uint32_t Value(int x, int y) const
    {
        uint32_t v;
        std::memcpy(&v, At(x, y), 4);
        return v;
    }
    // Counts exact matches including alpha, so blended pixels along an edge are left out.
    int Count(uint32_t colour) const
    {
        int count = 0;
        for (int y = 0; y < m_Size.height; ++y)
            for (int x = 0; x < m_Size.width; ++x)
                count += Value(x, y) == colour;
        return count;
    }
    std::vector<uint8_t> pixels;
    int begun = 0, ended = 0;
    bool noPixels = false;

private:
    qor::SizeType<int> m_Size;
    int m_Encoding;
};

// A plain stand-in icon of one design colour (blue, green, red from the low byte).
icondbwriter::IconRecord StandIn(int32_t key, double w, double h, uint32_t design)
{
    icondbwriter::IconRecord r;
    r.key = key, r.kind = 0x15, r.bytes = qortest::FramedCvg(w, h, design);
    return r;
}

// Pixel bytes r, g, b, a of a colour-type-0 image as a colour value.
constexpr uint32_t Rgba(uint32_t r, uint32_t g, uint32_t b, uint32_t a) { return r | g << 8 | b << 16 | a << 24; }
// The order is arrow inner, arrow outer, slot inner, slot outer. All four differ, so a pixel's
// value tells which layer painted it, and all are opaque, so the same colour with alpha 0 can only
// be background.
const qorImpl::TTurnImageColors kColours = {Rgba(250, 240, 10, 255), Rgba(200, 20, 30, 255), Rgba(90, 90, 90, 255),
                                            Rgba(30, 30, 30, 255)};

class TurnImageTest : public qortest::IconDbTest {
protected:
    void SetUp() override
    {
        IconDbTest::SetUp();
        OpenIconDb("turnicon", qortest::TurnStandInIcons());
    }
};

// Records and images need the platform and the SDK registry, not the icon database.
class TurnImageBinding : public qortest::SdkObjectTest {};
class TurnImageTables : public qortest::SdkObjectTest {};
class TurnImageMerge : public qortest::SdkObjectTest {};
class TurnImageHandle : public qortest::SdkObjectTest {};
class TurnDetailsRecord : public qortest::SdkObjectTest {};

// Each row gives a model and the turn number expected from it. Number 0 means that no rule
// matched, and IsValid must then be false. At a waypoint a second item of form 2 that begins at
// slot 3 raises the number by one, as from 68 to 69, while the same item at slot 4 leaves it at
// 68. At a roundabout arrow 1 instead of arrow 2 adds 24, as from 28 to 52.
TEST_F(TurnImageBinding, TurnKindsByModel)
{
    struct Case {
        const char* name;
        std::vector<Arm> arms;
        int anchor, drive, turn;
    };
    const Case cases[] = {
        {"straight", {Route(6, 12)}, 0, 0, 13},
        {"u-turn drive side 0", {Route(6, 6)}, 0, 0, 6},
        {"u-turn drive side 1", {Route(6, 6)}, 0, 1, 7},
        {"right", {Route(6, 3)}, 0, 0, 3},
        {"left", {Route(6, 9)}, 0, 0, 10},
        {"bent 1 slot 2", {Route(6, 2, 2, 1)}, 0, 0, 70},
        {"bent 1 slot 7", {Route(6, 7, 2, 1)}, 0, 0, 76},
        {"bent 3 slot 8", {Route(6, 8, 2, 3)}, 0, 0, 73},
        {"bent 3 slot 5", {Route(6, 5, 2, 3)}, 0, 0, 77},
        {"bent 3 slot 10", {Route(6, 10, 2, 3)}, 0, 0, 75},
        {"roundabout arrow 2", {Route(6, 3, 2, 0, 1)}, 1, 0, 28},
        {"roundabout arrow 2 side 1", {Route(6, 3, 2, 0, 1)}, 1, 1, 16},
        {"roundabout arrow 1", {Route(6, 3, 1, 0, 1)}, 1, 0, 52},
        {"roundabout arrow 1 side 1", {Route(6, 3, 1, 0, 1)}, 1, 1, 40},
        {"waypoint 62", {Route(-1, 12, 2)}, 2, 0, 62},
        {"waypoint 66", {Route(6, 12, 2)}, 2, 0, 66},
        {"waypoint 64", {Route(6, -1, 1)}, 2, 0, 64},
        {"waypoint 68", {Route(6, 12, 1)}, 2, 0, 68},
        {"waypoint 63", {Route(-1, 12, 2), Route(3, -1, 0, 0, 2)}, 2, 0, 63},
        {"waypoint 67", {Route(6, 12, 2), Route(3, -1, 0, 0, 2)}, 2, 0, 67},
        {"waypoint 65", {Route(6, -1, 1), Route(3, -1, 0, 0, 2)}, 2, 0, 65},
        {"waypoint 69", {Route(6, 12, 1), Route(3, -1, 0, 0, 2)}, 2, 0, 69},
        {"waypoint short road elsewhere", {Route(6, 12, 1), Route(4, -1, 0, 0, 2)}, 2, 0, 68},
        {"no rule", {Route(6, 12, 1)}, 0, 0, 0},
        {"roads only", {Road(3)}, 0, 0, 0},
    };
    for (const Case& c : cases) {
        auto model = Make(c.arms, c.anchor, c.drive);
        CTurnAGIcon image;
        image.SetAbstractGeometry(model.get());
        EXPECT_EQ(image.GetTurn(), c.turn) << c.name;
        EXPECT_EQ(image.IsValid(), c.turn != 0) << c.name;
    }
}

// Binds one image to three models in turn, which also shows that a new binding leaves nothing of
// the former one behind: the slot mask falls back to 0 with the second model, which has no roads.
TEST_F(TurnImageBinding, MasksAndIntermediateTurns)
{
    auto model = Make({Road(3), Road(9, 1), Route(6, 12)}, 0, 0, 2, 1);
    CTurnAGIcon image;
    image.SetAbstractGeometry(model.get());
    // Roads at slots 3 and 9 set bits 2 and 8. The restricted road counts in both masks, so the
    // restricted mask is a subset of the slot mask here.
    EXPECT_EQ(image.GetSlotMask(), (1u << 2) | (1u << 8));
    EXPECT_EQ(image.GetRestrictedMask(), 1u << 8);
    EXPECT_EQ(image.GetIntermediateTurns(), 3);

    auto left = Make({Route(6, 12)}, 0, 0, 2, 0);
    image.SetAbstractGeometry(left.get());
    EXPECT_EQ(image.GetIntermediateTurns(), 2);
    EXPECT_EQ(image.GetSlotMask(), 0);

    // A bent arrow clears them.
    auto bent = Make({Route(6, 2, 2, 1)}, 0, 0, 1, 2);
    image.SetAbstractGeometry(bent.get());
    EXPECT_EQ(image.GetIntermediateTurns(), 0);
}

// Models that break an expectation are logged and still processed, so an odd model from an
// application must not stop the picture. The log is therefore compared along with the results.
TEST_F(TurnImageBinding, UnexpectedModelsLogAndGoOn)
{
    qortest::ScopedCaptureLog log;
    // Slots an application may give outside the mask log "false" and set no bit.
    auto model = Make({Road(0), Road(17), Road(-5), Road(16), Road(4), Road(5)}, 2);
    CTurnAGIcon image;
    image.SetAbstractGeometry(model.get());
    // Valid slots run from 1 to 16. Of the six roads, 16, 4 and 5 set bits 15, 3 and 4, while 0,
    // 17 and -5 fall outside and account for the three "false" lines counted below.
    EXPECT_EQ(image.GetSlotMask(), (1u << 15) | (1u << 3) | (1u << 4));
    std::vector<std::string> texts;
    for (const std::string& line : qortest::AssertionLines(log))
        texts.push_back(line.substr(line.find('|') + 1));
    // Anchor 2 is the waypoint mode, where roads are not expected, so each of the six roads logs
    // this condition once. The valid ones still reach the mask.
    EXPECT_EQ(std::count(texts.begin(), texts.end(), "!bWpMode"), 6);
    EXPECT_EQ(std::count(texts.begin(), texts.end(), "false"), 3);

    // A route entering elsewhere than slot 6: "false" at an ordinary junction, nothing at a
    // roundabout.
    for (const int anchor : {0, 1}) {
        log.Clear();
        auto elsewhere = Make({Route(3, 12)}, anchor);
        image.SetAbstractGeometry(elsewhere.get());
        EXPECT_EQ(image.GetTurn(), 0);
        EXPECT_EQ(qortest::AssertionLines(log).size(), anchor == 0 ? 1u : 0u);
        if (anchor == 0) {
            EXPECT_NE(qortest::AssertionLines(log)[0].find("|false"), std::string::npos);
        }
    }

    log.Clear();
    // The route has form 0 where a roundabout expects a circle segment. The mismatch is logged
    // once, and the turn number is the same 28 that form 1 gives.
    auto roundabout = Make({Route(6, 3, 2, 0, 0)}, 1);
    image.SetAbstractGeometry(roundabout.get());
    EXPECT_EQ(image.GetTurn(), 28);
    ASSERT_EQ(qortest::AssertionLines(log).size(), 1u);
    EXPECT_NE(qortest::AssertionLines(log)[0].find("item.GetShapeForm() == qor::EShapeForm::SF_CircleSegment"),
              std::string::npos);
}

// Pins the icon ids chosen for each slot, layer, turn number and variant. A wrong id would draw
// some other icon of the database without any error, so the tables are compared value by value.
TEST_F(TurnImageTables, PiecesByKindAndVariant)
{
    CTurnAGIcon image;
    // Outer road icons of slot variant 1, indexed from 0, so entry 2 belongs to slot 3. The ids
    // rise by 2 and wrap after entry 8 from 28212 to 28190. The inner layer is one id lower, and
    // variant 0 lies 37 lower: slot 3 has 28200 and 28199 in variant 1, 28163 and 28162 in variant
    // 0.
    const int outer1[12] = {28196, 28198, 28200, 28202, 28204, 28206, 28208, 28210, 28212, 28190, 28192, 28194};
    for (int s = 0; s < 12; ++s) {
        image.SetVariants(true, false, false);
        EXPECT_EQ(image.GetSlotIcon(s, 0), outer1[s]);
        EXPECT_EQ(image.GetSlotIcon(s, 1), outer1[s] - 1);
        image.SetVariants(false, false, false);
        EXPECT_EQ(image.GetSlotIcon(s, 0), outer1[s] - 37);
        EXPECT_EQ(image.GetSlotIcon(s, 1), outer1[s] - 38);
    }
    EXPECT_EQ(image.GetSlotIcon(0, 2), 28058);
    EXPECT_EQ(image.GetSlotIcon(9, 3), 28051);
    // A slot index past 11 or a layer past 3 gives 0, the value for no icon, and must not read
    // beyond the table.
    EXPECT_EQ(image.GetSlotIcon(12, 0), 0);
    EXPECT_EQ(image.GetSlotIcon(0, 4), 0);

    // The flags are slot variant, arrow variant and a third one that, set together with the arrow
    // variant, replaces the straight arrow 28178 by 28215. Only the arrow id is looked at here, so
    // the slot flag stays false.
    image.SetVariants(false, false, false);
    EXPECT_EQ(image.GetArrowIcon(13), 28027);
    image.SetVariants(false, true, false);
    EXPECT_EQ(image.GetArrowIcon(13), 28178);
    image.SetVariants(false, true, true);
    EXPECT_EQ(image.GetArrowIcon(13), 28215);
    const int roundabout[24] = {28048, 28086, 28088, 28090, 28092, 28094, 28096, 28098, 28100, 28079, 28081, 28083,
                                28085, 28087, 28089, 28091, 28093, 28095, 28097, 28099, 28101, 28080, 28082, 28084};
    // The roundabout turns come in two blocks of 24, 14 to 37 and 38 to 61, that share their
    // icons. Turn 28 reads entry 14, which is 28089, and turn 52 gives the same id.
    for (int k = 14; k <= 37; ++k) {
        EXPECT_EQ(image.GetArrowIcon(k), roundabout[k - 14]) << k;
        EXPECT_EQ(image.GetArrowIcon(k + 24), roundabout[k - 14]) << k + 24;
    }
    const int bent[8] = {28229, 28230, 28231, 28227, 28228, 28226, 28232, 28233};
    // Waypoint icons are consecutive, from 28127 for turn 62 to 28134 for turn 69. The bent arrows
    // that follow have no such run and need their own table.
    for (int k = 62; k <= 69; ++k)
        EXPECT_EQ(image.GetArrowIcon(k), 28127 + k - 62);
    for (int k = 70; k <= 77; ++k)
        EXPECT_EQ(image.GetArrowIcon(k), bent[k - 70]);
    EXPECT_EQ(image.GetArrowIcon(78), 0);
    EXPECT_EQ(image.GetArrowIcon(-1), 0);

    EXPECT_EQ(CTurnAGIcon::GetITIcon(1), 28148);
    // Marks 2 and 3 are not in the order of their ids, so the id cannot be computed by adding the
    // mark to a base.
    EXPECT_EQ(CTurnAGIcon::GetITIcon(2), 28150);
    EXPECT_EQ(CTurnAGIcon::GetITIcon(3), 28149);
    EXPECT_EQ(CTurnAGIcon::GetITIcon(4), 28151);
    qortest::ScopedCaptureLog log;
    EXPECT_EQ(CTurnAGIcon::GetITIcon(5), 0);
    ASSERT_EQ(qortest::AssertionLines(log).size(), 1u);
    EXPECT_NE(qortest::AssertionLines(log)[0].find("|false"), std::string::npos);
}

// Fixes which failure gives which code: -11 without a model, -15 for a model without a turn or for
// unusable bitmaps or colours, and -4 for the forms that do not draw.
TEST_F(TurnImageTest, RenderResults)
{
    auto straight = Make({Route(6, 12)});
    // Arrow 1 on a straight route at an ordinary junction matches no rule, so this image has a
    // model but turn 0. That separates the -15 case from the unbound image and its -11.
    auto none = Make({Route(6, 12, 1)});
    CTurnAGIcon unbound, image, empty;
    image.SetAbstractGeometry(straight.get());
    empty.SetAbstractGeometry(none.get());
    Bitmap bitmap(64, 64), flat(64, 0), noPixels(64, 64), noDepth(64, 64, 4);
    noPixels.noPixels = true;
    EXPECT_EQ(unbound.Render(bitmap, &kColours), -11);
    EXPECT_EQ(empty.Render(bitmap, &kColours), -15);
    EXPECT_EQ(image.Render(flat, &kColours), -15);
    EXPECT_EQ(image.Render(bitmap, nullptr), -15);
    EXPECT_EQ(image.Render(noPixels, &kColours), -15);
    // A lock that yields null is still released, so begin and end stay paired on the failing path
    // too.
    EXPECT_EQ(noPixels.ended, 1);
    EXPECT_EQ(image.Render(noDepth, &kColours), -15);
    EXPECT_EQ(image.Render(static_cast<qor::IBitmap&>(bitmap)), -4);
    struct Adjustable : qor::IAdjustableBitmap {
        qor::EPixelFormat encoding() const override { return qor::EPixelFormat(3); }
        qor::RectType<int> viewport() const override { return {0, 0, 64, 64}; }
        void* begin() override { return nullptr; }
        void end() override {}
        qor::SizeType<int> size() const override { return {64, 64}; }
        int alignment() const override { return 4; }
        qor::SizeType<int> adjustSize(const qor::SizeType<int>& s) override { return s; }
    } adjustable;
    // The colours are not taken through the adjustable form.
    EXPECT_EQ(image.Render(adjustable, &kColours), -4);
    // Each failed call on this bitmap must return before it locks the pixels. Were the colours or
    // the turn checked after begin, the count would no longer be 0 here.
    EXPECT_EQ(bitmap.begun, 0);
    EXPECT_EQ(image.Render(bitmap, &kColours), 0);
    EXPECT_EQ(bitmap.ended, 1);
}

// The picture of a straight arrow: white maps to the arrow inner colour, the reference colour to
// the outer; the picture is centred in the top left n x n square.
TEST_F(TurnImageTest, StraightArrowColoursAndPlacement)
{
    auto straight = Make({Route(6, 12)});
    CTurnAGIcon image;
    image.SetAbstractGeometry(straight.get());
    for (int n : {64, 128, 256}) {
        for (int encoding : {3, 6}) {
            Bitmap bitmap(n, n, encoding);
            ASSERT_EQ(image.Render(bitmap, &kColours), 0) << n;
            // Converts an expected colour to the bitmap's byte order. Encoding 6 has the first and
            // third byte swapped, so 0xFF0AF0FA becomes 0xFFFAF00A, while green and alpha keep
            // their places.
            auto own = [&](uint32_t v) {
                return encoding == 3 ? v : (v & 0xFF00FF00u) | (v & 0xFF) << 16 | (v >> 16 & 0xFF);
            };
            // A lone 32 x 32 arrow fills the square less 2 pixels.
            EXPECT_EQ(bitmap.Value(n / 2, n / 2), own(kColours.arrowInner)) << n << " " << encoding;
            EXPECT_EQ(bitmap.Value(2, n / 2), own(kColours.arrowOuter)) << n << " " << encoding;
            // The open background: the outer colour without alpha.
            EXPECT_EQ(bitmap.Value(0, 0), own(kColours.arrowOuter) & 0x00FFFFFFu) << n << " " << encoding;
        }
    }
}

// A lone arrow, drawn by hand: the 32 x 32 design scaled to n - 2 and centred, its frame of the
// reference colour in the outer colour, its white in the inner, the open background around it.
// Pixels on an edge of the design (anti-aliased) are not compared.
TEST_F(TurnImageTest, LoneArrowMatchesAPictureDrawnByHand)
{
    // Each pair holds the expected turn number and the end slot that leads to it: slot 12 gives
    // turn 13, slot 6 the u-turn 6.
    for (const std::pair<int, int>& kind : {std::pair<int, int>{13, 12}, {6, 6}}) {
        auto model = Make({Route(6, kind.second)});
        CTurnAGIcon image;
        image.SetAbstractGeometry(model.get());
        ASSERT_EQ(image.GetTurn(), kind.first);
        for (int n : {64, 128, 256}) {
            Bitmap bitmap(n, n);
            ASSERT_EQ(image.Render(bitmap, &kColours), 0);
            const qortest::RgbaImage actual =
                qortest::ToRgba(bitmap.pixels.data(), n, n, n * 4, qortest::PixelFormat::RGBA32);
            qortest::RgbaImage expected(n, n);
            // One pixel stays free on each side. For n = 64 the scale is 62 / 32 = 1.9375, so the
            // 6 unit frame is about 11.6 pixels wide and the white inside covers the units from 6
            // to 26.
            const double scale = (n - 2) / 32.0;
            for (int y = 0; y < n; ++y)
                for (int x = 0; x < n; ++x) {
                    // Design coordinates of the pixel's centre.
                    const double dx = (x + 0.5 - 1) / scale, dy = (y + 0.5 - 1) / scale;
                    // The width of one pixel in design units, 0.516 for n = 64. Column 12 has its
                    // centre at 5.94, closer than that to the frame's edge at 6, so it counts as
                    // an edge pixel.
                    const double edge = 1.0 / scale;
                    auto near = [edge](double v, double at) { return v > at - edge && v < at + edge; };
                    uint32_t colour;
                    if (dx < 0 || dy < 0 || dx >= 32 || dy >= 32)
                        colour = kColours.arrowOuter & 0x00FFFFFFu;
                    else if (dx < 6 || dy < 6 || dx >= 26 || dy >= 26)
                        colour = kColours.arrowOuter;
                    else
                        colour = kColours.arrowInner;
                    const bool onEdge = near(dx, 0) || near(dy, 0) || near(dx, 32) || near(dy, 32) ||
                                        near(dx, 6) || near(dy, 6) || near(dx, 26) || near(dy, 26);
                    // Copying the drawn pixel makes both images equal there, which takes the edge
                    // out of the comparison while the rest must still agree.
                    if (onEdge)
                        std::memcpy(expected.At(x, y), actual.At(x, y), 4);
                    else
                        std::memcpy(expected.At(x, y), &colour, 4);
                }
            EXPECT_TRUE(qortest::ImagesMatch(actual, expected, 0,
                                             "TurnLoneArrow_" + std::to_string(kind.first) + "_" + std::to_string(n)));
        }
    }
}

TEST_F(TurnImageTest, RoadsUnderTheArrowInTheirColours)
{
    auto model = Make({Road(3), Road(9), Route(6, 12)});
    CTurnAGIcon image;
    image.SetAbstractGeometry(model.get());
    Bitmap bitmap(128, 128);
    ASSERT_EQ(image.Render(bitmap, &kColours), 0);
    EXPECT_GT(bitmap.Count(kColours.slotInner), 100);
    EXPECT_GT(bitmap.Count(kColours.arrowInner), 100);
}

// Covers a square below 64, a wide bitmap with a height below 64, and one whose smaller side is
// just 64 and so needs no stretching.
TEST_F(TurnImageTest, SmallBitmapsAreDrawnAt64AndStretched)
{
    auto straight = Make({Route(6, 12)});
    CTurnAGIcon image;
    image.SetAbstractGeometry(straight.get());
    for (auto size : {std::pair<int, int>{32, 32}, {100, 60}, {100, 64}}) {
        Bitmap bitmap(size.first, size.second);
        ASSERT_EQ(image.Render(bitmap, &kColours), 0);
        const int n = std::min(size.first, size.second);
        // Integer division runs from left to right, so the 100 x 60 case gives 3200 / 106 = 30,
        // then 1800 / 64 = 28. The stretched picture is sampled at column 28, the other two at the
        // middle of their square. Reordering the factors would change the truncation.
        const int cx = size.first == 100 && size.second == 60 ? 50 * 64 / 106 * 60 / 64 : n / 2;
        EXPECT_EQ(bitmap.Value(cx, n / 2), kColours.arrowInner) << size.first << "x" << size.second;
        // Right of the picture's square is only background.
        if (size.second == 64) {
            EXPECT_EQ(bitmap.Value(90, 32), kColours.arrowOuter & 0x00FFFFFFu);
        }
    }
}

// The variant whose pieces fill the bitmap best is drawn; on equal scores the earlier one. The
// arrow of variant 0 (28027) and of variant 1 (28178) differ in size and colour.
TEST_F(TurnImageTest, BestFillingVariantIsDrawnTheEarlierOnEqualScores)
{
    struct Case {
        double h0, h1;
        uint32_t design0, design1, expected;
    };
    const Case cases[] = {
        // Variant 1 square, variant 0 half as high: variant 1 fills better.
        {16, 32, qortest::kTurnReferenceDesign, 0xFFFFFF, kColours.arrowInner},
        {32, 16, 0xFFFFFF, qortest::kTurnReferenceDesign, kColours.arrowInner},
        // Equal scores: variant 0 stays.
        {32, 32, 0xFFFFFF, qortest::kTurnReferenceDesign, kColours.arrowInner},
        {32, 32, qortest::kTurnReferenceDesign, 0xFFFFFF, kColours.arrowOuter},
    };
    auto model = Make({Route(6, 12)});
    for (const Case& c : cases) {
        // Each case replaces the database by two icons only. A white design comes out in the
        // arrow's inner colour and the reference design in its outer colour, so the middle pixel
        // shows which variant was drawn.
        OpenIconDb("turnicon-variants", {StandIn(28027, 32, c.h0, c.design0), StandIn(28178, 32, c.h1, c.design1)});
        CTurnAGIcon image;
        image.SetAbstractGeometry(model.get());
        Bitmap bitmap(64, 64);
        ASSERT_EQ(image.Render(bitmap, &kColours), 0);
        EXPECT_EQ(bitmap.Value(32, 32), c.expected) << c.h0 << " " << c.h1;
    }

    // Arrow variant 1 fills better, so (slot, arrow) variants (false, true) and (true, true) tie;
    // the earlier draws the slot-3 road of slot variant 0, here only its outer layer, while slot
    // variant 1 has only its inner layer, both of one size.
    OpenIconDb("turnicon-variants", {StandIn(28027, 32, 16, 0xFFFFFF), StandIn(28178, 32, 32, 0xFFFFFF),
                                     StandIn(28163, 26, 26, 0x808080), StandIn(28199, 26, 26, 0x808080)});
    auto withRoad = Make({Road(3), Route(6, 12)});
    CTurnAGIcon image;
    image.SetAbstractGeometry(withRoad.get());
    Bitmap bitmap(64, 64);
    ASSERT_EQ(image.Render(bitmap, &kColours), 0);
    EXPECT_GT(bitmap.Count(kColours.slotOuter), 0);
    EXPECT_EQ(bitmap.Count(kColours.slotInner), 0);
}

// With an intermediate turn on one side, the two side roads are left out, although the model holds
// them. Both road colours are searched, since either layer alone would be enough to show a road.
TEST_F(TurnImageTest, IntermediateTurnModeDrawsMarkAndArrowOnly)
{
    auto model = Make({Road(3), Road(9, 1), Route(6, 12)}, 0, 0, 0, 1);
    CTurnAGIcon image;
    image.SetAbstractGeometry(model.get());
    Bitmap bitmap(128, 128);
    ASSERT_EQ(image.Render(bitmap, &kColours), 0);
    int roads = 0;
    for (int y = 0; y < 128; ++y)
        for (int x = 0; x < 128; ++x)
            roads += bitmap.Value(x, y) == kColours.slotInner || bitmap.Value(x, y) == kColours.slotOuter;
    EXPECT_EQ(roads, 0);
}

TEST_F(TurnImageTest, RoundaboutWithoutInnerRingShowsTheOuterRing)
{
    auto model = Make({Road(3), Route(6, 3, 2, 0, 1)}, 1);
    // Binds a new image on each call, so both counts start from the same state and differ only
    // through the database that is open at that time.
    auto outerPixels = [&]() {
        CTurnAGIcon image;
        image.SetAbstractGeometry(model.get());
        EXPECT_EQ(image.GetTurn(), 28);
        Bitmap bitmap(128, 128);
        EXPECT_EQ(image.Render(bitmap, &kColours), 0);
        int outer = 0;
        for (int y = 0; y < 128; ++y)
            for (int x = 0; x < 128; ++x)
                outer += bitmap.Value(x, y) == kColours.slotOuter;
        return outer;
    };
    const int withInner = outerPixels();
    OpenIconDb("turnicon", qortest::TurnStandInIcons(false));
    const int withoutInner = outerPixels();
    // The inner ring covers part of the outer one, so leaving it out uncovers outer pixels. The
    // margin of 100 keeps a few changed edge pixels from passing as a visible ring.
    EXPECT_GT(withoutInner, withInner + 100);
}

// Without any piece the measure finds no scale and nothing is drawn.
TEST_F(TurnImageTest, NoPiecesDrawsNothing)
{
    OpenIconDb("turnicon", {});
    auto straight = Make({Route(6, 12)});
    CTurnAGIcon image;
    image.SetAbstractGeometry(straight.get());
    Bitmap bitmap(64, 64);
    // Missing icons are no error: the result is 0 and the whole bitmap is background, the outer
    // arrow colour with alpha 0.
    EXPECT_EQ(image.Render(bitmap, &kColours), 0);
    for (int y = 0; y < 64; ++y)
        for (int x = 0; x < 64; ++x)
            ASSERT_EQ(bitmap.Value(x, y), kColours.arrowOuter & 0x00FFFFFFu);
}

// Pieces much smaller than their anchors measure wrongly at the first scale, so the picture
// comes out larger than the bitmap: both size lines are logged and the copy stays inside the
// canvas and the bitmap (address-sanitizer builds see any byte outside).
TEST_F(TurnImageTest, PictureLargerThanTheBitmapLogsAndIsClipped)
{
    std::vector<icondbwriter::IconRecord> icons;
    // The road through slot 10 (both layers, both variants) 8 x 1, the straight arrow 3 x 8.
    for (const int32_t road : {28153, 28152, 28190, 28189})
        icons.push_back(StandIn(road, 8, 1, 0x808080));
    for (const int32_t arrow : {28027, 28178})
        icons.push_back(StandIn(arrow, 3, 8, 0xFFFFFF));
    OpenIconDb("turnicon-large", icons);
    auto model = Make({Road(10), Route(6, 12)});
    CTurnAGIcon image;
    image.SetAbstractGeometry(model.get());
    qortest::ScopedCaptureLog log;
    Bitmap bitmap(64, 64);
    EXPECT_EQ(image.Render(bitmap, &kColours), 0);
    std::vector<std::string> texts;
    for (const std::string& line : qortest::AssertionLines(log))
        texts.push_back(line.substr(line.find('|') + 1));
    // Each line must appear exactly once, for width and height separately. Render still returns 0,
    // as the size check only logs.
    EXPECT_EQ(std::count(texts.begin(), texts.end(), "nTotalWidth <= nSize"), 1);
    EXPECT_EQ(std::count(texts.begin(), texts.end(), "nTotalHeight <= nSize"), 1);
    // Pieces measured with the box's floor at 0 lie off the canvas: the copy takes only what is
    // inside both images, here the background.
    for (int y = 0; y < 64; ++y)
        for (int x = 0; x < 64; ++x)
            ASSERT_EQ(bitmap.Value(x, y), kColours.arrowOuter & 0x00FFFFFFu);
}

TEST_F(TurnImageMerge, ArrowColourOfWhiteReferenceAndMix)
{
    CTurnAGIcon image;
    auto straight = Make({Route(6, 12)});
    image.SetAbstractGeometry(straight.get());
    pz::Offscreen canvas, piece;
    // One row of four pixels, so the copies below can ignore the stride.
    ASSERT_TRUE(canvas.Create(4, 1, pz::Offscreen::clrDepthRGBA, pz::Offscreen::ctRGB, 4));
    ASSERT_TRUE(piece.Create(3, 1, pz::Offscreen::clrDepthRGBA, pz::Offscreen::ctRGB, 4));
    const uint32_t src[3] = {Rgba(255, 255, 255, 255), Rgba(0, 91, 127, 255), Rgba(128, 173, 191, 255)};
    std::memcpy(piece.GetImage(), src, 12);
    std::memset(canvas.GetImage(), 0, 16);
    image.SetColours(kColours, pz::Offscreen::ctRGB);
    // A piece reaching past the canvas is clipped.
    image.AlphaBlendMerge(canvas, piece, 2, 0, 2);
    image.AlphaBlendMerge(canvas, piece, -1, 0, 2);
    uint32_t out[4];
    std::memcpy(out, canvas.GetImage(), 16);
    EXPECT_EQ(out[0], kColours.arrowOuter);
    EXPECT_EQ(out[2], kColours.arrowInner);
    EXPECT_EQ(out[3], kColours.arrowOuter);
    // The mix: t = ((128-255)/-255 + (173-255)/-164 + (191-255)/-128) / 3 = 0.4994...
    const float t = ((128.0f - 255) / -255 + (173.0f - 255) / -164 + (191.0f - 255) / -128) / 3;
    const uint8_t* mixed = canvas.GetImage() + 4;
    EXPECT_EQ(mixed[0], int(200 * t + 250 * (1 - t) + 0.5f));
    EXPECT_EQ(mixed[1], int(20 * t + 240 * (1 - t) + 0.5f));
    EXPECT_EQ(mixed[2], int(30 * t + 10 * (1 - t) + 0.5f));
    EXPECT_EQ(mixed[3], 255);
}

// Each case merges a single source pixel s onto a single canvas pixel d. The layers are 0 for the
// outer road, 1 for the inner road, 2 and 4 for arrow colours, and 3 for a piece that keeps its
// own colours.
TEST_F(TurnImageMerge, LayerRulesOnePixelEach)
{
    CTurnAGIcon image;
    auto straight = Make({Route(6, 12)});
    image.SetAbstractGeometry(straight.get());
    image.SetColours(kColours, pz::Offscreen::ctRGB);
    const uint32_t O = kColours.slotOuter, I = kColours.slotInner, AO = kColours.arrowOuter;
    const uint32_t rgb = 0x00FFFFFFu;
    struct Case {
        int layer;
        uint32_t s, d, expected;
    };
    // Alpha 51 is exactly a fifth of 255, so the blends come out whole: 90 gives 18, and 200, 20,
    // 30 give 40, 4, 6. Expected values masked with rgb take on a colour but keep the canvas
    // alpha, which is how the transparent background gets its tint.
    const Case cases[] = {
        {0, Rgba(1, 2, 3, 0), Rgba(9, 9, 9, 0), O & rgb},
        {0, Rgba(1, 2, 3, 255), Rgba(9, 9, 9, 0), O},
        {0, Rgba(1, 2, 3, 255), Rgba(9, 9, 9, 100), Rgba(9, 9, 9, 255)},
        {0, Rgba(1, 2, 3, 50), Rgba(9, 9, 9, 100), Rgba(9, 9, 9, 100)},
        {0, Rgba(1, 2, 3, 50), Rgba(9, 9, 9, 0), O & rgb},
        {0, Rgba(1, 2, 3, 255), Rgba(9, 9, 9, 255), Rgba(9, 9, 9, 255)},
        {1, Rgba(1, 2, 3, 0), Rgba(9, 9, 9, 0), I & rgb},
        {1, Rgba(1, 2, 3, 255), Rgba(9, 9, 9, 255), I},
        {1, Rgba(1, 2, 3, 51), Rgba(0, 0, 0, 255), Rgba(18, 18, 18, 255)},
        {1, Rgba(1, 2, 3, 51), Rgba(0, 0, 0, 7), (I & rgb) | 7u << 24},
        {2, Rgba(1, 2, 3, 0), Rgba(9, 9, 9, 0), AO & rgb},
        {2, Rgba(1, 2, 3, 51), Rgba(0, 0, 0, 255), Rgba(40, 4, 6, 255)},
        {2, Rgba(1, 2, 3, 51), Rgba(0, 0, 0, 7), (AO & rgb) | 7u << 24},
        {3, Rgba(1, 2, 3, 0), Rgba(9, 9, 9, 0), Rgba(1, 2, 3, 0)},
        {3, Rgba(1, 2, 3, 0), Rgba(9, 9, 9, 5), Rgba(9, 9, 9, 5)},
        {3, Rgba(255, 0, 0, 51), Rgba(0, 0, 0, 255), Rgba(51, 0, 0, 255)},
        {3, Rgba(1, 2, 3, 51), Rgba(0, 0, 0, 7), Rgba(1, 2, 3, 51)},
        {4, Rgba(1, 2, 3, 0), Rgba(9, 9, 9, 0), Rgba(9, 9, 9, 0)},
        {4, Rgba(255, 255, 255, 255), Rgba(9, 9, 9, 0), kColours.arrowInner},
        {4, Rgba(1, 2, 3, 51), Rgba(0, 0, 0, 255), Rgba(40, 4, 6, 255)},
        {4, Rgba(1, 2, 3, 51), Rgba(9, 9, 9, 7), Rgba(9, 9, 9, 7)},
    };
    for (const Case& c : cases) {
        pz::Offscreen canvas, piece;
        ASSERT_TRUE(canvas.Create(1, 1, pz::Offscreen::clrDepthRGBA, pz::Offscreen::ctRGB, 4));
        ASSERT_TRUE(piece.Create(1, 1, pz::Offscreen::clrDepthRGBA, pz::Offscreen::ctRGB, 4));
        std::memcpy(piece.GetImage(), &c.s, 4);
        std::memcpy(canvas.GetImage(), &c.d, 4);
        image.AlphaBlendMerge(canvas, piece, 0, 0, c.layer);
        uint32_t out;
        std::memcpy(&out, canvas.GetImage(), 4);
        EXPECT_EQ(out, c.expected) << "layer " << c.layer << " s " << std::hex << c.s << " d " << c.d;
    }
}

// The merge of every layer against the table's rules written out pixel by pixel, in double
// precision, on generated pixels: alphas 0, 255 and between, colours white, the reference colour,
// the slot inner colour and others, the piece partly off the canvas.
namespace merge_reference {
// Rounds to the nearest whole number with halves going away from zero. The sign has to be tested
// because the conversion to int cuts towards zero.
int Near(double v) { return v >= 0 ? int(v + 0.5) : int(v - 0.5); }
// Lays the colour t over an opaque pixel with weight sa and leaves the result opaque. With t = 90,
// d = 0 and sa = 51 the channel becomes 18.
void Blend(uint8_t* d, const uint8_t* t, int sa)
{
    for (int k = 0; k < 3; ++k)
        d[k] = uint8_t(Near((double(t[k]) * sa + double(d[k]) * (255 - sa)) / 255.0));
    d[3] = 255;
}
// Recolours an opaque arrow pixel: white becomes inner, the reference colour outer, and others a
// mix by their average distance from white. The reference must have no channel at 255, or the
// division fails.
void ArrowColour(uint8_t* d, const uint8_t* s, const uint8_t* inner, const uint8_t* outer, const uint8_t* ref)
{
    if (s[0] == 255 && s[1] == 255 && s[2] == 255 && s[3] == 255)
        return (void)std::memcpy(d, inner, 4);
    if (std::memcmp(s, ref, 4) == 0)
        return (void)std::memcpy(d, outer, 4);
    // Generated colours may lie beyond the reference, so the share can pass 1: black gives about
    // 1.516. The arithmetic stays in float, since a wider type could round a value close to a half
    // the other way.
    const float t = ((float(s[0]) - 255) / (float(ref[0]) - 255) + (float(s[1]) - 255) / (float(ref[1]) - 255) +
                     (float(s[2]) - 255) / (float(ref[2]) - 255)) /
                    3;
    for (int k = 0; k < 3; ++k) {
        const float v = float(outer[k]) * t + float(inner[k]) * (1 - t);
        // Results outside 0 to 255 are not clamped; the cast keeps the low byte. For black, the
        // second channel with outer 20 and inner 240 is about -93.5, which becomes 163.
        d[k] = uint8_t(v >= 0 ? int(v + 0.5f) : int(v - 0.5f));
    }
    d[3] = 255;
}
// One pixel by the rules of layer; c holds the slot outer, slot inner, arrow outer, arrow inner
// and reference colours' bytes.
void Pixel(int layer, uint8_t* d, const uint8_t* s, const uint8_t (*c)[4])
{
    const int sa = s[3], da = d[3];
    const uint8_t *O = c[0], *I = c[1], *AO = c[2];
    const bool sameI = d[0] == I[0] && d[1] == I[1] && d[2] == I[2];
    auto colour = [d](const uint8_t* x) { std::memcpy(d, x, 3); };
    switch (layer) {
    case 0:
        if (sa == 0 && da == 0)
            colour(O);
        else if (sa == 255 && da == 0)
            std::memcpy(d, O, 4);
        else if (sa != 0 && da == 0)
            colour(O);
        else if (sa != 0 && da > 0 && da < 255)
            d[3] = uint8_t(std::max(da, sa));
        break;
    case 1:
        if (sa == 0 && da == 0)
            colour(I);
        else if (sa == 255 && !(da == 255 && sameI))
            std::memcpy(d, I, 4);
        else if (sa > 0 && sa < 255 && da == 255 && !sameI)
            Blend(d, I, sa);
        else if (sa > 0 && sa < 255 && da < 255)
            colour(I);
        break;
    case 2:
        if (sa == 0 && da == 0)
            colour(AO);
        else if (sa == 255)
            ArrowColour(d, s, c[3], AO, c[4]);
        else if (sa > 0 && da == 255)
            Blend(d, AO, sa);
        else if (sa > 0)
            colour(AO);
        break;
    case 3:
        // A transparent source pixel leaves a canvas pixel with any alpha alone. On a fully
        // transparent canvas it is copied, so its colour still arrives there with alpha 0.
        if (sa == 0 && da != 0)
            break;
        if (sa > 0 && sa < 255 && da == 255)
            Blend(d, s, sa);
        else
            std::memcpy(d, s, 4);
        break;
    // Unlike layer 2, this one does not tint transparent pixels, and it ignores a partly covered
    // source unless the canvas below is opaque.
    case 4:
        if (sa == 255)
            ArrowColour(d, s, c[3], AO, c[4]);
        else if (sa > 0 && da == 255)
            Blend(d, AO, sa);
        break;
    }
}
} // namespace merge_reference

TEST_F(TurnImageMerge, EveryLayerMatchesItsRulesOnGeneratedPixels)
{
    CTurnAGIcon image;
    auto straight = Make({Route(6, 12)});
    image.SetAbstractGeometry(straight.get());
    uint32_t seed = 12345;
    // A fixed seed makes each run produce the same pixels, so a failure can be repeated. The 32
    // bit product wraps by design, and the shift drops the low bits, which repeat after short
    // periods in such a generator.
    auto next = [&seed] { return seed = seed * 1664525u + 1013904223u, seed >> 8; };
    for (const pz::Offscreen::PColorTypes type : {pz::Offscreen::ctRGB, pz::Offscreen::ctBGR}) {
        image.SetColours(kColours, type);
        const bool swap = type != pz::Offscreen::ctRGB;
        // The merge works on bytes in the canvas's own order, so the reference rules get their
        // five colours in that order too. Without the swap, the first and third channel would be
        // compared against the wrong values for ctBGR.
        auto own = [swap](uint32_t v) { return swap ? (v & 0xFF00FF00u) | (v & 0xFFu) << 16 | (v >> 16 & 0xFFu) : v; };
        const uint32_t values[5] = {own(kColours.slotOuter), own(kColours.slotInner), own(kColours.arrowOuter),
                                    own(kColours.arrowInner), own(Rgba(0, 91, 127, 255))};
        uint8_t colours[5][4];
        for (int i = 0; i < 5; ++i)
            std::memcpy(colours[i], &values[i], 4);
        auto pixel = [&](bool piece) {
            const uint32_t r = next();
            // A quarter of the pixels is transparent, a quarter opaque and the rest takes an alpha
            // from the full range, so the branches for exactly 0 and 255 are reached often.
            const int alpha = r % 4 == 0 ? 0 : r % 4 == 1 ? 255 : int(next() % 256);
            uint32_t rgb = next() & 0x00FFFFFFu;
            switch (next() % 5) {
            case 0: rgb = 0x00FFFFFFu; break;
            case 1: rgb = values[4] & 0x00FFFFFFu; break;
            // Canvas pixels get the slot inner colour here, which reaches the sameI branches of
            // layer 1; piece pixels get the arrow outer colour instead.
            case 2: rgb = values[piece ? 2 : 1] & 0x00FFFFFFu; break;
            // A colour between white and the reference colour, as the arrow designs hold.
            case 3: {
                const float t = float(next() % 1001) / 1000.0f;
                rgb = 0;
                for (int k = 0; k < 3; ++k)
                    rgb |= uint32_t(255.0f + t * (float(colours[4][k]) - 255.0f) + 0.5f) << (8 * k);
                break;
            }
            default: break;
            }
            return rgb | uint32_t(alpha) << 24;
        };
        for (int layer = 0; layer <= 4; ++layer) {
            constexpr int kW = 23, kH = 17, kPW = 13, kPH = 11;
            pz::Offscreen canvas, piece;
            ASSERT_TRUE(canvas.Create(kW, kH, pz::Offscreen::clrDepthRGBA, type, 4));
            ASSERT_TRUE(piece.Create(kPW, kPH, pz::Offscreen::clrDepthRGBA, type, 4));
            for (int y = 0; y < kH; ++y)
                for (int x = 0; x < kW; ++x) {
                    const uint32_t v = pixel(false);
                    std::memcpy(canvas.GetImage() + y * canvas.GetStride() + x * 4, &v, 4);
                }
            // Starts as a byte copy of the canvas with the same stride, so one offset formula
            // serves both buffers.
            std::vector<uint8_t> expected(canvas.GetImage(), canvas.GetImage() + kH * canvas.GetStride());
            // The first position lies fully inside, the second crosses the left and bottom edges,
            // the third the right and top. All three are merged onto the same canvas, so later
            // merges also meet pixels that earlier ones have produced.
            for (const auto& at : {std::pair<int, int>{3, 2}, {-4, 9}, {15, -5}}) {
                for (int y = 0; y < kPH; ++y)
                    for (int x = 0; x < kPW; ++x) {
                        const uint32_t v = pixel(true);
                        std::memcpy(piece.GetImage() + y * piece.GetStride() + x * 4, &v, 4);
                    }
                // Visits only piece pixels that land on the canvas. At y = -5 the loop begins with
                // piece row 5, which falls on canvas row 0, and at x = 15 it stops after piece
                // column 7 on canvas column 22.
                for (int y = std::max(0, -at.second); y < kPH && at.second + y < kH; ++y)
                    for (int x = std::max(0, -at.first); x < kPW && at.first + x < kW; ++x)
                        merge_reference::Pixel(layer,
                                               expected.data() + (at.second + y) * canvas.GetStride() +
                                                   (at.first + x) * 4,
                                               piece.GetImage() + y * piece.GetStride() + x * 4, colours);
                image.AlphaBlendMerge(canvas, piece, at.first, at.second, layer);
            }
            for (int y = 0; y < kH; ++y)
                for (int x = 0; x < kW; ++x) {
                    const uint8_t* got = canvas.GetImage() + y * canvas.GetStride() + x * 4;
                    const uint8_t* want = expected.data() + y * canvas.GetStride() + x * 4;
                    // Covers the whole canvas, including pixels outside the piece, so a write past
                    // the clipped area fails as well. The first difference ends the test.
                    ASSERT_EQ(std::memcmp(got, want, 4), 0)
                        << "layer " << layer << " type " << int(type) << " at " << x << "," << y;
                }
        }
    }
}

TEST_F(TurnImageHandle, EqualsAssignAndClone)
{
    auto a = Make({Road(3), Route(6, 12)});
    auto b = Make({Road(3), Route(6, 12)}, 0, 1);
    auto c = Make({Road(9), Route(6, 12)});
    CTurnAGIcon x, y, z;
    x.SetAbstractGeometry(a.get());
    y.SetAbstractGeometry(b.get());
    z.SetAbstractGeometry(c.get());
    // The two models differ in the drive side, but a straight arrow looks the same on both, so
    // equality follows the picture and not the model. The third model has its road at another slot
    // and so another mask.
    EXPECT_TRUE(x.Equals(y));
    EXPECT_FALSE(x.Equals(z));
    EXPECT_EQ(x.GetType(), 1);
    EXPECT_EQ(x.GetAGIcon(), &x);

    // A clone outlives the model of its source: Assign from it reads only its own copy.
    qor::IIcon* clone = nullptr;
    {
        auto gone = Make({Road(5), Route(6, 3)});
        CTurnAGIcon source;
        source.SetAbstractGeometry(gone.get());
        // The caller owns the clone and gives it back through Release. Both the source and its
        // model are gone at the end of this block, before the clone is read.
        clone = source.Clone();
    }
    CTurnAGIcon target;
    target.Assign(*clone);
    EXPECT_EQ(target.GetTurn(), 3);
    EXPECT_EQ(target.GetSlotMask(), 1u << 4);
    EXPECT_EQ(target.GetUid(), clone->GetUid());
    clone->Release();
    // Nor does it follow later changes of the source's model.
    auto changing = Make({Road(5), Route(6, 3)});
    CTurnAGIcon source;
    source.SetAbstractGeometry(changing.get());
    qor::IIcon* snapshot = source.Clone();
    auto other = Make({Road(9), Route(6, 9)});
    // Changes the geometry in place while the source is still bound to it. A clone that shared
    // this model would now report a left turn, number 10, and bit 8 instead of turn 3 and bit 4.
    changing->Assign(static_cast<const qor::IAbstractGeometry&>(*other));
    CTurnAGIcon fromSnapshot;
    fromSnapshot.Assign(*snapshot);
    EXPECT_EQ(fromSnapshot.GetTurn(), 3);
    EXPECT_EQ(fromSnapshot.GetSlotMask(), 1u << 4);
    snapshot->Release();
    // The target keeps the clone's model alive while bound to it.
    CTurnAGIcon again;
    // The clone has been released by now, so reading a turn of 3 through another Assign needs the
    // model that the target still holds.
    again.Assign(target);
    EXPECT_EQ(again.GetTurn(), 3);
}

// SetTurnData reports whether anything changed, so the same values given twice return false the
// second time.
TEST_F(TurnDetailsRecord, TurnDataAndEvents)
{
    CTurnDetails details;
    EXPECT_EQ(details.GetRoundaboutExitNumber(), -1);
    EXPECT_TRUE(details.SetTurnData(16045, 2));
    EXPECT_EQ(details.GetEvent(), 1);
    EXPECT_EQ(details.GetRoundaboutExitNumber(), 2);
    EXPECT_FALSE(details.SetTurnData(16045, 2));
    // A code without an event still counts as a change and returns true, and the event falls back
    // to 0 instead of keeping the former 1.
    EXPECT_TRUE(details.SetTurnData(12345, 2));
    EXPECT_EQ(details.GetEvent(), 0);
    const std::pair<int, int> samples[] = {{6034, 46}, {16003, 36}, {16032, 21}, {16030, 3}, {16044, 35}};
    for (auto s : samples)
        EXPECT_EQ(CTurnDetails::EventOf(s.first), s.second) << s.first;
}

// Separates two answers: the return value says whether the model changed, and the icon's uid says
// whether the picture did. A uid that stays the same lets users of the icon keep what they have
// drawn.
TEST_F(TurnDetailsRecord, GeometryRebindsOnlyWhenThePictureDiffers)
{
    CTurnDetails details;
    auto straight = Make({Route(6, 12)});
    EXPECT_TRUE(details.SetAbstractGeometry(*straight));
    EXPECT_EQ(details.GetTurnIcon().GetTurn(), 13);
    // The icon must point at the record's own geometry, not at the caller's, which may be gone
    // long before the record.
    EXPECT_EQ(details.GetTurnIcon().GetModel(), &details.GetAbstractGeometry());
    EXPECT_FALSE(details.SetAbstractGeometry(*straight));
    // More than two turns on a side draw alike: the model changes, the picture does not.
    auto three = Make({Route(6, 12)}, 0, 0, 3);
    const int uid = details.GetTurnIcon().GetUid();
    auto five = Make({Route(6, 12)}, 0, 0, 5);
    EXPECT_TRUE(details.SetAbstractGeometry(*three));
    const int after = details.GetTurnIcon().GetUid();
    EXPECT_TRUE(details.SetAbstractGeometry(*five));
    EXPECT_EQ(details.GetTurnIcon().GetUid(), after);
    (void)uid;

    CTurnDetails copy;
    copy.Assign(details);
    EXPECT_EQ(copy.GetTurnIcon().GetTurn(), 13);
    // Assign has to bind the copied icon to the copy's geometry. If it kept the source's pointer,
    // the copy would depend on the life of the other record. The uid is still carried over, as the
    // picture is the same.
    EXPECT_EQ(copy.GetTurnIcon().GetModel(), &copy.GetAbstractGeometry());
    EXPECT_EQ(copy.GetTurnIcon().GetUid(), details.GetTurnIcon().GetUid());

    details.Reset();
    EXPECT_EQ(details.GetEvent(), 0);
    EXPECT_EQ(details.GetTurnIcon().GetTurn(), 0);
}

} // namespace TurnAGIcon_test
} // namespace
