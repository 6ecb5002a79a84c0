// The info tool's street under the cursor at a dense spot: one loaded link tile of 2,000 unnamed
// links (east-west, 100 m long, rows 2 m apart, staggered), of which 45 lie within 30 m of the
// cursor. Ours is one whole selection (the nearest-link pass, the named continuation pass, the
// landmark appended); the peer is GEOS's STRtree over the same polylines in the same local plane,
// queried with the 30 m box and each hit's distance taken. Microseconds per selection.
#include "support/BenchMain.h"
#include "support/EngineLandmark.h"
#include "support/GeosLinkTree.h"
#include "support/StreetPickSupport.h"

#include <DBTools/WGS84Utils.h>
#include <DataProvider/DataProviderController.h>
#include <Engine/ApiImpl/MapView/InfoTool.h>

#include <benchmark/benchmark.h>

#include <memory>
#include <vector>

namespace {

constexpr int kRows = 200;
constexpr int kColumns = 10;
// Plane units are half metres.
constexpr int kRowStep = 4;
constexpr int kLength = 200;
constexpr int kQueryHalfMetres = 60;

struct TDenseSpot {
    qortest::ScopedLinkMapCache cache;
    qortest::EngineLandmarkSdk sdk;
    pz::shared_ptr<dp::CDataProviderController> controller;
    qortest::LoadedHandLinks links;
    CWGS84Utils plane;
    pz::Vec2<int> cursor, tap;
    // The links in the plane, for the peer.
    std::vector<std::vector<pz::Vec2<int>>> planeLinks;
    std::unique_ptr<qorbench::GeosLinkTree> tree;
    std::unique_ptr<qorImpl::CInfoTool> tool;
    bool ready = false;

    TDenseSpot()
    {
        qor::SDKPtr = &sdk;
        controller = dp::CDataProviderController::Produce();
        if (!controller)
            return;
        const dp::TTileId id = 0x80;
        const pz::Envelope<int> e = dp::ITile(id).GetTileEnvelope();
        cursor = pz::Vec2<int>(e.left + (e.right - e.left) / 2, e.top + (e.bottom - e.top) / 2);
        plane.Init(cursor.y, 0.0);
        tap = plane.TransformWGS84ToPixel(cursor);
        std::vector<qortest::HandLink> hand;
        uint32 offset = 1;
        for (int r = 0; r < kRows; ++r)
            for (int c = 0; c < kColumns; ++c) {
                const int y = (r - kRows / 2) * kRowStep;
                const int x = (c - kColumns / 2) * kLength + (r % 2) * kLength / 2;
                std::vector<pz::Vec2<int>> points = {tap + pz::Vec2<int>(x, y), tap + pz::Vec2<int>(x + kLength / 2, y + 1),
                                                     tap + pz::Vec2<int>(x + kLength, y)};
                planeLinks.push_back(points);
                for (pz::Vec2<int>& p : points)
                    p = plane.TransformPixelToWGS84(p);
                hand.push_back(qortest::HandLink(points, 0, offset++));
            }
        if (!links.Load(cache, {{id, hand}}, {id}))
            return;
        tree.reset(new qorbench::GeosLinkTree(planeLinks));
        tool.reset(new qorImpl::CInfoTool(nullptr));
        ready = true;
    }
    ~TDenseSpot()
    {
        tool.reset();
        links.Reset();
        controller.reset();
        sdk.RunCleanups();
        qor::SDKPtr = nullptr;
    }
};

TDenseSpot* g_Spot = nullptr;

void StreetOurs(benchmark::State& state)
{
    if (!g_Spot || !g_Spot->ready) {
        state.SkipWithError("no dense spot");
        return;
    }
    const qorImpl::CInfoTool::TStreetPick pick = qortest::StreetPick(g_Spot->plane, g_Spot->cursor, 1);
    // Each selection starts from an empty street list, as Select empties it first.
    auto& streets = const_cast<qorImpl::CInfoTool::TLandmarkList&>(g_Spot->tool->GetStreetSelection());
    size_t found = 0;
    for (auto _ : state) {
        streets.RemoveAll();
        found += g_Spot->tool->SelectNearestMapLink(pick) ? 1 : 0;
    }
    state.counters["streets"] = double(found) / double(state.iterations());
}

void StreetGeos(benchmark::State& state)
{
    if (!g_Spot || !g_Spot->ready) {
        state.SkipWithError("no dense spot");
        return;
    }
    const std::vector<pz::Vec2<int>> points = {g_Spot->tap};
    size_t found = 0;
    for (auto _ : state)
        benchmark::DoNotOptimize(found = g_Spot->tree->CountNear(points, kQueryHalfMetres));
    state.counters["links"] = double(found);
}

void RegisterAll()
{
    g_Spot = new TDenseSpot();
    benchmark::RegisterBenchmark("Street/peer/dense", StreetGeos)->Unit(benchmark::kMicrosecond);
    benchmark::RegisterBenchmark("Street/ours/dense", StreetOurs)->Unit(benchmark::kMicrosecond);
}

void TearDown()
{
    delete g_Spot;
    g_Spot = nullptr;
}

} // namespace

int main(int argc, char** argv)
{
    return qorbench::RunWithPlatform(argc, argv, "peer", "ours", RegisterAll, true, TearDown);
}
