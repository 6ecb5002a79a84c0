// Sensor records written and read back, as recording and playback do: each of 10^6 records
// serialised into a warm memory stream and deserialised into one reused empty record with one
// decoder pair, against libprotobuf's CodedOutputStream / CodedInputStream writing the same bytes
// (the two counted blocks, the same keys and values) into a warm array and reading them back into
// a plain struct. The bytes of both writers are checked equal and both readers' results checked
// before timing. Records per second; heap requests per record (the platform heap's and global
// new's, counted once apart from the timed runs).
#include "support/BenchMain.h"

#include <EventSource/DataTypes/Position.h>
#include <Platform/Alloc/MemMgr.h>
#include <Platform/IO/MemStream.h>

#include "support/PositionSamples.h"
#include "support/SensorRecordDecoders.h"

#include <benchmark/benchmark.h>
#include <google/protobuf/io/coded_stream.h>
#include <google/protobuf/io/zero_copy_stream_impl_lite.h>
#include <google/protobuf/wire_format_lite.h>

#include <atomic>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <new>
#include <vector>

namespace {

std::atomic<unsigned long long> g_globalNews{0};

using esm::datatypes::Position;
using google::protobuf::io::ArrayInputStream;
using google::protobuf::io::ArrayOutputStream;
using google::protobuf::io::CodedInputStream;
using google::protobuf::io::CodedOutputStream;

constexpr long kRecords = 1000000;
constexpr int kDistinct = 1024;

// The fields a position carries in its two blocks.
struct TPlainPosition {
    int8_t kind;
    int64_t acquisition, recorded, satelliteTime;
    int8_t providerCode;
    double values[9]; // latitude ... course accuracy, in field order
};

std::vector<pz::shared_ptr<Position>>* g_positions = nullptr;
std::vector<TPlainPosition> g_plain;

void MakeRecords()
{
    g_positions = new std::vector<pz::shared_ptr<Position>>();
    unsigned x = 2463534242u;
    auto next = [&x] {
        x ^= x << 13;
        x ^= x >> 17;
        x ^= x << 5;
        return x;
    };
    for (int i = 0; i < kDistinct; ++i) {
        qortest::TPositionSample s{"", 1700000000000L + 1000L * i, 1700000000000L + 1000L * i + 250, 1700000000000L + 999L * i,
                                   1 + static_cast<int>(next() % 5), (next() % 180000000) / 1e6 - 90,
                                   (next() % 360000000) / 1e6 - 180, (next() % 100000) / 100.0,
                                   (next() % 36000) / 100.0, (next() % 4000) / 100.0, (next() % 2000) / 100.0,
                                   (next() % 3000) / 100.0, -1.0, (next() % 1000) / 100.0};
        g_positions->push_back(qortest::MakePosition(s));
        TPlainPosition p;
        p.kind = 1;
        p.acquisition = s.acquisition;
        p.recorded = s.recorded;
        p.satelliteTime = s.satelliteTime;
        p.providerCode = static_cast<int8_t>(Position::ProviderCode(static_cast<esm::datatypes::ELocationProvider>(s.provider)));
        const double values[9] = {s.latitude, s.longitude, s.altitude, s.course, s.speed, s.horizontalAccuracy,
                                  s.verticalAccuracy, s.speedAccuracy, s.courseAccuracy};
        std::memcpy(p.values, values, sizeof values);
        g_plain.push_back(p);
    }
}

// ---- ours ----

struct TOurs {
    pz::BinMem stream;
    qortest::RecordDecoders<Position> decoders;
    Position record;
    double sum = 0;

    void RoundTrip(Position& written)
    {
        stream.SetSize(0);
        stream.SeekStart();
        written.Serialize(stream);
        stream.SeekStart();
        record.Deserialize(stream, decoders.base, decoders.kind);
        sum += record.GetLatitude() + static_cast<double>(record.GetAcquisitionTimestamp() & 0xFF);
    }
};

// ---- the peer: the same bytes through libprotobuf's coded streams ----

uint32_t ZigZag8(int8_t v)
{
    return static_cast<uint8_t>((static_cast<uint8_t>(v) << 1) ^ static_cast<uint8_t>(v >> 7));
}
int8_t UnZigZag8(uint32_t u)
{
    const uint8_t b = static_cast<uint8_t>(u);
    return static_cast<int8_t>((b >> 1) ^ static_cast<uint8_t>(-(b & 1)));
}

size_t WritePeer(const TPlainPosition& p, uint8_t* out, size_t capacity)
{
    using google::protobuf::io::CodedOutputStream;
    const uint64_t acq = google::protobuf::internal::WireFormatLite::ZigZagEncode64(p.acquisition);
    const uint64_t rec = google::protobuf::internal::WireFormatLite::ZigZagEncode64(p.recorded);
    const uint64_t sat = google::protobuf::internal::WireFormatLite::ZigZagEncode64(p.satelliteTime);
    const uint32_t kind = ZigZag8(p.kind), provider = ZigZag8(p.providerCode);
    const int64_t baseSize = 2 + 3 + CodedOutputStream::VarintSize32(kind) + CodedOutputStream::VarintSize64(acq) +
                             CodedOutputStream::VarintSize64(rec);
    const int64_t kindSize = 2 + 2 + CodedOutputStream::VarintSize32(provider) + 9 * 9 +
                             CodedOutputStream::VarintSize64(sat);
    ArrayOutputStream array(out, static_cast<int>(capacity));
    CodedOutputStream coded(&array);
    coded.WriteLittleEndian64(static_cast<uint64_t>(baseSize));
    coded.WriteTag(3);
    coded.WriteTag(8);
    coded.WriteVarint32(kind);
    coded.WriteTag(16);
    coded.WriteVarint64(acq);
    coded.WriteTag(24);
    coded.WriteVarint64(rec);
    coded.WriteTag(4);
    coded.WriteLittleEndian64(static_cast<uint64_t>(kindSize));
    coded.WriteTag(3);
    coded.WriteTag(8);
    coded.WriteVarint32(provider);
    for (int f = 0; f < 9; ++f) {
        uint64_t bits;
        std::memcpy(&bits, &p.values[f], sizeof bits);
        coded.WriteTag(static_cast<uint32_t>((f + 2) << 3 | 1));
        coded.WriteLittleEndian64(bits);
    }
    coded.WriteTag(88);
    coded.WriteVarint64(sat);
    coded.WriteTag(4);
    coded.Trim();
    return static_cast<size_t>(coded.ByteCount());
}

// One counted group block: false when it is not one whole group.
template <class Field> bool ReadPeerBlock(CodedInputStream& in, Field field)
{
    uint64_t size;
    if (!in.ReadLittleEndian64(&size) || size > static_cast<uint64_t>(INT32_MAX))
        return false;
    const CodedInputStream::Limit limit = in.PushLimit(static_cast<int>(size));
    bool whole = in.ReadTag() == 3;
    while (whole) {
        const uint32_t tag = in.ReadTag();
        if (tag == 4)
            break;
        whole = tag != 0 && field(in, tag);
    }
    in.PopLimit(limit);
    return whole;
}

bool ReadPeer(const uint8_t* data, size_t size, TPlainPosition& p)
{
    CodedInputStream in(data, static_cast<int>(size));
    const bool base = ReadPeerBlock(in, [&p](CodedInputStream& s, uint32_t tag) {
        uint32_t v32;
        uint64_t v64;
        switch (tag) {
        case 8:
            if (!s.ReadVarint32(&v32))
                return false;
            p.kind = UnZigZag8(v32);
            return true;
        case 16:
            if (!s.ReadVarint64(&v64))
                return false;
            p.acquisition = google::protobuf::internal::WireFormatLite::ZigZagDecode64(v64);
            return true;
        case 24:
            if (!s.ReadVarint64(&v64))
                return false;
            p.recorded = google::protobuf::internal::WireFormatLite::ZigZagDecode64(v64);
            return true;
        default:
            return google::protobuf::internal::WireFormatLite::SkipField(&s, tag);
        }
    });
    return base && ReadPeerBlock(in, [&p](CodedInputStream& s, uint32_t tag) {
        uint32_t v32;
        uint64_t v64;
        const uint32_t field = tag >> 3;
        if (tag == 8) {
            if (!s.ReadVarint32(&v32))
                return false;
            p.providerCode = UnZigZag8(v32);
            return true;
        }
        if (field >= 2 && field <= 10 && (tag & 7) == 1) {
            if (!s.ReadLittleEndian64(&v64))
                return false;
            std::memcpy(&p.values[field - 2], &v64, sizeof v64);
            return true;
        }
        if (tag == 88) {
            if (!s.ReadVarint64(&v64))
                return false;
            p.satelliteTime = google::protobuf::internal::WireFormatLite::ZigZagDecode64(v64);
            return true;
        }
        return google::protobuf::internal::WireFormatLite::SkipField(&s, tag);
    });
}

struct TPeer {
    uint8_t buffer[512];
    TPlainPosition record{};
    double sum = 0;

    void RoundTrip(const TPlainPosition& written)
    {
        const size_t n = WritePeer(written, buffer, sizeof buffer);
        ReadPeer(buffer, n, record);
        sum += record.values[0] + static_cast<double>(record.acquisition & 0xFF);
    }
};

// ---- checks before timing ----

bool SameBytesAndResults()
{
    TOurs ours;
    TPeer peer;
    for (int i = 0; i < kDistinct; ++i) {
        pz::BinMem written;
        (*g_positions)[i]->Serialize(written);
        const size_t n = WritePeer(g_plain[i], peer.buffer, sizeof peer.buffer);
        if (static_cast<size_t>(written.GetSize()) != n || std::memcmp(written.GetBuffer(), peer.buffer, n) != 0) {
            std::fprintf(stderr, "record %d: the writers differ\n", i);
            return false;
        }
        ours.RoundTrip(*(*g_positions)[i]);
        peer.RoundTrip(g_plain[i]);
        const Position& a = ours.record;
        const TPlainPosition& b = peer.record;
        if (a.GetAcquisitionTimestamp() != b.acquisition || a.GetRecordedTimestamp() != b.recorded ||
            a.GetSatelliteTime() != b.satelliteTime || a.GetLatitude() != b.values[0] ||
            a.GetCourseAccuracy() != b.values[8] || a.GetProvider() != (*g_positions)[i]->GetProvider() ||
            a.GetType() != b.kind) {
            std::fprintf(stderr, "record %d: the readers differ\n", i);
            return false;
        }
    }
    return true;
}

// Heap requests per record of a warm round trip on each side.
class CountedRequests {
public:
    CountedRequests() { pz::MemMgr::SetFaultPlan(&m_plan); }
    ~CountedRequests() { pz::MemMgr::SetFaultPlan(nullptr); }
    unsigned long long Count() const { return pz::MemMgr::GetRequestCount() - m_start + g_globalNews.load() - m_news; }

private:
    pz::MemMgr::PFaultPlan m_plan = [] {
        pz::MemMgr::PFaultPlan p;
        p.skip = ~0ull; // count only
        return p;
    }();
    unsigned long long m_start = pz::MemMgr::GetRequestCount();
    unsigned long long m_news = g_globalNews.load();
};

template <class Side, class Run> double RequestsPerRecord(Side& side, Run run)
{
    run(side, 0); // warm
    CountedRequests counting;
    const int n = 10000;
    for (int i = 0; i < n; ++i)
        run(side, i % kDistinct);
    return static_cast<double>(counting.Count()) / n;
}

void RunOurs(benchmark::State& state)
{
    TOurs ours;
    const auto one = [](TOurs& side, int i) { side.RoundTrip(*(*g_positions)[i]); };
    const double requests = RequestsPerRecord(ours, one);
    for (auto _ : state) {
        for (long i = 0; i < kRecords; ++i)
            one(ours, static_cast<int>(i % kDistinct));
        benchmark::DoNotOptimize(ours.sum);
    }
    state.SetItemsProcessed(state.iterations() * kRecords);
    state.counters["heap/record"] = requests;
}

void RunPeer(benchmark::State& state)
{
    TPeer peer;
    const auto one = [](TPeer& side, int i) { side.RoundTrip(g_plain[i]); };
    const double requests = RequestsPerRecord(peer, one);
    for (auto _ : state) {
        for (long i = 0; i < kRecords; ++i)
            one(peer, static_cast<int>(i % kDistinct));
        benchmark::DoNotOptimize(peer.sum);
    }
    state.SetItemsProcessed(state.iterations() * kRecords);
    state.counters["heap/record"] = requests;
}

} // namespace

void* operator new(std::size_t n)
{
    g_globalNews.fetch_add(1, std::memory_order_relaxed);
    if (void* p = std::malloc(n ? n : 1))
        return p;
    throw std::bad_alloc();
}
void operator delete(void* p) noexcept
{
    std::free(p);
}
void operator delete(void* p, std::size_t) noexcept
{
    std::free(p);
}

int main(int argc, char** argv)
{
    return qorbench::RunWithPlatform(
        argc, argv, "protobuf", "pz",
        [] {
            MakeRecords();
            if (!SameBytesAndResults())
                std::exit(1);
            benchmark::RegisterBenchmark("position_roundtrip/protobuf", &RunPeer)->Unit(benchmark::kMillisecond);
            benchmark::RegisterBenchmark("position_roundtrip/pz", &RunOurs)->Unit(benchmark::kMillisecond);
        },
        false, [] {
            delete g_positions;
            g_positions = nullptr;
        });
}
