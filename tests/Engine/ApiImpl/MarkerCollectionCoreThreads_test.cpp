#include "support/PlatformFixture.h"
#include "support/FakeSdkServices.h"
#include "support/MarkerProviderRecorder.h"
#include "support/TextureUploads.h"
#include <DataProvider/DataProviderController.h>
#include <Engine/ApiImpl/CoordinatesImpl.h>
#include <Engine/ApiImpl/MapViewImpl.h>
#include <Engine/ApiImpl/MarkerCollectionCore.h>
#include <Engine/ApiImpl/MarkerDataProviders.h>
#include <Engine/ApiImpl/SDKImpl.h>
#include <QTreeTools/QTreeDef.h>

#include <gtest/gtest.h>
#include <atomic>
#include <thread>
#include <vector>

namespace {
namespace MarkerCollectionCoreThreads_test {

namespace {

using qorImpl::CCoordinates;
using qorImpl::CMarker;
using qorImpl::CMarkerCollectionCore;
using Point = pz::Vec2<int>;

class View : public qorImpl::CMapView {
public:
    void Release() override {}
};

// No SDK object: names and labels are standalone strings, as safe on loader threads as the SDK's.
class MarkerCoreThreadsTest : public qortest::PlatformTest {
protected:
    void SetUp() override
    {
        PlatformTest::SetUp();
        m_Registry = std::make_unique<qortest::ScopedRegistry>();
    }
    void TearDown() override
    {
        qorImpl::SDK::SetCurrentMapView(nullptr, false);
        m_Registry.reset();
        PlatformTest::TearDown();
    }
    std::unique_ptr<qortest::ScopedRegistry> m_Registry;
};

// Loader threads build tiles of two collections (reading every point, name, counter and label)
// while the API thread edits the markers they share, renames them, changes the view state and
// adds and removes markers: every read runs under the read hold of its collection and every
// change under the write holds of all collections that hold the marker.
TEST_F(MarkerCoreThreadsTest, TileLoadsReadWhileTheApiThreadEdits)
{
    auto points = CMarkerCollectionCore::Create(qor::MT_Point);
    auto polygons = CMarkerCollectionCore::Create(qor::MT_Polygon);
    qortest::MarkerRefreshLog log;
    qortest::RecordedProviders pointProviders(points, log, 0);
    qortest::RecordedProviders polygonProviders(polygons, log, 1);
    View view;
    qor::MarkerCollectionRenderSettings settings{qor::MarkerRenderSettings()};
    settings.labelingMode = qor::LM_Item;
    qorImpl::TMapViewState state;
    state.renderSettings = qorImpl::TMapViewState::TRenderSettings(settings);
    points->SetViewState(&view, state);
    polygons->SetViewState(&view, state);
    qorImpl::SDK::SetCurrentMapView(&view, false);

    std::vector<CMarker> markers(8);
    for (size_t i = 0; i < markers.size(); ++i) {
        for (int k = 0; k < 4; ++k)
            ASSERT_EQ(markers[i].AddCoordinate(CCoordinates(Point{int(i) * 10 + k, k * 7}, 0.0), -1, 0), 0);
        ASSERT_TRUE(points->AddMarker(markers[i]));
        ASSERT_TRUE(polygons->AddMarker(markers[i]));
    }

    std::atomic<bool> stop{false};
    std::vector<std::thread> loaders;
    const dp::TTilePtr pointTile = pointProviders.points->CreateTile(1);
    const dp::TTilePtr polygonTile = polygonProviders.polygons->CreateTile(1);
    for (int t = 0; t < 3; ++t)
        loaders.emplace_back([&, t] {
            while (!stop.load()) {
                if (t == 0)
                    pointProviders.points->Process(pointTile, pz::BinMem());
                else
                    polygonProviders.polygons->Process(polygonTile, pz::BinMem());
            }
        });

    // The edits begin once every loader is under way.
    while (pointProviders.points->m_built.load() == 0 || polygonProviders.polygons->m_built.load() < 2)
        std::this_thread::yield();
    for (int round = 0; round < 300; ++round) {
        CMarker& m = markers[round % markers.size()];
        ASSERT_EQ(m.UpdCoordinate(CCoordinates(Point{round, round}, 0.0), round % 4, 0), 0);
        ASSERT_EQ(m.AddCoordinate(CCoordinates(Point{round, -round}, 0.0), 1, 0), 0);
        ASSERT_EQ(m.DelCoordinate(1, 0), 0);
        ASSERT_EQ(m.SetName(round % 2 ? "a name longer than the old label buffer" : "short"), 0);
        if (round % 10 == 0) {
            // A new part moves the part array under the readers; then it goes again.
            for (int k = 0; k < 5; ++k)
                ASSERT_EQ(m.AddCoordinate(CCoordinates(Point{k, round}, 0.0), -1, 1), 0);
            ASSERT_EQ(m.DelPart(1), 0);
            ASSERT_TRUE(points->AddMarker(m));
            ASSERT_TRUE(points->DeleteMarker(points->GetMarkerCount() - 1));
            points->SetViewState(&view, state);
        }
    }
    stop = true;
    for (std::thread& t : loaders)
        t.join();
    polygons->DeleteAllMarkers();
    EXPECT_EQ(polygons->GetMarkerCount(), 0u);
}

// A point tile rebuilt on a loader thread while the labeller's thread reads its points, their
// labels, icons and priorities, and the API thread moves, adds and removes markers: readers keep
// the points they took, and a rebuild swaps the new ones in whole.
TEST_F(MarkerCoreThreadsTest, PointTileRebuildsWhileTheLabellerReads)
{
    auto core = CMarkerCollectionCore::Create(qor::MT_Point);
    auto provider = pz::make_shared<qorImpl::CDataProvider_Points>(core);
    core->SetProviders(provider, nullptr, nullptr);
    View view;
    qor::MarkerCollectionRenderSettings settings{qor::MarkerRenderSettings()};
    settings.labelingMode = qor::LM_Item;
    qorImpl::TMapViewState state;
    state.renderSettings = qorImpl::TMapViewState::TRenderSettings(settings);
    core->SetViewState(&view, state);
    qorImpl::SDK::SetCurrentMapView(&view, false);

    const dp::TTileId id = qttools::CQTOps::m_QTDefs.GetTileId64_Shifted(Point{1 << 22, 1 << 22}, 12);
    const dp::TTilePtr tile = provider->CreateTile(id);
    const pz::Envelope<int> own = tile->GetTileEnvelope();
    auto at = [&own](int i) { return Point{own.left + 100 + i * 37, own.top + 100 + i * 53}; };
    std::vector<CMarker> markers(16);
    for (size_t i = 0; i < markers.size(); ++i) {
        ASSERT_EQ(markers[i].AddCoordinate(CCoordinates(at(int(i)), 0.0), -1, 0), 0);
        ASSERT_EQ(markers[i].SetName("a point label longer than sixteen"), 0);
        ASSERT_TRUE(core->AddMarker(markers[i]));
    }

    std::atomic<bool> stop{false};
    std::atomic<int> builds{0}, reads{0};
    auto* symbols = static_cast<qorImpl::CDataProvider_Points::TTile*>(tile.get());
    std::thread loader([&] {
        while (!stop.load()) {
            provider->Process(tile, pz::BinMem());
            ++builds;
        }
    });
    std::thread labeller([&] {
        while (!stop.load()) {
            for (uint32 i = 0, n = symbols->GetItemsCount(0); i < n; ++i)
                if (auto item = symbols->GetItemAt(i, 0)) {
                    const char16_t* text = item->GetText();
                    reads += text && text[0] ? 1 : 0;
                    item->GetIcon();
                    item->GetLabelPriority();
                }
        }
    });
    while (builds.load() == 0 || reads.load() == 0)
        std::this_thread::yield();
    for (int round = 0; round < 300; ++round) {
        CMarker& m = markers[round % markers.size()];
        // EXPECT: the threads must be joined whatever fails.
        EXPECT_EQ(m.UpdCoordinate(CCoordinates(at(round % 40), 0.0), 0, 0), 0);
        if (round % 25 == 0) {
            EXPECT_TRUE(core->AddMarker(m));
            EXPECT_TRUE(core->DeleteMarker(0));
            core->SetViewState(&view, state);
        }
    }
    stop = true;
    loader.join();
    labeller.join();
    provider->Process(tile, pz::BinMem());
    EXPECT_EQ(symbols->GetItemsCount(0), core->GetMarkerCount());
}

// A line tile and an area tile rebuilt on loader threads while the layer's thread reads their
// items (the line tile's borrowed points array, the area tile's shared polygons) and the API
// thread moves and adds coordinates: a reader sees each item whole, old or new.
TEST_F(MarkerCoreThreadsTest, ShapeTilesRebuildWhileTheLayerReads)
{
    auto lines = CMarkerCollectionCore::Create(qor::MT_Polyline);
    auto areas = CMarkerCollectionCore::Create(qor::MT_Polygon);
    auto lineProvider = pz::make_shared<qorImpl::CDataProvider_Polylines>(lines, false);
    auto areaProvider = pz::make_shared<qorImpl::CDataProvider_Polygons>(areas);
    const pz::shared_ptr<dp::CDataProviderController> controller = dp::CDataProviderController::Produce();
    ASSERT_TRUE(controller);
    const dp::TTileId id = qttools::CQTOps::m_QTDefs.GetTileId64_Shifted(Point{1 << 22, 1 << 22}, 12);
    const dp::TTilePtr lineTile = lineProvider->CreateTile(id);
    const dp::TTilePtr areaTile = areaProvider->CreateTile(id);
    const pz::Envelope<int> own = lineTile->GetTileEnvelope();
    const int w = own.right - own.left;
    auto at = [&](int i, int k) { return Point{own.left - w / 4 + (i * 97 + k * 211) % (w + w / 2), own.top + k * (w / 9) + i * 50}; };
    std::vector<CMarker> markers(8);
    for (size_t i = 0; i < markers.size(); ++i) {
        for (int k = 0; k < 6; ++k)
            ASSERT_EQ(markers[i].AddCoordinate(CCoordinates(at(int(i), k), 0.0), -1, 0), 0);
        ASSERT_TRUE(lines->AddMarker(markers[i]));
        ASSERT_TRUE(areas->AddMarker(markers[i]));
    }
    std::atomic<bool> stop{false};
    std::atomic<int> builds{0};
    std::vector<std::thread> threads;
    threads.emplace_back([&] {
        while (!stop.load()) {
            lineProvider->Process(lineTile, pz::BinMem());
            areaProvider->Process(areaTile, pz::BinMem());
            ++builds;
        }
    });
    threads.emplace_back([&] {
        auto& tile = static_cast<qorImpl::CDataProvider_Polylines::TTile&>(*lineTile);
        auto& polygons = static_cast<qorImpl::CDataProvider_Polygons::TTile&>(*areaTile);
        while (!stop.load()) {
            tile.PrepareItemsAccess(nullptr, nullptr, nullptr);
            for (uint32 i = 0; i < tile.GetItemsCount(0); ++i)
                if (const auto* item = tile.GetItemAt(i, 0))
                    for (uint32 v = 0; v < item->GetVerticesCount(); ++v) {
                        const Point p = item->GetVertices()[v];
                        EXPECT_TRUE(p.x >= own.left && p.x <= own.right && p.y >= own.top && p.y <= own.bottom);
                    }
            tile.DoneItemsAccess(0);
            for (const auto& polygon : polygons.GetPolygons())
                for (uint16_t index : polygon->indexes)
                    EXPECT_LT(index, polygon->GetVerticesCount());
        }
    });
    while (builds.load() < 2)
        std::this_thread::yield();
    for (int round = 0; round < 200; ++round) {
        CMarker& m = markers[round % markers.size()];
        ASSERT_EQ(m.UpdCoordinate(CCoordinates(at(round, round % 6), 0.0), round % 6, 0), 0);
        ASSERT_EQ(m.AddCoordinate(CCoordinates(at(round, 3), 0.0), 2, 0), 0);
        ASSERT_EQ(m.DelCoordinate(2, 0), 0);
    }
    stop = true;
    for (std::thread& t : threads)
        t.join();
}

// The render thread makes the line and area textures of the view's settings while the layer's
// thread reads them for its styles and the API thread replaces the state and frees its textures:
// a texture is written under the core's write hold, never under a read hold beside the readers.
TEST_F(MarkerCoreThreadsTest, TexturesMadeWhileTheLayerReadsAndTheApiThreadReplacesThem)
{
    auto core = CMarkerCollectionCore::Create(qor::MT_Polygon);
    auto lineProvider = pz::make_shared<qorImpl::CDataProvider_Polylines>(core, false);
    auto areaProvider = pz::make_shared<qorImpl::CDataProvider_Polygons>(core);
    View view;
    qor::MarkerCollectionRenderSettings settings{qor::MarkerRenderSettings()};
    settings.auxiliaryImage1 = qor::Image(new qortest::SizedIcon(16, 8, 1), qor::AdoptTag{});
    settings.auxiliaryImage2 = qor::Image(new qortest::SizedIcon(8, 16, 1), qor::AdoptTag{});
    qorImpl::TMapViewState state;
    state.renderSettings = qorImpl::TMapViewState::TRenderSettings(settings);
    core->SetViewState(&view, state);
    qorImpl::SDK::SetCurrentMapView(&view, false);
    qortest::TextureRenderer renderer;

    std::atomic<bool> stop{false};
    std::atomic<int> styled{0};
    std::thread render([&] {
        while (!stop.load()) {
            lineProvider->PrepareRendering(&renderer);
            areaProvider->PrepareRendering(&renderer);
        }
    });
    std::thread layer([&] {
        while (!stop.load()) {
            TLineProperties line;
            lineProvider->UpdateProperties(12u, line);
            TPolygonProperties area;
            areaProvider->UpdateProperties(12u, area);
            styled += line.m_textureId == 5 && area.m_textureId == 5;
        }
    });
    while (renderer.Uploads() < 2 || styled.load() == 0)
        std::this_thread::yield();
    for (int round = 0; round < 300; ++round) {
        if (round % 2) {
            CMarkerCollectionCore::TWriteHold hold(*core);
            if (qorImpl::TMapViewState* own = core->EditViewState(&view))
                own->renderSettings.ClearTextures();
        } else {
            core->SetViewState(&view, state);
        }
        std::this_thread::yield();
    }
    stop = true;
    render.join();
    layer.join();
    lineProvider->PrepareRendering(&renderer);
    areaProvider->PrepareRendering(&renderer);
    {
        CMarkerCollectionCore::TWriteHold hold(*core);
        qorImpl::TMapViewState* own = core->EditViewState(&view);
        ASSERT_TRUE(own);
        EXPECT_EQ(own->renderSettings.lineTexture, 5u);
        EXPECT_EQ(own->renderSettings.areaTexture, 5u);
        EXPECT_EQ(own->renderSettings.textureOwner, &renderer);
        own->renderSettings.ClearTextures();
    }
    core->RemoveViewState(&view);
}

} // namespace

} // namespace MarkerCollectionCoreThreads_test
} // namespace
