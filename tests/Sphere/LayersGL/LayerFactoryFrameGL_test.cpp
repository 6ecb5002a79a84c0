// The globe's frame end to end over the library's own layer factory under real GL: a style with
// a layer of every type (the "map:line" entry a road style of the style writer) over the
// controller's providers, the grid town of the routing map writer and a map scheme holding the
// line atlas, ten frames at rest, moving, across a zoom change and a style change, each taken
// once the view is at rest and its tiles have loaded (bounded), run twice on fresh globes: every
// drawn tile gets its texture, the town's streets are in the tile textures where its links run,
// and the two runs give the same pixels and the same street pixels.
#include "Platform/IO/FileTestUtil.h"
#include <DataProvider/LinkDataProvider.h>
#include <QTreeTools/QTreeIdOps.h>
#include <Sphere/CameraUtils.h>
#include <Sphere/Labels/NCLabeller.h>
#include <Sphere/Layers/CLayerFactory.h>
#include <Sphere/Layers/LinksLayer.h>
#include <Sphere/MapSchemeResource.h>
#include <support/ElevationTestSupport.h>
#include <support/FakeDataProviderSdk.h>
#include <support/GlobeFrameSupport.h>
#include <support/MapSchemeFixture.h>
#include <support/MapTextureScheme.h>
#include <support/RendererGLTest.h>
#include <support/RoadStyleJson.h>
#include <support/RoutingMapTestSupport.h>
#include <support/StyleTreeSupport.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <map>
#include <memory>
#include <string>
#include <thread>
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

// The grid town's street paint: a magenta fill no other layer draws, in a dark casing
// (0xAABBGGRR).
constexpr unsigned kRoadFill = 0xFFC020E0u, kRoadCasing = 0xFF400000u;
constexpr int kStreetType = 6;
// The test towns' tile (column 4000, row 2000 of level 12) and its centre in degrees.
constexpr uint32 kTownColumn = 4000, kTownRow = 2000, kTownLevel = 12;
constexpr double kTownLon = -121.4 + 0.0073, kTownLat = -60.6927;
// The layer factory's window of motion after a camera change, in milliseconds.
constexpr int kMotionMs = 150;
// The longest wait for one pose's tiles.
constexpr std::chrono::seconds kSettle(10);
// The street fill, blended or not: well more red and blue than green.
bool IsRoadFill(const unsigned char* c)
{
    return c[0] > c[1] + 60 && c[2] > c[1] + 60;
}

// The "map:line" entry at index k: a road container of the style writer (link type of the
// town's streets, its paint), carrying the entry's source, type and id words.
pz::shared_ptr<IStyleContainer> RoadEntry(size_t k, pz::shared_ptr<CStyleContainer>& holder)
{
    qortest::TRoad street{kStreetType};
    street.color = kRoadFill & 0xFFFFFF;
    street.border = kRoadCasing & 0xFFFFFF;
    street.width = 6;
    street.border_ = 2;
    std::string json = qortest::StyleJson({street});
    const std::string id = "{\"1:uint32\": 3";
    const size_t at = json.find(id);
    EXPECT_NE(at, std::string::npos);
    json.replace(at, id.size(), "{\"1:uint32\": " + std::to_string(k + 1) +
                                    ", \"39:string\": \"map\", \"40:string\": \"line\"");
    IStyleContainer* entry = qortest::LoadStyleAt(json, holder, {5, 1, 8, long(k + 1)});
    return entry ? pz::shared_ptr<IStyleContainer>(holder, entry) : pz::shared_ptr<IStyleContainer>();
}

// The style entries and one custom-layer template.
pz::shared_ptr<StyleNode> MakeStyle(size_t count, pz::shared_ptr<CStyleContainer>& roadHolder)
{
    pz::shared_ptr<StyleNode> root = pz::make_shared<StyleNode>();
    StyleNode& list = root->Child(5).Child(1).Child(8);
    for (size_t k = 0; k < count; ++k) {
        if (kEveryType[k].type == std::u16string(u"line")) {
            list.Adopt(long(k), RoadEntry(k, roadHolder));
            continue;
        }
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
        // The map scheme with the line atlas's images: without it the road lines have no atlas
        // to take their coverage from and draw nothing. Its cap images cover every texel, so
        // that the streets are drawn whole along their links.
        qortest::ClearMapSchemeStatics();
        using Scheme = qortest::MapTextureScheme;
        QImage full(Scheme::kCapWidth, Scheme::kCapHeight, QImage::Format_ARGB32);
        full.fill(QColor(255, 255, 255, 255));
        std::map<std::string, std::string> caps;
        for (int cap = 0; cap < 3; ++cap)
            caps[Scheme::CapName(cap)] = Scheme::Png(full);
        const std::string scheme = m_dir / "MapScheme.proto";
        qortest::WriteText(scheme, Scheme::File({}, caps));
        m_scheme = mapcustomization::CMapSchemeResource::Instance(qortest::U16(scheme).c_str());
        ASSERT_TRUE(m_scheme);
        ASSERT_TRUE(m_map.Open("grid_town")) << m_map.Error();
        DBReader::RegisterDBReaderSingleton(m_map.Reader());
        m_locator.reset(new qortest::ScopedFakeLocator());
        // The controller is made first, over the real map cache that reads the town: the
        // elevation provider's scope would make it over an empty fake map cache.
        m_controller = dp::CDataProviderController::Produce();
        ASSERT_TRUE(m_controller);
        m_providers.reset(new qortest::ScopedElevationProvider());
        // The town's links as the road layer reads them, in map units.
        const pz::shared_ptr<dp::CDataProvider> links = m_controller->GetDataProvider(1, 1);
        ASSERT_TRUE(links);
        dp::TTilePtr tile = links->CreateTile(
            dp::TTileId(qttools::TTileIdOps64::BuildID64(kTownColumn, kTownRow, kTownLevel)));
        ASSERT_TRUE(tile);
        links->SyncLoadTile(tile, nullptr);
        auto* town = dynamic_cast<dp::CLinkDataProvider::CLinkTile*>(tile.get());
        ASSERT_TRUE(town);
        for (const auto& link : town->GetLinks()) {
            m_streets.emplace_back();
            for (uint32 i = 0; i < link.GetVerticesCount(); ++i)
                m_streets.back().push_back(pz::Vec2<double>(link.GetVertices()[i].x, link.GetVertices()[i].y));
        }
        ASSERT_EQ(m_streets.size(), 24u) << "the grid town's streets";
        m_styles[0] = MakeStyle(sizeof(kEveryType) / sizeof(kEveryType[0]), m_roadHolders[0]);
        m_styles[1] = MakeStyle(sizeof(kEveryType) / sizeof(kEveryType[0]) - 6, m_roadHolders[1]);
    }
    void TearDown() override
    {
        m_styles[0].reset();
        m_styles[1].reset();
        m_providers.reset();
        m_controller.reset();
        m_roadHolders[0].reset();
        m_roadHolders[1].reset();
        m_locator.reset();
        DBReader::RegisterDBReaderSingleton(pz::shared_ptr<DBReader::CDBReader>());
        m_map.Close();
        m_scheme.reset();
        qortest::ClearMapSchemeStatics();
        RendererGLTest::TearDown();
    }

    // The street fill over the textures of the visible tiles, against the town's links:
    // pixels, pixels farther from every link than its casing reaches (stray), and link midpoints
    // inside a textured tile (sampled) with the fill there (shown).
    struct TStreets {
        long fill = 0, stray = 0, sampled = 0, shown = 0;
        bool operator==(const TStreets& o) const
        {
            return fill == o.fill && stray == o.stray && sampled == o.sampled && shown == o.shown;
        }
    };
    TStreets TileStreets(CSphere& globe, C3DCameraView& view)
    {
        TStreets out;
        CLayerFactory& factory = *globe.GetSphereDataCameraSpecific(&view)->GetLayerFactory();
        // The half width of the roads' casing at the frame's zoom, in map units (a style width w
        // is 32 w map units to each side).
        double half = 0;
        for (const pz::shared_ptr<IRenderLayer>& layer : *factory.GetVisibleLayers()) {
            auto* links = dynamic_cast<CLayerLinks*>(layer.get());
            TLineProperties p;
            if (links && links->GetStyles() && !links->GetStyles()->empty() &&
                links->GetLineProperties((*links->GetStyles())[0], links->m_pCameraSpecific->GetMapZoomRange(), p))
                half = std::max(half, 32.0 * p.m_totalWidth);
        }
        EXPECT_GT(half, 0);
        // The full atlas makes square caps: an end's corner lies half a width out both ways.
        const double reach = half * std::sqrt(2.0);
        for (const pz::shared_ptr<CTileRender>& tile : qortest::GlobeVisibleTiles(globe, view)) {
            if (tile->IsElevationOnly() || tile->GetTexture() == CTileRender::kNoObject)
                continue;
            const int side = tile->GetTextureSize();
            const qortest::RgbaImage image = ReadTexture(tile->GetTexture(), side, side);
            const pz::Envelope<int>& e = tile->GetRectEnclosing();
            const double units = double(e.right - e.left) / side;
            // Texture rows as read run with the map's y.
            for (int y = 0; y < side; ++y)
                for (int x = 0; x < side; ++x) {
                    if (!IsRoadFill(image.At(x, y)))
                        continue;
                    ++out.fill;
                    const double mx = e.left + (x + 0.5) * units, my = e.top + (y + 0.5) * units;
                    out.stray += DistanceToStreets(mx, my) > reach + 2 * units;
                }
            for (const auto& line : m_streets)
                for (size_t i = 1; i < line.size(); ++i) {
                    const double mx = (line[i - 1].x + line[i].x) / 2, my = (line[i - 1].y + line[i].y) / 2;
                    const int x = int((mx - e.left) / units), y = int((my - e.top) / units);
                    if (x < 1 || y < 1 || x >= side - 1 || y >= side - 1)
                        continue;
                    ++out.sampled;
                    bool shown = false;
                    for (int dy = -1; dy <= 1; ++dy)
                        for (int dx = -1; dx <= 1; ++dx)
                            shown = shown || IsRoadFill(image.At(x + dx, y + dy));
                    out.shown += shown;
                }
        }
        return out;
    }
    double DistanceToStreets(double x, double y) const
    {
        double best = 1e300;
        for (const auto& line : m_streets)
            for (size_t i = 1; i < line.size(); ++i) {
                const pz::Vec2<double>& a = line[i - 1];
                const pz::Vec2<double>& b = line[i];
                const double dx = b.x - a.x, dy = b.y - a.y, len = dx * dx + dy * dy;
                const double t = len > 0 ? std::min(1.0, std::max(0.0, ((x - a.x) * dx + (y - a.y) * dy) / len)) : 0;
                best = std::min(best, std::hypot(x - a.x - t * dx, y - a.y - t * dy));
            }
        return best;
    }

    // A visible tile has a component without data that its provider still expects to deliver.
    static bool Waiting(CSphere& globe, C3DCameraView& view)
    {
        for (const pz::shared_ptr<CTileRender>& tile : qortest::GlobeVisibleTiles(globe, view))
            for (const pz::shared_ptr<IGraphicComponent>& component : tile->GetGraphicComponents()) {
                if (!component || component->m_tile || !component->m_pLayer || !component->m_pLayer->m_pStash)
                    continue;
                if (component->m_pLayer->m_pStash->IsTileExpected(component->m_tileId))
                    return true;
            }
        return false;
    }

    // The six frame steps once; the frame's pixels.
    qortest::RgbaImage Frame(CSphere& globe, C3DCameraView& view, Camera& camera, NCLabeller& labeller)
    {
        EXPECT_TRUE(globe.Update(&view, &camera, &labeller));
        globe.UpdateLabels(&view, &camera, &labeller);
        EXPECT_TRUE(globe.UploadDataToGPU(&view, &camera));
        Renderer().SetViewport(0, 0, kWidth, kHeight);
        Renderer().SetClearColor(renderer::TColor(0, 0, 0, 255));
        Renderer().ClearBuffers();
        Renderer().SetFlag(R::EFlg_DepthTest);
        Renderer().LoadMatrix(R::EMatrix_Projection, view.GetPerspective());
        Renderer().LoadMatrix(R::EMatrix_Model, pz::Mat4<float>::Ident());
        EXPECT_TRUE(globe.Render(&Renderer(), &view, &camera));
        EXPECT_TRUE(globe.RenderLateSubObjects(&Renderer(), &view, &camera));
        EXPECT_TRUE(globe.EraseOldVisibleObjects(&view, &camera));
        return Read();
    }

    // Ten settled frames on a fresh globe; the pixels of each.
    std::vector<qortest::RgbaImage> Run(std::vector<TStreets>& streets)
    {
        // Over the grid town (its tile's centre and about it).
        const double x = kTownLon, y = kTownLat;
        const Pose poses[] = {
            {x, y, 3000, 0}, {x, y, 3000, 0}, {x, y, 3000, 0},                               // at rest
            {x + 0.002, y, 3000, 0}, {x + 0.003, y + 0.001, 3000, 0}, {x, y + 0.001, 3000, 0}, // moving
            {x, y, 1500, 0}, {x, y, 1500, 0},                                                  // zoom change
            {x, y, 1500, 1}, {x, y, 1500, 1},                                                  // style change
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
            // The tiles load in the background, and a camera just placed loads them as moving
            // (through ancestors and blanks): the frame steps repeat until the view is at rest and
            // no visible tile waits for data its provider will still deliver, and then until a
            // frame equals the one before it (the last data drawn into the textures), for at most
            // kSettle. The frames before are timing's, and not compared.
            const auto deadline = std::chrono::steady_clock::now() + kSettle;
            qortest::RgbaImage last;
            TStreets lastStreets;
            bool settled = false;
            for (int step = 0; !settled; ++step) {
                const bool loaded = !view->IsMotionActive(kMotionMs) && !Waiting(*globe, *view);
                qortest::RgbaImage frame = Frame(*globe, *view, *camera, labeller);
                const TStreets streets = TileStreets(*globe, *view);
                settled = loaded && step > 0 && streets == lastStreets &&
                          qortest::CompareImages(frame, last, 0).pixelsOff == 0;
                last = std::move(frame);
                lastStreets = streets;
                if (!settled && std::chrono::steady_clock::now() > deadline) {
                    ADD_FAILURE() << "frame " << frames.size() << " not settled";
                    break;
                }
                if (!settled)
                    std::this_thread::sleep_for(std::chrono::milliseconds(5));
            }
            frames.push_back(std::move(last));
            streets.push_back(lastStreets);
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
    pz::shared_ptr<dp::CDataProviderController> m_controller;
    std::unique_ptr<qortest::ScopedElevationProvider> m_providers;
    pz::shared_ptr<StyleNode> m_styles[2];
    pz::shared_ptr<CStyleContainer> m_roadHolders[2];
    qortest::RoutingMapTree m_map;
    qortest::FileScratch m_dir;
    pz::shared_ptr<mapcustomization::CMapSchemeResource> m_scheme;
    std::vector<std::vector<pz::Vec2<double>>> m_streets;
};

TEST_F(LayerFactoryFrameGL, TenFramesOverEveryLayerTypeAreDrawnAndRepeat)
{
    std::vector<TStreets> firstStreets, secondStreets;
    const std::vector<qortest::RgbaImage> first = Run(firstStreets);
    const std::vector<qortest::RgbaImage> second = Run(secondStreets);
    // In every frame the town's streets reach the tile textures where its links run and
    // nowhere else, the same in both runs.
    ASSERT_EQ(firstStreets.size(), 10u);
    for (size_t k = 0; k < firstStreets.size(); ++k) {
        const TStreets& s = firstStreets[k];
        EXPECT_TRUE(s == secondStreets[k]) << "frame " << k;
        EXPECT_GT(s.fill, 0) << "frame " << k;
        EXPECT_EQ(s.stray, 0) << "frame " << k << " of " << s.fill;
        EXPECT_GT(s.sampled, 10) << "frame " << k;
        EXPECT_EQ(s.shown, s.sampled) << "frame " << k;
    }
    ASSERT_EQ(first.size(), 10u);
    ASSERT_EQ(second.size(), 10u);
    for (size_t k = 0; k < first.size(); ++k) {
        const qortest::ImageDifference d = qortest::CompareImages(first[k], second[k], 0);
        EXPECT_EQ(d.pixelsOff, 0) << "frame " << k;
        // The globe covers most of the view: not the clear colour.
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
