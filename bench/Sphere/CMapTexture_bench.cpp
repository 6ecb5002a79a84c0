// The line-pattern atlas under llvmpipe in an OpenGL ES context: a rebuild (the map scheme's cap
// image and three patterns decoded, composed and converted, uploaded as a 512 x 128 texture and
// bound) beside a QOpenGLTexture upload of the same 512 x 128 QImage; the cap-style alternation a
// frame costs (two rebuilds) beside two such uploads; and one width-to-coordinates query beside a
// std::lower_bound over the same width table. Runs under Xvfb (xvfb-run -a).
#include "support/RendererBench.h"
#include "support/ScratchFile.h"
#include "support/MapTextureScheme.h"

#include <Renderer/IRenderer.h>
#include <Sphere/Layers/CMapTexture.h>
#include <Sphere/MapSchemeResource.h>

#include <QImage>
#include <QString>
#include <QOpenGLTexture>
#include <benchmark/benchmark.h>

#include <algorithm>
#include <memory>

namespace {

using R = renderer::IRenderer;
using mapcustomization::CMapSchemeResource;

qorbench::ScratchFile g_scheme;

// The process-wide map scheme, held by each benchmark while it runs so that nothing of it outlives
// the platform.
pz::shared_ptr<CMapSchemeResource> LoadScheme()
{
    return CMapSchemeResource::Instance(QString::fromStdString(g_scheme.path()).toStdU16String().c_str());
}

// The atlas image as the scheme's round caps give it.
QImage AtlasImage()
{
    QImage image(512, 128, QImage::Format_RGBA8888);
    image.fill(QColor(255, 255, 255, 0));
    const QImage caps = qortest::MapTextureScheme::CapImage(0);
    for (int y = 0; y < caps.height(); ++y)
        for (int x = 0; x < caps.width(); ++x)
            image.setPixelColor(x, y, QColor(255, 255, 255, qRed(caps.pixel(x, y))));
    return image;
}

void Upload(const QImage& image)
{
    QOpenGLTexture texture(QOpenGLTexture::Target2D);
    texture.setMinMagFilters(QOpenGLTexture::Linear, QOpenGLTexture::Linear);
    texture.setWrapMode(QOpenGLTexture::DirectionS, QOpenGLTexture::ClampToEdge);
    texture.setWrapMode(QOpenGLTexture::DirectionT, QOpenGLTexture::Repeat);
    texture.setData(image, QOpenGLTexture::DontGenerateMipMaps);
    texture.bind(1);
    qorbench::GLBenchTarget::TheGL()->functions()->glFinish();
}

void PeerUploads(benchmark::State& state, int uploads)
{
    const QImage image = AtlasImage();
    for (auto _ : state)
        for (int i = 0; i < uploads; ++i)
            Upload(image);
}

void OurRebuilds(benchmark::State& state, bool alternate)
{
    qorbench::GLBenchTarget target;
    std::unique_ptr<R> r = qorbench::MakeTargetRenderer(target, 64, 64);
    if (!r) {
        state.SkipWithError("no GL");
        return;
    }
    QOpenGLFunctions* gl = qorbench::GLBenchTarget::TheGL()->functions();
    const pz::shared_ptr<CMapSchemeResource> scheme = LoadScheme();
    {
        CMapTexture atlas;
        int capStyle = 0;
        for (auto _ : state) {
            // Alternating: the layers' square caps, then the globe's round ones, each frame.
            capStyle = alternate ? 1 : 1 - capStyle;
            atlas.PrepareMapTexture(r.get(), capStyle, 0, 0);
            if (alternate)
                atlas.PrepareMapTexture(r.get(), 0, 0, 0);
            gl->glFinish();
        }
        atlas.DestroyMapTexture();
    }
    r->EndFrame();
}

void PeerCoordinates(benchmark::State& state)
{
    static const unsigned widths[] = {4, 6, 8, 12, 16, 20, 24, 28, 32, 40, 48};
    static const int xs[] = {234, 228, 220, 208, 192, 172, 148, 120, 88, 48, 0};
    // The bounds between columns: halfway, ties to the narrower.
    static const float bounds[] = {5, 7, 10, 14, 18, 22, 26, 30, 36, 44, 48};
    float width = 3.0f, sink = 0;
    for (auto _ : state) {
        const float w = width / 1.0f;
        const size_t i = std::min<size_t>(size_t(std::lower_bound(bounds, bounds + 11, w) - bounds), 10);
        const float W = float(widths[i]);
        float v0 = (24 - float(widths[i] / 2)) / 128.0f, v1 = 24 / 128.0f, u0 = float(xs[i]) / 512.0f;
        float u1 = u0 + W / 512.0f;
        benchmark::DoNotOptimize(v0);
        benchmark::DoNotOptimize(v1);
        benchmark::DoNotOptimize(u0);
        benchmark::DoNotOptimize(u1);
        width = width > 50 ? 3.0f : width + 1.0f;
        sink += u1;
    }
    benchmark::DoNotOptimize(sink);
}

void OurCoordinates(benchmark::State& state)
{
    qorbench::GLBenchTarget target;
    std::unique_ptr<R> r = qorbench::MakeTargetRenderer(target, 64, 64);
    if (!r) {
        state.SkipWithError("no GL");
        return;
    }
    const pz::shared_ptr<CMapSchemeResource> scheme = LoadScheme();
    {
        CMapTexture atlas;
        atlas.SetScreenToWorldFactor(1.0f);
        atlas.PrepareMapTexture(r.get(), 0, 0, 0);
        float width = 3.0f;
        for (auto _ : state) {
            float v0, v1, u0, u1;
            atlas.GetLinksTextureCoordinates(width, v0, v1, u0, u1, false, 0.0f);
            benchmark::DoNotOptimize(v0);
            benchmark::DoNotOptimize(v1);
            benchmark::DoNotOptimize(u0);
            benchmark::DoNotOptimize(u1);
            width = width > 50 ? 3.0f : width + 1.0f;
        }
        atlas.DestroyMapTexture();
    }
    r->EndFrame();
}

void RegisterAll()
{
    if (!qorbench::MakeGLBenchContextCurrent())
        return;
    if (!g_scheme.Write("qor-maptexture", qortest::MapTextureScheme::File()) || !LoadScheme()) {
        std::fprintf(stderr, "no map scheme\n");
        return;
    }
    benchmark::RegisterBenchmark("MapTexture/rebuild/qtexture/512x128", PeerUploads, 1)->Unit(benchmark::kMicrosecond);
    benchmark::RegisterBenchmark("MapTexture/rebuild/atlas/512x128", OurRebuilds, false)->Unit(benchmark::kMicrosecond);
    benchmark::RegisterBenchmark("MapTexture/cap alternation per frame/qtexture/512x128", PeerUploads, 2)
        ->Unit(benchmark::kMicrosecond);
    benchmark::RegisterBenchmark("MapTexture/cap alternation per frame/atlas/512x128", OurRebuilds, true)
        ->Unit(benchmark::kMicrosecond);
    benchmark::RegisterBenchmark("MapTexture/links coordinates/std/one call", PeerCoordinates);
    benchmark::RegisterBenchmark("MapTexture/links coordinates/atlas/one call", OurCoordinates);
}

} // namespace

int main(int argc, char** argv)
{
    return qorbench::RunWithGLES(argc, argv, "qtexture,std", "atlas", RegisterAll);
}
