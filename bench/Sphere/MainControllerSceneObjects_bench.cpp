// Attaching 1 MB OBJ blocks to 100 scene objects through the main controller's content-keyed
// caches, once with the same block for all and once with 100 distinct blocks, beside assimp's
// ReadFileFromMemory of the same blocks. The controller keys each block (one CRC-32 pass) and
// parses a mesh only when it draws, once per content; assimp parses every block it is given.
#include "support/BenchMain.h"

#include <Sphere/BasicObject.h>
#include <Sphere/MainController.h>
#include <Sphere/ObjMeshFile.h>

#include <assimp/Importer.hpp>
#include <assimp/postprocess.h>
#include <assimp/scene.h>

#include <benchmark/benchmark.h>

#include <cstdio>
#include <string>
#include <vector>

namespace {

constexpr int kObjects = 100;
constexpr size_t kBlockBytes = 1u << 20;

// A strip of quads as OBJ text of about 1 MB; variant moves every height so that blocks differ.
std::string ObjBlock(int variant)
{
    std::string text = "# block " + std::to_string(variant) + "\n";
    char line[128];
    int columns = 0;
    for (; text.size() < kBlockBytes / 2; ++columns) {
        for (int row = 0; row < 2; ++row) {
            std::snprintf(line, sizeof line, "v %d %d %.4f\n", columns, row, 0.0001 * ((columns + variant) % 113));
            text += line;
        }
    }
    text += "vn 0 0 1\n";
    for (int c = 0; c + 1 < columns && text.size() < kBlockBytes; ++c) {
        const int a = 2 * c + 1;
        std::snprintf(line, sizeof line, "f %d//1 %d//1 %d//1\nf %d//1 %d//1 %d//1\n", a, a + 2, a + 1, a + 2, a + 3,
                      a + 1);
        text += line;
    }
    return text;
}

const std::vector<std::string>& Blocks(bool distinct)
{
    static std::vector<std::string> same(kObjects, ObjBlock(0));
    static std::vector<std::string> different = [] {
        std::vector<std::string> out;
        for (int i = 0; i < kObjects; ++i)
            out.push_back(ObjBlock(i));
        return out;
    }();
    return distinct ? different : same;
}

void AssimpRead(benchmark::State& state, bool distinct)
{
    const std::vector<std::string>& blocks = Blocks(distinct);
    for (auto _ : state) {
        for (const std::string& block : blocks) {
            Assimp::Importer importer;
            const aiScene* scene =
                importer.ReadFileFromMemory(block.data(), block.size(), aiProcess_Triangulate, "obj");
            benchmark::DoNotOptimize(scene);
            if (!scene) {
                state.SkipWithError(importer.GetErrorString());
                return;
            }
        }
    }
    state.SetBytesProcessed(int64_t(state.iterations()) * kObjects * int64_t(blocks[0].size()));
}

// A fresh controller per pass, so that every pass fills its caches anew.
void Controller(benchmark::State& state, bool distinct)
{
    const std::vector<std::string>& blocks = Blocks(distinct);
    std::vector<pz::BinMem> bytes(blocks.size());
    for (size_t i = 0; i < blocks.size(); ++i)
        bytes[i].Write(blocks[i].data(), (unsigned long)blocks[i].size());
    std::vector<pz::shared_ptr<BasicObject>> objects;
    for (int i = 0; i < kObjects; ++i)
        objects.push_back(pz::make_shared<BasicObject>(124 + i));
    for (auto _ : state) {
        state.PauseTiming();
        auto controller = pz::make_shared<MainController>();
        controller->AddDefaultShaders();
        state.ResumeTiming();
        for (int i = 0; i < kObjects; ++i)
            controller->AttachMeshToSceneObject<ObjMeshFile>(bytes[size_t(i)], objects[size_t(i)].get());
        benchmark::DoNotOptimize(controller->GetMeshFiles().size());
        state.PauseTiming();
        controller.reset();
        state.ResumeTiming();
    }
    state.SetBytesProcessed(int64_t(state.iterations()) * kObjects * int64_t(blocks[0].size()));
}

} // namespace

int main(int argc, char** argv)
{
    return qorbench::RunWithPlatform(argc, argv, "assimp", "controller", [] {
        for (bool distinct : {false, true}) {
            const std::string name = distinct ? "attach_distinct" : "attach_same";
            benchmark::RegisterBenchmark((name + "/assimp/1MB x 100").c_str(), [distinct](benchmark::State& s) { AssimpRead(s, distinct); })
                ->Unit(benchmark::kMillisecond);
            benchmark::RegisterBenchmark((name + "/controller/1MB x 100").c_str(),
                                         [distinct](benchmark::State& s) { Controller(s, distinct); })
                ->Unit(benchmark::kMillisecond);
        }
    });
}
