// One style change from bytes through the map view, against the I/O floor of getting the same
// bytes at all. Ours: SetMapStyle of a 1 MB style from the style writer on a view whose host makes
// GL work wait for the render thread, so that the call copies the bytes into its queued
// repetition; then the screen's next Render on a render thread of its own runs that repetition
// (make current, BeginApplyMapStyle, a scene view that loads nothing, EndApplyMapStyle, the
// notice). The peer: QFile reads the style file whole into a QByteArray and the bytes are copied
// once more (Qt 5 Core). Both are ms per change; renderer and host draw nothing.
#include "support/BenchMain.h"
#include "support/DefaultApiCamera.h"
#include "support/RecordingGLHost.h"
#include "support/MapViewBench.h"

#include <API/Canvas.h>
#include <Engine/ApiImpl/CameraImpl.h>
#include <Engine/ApiImpl/DataBufferImpl.h>
#include <Engine/ApiImpl/MapViewImpl.h>
#include <Engine/ApiImpl/SDKImpl.h>
#include <Engine/ApiImpl/ScreenImpl.h>
#include <Engine/SDK/SDKInternal.h>
#include <Renderer/FontRenderer.h>
#include <Sphere/IScene.h>
#include <Sphere/MainController.h>
#include <Sphere/SceneView.h>
#include <StyleWriter/StyleWriter.h>
#include <benchmark/benchmark.h>

#include <QByteArray>
#include <QFile>
#include <QTemporaryDir>

#include <algorithm>
#include <condition_variable>
#include <cstdio>
#include <memory>
#include <mutex>
#include <string>
#include <thread>

namespace {

constexpr size_t kStyleBytes = 1000000;

// Takes the bytes and answers success: the change's own cost without a decoder's.
class NoLoadSceneView : public SceneView {
public:
    NoLoadSceneView() : SceneView(9, 0, 0, 800, 600, nullptr, nullptr, nullptr, 96, 1.0, nullptr, false) {}
    int SetStyleFromProtoBuffer(const unsigned char* data, int length, unsigned long* styleId) override
    {
        benchmark::DoNotOptimize(data);
        loaded += length;
        if (styleId)
            *styleId = 7;
        return 0;
    }
    long long loaded = 0;
};

class BenchMapView : public qorImpl::CMapView {
public:
    void Release() override {}
    pz::shared_ptr<IView> Swap(pz::shared_ptr<IView> view)
    {
        std::swap(m_view, view);
        return view;
    }
};

// A host render thread that draws one frame each time it is asked, while the caller waits.
class RenderThread {
public:
    explicit RenderThread(qorImpl::CScreen& screen) : m_screen(screen), m_thread([this] { Run(); }) {}
    ~RenderThread()
    {
        {
            std::lock_guard<std::mutex> lock(m_mutex);
            m_stop = true;
        }
        m_wake.notify_all();
        m_thread.join();
    }
    int Frame()
    {
        std::unique_lock<std::mutex> lock(m_mutex);
        m_asked = true;
        m_wake.notify_all();
        m_wake.wait(lock, [this] { return !m_asked; });
        return m_answer;
    }

private:
    void Run()
    {
        std::unique_lock<std::mutex> lock(m_mutex);
        for (;;) {
            m_wake.wait(lock, [this] { return m_asked || m_stop; });
            if (m_stop)
                return;
            m_answer = m_screen.Render();
            m_asked = false;
            m_wake.notify_all();
        }
    }

    qorImpl::CScreen& m_screen;
    std::mutex m_mutex;
    std::condition_variable m_wake;
    bool m_asked = false;
    bool m_stop = false;
    int m_answer = 0;
    std::thread m_thread;
};

struct Workload {
    QTemporaryDir dir;
    QString path;
    std::string bytes;
    int layers = 0;

    bool Make()
    {
        // The generated style grows by the same bytes for every layer.
        std::string one, two, error;
        if (!dir.isValid() || !stylewriter::WriteStyle(stylewriter::GenerateStyleDescription(1), one, error) ||
            !stylewriter::WriteStyle(stylewriter::GenerateStyleDescription(2), two, error) || two.size() <= one.size())
            return false;
        const size_t perLayer = two.size() - one.size();
        layers = 1 + int((kStyleBytes - std::min(kStyleBytes, one.size()) + perLayer - 1) / perLayer);
        if (!stylewriter::WriteStyle(stylewriter::GenerateStyleDescription(layers), bytes, error))
            return false;
        path = dir.filePath("big.style");
        QFile file(path);
        return file.open(QIODevice::WriteOnly) && file.write(bytes.data(), qint64(bytes.size())) == qint64(bytes.size());
    }
};

std::unique_ptr<Workload> g_workload;

void Ours(benchmark::State& state)
{
    qorbench::SdkRegistry registry;
    renderer::CFontRenderer::SetInitCallback([](pz::FontRenderer&) { return true; });
    qorbench::ScreensDrawOnAtlasRecorder();
    {
        // Attached at once; from then on the host makes GL work wait for its render thread.
        qortest::RecordingGLHost host(false);
        std::unique_ptr<qorImpl::CScreen> screen(qorImpl::CScreen::Produce(qor::Listener<qor::IOpenGLContext>(&host)).first);
        pz::shared_ptr<MainController> core = qorImpl::SDK::GetSphereRender(true).first;
        pz::shared_ptr<IScene> scene = core ? core->CreateScene(false).first : nullptr;
        std::shared_ptr<qorImpl::CCamera> camera = scene ? qortest::MakeDefaultApiCamera(*scene) : nullptr;
        BenchMapView view;
        if (!screen || !camera || !view.Init() || view.AttachRenderingArea(*screen, *camera, {0.f, 0.f, 1.f, 1.f}) != 0) {
            state.SkipWithError("no screen or map view");
        } else {
            // Queued work answers -39 once the view's handle is gone: the handle lives for the run.
            auto handle = std::make_shared<qor::MapView>(&view, qor::AdoptTag{});
            view.SetApiHandle(handle);
            auto fake = pz::make_shared<NoLoadSceneView>();
            pz::shared_ptr<IView> real = view.Swap(fake);
            host.delayed = true;
            const qorImpl::CDataBuffer buffer(g_workload->bytes.data(), g_workload->bytes.size());
            RenderThread render(*screen);
            long long changes = 0;
            for (auto _ : state) {
                if (view.SetMapStyle(buffer, false) != 0 || !screen->HasRenderThreadWork())
                    state.SkipWithError("the change was not postponed");
                if (render.Frame() != 0)
                    state.SkipWithError("the frame failed");
                ++changes;
            }
            if (fake->loaded != changes * static_cast<long long>(g_workload->bytes.size()))
                state.SkipWithError("a change did not load its bytes");
            view.Swap(real);
            handle.reset();
        }
        view.DetachRenderingArea();
    }
    qorImpl::CScreen::SetRendererMaker(nullptr);
    renderer::CFontRenderer::RemoveInitCallback();
    state.SetBytesProcessed(state.iterations() * static_cast<int64_t>(g_workload->bytes.size()));
}

void Peer(benchmark::State& state)
{
    for (auto _ : state) {
        QFile file(g_workload->path);
        if (!file.open(QIODevice::ReadOnly)) {
            state.SkipWithError("open");
            break;
        }
        const QByteArray read = file.readAll();
        // A deep copy, as the queued repetition holds its own bytes.
        QByteArray copy(read.constData(), read.size());
        benchmark::DoNotOptimize(copy.data());
        if (size_t(copy.size()) != g_workload->bytes.size())
            state.SkipWithError("short read");
    }
    state.SetBytesProcessed(state.iterations() * static_cast<int64_t>(g_workload->bytes.size()));
}

} // namespace

int main(int argc, char** argv)
{
    return qorbench::RunWithPlatform(
        argc, argv, "qfile", "qor",
        [] {
            g_workload.reset(new Workload);
            if (!g_workload->Make()) {
                std::fprintf(stderr, "no style file\n");
                return;
            }
            std::printf("style: %d layers, %zu bytes\n", g_workload->layers, g_workload->bytes.size());
            benchmark::RegisterBenchmark("set_style/qfile/1MB", Peer)->Unit(benchmark::kMillisecond);
            benchmark::RegisterBenchmark("set_style/qor/1MB", Ours)->Unit(benchmark::kMillisecond);
        },
        true, [] { g_workload.reset(); });
}
