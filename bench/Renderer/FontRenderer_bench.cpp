// Labels per second: a frame of 1,000 labels of 20 characters through the GPU text renderer's
// anchored DrawString (warm: fonts loaded and selected, widths known, as the label placement
// draws them) over the OpenGL back end, against Qt Quick Text items with NativeRendering on the
// same DejaVu Sans file in Qt Quick's scene graph. Under llvmpipe in an OpenGL ES context; each
// frame ends with glFinish. Runs under Xvfb (xvfb-run -a).
//
// The Text items are hosted by QQuickRenderControl rather than a shown QQuickView: both drive
// the same scene graph renderer (polish, sync, the batch renderer drawing the glyph nodes from
// Qt's native glyph cache), and render control lets that frame go into a framebuffer object of
// the bench context, as ours does. A view would add to the peer alone what is no text drawing:
// the swap, which under Xvfb copies the whole window through the X server, and the render
// loop's pacing. So both sides time the drawing of one frame and nothing else.
//
// Under llvmpipe most of our frame (about 60 %) is the rasteriser's JIT-compiled fragment code;
// the text drawing, glyph look-ups and batching are a few percent of it.
#include "support/LabelBench.h"

#include <benchmark/benchmark.h>

#include <cstdio>
#include <string>

namespace {

constexpr int kWidth = 1000;
constexpr int kHeight = 800;
constexpr int kLabels = 1000;
constexpr int kFontSize = 14;

// "Label 0042 abcdefghi": 20 characters each.
std::u16string LabelText(int i)
{
    char text[32];
    std::snprintf(text, sizeof(text), "Label %04d abcdefghi", i);
    return std::u16string(text, text + 20);
}

// Baseline origins: 5 columns of 200 pixels, 200 rows 4 pixels apart.
float LabelX(int i) { return float((i % 5) * 200); }
float LabelY(int i) { return float(14 + (i / 5) * 4); }

void SetPerLabel(benchmark::State& state)
{
    state.counters["labels"] = benchmark::Counter(kLabels, benchmark::Counter::kIsIterationInvariantRate);
}

void Ours(benchmark::State& state)
{
    qorbench::LabelFrames frames;
    if (!frames.Make(state, kWidth, kHeight, kFontSize))
        return;
    for (int i = 0; i < kLabels; ++i)
        frames.Add(LabelText(i), LabelX(i), LabelY(i));
    for (auto _ : state)
        frames.DrawFrame();
    SetPerLabel(state);
}

void QtQuick(benchmark::State& state)
{
    if (qorbench::RunQuickLabels(state, kWidth, kHeight, kLabels, kFontSize,
                                 "x: (index % 5) * 200; y: 14 + Math.floor(index / 5) * 4 - baselineOffset",
                                 "\"Label \" + (\"000\" + index).slice(-4) + \" abcdefghi\""))
        SetPerLabel(state);
}

void RegisterAll()
{
    if (!qorbench::MakeGLBenchContextCurrent())
        return;
    // One workload name for the pair, so that the ratio line carries the caveat too.
    const std::string workload = "/1000 labels";
    benchmark::RegisterBenchmark(("FontRenderer/llvmpipe/qtquick" + workload).c_str(), QtQuick)
        ->Unit(benchmark::kMillisecond);
    benchmark::RegisterBenchmark(("FontRenderer/llvmpipe/renderer" + workload).c_str(), Ours)
        ->Unit(benchmark::kMillisecond);
}

} // namespace

int main(int argc, char** argv)
{
    return qorbench::RunWithGLES(argc, argv, "qtquick", "renderer", RegisterAll);
}
