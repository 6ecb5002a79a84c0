// The route terrain profile's refusals, its hit test over the picture's bands and sections, and
// the places it highlights for a cursor or an interval. The pictures themselves are compared in
// MapViewTerrainProfilePixels_test.cpp.
#include "support/FakeAdjustableBitmap.h"
#include "support/TerrainProfileFixture.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <set>
#include <string>
#include <vector>

namespace {
namespace MapViewTerrainProfile_test {

using qortest::CountedSectionList;
using qortest::FakeAdjustableBitmap;
using qortest::TerrainProfileRoute;

// Drives the view's profile drawing and hit test over a scripted route. Sections loads a known
// route, a test then breaks or clears parts of it, and Render or HitTest runs against the result.
// The route, the view and the recorded highlights belong to the fixture and are shared by all
// rounds of a table-driven test, so each loop must undo what its previous round left.
class TerrainProfile : public qortest::TerrainProfileTest {
protected:
    void Sections()
    {
        // Runs first so that the lists assigned below are the ones the tests see, whatever the
        // base route holds.
        Hilly();
        m_route->climbs = {{1000, 2500, 6.5f, qor::EClimbGrade::Category2}};
        // A surface has only a start and reaches to the next one, the last to the route's end; a
        // climb carries both ends.
        m_route->surfaces = {{0, qor::ESurfaceType::Asphalt}, {2500, qor::ESurfaceType::Paved},
                             {5000, qor::ESurfaceType::Unpaved}};
        m_route->roadTypes = {{0, qor::ERoadType::Road}, {4000, qor::ERoadType::Path}};
        m_route->steeps = {{0, 6}, {1000, 7}, {6000, 3}, {9000, 2}};
    }
    int HitTest(qor::RectType<int> rect, qor::XyType<int> point, int& index)
    {
        // The answer is the band: 1 the chart, 2 surfaces, 3 road types, 4 steepness, 0 a gap or
        // outside. The section's position in its list comes back through index, not its type or
        // category.
        return m_view->TerrainProfileHitTest(*m_apiRoute, m_steepCategories, rect, point, index);
    }
};

static bool Untouched(const FakeAdjustableBitmap& bitmap)
{
    // 0xA5 must match the byte a new bitmap is filled with. An empty buffer counts as untouched
    // too, because all_of holds for an empty range.
    const std::vector<unsigned char>& px = bitmap.Pixels();
    return std::all_of(px.begin(), px.end(), [](unsigned char b) { return b == 0xA5; });
}

// Each refusal leaves every pixel as it was and gives back what it took.
TEST_F(TerrainProfile, RefusalsDrawNothing)
{
    // 144 is the lowest height that draws: the layout's chart is ((H - 140) / 4) * 4 high, which
    // is 4 at 144 but 0 at 143 and, as integer division truncates, at 137.
    const struct {
        const char* name;
        int width, height, encoding, bytesPerPixel;
        std::function<void(TerrainProfileRoute&, FakeAdjustableBitmap&)> set;
        int expected;
    } cases[] = {
        {"no profile", 600, 340, 6, 4, [](TerrainProfileRoute& r, FakeAdjustableBitmap&) { r.hasProfile = false; }, -11},
        {"no samples", 600, 340, 6, 4, [](TerrainProfileRoute& r, FakeAdjustableBitmap&) { r.samplesError = -1; }, -1},
        {"24-bit", 600, 340, 1, 3, nullptr, -4},
        {"16-bit", 600, 340, 5, 2, nullptr, -4},
        {"encoding 0", 600, 340, 0, 4, nullptr, -4},
        {"143 high", 600, 143, 6, 4, nullptr, -15},
        {"137 high", 600, 137, 6, 4, nullptr, -15},
        {"no width", 0, 340, 6, 4, nullptr, -15},
        {"route of length 0", 600, 340, 6, 4,
         [](TerrainProfileRoute& r, FakeAdjustableBitmap&) { r.length = r.restrictedLength = 0; }, -15},
        {"no pixels", 600, 340, 6, 4, [](TerrainProfileRoute&, FakeAdjustableBitmap& b) { b.noPixels = true; }, -15},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        Sections();
        // Puts back what an earlier case's set changed in the shared route; a leftover hasProfile
        // of false would answer -11 in place of the next case's own code.
        m_route->hasProfile = true;
        m_route->samplesError = 0;
        m_route->length = 10000;
        m_route->restrictedLength = 2500;
        FakeAdjustableBitmap bitmap(c.width, c.height, c.encoding, c.bytesPerPixel);
        // Cases without a set hold an empty function, and calling that would throw.
        if (c.set)
            c.set(*m_route, bitmap);
        // A cursor at 5000 m highlights a place when drawing succeeds, so the empty highlights
        // below do show that the refusal came first.
        EXPECT_EQ(Render(bitmap, 5000, 5000, 300, 300), c.expected);
        EXPECT_TRUE(Untouched(bitmap));
        // Compared with each other, not with 1: a refusal may come before the pixels are taken (0
        // and 0) or after (1 and 1).
        EXPECT_EQ(bitmap.begun, bitmap.ended) << "pixels taken are given back";
        EXPECT_TRUE(m_profileView->highlights.empty());
    }
}

TEST_F(TerrainProfile, TheLowestBitmapDrawsAndEveryListIsGivenBack)
{
    Sections();
    FakeAdjustableBitmap bitmap(400, 144, 6, 4);
    ASSERT_EQ(Render(bitmap, -1, -1, 0, 0), 0);
    EXPECT_FALSE(Untouched(bitmap));
    EXPECT_EQ(bitmap.begun, 1);
    EXPECT_EQ(bitmap.ended, 1);
    EXPECT_EQ(m_route->steepCategoriesAsked, 10) << "the caller's classes reach the profile";
    int index = 0;
    // Asked before the counts below so that they cover the hit test's lists as well as the
    // picture's. Row 140 of 144 lies in the steepness band, which starts below row 119.
    EXPECT_EQ(HitTest({0, 0, 400, 144}, {200, 140}, index), 4);
    EXPECT_EQ(CountedSectionList<qor::ClimbSection>::Alive(), 0);
    EXPECT_EQ(CountedSectionList<qor::SurfaceSection>::Alive(), 0);
    EXPECT_EQ(CountedSectionList<qor::RoadTypeSection>::Alive(), 0);
    EXPECT_EQ(CountedSectionList<qor::SteepSection>::Alive(), 0);
}

// The text renderer is the view's, shared with its GPU text: the picture leaves it at the font it
// found.
TEST_F(TerrainProfile, TheViewsTextRendererKeepsItsFont)
{
    Sections();
    // Gives the renderer a known size and style, so that a font left behind by the picture would
    // show in the checks below.
    ASSERT_TRUE(m_glyphs->SetFont(m_glyphs->m_pCurFont, 20, pz::FontRenderer::fsBold));
    FakeAdjustableBitmap bitmap(600, 340, 6, 4);
    ASSERT_EQ(Render(bitmap, 5000, 5000, 300, 300), 0);
    ASSERT_NE(m_glyphs->m_pCurFont, nullptr);
    EXPECT_EQ(m_glyphs->m_pCurFont->nSize, 20u);
    EXPECT_EQ(m_glyphs->m_pCurFont->nStyle, int(pz::FontRenderer::fsBold));
}

// A 600 x 340 picture of a 10 km route: surfaces from 0, 2500 and 5000 m (x 0, 150, 300), road
// types from 0 and 4000 m (x 240), steepness classes from 0, 1000, 6000 and 9000 m.
TEST_F(TerrainProfile, HitTestFindsTheBandAndTheSectionUnderThePoint)
{
    Sections();
    const int H = 340;
    // Bands leave out their top row and include their bottom one: surfaces are rows 256 to 280,
    // road types 286 to 310, steepness 316 to 340. Along x, 151 is 151 * 10000 / 600 = 2516 m,
    // past the start at 2500, hence section 1.
    const struct {
        int x, y;
        int band, index;
    } cases[] = {
        {300, H - 90, 1, 0}, {300, 0, 1, 0},      {300, H - 89, 0, 0},  {300, H - 88, 0, 0},  {300, H - 85, 0, 0},
        {300, H - 84, 2, 1}, {300, H - 70, 2, 1}, {300, H - 60, 2, 1},  {300, H - 59, 0, 0},  {300, H - 55, 0, 0},
        {300, H - 54, 3, 1}, {300, H - 30, 3, 1}, {300, H - 29, 0, 0},  {300, H - 25, 0, 0},  {300, H - 24, 4, 1},
        {300, H, 4, 1},      {300, H + 1, 0, 0},  {300, H + 100, 0, 0},
        // Exactly at a section's start (150 is 2500 m): the section before it.
        {0, H - 70, 2, 0},   {150, H - 70, 2, 0}, {151, H - 70, 2, 1},  {300, H - 70, 2, 1},  {301, H - 70, 2, 2},
        {599, H - 70, 2, 2}, {240, H - 40, 3, 0}, {241, H - 40, 3, 1},  {60, H - 10, 4, 0},   {61, H - 10, 4, 1},
        {560, H - 10, 4, 3},
    };
    for (const auto& c : cases) {
        // No case expects -7, so an index that was never written fails, also where the band is 0.
        int index = -7;
        EXPECT_EQ(HitTest({0, 0, 600, H}, {c.x, c.y}, index), c.band) << c.x << ", " << c.y;
        EXPECT_EQ(index, c.index) << c.x << ", " << c.y;
    }
}

TEST_F(TerrainProfile, HitTestWithoutProfileSectionsOrWidth)
{
    Sections();
    int index = -7;
    m_route->hasProfile = false;
    // Row 270 lies in the surface band, so only the missing profile can make this 1.
    EXPECT_EQ(HitTest({0, 0, 600, 340}, {300, 270}, index), 1) << "no profile: the chart, whatever the band";
    EXPECT_EQ(index, 0);
    m_route->hasProfile = true;
    // A width of 0 or less cannot turn x into a distance, so a strip answers 0, while the chart is
    // decided by y alone.
    for (const int width : {0, -600}) {
        index = -7;
        EXPECT_EQ(HitTest({0, 0, width, 340}, {300, 270}, index), 0) << width;
        EXPECT_EQ(index, 0);
        index = -7;
        EXPECT_EQ(HitTest({0, 0, width, 340}, {300, 100}, index), 1) << "the chart needs no width";
        EXPECT_EQ(index, 0);
    }
    // x 450 is 7500 m, which would be surface 2 and road type 1; the index 0 below therefore comes
    // from the missing or empty list, while the band is still reported.
    m_route->lists.surfaces = false;
    m_route->roadTypes.clear();
    index = -7;
    EXPECT_EQ(HitTest({0, 0, 600, 340}, {450, 270}, index), 2) << "a list the profile cannot give";
    EXPECT_EQ(index, 0);
    index = -7;
    EXPECT_EQ(HitTest({0, 0, 600, 340}, {450, 300}, index), 3) << "an empty list";
    EXPECT_EQ(index, 0);
}

// Positions are 100 engine units a metre along x at y 1,600,000: latitude 0.5 and longitude
// d / 32,000 degrees.
TEST_F(TerrainProfile, CursorAndIntervalHighlightTheirPlaces)
{
    Sections();
    using Places = std::vector<std::pair<std::u16string, double>>;
    // The distances choose between cursor and interval, not the columns, and a start of -1 means
    // no selection whatever the end is. An interval with one end off the route highlights nothing
    // rather than the other end alone. Expected longitudes: 5000 m is 500,000 units, over
    // 3,200,000 a degree 0.15625.
    const struct {
        const char* name;
        int startDistance, endDistance, startX, endX;
        std::vector<int> unplaceable;
        Places places;
    } cases[] = {
        {"cursor", 5000, 5000, 300, 300, {}, {{u"Terrain profile", 5000 / 32000.0}}},
        {"interval", 2000, 8000, 120, 480, {}, {{u"Start profile", 2000 / 32000.0}, {u"End profile", 8000 / 32000.0}}},
        {"one column, two distances", 3000, 6000, 300, 300, {},
         {{u"Start profile", 3000 / 32000.0}, {u"End profile", 6000 / 32000.0}}},
        {"summary", -1, 4000, 0, 0, {}, {}},
        {"cursor off the route", 5000, 5000, 300, 300, {5000}, {}},
        {"interval end off the route", 2000, 8000, 120, 480, {8000}, {}},
        {"interval start off the route", 2000, 8000, 120, 480, {2000}, {}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // Highlights add up over renders, and the size check below expects just this round's.
        m_profileView->highlights.clear();
        m_route->unplaceable = std::set<int>(c.unplaceable.begin(), c.unplaceable.end());
        FakeAdjustableBitmap bitmap(600, 340, 6, 4);
        // A place that cannot be highlighted does not fail the picture: the answer is 0 in these
        // cases too.
        ASSERT_EQ(Render(bitmap, c.startDistance, c.endDistance, c.startX, c.endX), 0);
        if (c.places.empty()) {
            EXPECT_TRUE(m_profileView->highlights.empty());
            continue;
        }
        // Both ends of an interval arrive in a single highlight, start first. Being an ASSERT, it
        // also guards the access to element 0.
        ASSERT_EQ(m_profileView->highlights.size(), 1u);
        const qortest::TProfileHighlight& heard = m_profileView->highlights[0];
        EXPECT_EQ(heard.id, 0);
        EXPECT_EQ(heard.settings.options, 0x19);
        for (const qor::Rgba& colour : {heard.settings.innerColor, heard.settings.outerColor}) {
            EXPECT_EQ(colour.r, 0xFF);
            EXPECT_EQ(colour.g, 0x62);
            EXPECT_EQ(colour.b, 0x00);
            EXPECT_EQ(colour.a, 0xFF);
        }
        EXPECT_DOUBLE_EQ(heard.settings.innerSizeMM, 1.5);
        EXPECT_DOUBLE_EQ(heard.settings.outerSizeMM, 0.0);
        EXPECT_DOUBLE_EQ(heard.settings.imageSizeMM, 0.0);
        EXPECT_DOUBLE_EQ(heard.settings.textSizeMM, 0.0);
        EXPECT_EQ(heard.settings.textColor.a, 0);
        EXPECT_EQ(heard.settings.reserved, 0u);
        ASSERT_EQ(heard.places.size(), c.places.size());
        for (size_t i = 0; i < c.places.size(); ++i) {
            EXPECT_EQ(heard.places[i].description, c.places[i].first);
            EXPECT_EQ(heard.places[i].icon, 6008);
            // One engine unit is about 3.1e-7 degrees, so this tolerance still catches a place
            // that is off by a single unit.
            EXPECT_NEAR(heard.places[i].latitude, 0.5, 1e-9);
            EXPECT_NEAR(heard.places[i].longitude, c.places[i].second, 1e-9);
        }
    }
}

} // namespace MapViewTerrainProfile_test
} // namespace
