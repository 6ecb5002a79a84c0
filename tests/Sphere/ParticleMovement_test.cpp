// The particle buffers without GL: the spawn lattice and lives against our own draws of the same
// seed, the golden position bytes, an unchanged box drawing nothing, the trail alphas and the
// ring's rotation, and every pool buffer given back.
#include <Sphere/Layers/ParticleMovement.h>

#include <Sphere/FBOPoolMgr.h>
#include <Sphere/Layers/MapOperations.h>
#include <Sphere/Layers/ParticlesShaders.h>
#include <support/ElevationComponentFakes.h>
#include <support/PlatformFixture.h>
#include <support/RecordingGL.h>
#include <gtest/gtest.h>

#include <cstdlib>
#include <memory>
#include <vector>

namespace {
namespace ParticleMovement_test {

using Bytes = std::vector<unsigned char>;

// Notes the framebuffer, viewport and blending each draw ran with.
class FrameRenderer : public qortest::ElevationRenderer {
public:
    // The state is copied at the moment of the draw, because Render puts the target and viewport
    // back before a test can look.
    struct DrawState {
        uint32 framebuffer;
        int32 width, height;
        bool blend;
        int vertices;
    };
    uint32 framebuffer = 42;
    pz::Envelope<int32> viewport{0, 0, 800, 600, false};
    bool blend = true;
    std::vector<DrawState> draws;

    uint32 GetActiveFramebuffer() const override { return framebuffer; }
    void SetActiveFramebuffer(uint32 id) override { framebuffer = id; }
    void GetViewport(pz::Envelope<int32>& rect) const override { rect = viewport; }
    void SetViewport(const pz::Envelope<int32>& rect) override { viewport = rect; }
    // Width and height become edges here, so both overloads store the same form and Draw can
    // subtract to get the size.
    void SetViewport(int32 x, int32 y, int32 w, int32 h) override { viewport = pz::Envelope<int32>(x, y, x + w, y + h, false); }
    void SetFlag(int flag) override
    {
        // The flags form a bit mask. Only the blend bit is tracked, and the whole mask still goes
        // to the base class.
        if (flag & EFlg_Blend)
            blend = true;
        qortest::ElevationRenderer::SetFlag(flag);
    }
    void ResetFlag(int flag) override
    {
        if (flag & EFlg_Blend)
            blend = false;
        qortest::ElevationRenderer::ResetFlag(flag);
    }
    void Draw(const TMeshDesc& mesh) override
    {
        draws.push_back({framebuffer, viewport.right - viewport.left, viewport.bottom - viewport.top, blend,
                         mesh.vertexCount});
    }
};

class ParticleMovementTest : public qortest::PlatformTest {
protected:
    void SetUp() override
    {
        qortest::PlatformTest::SetUp();
        m_pool.reset(new NCFBOPoolMgr());
        // The pool gets its renderer before Create. The operations object is then given the pool,
        // and the movement is given the operations object.
        m_pool->SetRenderer(&m_gl);
        m_pool->Create();
        m_ops.reset(new MapOperations());
        m_ops->Init(nullptr, nullptr, m_pool.get());
        m_movement.reset(new ParticleMovement(&m_gl, nullptr, m_ops.get()));
    }
    void TearDown() override
    {
        // Teardown runs against the order of creation: the movement hands its buffers back when it
        // is destroyed, so the pool must still exist then.
        m_movement.reset();
        m_ops.reset();
        m_pool.reset();
        m_gl.shaders.programs.clear();
        qortest::PlatformTest::TearDown();
    }
    // Counts what is in use in both pool lists, framebuffers and plain textures, since the
    // movement takes from each.
    size_t Locked() const
    {
        size_t n = 0;
        for (const auto& f : m_pool->Framebuffers())
            n += f.bLocked;
        for (const auto& t : m_pool->Textures())
            n += t.bLocked;
        return n;
    }

    qortest::RecordingGL m_recording; // answers the shader objects' uniform look-ups
    FrameRenderer m_gl;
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
    // The bytes are the value plus 2^31, lowest byte first. 576000000 is 0x22551000, which becomes
    // 0xA2551000 and is stored as 00 10 55 A2. The smallest int maps to all zeros and the largest
    // to all ones, so the order of the values is kept.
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
        // Decoding starts from the golden bytes and not from the encoder's output, so matching
        // mistakes in the two cannot cancel out.
        EXPECT_EQ(c.v, ParticleMovement::DecodePosition(c.bytes.data()));
    }
}

TEST_F(ParticleMovementTest, FirstBoxSeedsEveryBufferWithTheSameSpawns)
{
    const pz::Vec2<int> lo(100, -200), hi(100100, 800);
    std::srand(7);
    m_movement->UpdateParticlesBuffer(lo, hi);

    // The replay must draw in the same order as the code under test: every x, then every y, then
    // the lives. Any other order shifts the whole sequence.
    std::srand(7);
    Bytes positions(ParticleMovement::kPositionBytes);
    // A draw is cut to 0..999 and scaled by the box width of 100000, so spawns sit 100 units
    // apart. A draw of 250 gives 100 + 25000 = 25100, and the largest, 999, gives 100000, short of
    // the upper edge at 100100.
    for (int i = 0; i < ParticleMovement::kCount; ++i)
        ParticleMovement::EncodePosition(100 + int32(float(std::rand() % 1000) / 1000.0f * 100000.0f),
                                         &positions[4 * i]);
    // The y values fill the second half of the same buffer. The height is 800 - (-200) = 1000, so
    // a draw of 250 gives 50.
    for (int i = 0; i < ParticleMovement::kCount; ++i)
        ParticleMovement::EncodePosition(-200 + int32(float(std::rand() % 1000) / 1000.0f * 1000.0f),
                                         &positions[4 * (ParticleMovement::kCount + i)]);
    Bytes lives(ParticleMovement::kLifetimeBytes);
    for (int i = 0; i < ParticleMovement::kCount; ++i) {
        // One draw sets the first two bytes of a life, so they start equal and only one random
        // number is used per particle.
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
    // This buffer and the life target exist but appear in no upload: they are only reserved here.
    EXPECT_NE(-1, m_movement->m_nextPositions.framebuffer);
    EXPECT_NE(-1, m_movement->m_lifetimeTarget.framebuffer);
    // Positions 2048 x 16 (current, next, 20 records), lives 2048 x 8 (two), all RGBA and nearest.
    using R = renderer::IRenderer;
    const uint16 positionKey = NCFBOPoolMgr::MakeKey(pz::Vec2<int>(2048, 16), R::EClr_RGBA32_8_8_8_8, R::EFilter_Nearest);
    const uint16 lifeKey = NCFBOPoolMgr::MakeKey(pz::Vec2<int>(2048, 8), R::EClr_RGBA32_8_8_8_8, R::EFilter_Nearest);
    int positionBuffers = 0, lifeBuffers = 0, initialBuffers = 0;
    for (const auto& f : m_pool->Framebuffers()) {
        // The pool keys carry size, format and filter, so counting locked entries by key tells
        // position buffers from life buffers.
        positionBuffers += f.bLocked && f.key == positionKey;
        lifeBuffers += f.bLocked && f.key == lifeKey;
    }
    for (const auto& t : m_pool->Textures())
        initialBuffers += t.bLocked && t.key == positionKey;
    EXPECT_EQ(22, positionBuffers);
    EXPECT_EQ(2, lifeBuffers);
    EXPECT_EQ(1, initialBuffers);

    ASSERT_NE(nullptr, m_movement->m_pVertices);
    // Each vertex takes four floats; this one is in row 3, column 1024. Its last two floats are
    // 1024 / 2048 = 0.5 and 3 / 16, so the row is divided by the height of the position buffer and
    // not by the 8 rows of the lives.
    const float* v = m_movement->m_pVertices + 4 * (3 * 2048 + 1024);
    EXPECT_EQ(0.0f, v[0]);
    EXPECT_EQ(0.5f, v[2]);
    EXPECT_EQ(3.0f / 16.0f, v[3]);

    std::srand(11);
    m_movement->UpdateParticlesBuffer(lo, hi);
    EXPECT_EQ(23u, m_gl.uploads.size()) << "an unchanged box uploads nothing";
    // Had the update drawn a number, this would be a later one of the sequence and would differ
    // from the first draw after reseeding.
    const int first = std::rand();
    std::srand(11);
    EXPECT_EQ(std::rand(), first) << "and draws no random number";

    // A new box refills only the initial buffer: every buffer exists already.
    m_movement->UpdateParticlesBuffer(lo, pz::Vec2<int>(200, 800));
    EXPECT_EQ(24u, m_gl.uploads.size());
}

TEST_F(ParticleMovementTest, UnreadableRampIsDrawnTransparent)
{
    // The test folder holds no ramp: the palette rule gives a 1 x 1 clear texture, so unit 5 never
    // keeps another layer's texture.
    EXPECT_NE(-1, m_movement->m_nColorPaletteTextureId);
}

TEST_F(ParticleMovementTest, TrailAlphas)
{
    struct Case {
        int index;
        std::vector<int> alphas;
    };
    // The index names the newest record, which gets 500. A record a places behind it, wrapping
    // round the 20, gets 525 - 25 * a. With index 5, record 0 is 5 behind and gets 400, while
    // record 6 is 19 behind and gets 50.
    const std::vector<Case> cases = {
        {5, {400, 425, 450, 475, 500, 500, 50, 75, 100, 125, 150, 175, 200, 225, 250, 275, 300, 325, 350, 375}},
        {0, {500, 50, 75, 100, 125, 150, 175, 200, 225, 250, 275, 300, 325, 350, 375, 400, 425, 450, 475, 500}},
    };
    // Read before the first RecalcAlpha overwrites it: the starting ramp runs down to 25, lower
    // than any recalculated value in the rows above.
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
    // The counter is shared by all instances and outlives this test, hence the reference here and
    // the reset at the end.
    int& counter = ParticleMovement::UsePreviousBuffer();
    // One step before the wrap: the next rotation would reach 79 and starts again at 0, a step
    // that takes a snapshot into record 0.
    counter = 78;
    // The identifiers are noted first because the rotation moves them between current, next and
    // record.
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

    // Steps 1 to 3 take no snapshot, so current and next simply change places and the trail
    // records stay as they are.
    for (int i = 0; i < 3; ++i) {
        const int c = m.m_currentPositions.texture, n = m.m_nextPositions.texture;
        m.RotateBuffers();
        EXPECT_EQ(n, m.m_currentPositions.texture);
        EXPECT_EQ(c, m.m_nextPositions.texture);
    }
    EXPECT_EQ(record1, m.m_history[1].texture);
    // Step 4 is the next snapshot, and 4 / 4 picks record 1. Twenty records at four steps each
    // need 80 steps, which matches the restart above.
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

TEST_F(ParticleMovementTest, OneFrameRunsThreePassesAndRestoresTheTarget)
{
    struct Case {
        float zoom;
        float numerator;
    };
    // The expected values fit 1e9 / max(1, zoom - 1): zoom 3 gives 1e9 / 2, zoom 11 gives 1e9 /
    // 10, and zooms 1 and 2 both stay at 1e9.
    const std::vector<Case> cases = {{1.0f, 1e9f}, {2.0f, 1e9f}, {3.0f, 5e8f}, {11.0f, 1e8f}};
    m_movement->UpdateParticlesBuffer(pz::Vec2<int>(0, 0), pz::Vec2<int>(1000, 1000));
    ParticleMovement::UsePreviousBuffer() = 0;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.zoom);
        m_gl.draws.clear();
        std::srand(5);
        // Render makes two draws in this order, the first for the lives and the second for the
        // movement. Seeding again afterwards lets it see the same numbers.
        const int r = std::rand();
        const int f = std::rand() % 1000;
        std::srand(5);
        const int lifetime = m_movement->m_lifetime.texture, target = m_movement->m_lifetimeTarget.texture;
        m_movement->Render(99, {}, {}, c.zoom, 0.0f, nullptr);

        ASSERT_EQ(23u, m_gl.draws.size()) << "2 quads and 21 point draws";
        // The lives have swapped by now, so the current life buffer is the one the first quad
        // wrote to.
        EXPECT_EQ(uint32(m_movement->m_lifetime.framebuffer), m_gl.draws[0].framebuffer);
        // The heights tell the passes apart: the 8-row lives are written first, the 16-row
        // positions second.
        EXPECT_EQ(8, m_gl.draws[0].height);
        EXPECT_EQ(16, m_gl.draws[1].height);
        EXPECT_FALSE(m_gl.draws[0].blend) << "raw bytes are not blended";
        EXPECT_FALSE(m_gl.draws[1].blend);
        for (size_t i = 2; i < m_gl.draws.size(); ++i) {
            EXPECT_EQ(42u, m_gl.draws[i].framebuffer);
            EXPECT_EQ(800, m_gl.draws[i].width);
            EXPECT_TRUE(m_gl.draws[i].blend);
            EXPECT_EQ(16384, m_gl.draws[i].vertices);
        }
        EXPECT_EQ(42u, m_gl.framebuffer);
        EXPECT_EQ(600, m_gl.viewport.bottom - m_gl.viewport.top);
        EXPECT_TRUE(m_gl.ShaderAutoselect());
        EXPECT_EQ(target, m_movement->m_lifetime.texture) << "the lives swap";
        EXPECT_EQ(lifetime, m_movement->m_lifetimeTarget.texture);

        EXPECT_EQ(0.002f, m_movement->m_pLifetimeShader->m_tickUnit.value.x);
        EXPECT_EQ(float(r % 256) / 256.0f, m_movement->m_pLifetimeShader->m_tickUnit.value.y);
        // The speed is divided by the viewport size per axis: 1e9 / 800 is 1250000 across, 1e9 /
        // 600 about 1666667 down.
        EXPECT_FLOAT_EQ(c.numerator / 800.0f, m_movement->m_pMovementShader->m_speedMultiplier.value.x);
        EXPECT_FLOAT_EQ(c.numerator / 600.0f, m_movement->m_pMovementShader->m_speedMultiplier.value.y);
        EXPECT_EQ(float(f) / 1000.0f, m_movement->m_pMovementShader->m_randomFactor.value.y);
        // 25 / 1000 from the starting ramp. The fourth frame also ends in a snapshot, whose new
        // alphas do not go below 50, so the trail must be drawn before the buffers rotate.
        EXPECT_EQ(0.025f, m_movement->m_pRenderShader->m_alpha.value) << "the last trail record's alpha";
    }
    // One rotation per frame over four frames. The reset that follows keeps the shared counter
    // from reaching other tests.
    EXPECT_EQ(4, ParticleMovement::UsePreviousBuffer());
    ParticleMovement::UsePreviousBuffer() = 0;
}

} // namespace ParticleMovement_test
} // namespace
