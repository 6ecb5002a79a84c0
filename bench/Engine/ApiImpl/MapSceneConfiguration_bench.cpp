// The scene configuration's Load of a 20-scene, 40-camera, 8-screen description (written by the
// scene resource writer) with a listener that hands back handles and keeps nothing, beside
// RapidJSON parsing the same file into a document alone. Ours also converts the text under the
// schema and runs the creation callbacks, which the peer does not.
#include "support/BenchMain.h"
#include "support/FakeSdk.h"
#include "support/FakeSdkServices.h"

#include <Engine/ApiImpl/CString.h>
#include <Engine/ApiImpl/MapSceneConfigurationImpl.h>
#include <Engine/ApiImpl/SDKImpl.h>
#include <Platform/Utils/Platform.h>
#include <Platform/Utils/System.h>

#include <SceneResourceWriter/SceneResourceWriter.h>

#include <QTemporaryDir>

#include <benchmark/benchmark.h>
#include <rapidjson/document.h>
#include <rapidjson/filereadstream.h>

#include <cstdio>
#include <fstream>
#include <memory>
#include <string>

namespace {

namespace srw = sceneresourcewriter;

// Answers each creation callback with a non-null handle and builds no engine object, so the
// listener adds next to nothing to the timed load. Views alone are counted, because the benchmark
// uses that number to check that each load went all the way through.
class Handing : public qor::IMapSceneConfigurationListener {
public:
    // The aliasing constructor shares the ownership of m_Token but points at its single byte as a
    // T, so handing out a handle costs a reference count and no allocation. Such a pointer must
    // never be dereferenced: no T lives there, and none is destroyed when the last handle goes.
    template <class T> std::shared_ptr<T> Handle() { return std::shared_ptr<T>(m_Token, reinterpret_cast<T*>(m_Token.get())); }
    std::shared_ptr<qor::MapScene> onCreateScene() override { return Handle<qor::MapScene>(); }
    std::shared_ptr<qor::MapCamera> onCreateCamera(const std::shared_ptr<qor::MapScene>&, std::tuple<double, double, double>,
                                                   std::tuple<double, double, double, double>) override
    {
        return Handle<qor::MapCamera>();
    }
    std::shared_ptr<qor::Screen> onCreateScreen() override { return Handle<qor::Screen>(); }
    std::shared_ptr<qor::MapView> onCreateView(const std::shared_ptr<qor::Screen>&, const std::shared_ptr<qor::MapCamera>&,
                                               std::tuple<float, float, float, float>) override
    {
        ++m_nViews;
        return Handle<qor::MapView>();
    }
    // The array deleter has to be named, since a shared_ptr of plain char would free the new[]
    // block with delete.
    std::shared_ptr<char> m_Token{new char[1], std::default_delete<char[]>()};
    int m_nViews = 0;
};

QTemporaryDir& Scratch()
{
    // Made on first use and removed with its contents at program exit, so the files in it outlast
    // the benchmark runs.
    static QTemporaryDir dir;
    return dir;
}

std::string FilePath() { return Scratch().path().toStdString() + "/scenes.json"; }

// 20 scenes with a globe, two cameras each, 8 screens showing one camera each.
srw::TDescription Description()
{
    srw::TDescription d = srw::GenerateDescription(20, 1);
    d.cameras.clear();
    // Two consecutive cameras share a scene: i = 0 and 1 give cameras 1 and 2 in scene 1, i = 39
    // gives camera 40 in scene 20 at z = 2.39.
    for (unsigned int i = 0; i < 40; ++i) {
        srw::TCamera c;
        c.id = i + 1;
        c.scene = i / 2 + 1;
        c.z = 2.0 + i * 0.01;
        d.cameras.push_back(c);
    }
    d.rectangles.resize(8);
    d.screens.resize(8);
    for (unsigned int i = 0; i < 8; ++i) {
        d.rectangles[i] = srw::TRectangle{i + 1, 0.0, 0.0, 1.0, 1.0};
        srw::TScreenView v;
        v.id = 0;
        v.scene = i + 1;
        // The odd ids are the first cameras of their scenes, so scene and camera agree: i = 7
        // shows scene 8 through camera 15, and camera 15 was put in scene 14 / 2 + 1 = 8.
        v.camera = 2 * i + 1;
        v.view = i + 1;
        d.screens[i] = srw::TScreen{i + 1, {v}};
    }
    return d;
}

void Ours(benchmark::State& state)
{
    // Locals die in reverse order, so the configuration goes before the listener it points to and
    // before the registry and the SDK.
    qortest::ScopedFakeSdk sdk;
    qortest::ScopedRegistry registry;
    Handing listener;
    qorImpl::CMapSceneConfiguration configuration;
    configuration.SetListener(&listener);
    const std::string path = FilePath();
    const qorImpl::CString file(path.c_str(), -1);
    for (auto _ : state) {
        const int code = configuration.Load(&file);
        // A good load asks for 8 views, so the running count stays a multiple of 8. A load that
        // asks for none passes this test too, and the total after the loop catches it.
        if (code != 0 || listener.m_nViews % 8) {
            state.SkipWithError("the description was not loaded");
            break;
        }
    }
    if (listener.m_nViews != int(state.iterations()) * 8)
        state.SkipWithError("not every view was asked for");
}

void Peer(benchmark::State& state)
{
    const std::string path = FilePath();
    for (auto _ : state) {
        // Opened again in each iteration, so that the peer pays for reading the file as Load does.
        std::FILE* f = std::fopen(path.c_str(), "rb");
        if (!f) {
            state.SkipWithError("no file");
            break;
        }
        char buffer[65536];
        rapidjson::FileReadStream in(f, buffer, sizeof buffer);
        rapidjson::Document doc;
        doc.ParseStream(in);
        // Closed before the parse result is looked at, so the error exit leaves no open file
        // behind.
        std::fclose(f);
        benchmark::DoNotOptimize(doc);
        if (doc.HasParseError()) {
            state.SkipWithError("RapidJSON refused the description");
            break;
        }
    }
}

} // namespace

int main(int argc, char** argv)
{
    return qorbench::RunWithPlatform(argc, argv, "rapidjson", "ours", [] {
        const std::string root = Scratch().path().toStdString();
        // Each byte becomes one UTF-16 unit, which presumes an ASCII temporary path.
        const std::u16string wide(root.begin(), root.end());
        // The stream is a temporary: it is flushed and closed at the end of this statement, so the
        // file is complete before a benchmark opens it.
        std::ofstream(FilePath(), std::ios::binary) << srw::WriteDescription(Description());
        // The paths are set only once the schema is written to the same directory. A failure is
        // printed and the benchmarks are registered all the same.
        if (!srw::WriteSchemaFile(root) ||
            !pz::Platform::GetPlatformData()->m_pSystem->SetAppPaths(wide.c_str(), false, wide.c_str(), true))
            std::fprintf(stderr, "bench_scene_configuration: no schema\n");
        benchmark::RegisterBenchmark("SceneConfiguration/rapidjson/load 20x40x8", Peer)->Unit(benchmark::kMillisecond);
        benchmark::RegisterBenchmark("SceneConfiguration/ours/load 20x40x8", Ours)->Unit(benchmark::kMillisecond);
    });
}
