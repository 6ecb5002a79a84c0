// Paths from tracks of 10^5 points: a text track imported beside gpsbabel's unicsv reader on the
// same points (the whole gpsbabel run, start-up included, writing nothing), and a route
// bookmark's waypoint track record decoded beside libprotobuf's coded stream reading the same
// packed zig-zag fields.
#include "support/BenchMain.h"
#include "support/FakeSdk.h"
#include <API/DataBuffer.h>
#include <Engine/ApiImpl/DataBufferImpl.h>
#include <Engine/ApiImpl/PathImpl.h>
#include <Platform/IO/MemStream.h>
#include <Platform/Serialization/StructEncoder.h>

#include <benchmark/benchmark.h>
#include <google/protobuf/io/coded_stream.h>
#include <google/protobuf/repeated_field.h>
#include <google/protobuf/wire_format_lite.h>

#include <cstdio>
#include <cstdlib>
#include <random>
#include <string>
#include <unistd.h>
#include <vector>

namespace {

// The size of every track and record comes from here. Arg(kPoints) at registration only labels the
// runs, since no benchmark in this group reads state.range.
constexpr int kPoints = 100000;

struct Geo {
    double lat, lon;
};

// A seeded walk near 48 degrees north.
const std::vector<Geo>& Track()
{
    // Built on first use and then shared; an empty vector means "not built yet". The fixed seed
    // gives all four benchmarks the same points in every run.
    static std::vector<Geo> track;
    if (!track.empty())
        return track;
    std::mt19937 rng(7);
    std::uniform_real_distribution<double> step(-0.0001, 0.0001);
    Geo g{48.1, 11.5};
    for (int i = 0; i < kPoints; ++i) {
        g.lat += step(rng);
        g.lon += step(rng);
        track.push_back(g);
    }
    return track;
}

// gpsbabel's unicsv reader takes its column names from the first line and so needs the header; the
// importer is given bare points.
std::string TextTrack(bool header)
{
    std::string text = header ? "lat,lon\n" : "";
    // A line such as "48.100000, 11.500000" with its CR LF takes 22 characters, well inside the
    // buffer.
    char line[64];
    for (const Geo& g : Track()) {
        std::snprintf(line, sizeof line, "%.6f, %.6f\r\n", g.lat, g.lon);
        text += line;
    }
    return text;
}

void ImportText(benchmark::State& state)
{
    qortest::ScopedFakeSdk sdk;
    const std::string text = TextTrack(false);
    const qorImpl::CDataBuffer data(text.data(), text.size());
    for (auto _ : state) {
        // The path comes back through the reference parameter and is released in every iteration,
        // so paths do not pile up over the run.
        qorImpl::CPath* path = nullptr;
        if (qorImpl::CPath::CreateFromTrack(data, 4, path) != 0) {
            state.SkipWithError("import failed");
            return;
        }
        benchmark::DoNotOptimize(path->GetCoordinates()->GetCount());
        path->Release();
    }
}

void ImportTextGpsbabel(benchmark::State& state)
{
    // mkstemp replaces the X characters in place, so this has to be a writable array. Afterwards
    // it holds the real file name, which the command and unlink both use.
    char name[] = "/tmp/qor-track-XXXXXX";
    const int fd = mkstemp(name);
    const std::string text = TextTrack(true);
    // A short write counts as a failure too; otherwise gpsbabel would be timed on fewer points
    // than the importer.
    if (fd < 0 || write(fd, text.data(), text.size()) != static_cast<ssize_t>(text.size())) {
        state.SkipWithError("no scratch file");
        return;
    }
    close(fd);
    const std::string command = std::string("gpsbabel -i unicsv -f ") + name + " -o unicsv -F /dev/null";
    for (auto _ : state)
        if (std::system(command.c_str()) != 0) {
            state.SkipWithError("gpsbabel failed");
            break;
        }
    unlink(name);
}

// Longitudes, latitudes and altitudes as differences, and two waypoints.
struct TRecord {
    // The vectors x, y and alt have one entry per point and must stay equally long. Their first
    // entry is the absolute value, because the previous value starts at 0. The vector w names the
    // first and the last point.
    std::vector<int> x, y, w, alt;
};

const TRecord& Record()
{
    static TRecord r;
    if (!r.x.empty())
        return r;
    int px = 0, py = 0, pa = 0;
    std::mt19937 rng(11);
    std::uniform_int_distribution<int> alt(40000, 60000);
    for (const Geo& g : Track()) {
        // One degree is 3,200,000 units, so even 180 degrees (576,000,000) fits an int. A walk
        // step of 0.0001 degrees becomes about 320 units, which zig-zag coding turns into a
        // two-byte varint; altitude differences reach 20,000 either way and can take three.
        const int x = static_cast<int>(g.lon * 3200000.0), y = static_cast<int>(g.lat * 3200000.0), a = alt(rng);
        r.x.push_back(x - px);
        r.y.push_back(y - py);
        r.alt.push_back(a - pa);
        // The previous values are the truncated integers and not the doubles, so rounding errors
        // do not add up: summing the differences gives back each integer exactly.
        px = x;
        py = y;
        pa = a;
    }
    r.w = {0, kPoints - 1};
    return r;
}

std::string RecordBytes()
{
    const TRecord& r = Record();
    auto mem = pz::make_shared<pz::BinMem>();
    {
        pz::StructEncoder e(mem);
        // The field numbers 1 to 4 stand for x, y, w and alt, and DecodeRecordProtobuf indexes its
        // fields by the same numbers. begin and end add the framing that it cuts off.
        e.begin();
        e.encode(1, r.x.data(), r.x.data() + r.x.size());
        e.encode(2, r.y.data(), r.y.data() + r.y.size());
        e.encode(3, r.w.data(), r.w.data() + r.w.size());
        e.encode(4, r.alt.data(), r.alt.data() + r.alt.size());
        e.end();
    }
    // The size is passed explicitly because the record is binary and may contain zero bytes.
    return std::string(reinterpret_cast<const char*>(mem->GetBuffer()), size_t(mem->GetSize()));
}

void DecodeRecord(benchmark::State& state)
{
    qortest::ScopedFakeSdk sdk;
    std::string bytes = RecordBytes();
    for (auto _ : state) {
        // A new stream per iteration makes each decode start at the first byte. It takes a mutable
        // pointer, which is why bytes is not const here.
        pz::BinMem in(&bytes[0], bytes.size(), false);
        qor::IPath* path = nullptr;
        if (!qorImpl::DecodeTrackData(in, path)) {
            state.SkipWithError("decode failed");
            return;
        }
        benchmark::DoNotOptimize(path->GetCoordinates()->GetCount());
        path->Release();
    }
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * bytes.size()));
}

// The same fields through libprotobuf, summed into the same absolute values. The group keys
// around the record are the struct codec's framing, which protobuf does not know: it reads the
// fields between them.
void DecodeRecordProtobuf(benchmark::State& state)
{
    using google::protobuf::internal::WireFormatLite;
    const std::string bytes = RecordBytes();
    // One framing byte is dropped at each end: a record of 10 bytes is read from byte 1 for 8
    // bytes.
    const auto* body = reinterpret_cast<const uint8_t*>(bytes.data()) + 1;
    const int size = static_cast<int>(bytes.size()) - 2;
    for (auto _ : state) {
        google::protobuf::io::CodedInputStream in(body, size);
        // The limit lies one byte past the input, so the loop ends because the data ends and not
        // because the limit is hit.
        in.SetTotalBytesLimit(size + 1);
        // Five slots let the field number serve as the index, with slot 0 left empty. They are
        // made anew per iteration because packed reads append.
        google::protobuf::RepeatedField<int32_t> fields[5];
        // ReadTag returns 0 at the end of the input, which ends the loop.
        while (const uint32_t tag = in.ReadTag()) {
            const int field = static_cast<int>(WireFormatLite::GetTagFieldNumber(tag));
            // The range test comes first and short-circuits, so an unexpected field number never
            // indexes the array.
            if (field < 1 || field > 4 ||
                !WireFormatLite::ReadPackedPrimitive<int32_t, WireFormatLite::TYPE_SINT32>(&in, &fields[field])) {
                state.SkipWithError("protobuf parse failed");
                return;
            }
        }
        std::vector<Geo> points(static_cast<size_t>(fields[1].size()));
        std::vector<double> altitudes(points.size());
        // Running sums undo the differences: x entries 36,800,000 and 320 become 36,800,000 and
        // 36,800,320, that is 11.5 and 11.5001 degrees. Field 3 is parsed but takes no part in the
        // sums.
        int64_t x = 0, y = 0, a = 0;
        for (int i = 0; i < fields[1].size(); ++i) {
            x += fields[1].Get(i);
            y += fields[2].Get(i);
            a += fields[4].Get(i);
            points[size_t(i)] = {y / 3200000.0, x / 3200000.0};
            altitudes[size_t(i)] = a / 100.0;
        }
        benchmark::DoNotOptimize(points.data());
        benchmark::DoNotOptimize(altitudes.data());
    }
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * bytes.size()));
}

} // namespace

int main(int argc, char** argv)
{
    return qorbench::RunWithPlatform(argc, argv, "gpsbabel,protobuf", "qor", [] {
        // Wall time is used because gpsbabel works in a child process, whose CPU time the
        // benchmark's own CPU clock does not count. The importer is measured the same way to stay
        // comparable.
        benchmark::RegisterBenchmark("text-import/gpsbabel", &ImportTextGpsbabel)->Arg(kPoints)->Unit(benchmark::kMillisecond)->UseRealTime();
        benchmark::RegisterBenchmark("text-import/qor", &ImportText)->Arg(kPoints)->Unit(benchmark::kMillisecond)->UseRealTime();
        benchmark::RegisterBenchmark("track-record/protobuf", &DecodeRecordProtobuf)->Arg(kPoints)->Unit(benchmark::kMillisecond);
        benchmark::RegisterBenchmark("track-record/qor", &DecodeRecord)->Arg(kPoints)->Unit(benchmark::kMillisecond);
    }, true);
}
