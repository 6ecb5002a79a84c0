// The decision tree's Process over 10^5 calculation links of 10 m, a junction model on every third
// one, with an analysis that answers from a script (each junction goes ahead into a T priority and
// keeps its guidance point), beside a reverse loop over the same links asking the same scripted
// questions once per junction through std::function (the street arms' among them, which brings
// both to the models' arms). Times are µs per route; the counter gives seconds per junction. The
// closing table gives the ratio (target at most 2: the same questions, the tree adding its
// analysis record, the look-back walk and the distance pass).
//
// Two runs on a shared machine (load about 10): std::function 7.7 and 8.3 ms, ours 13.2 and
// 13.1 ms, 0.40 µs per junction; ratios 1.71 and 1.57.
#include "support/BenchMain.h"

#include <Routing/Description/RouteDescriptionDecisionTree.h>
#include <Routing/Module/BaseRoute.h>
#include <Routing/Module/RCLink.h>
#include <Routing/Module/RoutePreferencesData.h>
#include <Routing/RDAbstractGeometry.h>

#include <benchmark/benchmark.h>

#include <functional>
#include <memory>

namespace {

constexpr uint32 kLinks = 100000;
constexpr uint32 kJunctionEvery = 3;
constexpr uint32 kJunctions = kLinks / kJunctionEvery;

typedef CRDDecisionAnalysis A;

// The answers every junction gets: only the T priority holds.
bool Answer(A::EQuestion q) { return q == A::eRouteEntersTPriority; }

class TScriptedAnalysis : public CRDDecisionAnalysis {
public:
    TScriptedAnalysis() : CRDDecisionAnalysis(nullptr, nullptr) {}
    // The record is a fresh one each time on this walk.
    void Analyze(CRDAbstractGeometry&, CAGAnalyzeData& data, qor::ERouteTransportMode mode) override
    {
        data.m_eBasicDirection = CAGAnalyzeData::eAhead;
        data.m_eTransportMode = mode;
        data.m_dRouteAngleSpread = 30.0;
    }
    bool Ask(EQuestion q, const CRDAbstractGeometry&, CAGAnalyzeData&) override { return Answer(q); }
    bool ResolveAngularAmbiguity(const CRDAbstractGeometry&, CAGAnalyzeData&, uint8&, int8_t&) override
    {
        return false;
    }
    bool SetExit(CRDAbstractGeometry&, CAGAnalyzeData&, bool& changed) override
    {
        changed = false;
        return false;
    }
    bool StreetIsDiscardable(const CRDAbstractGeometry&, const CAGAnalyzeData&, const TAGBBasicLinkAttribute&,
                             int8_t slot) override
    {
        return slot == 6;
    }
    bool GetLinkAttribute(TAGBLinkAttribute&, const CRCLink&) override { return false; }
};

std::unique_ptr<CBaseRoute> MakeRoute()
{
    std::unique_ptr<CBaseRoute> route(new CBaseRoute(0, 0));
    for (uint32 n = 0; n < kLinks; ++n) {
        CRCLink* link = new CRCLink;
        link->m_uuid = n + 1;
        link->m_nLengthM = 10;
        if (n % kJunctionEvery == kJunctionEvery - 1) {
            CRDAbstractGeometry* model = new CRDAbstractGeometry;
            for (uint8 slot : {12, 3, 9}) {
                CRDAbstractGeometryItem* arm = new CRDAbstractGeometryItem;
                arm->m_shapeType = slot == 12 ? 0 : 1;
                arm->m_beginSlot = slot == 12 ? 6 : slot;
                arm->m_endSlot = slot == 12 ? 12 : 255;
                model->m_items.push_back(arm);
            }
            link->AddAbstractGeometry(model);
        }
        route->GetRCData()->m_links.push_back(link);
    }
    return route;
}

void SetJunctionCounter(benchmark::State& state)
{
    state.counters["s/junction"] = benchmark::Counter(
        double(kJunctions), benchmark::Counter::kIsIterationInvariantRate | benchmark::Counter::kInvert);
}

void RunFunction(benchmark::State& state)
{
    std::unique_ptr<CBaseRoute> route = MakeRoute();
    const std::function<bool(A::EQuestion)> ask = Answer;
    const std::function<bool(uint8&, int8_t&)> resolve = [](uint8&, int8_t&) { return false; };
    const std::function<bool(int8_t)> discardable = [](int8_t slot) { return slot == 6; };
    const std::function<bool(bool&)> exit = [](bool& changed) {
        changed = false;
        return false;
    };
    for (auto _ : state) {
        uint32 kept = 0;
        const pz::deque<IRCLink*>& links = route->GetRouteCalculationLinks();
        for (size_t i = links.size(); i-- > 0;) {
            const CRCLink* link = static_cast<const CRCLink*>(links[i]);
            if (!link->GetAbstractGeometries())
                continue;
            // The questions the tree asks such a junction, in its order.
            const bool keep = !ask(A::eHasNearbyStreets) && ask(A::eRouteEntersTPriority);
            uint8 arm = 255;
            int8_t shift = 0;
            const bool shifted = resolve(arm, shift);
            const bool light = ask(A::eRouteNeedsLightClarification);
            for (const IRDAbstractGeometryItem* arm : link->GetAbstractGeometries()->back()->GetItems())
                if (arm->GetShapeType() != 0)
                    kept += discardable(arm->GetBeginSlot(false));
            bool changed = false;
            kept += exit(changed);
            benchmark::DoNotOptimize(shifted);
            kept += keep && !light;
        }
        benchmark::DoNotOptimize(kept);
    }
    SetJunctionCounter(state);
}

void RunTree(benchmark::State& state)
{
    std::unique_ptr<CBaseRoute> route = MakeRoute();
    CRoutePreferencesData preferences(nullptr);
    TScriptedAnalysis analysis;
    for (auto _ : state) {
        CRDDecisionTree tree(nullptr, route.get(), nullptr, &preferences, nullptr, nullptr, nullptr);
        tree.SetAnalysis(&analysis);
        benchmark::DoNotOptimize(tree.Process());
    }
    SetJunctionCounter(state);
}

} // namespace

int main(int argc, char** argv)
{
    return qorbench::RunWithPlatform(argc, argv, "stdfunction", "routing", [] {
        benchmark::RegisterBenchmark("DecisionTree/stdfunction/100000links", RunFunction)
            ->Unit(benchmark::kMicrosecond);
        benchmark::RegisterBenchmark("DecisionTree/routing/100000links", RunTree)->Unit(benchmark::kMicrosecond);
    });
}
