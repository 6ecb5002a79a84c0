// Tile meshes built on the worker pool while the render thread uploads them, a tile erased or
// dropped by its view state or the culler that must not die on the worker still building its
// mesh, and a parent's buffers finished before its upload (run under ThreadSanitizer).
#include <QTreeTools/QTreeIdOps.h>
#include <Sphere/C3DCameraView.h>
#include <Sphere/CCamera.h>
#include <Sphere/CSphere.h>
#include <Sphere/CameraUtils.h>
#include <Sphere/Culler.h>
#include <Sphere/SphereViewState.h>
#include <Sphere/FBOPoolMgr.h>
#include <Sphere/Layers/GraphicComponent.h>
#include <Sphere/Layers/RenderLayer.h>
#include <Sphere/TileRender.h>

#include <Platform/Threads/ThreadsPool.h>
#include <support/GlobeRenderRecorder.h>
#include <support/PlatformFixture.h>
#include <support/RecordingGL.h>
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
    // A view state's layer factory compiles its primitive shaders: GL calls without a context.
    qortest::RecordingGL m_gl;
    std::unique_ptr<qortest::GlobeRenderRecorder> m_renderer;
    std::unique_ptr<CSphere> m_globe;
    std::unique_ptr<NCFBOPoolMgr> m_pool;
};

pz::shared_ptr<int[]> Flat(int d)
{
    pz::shared_ptr<int[]> heights(new int[size_t((d + 1) * (d + 1))](), [](int* p) { delete[] p; });
    return heights;
}

// Worker sessions held until it opens. Behind runs work on a thread of its own and opens the gate
// once the work has returned, or after a bound: work that waits for a held session returns only
// after the gate opens, work that does not wait returns while it is still shut.
class Gate {
public:
    void Hold()
    {
        std::unique_lock<std::mutex> lock(m_mutex);
        m_cv.wait(lock, [&] { return m_open; });
    }
    std::thread::id Behind(const std::function<void()>& work)
    {
        std::thread::id id;
        bool done = false;
        std::thread thread([&] {
            id = std::this_thread::get_id();
            work();
            std::lock_guard<std::mutex> lock(m_mutex);
            done = true;
            m_cv.notify_all();
        });
        {
            std::unique_lock<std::mutex> lock(m_mutex);
            m_cv.wait_for(lock, std::chrono::seconds(2), [&] { return done; });
            m_open = true;
            m_cv.notify_all();
        }
        thread.join();
        return id;
    }

private:
    std::mutex m_mutex;
    std::condition_variable m_cv;
    bool m_open = false;
};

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

    Gate gate;
    // More gated sessions than workers, queued first: the mesh session cannot start before the
    // gate opens.
    std::vector<pz::shared_ptr<pz::ThreadsPool::TSession>> gates;
    for (int i = 0; i < 64; ++i) {
        gates.push_back(workers->Execute(pz::procedure<void>([&gate] { gate.Hold(); })));
        ASSERT_TRUE(gates.back());
    }
    ASSERT_TRUE(CTileRender::StartMeshSession(tile, pz::shared_ptr<int[]>(), 0, 0));
    pz::shared_ptr<pz::ThreadsPool::TSession> session = tile->GetMeshSession();
    tile = pz::shared_ptr<CTileRender>();

    // A drop that returns while the mesh is still being built leaves the worker the last holder.
    const std::thread::id renderThread = gate.Behind(drop);
    for (auto& g : gates)
        ASSERT_TRUE(workers->Wait(g, 10000));
    ASSERT_TRUE(workers->Wait(session, 10000));
    session = pz::shared_ptr<pz::ThreadsPool::TSession>();
    // The worker's copy goes when its procedure is dropped; poll for it with a bound.
    for (int i = 0; i < 10000 && stash->releasedOn.load() == std::thread::id(); ++i)
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    EXPECT_EQ(renderThread, stash->releasedOn.load());
}

// The view state lets go of a tile by erasing it or by going itself; either way a tile whose mesh
// is still being built must die on the render thread, not on the worker.
TEST_F(TileRenderThreadsTest, DroppedTileDiesOnTheRenderThread)
{
    const uint64 id = 0x80000000ull;
    const struct {
        const char* how;
        bool erase; // else the whole view state goes
    } cases[] = {{"erased", true}, {"view state destroyed", false}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.how);
        std::unique_ptr<CSphereDataCameraSpecific> state(new CSphereDataCameraSpecific(nullptr, m_globe.get(), nullptr));
        state->Init(m_renderer.get(), nullptr);
        pz::shared_ptr<CTileRender> tile = state->GetTileProperties(id, false);
        ASSERT_TRUE(tile);
        ExpectDiesOnTheRenderThread(tile, [&] {
            if (c.erase)
                state->EraseTile(id);
            else
                state.reset();
        });
    }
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

    Gate gate;
    SessionComponent* building = parent.get();
    pz::shared_ptr<pz::ThreadsPool::TSession> session = workers->Execute(pz::procedure<void>([&gate, building] {
        gate.Hold();
        building->finished = true;
    }));
    ASSERT_TRUE(session);
    parent->m_sessionGPU = session;
    gate.Behind([&] { tile->UploadComponents(256); });
    ASSERT_TRUE(workers->Wait(session, 10000));
    EXPECT_EQ(1, parent->uploads);
    EXPECT_EQ(1, child->uploads);
    EXPECT_TRUE(parent->finishedAtUpload);
}

} // namespace TileRenderThreads_test
} // namespace
