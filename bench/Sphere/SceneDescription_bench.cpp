// A scene description of 10 scenes × 20 objects (with their cameras, view rectangles and screens;
// well under the reader's 102,400-byte window), written by the scene resource writer: imported by
// the main controller (conversion under the schema, decoding into containers, the scenes with
// their objects and cameras built) and exported by it as its saved state, beside Qt reading the
// same text into a QJsonDocument and writing it back with toJson. Our import also makes the
// 200 objects (a globe per scene) that Qt's tree does not; the controllers around each import are
// made and dropped outside the timing.
#include "support/BenchMain.h"

#include <Platform/Utils/Platform.h>
#include <Platform/Utils/System.h>
#include <Sphere/MainController.h>

#include <SceneResourceWriter/SceneResourceWriter.h>

#include <QByteArray>
#include <QFile>
#include <QJsonDocument>
#include <QTemporaryDir>

#include <benchmark/benchmark.h>

#include <memory>
#include <string>

namespace {

std::string& Description()
{
    static std::string text =
        sceneresourcewriter::WriteDescription(sceneresourcewriter::GenerateDescription(10, 20));
    return text;
}

QTemporaryDir& Scratch()
{
    static QTemporaryDir dir;
    return dir;
}

std::u16string SavePath()
{
    const std::string path = Scratch().path().toStdString() + "/SceneResource.save";
    return std::u16string(path.begin(), path.end());
}

void ImportOurs(benchmark::State& state)
{
    std::string text = Description();
    for (auto _ : state) {
        state.PauseTiming();
        std::unique_ptr<MainController> controller(new MainController());
        controller->Init(MainController::TCallbacks(), nullptr);
        state.ResumeTiming();
        const bool ok = controller->InitSceneFromJson(reinterpret_cast<unsigned char*>(&text[0]),
                                                      static_cast<int>(text.size()), MainController::TCallbacks());
        benchmark::DoNotOptimize(ok);
        if (!ok || controller->GetScenes().size() != 10) {
            state.SkipWithError("the description was not imported");
            break;
        }
        state.PauseTiming();
        controller.reset();
        state.ResumeTiming();
    }
    state.SetBytesProcessed(int64_t(state.iterations()) * int64_t(text.size()));
}

void ImportPeer(benchmark::State& state)
{
    const QByteArray text = QByteArray::fromStdString(Description());
    for (auto _ : state) {
        QJsonParseError error;
        QJsonDocument doc = QJsonDocument::fromJson(text, &error);
        benchmark::DoNotOptimize(doc);
        if (error.error != QJsonParseError::NoError) {
            state.SkipWithError("Qt refused the description");
            break;
        }
    }
    state.SetBytesProcessed(int64_t(state.iterations()) * int64_t(text.size()));
}

void ExportOurs(benchmark::State& state)
{
    std::string text = Description();
    MainController controller;
    controller.Init(MainController::TCallbacks(), nullptr);
    if (!controller.InitSceneFromJson(reinterpret_cast<unsigned char*>(&text[0]), static_cast<int>(text.size()),
                                      MainController::TCallbacks())) {
        state.SkipWithError("the description was not imported");
        return;
    }
    const std::u16string path = SavePath();
    for (auto _ : state) {
        if (!controller.SaveStateToJson(path.c_str())) {
            state.SkipWithError("the export failed");
            break;
        }
    }
    state.SetBytesProcessed(int64_t(state.iterations()) * int64_t(text.size()));
}

void ExportPeer(benchmark::State& state)
{
    const QJsonDocument doc = QJsonDocument::fromJson(QByteArray::fromStdString(Description()));
    const std::u16string wide = SavePath();
    const QString path = QString::fromUtf16(wide.data(), int(wide.size()));
    for (auto _ : state) {
        QFile file(path);
        if (!file.open(QIODevice::WriteOnly | QIODevice::Truncate) || file.write(doc.toJson()) < 0) {
            state.SkipWithError("Qt could not write the file");
            break;
        }
    }
    state.SetBytesProcessed(int64_t(state.iterations()) * int64_t(Description().size()));
}

} // namespace

int main(int argc, char** argv)
{
    return qorbench::RunWithPlatform(argc, argv, "qjson", "ours", [] {
        const std::string root = Scratch().path().toStdString();
        const std::u16string wide(root.begin(), root.end());
        if (!sceneresourcewriter::WriteSchemaFile(root) ||
            !pz::Platform::GetPlatformData()->m_pSystem->SetAppPaths(wide.c_str(), false, wide.c_str(), true))
            std::fprintf(stderr, "bench_scene_description: no schema\n");
        benchmark::RegisterBenchmark("SceneDescription/qjson/import 10x20", ImportPeer);
        benchmark::RegisterBenchmark("SceneDescription/ours/import 10x20", ImportOurs);
        benchmark::RegisterBenchmark("SceneDescription/qjson/export 10x20", ExportPeer);
        benchmark::RegisterBenchmark("SceneDescription/ours/export 10x20", ExportOurs);
    });
}
