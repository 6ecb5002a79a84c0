// Loading 3D models of about 10 MB and 50 MB, binary glTF and OBJ, made by the tests' GLB writer
// and as OBJ text: our mesh files (read from the file, parsed, laid out as mesh parts) beside
// assimp's importer on the same files with triangulation only. Reported: MB/s of file read and
// the peak resident memory that one load adds (the kernel's high-water mark, reset per load).
#include "support/BenchMain.h"

#include <Platform/Utils/Platform.h>
#include <Platform/Utils/System.h>
#include <Sphere/GLTFMeshFile.h>
#include <Sphere/ObjMeshFile.h>
#include <support/GlbWriter.h>

#include <assimp/Importer.hpp>
#include <assimp/postprocess.h>
#include <assimp/scene.h>

#include <benchmark/benchmark.h>

#include <QString>

#include <cstdio>
#include <malloc.h>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <map>
#include <memory>
#include <string>
#include <unistd.h>
#include <vector>

namespace {

// A grid of 256 x 256 vertices addresses exactly what 16-bit indices can.
constexpr int kGrid = 256;

std::vector<uint16_t> GridIndices()
{
    std::vector<uint16_t> out;
    for (int y = 0; y + 1 < kGrid; ++y)
        for (int x = 0; x + 1 < kGrid; ++x) {
            const uint16_t a = uint16_t(y * kGrid + x), b = uint16_t(a + 1), c = uint16_t(a + kGrid), d = uint16_t(c + 1);
            out.insert(out.end(), {a, b, c, b, d, c});
        }
    return out;
}

// Meshes of one grid each, their own data, until the file reaches the size.
std::string Glb(size_t bytes)
{
    qortest::GlbWriter w;
    const std::vector<uint16_t> indices = GridIndices();
    for (int mesh = 0; w.bin.size() < bytes; ++mesh) {
        std::vector<float> positions, normals, uvs;
        for (int y = 0; y < kGrid; ++y)
            for (int x = 0; x < kGrid; ++x) {
                positions.insert(positions.end(), {float(x), float(y), float(mesh) + 0.001f * float(x * y % 97)});
                normals.insert(normals.end(), {0.0f, 0.0f, 1.0f});
                uvs.insert(uvs.end(), {float(x) / kGrid, float(y) / kGrid});
            }
        nlohmann::json attributes = {{"POSITION", w.AddFloats(positions, 3, true)},
                                     {"NORMAL", w.AddFloats(normals, 3)},
                                     {"TEXCOORD_0", w.AddFloats(uvs, 2)}};
        const int m = w.AddMesh({{{"attributes", attributes}, {"indices", w.AddIndices16(indices)}, {"mode", 4}}});
        // assimp reads only meshes that a scene's node places.
        w.doc["scenes"][0]["nodes"].push_back(w.Append("nodes", {{"mesh", m}}));
    }
    w.doc["scene"] = 0;
    return w.Bytes();
}

// One grid of positions, texture coordinates and normals; shapes of the grid's faces until the
// text reaches the size.
std::string Obj(size_t bytes)
{
    std::string text;
    char line[96];
    for (int y = 0; y < kGrid; ++y)
        for (int x = 0; x < kGrid; ++x) {
            std::snprintf(line, sizeof line, "v %d %d %.3f\n", x, y, 0.001 * (x * y % 97));
            text += line;
        }
    for (int y = 0; y < kGrid; ++y)
        for (int x = 0; x < kGrid; ++x) {
            std::snprintf(line, sizeof line, "vt %.5f %.5f\n", double(x) / kGrid, double(y) / kGrid);
            text += line;
        }
    text += "vn 0 0 1\n";
    const std::vector<uint16_t> indices = GridIndices();
    for (int shape = 0; text.size() < bytes; ++shape) {
        text += "o shape" + std::to_string(shape) + "\n";
        for (size_t i = 0; i < indices.size() && text.size() < bytes; i += 3) {
            std::snprintf(line, sizeof line, "f %d/%d/1 %d/%d/1 %d/%d/1\n", indices[i] + 1, indices[i] + 1,
                          indices[i + 1] + 1, indices[i + 1] + 1, indices[i + 2] + 1, indices[i + 2] + 1);
            text += line;
        }
    }
    return text;
}

// assimp chooses its importer by the file's extension: the files keep theirs.
struct Model {
    std::string path;
    size_t size = 0;
    ~Model()
    {
        if (!path.empty())
            std::remove(path.c_str());
    }
};

// The application folders of the run: mesh files look their models up under them.
const std::string& AppRoot()
{
    static const std::string root = "/tmp/qor-mesh-" + std::to_string(getpid());
    return root;
}

// The models' folder, relative to the application's data folder.
const char* const kModels = "Models/";

bool InstallAppRoot()
{
    std::error_code error;
    std::filesystem::create_directories(AppRoot() + "/res", error);
    std::filesystem::create_directories(AppRoot() + "/data/" + kModels, error);
    const std::u16string res = QString::fromStdString(AppRoot() + "/res").toStdU16String();
    const std::u16string data = QString::fromStdString(AppRoot() + "/data").toStdU16String();
    return !error && pz::Platform::GetPlatformData()->m_pSystem->SetAppPaths(res.c_str(), false, data.c_str(), true);
}

std::string ModelName(bool glb, size_t megabytes) { return "mesh-" + std::to_string(megabytes) + (glb ? ".glb" : ".obj"); }

// Made once per format and size, kept for the program's length.
const Model& ModelFile(bool glb, size_t megabytes)
{
    static std::map<std::pair<bool, size_t>, std::unique_ptr<Model>> models;
    std::unique_ptr<Model>& m = models[{glb, megabytes}];
    if (!m) {
        m = std::make_unique<Model>();
        const std::string bytes = glb ? Glb(megabytes << 20) : Obj(megabytes << 20);
        m->path = AppRoot() + "/data/" + kModels + ModelName(glb, megabytes);
        if (std::ofstream(m->path, std::ios::binary).write(bytes.data(), std::streamsize(bytes.size())))
            m->size = bytes.size();
    }
    return *m;
}

long StatusKiB(const char* key)
{
    std::ifstream in("/proc/self/status");
    std::string line;
    while (std::getline(in, line))
        if (line.compare(0, std::strlen(key), key) == 0)
            return std::stol(line.substr(std::strlen(key)));
    return 0;
}

// Resets the high-water mark to the present resident size (kernel 4.0 and later).
// Freed heap pages go back first, so that what an earlier load left mapped does not hide this one.
void ResetPeak()
{
    malloc_trim(0);
    std::ofstream("/proc/self/clear_refs") << "5";
}

// load takes the model's full path and its path relative to the application's data folder.
template <class Load> void Run(benchmark::State& state, bool glb, Load load)
{
    const Model& model = ModelFile(glb, size_t(state.range(0)));
    if (model.size == 0) {
        state.SkipWithError("model file not written");
        return;
    }
    const std::string relative = kModels + ModelName(glb, size_t(state.range(0)));
    long peak = 0;
    for (auto _ : state) {
        ResetPeak();
        const long before = StatusKiB("VmRSS:");
        if (!load(model.path, relative)) {
            state.SkipWithError("load failed");
            return;
        }
        peak = std::max(peak, StatusKiB("VmHWM:") - before);
    }
    state.SetBytesProcessed(int64_t(state.iterations()) * int64_t(model.size));
    state.counters["peakRSS_MB"] = double(peak) / 1024.0;
}

bool Ours(bool glb, const std::string& relative)
{
    const QString qpath = QString::fromStdString(relative);
    std::unique_ptr<MeshObjectFile> file;
    if (glb)
        file = std::make_unique<GLTFMeshFile>(pz::BinMem());
    else
        file = std::make_unique<ObjMeshFile>(pz::BinMem());
    file->SetFilePath(reinterpret_cast<const char16_t*>(qpath.utf16()));
    const bool ok = file->LoadFromFile() && file->GetNrOfMeshParts(BufferTypeMain) > 0;
    benchmark::DoNotOptimize(file->GetVerticesArrayForMeshPart(0, BufferTypeMain));
    return ok;
}

bool AssimpLoad(const std::string& path, const std::string&)
{
    Assimp::Importer importer;
    const aiScene* scene = importer.ReadFile(path, aiProcess_Triangulate);
    benchmark::DoNotOptimize(scene);
    if (!scene)
        std::fprintf(stderr, "assimp: %s\n", importer.GetErrorString());
    return scene && scene->mNumMeshes > 0;
}

} // namespace

int main(int argc, char** argv)
{
    return qorbench::RunWithPlatform(
        argc, argv, "assimp", "pz",
        [] {
        if (!InstallAppRoot())
            std::fprintf(stderr, "application folders under %s not set\n", AppRoot().c_str());
        for (bool glb : {true, false}) {
            const std::string format = glb ? "glb" : "obj";
            benchmark::RegisterBenchmark(("load_" + format + "/assimp").c_str(),
                                         [glb](benchmark::State& s) { Run(s, glb, AssimpLoad); })
                ->Arg(10)
                ->Arg(50)
                ->Unit(benchmark::kMillisecond)
                ->UseRealTime();
            benchmark::RegisterBenchmark(("load_" + format + "/pz").c_str(), [glb](benchmark::State& s) {
                Run(s, glb, [glb](const std::string&, const std::string& relative) { return Ours(glb, relative); });
            })
                ->Arg(10)
                ->Arg(50)
                ->Unit(benchmark::kMillisecond)
                ->UseRealTime();
        }
        },
        false, [] {
            std::error_code error;
            std::filesystem::remove_all(AppRoot(), error);
        });
}
