// A whole overlay-info stream of about 10 MB ("ores", "ires" with 1,000 icons in an image blob,
// "kres" with 10^5 key and 10^5 value texts, "sres") decoded by the overlay-info decoder, against
// protozero's pbf_reader walking the same bodies (each record's group keys stripped, as it has no
// groups) into plain structs; MB/s of the stream. Then ns per key text looked up by offset: ours
// through GetKeyAtOffset, the peer reading the counted text from its copy of the blob.
#include "support/BenchMain.h"

#include <TileBuilder/Tile/InfoDecoder.h>

#include <PayloadWriter/OverlayInfoBodyWriter.h>
#include <PayloadWriter/OverlayInfoStreamWriter.h>
#include <PayloadWriter/ProviderInfoWriter.h>

#include <Platform/IO/MemStream.h>

#include <protozero/pbf_reader.hpp>

#include <benchmark/benchmark.h>

#include <cstring>
#include <string>
#include <vector>

namespace {

using namespace payloadwriter;

constexpr int kIcons = 1000;
constexpr int kTexts = 100000;
constexpr size_t kIconBytes = 7000;

struct Fixture {
    std::string stream;
    // Where each chunk's body lies, and the icon records without their group keys, for the peer.
    std::vector<std::pair<size_t, size_t>> bodies;
    std::vector<std::pair<size_t, size_t>> iconRecords;
    size_t blobAt = 0, blobSize = 0;
    std::vector<uint64_t> keyOffsets;
};

const Fixture& TheFixture()
{
    static const Fixture f = [] {
        Fixture out;
        OverlayInfoBody info;
        info.hasVersion = true;
        info.version = 1.1f;
        info.fields = {{OverlayInfoPath::Layer, 1, 7, false, {}}, {OverlayInfoPath::Layer, 2, 0, true, "Stops"}};
        IconsBody icons;
        icons.withBlob = true;
        std::vector<std::string> records;
        for (int i = 0; i < kIcons; ++i) {
            IconRecord icon;
            icon.id = uint32_t(kIcons - i);
            icon.hasSize = icon.hasSlices = true;
            icon.size = "32x32";
            icon.length0 = uint32_t(kIconBytes);
            icon.offset0 = uint64_t(i) * kIconBytes;
            icons.icons.push_back(icon);
            icons.blob += std::string(kIconBytes, char('a' + i % 26));
            IconsBody one;
            one.icons = {icon};
            records.push_back(WriteIconsBody(one));
        }
        std::vector<std::string> keys, values;
        for (int i = 0; i < kTexts; ++i) {
            keys.push_back("key" + std::to_string(i));
            values.push_back("value text " + std::to_string(i));
        }
        KeyValBody keyVal;
        keyVal.keysBlob = WriteTextsBlob(keys);
        keyVal.valuesBlob = WriteTextsBlob(values);
        keyVal.labelKeyOffsets = {0, 8};
        out.keyOffsets = TextsBlobOffsets(keys);
        const std::vector<InfoChunk> chunks = {{"ores", WriteOverlayInfoBody(info)},
                                               {"ires", WriteIconsBody(icons)},
                                               {"kres", WriteKeyValBody(keyVal)},
                                               {"sres", WriteStorageSettingsBody(4000, 1 << 20)}};
        out.stream = WriteInfoStream(chunks);
        size_t at = 0;
        for (const InfoChunk& c : chunks) {
            out.bodies.emplace_back(at + 12, c.body.size());
            at += 12 + c.body.size();
        }
        out.blobAt = out.bodies[1].first + 8;
        out.blobSize = icons.blob.size();
        size_t record = out.blobAt + out.blobSize;
        for (const std::string& r : records) {
            out.iconRecords.emplace_back(record + 1, r.size() - 2);
            record += r.size();
        }
        return out;
    }();
    return f;
}

struct PlainIcon {
    uint32_t id = 0, length0 = 0, length1 = 0;
    uint64_t offset0 = 0, offset1 = 0;
    std::string size, content;
};
struct PlainInfo {
    std::string blob, keys, values;
    std::vector<PlainIcon> icons;
    std::vector<uint64_t> iconIds, labelKeyOffsets;
    int64_t medium = 0, storage = 0;
};

void PeerDecode(const Fixture& f, PlainInfo& out)
{
    const char* data = f.stream.data();
    out.blob.assign(data + f.blobAt, f.blobSize);
    for (const auto& r : f.iconRecords) {
        protozero::pbf_reader rec(data + r.first, r.second);
        PlainIcon icon = out.icons.empty() ? PlainIcon() : out.icons.back();
        while (rec.next()) {
            switch (rec.tag()) {
            case 1: icon.id = rec.get_uint32(); break;
            case 2: icon.size = rec.get_string(); break;
            case 3: icon.content = rec.get_string(); break;
            case 4: icon.length0 = rec.get_uint32(); break;
            case 5: icon.offset0 = rec.get_uint64(); break;
            case 6: icon.length1 = rec.get_uint32(); break;
            case 7: icon.offset1 = rec.get_uint64(); break;
            default: rec.skip();
            }
        }
        out.icons.push_back(std::move(icon));
    }
    const auto& kres = f.bodies[2];
    protozero::pbf_reader kv(data + kres.first + 1, kres.second - 2);
    while (kv.next()) {
        switch (kv.tag()) {
        case 2: out.keys = kv.get_string(); break;
        case 3: out.values = kv.get_string(); break;
        case 4:
            for (uint64_t v : kv.get_packed_uint64())
                out.iconIds.push_back(v);
            break;
        case 5:
            for (uint64_t v : kv.get_packed_uint64())
                out.labelKeyOffsets.push_back(v);
            break;
        default: kv.skip();
        }
    }
    const auto& sres = f.bodies[3];
    protozero::pbf_reader st(data + sres.first + 1, sres.second - 2);
    while (st.next())
        st.tag() == 1 ? void(out.medium = st.get_sint64()) : st.tag() == 2 ? void(out.storage = st.get_sint64()) : st.skip();
}

void OursDecode(benchmark::State& state)
{
    const Fixture& f = TheFixture();
    for (auto _ : state) {
        tb::COverlayInfoDecode decoder;
        pz::BinMem in(const_cast<char*>(f.stream.data()), static_cast<unsigned long>(f.stream.size()), false);
        if (!decoder.Decode(in, pz::StringA("eng")))
            state.SkipWithError("decode failed");
        benchmark::DoNotOptimize(decoder.GetDecIconsRes().m_icons.size());
    }
    state.SetBytesProcessed(int64_t(state.iterations()) * int64_t(f.stream.size()));
}

void PeerDecodeRun(benchmark::State& state)
{
    const Fixture& f = TheFixture();
    for (auto _ : state) {
        PlainInfo info;
        PeerDecode(f, info);
        benchmark::DoNotOptimize(info.icons.size());
    }
    state.SetBytesProcessed(int64_t(state.iterations()) * int64_t(f.stream.size()));
}

void OursKeyAtOffset(benchmark::State& state)
{
    const Fixture& f = TheFixture();
    tb::COverlayInfoDecode decoder;
    pz::BinMem in(const_cast<char*>(f.stream.data()), static_cast<unsigned long>(f.stream.size()), false);
    if (!decoder.Decode(in, pz::StringA("eng")))
        state.SkipWithError("decode failed");
    pz::StringA out;
    size_t i = 0;
    for (auto _ : state) {
        decoder.GetKeyAtOffset(int64(f.keyOffsets[i]), out);
        benchmark::DoNotOptimize(out.GetPtr());
        i = (i + 7919) % f.keyOffsets.size();
    }
}

void PeerKeyAtOffset(benchmark::State& state)
{
    const Fixture& f = TheFixture();
    PlainInfo info;
    PeerDecode(f, info);
    std::string out;
    size_t i = 0;
    for (auto _ : state) {
        const size_t at = size_t(f.keyOffsets[i]);
        uint32_t n = 0;
        if (at <= info.keys.size() && info.keys.size() - at >= 4) {
            std::memcpy(&n, info.keys.data() + at, 4);
            if (n <= info.keys.size() - at - 4)
                out.assign(info.keys.data() + at + 4, n);
        }
        benchmark::DoNotOptimize(out.data());
        i = (i + 7919) % f.keyOffsets.size();
    }
}

void RegisterAll()
{
    benchmark::RegisterBenchmark("OverlayInfoStream/protozero/Decode", PeerDecodeRun)->Unit(benchmark::kMillisecond);
    benchmark::RegisterBenchmark("OverlayInfoStream/tilebuilder/Decode", OursDecode)->Unit(benchmark::kMillisecond);
    benchmark::RegisterBenchmark("OverlayInfoStream/protozero/KeyAtOffset", PeerKeyAtOffset);
    benchmark::RegisterBenchmark("OverlayInfoStream/tilebuilder/KeyAtOffset", OursKeyAtOffset);
}

} // namespace

int main(int argc, char** argv) { return qorbench::RunWithPlatform(argc, argv, "protozero", "tilebuilder", RegisterAll, true); }
