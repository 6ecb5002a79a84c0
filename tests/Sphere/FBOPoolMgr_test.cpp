// The framebuffer and texture pool over a recording renderer: keys, hand-out and release, the
// objects of refused creations, context loss, disposal and compaction.
#include <Sphere/FBOPoolMgr.h>
#include <support/AssertionLines.h>
#include <support/GlobeRenderRecorder.h>
#include <support/PlatformFixture.h>
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

namespace {
namespace FBOPoolMgr_test {

using R = renderer::IRenderer;
using Strings = std::vector<std::string>;
constexpr uint32 kNone = 0xFFFFFFFF;

struct KeyCase {
    int width, height;
    R::TColorFormat format;
    int filter;
    uint16 key;
};

TEST(FBOPoolKey, PacksSizesFormatClassAndFilter)
{
    const KeyCase cases[] = {
        {256, 256, R::EClr_RGB24_8_8_8, 1, 0x8821},
        {512, 256, R::EClr_RGB16_5_6_5, 0, 0x9830},
        {32768, 1, R::EClr_RGBA32_8_8_8_8, 1, 0xF001},
        {1, 32768, R::EClr_RGBA16_5_5_5_1, 0, 0x0F10},
        {64, 128, R::EClr_R32F, 1, 0x6741},
        {2, 4, R::EClr_A8, 0x13, 0x1203}, // an unlisted format is class 0; the filter keeps 4 bits
    };
    for (const KeyCase& c : cases)
        EXPECT_EQ(c.key, NCFBOPoolMgr::MakeKey(pz::Vec2<int>(c.width, c.height), c.format, R::TFilterType(c.filter)))
            << c.width << "x" << c.height;
}

class FBOPool : public qortest::PlatformTest {
protected:
    void SetUp() override
    {
        qortest::PlatformTest::SetUp();
        m_pool.reset(new NCFBOPoolMgr);
        m_pool->SetRenderer(&m_gl);
        m_pool->Create();
    }
    void TearDown() override
    {
        m_pool.reset();
        qortest::PlatformTest::TearDown();
    }
    NCFBOPoolMgr::TFBOItem Tile() { return m_pool->GetFramebuffer(kTile, R::EClr_RGB24_8_8_8, R::EFilter_Linear); }
    NCFBOPoolMgr::TTexItem Texture() { return m_pool->GetTexture(kTile, R::EClr_RGBA32_8_8_8_8, R::EFilter_Nearest); }
    Strings Deletes() const { return m_gl.Of("Delete"); }

    const pz::Vec2<int> kTile{256, 256};
    qortest::GlobeRenderRecorder m_gl;
    std::unique_ptr<NCFBOPoolMgr> m_pool;
};

TEST_F(FBOPool, CreateRegistersAndFillsNothing)
{
    EXPECT_EQ(Strings{"RegisterObserver"}, m_gl.log);
    ASSERT_EQ(1u, m_gl.observers.size());
    EXPECT_EQ(m_pool.get(), m_gl.observers[0]);
    for (int i = 0; i < NCFBOPoolMgr::kDepthStencilSlots; ++i)
        EXPECT_EQ(-1, m_pool->GetDepthStencilSlot(i));
    EXPECT_EQ(0, m_pool->GetLastCompactionTime());
}

TEST_F(FBOPool, FramebufferCreationRestoresTextureAndClearsDepthAndStencil)
{
    m_gl.activeTexture = 42;
    m_gl.log.clear();
    const NCFBOPoolMgr::TFBOItem a = Tile();
    // Then cleared to no data (the recorder notes the clear's colour).
    EXPECT_EQ((Strings{"LoadTexture(256x256 0x3180 1/1 1) -> 1", "SetActiveTexture(42)", "CreateFramebuffer(1) -> 2",
                       "ResetFlag(4)", "ResetFlag(8)", "SetClearColor(0x00000000)"}),
              m_gl.log);
    EXPECT_EQ(1u, a.textureId);
    EXPECT_EQ(2u, a.framebufferId);
    EXPECT_EQ(0x8821, a.key);
    EXPECT_TRUE(a.bLocked);

    // No release between: a second framebuffer of its own.
    const NCFBOPoolMgr::TFBOItem b = Tile();
    EXPECT_EQ(3u, b.textureId);
    EXPECT_EQ(4u, b.framebufferId);
    EXPECT_EQ(2u, m_pool->Framebuffers().size());
}

TEST_F(FBOPool, TexturesAreLockedNewOnesUntilReleased)
{
    m_gl.log.clear();
    const NCFBOPoolMgr::TTexItem a = Texture();
    // Both filters are the one asked for.
    EXPECT_EQ(Strings{"LoadTexture(256x256 0x4200 0/0 1) -> 1"}, m_gl.log);
    const NCFBOPoolMgr::TTexItem b = Texture();
    EXPECT_EQ(1u, a.textureId);
    EXPECT_EQ(2u, b.textureId);
    EXPECT_TRUE(a.bLocked);
    EXPECT_EQ(0x8800, a.key);
    m_pool->ReleaseTexture(kNone);
    m_pool->ReleaseTexture(77);
    EXPECT_TRUE(Deletes().empty());
    m_pool->ReleaseTexture(a.textureId);
    EXPECT_EQ(Strings{"DeleteTexture(1)"}, Deletes());
    ASSERT_EQ(1u, m_pool->Textures().size());
    EXPECT_EQ(2u, m_pool->Textures()[0].textureId);
}

// Releasing an entry that is not handed out reports it, and still deletes and drops it.
TEST_F(FBOPool, ReleaseOfUnlockedTextureAssertsAndDeletes)
{
    const NCFBOPoolMgr::TTexItem locked = Texture();
    const NCFBOPoolMgr::TTexItem unlocked = Texture();
    const_cast<pz::vector<NCFBOPoolMgr::TTexItem>&>(m_pool->Textures())[1].bLocked = false;
    qortest::ScopedCaptureLog log;
    m_pool->ReleaseTexture(locked.textureId);
    EXPECT_TRUE(qortest::AssertionLines(log).empty());
    m_pool->ReleaseTexture(unlocked.textureId);
    EXPECT_EQ(Strings{"NCFBOPoolMgr::ReleaseTexture|(*listItem).bLocked"}, qortest::AssertionLines(log));
    EXPECT_EQ((Strings{"DeleteTexture(1)", "DeleteTexture(2)"}), Deletes());
    EXPECT_TRUE(m_pool->Textures().empty());
}

// A creation refused whole comes back locked with its ids all -1, which nothing can release: it is
// not recorded, so retries do not pile up entries. One half-made is recorded (see below).
TEST_F(FBOPool, RefusedCreationIsReturnedNotRecorded)
{
    m_gl.refuseTextures = true;
    m_gl.refuseFramebuffers = true;
    for (int retry = 0; retry < 3; ++retry) {
        const NCFBOPoolMgr::TTexItem t = Texture();
        EXPECT_EQ(kNone, t.textureId);
        EXPECT_TRUE(t.bLocked);
        const NCFBOPoolMgr::TFBOItem f = Tile();
        EXPECT_EQ(kNone, f.textureId);
        EXPECT_EQ(kNone, f.framebufferId);
        EXPECT_TRUE(f.bLocked);
        EXPECT_EQ(0x8821, f.key);
    }
    EXPECT_TRUE(m_pool->Textures().empty());
    EXPECT_TRUE(m_pool->Framebuffers().empty());
    m_gl.refuseTextures = false;
    m_gl.refuseFramebuffers = false;
    EXPECT_NE(kNone, Tile().framebufferId);
    EXPECT_EQ(1u, m_pool->Framebuffers().size());
}

TEST_F(FBOPool, ReleaseOfUnknownIdsChangesNothing)
{
    const NCFBOPoolMgr::TFBOItem a = Tile();
    m_gl.log.clear();
    m_pool->ReleaseFramebuffer(kNone, kNone);
    m_pool->ReleaseFramebuffer(a.textureId, 99);
    m_pool->ReleaseFramebuffer(99, a.framebufferId);
    EXPECT_TRUE(m_gl.log.empty());
    EXPECT_EQ(1u, m_pool->Framebuffers().size());
    m_pool->ReleaseFramebuffer(a.textureId, a.framebufferId);
    EXPECT_EQ((Strings{"DeleteFramebuffer(2)", "DeleteTexture(1)"}), m_gl.log);
    EXPECT_TRUE(m_pool->Framebuffers().empty());
}

// A refused framebuffer keeps its texture: release, disposal and compaction must delete it.
TEST_F(FBOPool, TextureOfRefusedFramebufferIsDeleted)
{
    m_gl.refuseFramebuffers = true;
    const NCFBOPoolMgr::TFBOItem a = Tile();
    ASSERT_EQ(1u, a.textureId);
    ASSERT_EQ(kNone, a.framebufferId);
    m_pool->ReleaseFramebuffer(a.textureId, a.framebufferId);
    EXPECT_EQ(Strings{"DeleteTexture(1)"}, Deletes());
    EXPECT_TRUE(m_pool->Framebuffers().empty());

    m_gl.log.clear();
    Tile(); // texture 2
    m_pool->Dispose();
    EXPECT_EQ(Strings{"DeleteTexture(2)"}, Deletes());

    NCFBOPoolMgr::TFBOItem item;
    item.textureId = 9;
    m_gl.log.clear();
    m_pool->DestroyFramebuffer(item);
    EXPECT_EQ(Strings{"DeleteTexture(9)"}, Deletes());
    EXPECT_EQ(kNone, item.textureId);

    // Compaction: five unlocked entries of one key (textures 3 to 7), the fifth dropped.
    m_pool->Create();
    for (int i = 0; i < 5; ++i)
        Tile();
    for (NCFBOPoolMgr::TFBOItem& entry : const_cast<pz::vector<NCFBOPoolMgr::TFBOItem>&>(m_pool->Framebuffers()))
        entry.bLocked = false;
    m_gl.log.clear();
    m_pool->CompactFramebufferPool(4);
    EXPECT_EQ(Strings{"DeleteTexture(7)"}, Deletes());
    EXPECT_EQ(4u, m_pool->Framebuffers().size());
}

// Past the reserved room a list that cannot grow still hands out the new entry with its objects,
// unrecorded; the entries it holds stay as they were, and none of them is handed out instead.
TEST_F(FBOPool, EntryThatCannotBeRecordedIsStillReturned)
{
    for (int i = 0; i < 100; ++i)
        Tile();
    for (int i = 0; i < 50; ++i)
        Texture();
    ASSERT_EQ(100u, m_pool->Framebuffers().size());
    ASSERT_EQ(50u, m_pool->Textures().size());
    m_gl.log.clear();
    NCFBOPoolMgr::TFBOItem f;
    NCFBOPoolMgr::TTexItem t;
    {
        qortest::ScopedHeapFaults faults(qortest::ScopedHeapFaults::AtLeast(1));
        f = Tile();
        t = Texture();
        EXPECT_EQ(2u, faults.Refused());
    }
    EXPECT_EQ(251u, f.textureId);
    EXPECT_EQ(252u, f.framebufferId);
    EXPECT_TRUE(f.bLocked);
    EXPECT_EQ(253u, t.textureId);
    EXPECT_TRUE(t.bLocked);
    EXPECT_EQ(100u, m_pool->Framebuffers().size());
    EXPECT_EQ(199u, m_pool->Framebuffers()[99].textureId);
    EXPECT_EQ(50u, m_pool->Textures().size());
    EXPECT_EQ(250u, m_pool->Textures()[49].textureId);
    EXPECT_TRUE(Deletes().empty());
}

TEST_F(FBOPool, ContextResetForgetsWithoutDeleting)
{
    Tile();
    Tile();
    Texture();
    m_pool->ContextReset();
    EXPECT_TRUE(m_pool->Framebuffers().empty());
    EXPECT_TRUE(m_pool->Textures().empty());
    EXPECT_TRUE(Deletes().empty());
    EXPECT_EQ(1u, m_gl.observers.size()); // still registered
    // New objects come after the loss.
    EXPECT_EQ(6u, Tile().textureId);
}

TEST_F(FBOPool, DisposeDeletesEverythingAndUnregisters)
{
    Tile();
    Texture();
    m_gl.log.clear();
    m_pool->Dispose();
    EXPECT_EQ((Strings{"UnregisterObserver", "DeleteTexture(3)", "DeleteFramebuffer(2)", "DeleteTexture(1)"}), m_gl.log);
    EXPECT_TRUE(m_gl.observers.empty());
    EXPECT_TRUE(m_pool->Framebuffers().empty());
    m_gl.log.clear();
    m_pool.reset(); // the destructor disposes again: nothing left to delete
    EXPECT_EQ(Strings{"UnregisterObserver"}, m_gl.log);
}

// Five unlocked and two locked entries of one key, mixed with another key: the locked ones and
// the first four unlocked ones stay, in their order.
class FBOPoolCompaction : public FBOPool {
protected:
    void SetUp() override
    {
        FBOPool::SetUp();
        for (int i = 0; i < 7; ++i)
            m_ids.push_back(Tile().framebufferId);
        m_other = m_pool->GetFramebuffer(pz::Vec2<int>(128, 128), R::EClr_RGB24_8_8_8, R::EFilter_Linear).framebufferId;
        // Entries are handed out locked; unlock all but the 2nd and the 6th, as a pool that keeps
        // released entries would hold them.
        auto& list = const_cast<pz::vector<NCFBOPoolMgr::TFBOItem>&>(m_pool->Framebuffers());
        for (std::size_t i = 0; i < list.size(); ++i)
            list[i].bLocked = i == 1 || i == 5;
        m_gl.log.clear();
    }
    std::vector<uint32> Kept() const
    {
        std::vector<uint32> out;
        for (const NCFBOPoolMgr::TFBOItem& item : m_pool->Framebuffers())
            out.push_back(item.framebufferId);
        return out;
    }
    std::vector<uint32> m_ids;
    uint32 m_other = 0;
};

TEST_F(FBOPoolCompaction, KeepsLockedAndFirstUnlockedPerKey)
{
    m_pool->CompactFramebufferPool(4);
    EXPECT_EQ((std::vector<uint32>{m_ids[0], m_ids[1], m_ids[2], m_ids[3], m_ids[4], m_ids[5], m_other}), Kept());
    EXPECT_EQ((Strings{"DeleteFramebuffer(14)", "DeleteTexture(13)"}), m_gl.log);
}

TEST_F(FBOPoolCompaction, PoolCompactsOnceWithinFiveSeconds)
{
    m_pool->CompactPool();
    EXPECT_NE(0, m_pool->GetLastCompactionTime());
    EXPECT_EQ(7u, m_pool->Framebuffers().size());
    auto& list = const_cast<pz::vector<NCFBOPoolMgr::TFBOItem>&>(m_pool->Framebuffers());
    list[1].bLocked = false;
    m_gl.log.clear();
    m_pool->CompactPool();
    EXPECT_TRUE(m_gl.log.empty());
    EXPECT_EQ(7u, m_pool->Framebuffers().size());
    m_pool->CompactFramebufferPool(4);
    EXPECT_EQ(6u, m_pool->Framebuffers().size());
}

TEST_F(FBOPool, TextureCompactionKeepsEightPerKey)
{
    for (int i = 0; i < 10; ++i)
        Texture();
    auto& list = const_cast<pz::vector<NCFBOPoolMgr::TTexItem>&>(m_pool->Textures());
    for (NCFBOPoolMgr::TTexItem& item : list)
        item.bLocked = false;
    m_gl.log.clear();
    m_pool->CompactPool();
    EXPECT_EQ((Strings{"DeleteTexture(9)", "DeleteTexture(10)"}), m_gl.log);
    EXPECT_EQ(8u, m_pool->Textures().size());
    // An unlocked entry of the key is handed out again before a new one is made.
    m_gl.log.clear();
    EXPECT_EQ(1u, Texture().textureId);
    EXPECT_TRUE(m_gl.log.empty());
}

} // namespace FBOPoolMgr_test
} // namespace
