// The globe's frame end to end over the library's own layer factory under real GL: a style with
// a layer of every type over the controller's providers (no tile data: the providers answer
// nothing cached), ten frames at rest, moving, across a zoom change and a style change, run
// twice on fresh globes: every drawn tile gets its texture and the two runs give the same pixels.
#include <Sphere/CameraUtils.h>
#include <Sphere/Labels/NCLabeller.h>
#include <Sphere/Layers/CLayerFactory.h>
#include <support/ElevationTestSupport.h>
#include <support/FakeDataProviderSdk.h>
#include <support/GlobeFrameSupport.h>
#include <support/RendererGLTest.h>
#include <support/StyleTreeSupport.h>
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

namespace {
namespace LayerFactoryFrameGL_test {

using R = renderer::IRenderer;
using qortest::StyleNode;

constexpr int kWidth = 640;
constexpr int kHeight = 360;

// (source word, type word, layer id): one entry of every layer type the factory makes.
struct Entry {
    const char16_t* source;
    const char16_t* type;
    unsigned id;
};
const Entry kEveryType[] = {
    {nullptr, u"atmosphere", 0},    {nullptr, u"background", 0},    {u"map", u"polygon", 0},        {u"map", u"line", 0},
    {u"map", u"buildings", 0},      {u"map", u"linkarrows", 0},     {u"map", u"symbol", 0},
    {u"map", u"street", 0},         {u"map", u"roadshield", 0},     {u"map", u"areaname", 0},
    {u"map", u"country", 0},        {u"satellite", u"raster", 0},   {u"flats", u"raster", 0},
    {u"wmts", u"raster", 5},        {u"weather", u"temperature", 0}, {u"weather", u"clouds", 0},
    {u"weather", u"wind", 0},       {u"elevation", u"hillshade", 0}, {u"overlay", u"symbol", 3},
    {u"overlay", u"polyline", 4},   {u"overlay", u"polygon", 6},    {u"fdw", u"symbol", 0},
    {nullptr, u"wireframe", 0},
};

// The style entries and one custom-layer template.
pz::shared_ptr<StyleNode> MakeStyle(size_t count)
{
    pz::shared_ptr<StyleNode> root = pz::make_shared<StyleNode>();
    StyleNode& list = root->Child(5).Child(1).Child(8);
    for (size_t k = 0; k < count; ++k) {
        StyleNode& e = list.Child(long(k));
        if (kEveryType[k].source)
            e.String(39, kEveryType[k].source);
        e.String(40, kEveryType[k].type).UInt32(1, unsigned(k + 1)).UInt32(54, kEveryType[k].id);
        if (kEveryType[k].type == std::u16string(u"background"))
            e.Child(20).Child(21).Child(22).Child(17).UInt32(10, 0xFF408060);
    }
    list.Child(long(count)).String(40, u"route").UInt32(67, 1);
    return root;
}

struct Pose {
    double lon, lat, meters;
    int style; // 0 the full style, 1 the style without its last six entries
};

class LayerFactoryFrameGL : public qortest::RendererGLTest {
protected:
    LayerFactoryFrameGL() : RendererGLTest(kWidth, kHeight) {}
    void SetUp() override
    {
        RendererGLTest::SetUp();
        if (HasFatalFailure())
            return;
        m_locator.reset(new qortest::ScopedFakeLocator());
        m_providers.reset(new qortest::ScopedElevationProvider());
        m_styles[0] = MakeStyle(sizeof(kEveryType) / sizeof(kEveryType[0]));
        m_styles[1] = MakeStyle(sizeof(kEveryType) / sizeof(kEveryType[0]) - 6);
    }
    void TearDown() override
    {
        m_styles[0].reset();
        m_styles[1].reset();
        m_providers.reset();
        m_locator.reset();
        RendererGLTest::TearDown();
    }

    // Ten frames on a fresh globe; the pixels of each.
    std::vector<qortest::RgbaImage> Run()
    {
        const Pose poses[] = {
            {10, 50, 20000, 0}, {10, 50, 20000, 0}, {10, 50, 20000, 0},       // at rest
            {10.05, 50, 20000, 0}, {10.1, 50.02, 20000, 0}, {10.15, 50.04, 20000, 0}, // moving
            {10.15, 50.04, 2500, 0}, {10.15, 50.04, 2500, 0},                 // zoom change
            {10.15, 50.04, 2500, 1}, {10.15, 50.04, 2500, 1},                 // style change
        };
        std::vector<qortest::RgbaImage> frames;
        std::unique_ptr<CSphere> globe(new CSphere(0));
        EXPECT_TRUE(globe->Init());
        pz::shared_ptr<Camera> camera = pz::make_shared<Camera>();
        camera->SetFocusObject(globe.get());
        std::unique_ptr<C3DCameraView> view(new C3DCameraView(camera));
        EXPECT_TRUE(view->Init(kWidth, kHeight));
        globe->InitGraphics(&Renderer(), nullptr, view.get());
        int style = -1;
        NCLabeller labeller;
        for (const Pose& pose : poses) {
            if (pose.style != style) {
                style = pose.style;
                globe->InitStyle(view.get(), m_styles[style].get());
            }
            pz::Vec3<double> p = CameraUtils::LonLatDegToXYZUnitVec(pz::Vec2<double>(pose.lon, pose.lat));
            p.SetLength(1 + pose.meters / 6371000.0);
            EXPECT_TRUE(camera->SetPosition(p, false));
            EXPECT_TRUE(camera->SetYawPitchRoll(0, 0, 0, false));
            EXPECT_TRUE(globe->Update(view.get(), camera.get(), &labeller));
            globe->UpdateLabels(view.get(), camera.get(), &labeller);
            EXPECT_TRUE(globe->UploadDataToGPU(view.get(), camera.get()));
            Renderer().SetViewport(0, 0, kWidth, kHeight);
            Renderer().SetClearColor(renderer::TColor(0, 0, 0, 255));
            Renderer().ClearBuffers();
            Renderer().SetFlag(R::EFlg_DepthTest);
            Renderer().LoadMatrix(R::EMatrix_Projection, view->GetPerspective());
            Renderer().LoadMatrix(R::EMatrix_Model, pz::Mat4<float>::Ident());
            EXPECT_TRUE(globe->Render(&Renderer(), view.get(), camera.get()));
            EXPECT_TRUE(globe->RenderLateSubObjects(&Renderer(), view.get(), camera.get()));
            EXPECT_TRUE(globe->EraseOldVisibleObjects(view.get(), camera.get()));
            frames.push_back(Read());
            CLayerFactory& factory = *globe->GetSphereDataCameraSpecific(view.get())->GetLayerFactory();
            EXPECT_GT(factory.GetVisibleLayers()->size(), 10u);
            size_t drawn = 0;
            for (const pz::shared_ptr<CTileRender>& tile : qortest::GlobeVisibleTiles(*globe, *view)) {
                if (tile->IsElevationOnly())
                    continue;
                ++drawn;
                EXPECT_NE(CTileRender::kNoObject, tile->GetTexture()) << std::hex << tile->GetId();
            }
            EXPECT_GT(drawn, 0u);
        }
        globe.reset();
        return frames;
    }

    std::unique_ptr<qortest::ScopedFakeLocator> m_locator;
    std::unique_ptr<qortest::ScopedElevationProvider> m_providers;
    pz::shared_ptr<StyleNode> m_styles[2];
};

TEST_F(LayerFactoryFrameGL, TenFramesOverEveryLayerTypeAreDrawnAndRepeat)
{
    const std::vector<qortest::RgbaImage> first = Run();
    const std::vector<qortest::RgbaImage> second = Run();
    ASSERT_EQ(first.size(), 10u);
    ASSERT_EQ(second.size(), 10u);
    for (size_t k = 0; k < first.size(); ++k) {
        const qortest::ImageDifference d = qortest::CompareImages(first[k], second[k], 0);
        EXPECT_EQ(d.pixelsOff, 0) << "frame " << k;
        // The globe covers most of the view: not the clear colour. (The image layers draw nothing
        // yet; the atmosphere's ground shading is what shows the tiles.)
        long long painted = 0;
        for (int y = 0; y < kHeight; ++y)
            for (int x = 0; x < kWidth; ++x) {
                const unsigned char* c = first[k].At(x, y);
                painted += (c[0] | c[1] | c[2]) != 0;
            }
        EXPECT_GT(painted, kWidth * kHeight / 2) << "frame " << k;
    }
}

} // namespace LayerFactoryFrameGL_test
} // namespace
