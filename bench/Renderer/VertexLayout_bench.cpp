// Describing one interleaved vertex layout (position 3 floats, texture coordinates 2 floats,
// colour 4 normalized bytes, normal 3 floats; 36 bytes a vertex): a four-attribute mesh
// description built from the packed polygon's words and stride, against Qt Quick's scene-graph
// attribute set of the same layout; ns per description.
#include "support/BenchMain.h"

#include <Renderer/IRenderer.h>
#include <Renderer/PackedPolygon.h>

#include <QtQuick/QSGGeometry>
#include <benchmark/benchmark.h>

namespace {

using Layout = renderer::PackedPolygon<3, float, false, 2, float, false, 4, unsigned char, true, 3, float, false>;

void Ours(benchmark::State& state)
{
    // Nine floats are 36 bytes, exactly one vertex of the layout, which matches the vertex count
    // of 1 given to the polygon.
    static const float vertices[9] = {};
    const Layout polygon(1, vertices);
    const renderer::IPackedPolygon* packed = &polygon;
    // Parallel to the words array in the loop: entry i names the kind of words[i], so both must
    // keep the same order.
    const uint8 kinds[4] = {renderer::EAttr_Position, renderer::EAttr_TexCoord, renderer::EAttr_Color,
                            renderer::EAttr_Normal};
    renderer::IRenderer::TMeshDesc mesh;
    for (auto _ : state) {
        // Makes the pointer's value opaque to the optimizer in each iteration, so the getters
        // below cannot be folded into constants computed before the loop.
        benchmark::DoNotOptimize(packed);
        const uint32 words[4] = {packed->GetPositionAttribute(), packed->GetTexCoordAttribute(),
                                 packed->GetColorAttribute(), packed->GetNormalAttribute()};
        const int32 stride = packed->GetVertexSize();
        mesh.Reset();
        mesh.primitive = renderer::IRenderer::EPrim_Triangles;
        mesh.vertexCount = packed->vertexCount;
        for (uint8 i = 0; i < 4; ++i) {
            renderer::IRenderer::TAttributeDesc desc;
            desc.kind = kinds[i];
            // Each word packs one attribute: component count in bits 0 to 7, type in 8 to 15, the
            // normalized flag in 16 to 23, byte offset in 24 to 31. The colour follows 3 + 2
            // floats, so its offset is 20 and its data pointer is vertices + 20.
            desc.upload.size = int32(words[i] & 0xFF);
            desc.upload.type = uint8(words[i] >> 8);
            desc.upload.normalized = ((words[i] >> 16) & 0xFF) != 0;
            desc.upload.stride = stride;
            desc.upload.data = static_cast<const char*>(packed->vertices) + (words[i] >> 24);
            mesh.SetAttribute(i, desc);
        }
        benchmark::DoNotOptimize(mesh);
    }
}

void QtQuick(benchmark::State& state)
{
    for (auto _ : state) {
        const QSGGeometry::Attribute attributes[4] = {
            QSGGeometry::Attribute::createWithAttributeType(0, 3, QSGGeometry::FloatType,
                                                            QSGGeometry::PositionAttribute),
            QSGGeometry::Attribute::createWithAttributeType(1, 2, QSGGeometry::FloatType,
                                                            QSGGeometry::TexCoordAttribute),
            QSGGeometry::Attribute::createWithAttributeType(2, 4, QSGGeometry::UnsignedByteType,
                                                            QSGGeometry::ColorAttribute),
            QSGGeometry::Attribute::createWithAttributeType(3, 3, QSGGeometry::FloatType,
                                                            QSGGeometry::UnknownAttribute),
        };
        // The stride is written by hand, 12 + 8 + 4 + 12 = 36, and must change with the
        // attributes. These carry no offsets, so their order in the array describes the layout.
        // The set only points at the local array.
        const QSGGeometry::AttributeSet set = {4, 36, attributes};
        benchmark::DoNotOptimize(set);
        // Reads every attribute through the set's pointer, so that filling the array cannot be
        // dropped as unused; this small sum is timed too.
        int sum = set.stride;
        for (int i = 0; i < set.count; ++i)
            sum += set.attributes[i].tupleSize + set.attributes[i].type;
        benchmark::DoNotOptimize(sum);
    }
}

void RegisterAll()
{
    // The middle part of each name matches a string that main passes to RunWithPlatform, so rename
    // them together.
    benchmark::RegisterBenchmark("VertexLayout/qtquick/4 attributes", QtQuick);
    benchmark::RegisterBenchmark("VertexLayout/renderer/4 attributes", Ours);
}

} // namespace

int main(int argc, char** argv)
{
    return qorbench::RunWithPlatform(argc, argv, "qtquick", "renderer", RegisterAll, true);
}
