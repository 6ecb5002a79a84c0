// Glyphs per second in a frame of 10,000 labels of 20 characters (200,000 glyphs) through the GPU
// text renderer's anchored DrawString over the OpenGL back end, under llvmpipe in an OpenGL ES
// context, each frame ending with glFinish:
// - cold frame: the glyph cache and the atlas emptied before every frame, so each distinct glyph
//   (21 of them) is rendered and uploaded again and the other 199,979 are cache hits; its cold
//   work is the difference to the warm frame, shown on its own as
// - cold glyphs: the frame's distinct glyphs rendered and uploaded into the emptied atlas and cache,
//   per glyph; the peer is the floor of rasterising those glyphs with FreeType alone (FT_Load_Glyph
//   and FT_Render_Glyph, no GL);
// - warm: every glyph cached; the peer is Qt Quick Text items with NativeRendering on the same
//   DejaVu Sans file in Qt Quick's scene graph through QQuickRenderControl.
// Runs under Xvfb (xvfb-run -a).
#include "support/LabelBench.h"

#include <benchmark/benchmark.h>

#include <algorithm>
#include <cstdio>
#include <string>
#include <vector>

namespace {

using namespace renderer;

constexpr int kWidth = 1000;
constexpr int kHeight = 800;
constexpr int kLabels = 10000;
constexpr int kLabelLength = 20;
constexpr int kFontSize = 14;
constexpr int kColumns = 8;

// "Label 00042 abcdefgh": the number in five digits, 20 characters each.
std::u16string LabelText(int i)
{
    char text[32];
    std::snprintf(text, sizeof(text), "Label %05d abcdefgh", i);
    return std::u16string(text, text + kLabelLength);
}

// Baseline origins: 8 columns of 125 pixels, 1,250 rows 0.625 pixel apart.
float LabelX(int i) { return float((i % kColumns) * 125); }
float LabelY(int i) { return 14.0f + float(i / kColumns) * 0.625f; }

void SetPerGlyph(benchmark::State& state, double glyphs = double(kLabels) * kLabelLength)
{
    state.counters["glyphs"] = benchmark::Counter(glyphs, benchmark::Counter::kIsIterationInvariantRate);
}

// The frame's distinct characters, which a cold frame renders and uploads once each.
std::vector<char16_t> DistinctCharacters()
{
    std::vector<char16_t> chars;
    for (int i = 0; i < kLabels; ++i)
        for (char16_t c : LabelText(i))
            if (std::find(chars.begin(), chars.end(), c) == chars.end())
                chars.push_back(c);
    return chars;
}

enum class TRun { ColdFrame, WarmFrame, ColdGlyphs };

void Ours(benchmark::State& state, TRun run)
{
    qorbench::LabelFrames frames;
    if (!frames.Make(state, kWidth, kHeight, kFontSize))
        return;
    CFontRenderer::CFontRendererInternal* internal = &frames.Internal();
    for (int i = 0; i < kLabels; ++i)
        frames.Add(LabelText(i), LabelX(i), LabelY(i));
    QOpenGLFunctions* gl = qorbench::GLBenchTarget::TheGL()->functions();
    frames.DrawFrame(); // the atlas texture made, the glyphs cached
    if (run == TRun::ColdGlyphs) {
        const std::vector<char16_t> chars = DistinctCharacters();
        pz::FontRenderer::PCachedFont* font = nullptr;
        if (!internal->pz::FontRenderer::SetFont(font, kFontSize, pz::FontRenderer::fsRegular)) {
            state.SkipWithError("no font");
            return;
        }
        for (auto _ : state) {
            internal->ResetAtlasCache();
            for (char16_t c : chars) {
                pz::Envelope<float> rect;
                bool cached = false;
                CFontRenderer::CFontRendererInternal::TextureCacheData* entry = nullptr;
                benchmark::DoNotOptimize(internal->GetCharTexture(font, c, rect, cached, entry, false, false));
            }
            gl->glFinish();
        }
        SetPerGlyph(state, double(chars.size()));
    } else {
        for (auto _ : state) {
            if (run == TRun::ColdFrame)
                internal->ResetAtlasCache();
            frames.DrawFrame();
        }
        SetPerGlyph(state);
    }
}

void FreeTypeFloor(benchmark::State& state)
{
    FT_Library library = nullptr;
    FT_Face face = nullptr;
    if (FT_Init_FreeType(&library) != 0 || FT_New_Face(library, qortest::kFontFixtureFiles[0][1], 0, &face) != 0) {
        state.SkipWithError("no FreeType face");
        return;
    }
    FT_Set_Pixel_Sizes(face, 0, kFontSize);
    std::vector<FT_UInt> glyphs;
    for (char16_t c : DistinctCharacters())
        glyphs.push_back(FT_Get_Char_Index(face, c));
    for (auto _ : state) {
        unsigned long ink = 0;
        for (FT_UInt g : glyphs)
            if (FT_Load_Glyph(face, g, FT_LOAD_DEFAULT) == 0 && FT_Render_Glyph(face->glyph, FT_RENDER_MODE_NORMAL) == 0)
                ink += face->glyph->bitmap.rows;
        benchmark::DoNotOptimize(ink);
    }
    SetPerGlyph(state, double(glyphs.size()));
    FT_Done_Face(face);
    FT_Done_FreeType(library);
}

void QtQuick(benchmark::State& state)
{
    if (qorbench::RunQuickLabels(
            state, kWidth, kHeight, kLabels, kFontSize,
            QString("x: (index % %1) * 125; y: 14 + Math.floor(index / %1) * 0.625 - baselineOffset").arg(kColumns),
            "\"Label \" + (\"0000\" + index).slice(-5) + \" abcdefgh\""))
        SetPerGlyph(state);
}

void RegisterAll()
{
    if (!qorbench::MakeGLBenchContextCurrent())
        return;
    benchmark::RegisterBenchmark("GlyphCache/llvmpipe/freetype/cold glyphs", FreeTypeFloor)->Unit(benchmark::kMicrosecond);
    benchmark::RegisterBenchmark("GlyphCache/llvmpipe/renderer/cold glyphs", Ours, TRun::ColdGlyphs)
        ->Unit(benchmark::kMicrosecond);
    benchmark::RegisterBenchmark("GlyphCache/llvmpipe/renderer/cold frame", Ours, TRun::ColdFrame)
        ->Unit(benchmark::kMillisecond);
    benchmark::RegisterBenchmark("GlyphCache/llvmpipe/qtquick/warm frame", QtQuick)->Unit(benchmark::kMillisecond);
    benchmark::RegisterBenchmark("GlyphCache/llvmpipe/renderer/warm frame", Ours, TRun::WarmFrame)
        ->Unit(benchmark::kMillisecond);
}

} // namespace

int main(int argc, char** argv)
{
    return qorbench::RunWithGLES(argc, argv, "freetype,qtquick", "renderer", RegisterAll);
}
