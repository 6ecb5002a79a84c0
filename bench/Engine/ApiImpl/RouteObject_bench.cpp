// The route object's costs beside their floors: a 1 MB preview reply fed in 1 KiB pieces through
// the preview-data downloader against yajl_tree_parse on the same bytes (target: at most 2x, the
// same parse), and 10^6 time-distance and status queries through the public route object against
// the same on the live route.
#include <API/List.h>
#include <API/Parameter.h>
#include <Engine/ApiImpl/PTExtendedDataDownloader.h>
#include <Engine/ApiImpl/RouteImpl.h>
#include <Engine/Navigation/RouteSys.h>

#include "support/BenchMain.h"

#include <benchmark/benchmark.h>
#include <yajl/yajl_tree.h>

#include <algorithm>
#include <cstdio>
#include <string>
#include <vector>

namespace {

// A 1 MB JSON object of preview-like members.
const std::string& Reply()
{
    static const std::string reply = [] {
        std::string s = "{";
        for (int i = 0; s.size() < (1u << 20); ++i) {
            char member[160];
            std::snprintf(member, sizeof member,
                          "%s\"stop_%d\":{\"name\":\"Stop %d\",\"lines\":[\"U%d\",\"S%d\"],\"lat\":45.%06d,\"lon\":10.%06d}",
                          i ? "," : "", i, i, i % 9, i % 7, i, i);
            s += member;
        }
        return s + "}";
    }();
    return reply;
}

// A result list that keeps nothing: the downloader's cost is then its parse.
class DiscardingList : public qor::IList<qor::IParameter> {
public:
    int Assign(const qor::IList<qor::IParameter>&) override { return 0; }
    int GetCount() const override { return 0; }
    const qor::IParameter* GetItem(int) const override { return nullptr; }
    qor::IParameter* GetItemAccess(int) override { return nullptr; }
    int GetItem(qor::IParameter&, int) const override { return -12; }
    void RemoveAll() override {}
    int RemoveItem(int) override { return -12; }
    int AppendItem(const qor::IParameter&) override { return 0; }
    qor::IParameter* AppendItem() override { return nullptr; }
    int AddItem(const qor::IParameter&, int) override { return 0; }
    qor::IParameter* AddItem(int) override { return nullptr; }
    std::vector<qor::Parameter>& ToStd() override { return m_items; }
    const std::vector<qor::Parameter>& ToStd() const override { return m_items; }

private:
    std::vector<qor::Parameter> m_items;
};

void BM_Downloader(benchmark::State& state)
{
    const std::string& reply = Reply();
    DiscardingList out;
    out.AddRef();
    for (auto _ : state) {
        CPTExtendedDataDownloader downloader(out, qor::Listener<qor::IProgressListener>());
        for (size_t at = 0; at < reply.size(); at += 1024) {
            const uint32 n = uint32(std::min<size_t>(1024, reply.size() - at));
            if (downloader.HttpDataReceived(reinterpret_cast<const signed char*>(reply.data() + at), n) != 0) {
                state.SkipWithError("the reply did not parse");
                return;
            }
        }
        downloader.HttpRequestCompleted(0);
    }
    state.SetBytesProcessed(int64_t(state.iterations()) * int64_t(reply.size()));
}

void BM_YajlTree(benchmark::State& state)
{
    const std::string& reply = Reply();
    char error[256];
    for (auto _ : state) {
        yajl_val tree = yajl_tree_parse(reply.c_str(), error, sizeof error);
        benchmark::DoNotOptimize(tree);
        yajl_tree_free(tree);
    }
    state.SetBytesProcessed(int64_t(state.iterations()) * int64_t(reply.size()));
}

class BenchRoute : public CRouteSys {
public:
    BenchRoute() { m_state = CRoutingEngine::Ready; }
};

constexpr int kQueries = 1000000;

void BM_RouteObjectQueries(benchmark::State& state)
{
    const pz::shared_ptr<CRouteSys> live = pz::make_shared<BenchRoute>();
    const qorImpl::CRoute route(live);
    const qor::IRoute& api = route;
    for (auto _ : state)
        for (int i = 0; i < kQueries; ++i) {
            benchmark::DoNotOptimize(api.GetTimeDistance(true));
            benchmark::DoNotOptimize(api.GetStatus());
        }
}

void BM_LiveRouteQueries(benchmark::State& state)
{
    const pz::shared_ptr<CRouteSys> live = pz::make_shared<BenchRoute>();
    const CRouteSys& sys = *live;
    for (auto _ : state)
        for (int i = 0; i < kQueries; ++i) {
            benchmark::DoNotOptimize(sys.GetTimeDistance(true));
            benchmark::DoNotOptimize(sys.GetState());
        }
}

} // namespace

int main(int argc, char** argv)
{
    // Each workload's floor runs as the peer "floor": yajl_tree_parse for the reply, the live
    // route itself for the queries.
    return qorbench::RunWithPlatform(argc, argv, "floor", "qor", [] {
        benchmark::RegisterBenchmark("PreviewReply/floor/1MB", BM_YajlTree)->Unit(benchmark::kMillisecond);
        benchmark::RegisterBenchmark("PreviewReply/qor/1MB", BM_Downloader)->Unit(benchmark::kMillisecond);
        benchmark::RegisterBenchmark("RouteQueries/floor/1e6", BM_LiveRouteQueries)->Unit(benchmark::kMillisecond);
        benchmark::RegisterBenchmark("RouteQueries/qor/1e6", BM_RouteObjectQueries)->Unit(benchmark::kMillisecond);
    });
}
