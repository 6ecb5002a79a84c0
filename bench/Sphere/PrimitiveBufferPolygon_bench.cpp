// Filling a polygon buffer: 10,000 star-shaped polygons of 50 points appended as fans and with
// their own triangle lists (chunks of 16-bit indices, 20-byte vertices), beside GLU's tessellator
// triangulating the same polygons into a vector of triangles. Vertices per second; the resident
// size of one default buffer is printed before the runs.
#include "support/BenchMain.h"
#include <Sphere/Layers/PrimitiveBuffer.h>
#include <Sphere/Layers/PrimitiveData.h>
#include <benchmark/benchmark.h>

#include <GL/glu.h>

#include <cmath>
#include <cstdio>
#include <cstring>
#include <memory>
#include <random>
#include <vector>

namespace {

constexpr int kPolygons = 10000;
constexpr int kPoints = 50;

struct Shapes {
    // Each polygon's 50 points and, for the buffer, its closing point (not used with a zero offset).
    std::vector<std::vector<pz::Vec2<int>>> points;
    // The same triangles as the fan, as a polygon's own index list.
    std::vector<unsigned short> fanIndices;
};

const Shapes& Data()
{
    static const Shapes shapes = [] {
        Shapes s;
        std::mt19937 rng(174);
        std::uniform_real_distribution<double> radius(2000, 3000), centre(-1000000, 1000000);
        for (int p = 0; p < kPolygons; ++p) {
            std::vector<pz::Vec2<int>> pts;
            const double cx = centre(rng), cy = centre(rng);
            for (int i = 0; i < kPoints; ++i) {
                const double a = 2 * 3.14159265358979323846 * i / kPoints, r = radius(rng);
                pts.emplace_back(int(cx + r * std::cos(a)), int(cy + r * std::sin(a)));
            }
            pts.push_back(pts.front());
            s.points.push_back(std::move(pts));
        }
        for (int i = 1; i + 1 < kPoints; ++i)
            s.fanIndices.insert(s.fanIndices.end(), {0, (unsigned short)i, (unsigned short)(i + 1)});
        return s;
    }();
    return shapes;
}

std::vector<std::unique_ptr<PrimitiveDataPolygon>> Records(bool ownIndices)
{
    std::vector<std::unique_ptr<PrimitiveDataPolygon>> out;
    for (const auto& pts : Data().points) {
        out.emplace_back(new PrimitiveDataPolygon(EPrimitivePolygon));
        out.back()->SetPoints(pts.data(), unsigned(pts.size()));
        if (ownIndices)
            out.back()->SetIndices(Data().fanIndices.data(), unsigned(Data().fanIndices.size()));
        out.back()->SetInnerColor(0xFF336699u);
    }
    return out;
}

void AppendPz(benchmark::State& state, bool ownIndices)
{
    const auto records = Records(ownIndices);
    pz::Envelope<int> rect{-1000000, -1000000, 1000000, 1000000, false};
    for (auto _ : state) {
        PrimitiveBufferPolygon buffer;
        buffer.Setup(-1, -1, nullptr);
        for (const auto& r : records)
            buffer.AddPolygonToBuffer(r.get(), nullptr, &rect, pz::Vec2<int>(0, 0), false);
        benchmark::DoNotOptimize(buffer.GetVertices());
        if (buffer.GetFloatsUsed() != 5u * kPolygons * kPoints) {
            state.SkipWithError("polygons were not added");
            break;
        }
    }
    state.SetItemsProcessed(state.iterations() * int64_t(kPolygons) * kPoints);
}

struct GluSink {
    std::vector<float> triangles; // x, y of each emitted vertex, three per triangle
};

void GLAPIENTRY OnBegin(GLenum) {}
void GLAPIENTRY OnEdgeFlag(GLboolean) {} // with an edge-flag callback GLU emits plain triangles
void GLAPIENTRY OnEnd() {}
void GLAPIENTRY OnVertex(void* vertex, void* sink)
{
    const GLdouble* v = static_cast<const GLdouble*>(vertex);
    auto& out = static_cast<GluSink*>(sink)->triangles;
    out.push_back(float(v[0]));
    out.push_back(float(v[1]));
}

void AppendGlu(benchmark::State& state)
{
    GLUtesselator* tess = gluNewTess();
    gluTessCallback(tess, GLU_TESS_BEGIN, reinterpret_cast<_GLUfuncptr>(OnBegin));
    gluTessCallback(tess, GLU_TESS_EDGE_FLAG, reinterpret_cast<_GLUfuncptr>(OnEdgeFlag));
    gluTessCallback(tess, GLU_TESS_VERTEX_DATA, reinterpret_cast<_GLUfuncptr>(OnVertex));
    gluTessCallback(tess, GLU_TESS_END, reinterpret_cast<_GLUfuncptr>(OnEnd));
    gluTessNormal(tess, 0, 0, 1);
    // GLU reads vertex coordinates as doubles and keeps the pointers until the polygon ends.
    std::vector<GLdouble> coords;
    for (const auto& pts : Data().points)
        for (int i = 0; i < kPoints; ++i)
            coords.insert(coords.end(), {double(pts[i].x), double(pts[i].y), 0.0});
    GluSink sink;
    for (auto _ : state) {
        sink.triangles.clear();
        GLdouble* v = coords.data();
        for (int p = 0; p < kPolygons; ++p) {
            gluTessBeginPolygon(tess, &sink);
            gluTessBeginContour(tess);
            for (int i = 0; i < kPoints; ++i, v += 3)
                gluTessVertex(tess, v, v);
            gluTessEndContour(tess);
            gluTessEndPolygon(tess);
        }
        benchmark::DoNotOptimize(sink.triangles.data());
        if (sink.triangles.size() != 2u * 3 * kPolygons * (kPoints - 2)) {
            state.SkipWithError("GLU did not give n - 2 triangles per polygon");
            break;
        }
    }
    gluDeleteTess(tess);
    state.SetItemsProcessed(state.iterations() * int64_t(kPolygons) * kPoints);
}

long ResidentKb()
{
    long kb = -1;
    if (FILE* f = std::fopen("/proc/self/status", "r")) {
        char line[256];
        while (std::fgets(line, sizeof line, f))
            if (std::strncmp(line, "VmRSS:", 6) == 0)
                kb = std::atol(line + 6);
        std::fclose(f);
    }
    return kb;
}

// Storage the allocator hands out is resident only once written, so both figures are shown.
void PrintSetupResidentSize()
{
    const long before = ResidentKb();
    auto* buffer = new PrimitiveBufferPolygon;
    buffer->Setup(-1, -1, nullptr);
    const long afterSetup = ResidentKb();
    const auto records = Records(false);
    pz::Envelope<int> rect{-1000000, -1000000, 1000000, 1000000, false};
    const long beforeFill = ResidentKb();
    // 1,310 polygons of 50 vertices: just within the 65,536 vertices prepared.
    for (int i = 0; i < 65536 / kPoints; ++i)
        buffer->AddPolygonToBuffer(records[i].get(), nullptr, &rect, pz::Vec2<int>(0, 0), false);
    std::memset(const_cast<unsigned short*>(buffer->GetIndices()) + buffer->GetIndexSize(), 0,
                2 * (buffer->GetIndexCapacity() - buffer->GetIndexSize()));
    const long filled = ResidentKb();
    std::printf("Setup(-1, -1) buffer: %u vertex bytes, %u index bytes; RSS +%ld KiB after Setup, +%ld KiB "
                "with its storage written\n",
                buffer->GetVertexCapacity() * 4, buffer->GetIndexCapacity() * 2, afterSetup - before,
                filled - beforeFill + afterSetup - before);
    delete buffer;
}

} // namespace

int main(int argc, char** argv)
{
    return qorbench::RunWithPlatform(argc, argv, "glu", "pz", [] {
        PrintSetupResidentSize();
        benchmark::RegisterBenchmark("append/glu/fans10k", AppendGlu)->Unit(benchmark::kMillisecond);
        benchmark::RegisterBenchmark("append/pz/fans10k", [](benchmark::State& s) { AppendPz(s, false); })
            ->Unit(benchmark::kMillisecond);
        benchmark::RegisterBenchmark("append/glu/indexlists10k", AppendGlu)->Unit(benchmark::kMillisecond);
        benchmark::RegisterBenchmark("append/pz/indexlists10k", [](benchmark::State& s) { AppendPz(s, true); })
            ->Unit(benchmark::kMillisecond);
    }, true);
}
