// A five-lane image (dividers on the left, a lane without directions, a mode-4 lane, selected
// arrows over unselected ones) drawn 24, 48 and 96 px high into 32-bit bitmaps that take the
// picture's width, with a warm icon service, against cairo compositing the same nine pieces
// (ARGB32 surfaces loaded from PNGs, CAIRO_OPERATOR_OVER) at the same places over the same
// background. µs per image. Ours draws every piece into a scratch image and recolours it on
// every render (ReplaceDominantColor, a vector scan for the largest value and a table look-up
// per pixel: about a third of the time at 96 px) where cairo's pieces come drawn and coloured;
// the rest is the alpha blend of every pixel and the three-byte fills (ProgressiveFill24), where
// cairo copies its opaque pieces.
#include "support/BenchMain.h"
#include "support/FakeSdkServices.h"
#include "support/IconDbSamples.h"

#include <Engine/ApiImpl/LaneIcon.h>
#include <Icon/IconService.h>

#include <benchmark/benchmark.h>
#include <cairo.h>

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <string>
#include <unistd.h>
#include <vector>

namespace {

using esm::datatypes::ELaneDirection;
using esm::datatypes::ELaneSeparator;

struct Direction : esm::datatypes::ILaneDirection {
    int value;
    bool selected;
    Direction(int v, bool s) : value(v), selected(s) {}
    ELaneDirection GetDirection() const override { return ELaneDirection(value); }
    bool IsSelected() const override { return selected; }
};
struct Lane : esm::datatypes::ISingleLaneData {
    std::vector<Direction> directions;
    int separator = 0;
    int GetNumberOfDirections() const override { return int(directions.size()); }
    const esm::datatypes::ILaneDirection& GetLaneDirectionAt(int i) const override { return directions[size_t(i)]; }
    int GetNumberOfLaneTypes() const override { return 0; }
    esm::datatypes::ELaneType GetLaneTypeAt(int) const override { return esm::datatypes::ELaneType(0); }
    ELaneSeparator GetLaneSeparator() const override { return ELaneSeparator(separator); }
    uint64_t GetHash() const override { return 0; }
};
struct Lanes : esm::datatypes::ILanesData {
    std::vector<Lane> lanes;
    int GetLanesNumber() const override { return int(lanes.size()); }
    const esm::datatypes::ISingleLaneData& GetLaneAt(int i) const override { return lanes[size_t(i)]; }
    bool IsSeparatorOnLeft() const override { return true; }
    bool IsDisplayable() const override { return true; }
    uint64_t GetHash() const override { return 5; }
};

Lane MakeLane(std::vector<Direction> directions, int separator)
{
    Lane lane;
    lane.directions = std::move(directions);
    lane.separator = separator;
    return lane;
}

constexpr uint32_t kBackground = 0x203040, kActive = 0xE03010, kInactive = 0x50A0F0;
constexpr int kRequired = 107;

// The nine pieces of the picture in design pixels: where each starts, its width and whether it
// is selected (the lane image's test lays the same picture out by hand).
struct Piece {
    int x, width;
    bool active;
};
const Piece kPieces[] = {{0, 14, true},  {18, 4, false}, {26, 12, false}, {48, 14, false}, {40, 18, true},
                         {66, 4, false}, {74, 12, true}, {88, 18, false}, {95, 12, false}};

// A 32-bit bitmap that takes any width it is asked for.
class Bitmap : public qor::IAdjustableBitmap {
public:
    explicit Bitmap(int height) : m_Size{1, height} { m_Pixels.resize(size_t(height) * 4); }
    qor::EPixelFormat encoding() const override { return qor::EPixelFormat(6); }
    qor::RectType<int> viewport() const override { return {0, 0, m_Size.width, m_Size.height}; }
    void* begin() override { return m_Pixels.data(); }
    void end() override {}
    qor::SizeType<int> size() const override { return m_Size; }
    int alignment() const override { return 1; }
    qor::SizeType<int> adjustSize(const qor::SizeType<int>& requested) override
    {
        m_Size.width = requested.width;
        m_Pixels.resize(size_t(m_Size.width) * size_t(m_Size.height) * 4);
        return m_Size;
    }
    std::vector<unsigned char> m_Pixels;

private:
    qor::SizeType<int> m_Size;
};

struct Fixture {
    Fixture()
    {
        m_Path = "/tmp/qor-bench-laneicon-" + std::to_string(::getpid()) + ".db";
        const std::vector<icondbwriter::IconRecord> icons = qortest::LaneStandInIcons();
        std::string error;
        if (!icondbwriter::WriteIconDb(m_Path, icons, error)) {
            std::fprintf(stderr, "%s\n", error.c_str());
            std::abort();
        }
        const std::u16string path(m_Path.begin(), m_Path.end());
        if (m_Service.Open(path.c_str(), false, true) != 0)
            std::abort();
        m_Registry.Lend(m_Registry.m_pIconService, &m_Service);
        pz::shared_ptr<Lanes> lanes = pz::make_shared<Lanes>();
        lanes->lanes = {MakeLane({{-1, true}}, 0), MakeLane({}, 1), MakeLane({{3, false}, {-3, true}}, 0),
                        MakeLane({{0, true}}, 5), MakeLane({{-2, false}, {0, false}}, 0)};
        // Made only now: an image takes the SDK's icon service when it is made.
        m_pImage = std::make_unique<qorImpl::CLaneIcon>();
        m_pImage->SetLaneInfo(pz::shared_ptr<esm::datatypes::ILanesData>(lanes, lanes.get()));
        if (m_pImage->ComputeRequiredWidth() != kRequired)
            std::abort();
    }
    ~Fixture()
    {
        m_pImage.reset();
        m_Registry.m_pIconService.release();
        std::remove(m_Path.c_str());
    }

    std::string m_Path;
    icon::Service m_Service;
    qortest::ScopedRegistry m_Registry;
    std::unique_ptr<qorImpl::CLaneIcon> m_pImage;
};

std::unique_ptr<Fixture>& Held()
{
    static std::unique_ptr<Fixture> fixture;
    return fixture;
}

void LaneImage(benchmark::State& state)
{
    if (!Held())
        Held().reset(new Fixture());
    const int height = int(state.range(0));
    const qorImpl::TLaneImageColors colours = {kBackground, kActive, kInactive};
    Bitmap bitmap(height);
    for (auto _ : state) {
        if (Held()->m_pImage->Render(bitmap, &colours) != 0)
            state.SkipWithError("Render failed");
        benchmark::DoNotOptimize(bitmap.m_Pixels.data());
    }
}

// cairo's PNG reader takes its bytes from a vector.
struct PngBytes {
    std::vector<unsigned char> bytes;
    size_t at = 0;
};
cairo_status_t WritePng(void* closure, const unsigned char* data, unsigned int length)
{
    auto* png = static_cast<PngBytes*>(closure);
    png->bytes.insert(png->bytes.end(), data, data + length);
    return CAIRO_STATUS_SUCCESS;
}
cairo_status_t ReadPng(void* closure, unsigned char* data, unsigned int length)
{
    auto* png = static_cast<PngBytes*>(closure);
    if (png->at + length > png->bytes.size())
        return CAIRO_STATUS_READ_ERROR;
    std::memcpy(data, png->bytes.data() + png->at, length);
    png->at += length;
    return CAIRO_STATUS_SUCCESS;
}

// One piece as a PNG surface of its colour at its drawn size.
cairo_surface_t* PieceSurface(int width, int height, uint32_t colour)
{
    cairo_surface_t* drawn = cairo_image_surface_create(CAIRO_FORMAT_ARGB32, width, height);
    cairo_t* cr = cairo_create(drawn);
    cairo_set_source_rgb(cr, (colour & 0xFF) / 255.0, ((colour >> 8) & 0xFF) / 255.0, ((colour >> 16) & 0xFF) / 255.0);
    cairo_paint(cr);
    cairo_destroy(cr);
    PngBytes png;
    cairo_surface_write_to_png_stream(drawn, WritePng, &png);
    cairo_surface_destroy(drawn);
    return cairo_image_surface_create_from_png_stream(ReadPng, &png);
}

void Cairo(benchmark::State& state)
{
    const int height = int(state.range(0));
    const int width = kRequired * height / 24;
    const double scale = double(width - 1) / kRequired;
    std::vector<cairo_surface_t*> pieces;
    for (const Piece& p : kPieces)
        pieces.push_back(PieceSurface(int(std::lround(p.width * scale)), height, p.active ? kActive : kInactive));
    cairo_surface_t* target = cairo_image_surface_create(CAIRO_FORMAT_ARGB32, width, height);
    for (auto _ : state) {
        cairo_t* cr = cairo_create(target);
        cairo_set_source_rgb(cr, (kBackground & 0xFF) / 255.0, ((kBackground >> 8) & 0xFF) / 255.0,
                             ((kBackground >> 16) & 0xFF) / 255.0);
        cairo_paint(cr);
        cairo_set_operator(cr, CAIRO_OPERATOR_OVER);
        for (size_t i = 0; i < pieces.size(); ++i) {
            cairo_set_source_surface(cr, pieces[i], double(std::lround(kPieces[i].x * scale)), 0.0);
            cairo_paint(cr);
        }
        cairo_destroy(cr);
        cairo_surface_flush(target);
        benchmark::DoNotOptimize(cairo_image_surface_get_data(target));
    }
    cairo_surface_destroy(target);
    for (cairo_surface_t* piece : pieces)
        cairo_surface_destroy(piece);
}

} // namespace

int main(int argc, char** argv)
{
    return qorbench::RunWithPlatform(
        argc, argv, "cairo", "lanes",
        [] {
            for (const int h : {24, 48, 96}) {
                const std::string name = "FiveLanes" + std::to_string(h);
                benchmark::RegisterBenchmark((name + "/cairo").c_str(), Cairo)->Arg(h)->Unit(benchmark::kMicrosecond);
                benchmark::RegisterBenchmark((name + "/lanes").c_str(), LaneImage)->Arg(h)->Unit(benchmark::kMicrosecond);
            }
        },
        true, [] { Held().reset(); });
}
