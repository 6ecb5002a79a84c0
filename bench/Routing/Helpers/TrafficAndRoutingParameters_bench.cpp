// The first load of the shipped-like traffic-and-routing parameters resource (open, signature,
// decode, copies and fallbacks) beside libprotobuf's CodedInputStream skimming the same file:
// every tag and value read, the records entered, texts and packed runs taken as bytes. Then 10^6
// getter calls on the loaded store, beside the same reads of a plain struct (the floor).
#include "support/BenchMain.h"

#include <ResourceWriter/TrafficWriter.h>
#include <Routing/Helpers/TrafficAndRoutingParameters.h>
#include <Routing/RoutingParams.h>

#include <google/protobuf/io/coded_stream.h>

#include <benchmark/benchmark.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <set>
#include <string>
#include <unistd.h>

namespace {

using google::protobuf::io::CodedInputStream;

// Set once in main before the platform starts. The skim reaches the file through it, and the
// resource loader receives it as its base path.
std::string g_folder;

std::string FilePath() { return g_folder + "/Data/Res/Traffic.proto"; }

// The fields that hold records, by the record's path of field numbers; every other
// length-delimited field is a text or a packed run.
const std::set<std::string> kRecords = {
    "/4", "/5", "/4/12", "/4/13", "/4/14", "/4/15", "/4/16", "/4/17", "/4/18", "/4/19", "/4/20",
    "/4/12/3", "/4/12/4", "/4/12/5", "/4/12/3/15", "/4/12/3/15/1", "/4/12/3/16", "/4/12/3/17",
    "/4/13/1", "/4/13/1/2", "/4/13/1/2/1", "/4/13/1/3", "/4/13/1/4", "/4/14/1", "/4/14/1/4",
    "/4/14/1/4/1", "/4/14/1/5", "/4/14/1/6", "/4/18/1", "/4/18/1/1", "/5/1"};

// Collects something from every value read, so that the skim has a result the compiler cannot
// discard. The sum may wrap, which is harmless as its value is not checked.
struct TSink {
    uint64_t sum = 0;
    size_t bytes = 0;
};

// Reads one record and calls itself for nested ones, extending the path by one field number per
// level. It returns false as soon as a read fails or a wire type is not handled.
bool Skim(CodedInputStream& in, const std::string& path, TSink& sink)
{
    for (;;) {
        const uint32_t tag = in.ReadTag();
        // ReadTag gives 0 at the end of the current limit or of the input. Tag 4 is field 0 with
        // wire type 4, the end of the group that SkimFile opens with tag 3.
        if (tag == 0 || tag == 4)
            return true;
        // The upper bits of the tag are the field number and the low three the wire type. Inside
        // /4, tag 98 is field 12 with type 2, so the path becomes /4/12.
        const std::string field = path + "/" + std::to_string(tag >> 3);
        switch (tag & 7) {
        case 0: {
            uint64_t v;
            if (!in.ReadVarint64(&v))
                return false;
            sink.sum += v;
            break;
        }
        case 1: {
            uint64_t v;
            if (!in.ReadLittleEndian64(&v))
                return false;
            sink.sum += v;
            break;
        }
        case 5: {
            uint32_t v;
            if (!in.ReadLittleEndian32(&v))
                return false;
            sink.sum += v;
            break;
        }
        case 2: {
            uint32_t length;
            if (!in.ReadVarint32(&length))
                return false;
            // The wire format marks records, texts and packed runs alike as length-delimited, so
            // only the path tells which ones to enter.
            if (kRecords.count(field)) {
                const CodedInputStream::Limit limit = in.PushLimit(int(length));
                // The nested call must have stopped exactly at the limit. This has to be asked
                // before PopLimit, which resets that state.
                if (!Skim(in, field, sink) || !in.ConsumedEntireMessage())
                    return false;
                in.PopLimit(limit);
            } else {
                std::string bytes;
                if (!in.ReadString(&bytes, int(length)))
                    return false;
                sink.bytes += bytes.size();
            }
            break;
        }
        // Reached by nested groups, by an end tag of any field other than 0, and by the undefined
        // types 6 and 7.
        default:
            return false;
        }
    }
}

// Opens and reads the whole file on each call, so file access counts in the protobuf time as it
// does in the load being compared.
bool SkimFile(TSink& sink)
{
    std::ifstream in(FilePath(), std::ios::binary);
    const std::string bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    // Ten bytes of prefix and at least one byte of content are required. A file that cannot be
    // opened yields no bytes and fails here too.
    if (bytes.size() < 11 || bytes.compare(0, 10, "q47traffic") != 0)
        return false;
    CodedInputStream coded(reinterpret_cast<const uint8_t*>(bytes.data()) + 10, int(bytes.size() - 10));
    // The body is one group with field number 0, opened by tag 3. The empty path makes its
    // top-level fields /4 and /5, as kRecords spells them.
    return coded.ReadTag() == 3 && Skim(coded, "", sink);
}

void BenchLoadProtobuf(benchmark::State& state)
{
    for (auto _ : state) {
        TSink sink;
        if (!SkimFile(sink))
            state.SkipWithError("the skim failed");
        benchmark::DoNotOptimize(sink.sum);
    }
}

void BenchLoadPz(benchmark::State& state)
{
    for (auto _ : state) {
        // The setup callback has already loaded the resource, so it is released first to make
        // every iteration load it anew. The release is inside the timed region.
        TrafficAndRoutingParams::ReleaseResource();
        if (!TrafficAndRoutingParams::LoadResource())
            state.SkipWithError("the load failed");
    }
}

// Each pass of the getter loops makes four reads and advances i by 4, so an iteration is 250,000
// passes.
constexpr int kCalls = 1000000;

// A few getters of the kinds callers use: navigation values, a penalty, a profile's record.
void BenchGettersPz(benchmark::State& state)
{
    TrafficAndRoutingParams::ReleaseResource();
    // Holding the shared pointer keeps the store alive for as long as the reference p is used.
    const pz::shared_ptr<CRoutingParams> store = CRoutingParams::Instance();
    const CRoutingParams& p = *store;
    for (auto _ : state) {
        uint64_t sum = 0;
        for (int i = 0; i < kCalls; i += 4) {
            sum += p.GetAlongRouteRadius();
            sum += p.GetMinUturnEnableTimeSec();
            sum += p.GetPenaltyForEnteringRestrictedLinks(false, IRoutingParameters::eRestrictionRestricted);
            sum += p.GetBikeProfileParams(unsigned(i & 3)).m_defaultSpeedKmh;
            // Makes the compiler assume that memory has changed, so values are read again on each
            // pass instead of being kept from the first.
            benchmark::ClobberMemory();
        }
        benchmark::DoNotOptimize(sum);
    }
}

struct TPlain {
    uint32_t radius = 15, uturn = 300, penalty = 7200;
    uint32_t speeds[4] = {25, 20, 19, 16};
};

void BenchGettersPlain(benchmark::State& state)
{
    TPlain plain;
    const TPlain* p = &plain;
    // Lets the address of plain escape. Otherwise the compiler could treat its values as known
    // constants, and ClobberMemory would not force the reads.
    benchmark::DoNotOptimize(p);
    for (auto _ : state) {
        uint64_t sum = 0;
        for (int i = 0; i < kCalls; i += 4) {
            sum += p->radius;
            sum += p->uturn;
            sum += p->penalty;
            sum += p->speeds[i & 3];
            benchmark::ClobberMemory();
        }
        benchmark::DoNotOptimize(sum);
    }
}

} // namespace

int main(int argc, char** argv)
{
    // A writable array, because mkdtemp replaces the six X characters in place with the name it
    // created.
    char folder[] = "/tmp/qor-traffic-bench-XXXXXX";
    if (!mkdtemp(folder))
        return 1;
    g_folder = folder;
    std::filesystem::create_directories(g_folder + "/Data/Res");
    const std::string shipped = resourcewriter::WriteShippedTraffic();
    // The temporary stream is closed at the end of this statement, so the file is complete before
    // the callback reads it.
    std::ofstream(FilePath(), std::ios::binary).write(shipped.data(), std::streamsize(shipped.size()));
    const int rc = qorbench::RunWithPlatform(
        argc, argv, "protobuf,floor:plain", "pz",
        [] {
            CRoutingParams::SetResourceBasePath(std::filesystem::path(g_folder).u16string().c_str());
            TSink sink;
            // Both readers must accept the file before anything is registered, so that no times
            // are reported for a file that one of them rejects.
            if (!SkimFile(sink) || !TrafficAndRoutingParams::LoadResource()) {
                std::fprintf(stderr, "the shipped-like file does not read\n");
                std::exit(1);
            }
            benchmark::RegisterBenchmark("traffic_params/load/protobuf", BenchLoadProtobuf);
            benchmark::RegisterBenchmark("traffic_params/load/pz", BenchLoadPz);
            benchmark::RegisterBenchmark("traffic_params/getters/plain", BenchGettersPlain);
            benchmark::RegisterBenchmark("traffic_params/getters/pz", BenchGettersPz);
        },
        false, [] { TrafficAndRoutingParams::ReleaseResource(); });
    // The load benchmarks read the file in every iteration, so the folder may go only after the
    // run; rc carries the result past the cleanup.
    std::filesystem::remove_all(g_folder);
    return rc;
}
