/*
 * Checks how CLaneIcon turns a set of lanes into a picture: the icon id picked for a direction or
 * separator, the width the set needs, and the pixels and result codes of Render. Lane and Lanes
 * build lane data from plain numbers, and an icon must get it through SetLaneInfo before it can be
 * measured or drawn. LaneIconTest opens an icon database whose picture widths LaneStandInWidth
 * gives, so expected widths and columns can be worked out by hand. Expected paints those columns,
 * and the drawing tests compare the bitmap with them. FakeBitmap counts begun and ended, which
 * must agree after a failure as well as after success.
 */
#include "support/AssertionLines.h"
#include "support/CaptureLog.h"
#include "support/FakeAdjustableBitmap.h"
#include "support/IconDbSamples.h"
#include "support/IconDbTest.h"
#include "support/ImageCompare.h"
#include "support/SdkObjectTest.h"
#include <Engine/ApiImpl/LaneIcon.h>
#include <Icon/BitmapImpl.h>
#include <Icon/IconService.h>

#include <filesystem>
#include <initializer_list>
#include <memory>
#include <string>
#include <unistd.h>
#include <vector>

#include <gtest/gtest.h>

namespace {
namespace LaneIcon_test {

namespace fs = std::filesystem;
using esm::datatypes::ELaneDirection;
using esm::datatypes::ELaneSeparator;
using qorImpl::CLaneIcon;

using qortest::LaneStandInWidth;

// Takes the direction as a plain int, so a test can also pass values that have no icon, such as 6
// or 7.
struct FakeDirection : esm::datatypes::ILaneDirection {
    ELaneDirection direction;
    bool selected;
    FakeDirection(int d, bool s) : direction(ELaneDirection(d)), selected(s) {}
    ELaneDirection GetDirection() const override { return direction; }
    bool IsSelected() const override { return selected; }
};

// Serves one lane from plain vectors. The getters do no range check, and a direction is returned
// as a reference into the vector, so the index must be below the count and the lane must outlive
// the reference.
struct FakeLane : esm::datatypes::ISingleLaneData {
    std::vector<FakeDirection> directions;
    std::vector<int> types;
    ELaneSeparator separator = ELaneSeparator(0);
    int GetNumberOfDirections() const override { return int(directions.size()); }
    const esm::datatypes::ILaneDirection& GetLaneDirectionAt(int i) const override { return directions[size_t(i)]; }
    int GetNumberOfLaneTypes() const override { return int(types.size()); }
    esm::datatypes::ELaneType GetLaneTypeAt(int i) const override { return esm::datatypes::ELaneType(types[size_t(i)]); }
    ELaneSeparator GetLaneSeparator() const override { return separator; }
    // The same for every lane, so only the hash of the whole set in FakeLanes can tell two sets
    // apart.
    uint64_t GetHash() const override { return 0; }
};

struct FakeLanes : esm::datatypes::ILanesData {
    std::vector<FakeLane> lanes;
    bool separatorOnLeft = false;
    // Set by the test and not worked out from the lanes, so two different sets can carry the same
    // hash.
    uint64_t hash = 0;
    int GetLanesNumber() const override { return int(lanes.size()); }
    const esm::datatypes::ISingleLaneData& GetLaneAt(int i) const override { return lanes[size_t(i)]; }
    bool IsSeparatorOnLeft() const override { return separatorOnLeft; }
    bool IsDisplayable() const override { return true; }
    uint64_t GetHash() const override { return hash; }
};

// A direction: its value, selected when marked.
struct D {
    int value;
    bool selected = false;
};
// For example, Lane({{0}, {1, true}}, 2) has directions 0 and 1, of which 1 is selected, and
// separator 2. The default separator 0 adds no divider to the layout, and an empty direction list
// is a valid lane.
FakeLane Lane(std::initializer_list<D> directions, int separator = 0, std::vector<int> types = {})
{
    FakeLane lane;
    for (const D& d : directions)
        lane.directions.emplace_back(d.value, d.selected);
    lane.separator = ELaneSeparator(separator);
    lane.types = std::move(types);
    return lane;
}

pz::shared_ptr<esm::datatypes::ILanesData> Lanes(std::vector<FakeLane> lanes, bool onLeft = false, uint64_t hash = 0)
{
    pz::shared_ptr<FakeLanes> made = pz::make_shared<FakeLanes>();
    made->lanes = std::move(lanes);
    made->separatorOnLeft = onLeft;
    made->hash = hash;
    // The result shares ownership with made but points at the interface, so the fakes live as long
    // as any holder of the set.
    return pz::shared_ptr<esm::datatypes::ILanesData>(made, made.get());
}

using FakeBitmap = qortest::FakeAdjustableBitmap;

// Within each colour the three bytes differ, so a picture with red and blue swapped cannot match.
constexpr uint32_t kBackground = 0x203040, kActive = 0xE03010, kInactive = 0x50A0F0;
const qorImpl::TLaneImageColors kColours = {kBackground, kActive, kInactive};

class LaneIconTest : public qortest::IconDbTest {
protected:
    void SetUp() override
    {
        IconDbTest::SetUp();
        OpenIconDb("laneicon", qortest::LaneStandInIcons());
    }
};

// The lookups are static and run without icon service or database, hence a plain TEST. Column a is
// the id with the first flag set, b the id with the second, and m2 to m4 the ids for modes 2 to 4
// with neither.
TEST(LaneIconTables, ShapeIdsByColumnAndMode)
{
    struct Row {
        int direction;
        int a, b, m2, m3, m4;
    };
    const Row rows[] = {
        {0, 4083, 4084, 4084, 4084, 4084},   {1, 4086, 4087, 4088, 4089, 4089},   {2, 4091, 4092, 4093, 4094, 4094},
        {3, 4096, 4097, 4098, 4098, 4133},   {4, 4100, 4101, 4102, 4102, 4134},   {-1, 4104, 4105, 4106, 4107, 4107},
        {-2, 4109, 4110, 4111, 4112, 4112},  {-3, 4114, 4115, 4116, 4116, 4135},  {-4, 4118, 4119, 4120, 4120, 4136},
        {5, 4128, 4128, 4128, 4128, 4128},   {-5, 4130, 4130, 4130, 4130, 4130},  {10, 4122, 4122, 4122, 4122, 4122},
        {-10, 4124, 4124, 4124, 4124, 4124}, {127, 4126, 4126, 4126, 4126, 4126},
    };
    for (const Row& r : rows) {
        const ELaneDirection d = ELaneDirection(r.direction);
        // A set flag overrides the mode: direction 1 gives 4086 here although its mode 3 icon is
        // 4089, and the next line gives 4087 in spite of mode 4.
        EXPECT_EQ(CLaneIcon::GetLaneShapeIconId(d, true, false, 3), r.a) << r.direction;
        EXPECT_EQ(CLaneIcon::GetLaneShapeIconId(d, false, true, 4), r.b) << r.direction;
        EXPECT_EQ(CLaneIcon::GetLaneShapeIconId(d, false, false, 2), r.m2) << r.direction;
        EXPECT_EQ(CLaneIcon::GetLaneShapeIconId(d, false, false, 3), r.m3) << r.direction;
        EXPECT_EQ(CLaneIcon::GetLaneShapeIconId(d, false, false, 4), r.m4) << r.direction;
    }
    // Separators count from 1, so separator s is found at index s - 1: separator 2 gives 4085.
    const int dividers[] = {4108, 4085, 4125, 4095, 4090, 4099, 4103, 4113, 4117, 4121, 4123, 4127, 4129};
    for (int s = 1; s <= 13; ++s)
        EXPECT_EQ(CLaneIcon::GetLaneDividerIconId(ELaneSeparator(s)), dividers[s - 1]) << s;
}

TEST_F(LaneIconTest, ValuesOutsideTheTablesLogFalseAndGiveZero)
{
    // 0 and 14 lie just outside the valid 1 to 13. Each value gets its own log, so that exactly
    // one assertion can be demanded of each lookup.
    for (int s : {0, -1, 14}) {
        qortest::ScopedCaptureLog log;
        EXPECT_EQ(CLaneIcon::GetLaneDividerIconId(ELaneSeparator(s)), 0) << s;
        EXPECT_EQ(qortest::AssertionLines(log).size(), 1u) << s;
        EXPECT_NE(qortest::AssertionLines(log).at(0).find("|false"), std::string::npos);
    }
    // The valid directions have gaps: 5, 10 and 127 have icons, 6 and 126 do not.
    for (int d : {6, -6, 126}) {
        qortest::ScopedCaptureLog log;
        EXPECT_EQ(CLaneIcon::GetLaneShapeIconId(ELaneDirection(d), false, false, 2), 0) << d;
        EXPECT_EQ(qortest::AssertionLines(log).size(), 1u) << d;
    }
}

TEST_F(LaneIconTest, RequiredWidthOfLaneSets)
{
    // A lane spans its left overhang, this base and its right overhang, where each overhang is the
    // largest among the lane's pictures; neighbouring lanes stand 2 apart. With 4084 and 4088 both
    // 12 wide, {0, 1} needs 1 + 10 + max(1, 2) = 13.
    const int w = 10;  // the base lane
    struct Case {
        const char* name;
        std::vector<FakeLane> lanes;
        int width;
    };
    // The picture of a lane with one direction depends on the other lanes. If all of them have one
    // direction, it comes from column A and the lane is as wide as the picture, as with {1} beside
    // {-1}. Beside a lane with several directions it comes from column B and is laid out around
    // the base, as with {1} beside {0, 1}.
    const std::vector<Case> cases = {
        {"one straight lane is its column-A shape", {Lane({{0}})}, LaneStandInWidth(4083)},
        // Lane 1 in mode 2: 4084 sticks out by half its extra width on both sides, 4088 to the
        // right; lane 2 alone in column B.
        {"{0, 1} and {1}",
         {Lane({{0}, {1}}), Lane({{1}})},
         (LaneStandInWidth(4084) - w) / 2 + w + std::max((LaneStandInWidth(4084) - w) / 2, LaneStandInWidth(4088) - w) + 2 + w +
             LaneStandInWidth(4087) - w},
        {"{3, -3} is mode 4 beside another lane",
         {Lane({{3}, {-3}}), Lane({{0}})},
         (LaneStandInWidth(4135) - w) + w + (LaneStandInWidth(4133) - w) + 2 + w + (LaneStandInWidth(4084) - w) / 2 * 2},
        {"{3, 0} is mode 3",
         {Lane({{3}, {0}}), Lane({{0}})},
         (LaneStandInWidth(4084) - w) / 2 + w + std::max(LaneStandInWidth(4098) - w, (LaneStandInWidth(4084) - w) / 2) + 2 + w +
             (LaneStandInWidth(4084) - w) / 2 * 2},
        {"lane type 4 whatever its directions", {Lane({{0}, {1}}, 0, {0, 4})}, LaneStandInWidth(4132)},
        {"no directions", {Lane({})}, LaneStandInWidth(4131)},
        {"a divider adds its width and 6", {Lane({{0}}, 2)}, LaneStandInWidth(4083) + LaneStandInWidth(4085) + 6},
        {"an invalid separator adds nothing", {Lane({{0}}, -1)}, LaneStandInWidth(4083)},
        {"two single lanes with 2 between", {Lane({{1}}), Lane({{-1}})}, LaneStandInWidth(4086) + 2 + LaneStandInWidth(4104)},
        {"a lane that cannot be measured", {Lane({{0}, {6}})}, 0},
        {"no lanes", {}, 0},
    };
    for (const Case& c : cases) {
        CLaneIcon image;
        image.SetLaneInfo(Lanes(c.lanes));
        // A width of 0 means either no lanes or a lane that cannot be measured; the measurable
        // direction 0 beside 6 yields no partial width.
        EXPECT_EQ(image.ComputeRequiredWidth(), c.width) << c.name;
    }
}

TEST_F(LaneIconTest, LaneExtentsAndMode)
{
    CLaneIcon image;
    int left = -1, right = -1, base = -1, mode = 0;
    ASSERT_TRUE(image.GetLaneIconWidth(Lane({{3}, {-3}, {4}}), false, left, right, base, &mode));
    EXPECT_EQ(mode, 4);
    EXPECT_EQ(base, 10);
    // Direction -3 sticks out to the left: its picture 4135 is 18 wide, which leaves 8 beyond the
    // base. Directions 3 and 4 both reach to the right, so the wider one decides.
    EXPECT_EQ(left, LaneStandInWidth(4135) - 10);
    EXPECT_EQ(right, std::max(LaneStandInWidth(4133), LaneStandInWidth(4134)) - 10);
    ASSERT_TRUE(image.GetLaneIconWidth(Lane({{-3}, {1}}), false, left, right, base, &mode));
    EXPECT_EQ(mode, 3);
    // The call before left 3 here, which would hide whether the next call reports a mode.
    mode = 0;
    ASSERT_TRUE(image.GetLaneIconWidth(Lane({{0}}, 0, {4}), false, left, right, base, &mode));
    EXPECT_EQ(mode, 0) << "a single-picture lane has no mode";
    EXPECT_EQ(left, 0);
    EXPECT_EQ(base, 0);
    EXPECT_EQ(right, LaneStandInWidth(4132));
    EXPECT_FALSE(image.GetLaneIconWidth(Lane({{0}, {7}}), false, left, right, base, &mode));
}

// Render answers -11 when the icon itself is not ready, for want of lanes or of the icon service.
// It answers -15 when the bitmap has no height or no pixels, or when no colours are given, as in
// the overload that takes only a bitmap.
TEST_F(LaneIconTest, RenderRefusals)
{
    const auto lanes = Lanes({Lane({{0, true}})});
    {
        CLaneIcon empty;
        FakeBitmap bitmap(19, 24);
        EXPECT_EQ(empty.Render(bitmap, &kColours), -11);
        EXPECT_EQ(empty.Render(static_cast<qor::IBitmap&>(bitmap)), -11);
    }
    {
        // The service slot is empty only while noService is constructed and is filled again before
        // its lanes are set. The -11 below thus shows that an icon takes the service when it is
        // built and does not look again in Render. The icon built after this block needs the slot
        // filled.
        Registry().m_pIconService.release();
        CLaneIcon noService;
        Registry().Lend(Registry().m_pIconService, m_pService.get());
        noService.SetLaneInfo(lanes);
        FakeBitmap bitmap(19, 24);
        EXPECT_EQ(noService.Render(bitmap, &kColours), -11);
    }
    CLaneIcon image;
    image.SetLaneInfo(lanes);
    {
        FakeBitmap flat(19, 0);
        EXPECT_EQ(image.Render(flat, &kColours), -15);
        EXPECT_EQ(flat.begun, flat.ended);
    }
    {
        FakeBitmap noPixels(19, 24);
        noPixels.noPixels = true;
        EXPECT_EQ(image.Render(noPixels, &kColours), -15);
        // The lack of pixels shows only once the bitmap has been begun, so this refusal still has
        // to end it.
        EXPECT_EQ(noPixels.begun, 1);
        EXPECT_EQ(noPixels.ended, 1);
    }
    {
        // The width is fitted before the missing settings are noticed.
        FakeBitmap adjustable(5, 48, 6, 4, FakeBitmap::Fit::TakesWidth);
        EXPECT_EQ(image.Render(adjustable, nullptr), -15);
        // The picture is 18 wide at height 24, so height 48 asks for 18 * 48 / 24 = 36, and the
        // bitmap keeps that width although the call fails.
        EXPECT_EQ(adjustable.size().width, LaneStandInWidth(4083) * 48 / 24);
        EXPECT_EQ(adjustable.begun, adjustable.ended);
    }
    {
        FakeBitmap plain(19, 24);
        EXPECT_EQ(image.Render(static_cast<qor::IBitmap&>(plain)), -15);
        EXPECT_EQ(plain.size().width, 19);
    }
}

// Bitmap and colours are usable here, but direction 6 has no icon and so no layout exists. This
// has its own code, apart from the -11 and -15 of the refusals.
TEST_F(LaneIconTest, UnmeasurableLanesGiveMinusOneAndEndTheBitmap)
{
    CLaneIcon image;
    image.SetLaneInfo(Lanes({Lane({{0}, {6}})}));
    FakeBitmap bitmap(20, 24);
    EXPECT_EQ(image.Render(bitmap, &kColours), -1);
    EXPECT_EQ(bitmap.begun, bitmap.ended) << "a locked system surface would stay locked";
}

TEST_F(LaneIconTest, WidthFitSettlesOrStopsAfterEightRounds)
{
    CLaneIcon image;
    image.SetLaneInfo(Lanes({Lane({{0}})}));
    FakeBitmap takes(3, 48, 6, 4, FakeBitmap::Fit::TakesWidth);
    EXPECT_EQ(image.Render(takes, &kColours), 0);
    // Height 48 is twice the picture's 24, so the width settles at 18 * 2 = 36.
    EXPECT_EQ(takes.size().width, LaneStandInWidth(4083) * 2);
    EXPECT_LE(takes.adjusts, 2);

    // This bitmap never settles on a width. kMaxFitRounds ends the loop, and Render still answers
    // 0 instead of failing.
    FakeBitmap oscillating(3, 24, 6, 4, FakeBitmap::Fit::Oscillates);
    EXPECT_EQ(image.Render(oscillating, &kColours), 0);
    EXPECT_EQ(oscillating.adjusts, CLaneIcon::kMaxFitRounds);
    EXPECT_EQ(oscillating.begun, oscillating.ended);
}

TEST_F(LaneIconTest, EmptyViewportAndSizeDrawNothing)
{
    CLaneIcon image;
    image.SetLaneInfo(Lanes({Lane({{0}})}));
    FakeBitmap bitmap(0, 24);
    bitmap.m_EmptyViewport = true;
    qortest::ScopedCaptureLog log;
    EXPECT_EQ(image.Render(bitmap, &kColours), 0);
    // An empty picture counts as success, so the log line is what tells it from a drawn one.
    bool logged = false;
    for (const qortest::LogLine& line : log.lines())
        logged |= line.text.find("Invalid input bitmap: viewport( 0, 0 ), size( 0, 24 )") != std::string::npos;
    EXPECT_TRUE(logged);
    EXPECT_EQ(bitmap.begun, bitmap.ended);
}

TEST_F(LaneIconTest, EqualsByLanesHashAndCopies)
{
    CLaneIcon a, b, none;
    a.SetLaneInfo(Lanes({Lane({{0}})}, false, 77));
    b.SetLaneInfo(Lanes({Lane({{1}}), Lane({{2}})}, false, 77));
    // Equality rests on the hash of the lane sets: these two differ in their lanes but share 77.
    EXPECT_TRUE(a.Equals(b));
    EXPECT_FALSE(a.Equals(none));
    // Without lanes there is no hash to compare, so an empty icon does not even equal itself.
    EXPECT_FALSE(none.Equals(none));
    b.SetLaneInfo(Lanes({Lane({{0}})}, false, 78));
    EXPECT_FALSE(a.Equals(b));
    EXPECT_FALSE(a.Equals(icon::IconImpl(4083)));

    pz::Time now;
    now.SetUniversalTime();
    // GetTime counts microseconds, so this moves the reference one hour back. The uid is the
    // milliseconds since then, 3,600,000 plus the little time that has passed, for which the upper
    // bound leaves 100 seconds.
    qorImpl::UuidRefTime = pz::Time(now.GetTime() - 3600 * 1000000LL);
    a.SetUid();
    EXPECT_GE(a.GetUid(), 3600 * 1000);
    EXPECT_LT(a.GetUid(), 3700 * 1000);
    // The clone carries over both lanes and uid, and is given back through Release.
    qor::IIcon* clone = a.Clone();
    ASSERT_NE(clone, nullptr);
    EXPECT_EQ(clone->GetUid(), a.GetUid());
    EXPECT_TRUE(clone->Equals(a));
    EXPECT_EQ(clone->GetType(), 4);
    clone->Release();

    none.Assign(a);
    EXPECT_EQ(none.GetUid(), a.GetUid());
    EXPECT_TRUE(none.IsValid());
    none.Assign(icon::IconImpl(4083));
    EXPECT_TRUE(none.Equals(a)) << "another kind of icon changes nothing";
    EXPECT_EQ(CLaneIcon().GetSize().width, 0);
    EXPECT_FALSE(CLaneIcon().IsValid());
}

// A column span of the expected picture and its colour.
struct Span {
    // The span is half open: to is the first column left unpainted.
    int from, to;
    uint32_t colour;
};

qortest::RgbaImage Expected(int w, int h, const std::vector<Span>& spans)
{
    const auto channels = [](uint32_t c, unsigned char* p) {
        // Colours hold red in the low byte.
        p[0] = c & 0xFF, p[1] = (c >> 8) & 0xFF, p[2] = (c >> 16) & 0xFF, p[3] = 255;
    };
    qortest::RgbaImage image(w, h);
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x)
            channels(kBackground, image.At(x, y));
    // Later spans cover earlier ones, so their order is the drawing order: {1, 13, I} followed by
    // {0, 12, A} leaves just column 12 inactive.
    for (const Span& s : spans)
        for (int y = 0; y < h; ++y)
            for (int x = s.from; x < s.to; ++x)
                channels(s.colour, image.At(x, y));
    return image;
}

// Bitmaps one pixel wider than the required width: the scale is exactly 1, so every piece sits at
// the pixel the hand layout gives.
TEST_F(LaneIconTest, PiecesLandInTheirColumnsWithTheirColours)
{
    struct Case {
        const char* name;
        std::vector<FakeLane> lanes;
        bool onLeft;
        int required;
        std::vector<Span> spans;
    };
    const uint32_t A = kActive, I = kInactive;
    // In "three lanes" the first lane ends at 13. The next starts 12 further on, at 25: the usual
    // 2, the divider's own 4 and its 6 of margin, which puts the divider at 17. Dividers, type-4
    // lanes and lanes without directions take the inactive colour, even where a direction is
    // selected.
    const std::vector<Case> cases = {
        {"one lane", {Lane({{0, true}})}, false, 18, {{0, 18, A}}},
        // The selected direction comes first in the list and is still drawn last: 4088 [1, 13)
        // under 4084 [0, 12).
        {"selected listed first", {Lane({{0, true}, {1}})}, false, 13, {{1, 13, I}, {0, 12, A}}},
        // {0, 1 selected} with divider 2 on its right, {1 selected} alone in column B, a type-4
        // lane: 4084 [0, 12) under 4088 [1, 13), 4085 [17, 21), 4087 [25, 43), 4132 [45, 61).
        {"three lanes",
         {Lane({{0}, {1, true}}, 2), Lane({{1, true}}), Lane({{0, true}}, 0, {4})},
         false,
         61,
         {{0, 12, I}, {1, 13, A}, {17, 21, I}, {25, 43, A}, {45, 61, I}}},
        // Dividers on the left: {-1 selected}, divider 1 then a lane without directions, {3, -3
        // selected} in mode 4 (4133 [48, 62) under 4135 [40, 58)), divider 5 then {0 selected},
        // {-2, 0} both unselected.
        {"five lanes",
         {Lane({{-1, true}}), Lane({}, 1), Lane({{3}, {-3, true}}, -1), Lane({{0, true}}, 5), Lane({{-2}, {0}})},
         true,
         107,
         {{0, 14, A}, {18, 22, I}, {26, 38, I}, {48, 62, I}, {40, 58, A}, {66, 70, I}, {74, 86, A}, {88, 106, I},
          {95, 107, I}}},
    };
    for (const Case& c : cases) {
        for (const int bytes : {4, 3}) {
            SCOPED_TRACE(std::string(c.name) + (bytes == 4 ? ", 32 bits" : ", 24 bits"));
            CLaneIcon image;
            image.SetLaneInfo(Lanes(c.lanes, c.onLeft));
            ASSERT_EQ(image.ComputeRequiredWidth(), c.required);
            FakeBitmap bitmap(c.required + 1, 24, bytes == 4 ? 6 : 1, bytes);
            ASSERT_EQ(image.Render(bitmap, &kColours), 0);
            EXPECT_EQ(bitmap.begun, bitmap.ended);
            // Within 1: the blend's rounding of an opaque piece.
            EXPECT_TRUE(qortest::ImagesMatch(bitmap.Image(), Expected(c.required + 1, 24, c.spans), 1,
                                             std::string("LaneIcon_") + std::to_string(&c - cases.data()) + "_" +
                                                 std::to_string(bytes * 8)));
        }
    }
}

// A viewport narrower than the bitmap: the pieces, scaled to the bitmap's width, reach past the
// picture's right edge and are blended only where they overlap it.
TEST_F(LaneIconTest, PiecesPastTheRightEdgeAreCut)
{
    CLaneIcon image;
    image.SetLaneInfo(Lanes({Lane({{0, true}})}));
    // The scale is (37 - 1) / 18 = 2, so the 18-pixel piece grows to 36 columns, of which the
    // viewport shows 10.
    FakeBitmap bitmap(37, 24);
    bitmap.m_Viewport = {0, 0, 10, 24};
    ASSERT_EQ(image.Render(bitmap, &kColours), 0);
    // The picture's rows are 10 pixels of 4 bytes; the piece is 36 wide.
    const std::vector<unsigned char>& pixels = bitmap.Pixels();
    EXPECT_TRUE(qortest::ImagesMatch(qortest::ToRgba(pixels.data(), 10, 24, 40, qortest::PixelFormat::BGRX32),
                                     Expected(10, 24, {{0, 10, kActive}}), 1, "LaneIcon_cut"));
    // The picture fills the first 24 * 40 = 960 bytes. A piece that was not cut at the last row's
    // end would write into the bytes from here on.
    for (size_t i = 24 * 40; i < pixels.size(); ++i)
        ASSERT_EQ(pixels[i], 0xA5) << "byte " << i << " lies outside the picture";
}

// A plain bitmap keeps its width: the picture is scaled to it.
TEST_F(LaneIconTest, PlainBitmapScalesThePicture)
{
    CLaneIcon image;
    image.SetLaneInfo(Lanes({Lane({{1, true}}), Lane({{-1}})}));
    const int required = LaneStandInWidth(4086) + 2 + LaneStandInWidth(4104);
    // The pictures are 16 and 12 wide, so required is 30 and the bitmap 61. The scale (61 - 1) /
    // 30 = 2 agrees with the height's 48 / 24.
    FakeBitmap bitmap(2 * required + 1, 48);
    ASSERT_EQ(image.Render(static_cast<qor::IAdjustableBitmap&>(bitmap), &kColours), 0);
    EXPECT_EQ(bitmap.size().width, 2 * required + 1);
    // s = 2: 4086 [0, 32) active, then x = 32 + 2s, 4104 [36, 60) inactive.
    EXPECT_TRUE(qortest::ImagesMatch(bitmap.Image(),
                                     Expected(2 * required + 1, 48, {{0, 32, kActive}, {36, 60, kInactive}}), 1));
}

} // namespace LaneIcon_test
} // namespace
