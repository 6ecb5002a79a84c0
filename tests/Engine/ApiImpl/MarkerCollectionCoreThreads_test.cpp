#include "support/PlatformFixture.h"
#include "support/FakeSdkServices.h"
#include "support/MarkerProviderRecorder.h"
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

} // namespace

} // namespace MarkerCollectionCoreThreads_test
} // namespace
