// Tile meshes built on the worker pool while the render thread uploads them, and an erased tile
// that must not die on the worker still building its mesh (run under ThreadSanitizer).
#include <Sphere/CSphere.h>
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

TEST_F(TileRenderThreadsTest, ErasedTileDiesOnTheRenderThread)
{
    pz::ThreadsPool* workers = pz::ThreadsPool::Instance();
    ASSERT_NE(nullptr, workers);
    CSphereDataCameraSpecific state(nullptr, m_globe.get(), nullptr);
    state.Init(m_renderer.get(), nullptr);
    PlainLayer layer;
    pz::shared_ptr<ThreadStash> stash = pz::make_shared<ThreadStash>();
    layer.m_pStash = stash;
    const uint64 id = 0x80000000ull;
    pz::shared_ptr<CTileRender> tile = state.GetTileProperties(id, false);
    ASSERT_TRUE(tile);
    pz::shared_ptr<PlainComponent> component = pz::make_shared<PlainComponent>();
    component->m_pLayer = &layer;
    tile->GetGraphicComponents().push_back(component);
    component = pz::shared_ptr<PlainComponent>();

    std::mutex m;
    std::condition_variable cv;
    bool open = false, erased = false;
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
        state.EraseTile(id);
        std::lock_guard<std::mutex> lock(m);
        erased = true;
        cv.notify_all();
    });
    {
        // An erase that returns while the mesh is still being built leaves the worker the last
        // holder; one that waits never returns before the gate opens, so this only bounds it.
        std::unique_lock<std::mutex> lock(m);
        cv.wait_for(lock, std::chrono::seconds(2), [&] { return erased; });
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

// Notes, when uploaded, whether the work its buffer session stands for had finished.
class SessionComponent : public PlainComponent {
public:
    void Upload() override
    {
        finishedAtUpload = finished.load();
        PlainComponent::Upload();
    }
    std::atomic<bool> finished{false};
    bool finishedAtUpload = false;
};

TEST_F(TileRenderThreadsTest, ParentBuffersFinishedBeforeTheParentIsUploaded)
{
    pz::ThreadsPool* workers = pz::ThreadsPool::Instance();
    ASSERT_NE(nullptr, workers);
    PlainLayer layer;
    pz::shared_ptr<CTileRender> tile = pz::make_shared<CTileRender>(m_globe.get(), m_renderer.get(), nullptr, m_pool.get());
    pz::shared_ptr<SessionComponent> parent = pz::make_shared<SessionComponent>();
    parent->m_pLayer = &layer;
    parent->m_tile = pz::make_shared<dp::ITile>(dp::TTileId(0x80000000ull));
    // Without data of its own: the tile uploads the parent in its place.
    pz::shared_ptr<PlainComponent> child = pz::make_shared<PlainComponent>();
    child->m_pLayer = &layer;
    child->m_parent = parent;
    tile->GetGraphicComponents().push_back(child);

    std::mutex m;
    std::condition_variable cv;
    bool open = false, uploaded = false;
    SessionComponent* building = parent.get();
    pz::shared_ptr<pz::ThreadsPool::TSession> session = workers->Execute(pz::procedure<void>([&m, &cv, &open, building] {
        std::unique_lock<std::mutex> lock(m);
        cv.wait(lock, [&] { return open; });
        building->finished = true;
    }));
    ASSERT_TRUE(session);
    parent->m_sessionGPU = session;
    std::thread render([&] {
        tile->UploadComponents(256);
        std::lock_guard<std::mutex> lock(m);
        uploaded = true;
        cv.notify_all();
    });
    {
        // An upload that does not wait returns while the gate is shut; one that waits returns only
        // after it opens, so this only bounds it.
        std::unique_lock<std::mutex> lock(m);
        cv.wait_for(lock, std::chrono::seconds(2), [&] { return uploaded; });
        open = true;
        cv.notify_all();
    }
    render.join();
    ASSERT_TRUE(workers->Wait(session, 10000));
    EXPECT_EQ(1, parent->uploads);
    EXPECT_EQ(1, child->uploads);
    EXPECT_TRUE(parent->finishedAtUpload);
}

} // namespace TileRenderThreads_test
} // namespace
