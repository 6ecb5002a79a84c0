// The route API's segments and instructions of a route of 10^4 instructions and the text of every
// instruction: ours lists the segments and the leg's instructions and asks the engine's formatter
// for each turn text; the peer is ICU's icu::MessageFormat formatting the same texts ("<turn> onto
// <road>.") from the same fields of the path-segment array (the direction's text id and the name
// of the road taken), its pattern compiled once. Microseconds per instruction.
#include "support/BenchMain.h"
#include "support/BenchTurnsRoute.h"
#include "support/FakeSdk.h"

#include <Engine/ApiImpl/RouteInstructionImpl.h>
#include <Engine/ApiImpl/RouteSegmentImpl.h>
#include <Engine/Navigation/RouteSys.h>
#include <Routing/Helpers/TrafficAndRoutingParameters.h>

#include <benchmark/benchmark.h>
#include <unicode/fmtable.h>
#include <unicode/msgfmt.h>
#include <unicode/unistr.h>

#include <memory>
#include <string>
#include <vector>

namespace {

constexpr int kInstructions = 10000;

// A route of one leg: departure, kInstructions - 2 turns right and left onto named roads, arrival.
class BenchRoute : public CRouteSys {
public:
    BenchRoute() { m_state = CRoutingEngine::Ready; }
    void Build() { m_baseRoute = qorbench::TurnsRoute(kInstructions, m_pathSegments, m_pathLinks); }
};

// The SDK makes the API objects the lists copy.
class Sdk : public qortest::FakeSdk {
public:
    int Produce(qor::IRouteSegment*& out) override
    {
        out = new qorImpl::CRouteSegment();
        return 0;
    }
    int Produce(qor::IRouteInstruction*& out) override
    {
        out = new qorImpl::CRouteInstruction();
        return 0;
    }
};

// Made on the platform's heap at first use, freed before the platform goes.
BenchRoute* g_route = nullptr;
pz::shared_ptr<BenchRoute> g_keep;
Sdk* g_sdk = nullptr;

BenchRoute& Route()
{
    if (!g_route) {
        g_sdk = new Sdk();
        qor::SDKPtr = g_sdk;
        pz::shared_ptr<BenchRoute> route = pz::make_shared<BenchRoute>();
        route->Build();
        g_route = route.get();
        g_keep = route;
    }
    return *g_route;
}

void Report(benchmark::State& state, int64_t instructions)
{
    state.SetItemsProcessed(instructions);
    state.counters["us/instruction"] =
        benchmark::Counter(double(instructions) * 1e-6, benchmark::Counter::kIsRate | benchmark::Counter::kInvert);
}

void Ours(benchmark::State& state)
{
    const BenchRoute& route = Route();
    int64_t instructions = 0, length = 0;
    for (auto _ : state) {
        qorImpl::CObjListImpl<qor::IRouteSegment, qorImpl::CRouteSegment, qor::RouteSegment> segments;
        qorImpl::CObjListImpl<qor::IRouteInstruction, qorImpl::CRouteInstruction, qor::RouteInstruction> list;
        route.PopulateSegmentsList(segments);
        route.PopulateSegmentInstructions(list, 0);
        pz::StringW text;
        for (int i = 0; i < list.GetCount(); ++i) {
            route.GetTurnInstruction(text, unsigned(i));
            length += text.GetLength();
        }
        instructions += list.GetCount();
    }
    benchmark::DoNotOptimize(length);
    if (instructions == 0)
        state.SkipWithError("no instruction listed");
    Report(state, instructions);
}

void Peer(benchmark::State& state)
{
    const BenchRoute& route = Route();
    const pz::deque<TPathSegmentData>& entries = *route.GetPathSegmentObj();
    UErrorCode status = U_ZERO_ERROR;
    icu::MessageFormat format(icu::UnicodeString(u"{0} onto {1}."), icu::Locale::getEnglish(), status);
    if (U_FAILURE(status)) {
        state.SkipWithError("MessageFormat");
        return;
    }
    int64_t instructions = 0, length = 0;
    for (auto _ : state) {
        for (const TPathSegmentData& entry : entries) {
            const IRDRouteLinkAttributes& attributes = entry.m_routeElement->GetGuidance().GetAttributes();
            const pz::StringW road = attributes.GetNames().empty() ? pz::StringW() : attributes.GetNames()[0].m_strName;
            const char16_t* turn = entry.m_kind == CRouteSys::kDepartureTextId     ? u"Start"
                                   : entry.m_kind == CRouteSys::kDestinationTextId ? u"Arrive"
                                                                                   : u"Turn";
            const icu::Formattable arguments[] = {icu::UnicodeString(turn),
                                                  icu::UnicodeString(road.GetPtr() ? road.GetPtr() : u"")};
            icu::UnicodeString out;
            icu::FieldPosition position;
            format.format(arguments, 2, out, position, status);
            length += out.length();
            ++instructions;
        }
    }
    benchmark::DoNotOptimize(length);
    Report(state, instructions);
}

void RegisterAll()
{
    const std::string detail = std::to_string(kInstructions) + "instructions";
    benchmark::RegisterBenchmark(("Instructions/icu/" + detail).c_str(), Peer)->Unit(benchmark::kMillisecond);
    benchmark::RegisterBenchmark(("Instructions/ours/" + detail).c_str(), Ours)->Unit(benchmark::kMillisecond);
}

} // namespace

void ReleaseAll()
{
    g_keep.reset();
    g_route = nullptr;
    TrafficAndRoutingParams::ReleaseResource();
    delete g_sdk;
    g_sdk = nullptr;
    qor::SDKPtr = nullptr;
}

int main(int argc, char** argv)
{
    return qorbench::RunWithPlatform(argc, argv, "icu", "ours", RegisterAll, true, ReleaseAll);
}
