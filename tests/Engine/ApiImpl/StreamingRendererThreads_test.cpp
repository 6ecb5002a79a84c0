/*
 * Records lines on one thread while another replays them, and checks that no command is lost,
 * repeated or parted from its colour. The recording thread stores the colour value in the line's
 * start x as well, so the fake renderer can compare the two at replay without sharing anything
 * else with the recorder.
 */
#include "support/FakeRenderer.h"
#include "support/PlatformFixture.h"
#include <Engine/ApiImpl/StreamingRenderer.h>

#include <atomic>
#include <cstring>
#include <thread>

#include <gtest/gtest.h>

namespace {
namespace StreamingRendererThreads_test {

using qorImpl::CStreamingRenderer;

// Counts the lines drawn and checks that each comes with the colour recorded beside it: the
// line's start x carries that colour's value.
class LineCheckingRenderer : public qortest::FakeRenderer {
public:
    void SetColor(renderer::TColor c) override { m_color = c.value; }
    void DrawLines(const renderer::IPackedPolygon& p) override
    {
        float start[2];
        std::memcpy(start, p.vertices, sizeof start);
        ++lines;
        // The comparison is exact because the recorded colours stay below 1000, which a float
        // holds without rounding.
        if (uint32(start[0]) != m_color)
            ++mismatched;
    }
    using qortest::FakeRenderer::LoadTexture;
    uint32 LoadTexture(const TTextureParam&, const void**) override { return ++textures; }
    bool DeleteTexture(uint32) override { return ++deleted, true; }

    int lines = 0, mismatched = 0;
    uint32 textures = 0, deleted = 0;

private:
    uint32 m_color = 0;
};

class StreamingRendererThreadsTest : public qortest::PlatformTest {};

TEST_F(StreamingRendererThreadsTest, RecordingOnTheApiThreadAndReplayOnTheRenderThreadLoseNothing)
{
    LineCheckingRenderer gl;
    CStreamingRenderer stream(&gl);
    constexpr int kLines = 20000;
    std::atomic<bool> recorded{false};
    std::thread api([&] {
        const unsigned char px[4] = {1, 2, 3, 4};
        for (int i = 0; i < kLines; ++i) {
            const uint32 colour = uint32(i % 1000);
            const CStreamingRenderer::TVertex start{float(colour), 0.0f}, end{1.0f, 1.0f};
            stream.DrawLine(qorImpl::TSState{colour, 0xFFFFFFFF, 1.0f}, start, end);
            // Every hundredth line also creates and deletes a texture, which makes 200 of each for
            // 20000 lines.
            if (i % 100 == 0)
                stream.DeleteTexture(stream.CreateTexture(px, 1, 1, CStreamingRenderer::TColorFormat(0x4200)));
        }
        recorded = true;
    });
    std::thread render([&] {
        // The flag may turn true after a replay has begun, so the call after the loop is needed to
        // fetch what was recorded last.
        while (!recorded)
            stream.ExecuteCommands();
        stream.ExecuteCommands();
    });
    api.join();
    render.join();
    // The counters need no lock: the render thread alone changes them, and it has been joined.
    EXPECT_EQ(gl.lines, kLines);
    EXPECT_EQ(gl.mismatched, 0);
    EXPECT_EQ(gl.textures, uint32(kLines / 100));
    EXPECT_EQ(gl.deleted, gl.textures);
}

} // namespace StreamingRendererThreads_test
} // namespace
