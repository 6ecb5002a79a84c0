// The simple view: neutral camera answers, the frame that clears its rectangle and calls the
// owner's drawing, the custom data and the millimetre conversions of its touch controller.
#include <Sphere/SimpleView.h>
#include <Sphere/TouchHandler.h>

#include <support/GlobeRenderRecorder.h>
#include <support/PlatformFixture.h>
#include <support/TouchControllerFixture.h>
#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <string>
#include <vector>

namespace {

using SimpleViewTest = qortest::PlatformTest;

// The globe's call log, with the draw colour written in order too.
class FrameLog : public qortest::GlobeRenderRecorder {
public:
    void SetColor(renderer::TColor c) override
    {
        // The base class still handles the colour; the note only adds an entry to the shared log,
        // so that the place of the call among the others can be compared.
        GlobeRenderRecorder::SetColor(c);
        Note("SetColor(0x%08x)", unsigned(c.value));
    }
};

TEST_F(SimpleViewTest, CameraOperationsAnswerNeutralValues)
{
    // Both renderer pointers are null, so every answer below has to come without a renderer.
    SimpleView view(3, 0.0f, 0.0f, 100.0f, 100.0f, nullptr, nullptr, 96, 1.0, nullptr);
    EXPECT_EQ(view.GetId(), 3u);
    IView& v = view;
    // Both start at the same non-zero value. The row that passes them adds |a - b| to its result,
    // so a write to one of them shows there, and the check of a after the loop shows a write of
    // one new value to both.
    float a = 7.0f;
    float b = 7.0f;
    pz::vector<unsigned long> layers;
    // Every answer is turned into a double so that flags, numbers and pointers fit one table;
    // pointers become 1 or 0 by whether they are set.
    struct Case {
        const char* name;
        std::function<double()> answer;
        double expected;
    };
    // The lambdas capture by reference and run only in the loop below, in table order, so the
    // locals they use must outlive the table.
    const Case cases[] = {
        {"SetStyleFromProtoFile", [&] { return v.SetStyleFromProtoFile(u"style", true, nullptr); }, 0},
        {"SetStyleFromProtoBuffer", [&] { return v.SetStyleFromProtoBuffer(nullptr, 0, nullptr); }, 0},
        {"GetAltitudeForZoomLevel", [&] { return v.GetAltitudeForZoomLevel(10.0f, true); }, 0},
        {"GetZoomLevelForAltitude", [&] { return v.GetZoomLevelForAltitude(1000.0f, false); }, 0},
        {"GetCurrentDirectionalZoomLevel", [&] { return v.GetCurrentDirectionalZoomLevel(); }, 0},
        {"GetTrackingZoomAspect", [&] { return v.GetTrackingZoomAspect(); }, 1.0},
        {"GetCurrentZoomLevel", [&] { return v.GetCurrentZoomLevel(true); }, 0},
        {"AttachCamera", [&] { return v.AttachCamera({}); }, 0},
        {"DetachCamera", [&] { return v.DetachCamera(); }, 0},
        {"GetCamera", [&] { return double(bool(v.GetCamera())); }, 0},
        {"GetCameraView", [&] { return double(bool(v.GetCameraView())); }, 0},
        {"GetSmallerFov", [&] { return v.GetSmallerFov(); }, 0},
        {"GetViewSizes", [&] { return double(v.GetViewSizes().x | v.GetViewSizes().y); }, 0},
        {"GetViewAspect", [&] { return v.GetViewAspect(); }, 1.0},
        {"GetCameraID", [&] { return v.GetCameraID(); }, 0},
        {"GetCameraViewID", [&] { return v.GetCameraViewID(); }, 0},
        {"TransformScreenCordinatesToLatLongAltCoordinates",
         [&] {
             // Absolute values are added so that coordinates of opposite sign cannot cancel out to
             // 0.
             const pz::Vec3<double> p = v.TransformScreenCordinatesToLatLongAltCoordinates(pz::Vec2<int>(5, 5));
             return std::fabs(p.x) + std::fabs(p.y) + std::fabs(p.z);
         },
         0},
        {"RemoveElementFromObject", [&] { return v.RemoveElementFromObject(1, 0); }, 0},
        {"MoveElementInsideObject", [&] { return v.MoveElementInsideObject(1, 2, 0); }, 0},
        {"TransformLongLatRadToScreenCoordinates",
         [&] {
             const pz::Vec2<double> p = v.TransformLongLatRadToScreenCoordinates(pz::Vec3<double>(1.0, 0.5, 0.0));
             return std::fabs(p.x) + std::fabs(p.y);
         },
         0},
        {"GetWorldToScreenAndScreenToWorldFactorsForObject",
         [&] { return v.GetWorldToScreenAndScreenToWorldFactorsForObject(a, b, 0) + std::fabs(a - b); }, 0},
        {"GetOpacity", [&] { return v.GetOpacity(); }, 1.0},
        {"GetSelectedObject", [&] { return double(bool(v.GetSelectedObject(pz::Envelope<int>()))); }, 0},
        {"GetSelectedLayer", [&] { return v.GetSelectedLayer(pz::Vec2<float>(1.0f, 1.0f)); }, -1},
        {"GetCustomElementsInObjectMap", [&] { return double(v.GetCustomElementsInObjectMap(0) != nullptr); }, 0},
        {"HideElementFromObject", [&] { return v.HideElementFromObject(true, 1, 0); }, 0},
        {"IsElementFromObjectHidden", [&] { return v.IsElementFromObjectHidden(1, 0); }, 0},
        {"GetLayersByTypeFromObject", [&] { return v.GetLayersByTypeFromObject(u"road", layers, 0); }, 0},
        {"GetScreenRenderer", [&] { return double(v.GetScreenRenderer() != nullptr); }, 0},
        {"IsMoving", [&] { return v.IsMoving(); }, 0},
        {"HandleKeyboardEvent", [&] { return v.HandleKeyboardEvent(qor::eKeyMinus, qor::eKeyPressed); }, 0},
        {"IsNorthFixed", [&] { return v.IsNorthFixed(); }, 0},
        {"GetDPI", [&] { return v.GetDPI(); }, 96},
        {"getOptimalTextureQuadSize", [&] { return v.getOptimalTextureQuadSize(); }, -1},
        {"SetStyleFromJsonFile", [&] { return view.SetStyleFromJsonFile(u"style.json", false); }, 0},
        // The gesture mask lives on a camera view, which a simple view never has.
        {"IsTouchGestureEnabled", [&] { return v.IsTouchGestureEnabled(IView::ePan); }, 0},
        {"GetTouchGesturesStates", [&] {
             // The setters run before the mask is read: first all bits through -1, then a single
             // gesture. The answer is still 0, so neither call was stored.
             v.SetTouchGesturesStates(-1);
             v.SetTouchGestureEnabledState(IView::ePinch, true);
             return v.GetTouchGesturesStates();
         },
         0},
    };
    for (const Case& c : cases)
        EXPECT_EQ(c.answer(), c.expected) << c.name;
    EXPECT_EQ(a, 7.0f);

    int data = 0;
    // The listener is merely a non-null address of the wrong type and must not be called through.
    // It is there to show that GetListener stays null while the custom data is kept.
    view.SetCustomData(&data, reinterpret_cast<IViewListener*>(&data));
    EXPECT_EQ(view.GetCustomData(), &data);
    EXPECT_EQ(view.GetListener(), nullptr);
}

TEST_F(SimpleViewTest, FrameClearsTheTruncatedRectangleThenDraws)
{
    FrameLog log;
    // The fractions show the rounding mode: 8.9 must become 8, where rounding to nearest would
    // give 9, and 4.5 must become 4.
    SimpleView view(1, 8.9f, 4.5f, 16.0f, 24.0f, &log, nullptr, 96, 1.0, nullptr);
    view.SetBackgroundColor(0x80FF0000u);
    int drawn = 0;
    view.RegisterRenderCallback(pz::function<void, renderer::IRenderer*, renderer::IFontRenderer*>(
        [&](renderer::IRenderer* r, renderer::IFontRenderer* f) {
            EXPECT_EQ(r, &log);
            EXPECT_EQ(f, nullptr);
            // The callback writes into the renderer's own log, which pins the drawing between
            // ClearBuffers and DisableScissors.
            log.log.push_back("draw");
            ++drawn;
        }));
    // Update on its own must not touch the renderer; this can only be seen before the first Render
    // fills the log.
    view.Update();
    EXPECT_TRUE(log.log.empty());

    view.Render();
    // The order matters: in GL a clear is bounded by the scissor rectangle and not by the
    // viewport, so the scissors must be on before ClearBuffers. The clear colour must be set
    // before it too.
    const std::vector<std::string> expected = {
        "EnableScissors(8,4,16,24)", "SetViewport(8,4,16,24)", "SetClearColor(0x80ff0000)", "SetColor(0xffffffff)",
        "SetFlag(64)", "ClearBuffers", "draw", "DisableScissors"};
    EXPECT_EQ(log.log, expected);
    EXPECT_EQ(drawn, 1);

    // Without a drawing callback the rectangle is still cleared.
    log.log.clear();
    // An empty function replaces the earlier callback, so Render has to test it before calling.
    view.RegisterRenderCallback({});
    view.Render();
    EXPECT_EQ(log.Of("ClearBuffers").size(), 1u);
    EXPECT_EQ(log.log.back(), "DisableScissors");
}

TEST_F(SimpleViewTest, BelowOnePixelNothingIsDrawn)
{
    // One side below 1 is enough to stop the frame: the rows are too narrow, too low, and empty
    // both ways.
    const float sizes[][2] = {{0.9f, 10.0f}, {10.0f, 0.5f}, {0.0f, 0.0f}};
    for (const auto& size : sizes) {
        FrameLog log;
        // The view starts at a drawable 10 x 10 and is shrunk by Resize, so the limit is tested
        // against the current size, not the one given at construction.
        SimpleView view(1, 0.0f, 0.0f, 10.0f, 10.0f, &log, nullptr, 96, 1.0, nullptr);
        view.Resize(0.0f, 0.0f, size[0], size[1], 1.0f);
        bool drawn = false;
        view.RegisterRenderCallback(pz::function<void, renderer::IRenderer*, renderer::IFontRenderer*>(
            [&](renderer::IRenderer*, renderer::IFontRenderer*) { drawn = true; }));
        view.Render();
        // Not even the scissors are switched on, so the skipped frame leaves no renderer state to
        // restore.
        EXPECT_TRUE(log.log.empty()) << size[0] << " x " << size[1];
        EXPECT_FALSE(drawn);
    }
}

TEST_F(SimpleViewTest, MillimetresAndPixels)
{
    struct Case {
        int dpi;
        double mm;
        int pixels;
    };
    // Pixels are mm x dpi / 25.4, rounded to the nearest on both sides of zero: 1 mm at 96 dpi is
    // 3.78 and gives 4, -1 mm gives -4, and 1 mm at 160 dpi is 6.30 and gives 6. Truncation would
    // give 3 and -3 in the first two rows.
    const Case cases[] = {
        {96, 1.0, 4}, {96, -1.0, -4}, {96, 0.0, 0}, {96, 25.4, 96}, {160, 1.0, 6}, {254, 0.5, 5},
    };
    for (const Case& c : cases) {
        SimpleView view(1, 0.0f, 0.0f, 10.0f, 10.0f, nullptr, nullptr, c.dpi, 1.0, nullptr);
        EXPECT_EQ(view.mm2pix(c.mm), c.pixels) << c.dpi << " dpi, " << c.mm << " mm";
    }
    SimpleView view(1, 0.0f, 0.0f, 10.0f, 10.0f, nullptr, nullptr, 96, 1.0, nullptr);
    // The inch is held in single precision: 25.4f widened to double is slightly below 25.4, so an
    // exact comparison with the double literal would fail.
    EXPECT_EQ(view.pix2mm(96), double(25.4f));

    // The view's own touch controller measures through the view and takes its pixel ratio.
    SimpleView dense(1, 0.0f, 0.0f, 10.0f, 10.0f, nullptr, nullptr, 160, 2.0, nullptr);
    // 160 pixels at 160 dpi are one inch. The pixel ratio of 2.0 does not enter into this length.
    EXPECT_EQ(dense.GetTouchController()->Pix2mm(160), double(25.4f));
    EXPECT_EQ(dense.GetTouchController()->GetPixelFactor(), 2.0);
}

TEST_F(SimpleViewTest, TouchesReachTheControllerBottomUp)
{
    // Declared before the view, the timeline is destroyed after it and so outlives the view's
    // touch controller.
    qortest::ScopedCameraTimeline timeline;
    ASSERT_NE(timeline.Timer(), nullptr);
    SimpleView view(1, 0.0f, 0.0f, 50.0f, 100.9f, nullptr, nullptr, 96, 1.0, nullptr);
    qortest::TouchGestureLog gestures;
    view.RegisterTouchEventListener(&gestures);

    // The height is truncated to 100 first: y = 0 at the top is y = 100 from the bottom.
    view.ProcessNewTouchEvent(eTchDown, 1, 30, 0);
    view.ProcessNewTouchEvent(eTchDown, 2, 10, 75);
    const auto& pointers = view.GetTouchController()->GetPointerTable();
    // The table is not keyed by the id passed in: pointer 1 is found under 2 and pointer 2 under
    // 4, as the positions below confirm.
    const auto first = pointers.find(2);
    const auto second = pointers.find(4);
    // These must be fatal checks, since an end iterator cannot be dereferenced in the lines that
    // follow.
    ASSERT_TRUE(first != pointers.end());
    ASSERT_TRUE(second != pointers.end());
    EXPECT_EQ(first->second->GetCurrentPosition().x, 30);
    EXPECT_EQ(first->second->GetCurrentPosition().y, 100);
    EXPECT_EQ(second->second->GetCurrentPosition().x, 10);
    // The second finger went down at y = 75 from the top, which is 100 - 75 = 25 from the bottom.
    EXPECT_EQ(second->second->GetCurrentPosition().y, 25);
    // Both fingers are lifted and a second passes, so the drag below starts with no pointer left
    // down.
    view.ProcessNewTouchEvent(eTchUp, 2, 10, 75);
    view.ProcessNewTouchEvent(eTchUp, 1, 30, 0);
    timeline.AdvanceByMs(1000);

    // A drag downwards on the screen pans upwards in the view, and the observer registered
    // through the view hears it from the view's own controller.
    gestures.Take();
    view.ProcessNewTouchEvent(eTchDown, 3, 30, 0);
    timeline.AdvanceByMs(16);
    view.ProcessNewTouchEvent(eTchMove, 3, 30, 40);
    // The first two points are both the place of the touch, 100 - 0 = 100, and the last is the new
    // position, 100 - 40 = 60.
    EXPECT_EQ(gestures.Named("Move"), std::vector<std::string>{"Move 30,100 30,100 30,60"});

    // The log is declared after the view and destroyed before it, so it must be unregistered here
    // or the view would keep a dangling pointer.
    view.UnregisterTouchEventListener(&gestures);
    gestures.Take();
    timeline.AdvanceByMs(16);
    // The finger is still down and moves on after the same 16 ms as the move that was heard, so an
    // empty log is due to the unregistering.
    view.ProcessNewTouchEvent(eTchMove, 3, 30, 60);
    EXPECT_TRUE(gestures.Lines().empty());
    view.ProcessNewTouchEvent(eTchUp, 3, 30, 60);
}

} // namespace
