// A scene object's SetData with one binary glTF model of about 5 MB (made by the tests' GLB
// writer: one mesh of positions, normals, texture coordinates and 32-bit indices) beside
// tinygltf's LoadBinaryFromMemory alone on the same bytes. Ours twice: a cache miss (one float of
// the model changed before each call, so its CRC-32 is new and the model is read and laid out as
// mesh parts) and a cache hit (the same bytes again: only the CRC-32 and the look-up, no copy).
#include "support/BenchMain.h"

#include <Engine/ApiImpl/DataBufferImpl.h>
#include <Engine/ApiImpl/ListImpl.h>
#include <Engine/ApiImpl/MapSceneConfigurationImpl.h>
#include <Engine/ApiImpl/MapSceneObjectImpl.h>
#include <Engine/ApiImpl/SDKImpl.h>
#include <Engine/SDK/SDKObject.h>
#include <Sphere/MainController.h>

#include <Platform/IO/MemStream.h>

#include <support/FakeSdkServices.h>
#include <support/GlbWriter.h>
#include <support/RecordingSceneObject.h>

#include <benchmark/benchmark.h>
#include <tiny_gltf.h>

#include <cstdio>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

namespace {

using DataList = qorImpl::CListImpl<qor::SceneObjectData, qor::SceneObjectData>;

constexpr size_t kModelBytes = 5u << 20;

// A square grid of side n: 32 bytes of attributes and 24 of indices a vertex, so n = 300 gives
// about 5 MB.
std::string Model(int n)
{
    qortest::GlbWriter w;
    std::vector<float> positions, normals, uvs;
    std::vector<uint32_t> indices;
    for (int y = 0; y < n; ++y)
        for (int x = 0; x < n; ++x) {
            positions.insert(positions.end(), {float(x) / n, float(y) / n, 0.01f * float((x * 7 + y * 13) % 31)});
            normals.insert(normals.end(), {0.0f, 0.0f, 1.0f});
            uvs.insert(uvs.end(), {float(x) / n, float(y) / n});
            if (x + 1 < n && y + 1 < n) {
                const uint32_t a = uint32_t(y * n + x), b = a + 1, c = a + uint32_t(n), d = c + 1;
                indices.insert(indices.end(), {a, b, c, b, d, c});
            }
        }
    nlohmann::json attributes = {{"POSITION", w.AddFloats(positions, 3, true)},
                                 {"NORMAL", w.AddFloats(normals, 3)},
                                 {"TEXCOORD_0", w.AddFloats(uvs, 2)}};
    w.AddMesh({{{"attributes", attributes}, {"indices", w.AddIndices32(indices)}, {"mode", 4}}});
    return w.Bytes();
}

struct Scene {
    qortest::ScopedRegistry registry;
    std::unique_ptr<qorImpl::CSdk> sdk{new qorImpl::CSdk()};
    pz::shared_ptr<MainController> controller;
    qorImpl::CScene* scene = nullptr;
    qorImpl::CMapSceneObject* object = nullptr;
    std::string model;
    // Offset of the last position's z in the model: changed to make a new content.
    size_t changing = 0;

    Scene()
    {
        qor::SDKPtr = sdk.get();
        controller = qorImpl::SDK::GetSphereRender(true).first;
        controller->InsertIGraphicObjectElementInObjectFactory(
            const_cast<char16_t*>(u"groundObject"),
            reinterpret_cast<void*>(&IGraphicObject::createInstance<qortest::RecordingSceneObject>));
        scene = qorImpl::CScene::Produce(false).first;
        DataList none;
        object = scene ? qorImpl::CMapSceneObject::Produce(none, *scene).first : nullptr;
        int n = 2;
        while (size_t(56) * size_t(n) * size_t(n) < kModelBytes)
            ++n;
        model = Model(n);
        // Header (12 bytes), the JSON chunk (8 + its length), the BIN chunk's 8; the BIN data
        // starts with the positions, and the last one's z is its last float.
        const size_t bin = 12 + 8 + Word(12) + 8;
        changing = bin + size_t(n) * size_t(n) * 12 - 4;
    }
    ~Scene()
    {
        if (object)
            object->Release();
        if (scene)
            scene->Release();
        controller.reset();
        sdk.reset();
        qor::SDKPtr = nullptr;
    }
    uint32_t Word(size_t at) const
    {
        uint32_t v;
        std::memcpy(&v, model.data() + at, 4);
        return v;
    }
    DataList List() const
    {
        pz::BinMem bytes;
        bytes.Write(model.data(), static_cast<unsigned long>(model.size()));
        qor::SceneObjectData e;
        e.data = qorImpl::CDataBuffer::ProduceFrom(bytes);
        e.format = qor::ESceneObjectFileFormatGlb;
        DataList list;
        list.AppendItem(e);
        return list;
    }
};

Scene* g_scene = nullptr;

void Tinygltf(benchmark::State& state)
{
    const std::string& bytes = g_scene->model;
    for (auto _ : state) {
        tinygltf::TinyGLTF loader;
        tinygltf::Model model;
        std::string err, warn;
        const bool ok = loader.LoadBinaryFromMemory(&model, &err, &warn, reinterpret_cast<const unsigned char*>(bytes.data()),
                                                    unsigned(bytes.size()));
        if (!ok)
            state.SkipWithError(err.c_str());
        benchmark::DoNotOptimize(model.meshes.data());
    }
    state.SetBytesProcessed(int64_t(state.iterations()) * int64_t(bytes.size()));
}

void OursMiss(benchmark::State& state)
{
    float z = 0.0f;
    for (auto _ : state) {
        state.PauseTiming();
        z += 1.0f;
        std::memcpy(&g_scene->model[g_scene->changing], &z, 4);
        const DataList list = g_scene->List();
        state.ResumeTiming();
        if (g_scene->object->SetData(list) != 0)
            state.SkipWithError("SetData failed");
    }
    state.SetBytesProcessed(int64_t(state.iterations()) * int64_t(g_scene->model.size()));
}

void OursHit(benchmark::State& state)
{
    const DataList list = g_scene->List();
    g_scene->object->SetData(list);
    for (auto _ : state)
        if (g_scene->object->SetData(list) != 0)
            state.SkipWithError("SetData failed");
    state.SetBytesProcessed(int64_t(state.iterations()) * int64_t(g_scene->model.size()));
}

} // namespace

int main(int argc, char** argv)
{
    return qorbench::RunWithPlatform(
        argc, argv, "tinygltf", "ours",
        [] {
            g_scene = new Scene();
            if (!g_scene->object) {
                std::fprintf(stderr, "no scene object\n");
                return;
            }
            std::printf("model: %zu bytes\n", g_scene->model.size());
            // Each miss keeps its model in the cache: a fixed count bounds the memory.
            benchmark::RegisterBenchmark("GlbSetDataMiss/tinygltf/5MB", Tinygltf)->Unit(benchmark::kMillisecond)->Iterations(12);
            benchmark::RegisterBenchmark("GlbSetDataMiss/ours/5MB", OursMiss)->Unit(benchmark::kMillisecond)->Iterations(12);
            benchmark::RegisterBenchmark("GlbSetDataHit/tinygltf/5MB", Tinygltf)->Unit(benchmark::kMillisecond);
            benchmark::RegisterBenchmark("GlbSetDataHit/ours/5MB", OursHit)->Unit(benchmark::kMillisecond);
        },
        false, [] {
            delete g_scene;
            g_scene = nullptr;
        });
}
