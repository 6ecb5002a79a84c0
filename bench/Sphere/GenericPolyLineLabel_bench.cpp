// Street names along lines: 1,000 names on 20-point polylines of a 1920 x 1080 screen, laid out in
// glyph runs and reserved on the occupancy mask, in a first frame (all candidates) and a steady
// one (the remembered candidate), beside mapnik's collision detector over the per-glyph boxes of
// the same names along the same lines. Both measure with a fixed advance, so that only placement
// is timed.
#include "support/BenchMain.h"

#include <Sphere/Labels/GenericPolyLineLabel.h>
#include <Sphere/Labels/NCLabeller.h>
#include <Sphere/Labels/NCTROL.h>
#include <Sphere/Labels/NTSOL.h>
#include <support/TenPixelFonts.h>

#include <mapnik/geometry.hpp>
#include <mapnik/label_collision_detector.hpp>

#include <benchmark/benchmark.h>

#include <cmath>
#include <memory>
#include <random>
#include <string>
#include <vector>

namespace {

// Places the same names along the same random lines with two engines and reports how many fit and
// the time per label. Data() builds the lines once, and TOurs turns them into labels with measured
// widths before timing starts. Each of its passes clears the reservations, then places and
// reserves label by label, so earlier labels take space from later ones. PlaceMapnik follows the
// same pattern with a fresh detector per pass and its own walk along each line.
constexpr int kW = 1920, kH = 1080, kLabels = 1000, kPoints = 20;

const char* const kNames[] = {"Kurfuerstendamm", "Alexanderplatz", "Rosenthaler Strasse", "Unter den Linden",
                              "Friedrichstrasse", "Karl-Marx-Allee", "Torstrasse", "Oranienburger Strasse"};

struct TData {
    std::vector<std::vector<pz::Vec2<float>>> lines;
    TData()
    {
        // The fixed seed gives the same sequence of random numbers in each run, so timings and
        // placed counts can be compared.
        std::mt19937 rng(10);
        std::uniform_real_distribution<float> xs(100, kW - 100), ys(100, kH - 100), turn(-0.25f, 0.25f),
            step(12, 22), start(0, 6.2831853f);
        for (int i = 0; i < kLabels; ++i) {
            std::vector<pz::Vec2<float>> line;
            pz::Vec2<float> p(xs(rng), ys(rng));
            float a = start(rng);
            for (int k = 0; k < kPoints; ++k) {
                line.push_back(p);
                // The heading drifts by at most 0.25 radians a step, which gives gentle bends. The
                // 19 steps of 12 to 22 px make a line of 228 to 418 px, or less where the border
                // cuts it short.
                a += turn(rng);
                const float s = step(rng);
                // Points are held inside the screen. A line that runs into a corner can repeat a
                // point, which is why the walk in PlaceMapnik allows for segments of length 0.
                p.Set(std::min(std::max(p.x + s * std::cos(a), 0.0f), float(kW - 1)),
                      std::min(std::max(p.y + s * std::sin(a), 0.0f), float(kH - 1)));
            }
            lines.push_back(line);
        }
    }
};

const TData& Data()
{
    static const TData data;
    return data;
}

class BenchLabel : public CGenericPolylineLabel {
public:
    explicit BenchLabel(const pz::StringW& text) : CGenericPolylineLabel(nullptr, text.GetPtr(), 0) {}
    // No map vertices are supplied: the constructor of TOurs fills the screen points directly, and
    // placement starts from those.
    const pz::Vec2<int>* GetVertices() override { return nullptr; }
    int GetVerticesCount() override { return 0; }
    bool Place(NCLabeller* labeller, pz::vector<CRenderItem>& items, bool first)
    {
        return PlaceAlongScreenPoints(labeller, items, 1, first);
    }
};

struct TOurs {
    TOurs()
    {
        pz::Envelope<int> rect(0, 0, kW, kH, false);
        labeller.reset(new NCLabeller);
        labeller->Init(nullptr, &fonts, rect, 96, 1);
        for (int i = 0; i < kLabels; ++i) {
            const char* name = kNames[i % 8];
            // The names are plain ASCII, so widening each char gives the right UTF-16 unit.
            std::u16string wide(name, name + std::char_traits<char>::length(name));
            labels.emplace_back(new BenchLabel(pz::StringW(wide.c_str())));
            BenchLabel& l = *labels.back();
            for (const auto& p : Data().lines[std::size_t(i)])
                l.m_screenPoints.push_back(p);
            CLineSegment piece;
            // One piece covers the whole line, so its last index is 19 for 20 points.
            piece.m_lastIndex = kPoints - 1;
            l.m_segments.push_back(piece);
            const int n = int(l.m_text.GetLength());
            // Sized before the call below, which receives only a bare pointer and the character
            // count.
            l.m_charWidths.resize(std::size_t(n));
            l.m_textWidth = labeller->GetTextWidth(l.m_text.GetPtr(), n, l.m_charWidths.data());
        }
    }
    ~TOurs()
    {
        // Labels and runs go before the labeller they were placed with. The fonts, whose address
        // the labeller was given, are declared ahead of it and so outlive it.
        labels.clear();
        items = pz::vector<CRenderItem>();
        labeller.reset();
    }
    // One placement pass: clear mask and text list, place every label and reserve its runs.
    int Pass(bool first)
    {
        labeller->TrolAdd(pz::Envelope<int>(0, 0, 1, 1, false));
        labeller->GetTrol()->Reset();
        int placed = 0;
        for (auto& l : labels) {
            // In a steady pass a label that has not yet been placed still gets the full search.
            // One placed earlier has rank 1 and is asked only for its remembered candidate.
            if (!l->Place(labeller.get(), items, first || l->m_placementRank == 0))
                continue;
            pz::Envelope<int> bounds(0, 0, 0, 0, false);
            // The runs are reserved before the next label is tried, so the label order acts as a
            // priority.
            for (const CRenderItem& run : items)
                l->AddToTROL(run, labeller.get(), bounds);
            l->m_placementRank = 1;
            ++placed;
        }
        return placed;
    }
    qortest::TenPixelFonts fonts;
    std::unique_ptr<NCLabeller> labeller;
    std::vector<std::unique_ptr<BenchLabel>> labels;
    pz::vector<CRenderItem> items;
};

void PlaceOurs(benchmark::State& state)
{
    TOurs ours;
    const bool steady = state.range(0) != 0;
    // An untimed full pass gives the placed labels their rank, so the timed passes all start from
    // remembered candidates.
    if (steady)
        ours.Pass(true);
    int placed = 0;
    for (auto _ : state)
        placed = ours.Pass(!steady);
    state.counters["placed"] = placed;
    // The inverted rate is elapsed time per label: 10 passes in 0.02 s are 10,000 labels, or 2
    // microseconds each.
    state.counters["us/label"] = benchmark::Counter(double(kLabels) * state.iterations(),
                                                    benchmark::Counter::kIsRate | benchmark::Counter::kInvert);
}

// Debian's libmapnik keeps placement_finder and vertex_cache out of its exported symbols, so its
// line placement cannot be linked; the peer is the part that is: its quad-tree collision detector
// over the per-glyph boxes that placement_finder tests and inserts (each glyph's box along the
// line, the same fixed advance, the same two candidates), walked over mapnik's own line strings.
void PlaceMapnik(benchmark::State& state)
{
    std::vector<mapnik::geometry::line_string<double>> lines;
    std::vector<int> lengths;
    for (int i = 0; i < kLabels; ++i) {
        mapnik::geometry::line_string<double> line;
        for (const auto& p : Data().lines[std::size_t(i)])
            line.emplace_back(p.x, p.y);
        lines.push_back(line);
        lengths.push_back(int(std::char_traits<char>::length(kNames[i % 8])));
    }
    const double advance = qortest::TenPixelFonts::kAdvance, height = qortest::TenPixelFonts::kLineHeight;
    const mapnik::box2d<double> extent(0, 0, kW, kH);
    std::vector<mapnik::box2d<double>> boxes;
    std::size_t placed = 0;
    for (auto _ : state) {
        // Built anew in each pass, the counterpart of clearing our mask, so its set-up is part of
        // the time.
        mapnik::label_collision_detector4 detector(extent);
        placed = 0;
        for (int i = 0; i < kLabels; ++i) {
            const auto& line = lines[std::size_t(i)];
            double total = 0;
            for (std::size_t k = 1; k < line.size(); ++k)
                total += std::hypot(line[k].x - line[k - 1].x, line[k].y - line[k - 1].y);
            const double width = advance * lengths[std::size_t(i)];
            // Tries the start of the line, then its middle. With a 300 px line and a 160 px name,
            // offset 0 fits, but 150 + 160 = 310 is too long and is skipped.
            for (double offset : {0.0, total * 0.5}) {
                if (offset + width > total)
                    continue;
                boxes.clear();
                std::size_t k = 1;
                double before = 0;
                bool free = true;
                for (int c = 0; c < lengths[std::size_t(i)] && free; ++c) {
                    const double at = offset + advance * c;
                    double seg = 0;
                    // Glyph positions only grow, so k and before move forward and never restart
                    // within a candidate. With segments of 15 and 20 px and a glyph at 20, the
                    // first is passed (before = 15) and the second holds it, with t = 5 / 20 =
                    // 0.25. The length is assigned in the condition so that seg still describes
                    // the segment where the walk stops.
                    while (k < line.size() &&
                           before + (seg = std::hypot(line[k].x - line[k - 1].x, line[k].y - line[k - 1].y)) < at)
                        before += seg, ++k;
                    if (k >= line.size())
                        break;
                    // A zero-length segment would divide by zero, so it uses its start point and,
                    // below, a direction along x.
                    const double t = seg > 0 ? (at - before) / seg : 0;
                    const double x = line[k - 1].x + (line[k].x - line[k - 1].x) * t;
                    const double y = line[k - 1].y + (line[k].y - line[k - 1].y) * t;
                    const double ux = seg > 0 ? (line[k].x - line[k - 1].x) / seg : 1;
                    const double uy = seg > 0 ? (line[k].y - line[k - 1].y) / seg : 0;
                    // The corners are the glyph's start and end on the baseline, in either order,
                    // since box2d sorts them. The padding then adds half a line height on each
                    // side.
                    mapnik::box2d<double> box(x, y, x + ux * advance, y + uy * advance);
                    box.pad(height * 0.5);
                    free = extent.contains(box) && detector.has_placement(box);
                    boxes.push_back(box);
                }
                if (!free)
                    continue;
                // Inserted only once the whole name is free. A rejected candidate thus leaves
                // nothing behind, and the padded boxes of neighbouring glyphs, which can overlap,
                // do not block their own name.
                for (const auto& b : boxes)
                    detector.insert(b);
                ++placed;
                // The first free candidate wins, so a name is placed at most once per pass.
                break;
            }
        }
    }
    state.counters["placed"] = double(placed);
    state.counters["us/label"] = benchmark::Counter(double(kLabels) * state.iterations(),
                                                    benchmark::Counter::kIsRate | benchmark::Counter::kInvert);
}

} // namespace

int main(int argc, char** argv)
{
    return qorbench::RunWithPlatform(argc, argv, "mapnik", "ours", [] {
        // Builds the shared lines now, so that no benchmark pays for them.
        Data();
        benchmark::RegisterBenchmark("Lines1000/mapnik/first", PlaceMapnik)->Arg(0)->Unit(benchmark::kMicrosecond);
        benchmark::RegisterBenchmark("Lines1000/ours/first", PlaceOurs)->Arg(0)->Unit(benchmark::kMicrosecond);
        // PlaceMapnik does not read its argument, so both mapnik rows time the same work, and each
        // serves as the peer of our row with the same ending.
        benchmark::RegisterBenchmark("Lines1000/mapnik/steady", PlaceMapnik)->Arg(1)->Unit(benchmark::kMicrosecond);
        benchmark::RegisterBenchmark("Lines1000/ours/steady", PlaceOurs)->Arg(1)->Unit(benchmark::kMicrosecond);
    }, true);
}
