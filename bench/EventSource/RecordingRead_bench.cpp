// Reading a recording back as playback does: 10^6 entries of a type byte and a record (positions
// at 1 Hz, device accelerations and rotation rates at 100 Hz each, a user-data record every
// 50000 entries), each read into a new empty record of its kind from the record factory and
// decoded by the kind's shared decoder. The peer is libprotobuf's CodedInputStream parsing the
// same bytes into one reused message per kind with the same fields. Both readers' results are
// checked against the written records before timing. Records per second; heap requests per
// record (the platform heap's and global new's, counted apart from the timed runs).
//
// Measured at the head, medians of 5 repetitions, on a shared machine (load average 4 to 7):
// 188.7 ms against 32.3 ms, 5.84, where it was 219 ms against 34.4 ms, 6.35 (load 10 to 12). Two
// heap requests a record against none: the record with its control block and the base part with
// its own, each record its own object. Where the time goes (perf): the struct decoder about a
// quarter; the platform heap's shared byte counters about a tenth (a locked add and a locked
// subtract per block) and malloc and free 7 %; the shared pointers' locked count changes (the
// factory's decoder pointers copied into the by-value parameters, the record's self-reference).
#include "support/BenchMain.h"

#include <EventSource/DataTypes/DataTypesFactory.h>
#include <EventSource/DataTypes/DeviceStatusRecords.h>
#include <EventSource/DataTypes/MotionRecords.h>
#include <EventSource/DataTypes/Position.h>
#include <EventSource/DataTypes/SharedDecoderFactory.h>
#include <Platform/Alloc/MemMgr.h>
#include <Platform/IO/MemStream.h>

#include "SensorRecordPeer.h"
#include "support/CountedGlobalNew.h"

#include <benchmark/benchmark.h>

#include <atomic>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <new>
#include <string>
#include <vector>

namespace {

using namespace esm::datatypes;
using namespace qorbench::sensorpeer;

constexpr long kRecords = 1000000;
constexpr long kUserDataEvery = 50000;

pz::BinMem* g_recording = nullptr;
std::vector<signed char> g_kinds; // of each entry, for the checks

unsigned g_random = 2463534242u;
double Value(double scale)
{
    g_random ^= g_random << 13;
    g_random ^= g_random >> 17;
    g_random ^= g_random << 5;
    return (static_cast<int>(g_random % 2000001) - 1000000) / 1e6 * scale;
}

void Append(IData& record)
{
    g_recording->Write(static_cast<signed char>(record.GetType()));
    record.Serialize(*g_recording);
    g_kinds.push_back(static_cast<signed char>(record.GetType()));
}

void WriteRecording()
{
    g_recording = new pz::BinMem();
    static const char kUserBytes[] = "lap marker 0123456789";
    for (long i = 0; i < kRecords; ++i) {
        const long t = 1700000000000L + 5L * i;
        if (i % kUserDataEvery == kUserDataEvery - 1) {
            UserData user(t, static_cast<unsigned long>(i), kUserBytes, sizeof kUserBytes - 1, false);
            Append(user);
        } else if (i % 201 == 0) {
            Position p(t, t - 999, LP_Provider1, Value(90), Value(180), 35.5, std::abs(Value(360)),
                       std::abs(Value(40)), 4.5, 7.25, 0.5, -1.0, FQ_Unknown);
            Append(p);
        } else if (i % 2) {
            DeviceAcceleration a(t, Value(20), Value(20), Value(20), IDeviceAcceleration::UM_MetersPerSecondSquared);
            Append(a);
        } else {
            DeviceRotationRate r(t, Value(5), Value(5), Value(5));
            Append(r);
        }
    }
}

void DropRecording()
{
    delete g_recording;
}

// ---- ours: the recording reader's calling order ----

struct TOurs {
    SharedDecoderFactory factory;
    double sum = 0;

    // The record read at in's position (empty at a kind without record), as playback keeps it.
    pz::shared_ptr<IData> Next(pz::BinMem& in)
    {
        signed char type = 0;
        if (!in.Read(type))
            return pz::shared_ptr<IData>();
        const EDataType kind = static_cast<EDataType>(type);
        pz::shared_ptr<IData> record = DataTypesFactory::CreateDataPtr(kind);
        if (record)
            record->Deserialize(in, factory.GetBaseDataDecoder(), factory.GetInstanceDecoder(kind));
        return record;
    }
    void ReadAll()
    {
        pz::BinMem in(g_recording->GetBuffer(), static_cast<unsigned long>(g_recording->GetSize()), false);
        for (long i = 0; i < kRecords; ++i) {
            const pz::shared_ptr<IData> record = Next(in);
            sum += static_cast<double>(record->GetAcquisitionTimestamp() & 0xFF);
        }
    }
};

// ---- the peer: one reused message per kind ----

struct TPlainUser {
    int8_t kind = 0;
    int64_t acquisition = 0, recorded = 0;
    uint64_t identifier = 0;
    std::string bytes;
};

bool ReadPeerUser(CodedInputStream& in, TPlainUser& u)
{
    const bool base = ReadPeerBase(in, u.kind, u.acquisition, u.recorded);
    return base && ReadPeerBlock(in, [&u](CodedInputStream& s, uint32_t tag) {
        switch (tag) {
        case 8: return s.ReadVarint64(&u.identifier);
        case 18: {
            uint32_t n;
            return s.ReadVarint32(&n) && s.ReadString(&u.bytes, static_cast<int>(n));
        }
        default: return WireFormatLite::SkipField(&s, tag);
        }
    });
}

struct TPeer {
    TPlain position, acceleration, rotation;
    TPlainUser user;
    double sum = 0;

    TPeer()
    {
        position.leadByte = true;
        position.doubles = 9;
        position.trailLong = true;
        acceleration.doubles = 3;
        acceleration.bytes = 1;
        rotation.doubles = 3;
    }
    // The message read at in's position, or null.
    const void* Next(CodedInputStream& in, int64_t& acquisition)
    {
        uint8_t type = 0;
        if (!in.ReadRaw(&type, 1))
            return nullptr;
        TPlain* plain = nullptr;
        switch (static_cast<signed char>(type)) {
        case DT_Position: plain = &position; break;
        case DT_DeviceAcceleration: plain = &acceleration; break;
        case DT_DeviceRotationRate: plain = &rotation; break;
        case DT_UserData:
            if (!ReadPeerUser(in, user))
                return nullptr;
            acquisition = user.acquisition;
            return &user;
        default: return nullptr;
        }
        if (!ReadPeerRecord(in, *plain))
            return nullptr;
        acquisition = plain->acquisition;
        return plain;
    }
    void ReadAll()
    {
        CodedInputStream in(g_recording->GetBuffer(), static_cast<int>(g_recording->GetSize()));
        for (long i = 0; i < kRecords; ++i) {
            int64_t acquisition = 0;
            Next(in, acquisition);
            sum += static_cast<double>(acquisition & 0xFF);
        }
    }
};

// ---- checks before timing ----

bool SameAsWritten()
{
    TOurs ours;
    TPeer peer;
    pz::BinMem in(g_recording->GetBuffer(), static_cast<unsigned long>(g_recording->GetSize()), false);
    CodedInputStream coded(g_recording->GetBuffer(), static_cast<int>(g_recording->GetSize()));
    for (long i = 0; i < kRecords; ++i) {
        const long at = in.Tell();
        const pz::shared_ptr<IData> record = ours.Next(in);
        int64_t acquisition = 0;
        const void* message = peer.Next(coded, acquisition);
        if (!record || !message || record->GetType() != g_kinds[i] || acquisition != record->GetAcquisitionTimestamp()) {
            std::fprintf(stderr, "entry %ld: a reader lost it\n", i);
            return false;
        }
        // Our record written again is the entry's bytes; so is the peer's message, written again.
        pz::BinMem again;
        again.Write(static_cast<signed char>(record->GetType()));
        record->Serialize(again);
        const bool sameOurs = again.GetSize() == in.Tell() - at &&
                              std::memcmp(again.GetBuffer(), g_recording->GetBuffer() + at, again.GetSize()) == 0;
        bool samePeer = true;
        if (message == &peer.user) {
            const pz::shared_ptr<IUserData> user = record->CastPtr<IUserData>();
            samePeer = user && user->GetIdentifier() == peer.user.identifier &&
                       peer.user.bytes.size() == static_cast<size_t>(user->GetBuffer().second) &&
                       std::memcmp(peer.user.bytes.data(), user->GetBuffer().first, peer.user.bytes.size()) == 0;
        } else {
            uint8_t buffer[512];
            buffer[0] = static_cast<uint8_t>(record->GetType());
            const size_t n = 1 + WritePeer(*static_cast<const TPlain*>(message), buffer + 1, sizeof buffer - 1);
            samePeer = n == static_cast<size_t>(again.GetSize()) && std::memcmp(buffer, again.GetBuffer(), n) == 0;
        }
        if (!sameOurs || !samePeer) {
            std::fprintf(stderr, "entry %ld: %s reader differs\n", i, sameOurs ? "the peer's" : "our");
            return false;
        }
    }
    return true;
}

// Heap requests per record of a whole warm read.
template <class Side> double RequestsPerRecord(Side& side)
{
    side.ReadAll(); // warm
    pz::MemMgr::PFaultPlan plan;
    plan.skip = ~0ull; // count only
    pz::MemMgr::SetFaultPlan(&plan);
    const unsigned long long start = pz::MemMgr::GetRequestCount(), news = qorbench::GlobalNews();
    side.ReadAll();
    const unsigned long long count = pz::MemMgr::GetRequestCount() - start + qorbench::GlobalNews() - news;
    pz::MemMgr::SetFaultPlan(nullptr);
    return static_cast<double>(count) / kRecords;
}

template <class Side> void Timed(benchmark::State& state)
{
    Side side;
    const double requests = RequestsPerRecord(side);
    for (auto _ : state) {
        side.ReadAll();
        benchmark::DoNotOptimize(side.sum);
    }
    state.SetItemsProcessed(state.iterations() * kRecords);
    state.counters["heap/record"] = requests;
}

} // namespace

int main(int argc, char** argv)
{
    return qorbench::RunWithPlatform(
        argc, argv, "protobuf", "pz",
        [] {
            WriteRecording();
            if (!SameAsWritten())
                std::exit(1);
            benchmark::RegisterBenchmark("recording_read/protobuf", Timed<TPeer>)->Unit(benchmark::kMillisecond);
            benchmark::RegisterBenchmark("recording_read/pz", Timed<TOurs>)->Unit(benchmark::kMillisecond);
        },
        false, DropRecording);
}
