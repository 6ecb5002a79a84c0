// The labeller's placement pass at 1920 x 1080 with 200, 1,000 and 5,000 box labels beside
// mapnik's quad-tree label collision detector placing the same boxes in the same order: the first
// pass (sort, then place), a steady pass (re-placing the last placement) and a moving pass (ranked
// labels only). The steady pass also reports the heap requests it made (about 0).
#include "support/BenchMain.h"

#include <Platform/Alloc/MemMgr.h>
#include <Sphere/C3DCameraView.h>
#include <Sphere/CCamera.h>
#include <Sphere/Labels/NCLabeller.h>
#include <Sphere/Labels/NCTROL.h>
#include <Sphere/Layers/GraphicComponent.h>

#include <mapnik/label_collision_detector.hpp>

#include <benchmark/benchmark.h>

#include <algorithm>
#include <memory>
#include <random>
#include <vector>

namespace {

// The screen both sides place into, and the number of components the labels are dealt over.
constexpr int kW = 1920, kH = 1080, kComponents = 16;

struct TBox {
    int x, y, w, h, priority;
};

// The generator is seeded with n itself, so two calls with the same n return the same boxes. That
// is how TScene and PeerBoxes work on equal data without sharing it. The ranges keep each box on
// the screen: the largest x, 1839, plus the largest width, 80, gives 1919, and 1055 plus 24 gives
// 1079.
std::vector<TBox> Boxes(int n)
{
    std::mt19937 rng{uint32(n)};
    std::uniform_int_distribution<int> xs(0, kW - 81), ys(0, kH - 25), ws(24, 80), hs(12, 24), ps(0, 9);
    std::vector<TBox> boxes;
    // Values in a braced list are evaluated from left to right, so the draws always come in the
    // order x, y, w, h, priority.
    for (int i = 0; i < n; ++i)
        boxes.push_back({xs(rng), ys(rng), ws(rng), hs(rng), ps(rng)});
    return boxes;
}

// A label that is only a box. It draws nothing and ignores the layer, camera and view it is
// handed, so a pass over such labels measures the labeller's own work and the mask.
class BoxLabel : public ILabelItem {
public:
    BoxLabel(const TBox& b, int priority) : m_box(b.x, b.y, b.x + b.w, b.y + b.h, false), m_priority(priority) {}
    bool Preprocess(IRenderLayer*, Camera*, C3DCameraView*, unsigned int) override { return true; }
    bool PrepareForRender(C3DCameraView*, Camera*, NCLabeller* labeller, IRenderLayer*) override
    {
        // The test has to come before the add, or the label would collide with its own box. A
        // refused label leaves the mask as it was.
        if (labeller->TrolIntersects(m_box))
            return false;
        labeller->TrolAdd(m_box);
        return true;
    }
    int GetPriority() const override { return m_priority; }

private:
    pz::Envelope<int> m_box;
    int m_priority;
};

class BareComponent : public IGraphicComponent {
public:
    BareComponent() : IGraphicComponent(nullptr, pz::Envelope<int>()) {}
    void Upload() override {}
    void CreateBuffers() override {}
    void Render(int) override {}
};

// Lets a benchmark switch motion on between passes. Every motion index gets the same answer, and
// continuous motion stays off even while moving is set.
class MotionView : public C3DCameraView {
public:
    using C3DCameraView::C3DCameraView;
    bool IsMotionActive(int) const override { return moving; }
    bool IsContinuousMotion() const override { return false; }
    bool moving = false;
};

// A labeller holding n box labels over kComponents live components.
struct TScene {
    explicit TScene(int n)
    {
        pz::Envelope<int> rect(0, 0, kW, kH, false);
        labeller.reset(new NCLabeller);
        // The first two arguments may be null here because BoxLabel uses neither.
        labeller->Init(nullptr, nullptr, rect, 96, 1);
        view.reset(new MotionView(pz::shared_ptr<Camera>(pz::make_shared<Camera>())));
        for (int c = 0; c < kComponents; ++c) {
            components.push_back(pz::make_shared<BareComponent>());
            components.back()->m_tileId = 0x80000000u;
            auto* record = new TComponentLabels(pz::shared_ptr<IGraphicComponent>(components.back()));
            // The list takes the record over. The scene keeps the bare pointer for filling and
            // collecting, and it is good only until the labeller is reset.
            labeller->GetLabelsList().push_back(record);
            records.push_back(record);
        }
        const std::vector<TBox> boxes = Boxes(n);
        for (int i = 0; i < n; ++i) {
            // Labels are dealt round the components in turn. With n = 200, components 0 to 7 hold
            // 13 labels each and the other eight hold 12.
            TComponentLabels* record = records[std::size_t(i % kComponents)];
            auto* label = new BoxLabel(boxes[std::size_t(i)], boxes[std::size_t(i)].priority);
            record->m_labels.push_back(label);
        }
    }
    ~TScene()
    {
        // The labeller goes first, while the view and the components still live. Left to the
        // members' own order, the reverse of their declaration, the components would be released
        // first and the labeller last.
        labeller.reset();
        view.reset();
    }
    // A new collection: the visible list in collection order, no ranks.
    void Collect()
    {
        labeller->PrepareUpdate();
        for (TComponentLabels* record : records)
            for (ILabelItem* label : record->m_labels) {
                // A rank left from an earlier pass would make the label look already placed. With
                // zero the next pass has to sort and place it afresh.
                label->m_placementRank = 0;
                labeller->AddVisibleItem(label, record);
            }
    }
    void Pass() { labeller->PrepareRenderBatch(view.get(), nullptr); }

    std::unique_ptr<NCLabeller> labeller;
    std::unique_ptr<MotionView> view;
    std::vector<pz::shared_ptr<BareComponent>> components;
    std::vector<TComponentLabels*> records; // owned by the labeller
};

// The peer places the same boxes in our placement order (priority descending, then collection
// order of components as ours keeps equal labels).
std::vector<mapnik::box2d<double>> PeerBoxes(int n)
{
    std::vector<TBox> boxes = Boxes(n);
    std::vector<int> order(boxes.size());
    for (std::size_t i = 0; i < order.size(); ++i)
        order[i] = int(i);
    // Stable, so boxes of equal priority keep their index order: priorities 3, 9, 3 give the order
    // 1, 0, 2.
    std::stable_sort(order.begin(), order.end(), [&](int a, int b) { return boxes[a].priority > boxes[b].priority; });
    std::vector<mapnik::box2d<double>> out;
    for (int i : order)
        out.emplace_back(boxes[i].x, boxes[i].y, boxes[i].x + boxes[i].w, boxes[i].y + boxes[i].h);
    return out;
}

// Collecting wipes the ranks before each pass, so no iteration profits from the one before. It
// runs with the timer paused, which leaves only the pass in the measured time.
void FirstOurs(benchmark::State& state)
{
    TScene scene(int(state.range(0)));
    std::size_t placed = 0;
    for (auto _ : state) {
        state.PauseTiming();
        scene.Collect();
        state.ResumeTiming();
        scene.Pass();
        placed = scene.labeller->GetPlacedItems().size();
    }
    state.counters["placed"] = double(placed);
}

void SteadyOurs(benchmark::State& state)
{
    TScene scene(int(state.range(0)));
    scene.Collect();
    scene.Pass();
    // The first pass sorts the new collection, and this one already repeats its placement. The
    // timed loop therefore starts in the steady state.
    scene.Pass();
    pz::MemMgr::PFaultPlan countOnly;
    // The plan is installed for its request counter alone: a skip of the largest 64-bit value and
    // a count of 0 leave no request to fail.
    countOnly.skip = ~0ull;
    countOnly.count = 0;
    pz::MemMgr::SetFaultPlan(&countOnly);
    uint64 passes = 0;
    for (auto _ : state) {
        scene.Pass();
        ++passes;
    }
    // The count is read while the plan is still set. The plan is then taken out before the
    // function returns, because the manager was given the address of a local variable.
    const uint64 requests = pz::MemMgr::GetRequestCount();
    pz::MemMgr::SetFaultPlan(nullptr);
    state.counters["allocs/pass"] = passes ? double(requests) / double(passes) : 0.0;
}

void MovingOurs(benchmark::State& state)
{
    TScene scene(int(state.range(0)));
    scene.Collect();
    // This pass at rest gives the labels their ranks. Without it the moving passes, which place
    // ranked labels only, would have nothing to place.
    scene.Pass();
    scene.view->moving = true;
    for (auto _ : state)
        scene.Pass();
}

// The peer has no previous placement: every pass places the whole ordered list anew.
void PlaceMapnik(benchmark::State& state)
{
    const std::vector<mapnik::box2d<double>> boxes = PeerBoxes(int(state.range(0)));
    mapnik::label_collision_detector4 det(mapnik::box2d<double>(0, 0, kW, kH));
    std::size_t placed = 0;
    for (auto _ : state) {
        // Clearing is part of the timed pass, and the counter restarts with it, so the reported
        // number is that of one pass and not a sum.
        det.clear();
        placed = 0;
        for (const mapnik::box2d<double>& b : boxes)
            if (det.has_placement(b)) {
                det.insert(b);
                ++placed;
            }
    }
    state.counters["placed"] = double(placed);
}

} // namespace

int main(int argc, char** argv)
{
    return qorbench::RunWithPlatform(argc, argv, "mapnik", "ours", [] {
        for (int n : {200, 1000, 5000}) {
            const std::string suffix = "/" + std::to_string(n);
            for (const char* pass : {"First", "Steady", "Moving"}) {
                const std::string name = std::string("Place") + pass;
                // The peer does the same work for all three passes, so one function stands beside
                // each of ours. Arg passes n on as state.range(0).
                benchmark::RegisterBenchmark((name + "/mapnik" + suffix).c_str(), PlaceMapnik)
                    ->Arg(n)
                    ->Unit(benchmark::kMicrosecond);
                auto run = std::string(pass) == "First" ? FirstOurs : std::string(pass) == "Steady" ? SteadyOurs : MovingOurs;
                benchmark::RegisterBenchmark((name + "/ours" + suffix).c_str(), run)->Arg(n)->Unit(benchmark::kMicrosecond);
            }
        }
    });
}
