// The BMP reader, direct (the file's own layout: 24 bits, ctBGR, 4-byte rows) and converted (to
// 32-bit ctRGB), beside QImage reading the same file (converted to RGBA8888 for the second), and the
// TGA reader beside Qt's TGA plug-in; 1024 x 768 24-bit files from the tests' writers, in
// Mpixel/s.
#include "support/BenchMain.h"
#include "Platform/Graphics/ImageFileWriters.h"
#include <Platform/Graphics/Offscreen.h>
#include <benchmark/benchmark.h>

#include <QImage>
#include <QString>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <string>
#include <unistd.h>

namespace {

using Img = pz::Offscreen;

constexpr int kWidth = 1024;
constexpr int kHeight = 768;

struct Files {
    std::filesystem::path dir;
    std::string bmp, tga;
    ~Files() { std::filesystem::remove_all(dir); }
};

Files& TheFiles()
{
    static Files files;
    return files;
}

void Write(const std::string& path, const qortest::FileBytes& bytes)
{
    std::ofstream(path, std::ios::binary).write(reinterpret_cast<const char*>(bytes.data()), std::streamsize(bytes.size()));
}

void MakeFiles()
{
    Files& f = TheFiles();
    f.dir = std::filesystem::temp_directory_path() / ("qor-image-bench-" + std::to_string(getpid()));
    std::filesystem::create_directories(f.dir);
    qortest::BmpSpec bmp;
    bmp.width = kWidth;
    bmp.height = kHeight;
    qortest::TgaSpec tga;
    tga.width = kWidth;
    tga.height = kHeight;
    uint32_t x = 2463534242u;
    for (int y = 0; y < kHeight; ++y) {
        qortest::FileBytes row(3 * kWidth);
        for (auto& b : row) {
            x ^= x << 13;
            x ^= x >> 17;
            x ^= x << 5;
            b = uint8_t(x);
        }
        bmp.rows.push_back(row);
        tga.data.insert(tga.data.end(), row.begin(), row.end());
    }
    f.bmp = (f.dir / "b.bmp").string();
    f.tga = (f.dir / "t.tga").string();
    Write(f.bmp, qortest::MakeBmp(bmp));
    // Qt's plug-in reads only files with the version 2 footer (no extension or developer area).
    qortest::FileBytes file = qortest::MakeTga(tga);
    const char footer[] = "\0\0\0\0\0\0\0\0TRUEVISION-XFILE.";
    file.insert(file.end(), footer, footer + sizeof(footer));
    Write(f.tga, file);
}

void Rate(benchmark::State& state)
{
    state.counters["Mpixel/s"] =
        benchmark::Counter(double(state.iterations()) * kWidth * kHeight / 1e6, benchmark::Counter::kIsRate);
}

std::u16string Wide(const std::string& s)
{
    return std::u16string(s.begin(), s.end());
}

void OursBmp(benchmark::State& state, bool converted)
{
    const std::u16string path = Wide(TheFiles().bmp);
    for (auto _ : state) {
        Img img;
        const bool ok = converted ? img.LoadBMP(path.c_str(), Img::otMemory, Img::clrDepthRGBA, Img::ctRGB, 4)
                                  : img.LoadBMP(path.c_str(), Img::otMemory, Img::clrDepthRGB, Img::ctBGR, 4);
        if (!ok)
            state.SkipWithError("LoadBMP failed");
        benchmark::DoNotOptimize(img.GetInfo().nWidth);
    }
    Rate(state);
}

void QtBmp(benchmark::State& state, bool converted)
{
    const QString path = QString::fromStdString(TheFiles().bmp);
    for (auto _ : state) {
        QImage q(path, "BMP");
        if (converted)
            q = q.convertToFormat(QImage::Format_RGBA8888);
        if (q.isNull())
            state.SkipWithError("QImage failed");
        benchmark::DoNotOptimize(q.constBits());
    }
    Rate(state);
}

void OursTga(benchmark::State& state)
{
    const std::u16string path = Wide(TheFiles().tga);
    for (auto _ : state) {
        Img img;
        if (!pz::LoadTGA(path.c_str(), img, Img::otMemory, Img::clrDepthRGB, Img::ctBGR, 4))
            state.SkipWithError("LoadTGA failed");
        benchmark::DoNotOptimize(img.GetInfo().nWidth);
    }
    Rate(state);
}

void QtTga(benchmark::State& state)
{
    const QString path = QString::fromStdString(TheFiles().tga);
    for (auto _ : state) {
        QImage q(path, "TGA");
        if (q.isNull())
            state.SkipWithError("Qt's TGA plug-in failed");
        benchmark::DoNotOptimize(q.constBits());
    }
    Rate(state);
}

} // namespace

int main(int argc, char** argv)
{
    MakeFiles();
    return qorbench::RunWithPlatform(argc, argv, "Qt", "pz", [] {
        benchmark::RegisterBenchmark("LoadBMP/Qt/direct", [](benchmark::State& s) { QtBmp(s, false); });
        benchmark::RegisterBenchmark("LoadBMP/pz/direct", [](benchmark::State& s) { OursBmp(s, false); });
        benchmark::RegisterBenchmark("LoadBMP/Qt/converted", [](benchmark::State& s) { QtBmp(s, true); });
        benchmark::RegisterBenchmark("LoadBMP/pz/converted", [](benchmark::State& s) { OursBmp(s, true); });
        benchmark::RegisterBenchmark("LoadTGA/Qt/plain", QtTga);
        benchmark::RegisterBenchmark("LoadTGA/pz/plain", OursTga);
    });
}
