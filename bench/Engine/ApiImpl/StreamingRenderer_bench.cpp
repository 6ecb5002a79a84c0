// One frame of 10,000 lines and 1,000 texts: recorded into the streaming renderer and replayed
// over a renderer that draws nothing, against Dear ImGui's ImDrawList building the same
// primitives into its vertex and index buffers. The replay's text renderer has the installed
// faces and an atlas that keeps nothing, so each text is shaped and its glyph quads built, as
// ImDrawList does from its baked font; only the GPU upload and the drawing are left out on both
// sides. Reports ns per command and allocations per frame (the platform heap's requests for
// ours, ImGui's allocator calls for the peer).
#include "support/BenchMain.h"
#include "support/FakeRenderer.h"
#include "support/RendererFonts.h"

#include <Engine/ApiImpl/StreamingRenderer.h>
#include <Renderer/ITextureAtlas.h>
#include <Platform/Alloc/MemMgr.h>

#include <benchmark/benchmark.h>
#include <imgui/imgui.h>
#include <imgui/imgui_internal.h>

#include <cstdlib>

namespace {

constexpr int kLines = 10000;
constexpr int kTexts = 1000;

uint64_t g_imguiAllocs = 0;
void* CountingAlloc(size_t size, void*)
{
    ++g_imguiAllocs;
    return std::malloc(size);
}
void CountingFree(void* p, void*) { std::free(p); }

// range(0) 1: texts as well as lines.
int Texts(const benchmark::State& state) { return state.range(0) ? kTexts : 0; }

void SetCounters(benchmark::State& state, double allocations)
{
    state.counters["ns_per_cmd"] = benchmark::Counter(double(kLines + Texts(state)) * 1e-9,
                                                      benchmark::Counter::kIsIterationInvariantRate |
                                                          benchmark::Counter::kInvert);
    state.counters["allocs_per_frame"] = benchmark::Counter(allocations / double(state.iterations()));
}

void FrameImDrawList(benchmark::State& state)
{
    ImGui::SetAllocatorFunctions(&CountingAlloc, &CountingFree);
    ImGuiContext* context = ImGui::CreateContext();
    ImGuiIO& io = ImGui::GetIO();
    unsigned char* pixels = nullptr;
    int w = 0, h = 0;
    io.Fonts->GetTexDataAsAlpha8(&pixels, &w, &h);
    ImFont* font = io.Fonts->Fonts[0];
    ImDrawListSharedData* shared = ImGui::GetDrawListSharedData();
    shared->Font = font;
    shared->FontSize = 13.0f;
    shared->TexUvWhitePixel = io.Fonts->TexUvWhitePixel;
    ImDrawList list(shared);
    const auto frame = [&] {
        list._ResetForNewFrame();
        list.PushClipRect(ImVec2(0, 0), ImVec2(4096, 4096));
        list.PushTextureID(io.Fonts->TexID);
        for (int i = 0; i < kLines; ++i)
            list.AddLine(ImVec2(float(i % 800), 0), ImVec2(float(i % 600), 400), IM_COL32(255, i & 255, 0, 255), 2.0f);
        for (int i = 0; i < Texts(state); ++i)
            list.AddText(font, 13.0f, ImVec2(float(i % 700), float(i % 500)), IM_COL32_WHITE, "Label 42");
        benchmark::DoNotOptimize(list.VtxBuffer.Data);
    };
    frame();
    g_imguiAllocs = 0;
    for (auto _ : state)
        frame();
    SetCounters(state, double(g_imguiAllocs));
    ImGui::DestroyContext(context);
}

// Places every glyph at the same texels: the glyph cache keeps them, so a warm frame adds none.
class NullAtlas : public renderer::ITextureAtlas {
public:
    bool Construct(TColorFormat format, uint32, uint32) override
    {
        m_format = format;
        return true;
    }
    void Release() override { delete this; }
    bool AddTexture(const TTextureData&, pz::Envelope<float>& texCoords, bool& reset, bool) override
    {
        reset = false;
        texCoords = pz::Envelope<float>(0.0f, 0.0f, 0.01f, 0.01f, false);
        return true;
    }
    void Reset() override {}
    TColorFormat GetColorFormat() const override { return m_format; }
    uint32 GetWidth() const override { return 1024; }
    uint32 GetHeight() const override { return 1024; }
    uint32 GetTextureId() const override { return 1; }
    void SetActive() override {}

private:
    TColorFormat m_format = TColorFormat(0);
};

class AtlasRenderer : public qortest::FakeRenderer {
public:
    bool Produce(renderer::ITextureAtlas*& atlas) override
    {
        atlas = new NullAtlas();
        return atlas != nullptr;
    }
};

void FrameStreamingRenderer(benchmark::State& state)
{
    qortest::RendererFontFolder fonts;
    if (!fonts.Install()) {
        state.SkipWithError("no fonts");
        return;
    }
    AtlasRenderer gl;
    qorImpl::CStreamingRenderer stream(&gl);
    if (stream.GetTextAscent(renderer::IFontRenderer::TTextState()) <= 0) {
        state.SkipWithError("no text renderer");
        return;
    }
    renderer::IFontRenderer::TTextState text;
    text.m_fontSize = 13;
    const pz::StringW label(u"Label 42");
    const auto frame = [&] {
        for (int i = 0; i < kLines; ++i)
            stream.DrawLine(qorImpl::TSState{0xff0000ffu | uint32(i & 255) << 8, 0xFFFFFFFF, 2.0f},
                            {float(i % 800), 0}, {float(i % 600), 400});
        for (int i = 0; i < Texts(state); ++i)
            stream.DrawText(text, label, {float(i % 700), float(i % 500)});
        stream.ExecuteCommands();
    };
    frame();
    frame();
    pz::MemMgr::PFaultPlan countOnly;
    countOnly.skip = ~0ull;
    pz::MemMgr::SetFaultPlan(&countOnly);
    for (auto _ : state)
        frame();
    const double requests = double(pz::MemMgr::GetRequestCount());
    pz::MemMgr::SetFaultPlan(nullptr);
    SetCounters(state, requests);
}

} // namespace

int main(int argc, char** argv)
{
    return qorbench::RunWithPlatform(argc, argv, "ImDrawList", "StreamingRenderer", [] {
        // 0: 10,000 lines; 1: and 1,000 texts.
        benchmark::RegisterBenchmark("frame/ImDrawList", &FrameImDrawList)->Arg(0)->Arg(1)->Unit(benchmark::kMicrosecond);
        benchmark::RegisterBenchmark("frame/StreamingRenderer", &FrameStreamingRenderer)
            ->Arg(0)
            ->Arg(1)
            ->Unit(benchmark::kMicrosecond);
    });
}
