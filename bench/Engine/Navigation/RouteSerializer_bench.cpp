// Decoding an online route answer of 10,000 route links with full descriptions into a pipeline
// state: three waypoints, two segments (the first a public-transport leg with an alert), 1,000
// route elements of 10 links each, every element with its guidance point (coordinate, attributes
// with two names, a signpost of three items, a junction model of four arms), 5 points per link,
// names and region mostly repeated from the link before; a terrain profile and two ticket offers.
// Fed in chunks of 1 B, 1 KiB and 64 KiB, beside libprotobuf parsing the same body (frame
// stripped, the packed link kept as bytes) from one buffer into the classes protoc generates from
// bench/Engine/Navigation/RouteAnswer.proto, which mirrors the answer's record tables. Counters:
// records per second and heap requests per record (the platform heap and the global operator new
// together). The closing table gives the ratios (target at most 2 at 64 KiB).
//
// One core of a loaded machine, 29,025 records, real time, median of three runs of three:
// protobuf 3.8 ms (7.7 M records/s, 2.3 heap requests per record); ours 82, 7.4 and 7.2 ms
// (ratios 21.6, 1.95 and 1.89; 4.0 M records/s at 64 KiB), 0.002 requests per record: the
// answer's objects are slots of the serializer's block heap (before it: 10.6 ms at 64 KiB, 4.4
// requests per record, a third of the time the heap). Copying each link's names with their known
// lengths and inlining the packed reads took 6 % of the instructions but only 1 to 2 % of the
// time (7.3 ms before). Under half of what remains is the packed route links, whose description
// model makes each point, each link and each name text an object of its own (ten blocks a link,
// the degree conversion's two divisions a point); the rest is the struct decoder's field steps.
// The 1 B chunks pay the decoder's step per byte, which protobuf, parsing one buffer, never takes.
#include "support/BenchMain.h"

#include <Engine/Navigation/RouteSerializer.h>
#include <PayloadWriter/PayloadDescription.h>
#include <Platform/Alloc/BlockHeap.h>
#include <Platform/Alloc/MemMgr.h>
#include <Routing/Module/RouteStateVector.h>
#include <DBTools/DBTools.h>

#include "RouteAnswer.pb.h"

#include <benchmark/benchmark.h>

#include <atomic>
#include <cstdio>
#include <malloc.h>
#include <cstdlib>
#include <new>
#include <sstream>
#include <string>

namespace {

std::atomic<unsigned long long> g_globalNews{0};

constexpr uint32 kLinks = 10000;
constexpr uint32 kLinksPerElement = 10;

// The answer with its 03 ... 04 frame, and the number of records in it (route links included).
struct TAnswer {
    std::string bytes;
    unsigned long long records = 0;
};

std::string Number(double v)
{
    std::ostringstream o;
    o.precision(17);
    o << v;
    return o.str();
}

// One element's guidance point, its records counted.
std::string Guidance(uint32 e, unsigned long long& records)
{
    records += 1 + 1 + 1 + 2 + 1 + 3 + 1 + 4; // guidance, coordinate, attributes, names, signpost, items, model, arms
    return R"("guidance": {"coordinate": {"latitude": )" + Number(48.0 + e * 1e-4) + R"(, "longitude": )" +
           Number(11.0 + e * 1e-4) +
           R"(, "flags": 3}, "heading": 92.5, "direction": )" + std::to_string(e % 22) +
           R"(, "extension": 3, "motorwayAccess": 1,)"
           R"( "attributes": {"class": 3, "region": "DEU", "driveSide": 0, "oneWay": true, "speed": 13.9, "limit": 13.9,)"
           R"( "names": [{"name": "Main Street", "order": 1}, {"name": "B 27", "kind": 3, "order": 2}]},)"
           R"( "signpost": {"icon": 5, "description": "Berlin", "items": [{"text": "Berlin", "type": 1, "row": 1},)"
           R"( {"text": "A 9", "type": 2, "shield": 1, "column": 1}, {"text": "Flughafen", "type": 6, "pictogram": 3}]},)"
           R"( "junction": {"anchor": 1, "driveSide": 1, "items": [{"shapeType": 1, "beginSlot": 0, "endSlot": 4, "slotAllocation": 8},)"
           R"( {"shapeType": 1, "beginSlot": 4, "endSlot": -1}, {"arrowType": 2, "beginSlot": 2, "endSlot": 6, "beginSlot2": 3},)"
           R"( {"restrictionType": 1, "beginSlot": 6, "endSlot": 0, "endSlot2": 7}]}})";
}

std::string Link(uint32 n)
{
    // Names and region from the link before on nine links in ten.
    const uint64 flags = (1u << 20) | (1u << 3) | (n % 10 ? (1u << 6) | (1u << 7) : 0);
    std::string points;
    for (int k = 0; k < 5; ++k)
        points += std::string(k ? ", " : "") + "[25, 10]";
    return R"({"packed": {"next": [)" + std::to_string(10 + n % 50) + ", " + std::to_string(100 + n % 500) +
           R"(], "uuid": )" + std::to_string(0x0000000300000000ull + n) + R"(, "turnCost": )" + std::to_string(n % 3) +
           R"(, "flags": )" + std::to_string(flags) + R"(, "class": )" + std::to_string(n % 8) +
           R"(, "speed": 13.9, "limit": 13.9, "names": [{"name": "Main Street", "order": 1}, {"name": "B 27", "kind": 3, "order": 2}],)"
           R"( "td": [)" + std::to_string(5 + n % 9) + ", " + std::to_string(60 + n % 90) + R"(], "box": [)" +
           std::to_string(n * 10) + ", " + std::to_string(n * 25) + R"(, 100, 40], "points": [)" + points + "]}}";
}

const TAnswer& Answer()
{
    static const TAnswer answer = [] {
        TAnswer a;
        // Waypoints (with their coordinates), the collection, the route, its description with box
        // and totals, the terrain profile and the two offers.
        a.records = 1 + 3 * 2 + 1 + 1 + 1 + 2 + 1 + 2;
        std::string terrain;
        for (int k = 0; k < 200; ++k)
            terrain += std::string(k ? ", " : "") + std::to_string(10000 + (k % 40) * 25);
        std::string segments;
        uint32 n = 0;
        for (uint32 s = 0; s < 2; ++s) {
            // The segment, its totals and box; the first has its leg, an alert and two translations.
            a.records += 3 + (s == 0 ? 4 : 0);
            std::string elements;
            for (uint32 e = 0; e < kLinks / kLinksPerElement / 2; ++e) {
                a.records += 1 + 1 + 3; // element, box, three time-and-distance records
                std::string links;
                for (uint32 k = 0; k < kLinksPerElement; ++k, ++n)
                    links += (k ? ", " : "") + Link(n);
                a.records += kLinksPerElement;
                elements += std::string(e ? ", " : "") + R"({"envelope": {"top": 1, "left": 2, "bottom": 3, "right": 4},)" +
                            R"( "td": {"time": 50, "distance": 700}, "nextDestination": {"time": 900, "distance": 9000},)" +
                            R"( "finalDestination": {"time": 1800, "distance": 18000}, "type": 0, )" +
                            Guidance(s * 1000 + e, a.records) + R"(, "links": [)" + links + "]}";
            }
            const std::string leg = s == 0 ? R"("leg": {"name": "S 8", "agencyName": "MVV", "arrival": 1700000600, "arrivalDelay": -30,)"
                                             R"( "transitType": 3, "alerts": [{"header": [{"text": "Works", "language": "en"},)"
                                             R"( {"text": "Bauarbeiten", "language": "de"}]}]}, )"
                                           : "";
            segments += std::string(s ? ", " : "") + R"({"td": {"time": 9000, "distance": 90000}, "type": )" +
                        std::to_string(s == 0 ? 1 : 0) + ", " + leg +
                        R"("envelope": {"top": 1, "left": 2, "bottom": 3, "right": 4}, "departure": )" + std::to_string(s) +
                        R"(, "destination": )" + std::to_string(s + 1) + R"(, "elements": [)" + elements + "]}";
        }
        const std::string json =
            R"({"record": "routeanswer", "state": 4, "waypoints": {"timestamp": 5, "waypoints": [)"
            R"({"name": "A", "position": {"latitude": 48.1, "longitude": 11.5, "flags": 3}, "type": 0},)"
            R"( {"name": "B", "position": {"latitude": 48.2, "longitude": 11.6, "flags": 3}, "type": 2},)"
            R"( {"name": "C", "position": {"latitude": 48.3, "longitude": 11.7, "flags": 3}, "type": 3}]},)"
            R"( "routes": {"timestamp": 9, "error": 0, "routes": [{"ptValid": true, "ptFare": "3,90 EUR",)"
            R"( "tickets": [{"url": "https://tickets.example/1", "parts": "00 01"}, {"url": "https://tickets.example/2", "parts": "01"}],)"
            R"( "description": {"name": "route", "envelope": {"top": 1, "left": 2, "bottom": 3, "right": 4},)"
            R"( "td": {"time": 18000, "distance": 180000}, "terrain": {"samples": [)" +
            terrain + R"(]}, "segments": [)" + segments + "]}}]}}";
        std::string error;
        if (!payloadwriter::WritePayload(json, a.bytes, error)) {
            std::fprintf(stderr, "the answer could not be written: %s\n", error.c_str());
            std::abort();
        }
        return a;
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

void Count(benchmark::State& state, unsigned long long requests)
{
    const double records = double(Answer().records);
    state.SetBytesProcessed(int64_t(state.iterations()) * int64_t(Answer().bytes.size()));
    state.counters["records/s"] = benchmark::Counter(records * double(state.iterations()), benchmark::Counter::kIsRate);
    state.counters["allocations/record"] = double(requests) / records;
}

void RunOurs(benchmark::State& state, size_t chunk)
{
    const std::string& body = Answer().bytes;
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
    Count(state, requests);
}

void RunPeer(benchmark::State& state)
{
    const std::string& framed = Answer().bytes;
    const std::string body = framed.substr(1, framed.size() - 2);
    unsigned long long requests = 0;
    StartFromAQuietHeap();
    for (auto _ : state) {
        Requests counting;
        qorbench::routeanswer::Answer message;
        if (!message.ParseFromArray(body.data(), int(body.size())) || message.routes().routes_size() != 1)
            state.SkipWithError("the answer did not parse");
        benchmark::DoNotOptimize(message);
        requests = counting.Count();
        state.PauseTiming();
        message.Clear();
        state.ResumeTiming();
    }
    Count(state, requests);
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
