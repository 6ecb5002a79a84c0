// Every kept item (available information, turn icon and details, the three texts, signpost,
// coordinates, country, road names) of all instructions of a 500-instruction route, walked twice:
// the first pass computes them (the instructions just pointed at the route), the second reads them
// from the instructions. The floor asks the route for the same items once and memoises the raw
// answers in a std::unordered_map keyed by (instruction, item): its first pass misses, its second
// hits. Instructions per second; the ratio of each pass.
#include "support/BenchMain.h"
#include "support/BenchTurnsRoute.h"
#include "support/FakeSdk.h"
#include "support/LegacyRouteBuilder.h"

#include <Engine/ApiImpl/RouteInstructionImpl.h>
#include <Engine/Navigation/RouteSys.h>
#include <Routing/Helpers/TrafficAndRoutingParameters.h>

#include <benchmark/benchmark.h>

#include <memory>
#include <unordered_map>
#include <vector>

namespace {

constexpr int kInstructions = 500;

class BenchRoute : public CRouteSys {
public:
    BenchRoute() { m_state = CRoutingEngine::Ready; }
    void Build()
    {
        m_baseRoute = qorbench::TurnsRoute(kInstructions, m_pathSegments, m_pathLinks);
        // The distance texts of the follow-road instructions need the map tools.
        CRoutingEngine::m_dbTools = qortest::PlaneToolsAt(45.0);
    }
};

// The SDK makes the road names and signpost items the instructions' lists copy.
class Sdk : public qortest::FakeSdk {
public:
    int Produce(qor::IRoadInfo*& out) override { return Made(out, new qorImpl::TRoadInfo()); }
    int Produce(qor::ISignpostItem*& out) override { return Made(out, new qorImpl::CSignpostItem()); }

private:
    template <class I, class C> static int Made(I*& out, C* made) { return (out = made) ? 0 : -14; }
};

// Made on the platform's heap at first use, freed before the platform goes.
pz::shared_ptr<BenchRoute> g_route;
Sdk* g_sdk = nullptr;

const pz::shared_ptr<BenchRoute>& Route()
{
    if (!g_route) {
        g_sdk = new Sdk();
        qor::SDKPtr = g_sdk;
        g_route = pz::make_shared<BenchRoute>();
        g_route->Build();
    }
    return g_route;
}

// Reads every kept item once; a sum of what was read, so that nothing is left out.
int64_t Walk(const qorImpl::CRouteInstruction& i)
{
    int64_t sum = i.HasTurnInfo() + i.HasFollowRoadInfo() + i.HasSignpostInfo();
    sum += i.GetTurnIcon().GetUid() + i.GetTurnDetails().GetEvent();
    sum += i.GetTurnInstruction().GetLength() + i.GetFollowRoadInstruction().GetLength();
    sum += i.GetSignpostDetails().GetItems().GetCount() + i.GetSignpostInstruction().GetLength();
    sum += int64_t(i.GetCoordinates().GetLatitude()) + i.GetCountryCodeISO().GetLength();
    return sum + i.GetRoadInfo().GetCount();
}

std::vector<std::unique_ptr<qorImpl::CRouteInstruction>> Instructions()
{
    std::vector<std::unique_ptr<qorImpl::CRouteInstruction>> out;
    for (unsigned index = 0; index < unsigned(kInstructions); ++index) {
        out.emplace_back(new qorImpl::CRouteInstruction());
        out.back()->SetValues(Route(), index);
    }
    return out;
}

void Ours(benchmark::State& state, bool cached)
{
    std::vector<std::unique_ptr<qorImpl::CRouteInstruction>> instructions = Instructions();
    const pz::shared_ptr<CRouteSys> route = Route();
    const pz::shared_ptr<CRouteSys> none;
    int64_t sum = 0;
    for (const auto& instruction : instructions)
        sum += Walk(*instruction);
    for (auto _ : state) {
        if (!cached)
            for (unsigned index = 0; index < instructions.size(); ++index) {
                // Pointed away and back: every item stale again.
                instructions[index]->SetValues(none, index);
                instructions[index]->SetValues(route, index);
            }
        for (const auto& instruction : instructions)
            sum += Walk(*instruction);
    }
    benchmark::DoNotOptimize(sum);
    state.SetItemsProcessed(int64_t(state.iterations()) * kInstructions);
}

// The raw answers of the route for one (instruction, item).
struct Memo {
    int number = 0;
    pz::StringW text;
    pz::Vec3<int> point;
    std::unique_ptr<qorImpl::CSignpostDetails> signs;
    std::unique_ptr<qorImpl::CAbstractGeometry> model;
    std::unique_ptr<qorImpl::TRoadInfoList> roads;
};

enum EItem : uint64_t { eValid, eIcon, eModel, eTurn, eFollow, eSigns, eSignText, eEntry, eCountry, eRoads, eCount };

const Memo& Ask(std::unordered_map<uint64_t, Memo>& memo, const CRouteSys& route, unsigned index, EItem item)
{
    const auto found = memo.emplace(uint64_t(index) * eCount + item, Memo());
    Memo& m = found.first->second;
    if (!found.second)
        return m;
    int exit = -1;
    bool waypoint = false;
    switch (item) {
    case eValid: m.number = route.GetValidInstructions(index); break;
    case eIcon: m.number = route.GetInstructionIconIndex(index, exit); break;
    case eModel:
        m.model.reset(new qorImpl::CAbstractGeometry());
        route.GetAbstractGeometry(*m.model, index);
        break;
    case eTurn: route.GetTurnInstruction(m.text, index); break;
    case eFollow: route.GetFollowRoadInstruction(m.text, index); break;
    case eSigns:
        m.signs.reset(new qorImpl::CSignpostDetails(false));
        route.GetSignpostDetails(*m.signs, index);
        break;
    case eSignText: route.GetSignpostInstruction(m.text, index); break;
    case eEntry: route.GetEntryInfo(index, m.point, waypoint, m.number); break;
    case eCountry: route.GetCountryCodeISO(m.text, index); break;
    case eRoads:
        m.roads.reset(new qorImpl::TRoadInfoList());
        route.GetRoadInfo(*m.roads, index);
        break;
    case eCount: break;
    }
    return m;
}

void Floor(benchmark::State& state, bool cached)
{
    const CRouteSys& route = *Route();
    std::unordered_map<uint64_t, Memo> memo;
    int64_t sum = 0;
    auto walk = [&] {
        for (unsigned index = 0; index < unsigned(kInstructions); ++index) {
            sum += Ask(memo, route, index, eValid).number + Ask(memo, route, index, eIcon).number;
            sum += Ask(memo, route, index, eModel).model->GetItems().GetCount();
            for (EItem text : {eTurn, eFollow, eSignText, eCountry})
                sum += Ask(memo, route, index, text).text.GetLength();
            sum += Ask(memo, route, index, eSigns).signs->GetItems().GetCount();
            sum += Ask(memo, route, index, eEntry).point.z + Ask(memo, route, index, eRoads).roads->GetCount();
        }
    };
    walk();
    for (auto _ : state) {
        if (!cached)
            memo.clear();
        walk();
    }
    benchmark::DoNotOptimize(sum);
    state.SetItemsProcessed(int64_t(state.iterations()) * kInstructions);
}

void RegisterAll()
{
    for (const bool cached : {false, true}) {
        const std::string pass = cached ? "/second" : "/first";
        benchmark::RegisterBenchmark(("Walk/memo" + pass).c_str(), [cached](benchmark::State& s) { Floor(s, cached); })
            ->Unit(benchmark::kMicrosecond);
        benchmark::RegisterBenchmark(("Walk/ours" + pass).c_str(), [cached](benchmark::State& s) { Ours(s, cached); })
            ->Unit(benchmark::kMicrosecond);
    }
}

void ReleaseAll()
{
    g_route.reset();
    TrafficAndRoutingParams::ReleaseResource();
    delete g_sdk;
    g_sdk = nullptr;
    qor::SDKPtr = nullptr;
}

} // namespace

int main(int argc, char** argv)
{
    return qorbench::RunWithPlatform(argc, argv, "floor:memo", "ours", RegisterAll, true, ReleaseAll);
}
