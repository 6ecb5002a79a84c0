// Tile meshes built on the worker pool while the render thread uploads them, and a tile erased or
// dropped by the culler that must not die on the worker still building its mesh (run under
// ThreadSanitizer).
#include <QTreeTools/QTreeIdOps.h>
#include <Sphere/C3DCameraView.h>
#include <Sphere/CCamera.h>
#include <Sphere/CSphere.h>
#include <Sphere/CameraUtils.h>
#include <Sphere/Culler.h>
#include <Sphere/CSphereDataCameraSpecific.h>
#include <Sphere/FBOPoolMgr.h>
#include <Sphere/Layers/GraphicComponent.h>
#include <Sphere/Layers/RenderLayer.h>
#include <Sphere/TileRender.h>

#include <Platform/Threads/ThreadsPool.h>
#include <support/GlobeRenderRecorder.h>
#include <support/PlatformFixture.h>
#include <support/TileRenderFakes.h>
#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <functional>
#include <memory>
#include <mutex>
#include <thread>
#include <vector>

namespace {
namespace TileRenderThreads_test {

using ThreadStash = qortest::TileStash;
using PlainLayer = qortest::TileLayer;
using PlainComponent = qortest::TileComponent;

class TileRenderThreadsTest : public qortest::PlatformTest {
protected:
    void SetUp() override
    {
        qortest::PlatformTest::SetUp();
        m_renderer.reset(new qortest::GlobeRenderRecorder());
        m_globe.reset(new CSphere(0));
        ASSERT_TRUE(m_globe->Init());
        m_pool.reset(new NCFBOPoolMgr());
        m_pool->SetRenderer(m_renderer.get());
        m_pool->Create();
    }
    void TearDown() override
    {
        m_pool->Dispose();
        m_pool.reset();
        m_globe.reset();
        m_renderer.reset();
        qortest::PlatformTest::TearDown();
    }
    std::unique_ptr<qortest::GlobeRenderRecorder> m_renderer;
    std::unique_ptr<CSphere> m_globe;
    std::unique_ptr<NCFBOPoolMgr> m_pool;
};

pz::shared_ptr<int[]> Flat(int d)
{
    pz::shared_ptr<int[]> heights(new int[size_t((d + 1) * (d + 1))](), [](int* p) { delete[] p; });
    return heights;
}

TEST_F(TileRenderThreadsTest, MeshesOnWorkersUploadsOnTheRenderThread)
{
    pz::ThreadsPool* workers = pz::ThreadsPool::Instance();
    ASSERT_NE(nullptr, workers);
    std::vector<pz::shared_ptr<CTileRender>> tiles;
    for (int i = 0; i < 200; ++i) {
        pz::shared_ptr<CTileRender> tile =
            pz::make_shared<CTileRender>(m_globe.get(), m_renderer.get(), nullptr, m_pool.get());
        tile->SetId(0x80000000ull | uint64(i));
        pz::Envelope<int> envelope(i * 10000, 0, i * 10000 + 10000, 10000, false);
        tile->Init(envelope);
        const bool terrain = i % 2 == 0;
        tile->SetOriginalDivision(terrain ? 8 : 0);
        ASSERT_TRUE(CTileRender::StartMeshSession(tile, terrain ? Flat(8) : pz::shared_ptr<int[]>(), terrain ? 8 : 0, 12));
        tiles.push_back(tile);
    }
    for (pz::shared_ptr<CTileRender>& tile : tiles) {
        tile->WaitMeshSession();
        tile->UploadComponents(256);
        tile->UploadMeshToGPU();
        EXPECT_NE(CTileRender::kNoObject, tile->GetMeshVertexVBO());
        EXPECT_NE(CTileRender::kNoObject, tile->GetTexture());
    }
    tiles.clear();
}

// Builds the tile's mesh on a worker held back by a gate while drop lets go of the render thread's
// last hold of the tile (tile itself is taken over here); the tile must die on the render thread.
void ExpectDiesOnTheRenderThread(pz::shared_ptr<CTileRender>& tile, const std::function<void()>& drop)
{
    pz::ThreadsPool* workers = pz::ThreadsPool::Instance();
    ASSERT_NE(nullptr, workers);
    PlainLayer layer;
    pz::shared_ptr<ThreadStash> stash = pz::make_shared<ThreadStash>();
    layer.m_pStash = stash;
    pz::shared_ptr<PlainComponent> component = pz::make_shared<PlainComponent>();
    component->m_pLayer = &layer;
    tile->GetGraphicComponents().push_back(component);
    component = pz::shared_ptr<PlainComponent>();

    std::mutex m;
    std::condition_variable cv;
    bool open = false, dropped = false;
    // More gated sessions than workers, queued first: the mesh session cannot start before the
    // gate opens.
    std::vector<pz::shared_ptr<pz::ThreadsPool::TSession>> gates;
    for (int i = 0; i < 64; ++i) {
        gates.push_back(workers->Execute(pz::procedure<void>([&m, &cv, &open] {
            std::unique_lock<std::mutex> lock(m);
            cv.wait(lock, [&] { return open; });
        })));
        ASSERT_TRUE(gates.back());
    }
    ASSERT_TRUE(CTileRender::StartMeshSession(tile, pz::shared_ptr<int[]>(), 0, 0));
    pz::shared_ptr<pz::ThreadsPool::TSession> session = tile->GetMeshSession();
    tile = pz::shared_ptr<CTileRender>();

    std::thread::id renderThread;
    std::thread render([&] {
        renderThread = std::this_thread::get_id();
        drop();
        std::lock_guard<std::mutex> lock(m);
        dropped = true;
        cv.notify_all();
    });
    {
        // A drop that returns while the mesh is still being built leaves the worker the last
        // holder; one that waits never returns before the gate opens, so this only bounds it.
        std::unique_lock<std::mutex> lock(m);
        cv.wait_for(lock, std::chrono::seconds(2), [&] { return dropped; });
        open = true;
        cv.notify_all();
    }
    render.join();
    for (auto& g : gates)
        ASSERT_TRUE(workers->Wait(g, 10000));
    ASSERT_TRUE(workers->Wait(session, 10000));
    session = pz::shared_ptr<pz::ThreadsPool::TSession>();
    // The worker's copy goes when its procedure is dropped; poll for it with a bound.
    for (int i = 0; i < 10000 && stash->releasedOn.load() == std::thread::id(); ++i)
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    EXPECT_EQ(renderThread, stash->releasedOn.load());
}

TEST_F(TileRenderThreadsTest, ErasedTileDiesOnTheRenderThread)
{
    CSphereDataCameraSpecific state(nullptr, m_globe.get(), nullptr);
    state.Init(m_renderer.get(), nullptr);
    const uint64 id = 0x80000000ull;
    pz::shared_ptr<CTileRender> tile = state.GetTileProperties(id, false);
    ASSERT_TRUE(tile);
    ExpectDiesOnTheRenderThread(tile, [&] { state.EraseTile(id); });
}

TEST_F(TileRenderThreadsTest, TileTheCullerDropsDiesOnTheRenderThread)
{
    pz::shared_ptr<Camera> camera = pz::make_shared<Camera>();
    C3DCameraView view(camera);
    ASSERT_TRUE(view.Init(600, 800));
    pz::Vec3<double> p = CameraUtils::LonLatDegToXYZUnitVec(pz::Vec2<double>(10, 20));
    p.SetLength(1 + 12800 / 6371000.0);
    ASSERT_TRUE(camera->SetPosition(p, false));
    ASSERT_TRUE(view.ComputeCamera());
    CSphereDataCameraSpecific state(nullptr, m_globe.get(), nullptr);
    state.Init(m_renderer.get(), &view);
    ASSERT_TRUE(state.GetCuller());
    // A tile in the culler's list that the per-view state no longer holds and no pass makes: the
    // culler's hold is the render thread's last.
    pz::shared_ptr<CTileRender> tile =
        pz::make_shared<CTileRender>(m_globe.get(), m_renderer.get(), &state, m_pool.get());
    ASSERT_TRUE(tile);
    tile->SetId(qttools::TTileIdOps64::BuildID64(0, 0, 5));
    state.GetCuller()->GetVisTiles().push_back(tile);
    ExpectDiesOnTheRenderThread(tile, [&] { state.GetCuller()->CullingTiles(false, camera.get(), &view); });
    EXPECT_FALSE(state.GetCuller()->GetVisTiles().empty());
}

} // namespace TileRenderThreads_test
} // namespace
