// A resource icon over a 48 x 48 PNG drawn into a 32-bit API bitmap (CProtofileIcon::Render:
// decode into the bitmap's own rows), against Qt loading the same PNG into a QImage and drawing it
// with QPainter::drawImage into a 48 x 48 ARGB32 image. The aspect ratio of the icon is timed on a
// hit (cached) against a miss (a fresh copy of the icon that has to measure the PNG), and the miss
// against QImageReader reading the same size. ns per call. The miss costs a whole decode: the
// image layer's PNG size reader decodes the picture to learn its size.
#include "support/BenchMain.h"
#include "support/FixedIconSource.h"

#include <Icon/IconImpl.h>
#include <Platform/Graphics/Icon.h>
#include <Platform/Graphics/Offscreen.h>
#include <Platform/IO/MemStream.h>
#include <Platform/Utils/BlobData.h>

#include <QBuffer>
#include <QByteArray>
#include <QImage>
#include <QImageReader>
#include <QPainter>
#include <benchmark/benchmark.h>

#include <vector>

namespace {

constexpr int kSide = 48;

// A patterned 48 x 48 picture with an alpha ramp, as PNG bytes of the image layer's writer.
std::vector<unsigned char>& Png()
{
    static std::vector<unsigned char> bytes;
    if (bytes.empty()) {
        pz::Offscreen picture;
        picture.Create(kSide, kSide, pz::Offscreen::clrDepthRGBA, pz::Offscreen::ctBGR, 1);
        {
            pz::Offscreen::PLock lock(picture);
            for (int y = 0; y < kSide; ++y)
                for (int x = 0; x < kSide; ++x) {
                    unsigned char* p = picture.GetImage() + y * picture.GetStride() + 4 * x;
                    p[0] = static_cast<unsigned char>(5 * x);
                    p[1] = static_cast<unsigned char>(5 * y);
                    p[2] = (x / 4 + y / 4) & 1 ? 220 : 30;
                    p[3] = static_cast<unsigned char>(128 + x * 2);
                }
        }
        pz::BinMem stream;
        picture.SavePNG(stream);
        bytes.assign(stream.GetBuffer(), stream.GetBuffer() + stream.GetSize());
    }
    return bytes;
}

pz::Icon PngIcon()
{
    const std::vector<unsigned char>& bytes = Png();
    return qortest::FixedBytesIcon(bytes.data(), unsigned(bytes.size()), pz::BlobData::eBlobPNG);
}

// A 32-bit BGRA API bitmap of packed rows.
class Bitmap : public qor::IBitmap {
public:
    Bitmap() : m_Pixels(std::size_t(kSide) * kSide * 4) {}
    qor::EPixelFormat encoding() const override { return qor::EPixelFormat(6); }
    qor::RectType<int> viewport() const override { return {0, 0, kSide, kSide}; }
    void* begin() override { return m_Pixels.data(); }
    void end() override {}
    qor::SizeType<int> size() const override { return {kSide, kSide}; }
    int alignment() const override { return 1; }
    std::vector<unsigned char> m_Pixels;
};

void IconRender(benchmark::State& state)
{
    const icon::CProtofileIcon icon(PngIcon(), 31, 0, 0);
    Bitmap bitmap;
    for (auto _ : state) {
        if (icon.Render(bitmap) != 0)
            state.SkipWithError("Render failed");
        benchmark::DoNotOptimize(bitmap.m_Pixels.data());
    }
}

void QtRender(benchmark::State& state)
{
    const QByteArray bytes(reinterpret_cast<const char*>(Png().data()), int(Png().size()));
    QImage target(kSide, kSide, QImage::Format_ARGB32);
    for (auto _ : state) {
        QImage picture;
        if (!picture.loadFromData(bytes, "PNG"))
            state.SkipWithError("QImage load failed");
        target.fill(Qt::transparent);
        QPainter painter(&target);
        painter.setCompositionMode(QPainter::CompositionMode_Source);
        painter.drawImage(QRect(0, 0, kSide, kSide), picture);
        painter.end();
        benchmark::DoNotOptimize(target.constBits());
    }
}

void IconAspectHit(benchmark::State& state)
{
    const icon::CProtofileIcon icon(PngIcon(), 31, 0, 0);
    icon.GetAspectRatio();
    for (auto _ : state)
        benchmark::DoNotOptimize(icon.GetAspectRatio());
}

void IconAspectMiss(benchmark::State& state)
{
    const icon::CProtofileIcon icon(PngIcon(), 31, 0, 0);
    for (auto _ : state) {
        // A copy made before the first call has nothing cached.
        const icon::CProtofileIcon fresh(icon);
        benchmark::DoNotOptimize(fresh.GetAspectRatio());
    }
}

void QtAspect(benchmark::State& state)
{
    const QByteArray bytes(reinterpret_cast<const char*>(Png().data()), int(Png().size()));
    for (auto _ : state) {
        QBuffer buffer;
        buffer.setData(bytes);
        buffer.open(QIODevice::ReadOnly);
        QImageReader reader(&buffer, "PNG");
        const QSize size = reader.size();
        benchmark::DoNotOptimize(float(size.width()) / float(size.height()));
    }
}

} // namespace

int main(int argc, char** argv)
{
    return qorbench::RunWithPlatform(argc, argv, "Qt,floor:miss", "icon", [] {
        benchmark::RegisterBenchmark("Render48/Qt/png", QtRender);
        benchmark::RegisterBenchmark("Render48/icon/png", IconRender);
        // The hit against the miss, and the miss against Qt reading the size from the same bytes.
        benchmark::RegisterBenchmark("AspectRatio48/miss/png", IconAspectMiss);
        benchmark::RegisterBenchmark("AspectRatio48/icon/png", IconAspectHit);
        benchmark::RegisterBenchmark("AspectRatioMiss48/Qt/png", QtAspect);
        benchmark::RegisterBenchmark("AspectRatioMiss48/icon/png", IconAspectMiss);
    });
}
