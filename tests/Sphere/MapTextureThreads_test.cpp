// The line-pattern atlas queried from worker threads while the render thread rebuilds it and
// changes its factors (run under ThreadSanitizer): every answer belongs to one whole built state.
#include <Sphere/Layers/CMapTexture.h>
#include <support/GlobeRenderRecorder.h>
#include <support/MapSchemeFixture.h>
#include <support/MapTextureScheme.h>
#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <string>
#include <thread>
#include <vector>

namespace {
namespace MapTextureThreads_test {

class MapTextureThreadsTest : public qortest::MapSchemeFixture {};

TEST_F(MapTextureThreadsTest, QueriesSeeWholeStatesDuringRebuilds)
{
    pz::shared_ptr<mapcustomization::CMapSchemeResource> scheme = LoadInstance(qortest::MapTextureScheme::File());
    ASSERT_TRUE(scheme);
    qortest::GlobeRenderRecorder renderer;
    CMapTexture atlas;
    atlas.SetScreenToWorldFactor(1.0f);
    atlas.PrepareMapTexture(&renderer, 0, 0, 0);

    std::atomic<bool> stop{false};
    std::atomic<int> torn{0};
    std::atomic<long> answered{0};
    std::vector<std::thread> workers;
    for (int t = 0; t < 5; ++t)
        workers.emplace_back([&] {
            while (!stop.load()) {
                float v0, v1, u0, u1;
                // Width 12 takes the 12-pixel column at factor 1 and the 6-pixel one at factor 2;
                // a rebuild never leaves the queries without an atlas.
                atlas.GetLinksTextureCoordinates(12.0f, v0, v1, u0, u1, false, 0.0f);
                const bool twelve = v0 == 18 / 128.0f && v1 == 24 / 128.0f && u0 == 208 / 512.0f && u1 == 220 / 512.0f;
                const bool six = v0 == 21 / 128.0f && v1 == 24 / 128.0f && u0 == 228 / 512.0f && u1 == 234 / 512.0f;
                float u, v;
                atlas.GetPolygonTextureCoordinate(u, v);
                pz::Envelope<float> e(-1.0f);
                atlas.GetTextureCoordinatesByType(CMapTexture::ETexturePedestrian, e);
                // With the dash column every pattern lies 20 pixels further right.
                const bool pedestrian = (e.left == 366 / 512.0f && e.right == 382 / 512.0f) ||
                                        (e.left == 386 / 512.0f && e.right == 402 / 512.0f);
                if (!(twelve || six) || u != 22 / 512.0f || v != 22 / 128.0f || !pedestrian)
                    ++torn;
                ++answered;
            }
        });
    for (int i = 0; i < 40; ++i) {
        atlas.SetScreenToWorldFactor(i % 2 ? 2.0f : 1.0f);
        atlas.PrepareMapTexture(&renderer, i % 2, i % 4 == 1 ? 2 : 0, i % 4 == 1 ? 1 : 0);
    }
    // On a loaded machine the workers may not have run during the rebuilds: they ask the last
    // atlas then (the bound only stops a hang).
    for (int waited = 0; answered.load() == 0 && waited < 20000; ++waited)
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    stop = true;
    for (std::thread& w : workers)
        w.join();
    EXPECT_EQ(torn.load(), 0);
    EXPECT_GT(answered.load(), 0);
    EXPECT_EQ(renderer.Of("LoadTexture").size(), 40u);
    scheme.reset();
}

} // namespace MapTextureThreads_test
} // namespace
