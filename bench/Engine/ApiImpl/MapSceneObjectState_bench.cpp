// The position tracker's command interface and saved state. Per iteration:
// - track8: one read command (operation 0) for each of 8 cameras through the tracker's dispatch,
//   beside a std::map of the same 8 records read into the same outputs (the floor of the work);
// - encode16: 16 saved-state records written with the struct encoder, beside libprotobuf's coded
//   output stream writing the same group records byte for byte;
// - decode16: the 16-record blob restored without a camera (one pass, the lowest camera's record
//   applied through the setters), beside libprotobuf's coded input stream parsing all 16 records.
#include "support/BenchMain.h"
#include "support/FakeCameraClock.h"

#include <Engine/ApiImpl/DataBufferImpl.h>
#include <Engine/ApiImpl/MapSceneObjectImpl.h>
#include <Platform/IO/MemStream.h>
#include <Platform/Serialization/StructEncoder.h>
#include <benchmark/benchmark.h>

#include <google/protobuf/io/coded_stream.h>
#include <google/protobuf/io/zero_copy_stream_impl_lite.h>
#include <google/protobuf/wire_format_lite.h>

#include <cstdio>
#include <cstring>
#include <map>
#include <string>
#include <vector>

namespace {

using Tracker = qorImpl::CPositionTrackerSceneObject;
using google::protobuf::internal::WireFormatLite;
using google::protobuf::io::CodedInputStream;
using google::protobuf::io::CodedOutputStream;
using google::protobuf::io::StringOutputStream;

// One saved-state record. In the encoded form id is field 1, zoom field 2 and v[i] field 3 + i, so
// the order of v is part of the format.
struct Record {
    int id;
    bool zoom;
    double v[5]; // heading, pitch, height, ground distance, distance
};

// Gives each record its own values, so that a mixed-up field or record shows in the byte
// comparison. Record 3 is id 3, zoom off, {30, 23, 103, 53, 153}.
std::vector<Record> Records(int n)
{
    std::vector<Record> out;
    for (int i = 0; i < n; ++i)
        out.push_back({i, i % 2 == 0, {i * 10.0, 20.0 + i, 100.0 + i, 50.0 + i, 150.0 + i}});
    return out;
}

const std::vector<Record> kRecords = Records(16);

// Empties and rewinds the stream first, so repeated calls don't append to each other. Each record
// gets its own encoder, framed by begin and end. The first failure returns at once and leaves the
// records written so far in the stream.
bool EncodePz(const std::vector<Record>& records, const pz::shared_ptr<pz::BinMem>& out)
{
    out->SetSize(0);
    out->SeekStart();
    for (const Record& r : records) {
        pz::StructEncoder enc{pz::shared_ptr<pz::Stream>(out)};
        if (!(enc.begin() && enc.encode<int>(1, r.id) && enc.encode<bool>(2, r.zoom)))
            return false;
        for (int f = 0; f < 5; ++f)
            if (!enc.encode<double>(uint32(3 + f), r.v[f]))
                return false;
        if (!enc.end())
            return false;
    }
    return true;
}

// Writes by hand the bytes that the struct encoder is expected to produce. A tag is the field
// number times 8 plus the wire type, so the group of field 0 opens with 3 and closes with 4. Id 3
// is zigzag-coded as 6, giving the bytes 8, 6. With ids below 16 a record takes 1 + 2 + 2 + 5 * 9
// + 1 = 51 bytes, and the 16 records take 816.
void EncodePeer(const std::vector<Record>& records, std::string& out)
{
    out.clear();
    StringOutputStream stream(&out);
    // The coded stream must die before the string stream below it. Its destructor hands back the
    // unused buffer space, so out has its final length only after the return.
    CodedOutputStream coded(&stream);
    for (const Record& r : records) {
        coded.WriteTag(WireFormatLite::MakeTag(0, WireFormatLite::WIRETYPE_START_GROUP));
        coded.WriteTag(WireFormatLite::MakeTag(1, WireFormatLite::WIRETYPE_VARINT));
        coded.WriteVarint32(WireFormatLite::ZigZagEncode32(r.id));
        coded.WriteTag(WireFormatLite::MakeTag(2, WireFormatLite::WIRETYPE_VARINT));
        coded.WriteVarint32(r.zoom ? 1 : 0);
        for (int f = 0; f < 5; ++f) {
            coded.WriteTag(WireFormatLite::MakeTag(3 + f, WireFormatLite::WIRETYPE_FIXED64));
            coded.WriteLittleEndian64(WireFormatLite::EncodeDouble(r.v[f]));
        }
        coded.WriteTag(WireFormatLite::MakeTag(0, WireFormatLite::WIRETYPE_END_GROUP));
    }
}

// Parses all records into out, which keeps its capacity between calls. It returns false at the
// first unexpected tag or failed read, with the records finished so far left in out.
bool DecodePeer(const std::string& bytes, std::vector<Record>& out)
{
    out.clear();
    CodedInputStream in(reinterpret_cast<const uint8_t*>(bytes.data()), static_cast<int>(bytes.size()));
    // ReadTag gives 0 at the end of the input, which ends the loop. A zero met earlier ends it
    // too, and the position check at the return tells the two apart.
    while (const uint32_t start = in.ReadTag()) {
        if (start != 3)
            return false;
        Record r{};
        for (;;) {
            const uint32_t tag = in.ReadTag();
            if (tag == 4)
                break;
            // Tag 8 gives field 1 and tag 25 gives field 3, stored in v[0]. When the input stops
            // inside a record the tag is 0, so the field is 0 and the last branch returns false.
            const int field = int(tag >> 3);
            uint32_t u = 0;
            uint64_t bits = 0;
            if (field == 1 && in.ReadVarint32(&u))
                r.id = WireFormatLite::ZigZagDecode32(u);
            else if (field == 2 && in.ReadVarint32(&u))
                r.zoom = u != 0;
            else if (field >= 3 && field <= 7 && in.ReadLittleEndian64(&bits))
                r.v[field - 3] = WireFormatLite::DecodeDouble(bits);
            else
                return false;
        }
        out.push_back(r);
    }
    return in.ConsumedEntireMessage() || in.CurrentPosition() == int(bytes.size());
}

// ---- track8 ----

struct Trackers {
    // Declared before the tracker, so the fake clock is in place when the tracker is built and
    // until it is destroyed.
    qortest::ScopedFakeCameraClock clock;
    Tracker tracker;
    Trackers()
    {
        tracker.SetCoordinates(qorImpl::CCoordinates(48.1, 11.5, 0.0));
        for (int id = 0; id < 8; ++id)
            tracker.CreateParameters(id, true);
    }
};

void TrackPz(benchmark::State& state)
{
    Trackers t;
    pz::Vec2<double> angles, groundHeight;
    double distance = 0;
    pz::Vec3<int> command;
    for (auto _ : state) {
        for (int id = 0; id < 8; ++id) {
            // Built anew for each camera, so nothing that one call leaves in the command reaches
            // the next. The camera id is the second component.
            command = pz::Vec3<int>(0, id, 0);
            t.tracker.DispatchTrackCommand(true, angles, distance, groundHeight, command, nullptr);
            benchmark::DoNotOptimize(command);
            benchmark::DoNotOptimize(distance);
        }
    }
    // Counts 8 items an iteration, so the reported rate is for single reads and compares directly
    // with the map's.
    state.SetItemsProcessed(state.iterations() * 8);
}

void TrackMap(benchmark::State& state)
{
    struct Values {
        double v[5];
        bool zoom;
    };
    std::map<int, Values> map;
    for (int id = 0; id < 8; ++id)
        map[id] = {{0, 0, 110, 0, 110}, true};
    double angles[2], distance = 0, groundHeight[2];
    int value = 0;
    for (auto _ : state) {
        for (int id = 0; id < 8; ++id) {
            // Hides the loop counter from the optimizer, which could otherwise work out the
            // look-ups in advance.
            benchmark::DoNotOptimize(id);
            const auto it = map.find(id);
            // The keys are 0 to 7, so the look-up succeeds each time; the test stays because a
            // real read has to make it.
            if (it != map.end()) {
                angles[0] = it->second.v[0];
                angles[1] = it->second.v[1];
                distance = it->second.v[2];
                groundHeight[0] = it->second.v[3];
                groundHeight[1] = it->second.v[4];
                value = it->second.zoom ? 1 : 2;
            }
            benchmark::DoNotOptimize(angles);
            benchmark::DoNotOptimize(groundHeight);
            benchmark::DoNotOptimize(distance);
            benchmark::DoNotOptimize(value);
        }
    }
    state.SetItemsProcessed(state.iterations() * 8);
}

// ---- encode16 / decode16 ----

void EncodeOurs(benchmark::State& state)
{
    const pz::shared_ptr<pz::BinMem> out = pz::make_shared<pz::BinMem>();
    for (auto _ : state) {
        if (!EncodePz(kRecords, out))
            state.SkipWithError("encode failed");
        benchmark::DoNotOptimize(out->GetBuffer());
    }
}

void EncodeProtobuf(benchmark::State& state)
{
    std::string out;
    for (auto _ : state) {
        EncodePeer(kRecords, out);
        benchmark::DoNotOptimize(out.data());
    }
}

void DecodeOurs(benchmark::State& state)
{
    qortest::ScopedFakeCameraClock clock;
    std::string bytes;
    EncodePeer(kRecords, bytes);
    qorImpl::CDataBuffer buffer;
    buffer.SetData(bytes.data(), int(bytes.size()));
    Tracker tracker;
    // The ids in the blob run from 0 to 15, so camera 0 is the lowest one and its record already
    // exists before the first timed restore.
    tracker.CreateParameters(0, true);
    for (auto _ : state)
        if (tracker.RestoreState(buffer, nullptr) != 1)
            state.SkipWithError("restore failed");
}

void DecodeProtobuf(benchmark::State& state)
{
    std::string bytes;
    EncodePeer(kRecords, bytes);
    std::vector<Record> records;
    // Room for all 16 records up front, so no timed iteration pays for growing the vector.
    records.reserve(16);
    for (auto _ : state) {
        if (!DecodePeer(bytes, records) || records.size() != 16)
            state.SkipWithError("decode failed");
        benchmark::DoNotOptimize(records.data());
    }
}

} // namespace

int main(int argc, char** argv)
{
    return qorbench::RunWithPlatform(argc, argv, "std_map,protobuf", "pz", [] {
        // The two writers must agree byte for byte, or the decode runs compare different work.
        const pz::shared_ptr<pz::BinMem> ours = pz::make_shared<pz::BinMem>();
        std::string peer;
        EncodePeer(kRecords, peer);
        // The sizes are compared before memcmp, which would otherwise read past the shorter
        // buffer. A difference is only reported; the benchmarks still run.
        if (!EncodePz(kRecords, ours) || size_t(ours->GetSize()) != peer.size() ||
            std::memcmp(ours->GetBuffer(), peer.data(), peer.size()) != 0)
            std::fprintf(stderr, "the struct encoder and libprotobuf wrote different bytes\n");
        // The middle part of each name is one of the labels passed to RunWithPlatform: std_map or
        // protobuf for a peer, pz for ours.
        benchmark::RegisterBenchmark("track8/std_map/read", TrackMap);
        benchmark::RegisterBenchmark("track8/pz/read", TrackPz);
        benchmark::RegisterBenchmark("encode16/protobuf/records", EncodeProtobuf);
        benchmark::RegisterBenchmark("encode16/pz/records", EncodeOurs);
        benchmark::RegisterBenchmark("decode16/protobuf/records", DecodeProtobuf);
        benchmark::RegisterBenchmark("decode16/pz/records", DecodeOurs);
    });
}
