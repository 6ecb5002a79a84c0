// Sensor records written and read back, as recording and playback do: each of 10^6 records
// serialised into a warm memory stream and deserialised into one reused empty record with one
// decoder pair, against libprotobuf's CodedOutputStream / CodedInputStream writing the same bytes
// (the two counted blocks, the same keys and values) into a warm array and reading them back into
// a plain struct. Positions, device accelerations and attitudes (the sensor rates: 100 Hz for
// hours of recording). The bytes of both writers are checked equal and both readers' results
// checked before timing. Records per second; heap requests per record (the platform heap's and
// global new's, counted once apart from the timed runs).
//
// Measured at the head against the one before, back to back, medians of 5 repetitions, on a
// shared machine (load average 3.5 to 9): device accelerations 121.9 to 126.7 ms against 71.4
// to 73.9 ms, 1.69 to 1.71 (one core pinned; unpinned 122 to 135 ms, 1.62 to 1.91), where it
// was 129 to 141 ms, 1.81 to 1.90; positions 162 to 176 ms against 113 to 124 ms, 1.37 to 1.42,
// where it was 175 to 189 ms, 1.51 to 1.67; attitudes 158 to 165 ms against 118 to 123 ms, 1.33
// to 1.36, where it was 172 to 177 ms, 1.52 to 1.72 (spread of the repetitions 1 to 6 %). No
// heap request per record on either side. Of a device acceleration's round trip (perf) about a
// tenth is the four locked count changes of the two decoder pointers that Deserialize takes by
// value from a caller keeping its pair, a third the struct decoder's field loop, number reads
// and field rebinding, and most of the rest the two blocks' key and value writes and the block
// encoder's set-up, now once for both blocks.
#include "support/BenchMain.h"

#include <EventSource/DataTypes/MotionRecords.h>
#include <EventSource/DataTypes/OrientationRecords.h>
#include <EventSource/DataTypes/Position.h>
#include <Platform/Alloc/MemMgr.h>
#include <Platform/IO/MemStream.h>

#include "support/SensorRecordDecoders.h"

#include "SensorRecordPeer.h"
#include "support/CountedGlobalNew.h"

#include <benchmark/benchmark.h>

#include <atomic>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <new>
#include <vector>

namespace {

using namespace esm::datatypes;
using namespace qorbench::sensorpeer;

constexpr long kRecords = 1000000;
constexpr int kDistinct = 1024;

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
    unsigned long long Count() const { return pz::MemMgr::GetRequestCount() - m_start + qorbench::GlobalNews() - m_news; }

private:
    pz::MemMgr::PFaultPlan m_plan = [] {
        pz::MemMgr::PFaultPlan p;
        p.skip = ~0ull; // count only
        return p;
    }();
    unsigned long long m_start = pz::MemMgr::GetRequestCount();
    unsigned long long m_news = qorbench::GlobalNews();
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
