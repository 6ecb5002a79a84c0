// Draws of a 48 x 48 vector icon through the icon service into a 32-bit image: a hit of the
// render cache, a miss (the cache bypassed: the record is read and the icon drawn each time) and
// a round robin of 33 icons, one more than the cache holds, which always misses. The peer is Qt:
// QPixmapCache in front of QSvgRenderer drawing the same icon as SVG, its limit set to 32 such
// pixmaps. The hit is also set against our own miss. ns per draw.
#include "support/BenchMain.h"
#include "support/CVGSampleIcons.h"

#include <IconDbWriter/IconDbWriter.h>
#include <Icon/IconImpl.h>
#include <Icon/IconService.h>
#include <Platform/Graphics/Offscreen.h>

#include <QGuiApplication>
#include <QImage>
#include <QPainter>
#include <QPixmap>
#include <QPixmapCache>
#include <QSvgRenderer>
#include <benchmark/benchmark.h>

#include <cstdio>
#include <cstdlib>
#include <memory>
#include <string>
#include <unistd.h>

namespace {

constexpr int kSide = 48;
constexpr unsigned kIcons = 33;
using O = pz::Offscreen;

std::vector<unsigned char> CvgBytes()
{
    qortest::CvgWriter w(0);
    qortest::CvgSampleIcons()[0].write(w);
    return w.Image();
}

// A service over a read-only database of kIcons copies of the sample icon (uids 1 ...).
struct Icons {
    Icons()
    {
        m_Path = "/tmp/qor-bench-iconservice-" + std::to_string(::getpid()) + ".db";
        const std::vector<unsigned char> bytes = CvgBytes();
        std::vector<icondbwriter::IconRecord> icons(kIcons);
        for (unsigned i = 0; i < kIcons; ++i) {
            icons[i].key = int32_t(i + 1);
            icons[i].kind = 0x15;
            icons[i].bytes.assign(bytes.begin(), bytes.end());
        }
        std::string error;
        if (!icondbwriter::WriteIconDb(m_Path, icons, error)) {
            std::fprintf(stderr, "%s\n", error.c_str());
            std::abort();
        }
        const std::u16string path(m_Path.begin(), m_Path.end());
        if (m_Service.Open(path.c_str(), false, true) != 0)
            std::abort();
        if (!m_Target.Create(kSide, kSide, O::clrDepthRGBA, O::ctBGR, 1))
            std::abort();
    }
    ~Icons() { std::remove(m_Path.c_str()); }
    std::string m_Path;
    icon::Service m_Service;
    O m_Target;
};

// Made on first use, dropped before the platform stops.
std::unique_ptr<Icons>& Held()
{
    static std::unique_ptr<Icons> icons;
    return icons;
}
Icons& TheIcons()
{
    if (!Held())
        Held().reset(new Icons());
    return *Held();
}

void Draw(benchmark::State& state, bool cached, unsigned count)
{
    Icons& icons = TheIcons();
    icons.m_Service.SetNoCache(!cached);
    unsigned next = 0;
    for (auto _ : state) {
        const icon::IconImpl icon(1 + next);
        next = next + 1 == count ? 0 : next + 1;
        if (icons.m_Service.Render(icons.m_Target, icon) != 0)
            state.SkipWithError("draw failed");
        benchmark::DoNotOptimize(icons.m_Target.GetImage());
    }
    icons.m_Service.SetNoCache(false);
}

void IconHit(benchmark::State& state) { Draw(state, true, 1); }
void IconMiss(benchmark::State& state) { Draw(state, false, 1); }
void IconRoundRobin(benchmark::State& state) { Draw(state, true, kIcons); }

// Qt's counterpart: the pixmap of a key from the cache, else drawn by the SVG renderer and
// stored; then painted into the target image.
void Qt(benchmark::State& state, unsigned count, bool cached)
{
    const QByteArray svg(qortest::CvgSampleIcons()[0].svg);
    QPixmapCache::clear();
    QPixmapCache::setCacheLimit(32 * kSide * kSide * 4 / 1024);
    QImage target(kSide, kSide, QImage::Format_ARGB32_Premultiplied);
    unsigned next = 0;
    for (auto _ : state) {
        const QString key = QString::number(1 + next) + QLatin1String("/48x48");
        next = next + 1 == count ? 0 : next + 1;
        QPixmap pixmap;
        if (!cached || !QPixmapCache::find(key, &pixmap)) {
            QSvgRenderer renderer(svg);
            QImage image(kSide, kSide, QImage::Format_ARGB32_Premultiplied);
            image.fill(Qt::transparent);
            QPainter painter(&image);
            renderer.render(&painter, QRectF(0, 0, kSide, kSide));
            painter.end();
            pixmap = QPixmap::fromImage(image);
            if (cached)
                QPixmapCache::insert(key, pixmap);
        }
        QPainter painter(&target);
        painter.setCompositionMode(QPainter::CompositionMode_Source);
        painter.drawPixmap(0, 0, pixmap);
        painter.end();
        benchmark::DoNotOptimize(target.constBits());
    }
}

void QtHit(benchmark::State& state) { Qt(state, 1, true); }
void QtRoundRobin(benchmark::State& state) { Qt(state, kIcons, true); }
void QtMiss(benchmark::State& state) { Qt(state, 1, false); }

} // namespace

int main(int argc, char** argv)
{
    // QPixmap needs a GUI application; the offscreen platform needs no display.
    if (!std::getenv("QT_QPA_PLATFORM"))
        ::setenv("QT_QPA_PLATFORM", "offscreen", 1);
    int qtArgc = 1;
    QGuiApplication app(qtArgc, argv);
    return qorbench::RunWithPlatform(argc, argv, "Qt,floor:miss", "icon", [] {
        benchmark::RegisterBenchmark("Hit48/Qt/cvg", QtHit);
        benchmark::RegisterBenchmark("Hit48/icon/cvg", IconHit);
        benchmark::RegisterBenchmark("Miss48/Qt/cvg", QtMiss);
        benchmark::RegisterBenchmark("Miss48/icon/cvg", IconMiss);
        benchmark::RegisterBenchmark("RoundRobin33/Qt/cvg", QtRoundRobin);
        benchmark::RegisterBenchmark("RoundRobin33/icon/cvg", IconRoundRobin);
        // Our hit against our miss.
        benchmark::RegisterBenchmark("HitMiss48/miss/cvg", IconMiss);
        benchmark::RegisterBenchmark("HitMiss48/icon/cvg", IconHit);
    }, false, [] { Held().reset(); });
}
