// The particle buffers without GL: the spawn lattice and lives against our own draws of the same
// seed, the golden position bytes, an unchanged box drawing nothing, the trail alphas and the
// ring's rotation, and every pool buffer given back.
#include <Sphere/Layers/ParticleMovement.h>

#include <Sphere/FBOPoolMgr.h>
#include <Sphere/Layers/MapOperations.h>
#include <support/ElevationComponentFakes.h>
#include <support/PlatformFixture.h>
#include <gtest/gtest.h>

#include <cstdlib>
#include <memory>
#include <vector>

namespace {
namespace ParticleMovement_test {

using Bytes = std::vector<unsigned char>;

class ParticleMovementTest : public qortest::PlatformTest {
protected:
    void SetUp() override
    {
        qortest::PlatformTest::SetUp();
        m_pool.reset(new NCFBOPoolMgr());
        m_pool->SetRenderer(&m_gl);
        m_pool->Create();
        m_ops.reset(new MapOperations());
        m_ops->Init(nullptr, nullptr, m_pool.get());
        m_movement.reset(new ParticleMovement(&m_gl, nullptr, m_ops.get()));
    }
    void TearDown() override
    {
        m_movement.reset();
        m_ops.reset();
        m_pool.reset();
        m_gl.shaders.programs.clear();
        qortest::PlatformTest::TearDown();
    }
    size_t Locked() const
    {
        size_t n = 0;
        for (const auto& f : m_pool->Framebuffers())
            n += f.bLocked;
        for (const auto& t : m_pool->Textures())
            n += t.bLocked;
        return n;
    }

    qortest::ElevationRenderer m_gl;
    std::unique_ptr<NCFBOPoolMgr> m_pool;
    std::unique_ptr<MapOperations> m_ops;
    std::unique_ptr<ParticleMovement> m_movement;
};

TEST(ParticlePositions, GoldenBytes)
{
    struct Case {
        int32 v;
        Bytes bytes;
    };
    const std::vector<Case> cases = {
        {0, {0x00, 0x00, 0x00, 0x80}},
        {-1, {0xFF, 0xFF, 0xFF, 0x7F}},
        {576000000, {0x00, 0x10, 0x55, 0xA2}},
        {-2147483647 - 1, {0x00, 0x00, 0x00, 0x00}},
        {2147483647, {0xFF, 0xFF, 0xFF, 0xFF}},
    };
    for (const Case& c : cases) {
        Bytes out(4);
        ParticleMovement::EncodePosition(c.v, out.data());
        EXPECT_EQ(c.bytes, out) << c.v;
        EXPECT_EQ(c.v, ParticleMovement::DecodePosition(c.bytes.data()));
    }
}

TEST_F(ParticleMovementTest, FirstBoxSeedsEveryBufferWithTheSameSpawns)
{
    const pz::Vec2<int> lo(100, -200), hi(100100, 800);
    std::srand(7);
    m_movement->UpdateParticlesBuffer(lo, hi);

    std::srand(7);
    Bytes positions(ParticleMovement::kPositionBytes);
    for (int i = 0; i < ParticleMovement::kCount; ++i)
        ParticleMovement::EncodePosition(100 + int32(float(std::rand() % 1000) / 1000.0f * 100000.0f),
                                         &positions[4 * i]);
    for (int i = 0; i < ParticleMovement::kCount; ++i)
        ParticleMovement::EncodePosition(-200 + int32(float(std::rand() % 1000) / 1000.0f * 1000.0f),
                                         &positions[4 * (ParticleMovement::kCount + i)]);
    Bytes lives(ParticleMovement::kLifetimeBytes);
    for (int i = 0; i < ParticleMovement::kCount; ++i) {
        lives[4 * i] = lives[4 * i + 1] = (unsigned char)(std::rand() % 256);
        lives[4 * i + 2] = lives[4 * i + 3] = 3;
    }

    // Current positions, the 20 trail records, the lives, then the initial buffer.
    ASSERT_EQ(23u, m_gl.uploads.size());
    for (size_t i = 0; i < 21; ++i) {
        EXPECT_EQ(positions, m_gl.uploads[i]) << "upload " << i;
        EXPECT_EQ(2048, m_gl.uploadRects[i].right);
        EXPECT_EQ(16, m_gl.uploadRects[i].bottom);
    }
    EXPECT_EQ(lives, m_gl.uploads[21]);
    EXPECT_EQ(8, m_gl.uploadRects[21].bottom);
    EXPECT_EQ(positions, m_gl.uploads[22]);
    EXPECT_NE(-1, m_movement->m_nInitialTextureId);
    EXPECT_NE(-1, m_movement->m_nextPositions.framebuffer);
    EXPECT_NE(-1, m_movement->m_lifetimeTarget.framebuffer);

    ASSERT_NE(nullptr, m_movement->m_pVertices);
    const float* v = m_movement->m_pVertices + 4 * (3 * 2048 + 1024);
    EXPECT_EQ(0.0f, v[0]);
    EXPECT_EQ(0.5f, v[2]);
    EXPECT_EQ(3.0f / 16.0f, v[3]);

    std::srand(11);
    m_movement->UpdateParticlesBuffer(lo, hi);
    EXPECT_EQ(23u, m_gl.uploads.size()) << "an unchanged box uploads nothing";
    const int first = std::rand();
    std::srand(11);
    EXPECT_EQ(std::rand(), first) << "and draws no random number";

    // A new box refills only the initial buffer: every buffer exists already.
    m_movement->UpdateParticlesBuffer(lo, pz::Vec2<int>(200, 800));
    EXPECT_EQ(24u, m_gl.uploads.size());
}

TEST_F(ParticleMovementTest, TrailAlphas)
{
    struct Case {
        int index;
        std::vector<int> alphas;
    };
    const std::vector<Case> cases = {
        {5, {400, 425, 450, 475, 500, 500, 50, 75, 100, 125, 150, 175, 200, 225, 250, 275, 300, 325, 350, 375}},
        {0, {500, 50, 75, 100, 125, 150, 175, 200, 225, 250, 275, 300, 325, 350, 375, 400, 425, 450, 475, 500}},
    };
    std::vector<int> initial;
    for (const auto& r : m_movement->m_history)
        initial.push_back(r.alpha);
    EXPECT_EQ(500, initial[0]);
    EXPECT_EQ(25, initial[19]);
    for (const Case& c : cases) {
        m_movement->RecalcAlpha(c.index);
        std::vector<int> got;
        for (const auto& r : m_movement->m_history)
            got.push_back(r.alpha);
        EXPECT_EQ(c.alphas, got) << c.index;
    }
}

TEST_F(ParticleMovementTest, RingSnapshotsAtFourStepsAndRestartsAt79)
{
    m_movement->UpdateParticlesBuffer(pz::Vec2<int>(0, 0), pz::Vec2<int>(1000, 1000));
    ParticleMovement& m = *m_movement;
    int& counter = ParticleMovement::UsePreviousBuffer();
    counter = 78;
    const int current = m.m_currentPositions.texture, next = m.m_nextPositions.texture;
    const int record0 = m.m_history[0].texture, record1 = m.m_history[1].texture;

    m.RotateBuffers();
    EXPECT_EQ(0, counter);
    EXPECT_EQ(next, m.m_currentPositions.texture) << "this frame's result moves on";
    EXPECT_EQ(current, m.m_history[0].texture) << "this frame's input becomes the trail";
    EXPECT_EQ(record0, m.m_nextPositions.texture) << "the old record is the next target";
    EXPECT_EQ(500, m.m_history[0].alpha);
    EXPECT_EQ(500, m.m_history[19].alpha);
    EXPECT_EQ(50, m.m_history[1].alpha);

    for (int i = 0; i < 3; ++i) {
        const int c = m.m_currentPositions.texture, n = m.m_nextPositions.texture;
        m.RotateBuffers();
        EXPECT_EQ(n, m.m_currentPositions.texture);
        EXPECT_EQ(c, m.m_nextPositions.texture);
    }
    EXPECT_EQ(record1, m.m_history[1].texture);
    m.RotateBuffers();
    EXPECT_EQ(4, counter);
    EXPECT_EQ(record1, m.m_nextPositions.texture) << "the next snapshot goes to record 1";
    EXPECT_EQ(500, m.m_history[1].alpha);
    counter = 0;
}

TEST_F(ParticleMovementTest, DestructionGivesEveryBufferBack)
{
    m_movement->UpdateParticlesBuffer(pz::Vec2<int>(0, 0), pz::Vec2<int>(1000, 1000));
    EXPECT_EQ(25u, Locked()) << "24 framebuffers and the initial texture";
    m_movement.reset();
    EXPECT_EQ(0u, Locked());
}

} // namespace ParticleMovement_test
} // namespace
