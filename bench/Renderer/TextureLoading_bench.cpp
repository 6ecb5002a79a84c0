// Texture creation under llvmpipe in an OpenGL ES context: upload rate of RGBA and RGB textures of
// 256^2 to 2048^2 through the renderer's LoadTexture (create, upload, register, and the deletion
// at the next frame start) against QOpenGLTexture::setData (Qt5Gui), and textures per second from
// PNG and JPEG files against QImage plus QOpenGLTexture. Each iteration ends with glFinish on both
// sides. Runs under Xvfb (xvfb-run -a).
#include "support/GLBench.h"

#include <Platform/Strings/DString.h>
#include <Renderer/IRenderer.h>
#include <Renderer/RendererTypes.h>

#include <QImage>
#include <QOpenGLContext>
#include <QOpenGLFunctions>
#include <QOpenGLTexture>
#include <QTemporaryDir>
#include <benchmark/benchmark.h>

#include <memory>
#include <string>
#include <vector>

namespace {

using namespace renderer;
using R = IRenderer;

// glFinish returns only once GL has carried out the commands submitted so far, so an iteration's
// time covers the upload itself and not just its queuing. A context must be current, since
// currentContext() is dereferenced directly.
void Finish()
{
    QOpenGLContext::currentContext()->functions()->glFinish();
}

// Square textures only. The file benchmark passes 0, leaving the dimensions unstated; fields not
// set here keep the defaults of TTextureParam.
R::TTextureParam Param(int32 size, R::TColorFormat format)
{
    R::TTextureParam param;
    param.width = size;
    param.height = size;
    param.format = format;
    return param;
}

// A renderer for one benchmark, its first frame begun; released before the platform stops.
std::unique_ptr<IRenderer> MakeRenderer()
{
    std::unique_ptr<IRenderer> renderer(IRenderer::ProduceModule(pz::function<bool>()));
    // A null renderer is handed on as it is; both callers test for it and skip their benchmark.
    if (renderer)
        renderer->BeginFrame(false);
    return renderer;
}

void UploadOurs(benchmark::State& state, int32 size, bool rgba)
{
    std::unique_ptr<IRenderer> renderer = MakeRenderer();
    if (!renderer) {
        state.SkipWithError("no renderer");
        return;
    }
    IRenderer& r = *renderer;
    // Tightly packed texels: 256^2 takes 262,144 bytes as RGBA and 196,608 as RGB. An RGB row is 3
    // * size bytes, a multiple of 4 at each registered size (768 for 256), so rows need no padding
    // under GL's default unpack alignment.
    const size_t bytes = size_t(size) * size_t(size) * (rgba ? 4 : 3);
    std::vector<uint8> pixels(bytes, 0x7F);
    const void* layers[1] = {pixels.data()};
    const R::TTextureParam param = Param(size, rgba ? R::EClr_RGBA32_8_8_8_8 : R::EClr_RGB24_8_8_8);
    for (auto _ : state) {
        const uint32 id = r.LoadTexture(param, layers);
        r.DeleteTexture(id);
        // Deletion waits for a frame start, so without this call textures would pile up over the
        // run, each holding 16 MiB of texels at 2048^2 RGBA.
        r.BeginFrame(false); // releases it
        Finish();
    }
    state.SetBytesProcessed(int64_t(state.iterations()) * int64_t(bytes));
}

void UploadQt(benchmark::State& state, int32 size, bool rgba)
{
    const size_t bytes = size_t(size) * size_t(size) * (rgba ? 4 : 3);
    std::vector<uint8> pixels(bytes, 0x7F);
    for (auto _ : state) {
        // Built anew each iteration, so creation and storage allocation are timed too. The
        // destructor runs after Finish(), at the end of the loop body.
        QOpenGLTexture texture(QOpenGLTexture::Target2D);
        texture.setSize(size, size);
        texture.setFormat(rgba ? QOpenGLTexture::RGBAFormat : QOpenGLTexture::RGBFormat);
        // Size, format and level count have to be set before allocateStorage, as Qt refuses to
        // change them afterwards. One level means no storage for a mip chain.
        texture.setMipLevels(1);
        texture.allocateStorage(rgba ? QOpenGLTexture::RGBA : QOpenGLTexture::RGB, QOpenGLTexture::UInt8);
        texture.setData(rgba ? QOpenGLTexture::RGBA : QOpenGLTexture::RGB, QOpenGLTexture::UInt8,
                        static_cast<const void*>(pixels.data()));
        Finish();
    }
    state.SetBytesProcessed(int64_t(state.iterations()) * int64_t(bytes));
}

// The directory is made on the first call and removed with its files at program exit. It has to
// outlast RegisterAll, because the benchmarks read the pictures later.
QTemporaryDir& Dir()
{
    static QTemporaryDir dir;
    return dir;
}

// A 512 x 512 picture with some detail, so that the decoders have work.
QString WriteImage(const char* name, const char* format)
{
    QImage image(512, 512, QImage::Format_RGB888);
    // Red and green are ramps that repeat every 256 texels, and blue is the low byte of x * y: x =
    // 300, y = 2 gives (44, 2, 88).
    for (int y = 0; y < image.height(); ++y)
        for (int x = 0; x < image.width(); ++x)
            image.setPixel(x, y, qRgb(x & 255, y & 255, (x * y) & 255));
    const QString path = Dir().filePath(name);
    image.save(path, format);
    return path;
}

void FileOurs(benchmark::State& state, QString path, TImageFileFormat format)
{
    std::unique_ptr<IRenderer> renderer = MakeRenderer();
    if (!renderer) {
        state.SkipWithError("no renderer");
        return;
    }
    IRenderer& r = *renderer;
    // utf16() yields zero-terminated 16-bit units owned by path, which is a by-value parameter and
    // so lives for the whole run.
    const pz::StringW file(reinterpret_cast<const char16_t*>(path.utf16()));
    const R::TTextureParam param = Param(0, R::EClr_RGB24_8_8_8);
    for (auto _ : state) {
        const uint32 id = r.LoadTexture(param, &file, format, pz::Offscreen::clrDepthRGB);
        // After SkipWithError the loop must be left, hence the break.
        if (id == 0xFFFFFFFF) {
            state.SkipWithError("no texture");
            break;
        }
        r.DeleteTexture(id);
        r.BeginFrame(false);
        Finish();
    }
    state.SetItemsProcessed(int64_t(state.iterations()));
}

void FileQt(benchmark::State& state, QString path)
{
    for (auto _ : state) {
        // The file is read and decoded inside the timed loop, as in FileOurs.
        QOpenGLTexture texture(QImage(path), QOpenGLTexture::DontGenerateMipMaps);
        Finish();
    }
    state.SetItemsProcessed(int64_t(state.iterations()));
}

void RegisterAll()
{
    if (!qorbench::MakeGLBenchContextCurrent())
        return;
    for (int32 size : {256, 512, 1024, 2048}) {
        for (bool rgba : {true, false}) {
            // Both sides share this suffix, for example "RGBA 256^2", so paired names differ only
            // in "qt" and "backend", the labels main passes. The lambdas capture by value because
            // they run after these loop variables are gone.
            const std::string name = std::string(rgba ? "RGBA " : "RGB ") + std::to_string(size) + "^2";
            benchmark::RegisterBenchmark(("TextureLoading/llvmpipe/qt/upload " + name).c_str(),
                                         [size, rgba](benchmark::State& s) { UploadQt(s, size, rgba); });
            benchmark::RegisterBenchmark(("TextureLoading/llvmpipe/backend/upload " + name).c_str(),
                                         [size, rgba](benchmark::State& s) { UploadOurs(s, size, rgba); });
        }
    }
    // Written once during registration, so encoding stays out of the timings.
    const QString png = WriteImage("picture.png", "PNG");
    const QString jpg = WriteImage("picture.jpg", "JPG");
    benchmark::RegisterBenchmark("TextureLoading/llvmpipe/qt/PNG 512^2", [png](benchmark::State& s) { FileQt(s, png); });
    benchmark::RegisterBenchmark("TextureLoading/llvmpipe/backend/PNG 512^2",
                                 [png](benchmark::State& s) { FileOurs(s, png, EImg_PNG); });
    benchmark::RegisterBenchmark("TextureLoading/llvmpipe/qt/JPEG 512^2", [jpg](benchmark::State& s) { FileQt(s, jpg); });
    benchmark::RegisterBenchmark("TextureLoading/llvmpipe/backend/JPEG 512^2",
                                 [jpg](benchmark::State& s) { FileOurs(s, jpg, EImg_JPG); });
}

} // namespace

int main(int argc, char** argv)
{
    return qorbench::RunWithGLES(argc, argv, "qt", "backend", RegisterAll);
}
