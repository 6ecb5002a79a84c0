// Sensor records written and read back, as recording and playback do: each of 10^6 records
// serialised into a warm memory stream and deserialised into one reused empty record with one
// decoder pair, against libprotobuf's CodedOutputStream / CodedInputStream writing the same bytes
// (the two counted blocks, the same keys and values) into a warm array and reading them back into
// a plain struct. Positions, device accelerations and attitudes (the sensor rates: 100 Hz for
// hours of recording). The bytes of both writers are checked equal and both readers' results
// checked before timing. Records per second; heap requests per record (the platform heap's and
// global new's, counted once apart from the timed runs).
#include "support/BenchMain.h"

#include <EventSource/DataTypes/MotionRecords.h>
#include <EventSource/DataTypes/OrientationRecords.h>
#include <EventSource/DataTypes/Position.h>
#include <Platform/Alloc/MemMgr.h>
#include <Platform/IO/MemStream.h>

#include "support/SensorRecordDecoders.h"

#include <benchmark/benchmark.h>
#include <google/protobuf/io/coded_stream.h>
#include <google/protobuf/io/zero_copy_stream_impl_lite.h>
#include <google/protobuf/wire_format_lite.h>

#include <atomic>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <new>
#include <vector>

namespace {

std::atomic<unsigned long long> g_globalNews{0};

using namespace esm::datatypes;
using google::protobuf::internal::WireFormatLite;
using google::protobuf::io::ArrayOutputStream;
using google::protobuf::io::CodedInputStream;
using google::protobuf::io::CodedOutputStream;

constexpr long kRecords = 1000000;
constexpr int kDistinct = 1024;

// The fields of a record's two blocks as the peer holds them. Kind blocks of these records are
// an optional leading signed byte (field 1), a run of doubles, a run of signed bytes and an
// optional trailing 64-bit integer, under consecutive field numbers.
struct TPlain {
    int8_t kind = 0;
    int64_t acquisition = 0, recorded = 0;
    bool leadByte = false;
    int8_t lead = 0;
    int doubles = 0;
    double values[9] = {};
    int bytes = 0;
    int8_t trail[3] = {};
    bool trailLong = false;
    int64_t last = 0;
};

uint32_t ZigZag8(int8_t v)
{
    return static_cast<uint8_t>((static_cast<uint8_t>(v) << 1) ^ static_cast<uint8_t>(v >> 7));
}
int8_t UnZigZag8(uint32_t u)
{
    const uint8_t b = static_cast<uint8_t>(u);
    return static_cast<int8_t>((b >> 1) ^ static_cast<uint8_t>(-(b & 1)));
}

size_t WritePeer(const TPlain& p, uint8_t* out, size_t capacity)
{
    const uint64_t acq = WireFormatLite::ZigZagEncode64(p.acquisition);
    const uint64_t rec = WireFormatLite::ZigZagEncode64(p.recorded);
    const uint64_t last = WireFormatLite::ZigZagEncode64(p.last);
    const int64_t baseSize = 2 + 3 + CodedOutputStream::VarintSize32(ZigZag8(p.kind)) +
                             CodedOutputStream::VarintSize64(acq) + CodedOutputStream::VarintSize64(rec);
    int64_t kindSize = 2 + 9 * p.doubles;
    if (p.leadByte)
        kindSize += 1 + CodedOutputStream::VarintSize32(ZigZag8(p.lead));
    for (int i = 0; i < p.bytes; ++i)
        kindSize += 1 + CodedOutputStream::VarintSize32(ZigZag8(p.trail[i]));
    if (p.trailLong)
        kindSize += 1 + CodedOutputStream::VarintSize64(last);
    ArrayOutputStream array(out, static_cast<int>(capacity));
    CodedOutputStream coded(&array);
    coded.WriteLittleEndian64(static_cast<uint64_t>(baseSize));
    coded.WriteTag(3);
    coded.WriteTag(8);
    coded.WriteVarint32(ZigZag8(p.kind));
    coded.WriteTag(16);
    coded.WriteVarint64(acq);
    coded.WriteTag(24);
    coded.WriteVarint64(rec);
    coded.WriteTag(4);
    coded.WriteLittleEndian64(static_cast<uint64_t>(kindSize));
    coded.WriteTag(3);
    uint32_t field = 1;
    if (p.leadByte) {
        coded.WriteTag(field++ << 3);
        coded.WriteVarint32(ZigZag8(p.lead));
    }
    for (int i = 0; i < p.doubles; ++i) {
        uint64_t bits;
        std::memcpy(&bits, &p.values[i], sizeof bits);
        coded.WriteTag(field++ << 3 | 1);
        coded.WriteLittleEndian64(bits);
    }
    for (int i = 0; i < p.bytes; ++i) {
        coded.WriteTag(field++ << 3);
        coded.WriteVarint32(ZigZag8(p.trail[i]));
    }
    if (p.trailLong) {
        coded.WriteTag(field << 3);
        coded.WriteVarint64(last);
    }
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

// Reads into p, whose layout (lead byte, counts) says which field is which.
bool ReadPeer(const uint8_t* data, size_t size, TPlain& p)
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
            p.acquisition = WireFormatLite::ZigZagDecode64(v64);
            return true;
        case 24:
            if (!s.ReadVarint64(&v64))
                return false;
            p.recorded = WireFormatLite::ZigZagDecode64(v64);
            return true;
        default:
            return WireFormatLite::SkipField(&s, tag);
        }
    });
    const uint32_t firstDouble = p.leadByte ? 2 : 1;
    const uint32_t firstByte = firstDouble + static_cast<uint32_t>(p.doubles);
    const uint32_t lastField = firstByte + static_cast<uint32_t>(p.bytes);
    return base && ReadPeerBlock(in, [&](CodedInputStream& s, uint32_t tag) {
        uint32_t v32;
        uint64_t v64;
        const uint32_t field = tag >> 3, wire = tag & 7;
        if (wire == 1 && field >= firstDouble && field < firstByte) {
            if (!s.ReadLittleEndian64(&v64))
                return false;
            std::memcpy(&p.values[field - firstDouble], &v64, sizeof v64);
            return true;
        }
        if (wire == 0 && ((p.leadByte && field == 1) || (field >= firstByte && field < lastField))) {
            if (!s.ReadVarint32(&v32))
                return false;
            (field == 1 && p.leadByte ? p.lead : p.trail[field - firstByte]) = UnZigZag8(v32);
            return true;
        }
        if (wire == 0 && p.trailLong && field == lastField) {
            if (!s.ReadVarint64(&v64))
                return false;
            p.last = WireFormatLite::ZigZagDecode64(v64);
            return true;
        }
        return WireFormatLite::SkipField(&s, tag);
    });
}

// ---- the records ----

unsigned g_random = 2463534242u;
unsigned Next()
{
    g_random ^= g_random << 13;
    g_random ^= g_random >> 17;
    g_random ^= g_random << 5;
    return g_random;
}
double Value(double scale)
{
    return (static_cast<int>(Next() % 2000001) - 1000000) / 1e6 * scale;
}

// A kind's records for ours (on the platform's heap: dropped before it stops) and the peer.
template <class T> struct TSet {
    std::vector<pz::shared_ptr<T>>* records = nullptr;
    std::vector<TPlain> plain;
};
TSet<Position> g_positions;
TSet<DeviceAcceleration> g_accelerations;
TSet<Attitude> g_attitudes;

void MakeRecords()
{
    g_positions.records = new std::vector<pz::shared_ptr<Position>>();
    g_accelerations.records = new std::vector<pz::shared_ptr<DeviceAcceleration>>();
    g_attitudes.records = new std::vector<pz::shared_ptr<Attitude>>();
    for (int i = 0; i < kDistinct; ++i) {
        const long t = 1700000000000L + 10L * i;
        TPlain p;
        p.acquisition = t;
        p.recorded = t + 250;

        TPlain position = p;
        position.kind = DT_Position;
        position.leadByte = true;
        const ELocationProvider provider = static_cast<ELocationProvider>(1 + Next() % 5);
        position.lead = Position::ProviderCode(provider);
        position.doubles = 9;
        position.values[0] = Value(90);
        position.values[1] = Value(180);
        for (int k = 2; k < 8; ++k)
            position.values[k] = std::abs(Value(100));
        position.values[8] = -1.0;
        position.trailLong = true;
        position.last = t - 999;
        const double* v = position.values;
        // Position's constructor takes course and speed before the accuracies, as the block does.
        auto record = pz::make_shared<Position>(t, position.last, provider, v[0], v[1], v[2], v[3], v[4], v[5], v[6],
                                                v[7], v[8], FQ_Unknown);
        record->SetRecordedTimestamp(p.recorded);
        g_positions.records->push_back(record);
        g_positions.plain.push_back(position);

        TPlain acceleration = p;
        acceleration.kind = DT_DeviceAcceleration;
        acceleration.doubles = 3;
        for (int k = 0; k < 3; ++k)
            acceleration.values[k] = Value(20);
        acceleration.bytes = 1;
        acceleration.trail[0] = static_cast<int8_t>(Next() % 2);
        auto a = pz::make_shared<DeviceAcceleration>(
            t, acceleration.values[0], acceleration.values[1], acceleration.values[2],
            static_cast<IDeviceAcceleration::EUnitOfMeasurement>(acceleration.trail[0]));
        a->SetRecordedTimestamp(p.recorded);
        g_accelerations.records->push_back(a);
        g_accelerations.plain.push_back(acceleration);

        TPlain attitude = p;
        attitude.kind = DT_Attitude;
        attitude.doubles = 9;
        for (int k = 0; k < 6; ++k)
            attitude.values[k] = Value(180);
        attitude.bytes = 3;
        attitude.trail[0] = attitude.trail[1] = attitude.trail[2] = -1;
        const double* w = attitude.values;
        auto at = pz::make_shared<Attitude>(t, w[0], w[1], w[2], w[3], w[4], w[5], 0, 0, 0, -1, -1, -1);
        at->SetRecordedTimestamp(p.recorded);
        g_attitudes.records->push_back(at);
        g_attitudes.plain.push_back(attitude);
    }
}

void DropRecords()
{
    delete g_positions.records;
    delete g_accelerations.records;
    delete g_attitudes.records;
}

// A figure of what was read, so that neither side's reading is optimised away.
double Figure(const Position& r)
{
    return r.GetLatitude() + r.GetCourseAccuracy();
}
double Figure(const DeviceAcceleration& r)
{
    return r.GetX() + r.GetUnit();
}
double Figure(const Attitude& r)
{
    return r.GetYaw() + r.GetRollNoise();
}

template <class T> struct TOurs {
    pz::BinMem stream;
    qortest::RecordDecoders<T> decoders;
    T record;
    double sum = 0;

    void RoundTrip(T& written)
    {
        stream.SetSize(0);
        stream.SeekStart();
        written.Serialize(stream);
        stream.SeekStart();
        record.Deserialize(stream, decoders.base, decoders.kind);
        sum += Figure(record) + static_cast<double>(record.GetAcquisitionTimestamp() & 0xFF);
    }
};

struct TPeer {
    uint8_t buffer[512];
    TPlain record;
    double sum = 0;

    void RoundTrip(const TPlain& written)
    {
        // The reader learns the layout from the kind, as a recording's reader does.
        record.leadByte = written.leadByte;
        record.doubles = written.doubles;
        record.bytes = written.bytes;
        record.trailLong = written.trailLong;
        const size_t n = WritePeer(written, buffer, sizeof buffer);
        ReadPeer(buffer, n, record);
        sum += record.values[0] + record.values[written.doubles - 1] + static_cast<double>(record.acquisition & 0xFF);
    }
};

// ---- checks before timing ----

template <class T> bool SameBytesAndResults(TSet<T>& set, const char* name)
{
    TOurs<T> ours;
    TPeer peer;
    for (int i = 0; i < kDistinct; ++i) {
        T& record = *(*set.records)[i];
        pz::BinMem written;
        record.Serialize(written);
        const size_t n = WritePeer(set.plain[i], peer.buffer, sizeof peer.buffer);
        if (static_cast<size_t>(written.GetSize()) != n || std::memcmp(written.GetBuffer(), peer.buffer, n) != 0) {
            std::fprintf(stderr, "%s %d: the writers differ\n", name, i);
            return false;
        }
        ours.RoundTrip(record);
        peer.RoundTrip(set.plain[i]);
        pz::BinMem again;
        ours.record.Serialize(again);
        const size_t m = WritePeer(peer.record, peer.buffer, sizeof peer.buffer);
        if (static_cast<size_t>(again.GetSize()) != m || std::memcmp(again.GetBuffer(), peer.buffer, m) != 0 ||
            m != n) {
            std::fprintf(stderr, "%s %d: the readers differ\n", name, i);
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

template <class Side, class Run> void Timed(benchmark::State& state, Side& side, Run run)
{
    const double requests = RequestsPerRecord(side, run);
    for (auto _ : state) {
        for (long i = 0; i < kRecords; ++i)
            run(side, static_cast<int>(i % kDistinct));
        benchmark::DoNotOptimize(side.sum);
    }
    state.SetItemsProcessed(state.iterations() * kRecords);
    state.counters["heap/record"] = requests;
}

template <class T> void Register(const char* workload, TSet<T>& set)
{
    benchmark::RegisterBenchmark((std::string(workload) + "/protobuf").c_str(), [&set](benchmark::State& state) {
        TPeer peer;
        Timed(state, peer, [&set](TPeer& side, int i) { side.RoundTrip(set.plain[i]); });
    })->Unit(benchmark::kMillisecond);
    benchmark::RegisterBenchmark((std::string(workload) + "/pz").c_str(), [&set](benchmark::State& state) {
        TOurs<T> ours;
        Timed(state, ours, [&set](TOurs<T>& side, int i) { side.RoundTrip(*(*set.records)[i]); });
    })->Unit(benchmark::kMillisecond);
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
            if (!SameBytesAndResults(g_positions, "position") ||
                !SameBytesAndResults(g_accelerations, "device acceleration") ||
                !SameBytesAndResults(g_attitudes, "attitude"))
                std::exit(1);
            Register("position_roundtrip", g_positions);
            Register("device_acceleration_roundtrip", g_accelerations);
            Register("attitude_roundtrip", g_attitudes);
        },
        false, DropRecords);
}
