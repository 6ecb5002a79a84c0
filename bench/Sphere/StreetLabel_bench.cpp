// The street label's worst case: one road of 40,000 spacings on screen, so that a first placement
// tries offset 0 and all 16,383 repeat candidates, each through CreateRenderItemList, with every
// one refused by a full mask. Beside it mapnik's line placement with spacing on the same line:
// the same number of evenly spaced positions, each glyph's box along the line tested against its
// collision detector holding the same full box.
#include "support/BenchMain.h"

#include <Sphere/Labels/NCLabeller.h>
#include <Sphere/Labels/NCTROL.h>
#include <Sphere/Labels/NTSOL.h>
#include <Sphere/Labels/StreetLabel.h>
#include <support/TenPixelFonts.h>

#include <mapnik/geometry.hpp>
#include <mapnik/label_collision_detector.hpp>

#include <benchmark/benchmark.h>

#include <cmath>
#include <memory>
#include <vector>

namespace {

constexpr int kW = 1920, kH = 1080, kRows = 50;
// Ratio of line length to spacing: PlaceOurs divides the 90,980 pixels of Line() by it, which
// gives a spacing of about 2.27 pixels.
constexpr float kRatio = 40000.0f;
const char16_t kName[] = u"Abcde";
constexpr int kNameLength = 5;

// A serpentine inside the view: 50 rows of 1,800 pixels joined by 20-pixel steps.
const std::vector<pz::Vec2<float>>& Line()
{
    // Even rows run right and odd rows run back, so each row starts below the end of the one
    // before: row 0 ends at (1860, 40) and row 1 starts at (1860, 60). The last row lies at y =
    // 1020, still inside kH.
    static const std::vector<pz::Vec2<float>> line = [] {
        std::vector<pz::Vec2<float>> pts;
        for (int r = 0; r < kRows; ++r) {
            const float y = 40.0f + 20.0f * float(r);
            const bool right = r % 2 == 0;
            pts.emplace_back(right ? 60.0f : 1860.0f, y);
            pts.emplace_back(right ? 1860.0f : 60.0f, y);
        }
        return pts;
    }();
    return line;
}

// Sums the pieces between neighbouring points: 50 rows of 1,800 plus 49 joins of 20 make 90,980
// pixels. Both benchmarks derive their spacing from it.
double LineLength()
{
    const auto& l = Line();
    double total = 0;
    for (std::size_t k = 1; k < l.size(); ++k)
        total += std::hypot(double(l[k].x - l[k - 1].x), double(l[k].y - l[k - 1].y));
    return total;
}

// Gives the label the test text without its other two constructor arguments, and the using
// declaration lets PlaceOurs call PlaceStreet directly.
class BenchStreet : public CStreetLabel {
public:
    BenchStreet() : CStreetLabel(nullptr, kName, nullptr) {}
    using CStreetLabel::PlaceStreet;
};

void PlaceOurs(benchmark::State& state)
{
    qortest::TenPixelFonts fonts;
    std::unique_ptr<NCLabeller> labeller(new NCLabeller);
    pz::Envelope<int> rect(0, 0, kW, kH, false);
    labeller->Init(nullptr, &fonts, rect, 96, 1);
    labeller->GetTrol()->Reset();
    // Fills the mask over the whole view before any placement; without it an early candidate could
    // succeed and end the search.
    labeller->TrolAdd(pz::Envelope<int>(0, 0, kW - 1, kH - 1, false));
    std::unique_ptr<BenchStreet> label(new BenchStreet);
    for (const auto& p : Line())
        label->m_screenPoints.push_back(p);
    CLineSegment piece;
    // One segment spans the whole polyline, so its last index is 99 for the 100 points.
    piece.m_lastIndex = int16(Line().size() - 1);
    label->m_segments.push_back(piece);
    // The widths need their five slots before GetTextWidth gets the raw pointer to them.
    label->m_charWidths.resize(kNameLength);
    label->m_textWidth = labeller->GetTextWidth(label->m_text.GetPtr(), kNameLength, label->m_charWidths.data());
    label->ComputeStreetCandidates(float(LineLength() / kRatio));
    pz::vector<CRenderItem> items;
    bool placed = false;
    for (auto _ : state) {
        // All setup stays outside the loop, so only the search is timed. The "placed" counter
        // should read 0; anything else means the worst case was not measured.
        placed = label->PlaceStreet(labeller.get(), items, 1, true);
        benchmark::DoNotOptimize(placed);
    }
    state.counters["candidates"] = double(label->m_positions.size());
    state.counters["placed"] = placed;
    // The items and the label go before the labeller they were placed with, and fonts, declared
    // first, outlives them all.
    items = pz::vector<CRenderItem>();
    label.reset();
    labeller.reset();
}

void PlaceMapnik(benchmark::State& state)
{
    mapnik::geometry::line_string<double> line;
    for (const auto& p : Line())
        line.emplace_back(p.x, p.y);
    const double total = LineLength();
    const double advance = qortest::TenPixelFonts::kAdvance, height = qortest::TenPixelFonts::kLineHeight;
    const double width = advance * kNameLength;
    // mapnik spreads floor(L / spacing) labels evenly, the first half a spacing in; the spacing
    // is our candidates' step, so both try the same count.
    const double step = (total - CStreetLabel::RepeatCount(kRatio) * width) / CStreetLabel::RepeatCount(kRatio) + width;
    // The width cancels out of step, which leaves total / RepeatCount(kRatio), so count comes back
    // as that repeat count. The lower bound of 1 keeps the division below from meeting zero.
    const int count = std::max(1, int(std::lround(total / step)));
    const double spacing = total / count;
    const mapnik::box2d<double> extent(0, 0, kW, kH);
    std::size_t placed = 0;
    for (auto _ : state) {
        // A new detector per iteration keeps the starting state equal, so building it and
        // inserting the full box are timed too.
        mapnik::label_collision_detector4 detector(extent);
        detector.insert(mapnik::box2d<double>(0, 0, kW - 1, kH - 1));
        placed = 0;
        // k is the end point of the current piece and before the length of all pieces ahead of it.
        // Both carry over from one position to the next, so the line is walked once per iteration.
        // That relies on positions never moving back, which holds while the full box refuses each
        // label at its first glyph.
        std::size_t k = 1;
        double before = 0;
        for (int i = 0; i < count; ++i) {
            const double offset = spacing * (i + 0.5);
            // Offsets only grow, so once one label would run past the end of the line, the later
            // ones would too.
            if (offset + width > total)
                break;
            bool free = true;
            for (int c = 0; c < kNameLength && free; ++c) {
                const double at = offset + advance * c;
                double seg = std::hypot(line[k].x - line[k - 1].x, line[k].y - line[k - 1].y);
                while (k + 1 < line.size() && before + seg < at) {
                    before += seg, ++k;
                    seg = std::hypot(line[k].x - line[k - 1].x, line[k].y - line[k - 1].y);
                }
                const double t = seg > 0 ? (at - before) / seg : 0;
                const double ux = seg > 0 ? (line[k].x - line[k - 1].x) / seg : 1;
                const double uy = seg > 0 ? (line[k].y - line[k - 1].y) / seg : 0;
                const double x = line[k - 1].x + (line[k].x - line[k - 1].x) * t;
                const double y = line[k - 1].y + (line[k].y - line[k - 1].y) * t;
                // On odd rows ux is -1 and the corners come in reversed order; box2d sorts them.
                // On a level row the box has no height until pad adds half a line height on each
                // side.
                mapnik::box2d<double> box(x, y, x + ux * advance, y + uy * advance);
                box.pad(height * 0.5);
                free = extent.contains(box) && detector.has_placement(box);
            }
            placed += free;
        }
        benchmark::DoNotOptimize(placed);
    }
    state.counters["candidates"] = double(count);
    state.counters["placed"] = double(placed);
}

} // namespace

int main(int argc, char** argv)
{
    return qorbench::RunWithPlatform(argc, argv, "mapnik", "ours", [] {
        // Builds the shared line before any benchmark runs.
        Line();
        benchmark::RegisterBenchmark("Street40000/mapnik/first", PlaceMapnik)->Unit(benchmark::kMillisecond);
        benchmark::RegisterBenchmark("Street40000/ours/first", PlaceOurs)->Unit(benchmark::kMillisecond);
    }, true);
}
