// The renderer core's operation queue and batch control over a back end that keeps each mesh
// drawn: when operations run and on which thread, the named batches' order, reuse and limits,
// the flush listener, and the main batcher's switch.
#include <Renderer/DrawCallBatcher.h>
#include <Renderer/ModeSelector.h>
#include <Renderer/TextureManager.h>
#include <support/CoreBackEnd.h>
#include <support/PlatformFixture.h>
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <thread>
#include <vector>

namespace {
namespace RendererBatches_test {

using renderer::CDrawCallBatcher;
using renderer::CRenderer;
using renderer::IRenderer;
using Ids = std::vector<int32>;
using Texts = std::vector<std::string>;

// A triangle whose vertices carry id as position x; 3D ones do not join a 2D batch.
struct Triangle {
    float positions[9];
    explicit Triangle(float id) : positions{id, 0, 0, id, 1, 0, id, 0, 1} {}
    IRenderer::TPolygonUnpacked_2D Flat() const { return {3, positions, nullptr, nullptr, nullptr, 0, nullptr}; }
    IRenderer::TPolygonUnpacked Solid() const { return {3, positions, nullptr, nullptr, nullptr, 0, nullptr}; }
};

bool AddTo(CDrawCallBatcher* batcher, float id)
{
    return batcher != nullptr && batcher->AddPolygon(Triangle(id).Flat(), IRenderer::EPrim_Triangles);
}

class RendererBatchesTest : public qortest::CoreBackEndTest {
protected:
    void SetUp() override
    {
        CoreBackEndTest::SetUp();
        ASSERT_TRUE(Core().Init(pz::function<bool>()));
    }
    // The id of each mesh drawn so far, from its first vertex.
    Ids Drawn() const
    {
        Ids ids;
        for (const auto& mesh : m_core->meshes)
            ids.push_back(int32(mesh.Float(0, 0, 0)));
        return ids;
    }
    // Texture 7, a 2D texture of the manager, on an active unit.
    void TextureSevenOnUnitZero()
    {
        renderer::CGPUObjectManager& mgr = *Core().TextureMgr();
        mgr.SetTextureUnitsCount(2);
        mgr.SetActiveTextureUnit(0);
        renderer::CGPUObjectManager::TTexture texture;
        texture.m_id = 7;
        texture.m_size = 64;
        mgr.AddObjectToMap(texture);
    }
    // Opens batch id under colour id, holding one triangle of that id.
    void Open(int32 id)
    {
        Core().SetColor(renderer::TColor(uint32(id)));
        Core().BeginDrawCallBatch(id, 7);
        ASSERT_TRUE(AddTo(Core().BatcherOf(id), float(id))) << id;
    }
};

TEST_F(RendererBatchesTest, OperationsBeforeTheFirstFlushAreDropped)
{
    int runs = 0;
    Core().ExecuteOperation([&runs] { ++runs; });
    std::thread other([this, &runs] { Core().ExecuteOperation([&runs] { ++runs; }); });
    other.join();
    EXPECT_EQ(Core().QueuedOperations(), 0u);
    Core().FlushQueuedOperations();
    Core().FlushQueuedOperations();
    EXPECT_EQ(runs, 0);
}

TEST_F(RendererBatchesTest, RenderThreadRunsAtOnceOthersWaitForItsNextFlushInOrder)
{
    Core().FlushQueuedOperations(); // this thread becomes the render thread
    Texts ran;
    Core().ExecuteOperation([&ran] { ran.push_back("here"); });
    EXPECT_EQ(ran, Texts{"here"});

    std::thread other([this, &ran] {
        for (const char* name : {"a", "b", "c"})
            Core().ExecuteOperation([&ran, name] { ran.push_back(name); });
    });
    other.join();
    EXPECT_EQ(ran, Texts{"here"});
    EXPECT_EQ(Core().QueuedOperations(), 3u);

    ran.clear();
    Core().FlushQueuedOperations();
    EXPECT_EQ(ran, (Texts{"a", "b", "c"}));
    EXPECT_EQ(Core().QueuedOperations(), 0u);
    EXPECT_GE(Core().QueueCapacity(), 3u); // kept for the next flush
}

TEST_F(RendererBatchesTest, AnOperationQueuedDuringAFlushRunsInline)
{
    Core().FlushQueuedOperations();
    Texts ran;
    std::thread other([this, &ran] {
        Core().ExecuteOperation([this, &ran] {
            ran.push_back("outer");
            Core().ExecuteOperation([&ran] { ran.push_back("inner"); });
            ran.push_back("outer done");
        });
    });
    other.join();
    Core().FlushQueuedOperations();
    EXPECT_EQ(ran, (Texts{"outer", "inner", "outer done"}));
    EXPECT_EQ(Core().QueuedOperations(), 0u);
}

// A nested flush returns at once: the running operation is neither run again nor freed under
// itself, and what another thread queues during the walk waits for the next flush.
TEST_F(RendererBatchesTest, AnOperationThatFlushesTheQueueRunsOnce)
{
    Core().FlushQueuedOperations();
    Texts ran;
    int outerRuns = 0;
    std::thread other([this, &ran, &outerRuns] {
        Core().ExecuteOperation([this, &ran, &outerRuns] {
            ran.push_back("outer");
            if (++outerRuns == 1)
                Core().FlushQueuedOperations();
            std::thread late([this, &ran] { Core().ExecuteOperation([&ran] { ran.push_back("late"); }); });
            late.join();
            ran.push_back("outer done");
        });
        Core().ExecuteOperation([&ran] { ran.push_back("second"); });
    });
    other.join();
    Core().FlushQueuedOperations();
    EXPECT_EQ(ran, (Texts{"outer", "outer done", "second"}));
    EXPECT_EQ(Core().QueuedOperations(), 1u);

    ran.clear();
    Core().FlushQueuedOperations();
    EXPECT_EQ(ran, Texts{"late"});
    EXPECT_EQ(Core().QueuedOperations(), 0u);
}

TEST_F(RendererBatchesTest, QueuedOperationsAreDestroyedUnrunWithTheCore)
{
    Core().FlushQueuedOperations();
    auto token = std::make_shared<int>(0);
    std::thread other([this, token] { Core().ExecuteOperation([token] { ++*token; }); });
    other.join();
    EXPECT_EQ(token.use_count(), 2); // held by the queued procedure
    m_core.reset();
    EXPECT_EQ(token.use_count(), 1);
    EXPECT_EQ(*token, 0);
}

TEST_F(RendererBatchesTest, BeginRecordsTheStateOnceWithTheColourFlagOfTheAttributes)
{
    TextureSevenOnUnitZero();
    Core().SetActiveTexture(7);
    Core().SetColor(renderer::TColor(1, 2, 3, 4));
    Core().BeginDrawCallBatch(5, 7);
    Core().SetColor(renderer::TColor(9, 9, 9, 9));
    Core().ResetActiveTexture(IRenderer::ETex_2D);
    Core().BeginDrawCallBatch(5, 7); // already open: keeps its state
    Core().BeginDrawCallBatch(6, 3); // no colour bit
    ASSERT_NE(Core().BatchOf(5), nullptr);
    const CRenderer::TDrawCallBatch& five = *Core().BatchOf(5);
    EXPECT_EQ(five.m_fragment.m_color, renderer::TColor(1, 2, 3, 4));
    EXPECT_TRUE(five.m_fragment.m_arrayColor);
    EXPECT_EQ(five.m_textures[0], 7u);
    EXPECT_EQ(five.m_textures[1], 0xFFFFFFFFu);
    EXPECT_EQ(five.m_attributes, 7u);
    EXPECT_FALSE(Core().BatchOf(6)->m_fragment.m_arrayColor);
    EXPECT_EQ(Core().BatchOf(6)->m_textures[0], 0xFFFFFFFFu);
    EXPECT_EQ(Core().BatchEntries(), 2u);
}

TEST_F(RendererBatchesTest, BatchesAreDrawnUpToTheIdInIdOrderUnderTheirState)
{
    TextureSevenOnUnitZero();
    Open(3);
    Core().SetActiveTexture(7);
    Open(1); // under texture 7
    Core().ResetActiveTexture(IRenderer::ETex_2D);
    Open(7);
    Core().SetColor(renderer::TColor(99));
    Core().FlushDrawCallBatch(3);
    EXPECT_EQ(Drawn(), (Ids{1, 3}));
    EXPECT_EQ(Core().drawnColors, (std::vector<uint32>{1, 3}));
    EXPECT_EQ(Core().drawnTextures.at(0), 7u); // batch 1's texture made active again
    EXPECT_EQ(Core().GetColor(), renderer::TColor(3)); // the last batch drawn
    Core().FlushDrawCallBatch(4);                       // not open: nothing
    Core().FlushDrawCallBatch(CRenderer::kFreeBatch);
    EXPECT_EQ(Drawn(), (Ids{1, 3}));

    // FlushDrawCalls: the main batcher first, then every batch; all stay open.
    Core().EnableDrawCallBatching();
    ASSERT_TRUE(AddTo(Core().MainBatcher(), 50));
    ASSERT_TRUE(AddTo(Core().BatcherOf(1), 1));
    ASSERT_TRUE(AddTo(Core().BatcherOf(3), 3));
    Core().meshes.clear();
    Core().FlushDrawCalls();
    EXPECT_EQ(Drawn(), (Ids{50, 1, 3, 7}));
    EXPECT_NE(Core().BatchOf(7), nullptr);
}

TEST_F(RendererBatchesTest, EndFreesTheEntryForTheNextBeginWithItsBatcher)
{
    Open(3);
    Open(1);
    Open(7);
    CDrawCallBatcher* ofOne = Core().BatcherOf(1);
    Core().EndDrawCallBatch(1);
    EXPECT_EQ(Drawn(), Ids{1});
    EXPECT_EQ(Core().BatchOf(1), nullptr);
    Core().EndDrawCallBatch(1); // no longer open: nothing
    Core().BeginDrawCallBatch(9, 7);
    EXPECT_EQ(Core().BatcherOf(9), ofOne);
    EXPECT_EQ(Core().BatchEntries(), 3u);
}

TEST_F(RendererBatchesTest, AFifthIdOpensNothing)
{
    for (int32 id : {4, 2, 8, 6})
        Open(id);
    Core().BeginDrawCallBatch(5, 7);
    EXPECT_EQ(Core().BatchOf(5), nullptr);
    EXPECT_EQ(Core().BatchEntries(), 4u);
    Core().FlushDrawCalls();
    EXPECT_EQ(Drawn(), (Ids{2, 4, 6, 8}));
}

// An incompatible polygon in batch 7 draws the lower batches first, then 7 under its own state.
TEST_F(RendererBatchesTest, PreFlushKeepsTheIdOrder)
{
    Open(3);
    Open(1);
    Open(7);
    Core().SetColor(renderer::TColor(99));
    ASSERT_TRUE(Core().BatcherOf(7)->AddPolygon(Triangle(70).Solid(), IRenderer::EPrim_Triangles));
    EXPECT_EQ(Drawn(), (Ids{1, 3, 7}));
    EXPECT_EQ(Core().drawnColors, (std::vector<uint32>{1, 3, 7}));
    EXPECT_EQ(Core().GetColor(), renderer::TColor(7));
    EXPECT_TRUE(Core().Fragment() == Core().BatchOf(7)->m_fragment);

    // A batcher of no entry is left to its own flush.
    Core().meshes.clear();
    Core().PreFlush(Core().MainBatcher());
    EXPECT_TRUE(Core().meshes.empty());
    Core().FlushDrawCalls();
    EXPECT_EQ(Drawn(), Ids{70});
}

// A refused batcher or a refused list opens nothing and keeps what is open.
TEST_F(RendererBatchesTest, RefusedAllocationsOpenNoBatch)
{
    Open(1);
    for (uint64 k : {1u, 2u}) { // the batcher, then the grown list
        {
            qortest::ScopedHeapFaults faults(qortest::ScopedHeapFaults::Kth(k));
            Core().BeginDrawCallBatch(2, 7);
            EXPECT_EQ(faults.Refused(), 1u) << k;
        }
        EXPECT_EQ(Core().BatchOf(2), nullptr) << k;
        EXPECT_EQ(Core().BatchEntries(), 1u) << k;
        ASSERT_NE(Core().BatchOf(1), nullptr) << k;
    }
    Core().FlushDrawCalls();
    EXPECT_EQ(Drawn(), Ids{1});
}

TEST_F(RendererBatchesTest, TheMainBatcherIsMadeOnceAndFlushedWhenSwitchedOff)
{
    EXPECT_FALSE(Core().DrawCallBatching());
    Core().DisableDrawCallBatching(); // off: nothing, and no batcher made
    EXPECT_EQ(Core().MainBatcher(), nullptr);
    Core().EnableDrawCallBatching();
    CDrawCallBatcher* main = Core().MainBatcher();
    ASSERT_NE(main, nullptr);
    EXPECT_TRUE(Core().DrawCallBatching());
    ASSERT_TRUE(AddTo(main, 1));
    Core().DisableDrawCallBatching();
    EXPECT_EQ(Drawn(), Ids{1});
    EXPECT_FALSE(Core().DrawCallBatching());

    // Switched off, the batcher is not flushed again.
    ASSERT_TRUE(AddTo(main, 2));
    Core().DisableDrawCallBatching();
    Core().FlushDrawCalls();
    EXPECT_EQ(Drawn(), Ids{1});
    Core().EnableDrawCallBatching();
    EXPECT_EQ(Core().MainBatcher(), main);
    Core().FlushDrawCalls();
    EXPECT_EQ(Drawn(), (Ids{1, 2}));
}

TEST_F(RendererBatchesTest, ModeSelectorDrawsWhatItsScopeBatched)
{
    {
        renderer::Helper::ModeSelector selector(&Core(), true, true);
        ASSERT_TRUE(AddTo(Core().MainBatcher(), 5));
        EXPECT_TRUE(Core().meshes.empty());
    }
    EXPECT_FALSE(Core().DrawCallBatching());
    EXPECT_EQ(Drawn(), Ids{5});
}

} // namespace RendererBatches_test
} // namespace
