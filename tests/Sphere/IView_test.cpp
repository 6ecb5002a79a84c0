// The defaults a view keeps for the operations it does not override: the screen, the API and the
// camera code call them on every kind of view and rely on the neutral answers.
#include <Sphere/IView.h>
#include <Sphere/IViewListener.h>
#include <Sphere/Labels/LabelRecords.h>
#include <Sphere/Layers/LayerCustomization.h>

#include <support/NeutralView.h>
#include <gtest/gtest.h>

#include <functional>

namespace {

// Makes the abstract view instantiable; the test reaches past it to the bodies in IView.
class DefaultsView : public qortest::NeutralView {};

// A customization with no provider and an empty type, enough to pass a valid reference. The base
// must refuse to create an element from it.
struct NoCustomization : ILayerCustomization {
    pz::shared_ptr<dp::CDataProvider> GetDataProvider() const override { return {}; }
    pz::StringA GetType() const override { return pz::StringA(); }
    int GetDataType() const override { return 2; }
};

TEST(IViewDefaults, NeutralAnswersOfTheBaseInterface)
{
    DefaultsView view;
    IView& v = view;
    // The outputs start at values no neutral answer uses, so a base that cleared them would be
    // caught after the loop.
    float a = 7.0f;
    float b = 7.0f;
    pz::Vec3<double> surface(1.0, 2.0, 3.0);
    pz::vector<unsigned long> layers;
    NoCustomization customization;
    TSymbolProperties symbol;
    // Every answer is turned into a long so that flags, counts, sizes and pointers fit one table.
    // A pointer is reduced to whether it is set, giving 0 for null.
    struct Case {
        const char* name;
        std::function<long()> answer;
        long expected;
    };
    // Only three answers are not 0: the DPI of 96, and -1 for the texture quad size and for the
    // element that was not created. Code that takes an element id from a view must therefore test
    // for -1, since 0 is not the failure value there. The cases run in the loop below, not here,
    // and capture the view and the outputs by reference.
    const Case cases[] = {
        {"GetDPI", [&] { return long(v.IView::GetDPI()); }, 96},
        {"getOptimalTextureQuadSize", [&] { return long(v.IView::getOptimalTextureQuadSize()); }, -1},
        {"CreateCustomElementInObject",
         [&] { return v.IView::CreateCustomElementInObject(customization, 5, 0); }, -1},
        {"GetListener", [&] { return long(v.IView::GetListener() != nullptr); }, 0},
        {"RemoveElementFromObject", [&] { return long(v.IView::RemoveElementFromObject(1, 0)); }, 0},
        {"MoveElementInsideObject", [&] { return long(v.IView::MoveElementInsideObject(1, 2, 0)); }, 0},
        {"GetWorldToScreenAndScreenToWorldFactorsForObject",
         [&] { return long(v.IView::GetWorldToScreenAndScreenToWorldFactorsForObject(a, b, 0)); }, 0},
        {"ProjectLongLatToObjectSurface",
         [&] { return long(v.IView::ProjectLongLatToObjectSurface(pz::Vec2<double>(0.0, 0.0), surface, 0)); }, 0},
        {"HideElementFromObject", [&] { return long(v.IView::HideElementFromObject(true, 1, 0)); }, 0},
        {"IsElementFromObjectHidden", [&] { return long(v.IView::IsElementFromObjectHidden(1, 0)); }, 0},
        {"GetLayersByTypeFromObject", [&] { return long(v.IView::GetLayersByTypeFromObject(u"road", layers, 0)); }, 0},
        {"IsPointLongLatDegVisibileOnScreen",
         [&] { return long(v.IView::IsPointLongLatDegVisibileOnScreen(pz::Vec2<double>(0.0, 0.0), 0)); }, 0},
        {"GetTROLOffscreen", [&] { return long(bool(v.IView::GetTROLOffscreen())); }, 0},
        {"IsWireFrameMode", [&] { return long(v.IView::IsWireFrameMode()); }, 0},
        {"IsFreeze", [&] { return long(v.IView::IsFreeze()); }, 0},
        {"GetLayerSymbolProperties",
         [&] { return long(v.IView::GetLayerSymbolProperties(nullptr, symbol, 0)); }, 0},
        {"GetVisibleTilesList", [&] { return long(v.IView::GetVisibleTilesList().size()); }, 0},
        {"GetDrawFPS", [&] { return long(v.IView::GetDrawFPS()); }, 0},
        {"GetCullerDetail", [&] { return long(v.IView::GetCullerDetail()); }, 0},
        {"IsObjectFromViewHidden", [&] { return long(v.IView::IsObjectFromViewHidden(nullptr)); }, 0},
        {"GetCurrentPixeltoMetersConversion", [&] { return long(v.IView::GetCurrentPixeltoMetersConversion(a, 1.0f)); }, 0},
        {"HasOverlayLayer", [&] { return long(v.IView::HasOverlayLayer(0)); }, 0},
    };
    // Called by qualified name: the interface's own bodies, whatever the simple view overrides.
    for (const Case& c : cases)
        EXPECT_EQ(c.answer(), c.expected) << c.name;

    // The output arguments stay as the caller left them.
    EXPECT_EQ(a, 7.0f);
    // Handed to the world-to-screen query only, whereas a also goes through the pixel-to-metre
    // conversion, so a change in a alone could come from either.
    EXPECT_EQ(b, 7.0f);
    EXPECT_EQ(surface.z, 3.0);
    // Checked outside the table because it has four numbers to compare. All edges are zero, so the
    // neutral envelope has no extent, in keeping with the empty tile list above.
    pz::Envelope<int> tiles = v.IView::GetVisibleTilesEnvelope();
    EXPECT_EQ(tiles.left, 0);
    EXPECT_EQ(tiles.top, 0);
    EXPECT_EQ(tiles.right, 0);
    EXPECT_EQ(tiles.bottom, 0);
}

} // namespace
