// Whether one view hides another, as the screen asks before it draws: 8 views, each tested
// against 1,000 random others (half of them drawn around it so that both answers come up),
// beside the same containment and opacity test on QRectF::contains over the same rectangles.
// Ours reads both rectangles and the opacity through the views' virtual operations.
#include "support/BenchMain.h"
#include <Sphere/SimpleView.h>
#include <benchmark/benchmark.h>

#include <QRectF>

#include <cstdio>
#include <cstdlib>
#include <memory>
#include <random>
#include <vector>

namespace {

constexpr int kViews = 8;
constexpr int kPairs = 1000;

struct Rect {
    float x, y, w, h;
};

struct Pair {
    Rect self, other;
};

// Whole pixels on a 1920 x 1080 screen, as views are placed.
std::vector<Pair> MakePairs()
{
    std::mt19937 random(189);
    std::uniform_int_distribution<int> coordinate(0, 1000);
    std::uniform_int_distribution<int> size(1, 900);
    std::vector<Pair> pairs;
    for (int v = 0; v < kViews; ++v) {
        const Rect self{float(coordinate(random)), float(coordinate(random)), float(size(random)), float(size(random))};
        for (int i = 0; i < kPairs; ++i) {
            Rect other{float(coordinate(random)), float(coordinate(random)), float(size(random)), float(size(random))};
            if (i % 2 == 0) {
                // Around self, each edge 0 to 20 pixels out (equal edges included).
                std::uniform_int_distribution<int> margin(0, 20);
                const float left = float(margin(random)), top = float(margin(random));
                other = {self.x - left, self.y - top, self.w + left + float(margin(random)),
                         self.h + top + float(margin(random))};
            }
            pairs.push_back({self, other});
        }
    }
    return pairs;
}

const std::vector<Pair>& Pairs()
{
    static const std::vector<Pair> pairs = MakePairs();
    return pairs;
}

struct Views {
    std::vector<std::unique_ptr<SimpleView>> selves, others;
};

std::unique_ptr<SimpleView> MakeView(const Rect& r)
{
    return std::unique_ptr<SimpleView>(new SimpleView(0, r.x, r.y, r.w, r.h, nullptr, nullptr, 96, 1.0, nullptr));
}

struct Peer {
    QRectF rect;
    float opacity;
};

// The same rectangles, opaque as a simple view is.
void MakePeers(std::vector<Peer>& selves, std::vector<Peer>& others)
{
    for (const Pair& p : Pairs()) {
        selves.push_back({QRectF(p.self.x, p.self.y, p.self.w, p.self.h), 1.0f});
        others.push_back({QRectF(p.other.x, p.other.y, p.other.w, p.other.h), 1.0f});
    }
}

int CountOurs(const Views& views)
{
    int covered = 0;
    for (std::size_t i = 0; i < views.selves.size(); ++i)
        covered += views.selves[i]->IsFullyCoveredBy(*views.others[i]);
    return covered;
}

int CountPeer(const std::vector<Peer>& selves, const std::vector<Peer>& others)
{
    int covered = 0;
    for (std::size_t i = 0; i < selves.size(); ++i)
        covered += others[i].rect.contains(selves[i].rect) && others[i].opacity >= 1.0f;
    return covered;
}

Views* g_Views = nullptr;

void OursBench(benchmark::State& state)
{
    int covered = 0;
    for (auto _ : state) {
        covered = CountOurs(*g_Views);
        benchmark::DoNotOptimize(covered);
    }
    state.counters["covered"] = covered;
    state.SetItemsProcessed(state.iterations() * kViews * kPairs);
}

void PeerBench(benchmark::State& state)
{
    std::vector<Peer> selves, others;
    MakePeers(selves, others);
    int covered = 0;
    for (auto _ : state) {
        covered = CountPeer(selves, others);
        benchmark::DoNotOptimize(covered);
    }
    state.counters["covered"] = covered;
    state.SetItemsProcessed(state.iterations() * kViews * kPairs);
}

} // namespace

int main(int argc, char** argv)
{
    return qorbench::RunWithPlatform(
        argc, argv, "QRectF", "pz",
        [] {
            g_Views = new Views;
            for (const Pair& p : Pairs()) {
                g_Views->selves.push_back(MakeView(p.self));
                g_Views->others.push_back(MakeView(p.other));
            }
            // Both sides must agree before their times mean anything.
            std::vector<Peer> selves, others;
            MakePeers(selves, others);
            if (CountOurs(*g_Views) != CountPeer(selves, others)) {
                std::fprintf(stderr, "coverage answers differ from QRectF's\n");
                std::exit(1);
            }
            benchmark::RegisterBenchmark("view_coverage/QRectF/8x1000", PeerBench);
            benchmark::RegisterBenchmark("view_coverage/pz/8x1000", OursBench);
        },
        true,
        [] {
            delete g_Views;
            g_Views = nullptr;
        });
}
