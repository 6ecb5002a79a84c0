// Reading a recording file back as playback does, and seeking in it. A 200 MB recording of mixed
// records (positions at 1 Hz, device accelerations and rotation rates at 100 Hz each, a user-data
// record every 50000) made by the recording writer is read record by record through the binary
// recording reader, and sought at random times with offset indexes of one entry per 60 s and per
// 600 s. The peer is libprotobuf's CodedInputStream over a file of the same records as
// length-delimited messages (the fields of each record's two blocks), each parsed into an
// UnknownFieldSet and its acquisition time taken, and seeking by the same index and walk. Both
// sides' results are checked against the written records before timing. MB/s and records/s for
// the read, microseconds per seek.
#include "support/BenchMain.h"

#include <EventSource/DataStorage/BinaryLogReader.h>
#include <EventSource/DataStorage/BinaryLogWriter.h>
#include <EventSource/DataTypes/DeviceStatusRecords.h>
#include <EventSource/DataTypes/MotionRecords.h>
#include <EventSource/DataTypes/Position.h>

#include "support/RecordingFileBytes.h"

#include <RecordingWriter/RecordingWriter.h>

#include <benchmark/benchmark.h>
#include <google/protobuf/io/coded_stream.h>
#include <google/protobuf/io/zero_copy_stream_impl.h>
#include <google/protobuf/unknown_field_set.h>
#include <google/protobuf/wire_format_lite.h>

#include <fcntl.h>
#include <unistd.h>

#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

namespace {

using namespace esm::datatypes;
using esm::datastorage::BinaryLogReader;
using google::protobuf::UnknownField;
using google::protobuf::UnknownFieldSet;
using google::protobuf::internal::WireFormatLite;
using google::protobuf::io::CodedInputStream;
using google::protobuf::io::CodedOutputStream;
using google::protobuf::io::FileInputStream;

// The record source checks its running total before making a record, so the total ends at or past
// this by less than one record.
constexpr std::size_t kTargetBytes = 200u << 20;
constexpr long kUserDataEvery = 50000;
constexpr long kStart = 1700000000000L;
constexpr int kSeeks = 64;

// The two offsets are counted from different origins: ours from the start of the recording's
// records section, peer from the start of the peer's file, where the message's length prefix lies.
struct TIndexEntry {
    int64_t time;
    uint64_t ours;
    uint64_t peer;
};

std::string g_folder, g_ours60, g_ours600, g_peer;
std::vector<TIndexEntry> g_index; // one entry per 60 s, offsets in both files
std::size_t g_records = 0;
std::size_t g_recordBytes = 0;
std::vector<int64_t> g_times; // of every record, for the checks
std::vector<int64_t> g_targets;

// Xorshift state: it must not be zero, which the shifts would keep at zero forever. The record
// values and then the seek targets draw from this one sequence, so an extra draw in a record moves
// every target.
unsigned g_random = 2463534242u;
unsigned NextRandom()
{
    g_random ^= g_random << 13;
    g_random ^= g_random >> 17;
    g_random ^= g_random << 5;
    return g_random;
}
// Uniform steps of a millionth over -scale to scale, both ends included: a remainder of 1500000
// becomes 0.5, so Value(90) gives 45.
double Value(double scale)
{
    return (static_cast<int>(NextRandom() % 2000001) - 1000000) / 1e6 * scale;
}

// The fields inside a block (count and group bytes left out).
std::string BlockFields(const std::string& body, std::size_t& at)
{
    // The count is copied in the machine's own byte order. It covers the two group bytes around
    // the fields but not its own 8 bytes, so it must be at least 2.
    int64_t count = 0;
    std::memcpy(&count, body.data() + at, 8);
    const std::string fields = body.substr(at + 8 + 1, static_cast<std::size_t>(count) - 2);
    // Moves at to the next block, which lets PeerMessage call this twice in a row. With a count of
    // 12 the fields are the 10 bytes from at + 9, and at moves on by 20.
    at += 8 + static_cast<std::size_t>(count);
    return fields;
}

// The peer's message of a record's two blocks: its base fields, then its kind fields.
std::string PeerMessage(const std::string& body)
{
    std::size_t at = 0;
    std::string message = BlockFields(body, at);
    // Protobuf fields can simply be joined end to end. The base fields must stay in front, because
    // TPeer::Next takes the first varint field numbered 2 as the time.
    message += BlockFields(body, at);
    return message;
}

std::string Varint(uint32_t value)
{
    // A 32-bit varint carries 7 bits a byte, so 5 bytes always suffice; 300 takes two.
    uint8_t bytes[5];
    const uint8_t* end = CodedOutputStream::WriteVarint32ToArray(value, bytes);
    return std::string(reinterpret_cast<const char*>(bytes), static_cast<std::size_t>(end - bytes));
}

std::string TempPath(const char* name)
{
    // An unset or empty TMPDIR falls back to /tmp, and the process id keeps runs at the same time
    // out of each other's files.
    const char* folder = std::getenv("TMPDIR");
    return (folder && *folder ? std::string(folder) : std::string("/tmp")) + "/" + name + std::to_string(::getpid());
}

pz::StringW Wide(const std::string& path)
{
    return pz::StringW(pz::StringA(path.c_str()));
}

// Fills all the globals the readers and checks use, so it must succeed before any TPeer or TOurs
// is made. On failure it may leave files behind, which the caller removes.
bool WriteFiles()
{
    g_folder = TempPath("recording_playback_");
    g_peer = TempPath("recording_peer_");
    static const char kUserBytes[] = "lap marker 0123456789";
    std::size_t bytes = 0;
    long i = 0;
    pz::BinMem scratch;
    const recordingwriter::TRecordSource source = [&]() -> pz::shared_ptr<IData> {
        // An empty pointer tells the writer that the records have ended.
        if (bytes >= kTargetBytes)
            return pz::shared_ptr<IData>();
        // Records are 5 ms apart, and a position every 201 records is one per 1005 ms. As 201 is
        // odd, positions fall on odd and even i in turn and displace accelerations and rotation
        // rates equally.
        const long t = kStart + 5L * i;
        pz::shared_ptr<IData> record;
        if (i % kUserDataEvery == kUserDataEvery - 1)
            record = pz::make_shared<UserData>(t, static_cast<unsigned long>(i), kUserBytes, sizeof kUserBytes - 1, false);
        else if (i % 201 == 0)
            record = pz::make_shared<Position>(t, t - 999, LP_Provider1, Value(90), Value(180), 35.5, std::abs(Value(360)),
                                               std::abs(Value(40)), 4.5, 7.25, 0.5, -1.0, FQ_Unknown);
        else if (i % 2)
            record = pz::make_shared<DeviceAcceleration>(t, Value(20), Value(20), Value(20),
                                                         IDeviceAcceleration::UM_MetersPerSecondSquared);
        else
            record = pz::make_shared<DeviceRotationRate>(t, Value(5), Value(5), Value(5));
        scratch.SetSize(0);
        record->Serialize(scratch);
        // The scratch buffer is emptied first so that its size is this record's alone. The 1 is
        // the byte in front of the two blocks, the same one skipped when the body is cut out
        // below.
        bytes += 1 + static_cast<std::size_t>(scratch.GetSize());
        g_times.push_back(t);
        ++i;
        return record;
    };
    // Through the recording writer, in its batches: the records come in time order.
    const recordingwriter::Result result =
        recordingwriter::WriteRecording("name playback\ntype 2 DeviceAcceleration\nmin-duration 0\ngiven\n", g_folder, source);
    // The loop below pairs g_times[r] with m_offsets[r] and checks no bounds, so the two must have
    // the same length.
    if (!result.m_ok || result.m_path.empty() || result.m_offsets.size() != g_times.size()) {
        std::fprintf(stderr, "the recording writer failed: %s\n", result.m_error.c_str());
        return false;
    }
    g_ours60 = result.m_path;
    g_records = g_times.size();

    // The peer's messages of the records as stored, and the index of both.
    BinaryLogReader stored;
    if (!stored.Init(Wide(g_ours60), true))
        return false;
    // The records section alone, without what the file holds around it. It closes the last record
    // below and is also the byte count credited to both sides in TimedRead, so their MB/s refer to
    // the same content.
    g_recordBytes = static_cast<std::size_t>(stored.GetSensorsEnd() - stored.GetSensorsStart());
    const std::string file = qortest::ReadFileBytes(g_ours60);
    const std::size_t records = static_cast<std::size_t>(stored.GetSensorsStart());
    std::string peer;
    int64_t lastIndexed = 0;
    for (std::size_t r = 0; r < g_records; ++r) {
        const int64_t t = g_times[r];
        // The first record is always indexed, then the first one more than an interval after the
        // last indexed record, not after a fixed grid. With 60000 ms and records 5 ms apart the
        // entries fall at 0, 60005 and 120010 ms.
        if (g_index.empty() || t > lastIndexed + esm::datastorage::BinaryLogWriter::kIndexIntervalMs) {
            // Must come before the message is appended: peer.size() is then where its length
            // prefix will start.
            g_index.push_back(TIndexEntry{t, result.m_offsets[r], peer.size()});
            lastIndexed = t;
        }
        // A record runs up to the next one's offset, the last up to the end of the section. With
        // offsets 100 and 160 the body is the 59 bytes from 101, counted from the section's start.
        const std::size_t end = r + 1 < g_records ? static_cast<std::size_t>(result.m_offsets[r + 1]) : g_recordBytes;
        const std::string body = file.substr(records + result.m_offsets[r] + 1, end - result.m_offsets[r] - 1);
        const std::string message = PeerMessage(body);
        // Protobuf messages do not mark their own end, so each needs its length in front.
        peer += Varint(static_cast<uint32_t>(message.size())) + message;
    }
    // The writer's own index is the one the peer seeks by.
    const esm::datastorage::TMetadata& metadata = *stored.GetMetadata();
    if (metadata.m_sensorOffsets.size() != g_index.size() || metadata.m_sensorOffsets.back().second != g_index.back().ours) {
        std::fprintf(stderr, "the writer's index is not the one the peer seeks by\n");
        return false;
    }
    // Every tenth entry: one per 600 s.
    std::string times = "entry-set SENSOR_TIMESTAMPS ints", offsets = "entry-set SENSOR_OFFSETS ints";
    // Times and offsets are picked in step, so the nth of one belongs to the nth of the other.
    // Entries 0, 10, 20 and so on are the ones TPeer visits with a step of 10.
    for (std::size_t e = 0; e < g_index.size(); e += 10) {
        times += " " + std::to_string(g_index[e].time);
        offsets += " " + std::to_string(g_index[e].ours);
    }
    g_ours600 = g_folder + "/playback600.xq";
    qortest::WriteFileBytes(g_ours600, file);
    // Only the index entries are replaced in this copy of the recording, so the offsets still fit
    // its records. An empty string means success.
    const std::string reshaped = recordingwriter::ReshapeRecording(g_ours600, times + "\n" + offsets + "\n");
    if (!reshaped.empty()) {
        std::fprintf(stderr, "the 600 s index: %s\n", reshaped.c_str());
        return false;
    }
    qortest::WriteFileBytes(g_peer, peer);
    // Targets stay below the last record's time, so each has a record at or after it. The
    // recording must span less than 2^32 ms, about 49 days, for the cast to keep its length.
    for (int k = 0; k < kSeeks; ++k)
        g_targets.push_back(kStart + static_cast<int64_t>(NextRandom() % static_cast<unsigned>(g_times.back() - kStart)));
    return true;
}

// Called after a failed setup as well as at the end, so it copes with files that were not made;
// the error code keeps remove_all from throwing.
void RemoveFiles()
{
    std::error_code ec;
    if (!g_folder.empty())
        std::filesystem::remove_all(g_folder, ec);
    std::remove(g_peer.c_str());
}

// ---- the peer ----

struct TPeer {
    // The descriptor serves every read and seek of this object: FileInputStream does not close it
    // by default, so the destructor does.
    explicit TPeer(int density) : m_step(density == 60 ? 1 : 10), m_fd(::open(g_peer.c_str(), O_RDONLY)) {}
    ~TPeer() { ::close(m_fd); }

    // The acquisition time of the message at in's position; false at the end.
    bool Next(CodedInputStream& in, int64_t& time)
    {
        // False also stands for a message that does not parse or has no time, which a caller
        // cannot tell from the end; SameAsWritten therefore compares the record count.
        uint32_t size = 0;
        if (!in.ReadVarint32(&size))
            return false;
        // The limit keeps the parse inside this message; without it the following messages would
        // be merged in too. It is popped before the result is looked at, so the stream can go on
        // to the next length.
        const CodedInputStream::Limit limit = in.PushLimit(static_cast<int>(size));
        m_fields.Clear();
        const bool parsed = m_fields.MergeFromCodedStream(&in) && in.ConsumedEntireMessage();
        in.PopLimit(limit);
        if (!parsed)
            return false;
        for (int i = 0; i < m_fields.field_count(); ++i) {
            const UnknownField& field = m_fields.field(i);
            if (field.number() == 2 && field.type() == UnknownField::TYPE_VARINT) {
                // Zigzag maps signed values to small unsigned ones: 1 decodes to -1 and 2 to 1.
                // Returning here leaves the whole message in m_fields, which SameAsWritten writes
                // out again.
                time = WireFormatLite::ZigZagDecode64(field.varint());
                return true;
            }
        }
        return false;
    }
    std::size_t ReadAll()
    {
        ::lseek(m_fd, 0, SEEK_SET);
        // The streams read ahead into buffers, so new ones are made after each lseek; old ones
        // would go on handing out bytes from the former position.
        FileInputStream file(m_fd);
        CodedInputStream in(&file);
        std::size_t count = 0;
        int64_t time = 0;
        while (Next(in, time)) {
            m_sum += static_cast<double>(time & 0xFF);
            ++count;
        }
        return count;
    }
    // The time of the record found, or -1.
    int64_t Seek(int64_t target)
    {
        uint64_t offset = 0;
        // Takes the last visited entry strictly before the target and starts at 0 if there is
        // none. A target equal to an entry's time thus starts one entry earlier and walks the
        // whole interval.
        for (std::size_t i = m_step; i < g_index.size() && g_index[i].time < target; i += m_step)
            offset = g_index[i].peer;
        if (g_index[0].time >= target)
            offset = 0;
        ::lseek(m_fd, static_cast<off_t>(offset), SEEK_SET);
        FileInputStream file(m_fd);
        CodedInputStream in(&file);
        bool found = false;
        uint64_t best = 0;
        int64_t bestTime = -1;
        int64_t time = 0;
        while (Next(in, time)) {
            if (time < target)
                continue;
            const uint64_t difference = static_cast<uint64_t>(time - target);
            // Times ascend, so the second record at or after the target normally ends the walk.
            // For target 1003 and records at 1000, 1005 and 1010, 1005 is 2 away, 1010 is 7 away
            // and stops it, and 1005 is returned.
            if (found && difference >= best)
                break;
            found = true;
            best = difference;
            bestTime = time;
        }
        return bestTime;
    }

    std::size_t m_step;
    int m_fd;
    UnknownFieldSet m_fields;
    double m_sum = 0;
};

// ---- ours ----

struct TOurs {
    explicit TOurs(int density) : m_reader(new BinaryLogReader) { m_reader->Init(Wide(density == 60 ? g_ours60 : g_ours600), true); }

    std::size_t ReadAll()
    {
        // Rewinds to the first record, as all times lie above 0, so that every timed iteration
        // reads the whole recording.
        m_reader->Seek(0);
        std::size_t count = 0;
        for (pz::shared_ptr<IData> record = m_reader->GetNextData(); record; record = m_reader->GetNextData()) {
            m_sum += static_cast<double>(record->GetAcquisitionTimestamp() & 0xFF);
            ++count;
        }
        return count;
    }
    int64_t Seek(int64_t target)
    {
        // Seek only places the reader; the record found is the one GetNextData then returns. As
        // with the peer and Expected, -1 means there is none.
        if (!m_reader->Seek(target))
            return -1;
        pz::shared_ptr<IData> record = m_reader->GetNextData();
        return record ? record->GetAcquisitionTimestamp() : -1;
    }

    std::unique_ptr<BinaryLogReader> m_reader;
    double m_sum = 0;
};

// ---- checks before timing ----

int64_t Expected(int64_t target)
{
    // A plain scan that uses neither index, so it can judge both seeks. It relies on g_times
    // ascending.
    for (int64_t t : g_times)
        if (t >= target)
            return t;
    return -1;
}

bool SameAsWritten()
{
    for (int density : {60, 600}) {
        TOurs ours(density);
        TPeer peer(density);
        if (ours.ReadAll() != g_records || peer.ReadAll() != g_records) {
            std::fprintf(stderr, "a reader lost records\n");
            return false;
        }
        for (int64_t target : g_targets) {
            const int64_t expected = Expected(target);
            if (ours.Seek(target) != expected || peer.Seek(target) != expected) {
                std::fprintf(stderr, "seek to %lld at %d s: a reader missed %lld\n", static_cast<long long>(target),
                             density, static_cast<long long>(expected));
                return false;
            }
        }
    }
    // Every message holds the record's fields whole: written again it is the same bytes.
    TPeer peer(60);
    // The peer was just opened, so its descriptor is at 0 and needs no lseek.
    FileInputStream file(peer.m_fd);
    CodedInputStream in(&file);
    // The first 20000 messages cover 100 s of recording; the file must hold at least that many, or
    // Next fails here.
    for (std::size_t i = 0; i < 20000; ++i) {
        const int start = in.CurrentPosition();
        int64_t time = 0;
        if (!peer.Next(in, time) || time != g_times[i]) {
            std::fprintf(stderr, "peer message %zu differs\n", i);
            return false;
        }
        std::string again;
        peer.m_fields.SerializeToString(&again);
        // Compares lengths: a 50-byte message has a 1-byte prefix, so the stream must have
        // advanced by 51. A field lost in parsing would make the rewritten message shorter.
        if (static_cast<int>(again.size() + Varint(static_cast<uint32_t>(again.size())).size()) != in.CurrentPosition() - start) {
            std::fprintf(stderr, "peer message %zu is not parsed whole\n", i);
            return false;
        }
    }
    return true;
}

template <class Side> void TimedRead(benchmark::State& state)
{
    // Made outside the loop, so opening the file is not timed. Side needs a constructor from the
    // density, ReadAll, Seek and m_sum.
    Side side(60);
    for (auto _ : state) {
        benchmark::DoNotOptimize(side.ReadAll());
        benchmark::DoNotOptimize(side.m_sum);
    }
    state.SetItemsProcessed(state.iterations() * static_cast<int64_t>(g_records));
    state.SetBytesProcessed(state.iterations() * static_cast<int64_t>(g_recordBytes));
}

template <class Side, int kDensity> void TimedSeek(benchmark::State& state)
{
    Side side(kDensity);
    std::size_t i = 0;
    // Goes round the 64 targets in order, so both sides seek the same sequence however many
    // iterations each runs.
    for (auto _ : state)
        benchmark::DoNotOptimize(side.Seek(g_targets[i++ % g_targets.size()]));
}

} // namespace

int main(int argc, char** argv)
{
    return qorbench::RunWithPlatform(
        argc, argv, "protobuf", "pz",
        [] {
            if (!WriteFiles() || !SameAsWritten()) {
                // std::exit does not return to RunWithPlatform, so the files are removed here
                // first.
                RemoveFiles();
                std::exit(1);
            }
            std::printf("recording: %zu records, %.1f MB of records, %zu index entries per 60 s\n", g_records,
                        g_recordBytes / 1e6, g_index.size());
            benchmark::RegisterBenchmark("recording_playback_read/protobuf", TimedRead<TPeer>)->Unit(benchmark::kMillisecond);
            benchmark::RegisterBenchmark("recording_playback_read/pz", TimedRead<TOurs>)->Unit(benchmark::kMillisecond);
            benchmark::RegisterBenchmark("recording_seek_60s/protobuf", TimedSeek<TPeer, 60>)->Unit(benchmark::kMicrosecond);
            benchmark::RegisterBenchmark("recording_seek_60s/pz", TimedSeek<TOurs, 60>)->Unit(benchmark::kMicrosecond);
            benchmark::RegisterBenchmark("recording_seek_600s/protobuf", TimedSeek<TPeer, 600>)->Unit(benchmark::kMicrosecond);
            benchmark::RegisterBenchmark("recording_seek_600s/pz", TimedSeek<TOurs, 600>)->Unit(benchmark::kMicrosecond);
        },
        false, RemoveFiles);
}
