// Decoding an online route answer of 10,000 route links (100 per route element, 5 points each,
// names and region mostly repeated from the link before) into a pipeline state, fed in chunks
// of 1 B, 1 KiB and 64 KiB, beside libprotobuf's UnknownFieldSet parsing the same body (frame
// stripped) from one buffer, nested records parsed down to the route link records whose packed
// field it keeps as bytes. Counters: MB/s of body, heap requests per link (the platform heap and
// the global operator new together). The closing table gives the ratios (target at most 2 at
// 64 KiB).
//
// One core of a shared machine, medians of three runs: protobuf 2.34 ms; ours 59.6, 4.03 and
// 3.86 ms (ratios 24.7, 1.72, 1.65), 0.006 heap requests per link against 5.1: the answer's
// objects (the link, its points, point list, names and texts: some ten a link) are slots of the
// serializer's block heap, which takes a 64 KiB block of kept free blocks every ~60 links. Before
// the block heap: 7.33 ms (ratio 3.14), half of it malloc, glibc consolidating the previous run's
// freed chunks and the heap's counters. What remains at 64 KiB is the decoding itself: the packed
// link's reads, the struct decoder's record callbacks, and the names' UTF-8 texts made UTF-16.
// 1-byte chunks measure the cost of a call: each resumes the decoder through the six record
// levels for one byte (about 70 ns a call), a cost the peer, parsing one buffer, never pays.
#include "support/BenchMain.h"

#include <Engine/Navigation/RouteSerializer.h>
#include <PayloadWriter/PayloadBytes.h>
#include <PayloadWriter/RouteAnswerWriter.h>
#include <Platform/Alloc/BlockHeap.h>
#include <Platform/Alloc/MemMgr.h>
#include <Routing/Module/RouteStateVector.h>
#include <DBTools/DBTools.h>

#include <benchmark/benchmark.h>
#include <google/protobuf/io/coded_stream.h>
#include <google/protobuf/unknown_field_set.h>

#include <atomic>
#include <malloc.h>
#include <cstdlib>
#include <new>
#include <string>

namespace {

std::atomic<unsigned long long> g_globalNews{0};

constexpr uint32 kLinks = 10000;
constexpr uint32 kLinksPerElement = 100;

std::string Nested(uint32 field, const std::string& body)
{
    std::string out;
    payloadwriter::PutNested(out, field, body);
    return out;
}

// The answer with its 03 ... 04 frame.
const std::string& Answer()
{
    static const std::string answer = [] {
        std::string elements;
        std::string links;
        for (uint32 n = 0; n < kLinks; ++n) {
            payloadwriter::PackedLink l;
            l.next = {uint32_t(10 + n % 50), uint32_t(100 + n % 500)};
            l.uuid = 0x0000000300000000ull + n;
            l.turnCost = n % 3;
            l.flags = (1u << 20) | (1u << 3) | (n % 10 ? (1u << 6) | (1u << 7) : 0);
            l.roadClass = n % 8;
            l.speed = 13.9f;
            l.limit = 13.9f;
            l.names = {{"Main Street", "", 0, 1}, {"B 27", "", 3, 2}};
            l.link = {uint32_t(5 + n % 9), uint32_t(60 + n % 90)};
            l.top = int32_t(n * 10);
            l.left = int32_t(n * 25);
            l.width = 100;
            l.height = 40;
            for (int k = 0; k < 5; ++k)
                l.points.push_back({25, 10, 0});
            links += Nested(13, payloadwriter::WriteRouteLinkRecord(l));
            if ((n + 1) % kLinksPerElement == 0) {
                elements += Nested(13, links);
                links.clear();
            }
        }
        const std::string routes = Nested(3, Nested(9, Nested(13, elements)));
        std::string collection = Nested(4, routes);
        return std::string(1, '\x03') + collection + '\x04';
    }();
    return answer;
}

// Heap requests of both kinds since construction.
class Requests {
public:
    Requests() { pz::MemMgr::SetFaultPlan(&m_plan); }
    ~Requests() { pz::MemMgr::SetFaultPlan(nullptr); }
    unsigned long long Count() const { return pz::MemMgr::GetRequestCount() + g_globalNews.load() - m_globalStart; }

private:
    pz::MemMgr::PFaultPlan m_plan = [] {
        pz::MemMgr::PFaultPlan p;
        p.skip = ~0ull; // count only
        return p;
    }();
    unsigned long long m_globalStart = g_globalNews.load();
};

// Every run starts without the free memory of the run before (the kept blocks, glibc's free
// chunks): otherwise a run's figure depends on which ran before it, the peer's by a third.
void StartFromAQuietHeap()
{
    pz::BlockHeap::Trim();
    malloc_trim(0);
}

void RunOurs(benchmark::State& state, size_t chunk)
{
    const std::string& body = Answer();
    StartFromAQuietHeap();
    const pz::shared_ptr<CDBTools> tools =
        CDBTools::CreateInstance(DBReader::eDBAccessDefault, pz::shared_ptr<DBReader::CDBReader>());
    unsigned long long requests = 0;
    for (auto _ : state) {
        pz::shared_ptr<TRouteStateVector> pipeline = TRouteStateVector::Produce(tools, nullptr);
        pz::shared_ptr<IRouteSerializer> serializer = CRouteSerializer::Produce(IRouteSerializer::eProtocolVersion4);
        Requests counting;
        bool ok = true;
        for (size_t at = 0; at < body.size() && ok; at += chunk) {
            const size_t n = body.size() - at < chunk ? body.size() - at : chunk;
            serializer->BeginDeserialize(pipeline);
            ok = serializer->Deserialize(reinterpret_cast<const uint8*>(body.data() + at), uint32(n));
        }
        ok = ok && serializer->EndDeserialize();
        requests = counting.Count();
        if (!ok)
            state.SkipWithError("the answer did not decode");
        state.PauseTiming();
        pipeline.reset();
        serializer.reset();
        state.ResumeTiming();
    }
    state.SetBytesProcessed(int64_t(state.iterations()) * int64_t(body.size()));
    state.counters["allocations/link"] = double(requests) / kLinks;
}

// The records on the way to the route links, parsed as messages of their own; the packed link
// bytes are counted.
bool ParseTree(const std::string& bytes, int depth, unsigned long long& leaves)
{
    static const int kPath[] = {4, 3, 9, 13, 13, 13};
    google::protobuf::UnknownFieldSet set;
    if (!set.ParseFromArray(bytes.data(), int(bytes.size())))
        return false;
    for (int i = 0; i < set.field_count(); ++i) {
        const google::protobuf::UnknownField& field = set.field(i);
        if (field.type() != google::protobuf::UnknownField::TYPE_LENGTH_DELIMITED)
            continue;
        if (depth == 6) {
            leaves += field.length_delimited().size();
            continue;
        }
        if (field.number() == kPath[depth] && !ParseTree(field.length_delimited(), depth + 1, leaves))
            return false;
    }
    return true;
}

void RunPeer(benchmark::State& state)
{
    const std::string& framed = Answer();
    const std::string body = framed.substr(1, framed.size() - 2);
    unsigned long long requests = 0;
    StartFromAQuietHeap();
    for (auto _ : state) {
        Requests counting;
        unsigned long long leaves = 0;
        if (!ParseTree(body, 0, leaves))
            state.SkipWithError("the answer did not parse");
        benchmark::DoNotOptimize(leaves);
        requests = counting.Count();
    }
    state.SetBytesProcessed(int64_t(state.iterations()) * int64_t(body.size()));
    state.counters["allocations/link"] = double(requests) / kLinks;
}

} // namespace

// Global operator new of this program, counted; the platform heap counts its own requests.
void* operator new(std::size_t size)
{
    ++g_globalNews;
    if (void* p = std::malloc(size ? size : 1))
        return p;
    throw std::bad_alloc();
}
void operator delete(void* p) noexcept { std::free(p); }
void operator delete(void* p, std::size_t) noexcept { std::free(p); }

int main(int argc, char** argv)
{
    return qorbench::RunWithPlatform(argc, argv, "protobuf", "qorvane", [] {
        const struct {
            const char* name;
            size_t chunk;
        } sizes[] = {{"chunk1B", 1}, {"chunk1KiB", 1024}, {"chunk64KiB", 65536}};
        for (const auto& s : sizes) {
            benchmark::RegisterBenchmark((std::string("RouteAnswer/protobuf/") + s.name).c_str(), RunPeer)
                ->Unit(benchmark::kMillisecond);
            const size_t chunk = s.chunk;
            benchmark::RegisterBenchmark((std::string("RouteAnswer/qorvane/") + s.name).c_str(),
                                         [chunk](benchmark::State& st) { RunOurs(st, chunk); })
                ->Unit(benchmark::kMillisecond);
        }
    });
}
