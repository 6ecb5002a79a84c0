// The route terrain profile picture, each case against a reference drawn from the layout in the
// test: cairo fills the chart, the climb sections, the grid, the strips and the selection, and the
// glyph renderer (the faces behind the view's text renderer) writes the texts, given here as
// literals, at their places. Each channel within 2; the PNGs of a mismatch go to the build folder.
#include "support/FakeAdjustableBitmap.h"
#include "support/ImageCompare.h"
#include "support/TerrainProfileFixture.h"
#include <Platform/Graphics/FontRenderer.h>
#include <Platform/Graphics/Offscreen.h>

#include <cairo.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <functional>
#include <string>
#include <utility>
#include <vector>

namespace {
namespace MapViewTerrainProfilePixels_test {

using qortest::FakeAdjustableBitmap;
using qortest::RgbaImage;
using qortest::TerrainProfileRoute;

// The colour tables, by value; a value past a table is drawn as its last entry.
const uint32_t kClimbColours[] = {0x640000FF, 0x64FF00FF, 0x6400AAFF, 0x6400FFFF, 0x6400FF00, 0x00000000};
const uint32_t kSurfaceColours[] = {0xFF878787, 0xFFCDCDCD, 0xFF0052A4, 0xFF000000};
const uint32_t kRoadTypeColours[] = {0xFF0080FF, 0xFF00FAFA, 0xFF878787, 0xFFC0C0C0,
                                     0xFFFFFFFF, 0xFF0055AA, 0xFF003F7D, 0xFF000000};
const uint32_t kSteepColours[] = {0xFF00A000, 0xFF00C800, 0xFF00EC00, 0xFF4FFF4F, 0xFF80FF80, 0xFFFF8000,
                                  0xFFA0D2FF, 0xFF0080FF, 0xFF006EDC, 0xFF0000FA, 0xFF0000B4, 0xFF000000};
template <size_t N> uint32_t ColourOf(const uint32_t (&table)[N], int value)
{
    return value >= 0 && size_t(value) < N - 1 ? table[value] : table[N - 1];
}

// The reference, in the memory order of encoding 6 (B, G, R, A: cairo's ARGB32 here), which the
// glyph renderer writes through an offscreen over the same bytes.
class ReferencePicture {
public:
    ReferencePicture(int w, int h, pz::FontRenderer& glyphs)
        : m_w(w), m_h(h), m_px(size_t(w) * size_t(h) * 4, 0), m_glyphs(glyphs)
    {
        m_surface = cairo_image_surface_create_for_data(m_px.data(), CAIRO_FORMAT_ARGB32, w, h, w * 4);
        m_cr = cairo_create(m_surface);
        const pz::Offscreen::POffscreenInfo info(w, h, pz::Offscreen::clrDepthRGBA, pz::Offscreen::PColorTypes(1), 1,
                                                 false);
        m_text.Attach(m_px.data(), info);
    }
    ~ReferencePicture()
    {
        m_text.Detach(false);
        cairo_destroy(m_cr);
        cairo_surface_destroy(m_surface);
    }
    // 0xAABBGGRR; alpha 0 is written opaquely, as the draw context does.
    void Source(uint32_t c)
    {
        const uint32_t a = c >> 24 ? c >> 24 : 255;
        cairo_set_source_rgba(m_cr, (c & 255) / 255.0, ((c >> 8) & 255) / 255.0, ((c >> 16) & 255) / 255.0, a / 255.0);
    }
    // The pixels [left, right) x [top, bottom) of two corners in any order.
    void Fill(int x0, int y0, int x1, int y1, uint32_t colour)
    {
        Source(colour);
        cairo_rectangle(m_cr, std::min(x0, x1), std::min(y0, y1), std::abs(x1 - x0), std::abs(y1 - y0));
        cairo_fill(m_cr);
    }
    void Row(int y, uint32_t colour) { Fill(0, y, m_w, y + 1, colour); }
    // An opaque polygon with the share of each pixel it covers. cairo's own antialiasing samples
    // a grid of its own, while the draw context covers a pixel by the share of the row's span
    // through the pixel's centre line: the polygon is filled 16 times finer across and once a row
    // (at its centre), without antialiasing, and a pixel takes the share of its 16 samples.
    void Area(const std::vector<std::pair<int, int>>& points, uint32_t colour)
    {
        constexpr int S = 16, SY = 1; // samples across, down
        int top = m_h, bottom = 0;
        for (const auto& p : points)
            top = std::max(0, std::min(top, p.second)), bottom = std::min(m_h, std::max(bottom, p.second + 1));
        if (top >= bottom)
            return;
        cairo_surface_t* fine = cairo_image_surface_create(CAIRO_FORMAT_A8, m_w * S, (bottom - top) * SY);
        cairo_t* cr = cairo_create(fine);
        cairo_set_antialias(cr, CAIRO_ANTIALIAS_NONE);
        cairo_scale(cr, S, SY);
        cairo_translate(cr, 0, -top);
        cairo_move_to(cr, points[0].first, points[0].second);
        for (const auto& p : points)
            cairo_line_to(cr, p.first, p.second);
        cairo_close_path(cr);
        cairo_fill(cr);
        cairo_destroy(cr);
        cairo_surface_flush(fine);
        cairo_surface_flush(m_surface);
        const unsigned char* samples = cairo_image_surface_get_data(fine);
        const int stride = cairo_image_surface_get_stride(fine);
        const double ink[3] = {double((colour >> 16) & 255), double((colour >> 8) & 255), double(colour & 255)};
        for (int y = top; y < bottom; ++y)
            for (int x = 0; x < m_w; ++x) {
                int inside = 0;
                for (int j = 0; j < SY; ++j)
                    for (int i = 0; i < S; ++i)
                        inside += samples[size_t((y - top) * SY + j) * size_t(stride) + size_t(x * S + i)] ? 1 : 0;
                const double share = inside / double(S * SY);
                unsigned char* px = m_px.data() + (size_t(y) * size_t(m_w) + size_t(x)) * 4;
                for (int c = 0; c < 3; ++c)
                    px[c] = static_cast<unsigned char>(px[c] * (1.0 - share) + ink[c] * share);
            }
        cairo_surface_destroy(fine);
        cairo_surface_mark_dirty(m_surface);
    }
    int Width(const std::u16string& text)
    {
        return m_glyphs.GetTextWidthFT_(text.c_str(), -1, -1, nullptr, nullptr, nullptr, nullptr);
    }
    // The baseline starting at (x, y).
    void Text(const std::u16string& text, int x, int y, uint32_t colour)
    {
        cairo_surface_flush(m_surface);
        m_glyphs.DrawText(text.c_str(), x, y, 0.0f, m_text, int32_t(colour), 0, 0, pz::Envelope<int>(0, 0, 0, 0, false),
                          false);
        cairo_surface_mark_dirty(m_surface);
    }
    void Centred(const std::u16string& text, int y, uint32_t colour) { Text(text, (m_w - Width(text)) / 2, y, colour); }
    RgbaImage Image()
    {
        cairo_surface_flush(m_surface);
        return qortest::ToRgba(m_px.data(), m_w, m_h, m_w * 4, qortest::PixelFormat::BGRX32);
    }

private:
    int m_w, m_h;
    std::vector<unsigned char> m_px;
    pz::FontRenderer& m_glyphs;
    cairo_surface_t* m_surface = nullptr;
    cairo_t* m_cr = nullptr;
    pz::Offscreen m_text;
};

struct TCase {
    const char* name;
    int width, height, encoding, viewportWidth;
    std::function<void(TerrainProfileRoute&)> profile;
    int startDistance, endDistance, startX, endX;
    // The scale: the first grid value and the step (metres), and the grid texts from the bottom.
    int lo, step;
    std::vector<std::u16string> gridTexts;
    std::vector<std::u16string> climbTexts;
    // The texts at y 20 and 40 (empty: none).
    std::u16string header20, header40;
    // The cursor's strip labels (empty: none).
    std::u16string surfaceLabel, roadTypeLabel, steepLabel;
};

// 234.4 m to 1260.6 m over 10 km (the fixture's Hilly), with every grade, surface, road type and
// steepness class and one value past each table.
void HillySections(TerrainProfileRoute& r)
{
    using G = qor::EClimbGrade;
    r.climbs = {{200, 900, 2.25f, G::CategoryHC}, {1000, 2400, 8.5f, G::Category1}, {5200, 6000, 5.75f, G::Category2},
                {6100, 7400, 3.0f, G::Category3}, {7600, 8000, 1.5f, G::Category4}, {8200, 8800, 0.75f, G(9)}};
    using S = qor::ESurfaceType;
    r.surfaces = {{0, S::Asphalt}, {2000, S::Paved}, {4500, S::Unpaved}, {6000, S::Unknown}, {8000, S::Asphalt}};
    using T = qor::ERoadType;
    r.roadTypes = {{0, T::Motorways}, {1000, T::StateRoad}, {2500, T::Road}, {4000, T::Street},
                   {5500, T::Cycleway}, {7000, T::Path},     {8000, T::SingleTrack}, {9000, T(9)}};
    r.steeps.clear();
    for (int k = 0; k <= 10; ++k)
        r.steeps.push_back({k * 800, k});
    r.steeps.push_back({8800, 11});
    r.steeps.push_back({9400, 5});
    r.intervalUp = 350.5f;
    r.intervalDown = 120.25f;
}

void Flat(TerrainProfileRoute& r)
{
    r.knots = {{0, 100.0f}, {10000, 100.0f}};
    r.minElevation = r.maxElevation = 100.0f;
    r.totalUp = r.totalDown = 0.0f;
    r.surfaces = {{0, qor::ESurfaceType::Paved}};
    r.roadTypes = {{0, qor::ERoadType::Cycleway}};
    r.steeps = {{0, 5}};
}

const std::vector<std::u16string> kHillyGrid = {u"200 hm", u"500 hm", u"800 hm", u"1100 hm", u"1400 hm"};
const std::vector<std::u16string> kFlatGrid = {u"100 hm", u"200 hm", u"300 hm", u"400 hm", u"500 hm"};
const std::vector<std::u16string> kHillyClimbs = {u"2.25%", u"8.50%", u"5.75%", u"3.00%", u"1.50%", u"0.75%"};

class TerrainProfilePixels : public qortest::TerrainProfileTest {
protected:
    // The picture of the layout for c over the route's profile as the fixture's route gives it.
    RgbaImage Expected(const TCase& c)
    {
        const TerrainProfileRoute& r = *m_route;
        const int W = c.width, H = c.height, B = H - 90, C = ((H - 140) / 4) * 4;
        const int Wv = c.viewportWidth ? c.viewportWidth : W;
        const uint32_t L = r.length;
        auto X = [Wv, L](int s) { return int(uint64_t(uint32_t(s)) * uint64_t(Wv) / L); };
        ReferencePicture p(W, H, *m_glyphs);
        p.Fill(0, 0, W, H, 0xFFFFFFFF);
        const float R = float(4 * c.step);
        std::vector<std::pair<int, int>> area = {{0, B}};
        const std::vector<float> samples = r.Samples(W);
        for (int i = 0; i < W; ++i)
            area.emplace_back(i, B - int((samples[size_t(i)] - float(c.lo)) * float(C) / R));
        area.emplace_back(W, B);
        p.Area(area, 0xFF969696);
        if (r.lists.climbs)
            for (size_t k = 0; k < r.climbs.size(); ++k) {
                const qor::ClimbSection& climb = r.climbs[k];
                const int x0 = X(climb.startDistance), x1 = X(climb.endDistance);
                p.Fill(x0, B - C, x1, H - 91, ColourOf(kClimbColours, int(climb.grade)));
                p.Text(c.climbTexts[k], (x0 + x1 - p.Width(c.climbTexts[k])) / 2, 50, 0xFF000000);
            }
        for (int k = 0; k < 5; ++k) {
            const int y = H - 91 - k * (C / 4);
            p.Row(y, 0xFF000000);
            p.Text(c.gridTexts[size_t(k)], 0, y, 0xFF000000);
        }
        p.Fill(0, 0, 1, B + 1, 0xFF000000);
        auto strip = [&](const auto& sections, const auto& table, int top, int bottom, auto value) {
            for (size_t k = 0; k < sections.size(); ++k) {
                const int x1 = k + 1 < sections.size() ? X(sections[k + 1].startDistance) : Wv;
                p.Fill(X(sections[k].startDistance), top, x1, bottom, ColourOf(table, value(sections[k])));
            }
        };
        if (r.lists.surfaces)
            strip(r.surfaces, kSurfaceColours, H - 85, H - 60, [](const qor::SurfaceSection& s) { return int(s.type); });
        if (r.lists.roadTypes)
            strip(r.roadTypes, kRoadTypeColours, H - 55, H - 30, [](const qor::RoadTypeSection& s) { return int(s.type); });
        if (r.lists.steeps)
            strip(r.steeps, kSteepColours, H - 25, H, [](const qor::SteepSection& s) { return s.category; });
        const bool cursor = c.startDistance != -1 && c.startDistance == c.endDistance;
        if (cursor && r.elevationAvailable)
            p.Fill(c.startX, B - C, c.startX + 1, H, 0xFFC8C8C8);
        if (c.startDistance != -1 && !cursor)
            p.Fill(c.startX, B - C, c.endX, H - 1, 0x64C8C8C8);
        if (!c.header20.empty())
            p.Centred(c.header20, 20, 0xFF0000C8);
        if (!c.header40.empty())
            p.Centred(c.header40, 40, 0xFF0000C8);
        const std::pair<const std::u16string*, int> labels[] = {
            {&c.surfaceLabel, H - 67}, {&c.roadTypeLabel, H - 37}, {&c.steepLabel, H - 7}};
        for (const auto& label : labels)
            if (!label.first->empty()) {
                const int w = p.Width(*label.first);
                p.Text(*label.first, c.startX + w < W ? c.startX : c.startX - w, label.second, 0xFF000000);
            }
        return p.Image();
    }
    RgbaImage Actual(const FakeAdjustableBitmap& bitmap, int encoding)
    {
        const qor::SizeType<int> size = bitmap.size();
        return qortest::ToRgba(bitmap.Pixels().data(), size.width, size.height, size.width * 4,
                               encoding == 3 ? qortest::PixelFormat::RGBX32 : qortest::PixelFormat::BGRX32);
    }
};

TEST_F(TerrainProfilePixels, EachSelectionDrawsTheLayout)
{
    const auto hilly = [this](TerrainProfileRoute& r) { Hilly(), HillySections(r); };
    const auto bare = [this](TerrainProfileRoute& r) {
        Hilly();
        r.lists = {false, false, false, false};
        r.elevationAvailable = false;
    };
    const TCase cases[] = {
        {"summary", 600, 340, 6, 0, hilly, -1, -1, 0, 0, 200, 300, kHillyGrid, kHillyClimbs,
         u"UP 1326.20 hm DOWN 1160.60 hm", u"", u"", u"", u""},
        {"sections over a narrower viewport", 600, 340, 6, 450, hilly, -1, -1, 0, 0, 200, 300, kHillyGrid,
         kHillyClimbs, u"UP 1326.20 hm DOWN 1160.60 hm", u"", u"", u"", u""},
        {"flat route, cursor in the middle, RGBA", 600, 340, 3, 0, Flat, 5000, 5000, 300, 300, 100, 100, kFlatGrid, {},
         u"100.00 hm", u"5000 m", u"Paved", u"Cycleway", u"-1% 1%"},
        {"cursor at the right edge", 600, 340, 6, 0, hilly, 9850, 9850, 591, 591, 200, 300, kHillyGrid, kHillyClimbs,
         u"254.00 hm", u"9850 m", u"Asphalt", u"Unknown", u"-1% 1%"},
        // Between the climbs: the shade over the area's rim is the only blend there.
        {"interval", 600, 340, 6, 0, hilly, 2500, 5000, 150, 300, 200, 300, kHillyGrid, kHillyClimbs,
         u"UP 350.50 hm ( 14.02 % ) DOWN 120.25 hm ( 4.81 % )", u"2500 m", u"", u"", u""},
        {"interval drawn right to left", 600, 340, 6, 0, hilly, 2500, 5000, 300, 150, 200, 300, kHillyGrid,
         kHillyClimbs, u"UP 350.50 hm ( 14.02 % ) DOWN 120.25 hm ( 4.81 % )", u"2500 m", u"", u"", u""},
        {"one column, two distances", 600, 340, 6, 0,
         [this](TerrainProfileRoute& r) {
             Hilly(), HillySections(r);
             r.intervalUp = 10.0f;
             r.intervalDown = 250.0f;
         },
         3000, 6000, 300, 300, 200, 300, kHillyGrid, kHillyClimbs, u"UP 10.00 hm ( 0.33 % ) DOWN 250.00 hm ( 8.33 % )",
         u"3000 m", u"", u"", u""},
        {"what the profile cannot give", 600, 340, 6, 0, bare, 5000, 5000, 300, 300, 200, 300, kHillyGrid, {}, u"", u"",
         u"", u"", u""},
        {"the lowest bitmap", 400, 144, 6, 0, Flat, -1, -1, 0, 0, 100, 100, kFlatGrid, {}, u"UP 0.00 hm DOWN 0.00 hm",
         u"", u"", u"", u""},
    };
    for (const TCase& c : cases) {
        SCOPED_TRACE(c.name);
        m_route->Reset();
        c.profile(*m_route);
        FakeAdjustableBitmap bitmap(c.width, c.height, c.encoding, 4);
        if (c.viewportWidth)
            bitmap.m_Viewport = {0, 0, c.viewportWidth, c.height};
        ASSERT_EQ(Render(bitmap, c.startDistance, c.endDistance, c.startX, c.endX), 0);
        std::string name = std::string("TerrainProfile_") + c.name;
        std::replace(name.begin(), name.end(), ' ', '_');
        std::replace(name.begin(), name.end(), ',', '_');
        EXPECT_TRUE(qortest::ImagesMatch(Actual(bitmap, c.encoding), Expected(c), 2, name));
    }
}

// 600 x 340: chart 200 high on the baseline at 250, its top at 50, grid lines at 249, 199, 149, 99
// and 49; the area of a flat route collapses onto the baseline.
TEST_F(TerrainProfilePixels, TheGridAndTheFlatAreaSitWhereTheLayoutPutsThem)
{
    Flat(*m_route);
    FakeAdjustableBitmap bitmap(600, 340, 6, 4);
    ASSERT_EQ(Render(bitmap, -1, -1, 0, 0), 0);
    const RgbaImage image = Actual(bitmap, 6);
    auto is = [&image](int x, int y, int v) {
        const unsigned char* p = image.At(x, y);
        return p[0] == v && p[1] == v && p[2] == v;
    };
    std::vector<int> black;
    for (int y = 0; y < 255; ++y)
        if (is(590, y, 0))
            black.push_back(y);
    EXPECT_EQ(black, (std::vector<int>{49, 99, 149, 199, 249}));
    // Right of the grid texts and under the header.
    int grey = 0;
    for (int y = 30; y <= 250; ++y)
        for (int x = 80; x < 600; ++x)
            grey += is(x, y, 0x96);
    EXPECT_EQ(grey, 0) << "no area above the baseline";
}

} // namespace MapViewTerrainProfilePixels_test
} // namespace
