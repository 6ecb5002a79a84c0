// Turn images of kind 13 (roads through slots 3 and 9, arrow straight on) and kind 28 (the
// roundabout ring, one exit road, the exit arrow) drawn 64, 128 and 256 px square into 32-bit
// bitmaps with a warm icon service, against cairo compositing the same pieces (ARGB32 surfaces
// drawn once at their final size, CAIRO_OPERATOR_OVER) at the places of the variant our render
// chooses. µs per image.
#include "support/BenchMain.h"
#include "support/FakeSdkServices.h"
#include "support/IconDbSamples.h"

#include <Engine/ApiImpl/NavigationInstructionImpl.h>
#include <Engine/ApiImpl/TurnAGIcon.h>
#include <Engine/SDK/SDKObject.h>
#include <Icon/IconService.h>

#include <benchmark/benchmark.h>
#include <cairo.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <string>
#include <unistd.h>
#include <vector>

namespace {

using qorImpl::CTurnAGIcon;

// A fixed answer to each getter of the item interface. An arm is a source to be copied: AppendItem
// reads it, so temporaries are enough and Assign has nothing to do. An end of -1 marks an arm with
// no second slot, as the side roads below have, and it survives the narrowing to int8_t.
struct Arm : qor::IAbstractGeometryItem {
    int type, form, arrow, begin, end;
    Arm(int t, int f, int a, int b, int e) : type(t), form(f), arrow(a), begin(b), end(e) {}
    int Assign(const qor::IAbstractGeometryItem&) override { return 0; }
    qor::EShapeForm GetShapeForm() const override { return qor::EShapeForm(form); }
    int32_t GetShapeType() const override { return type; }
    int32_t GetArrowType() const override { return arrow; }
    int32_t GetRestrictionType() const override { return 0; }
    int8_t GetBeginSlot(bool) const override { return int8_t(begin); }
    int32_t GetBeginArrowDirection() const override { return 0; }
    int8_t GetEndSlot(bool) const override { return int8_t(end); }
    int32_t GetEndArrowDirection() const override { return 0; }
    uint8_t GetSlotAllocation() const override { return 0; }
};
// The hand-made input from which the fixture fills its CAbstractGeometry members. Its items list
// makes its copies through the SDK, so qor::SDKPtr must be set before anything is appended.
struct Model : qor::IAbstractGeometry {
    qorImpl::TAbstractGeometryItems items;
    int anchor = 0;
    int Assign(const qor::IAbstractGeometry&) override { return 0; }
    int32_t GetAnchorType() const override { return anchor; }
    int32_t GetDriveSide() const override { return 0; }
    const qor::IList<qor::IAbstractGeometryItem>& GetItems() const override { return items; }
    int32_t GetLeftIntermediateTurns() const override { return 0; }
    int32_t GetRightIntermediateTurns() const override { return 0; }
};

// Pixel bytes r, g, b, a as a colour value.
constexpr uint32_t Rgba(uint32_t r, uint32_t g, uint32_t b, uint32_t a) { return r | g << 8 | b << 16 | a << 24; }
// Four opaque colours. The first packs to 0xFF0AF0FA, which a little-endian machine stores as the
// bytes 250, 240, 10, 255. Cairo() repeats the red, green and blue of the second in its clear.
const qorImpl::TTurnImageColors kColours = {Rgba(250, 240, 10, 255), Rgba(200, 20, 30, 255), Rgba(90, 90, 90, 255),
                                            Rgba(30, 30, 30, 255)};

// One piece of a picture: its icon and its anchor for each slot variant (the anchors of the
// pieces these two pictures use).
struct Piece {
    // Indexed by a variant flag, 0 for false and 1 for true; Layout decides which of the two flags
    // applies to the piece.
    int iconFor[2];
    // First index the variant slot, second index x then y.
    float anchor[2][2];
    bool reference;
};

// A square render target over its own memory. begin() hands out a pointer into m_Pixels, which
// stays good for the bitmap's life as the vector is never resized, and end() has nothing to
// unlock.
class Bitmap : public qor::IBitmap {
public:
    explicit Bitmap(int n) : m_N(n), m_Pixels(size_t(n) * size_t(n) * 4) {}
    qor::EPixelFormat encoding() const override { return qor::EPixelFormat(6); }
    qor::RectType<int> viewport() const override { return {0, 0, m_N, m_N}; }
    void* begin() override { return m_Pixels.data(); }
    void end() override {}
    qor::SizeType<int> size() const override { return {m_N, m_N}; }
    // Rows of 4-byte pixels are multiples of 4 already, so they need no padding and the buffer is
    // exact: for n = 64, 256 bytes a row and 16384 in all.
    int alignment() const override { return 4; }
    int m_N;
    std::vector<unsigned char> m_Pixels;
};

// The world both sides draw from: an icon database written to a temporary file, the service
// reading it, the SDK and the two turn images. Construction and destruction each depend on their
// order, and a failed step aborts, since no figure would mean anything without the icons.
struct Fixture {
    Fixture()
    {
        // The process id keeps two runs at the same time from writing to one file.
        m_Path = "/tmp/qor-bench-turnicon-" + std::to_string(::getpid()) + ".db";
        std::string error;
        if (!icondbwriter::WriteIconDb(m_Path, qortest::TurnStandInIcons(), error)) {
            std::fprintf(stderr, "%s\n", error.c_str());
            std::abort();
        }
        // Widens byte by byte, which is right because the path is plain ASCII.
        const std::u16string path(m_Path.begin(), m_Path.end());
        if (m_Service.Open(path.c_str(), false, true) != 0) {
            std::fprintf(stderr, "cannot open %s\n", m_Path.c_str());
            std::abort();
        }
        m_Registry.Lend(m_Registry.m_pIconService, &m_Service);
        // Lists copy their items through the SDK's factories.
        qor::SDKPtr = m_pSdk.get();
        // Two side roads without an end slot, then the route from slot 6 to slot 12 with the
        // arrow.
        Model straight;
        for (const Arm& a : {Arm(1, 0, 0, 3, -1), Arm(1, 0, 0, 9, -1), Arm(0, 0, 2, 6, 12)})
            straight.items.AppendItem(a);
        Model roundabout;
        roundabout.anchor = 1;
        for (const Arm& a : {Arm(1, 0, 0, 3, -1), Arm(0, 1, 2, 6, 3)})
            roundabout.items.AppendItem(a);
        // The models are locals of this constructor, while the images are given pointers below, so
        // the contents go into members that live as long as the images do. The cast picks the
        // overload that takes the interface.
        m_Straight.Assign(static_cast<const qor::IAbstractGeometry&>(straight));
        m_Roundabout.Assign(static_cast<const qor::IAbstractGeometry&>(roundabout));
        // Made only now: an image takes the SDK's icon service when it is made.
        m_pStraight = std::make_unique<CTurnAGIcon>();
        m_pRoundabout = std::make_unique<CTurnAGIcon>();
        m_pStraight->SetAbstractGeometry(&m_Straight);
        m_pRoundabout->SetAbstractGeometry(&m_Roundabout);
        // PiecesOf lists the icons of exactly these two kinds by hand. With another kind, cairo
        // would be timed on a different picture from ours.
        if (m_pStraight->GetTurn() != 13 || m_pRoundabout->GetTurn() != 28) {
            std::fprintf(stderr, "turn kinds %d, %d\n", m_pStraight->GetTurn(), m_pRoundabout->GetTurn());
            std::abort();
        }
    }
    ~Fixture()
    {
        // The images go first, as they use the icon service and point at the two geometries.
        m_pStraight.reset();
        m_pRoundabout.reset();
        // The registry was lent the address of m_Service, a member of this object, so the pointer
        // is let go rather than deleted.
        m_Registry.m_pIconService.release();
        // The list items go back to the SDK that made them, and the SDK frees the lists' shared
        // default item when it goes: both only while it is the current one, or they are never freed.
        m_Straight.Clear();
        m_Roundabout.Clear();
        m_pSdk.reset();
        qor::SDKPtr = nullptr;
        std::remove(m_Path.c_str());
    }

    std::string m_Path;
    // Declared before the registry, so that it is destroyed after it.
    icon::Service m_Service;
    qortest::ScopedRegistry m_Registry;
    std::unique_ptr<qorImpl::CSdk> m_pSdk = std::make_unique<qorImpl::CSdk>();
    qorImpl::CAbstractGeometry m_Straight, m_Roundabout;
    std::unique_ptr<CTurnAGIcon> m_pStraight, m_pRoundabout;
};

// One fixture shared by all the benchmarks, made by the first that runs and not at registration.
// The last callback in main empties it, so its teardown does not wait for static destruction.
std::unique_ptr<Fixture>& Held()
{
    static std::unique_ptr<Fixture> fixture;
    return fixture;
}

void Ours(benchmark::State& state, bool roundabout)
{
    if (!Held())
        Held().reset(new Fixture());
    const CTurnAGIcon& image = roundabout ? *Held()->m_pRoundabout : *Held()->m_pStraight;
    // Allocated once, outside the timed loop, so the figure holds the render and not the buffer.
    Bitmap bitmap(int(state.range(0)));
    for (auto _ : state) {
        if (image.Render(bitmap, &kColours) != 0)
            state.SkipWithError("Render failed");
        benchmark::DoNotOptimize(bitmap.m_Pixels.data());
    }
}

// The pieces in drawing order: layer 0, layer 1, the arrow.
std::vector<Piece> PiecesOf(bool roundabout)
{
    // The arrow has to stay last, because Layout recognises it by comparing with pieces.back().
    // The order is also the painting order, later pieces covering earlier ones. Here both variants
    // name the same icons and anchors; in the straight picture the icons differ, and of the
    // anchors just that of 28175 and 28212 (25 against 20).
    if (roundabout)
        return {{{28050, 28050}, {{15, 15}, {15, 15}}, true},
                {{28062, 28062}, {{-9.162f, 4}, {-9.162f, 4}}, false},
                {{28049, 28049}, {{15, 15}, {15, 15}}, true},
                {{28061, 28061}, {{-9.162f, 4}, {-9.162f, 4}}, false},
                {{28089, 28089}, {{16, 15.961f}, {16, 15.961f}}, false}};
    return {{{28163, 28200}, {{0, 4}, {0, 4}}, false},       {{28175, 28212}, {{25, 4}, {20, 4}}, false},
            {{28162, 28199}, {{0, 4}, {0, 4}}, false},       {{28174, 28211}, {{25, 4}, {20, 4}}, false},
            {{28027, 28178}, {{16, 26}, {16, 26}}, false}};
}

// A piece's icon and pixel rectangle, first in the coordinates BlendNewIcon reports and, once
// Layout has shifted it, in those of the bitmap.
struct Placed {
    int id, x, y, w, h;
};

// The places of the chosen variant, found as the render finds them: each variant measured at
// scale 4, the best fill kept, then every piece placed at the best scale.
std::vector<Placed> Layout(const CTurnAGIcon& image, bool roundabout, int n)
{
    // Each pair is the flag for the roads or ring, then the flag for the arrow. The order matters
    // on equal scores, where the earlier variant is kept.
    const bool variants[4][2] = {{false, false}, {false, true}, {true, true}, {true, false}};
    const std::vector<Piece> pieces = PiecesOf(roundabout);
    // Never created, so it has no pixels: the calls below serve for the bounds they report.
    pz::Offscreen none;
    float offsetX = 0, offsetY = 0, bestScale = 0;
    int best = 0, bestVariant = 0;
    auto place = [&](int v, float scale, std::vector<Placed>* out, int& minX, int& maxX, int& minY, int& maxY) {
        image.SetVariants(variants[v][0], variants[v][1], false);
        for (const Piece& p : pieces) {
            int x0 = 10000, x1 = 0, y0 = 10000, y1 = 0;
            const int slot = variants[v][0] ? 1 : 0;
            // The arrow follows the second flag and every other piece the first. For {false, true}
            // the road is icon 28163 but the arrow 28178. The anchor goes by the first flag even
            // for the arrow, whose two anchors are equal.
            const int id = p.iconFor[pieces.back().iconFor[0] == p.iconFor[0] ? (variants[v][1] ? 1 : 0) : slot];
            if (image.BlendNewIcon(id, p.anchor[slot][0], p.anchor[slot][1], scale, offsetX, offsetY, n, n, x0, x1,
                                   y0, y1, none, 0, p.reference, true) != 0)
                continue;
            minX = std::min(minX, x0), maxX = std::max(maxX, x1), minY = std::min(minY, y0), maxY = std::max(maxY, y1);
            if (out)
                out->push_back({id, x0, y0, x1 - x0, y1 - y0});
        }
    };
    for (int v = 0; v < 4; ++v) {
        int minX = 10000, maxX = 0, minY = 10000, maxY = 0;
        place(v, 4.0f, nullptr, minX, maxX, minY, maxY);
        const int w = maxX - minX, h = maxY - minY;
        // The scale at which the longer side becomes n - 2 pixels, leaving a pixel free at each
        // edge. Measured 100 by 80 at scale 4 with n = 64, it is 62 * 4 / 100 = 2.48.
        const float c = float(n - 2) * 4.0f / float(std::max(w, h));
        // The shorter side times the scale, four times its final length in pixels, which ranks the
        // variants equally well: 80 * 2.48 gives 198, for a side of 49.6 pixels.
        const int score = int(float(std::min(w, h)) * c + 0.5f);
        if (score > best)
            best = score, bestScale = c, bestVariant = v;
    }
    std::vector<Placed> out;
    int minX = 10000, maxX = 0, minY = 10000, maxY = 0;
    // The second pass records the rectangles, and its total bounds give one shift for all pieces,
    // so they keep their places relative to each other. With n = 64 and x running from 3 to 53,
    // the shift is (64 - 50) / 2 - 3 = 4, and the picture spans 7 to 57.
    place(bestVariant, bestScale, &out, minX, maxX, minY, maxY);
    // Into the bitmap as the render copies the picture: centred in the n x n square.
    for (Placed& p : out)
        p.x += (n - (maxX - minX)) / 2 - minX, p.y += (n - (maxY - minY)) / 2 - minY;
    return out;
}

// Draws one icon with our own service at its final size and hands it to cairo, so both sides start
// from the same artwork. It needs the fixture to exist. If the icon cannot be drawn the surface
// stays transparent, as cairo creates it. The caller destroys the surface.
cairo_surface_t* PieceSurface(int id, int w, int h)
{
    cairo_surface_t* surface = cairo_image_surface_create(CAIRO_FORMAT_ARGB32, w, h);
    pz::Offscreen piece;
    if (piece.Create(w, h, pz::Offscreen::clrDepthRGBA, pz::Offscreen::ctBGR, 4) &&
        Held()->m_Service.Render(piece, icon::IconImpl(unsigned(id))) == 0) {
        // Cairo asks for a flush before its pixels are touched directly and for mark_dirty
        // afterwards; without them it may work from stale contents.
        cairo_surface_flush(surface);
        unsigned char* data = cairo_image_surface_get_data(surface);
        const int stride = cairo_image_surface_get_stride(surface);
        // Row by row, because cairo chooses its own stride and it need not equal the Offscreen's.
        for (int y = 0; y < h; ++y)
            std::memcpy(data + size_t(y) * size_t(stride), piece.GetImage() + size_t(y) * size_t(piece.GetStride()),
                        size_t(w) * 4);
        cairo_surface_mark_dirty(surface);
    }
    return surface;
}

void Cairo(benchmark::State& state, bool roundabout)
{
    if (!Held())
        Held().reset(new Fixture());
    const int n = int(state.range(0));
    const CTurnAGIcon& image = roundabout ? *Held()->m_pRoundabout : *Held()->m_pStraight;
    // Layout and the drawing of the pieces stay outside the timed loop, which leaves cairo with
    // the compositing alone. Entry i of pieces belongs to entry i of placed.
    const std::vector<Placed> placed = Layout(image, roundabout, n);
    std::vector<cairo_surface_t*> pieces;
    for (const Placed& p : placed)
        pieces.push_back(PieceSurface(p.id, p.w, p.h));
    cairo_surface_t* target = cairo_image_surface_create(CAIRO_FORMAT_ARGB32, n, n);
    for (auto _ : state) {
        cairo_t* cr = cairo_create(target);
        cairo_set_source_rgba(cr, 200 / 255.0, 20 / 255.0, 30 / 255.0, 0.0);
        // SOURCE replaces the pixels. Under OVER a paint with alpha 0 would change nothing, and
        // each image would be drawn on top of the one before.
        cairo_set_operator(cr, CAIRO_OPERATOR_SOURCE);
        cairo_paint(cr);
        cairo_set_operator(cr, CAIRO_OPERATOR_OVER);
        for (size_t i = 0; i < pieces.size(); ++i) {
            cairo_set_source_surface(cr, pieces[i], placed[i].x, placed[i].y);
            cairo_paint(cr);
        }
        cairo_destroy(cr);
        // Finishes any pending drawing inside the timed loop, before the pixels are handed to
        // DoNotOptimize.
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
        argc, argv, "cairo", "turn",
        [] {
            for (const bool roundabout : {false, true})
                for (const int n : {64, 128, 256}) {
                    // Both sides of a pair share this stem and end in the names given to
                    // RunWithPlatform, as in Kind13_64/cairo and Kind13_64/turn. The size goes in
                    // again through Arg, which is where state.range(0) gets it.
                    const std::string name = std::string(roundabout ? "Kind28_" : "Kind13_") + std::to_string(n);
                    benchmark::RegisterBenchmark((name + "/cairo").c_str(), Cairo, roundabout)
                        ->Arg(n)
                        ->Unit(benchmark::kMicrosecond);
                    benchmark::RegisterBenchmark((name + "/turn").c_str(), Ours, roundabout)
                        ->Arg(n)
                        ->Unit(benchmark::kMicrosecond);
                }
        },
        true, [] { Held().reset(); });
}
