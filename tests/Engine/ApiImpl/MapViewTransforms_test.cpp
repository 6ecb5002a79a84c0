// The map view's conversions (rounding, view-relative points, the rectangle list across the
// antimeridian), its scales and clipping area, the route point test and the cursor, over a scene
// view whose projections the test scripts.
#include "support/MapViewFixture.h"
#include <Engine/ApiImpl/CoordinatesImpl.h>
#include <Engine/ApiImpl/GeographicAreaImpl.h>
#include <Engine/ApiImpl/ScreenImpl.h>
#include <API/List.h>
#include <Renderer/ScreenRenderer.h>
#include <Sphere/SceneView.h>

#include <gtest/gtest.h>

#include <cmath>
#include <deque>
#include <functional>
#include <memory>
#include <string>
#include <vector>

namespace {
namespace MapViewTransforms_test {

namespace {

// A scene view whose projections answer what the test says and remember what they were asked.
class ScriptedView : public SceneView {
public:
    ScriptedView() : SceneView(9, 0, 0, 400, 300, nullptr, nullptr, nullptr, 96, 1.0, nullptr, false) {}

    pz::Vec2<double> TransformLongLatRadToScreenCoordinates(pz::Vec3<double> const& p) override
    {
        projected.push_back(p);
        return screenOut;
    }
    pz::Vec3<double> TransformScreenCordinatesToLatLongAltCoordinates(pz::Vec2<int> const& s) override
    {
        unprojected.push_back(s);
        return toWorld ? toWorld(s) : pz::Vec3<double>(0, 0, 0);
    }
    bool GetWorldToScreenAndScreenToWorldFactorsForObject(float& wts, float& stw, unsigned int object) const override
    {
        wts = 2.5f, stw = 0.4f;
        return object == 0 && hasFactors;
    }
    void GetVisibleObjectRectangleInScreen(pz::Envelope<int>& out) override { out = visible; }
    void SetScissorTestOffsets(float x, float y, float w, float h) override { scissor = {x, y, w, h}; }
    int getOptimalTextureQuadSize() override { return tileSize; }
    bool IsPointLongLatDegVisibileOnScreen(pz::Vec2<double> const& p, unsigned int object) override
    {
        visibleAsked.push_back(p);
        return object == 0 && onGlobe;
    }
    void SetForceUpdateFlag() override { ++forcedUpdates; }

    pz::Vec2<double> screenOut{0, 0};
    std::function<pz::Vec3<double>(pz::Vec2<int>)> toWorld;
    std::vector<pz::Vec3<double>> projected;
    std::vector<pz::Vec2<int>> unprojected;
    std::vector<pz::Vec2<double>> visibleAsked;
    pz::Envelope<int> visible;
    std::vector<float> scissor;
    bool hasFactors = true;
    bool onGlobe = true;
    int tileSize = -1;
    int forcedUpdates = 0;
};

// Counts the selections the view's tool reports.
class CountingSelections : public qor::IMapViewListener {
public:
    explicit CountingSelections(int& count) : m_count(count) {}
    void onCursorSelectionUpdated() override { ++m_count; }

private:
    int& m_count;
};

class TransformedMapView : public qortest::StyledMapView {
public:
    using qortest::StyledMapView::StyledMapView;
    const float* Area() const { return m_area; }
};

class MapViewTransforms : public qortest::MapViewTest {
protected:
    void SetUp() override
    {
        qortest::MapViewTest::SetUp();
        m_view.reset(new TransformedMapView(qor::Listener<qor::IMapViewListener>(&m_listener)));
        ASSERT_TRUE(m_view->Init());
    }
    void TearDown() override
    {
        m_scripted.reset();
        qortest::MapViewTest::TearDown();
    }
    TransformedMapView& View() { return static_cast<TransformedMapView&>(*m_view); }
    // Attached to the screen's area (0.25, 0, 0.5, 0.5), whose viewport is 200, 300, 400, 300 with the
    // origin at the bottom left, over the scripted view.
    ScriptedView& AttachScripted()
    {
        m_scripted = pz::make_shared<ScriptedView>();
        AttachOver(m_scripted, {0.25f, 0.f, 0.5f, 0.5f});
        return *m_scripted;
    }
    // Corners left at lonLeft, right at lonRight (degrees), latitudes 10 at the top and -10 at the
    // bottom of the viewport.
    void Span(ScriptedView& view, double lonLeft, double lonRight)
    {
        view.toWorld = [lonLeft, lonRight](pz::Vec2<int> s) {
            return pz::Vec3<double>(s.x == 0 ? lonLeft : lonRight, s.y == 0 ? 10.0 : -10.0, 0.0);
        };
    }

    // The areas of the whole view spanning lonLeft to lonRight.
    std::vector<struct Area> WholeViewAreas(ScriptedView& view, double lonLeft, double lonRight);

    pz::shared_ptr<ScriptedView> m_scripted;
};

// Keeps copies of what is appended; the list of the SDK needs the SDK's factories.
class AreaList : public qor::IList<qor::IRectangleGeographicArea> {
public:
    int Assign(const qor::IList<qor::IRectangleGeographicArea>&) override { return -1; }
    int GetCount() const override { return static_cast<int>(items.size()); }
    const qor::IRectangleGeographicArea* GetItem(int i) const override { return &items.at(size_t(i)); }
    qor::IRectangleGeographicArea* GetItemAccess(int i) override { return &items.at(size_t(i)); }
    int GetItem(qor::IRectangleGeographicArea& out, int i) const override { return out.Assign(items.at(size_t(i))); }
    void RemoveAll() override { items.clear(); }
    int RemoveItem(int) override { return -1; }
    int AppendItem(const qor::IRectangleGeographicArea& item) override { return items.emplace_back(item), 0; }
    qor::IRectangleGeographicArea* AppendItem() override { return &items.emplace_back(); }
    int AddItem(const qor::IRectangleGeographicArea&, int) override { return -1; }
    qor::IRectangleGeographicArea* AddItem(int) override { return nullptr; }
    std::vector<Item>& ToStd() override { return handles; }
    const std::vector<Item>& ToStd() const override { return handles; }

    std::deque<qorImpl::CRectangleGeographicArea> items;
    std::vector<Item> handles;
};

struct Area {
    double west, north, east, south;
};

std::vector<Area> Areas(const qor::IList<qor::IRectangleGeographicArea>& list)
{
    std::vector<Area> out;
    for (int i = 0; i < list.GetCount(); ++i) {
        const qor::IRectangleGeographicArea* a = list.GetItem(i);
        qorImpl::CCoordinates tl, br;
        a->GetTopLeft(tl);
        a->GetBottomRight(br);
        out.push_back({tl.GetLongitude(), tl.GetLatitude(), br.GetLongitude(), br.GetLatitude()});
    }
    return out;
}

std::vector<Area> MapViewTransforms::WholeViewAreas(ScriptedView& view, double lonLeft, double lonRight)
{
    Span(view, lonLeft, lonRight);
    AreaList list;
    EXPECT_EQ(m_view->TransformScreenToWgs(list, qor::RectType<int>{0, 0, 0, 0}), 0);
    return Areas(list);
}

TEST(MapViewRounding, HalfAwayFromZero)
{
    const struct {
        double in;
        int out;
    } cases[] = {{10.5, 11}, {-10.5, -11}, {10.49, 10}, {-10.49, -10}, {0.5, 1}, {-0.5, -1}, {-0.4, 0}, {0.0, 0},
                 // A point near the camera plane projects far off any int; a NaN coordinate stays NaN.
                 {3e9, 2147483647}, {-3e9, -2147483647 - 1}, {2147483646.6, 2147483647}, {std::nan(""), 0}};
    for (const auto& c : cases)
        EXPECT_EQ(qorImpl::CMapView::RoundHalfAway(c.in), c.out) << c.in;
}

TEST_F(MapViewTransforms, ProjectionsRoundHalfAwayFromZero)
{
    ScriptedView& view = AttachScripted();
    const struct {
        double x, y;
        int rx, ry;
    } cases[] = {{10.5, -10.5, 11, -11}, {-0.6, 0.4, -1, 0}, {399.5, -0.5, 400, -1}, {5e9, -5e9, 2147483647, -2147483647 - 1}};
    for (const auto& c : cases) {
        view.screenOut = {c.x, c.y};
        qor::XyType<int> out{};
        ASSERT_EQ(m_view->TransformWgsToScreen(out, qorImpl::CCoordinates(0, 0, 0)), 0);
        EXPECT_EQ(out.x, c.rx) << c.x;
        EXPECT_EQ(out.y, c.ry) << c.y;
        const pz::Vec2<int> map = m_view->TransformMapToScreen(pz::Vec2<int>(0, 0));
        EXPECT_EQ(map.x, c.rx) << c.x;
        EXPECT_EQ(map.y, c.ry) << c.y;
    }
    // Map units of -0.7 and 0.6 round away from the zero that truncation gives.
    view.toWorld = [](pz::Vec2<int>) { return pz::Vec3<double>(-0.7 / 3200000.0, 0.6 / 3200000.0, 0); };
    const pz::Vec2<int> map = m_view->TransformScreenToMap(pz::Vec2<int>(300, 400));
    EXPECT_EQ(map.x, -1);
    EXPECT_EQ(map.y, 1);
}

TEST_F(MapViewTransforms, PointsReachTheSceneViewAsItTakesThem)
{
    ScriptedView& view = AttachScripted();
    m_view->TransformMapToScreen(pz::Vec2<int>(3200000, 0));
    qor::XyType<int> out{};
    m_view->TransformWgsToScreen(out, qorImpl::CCoordinates(46.5, 9.25, 300.0));
    ASSERT_EQ(view.projected.size(), 2u);
    EXPECT_EQ(view.projected[0], pz::Vec3<double>(1.0, 0.0, 0.0));
    EXPECT_EQ(view.projected[1], pz::Vec3<double>(9.25, 46.5, 300.0)); // longitude first

    // Screen points become relative to the viewport's top left (200, 300).
    view.toWorld = [](pz::Vec2<int>) { return pz::Vec3<double>(7.5, -3.25, 12.0); };
    qorImpl::CCoordinates wgs;
    ASSERT_EQ(m_view->TransformScreenToWgs(wgs, qor::XyType<int>{250, 310}), 0);
    EXPECT_DOUBLE_EQ(wgs.GetLongitude(), 7.5);
    EXPECT_DOUBLE_EQ(wgs.GetLatitude(), -3.25);
    EXPECT_DOUBLE_EQ(wgs.GetAltitude(), 12.0);
    const pz::Vec2<int> map = m_view->TransformScreenToMap(pz::Vec2<int>(200, 300));
    EXPECT_EQ(map, pz::Vec2<int>(24000000, -10400000));
    ASSERT_EQ(view.unprojected.size(), 2u);
    EXPECT_EQ(view.unprojected[0], pz::Vec2<int>(50, 10));
    EXPECT_EQ(view.unprojected[1], pz::Vec2<int>(0, 0));
}

TEST_F(MapViewTransforms, ViewNotValidAnswersItsDefaultsAndChangesNothing)
{
    qor::XyType<int> point{5, 6};
    qorImpl::CCoordinates coords(1, 2, 3);
    AreaList list;
    EXPECT_EQ(m_view->TransformWgsToScreen(point, coords), -2);
    EXPECT_EQ(m_view->TransformScreenToWgs(coords, point), -2);
    EXPECT_EQ(m_view->TransformScreenToWgs(list, qor::RectType<int>{0, 0, 0, 0}), -2);
    EXPECT_EQ(m_view->TransformScreenToMap(pz::Vec2<int>(1, 1)), pz::Vec2<int>(0, 0));
    EXPECT_EQ(m_view->TransformMapToScreen(pz::Vec2<int>(1, 1)), pz::Vec2<int>(0, 0));
    EXPECT_FALSE(m_view->GetWTS().valid);
    EXPECT_EQ(m_view->GetWTS().value, 0.f);
    EXPECT_FALSE(m_view->GetSTW().valid);
    EXPECT_EQ(m_view->GetPixelRatio(), 1.0f);
    EXPECT_FLOAT_EQ(m_view->GetPixelsPerMM(), 1.0f / 25.4f);
    EXPECT_EQ(m_view->GetFontRenderer(), nullptr);
    EXPECT_EQ(m_view->GetTileSizeInPx(), -1);
    EXPECT_EQ(m_view->SetClippingArea({0.f, 0.f, 1.f, 1.f}), -15);
    EXPECT_EQ(m_view->GetCursorScreenPosition(point), -13);
    EXPECT_EQ(m_view->CursorWgsPosition(coords), -2);
    // No screen at all: a cursor cannot wait for one.
    EXPECT_EQ(m_view->SetCursorScreenPosition({1, 1}), -2);
    EXPECT_EQ(point.x, 5);
    EXPECT_EQ(point.y, 6);
    EXPECT_DOUBLE_EQ(coords.GetLatitude(), 1);
    EXPECT_EQ(list.GetCount(), 0);
}

TEST_F(MapViewTransforms, ScalesOfTheScreenAndTheGlobe)
{
    m_host.dpi = 254;
    m_host.pixelRatio = 1.5f;
    ScriptedView& view = AttachScripted();
    EXPECT_FLOAT_EQ(m_view->GetPixelsPerMM(), 10.0f);
    EXPECT_FLOAT_EQ(m_view->GetPixelRatio(), 1.5f);
    EXPECT_NE(m_view->GetFontRenderer(), nullptr);
    EXPECT_TRUE(m_view->GetWTS().valid);
    EXPECT_EQ(m_view->GetWTS().value, 2.5f);
    EXPECT_EQ(m_view->GetSTW().value, 0.4f);
    view.hasFactors = false;
    EXPECT_FALSE(m_view->GetSTW().valid);
    EXPECT_EQ(m_view->GetSTW().value, 0.f);
    EXPECT_EQ(m_view->GetTileSizeInPx(), -1);
    view.tileSize = 256;
    EXPECT_EQ(m_view->GetTileSizeInPx(), 256);
}

TEST_F(MapViewTransforms, WholeViewCornersInOrder)
{
    ScriptedView& view = AttachScripted();
    Span(view, -20.0, 30.0);
    // All zeros and the exact viewport both mean the whole view.
    for (const qor::RectType<int>& whole : {qor::RectType<int>{0, 0, 0, 0}, m_view->GetViewport()}) {
        view.unprojected.clear();
        AreaList list;
        ASSERT_EQ(m_view->TransformScreenToWgs(list, whole), 0);
        EXPECT_EQ(view.unprojected, (std::vector<pz::Vec2<int>>{{0, 0}, {400, 0}, {400, 300}, {0, 300}}));
        const std::vector<Area> areas = Areas(list);
        ASSERT_EQ(areas.size(), 1u);
        EXPECT_DOUBLE_EQ(areas[0].west, -20.0);
        EXPECT_DOUBLE_EQ(areas[0].east, 30.0);
        EXPECT_DOUBLE_EQ(areas[0].north, 10.0);
        EXPECT_DOUBLE_EQ(areas[0].south, -10.0);
    }
    // A part of the view is clipped to it first: (150, 250) .. (300, 400) keeps (200, 300) .. (300, 400).
    view.unprojected.clear();
    view.toWorld = [](pz::Vec2<int> s) { return pz::Vec3<double>(s.x, -s.y, 0.0); };
    AreaList list;
    ASSERT_EQ(m_view->TransformScreenToWgs(list, qor::RectType<int>{150, 250, 150, 150}), 0);
    EXPECT_EQ(view.unprojected, (std::vector<pz::Vec2<int>>{{0, 0}, {100, 0}, {100, 100}, {0, 100}}));
}

TEST_F(MapViewTransforms, RectanglesOffTheViewOrWithoutGlobeAreRefused)
{
    ScriptedView& view = AttachScripted();
    AreaList list;
    Span(view, -20.0, 30.0);
    EXPECT_EQ(m_view->TransformScreenToWgs(list, qor::RectType<int>{0, 0, 100, 100}), -15);  // off the view
    EXPECT_EQ(m_view->TransformScreenToWgs(list, qor::RectType<int>{100, 300, 100, 50}), -15); // touches its left edge
    // Every corner misses the globe: the visible globe rectangle stands in, unless it is empty too.
    view.toWorld = nullptr;
    EXPECT_EQ(m_view->TransformScreenToWgs(list, qor::RectType<int>{0, 0, 0, 0}), -15);
    view.visible = pz::Envelope<int>(-3200000, 6400000, 3200000, 6400000, false); // no height
    EXPECT_EQ(m_view->TransformScreenToWgs(list, qor::RectType<int>{0, 0, 0, 0}), -15);
    EXPECT_EQ(list.GetCount(), 0);
    view.visible = pz::Envelope<int>(-3200000, -6400000, 3200000, 6400000, false);
    ASSERT_EQ(m_view->TransformScreenToWgs(list, qor::RectType<int>{0, 0, 0, 0}), 0);
    const std::vector<Area> areas = Areas(list);
    ASSERT_EQ(areas.size(), 1u);
    EXPECT_DOUBLE_EQ(areas[0].west, -1.0);
    EXPECT_DOUBLE_EQ(areas[0].north, 2.0);
    EXPECT_DOUBLE_EQ(areas[0].east, 1.0);
    EXPECT_DOUBLE_EQ(areas[0].south, -2.0);
}

TEST_F(MapViewTransforms, BoxWiderThanHalfTurnSplitsAtTheAntimeridianWesternFirst)
{
    ScriptedView& view = AttachScripted();
    AreaList list;
    list.AppendItem(qorImpl::CRectangleGeographicArea(1, 2, 3, 4)); // kept: the list is appended to
    // From 170 east to 10 west: exactly 576,000,000 units is one area.
    Span(view, 170.0, -10.0);
    ASSERT_EQ(m_view->TransformScreenToWgs(list, qor::RectType<int>{0, 0, 0, 0}), 0);
    EXPECT_EQ(list.GetCount(), 2);
    // One unit more is two.
    Span(view, 170.0, -10.0 - 1.0 / 3200000.0);
    ASSERT_EQ(m_view->TransformScreenToWgs(list, qor::RectType<int>{0, 0, 0, 0}), 0);
    const std::vector<Area> areas = Areas(list);
    ASSERT_EQ(areas.size(), 4u);
    EXPECT_DOUBLE_EQ(areas[2].west, -180.0);
    EXPECT_NEAR(areas[2].east, -10.0, 1e-6);
    EXPECT_LT(areas[2].east, -10.0);
    EXPECT_DOUBLE_EQ(areas[3].west, 170.0);
    EXPECT_DOUBLE_EQ(areas[3].east, 180.0);
    for (int i : {2, 3}) {
        EXPECT_DOUBLE_EQ(areas[i].north, 10.0);
        EXPECT_DOUBLE_EQ(areas[i].south, -10.0);
    }
}

TEST_F(MapViewTransforms, CornerAtZeroLongitudeJoinsNeitherPart)
{
    // Left corners at 0: the western part is only the line at -180, the eastern one starts at 180.
    const std::vector<Area> areas = WholeViewAreas(AttachScripted(), 0.0, 180.0 + 1.0 / 3200000.0);
    ASSERT_EQ(areas.size(), 2u);
    EXPECT_DOUBLE_EQ(areas[0].west, -180.0);
    EXPECT_DOUBLE_EQ(areas[0].east, -180.0);
    EXPECT_DOUBLE_EQ(areas[1].west, 180.0);
    EXPECT_GT(areas[1].east, 180.0);
}

// Four corners cannot tell a view wider than 180 degrees from one across the antimeridian: such a
// view that does not cross it gets the two outer parts.
TEST_F(MapViewTransforms, SplitIsDecidedByTheBoxWidthAlone)
{
    const std::vector<Area> areas = WholeViewAreas(AttachScripted(), -100.0, 100.0);
    ASSERT_EQ(areas.size(), 2u);
    EXPECT_DOUBLE_EQ(areas[0].west, -180.0);
    EXPECT_DOUBLE_EQ(areas[0].east, -100.0);
    EXPECT_DOUBLE_EQ(areas[1].west, 100.0);
    EXPECT_DOUBLE_EQ(areas[1].east, 180.0);
}

TEST_F(MapViewTransforms, ClippingAreaWithinTheViewsOwn)
{
    ScriptedView& view = AttachScripted();
    EXPECT_EQ(m_view->SetClippingArea({0.25f, 0.f, 0.5f, 0.5f}), 0);
    EXPECT_EQ(view.scissor, (std::vector<float>{0.25f, 0.f, 0.5f, 0.5f}));
    const qor::RectType<float> outside[] = {
        {0.2499f, 0.f, 0.25f, 0.25f}, {0.25f, 0.f, 0.5001f, 0.25f}, {0.3f, 0.25f, 0.1f, 0.2501f}, {0.3f, -0.0001f, 0.1f, 0.1f},
        {std::nanf(""), 0.f, 0.1f, 0.1f}, {0.3f, 0.f, 0.1f, std::nanf("")}};
    for (const qor::RectType<float>& area : outside) {
        view.scissor.clear();
        EXPECT_EQ(m_view->SetClippingArea(area), -15) << area.x << "," << area.y << "," << area.width << "," << area.height;
        EXPECT_TRUE(view.scissor.empty());
    }
    EXPECT_EQ(m_view->SetClippingArea({0.3f, 0.1f, 0.2f, 0.3f}), 0);
    EXPECT_EQ(view.scissor, (std::vector<float>{0.3f, 0.1f, 0.2f, 0.3f}));
}

TEST_F(MapViewTransforms, RoutePointOnGlobeAndInsideTheRectangle)
{
    ScriptedView& view = AttachScripted();
    view.screenOut = {100.0, 50.0};
    EXPECT_TRUE(m_view->IsRoutePointVisible(pz::Vec2<int>(6400000, -3200000), nullptr));
    EXPECT_EQ(view.visibleAsked.back(), pz::Vec2<double>(2.0, -1.0));
    const struct {
        qor::RectType<int> rect;
        bool visible;
    } cases[] = {
        {{100, 50, 1, 1}, true},   // left and top edges belong to it
        {{99, 49, 2, 2}, true},
        {{90, 40, 10, 20}, false}, // right edge does not
        {{90, 40, 20, 10}, false}, // bottom edge does not
    };
    for (const auto& c : cases)
        EXPECT_EQ(m_view->IsRoutePointVisible(pz::Vec2<int>(0, 0), &c.rect), c.visible) << c.rect.x << "," << c.rect.y;
    view.onGlobe = false;
    EXPECT_FALSE(m_view->IsRoutePointVisible(pz::Vec2<int>(0, 0), nullptr));
}

TEST_F(MapViewTransforms, CursorInsideTheScreenSelectsAndForcesAnUpdate)
{
    ScriptedView& view = AttachScripted();
    int selections = 0;
    m_view->SetHookListener(std::make_shared<CountingSelections>(selections));
    qor::XyType<int> at{};
    ASSERT_EQ(m_view->GetCursorScreenPosition(at), 0);
    EXPECT_EQ(at.x, 400); // the viewport's centre
    EXPECT_EQ(at.y, 450);
    // The whole screen (800 x 600) counts, not only the view's area.
    const struct {
        int x, y, result;
    } cases[] = {{800, 10, -15}, {10, 600, -15}, {-1, 10, -15}, {10, -1, -15}, {799, 599, 0}, {0, 0, 0}, {5, 7, 0}};
    int accepted = 0;
    for (const auto& c : cases) {
        const qor::XyType<int> before = [&] {
            qor::XyType<int> p{};
            m_view->GetCursorScreenPosition(p);
            return p;
        }();
        EXPECT_EQ(m_view->SetCursorScreenPosition({c.x, c.y}), c.result) << c.x << "," << c.y;
        m_view->GetCursorScreenPosition(at);
        const qor::XyType<int> expected = c.result == 0 ? qor::XyType<int>{c.x, c.y} : before;
        EXPECT_EQ(at.x, expected.x);
        EXPECT_EQ(at.y, expected.y);
        accepted += c.result == 0;
        EXPECT_EQ(selections, accepted);
        EXPECT_EQ(view.forcedUpdates, accepted);
    }
    // The cursor's place on the globe is the screen conversion at it.
    view.toWorld = [](pz::Vec2<int>) { return pz::Vec3<double>(4.0, 5.0, 0.0); };
    qorImpl::CCoordinates wgs;
    ASSERT_EQ(m_view->CursorWgsPosition(wgs), 0);
    EXPECT_EQ(view.unprojected.back(), pz::Vec2<int>(5 - 200, 7 - 300));
    EXPECT_DOUBLE_EQ(wgs.GetLongitude(), 4.0);
}

TEST_F(MapViewTransforms, CursorSetBeforeTheDeferredAttachFollowsIt)
{
    auto handle = std::make_shared<qor::MapView>(m_view.get(), qor::AdoptTag{});
    m_view->SetApiHandle(handle);
    qorImpl::CScreen* screen = MakeScreen(m_delayedHost);
    // Before anything waits for the render thread nothing can wait behind it.
    EXPECT_EQ(m_view->SetCursorScreenPosition({10, 20}), -2);
    ASSERT_EQ(Attach(*screen, {0.f, 0.f, 1.f, 1.f}), 0);
    EXPECT_EQ(m_view->SetCursorScreenPosition({10, 20}), 0);
    EXPECT_EQ(m_view->SetCursorScreenPosition({30, 40}), 0);
    // Refused once it runs, but the frame's answer stays the attach's.
    EXPECT_EQ(m_view->SetCursorScreenPosition({100000, 40}), 0);
    qor::XyType<int> at{};
    EXPECT_EQ(m_view->GetCursorScreenPosition(at), -13);
    EXPECT_EQ(screen->Render(), 0);
    ASSERT_TRUE(m_view->IsValid());
    // The attach centred the cursor first; both moves followed in their order.
    ASSERT_EQ(m_view->GetCursorScreenPosition(at), 0);
    EXPECT_EQ(at.x, 30);
    EXPECT_EQ(at.y, 40);
}

// The callback's cursor step: the position times the pixel ratio, truncated; the scale from the DPI,
// never below 1; nothing while a capture runs or the cursor or its drawing is off.
TEST_F(MapViewTransforms, CursorOverlayScalesWithTheScreenAndStaysOutOfCaptures)
{
    m_host.dpi = 210; // scale 1.5
    m_host.pixelRatio = 1.5f;
    m_otherHost.dpi = 96; // scale 1
    m_otherHost.pixelRatio = 1.5f;
    const struct {
        qortest::RecordingGLHost* host;
        const char* state; // capturing, cursor, drawing
        bool drawn;
        float x0, y0; // the left arm's first point
    } cases[] = {
        {&m_host, "011", true, 151 - 8 + 0.5f, 76 - 3 + 0.5f},
        {&m_otherHost, "011", true, 151 - 5 + 0.5f, 76 - 2 + 0.5f},
        {&m_host, "111", false, 0, 0},
        {&m_host, "001", false, 0, 0},
        {&m_host, "010", false, 0, 0},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string(c.state) + " at " + std::to_string(c.host->dpi) + " dpi");
        qorImpl::CScreen* screen = MakeScreen(*c.host);
        ASSERT_EQ(Attach(*screen, {0.f, 0.f, 1.f, 1.f}), 0);
        ASSERT_EQ(m_view->SetCursorScreenPosition({101, 51}), 0); // (151.5, 76.5) in device pixels
        qorImpl::CMapView::TRenderState& state = *m_view->GetRenderState();
        state.m_cursorEnabled = c.state[1] == '1';
        state.m_cursorRenderEnabled = c.state[2] == '1';
        if (c.state[0] == '1')
            m_view->BeginCapture();
        qortest::GlobeRenderRecorder gl;
        gl.recordFrames = true;
        gl.SetViewport(0, 0, 1200, 900);
        NCScreenRenderer renderer(&gl, nullptr);
        // The callback the attach installed, with its scale fixed then.
        ASSERT_NE(m_view->GetScreenRenderer(), nullptr);
        const pz::function<void, NCScreenRenderer*> overlay = m_view->GetScreenRenderer()->GetDrawCallback();
        ASSERT_TRUE(overlay);
        overlay(&renderer);
        m_view->EndCapture();
        ASSERT_EQ(gl.lines.size(), c.drawn ? 1u : 0u);
        if (c.drawn) {
            ASSERT_EQ(gl.packedCounts, (std::vector<std::pair<int, int>>{{32, 64}}));
            EXPECT_EQ(gl.lines[0].points[0], c.x0);
            EXPECT_EQ(gl.lines[0].points[1], c.y0);
        }
    }
}

// A view whose attach failed has a screen but waits for nothing: the cursor is refused, not queued.
TEST_F(MapViewTransforms, CursorOnAScreenWithNothingQueuedIsRefused)
{
    auto handle = std::make_shared<qor::MapView>(m_view.get(), qor::AdoptTag{});
    m_view->SetApiHandle(handle);
    qorImpl::CScreen* screen = MakeScreen(m_host);
    qorImpl::CCamera noEngineCamera{pz::shared_ptr<::ICamera>()};
    ASSERT_EQ(m_view->AttachRenderingArea(*screen, noEngineCamera, {0.f, 0.f, 1.f, 1.f}), -1);
    ASSERT_EQ(m_view->GetScreen(), screen);
    EXPECT_EQ(m_view->SetCursorScreenPosition({10, 20}), -2);
    EXPECT_FALSE(screen->HasRenderThreadWork());
}

TEST_F(MapViewTransforms, CaptureFlagBracketsAScreenshot)
{
    const qorImpl::CMapView::TRenderState* state = m_view->GetRenderState();
    EXPECT_EQ(state->m_capturing, 0);
    m_view->BeginCapture();
    EXPECT_EQ(state->m_capturing, 1);
    m_view->EndCapture();
    EXPECT_EQ(state->m_capturing, 0);
}

} // namespace

} // namespace MapViewTransforms_test
} // namespace
