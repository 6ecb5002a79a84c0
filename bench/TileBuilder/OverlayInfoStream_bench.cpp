// A whole overlay-info stream of about 10 MB ("ores", "ires" with 1,000 icons in an image blob,
// "kres" with 10^5 key and 10^5 value texts, "sres") decoded by the overlay-info decoder, against
// protozero's pbf_reader walking the same chunks and bodies into plain structs and sorting the
// icons by id; MB/s of the stream. protozero has no groups: the peer finds each record's end by
// passing over its keys, then reads the record between its group keys. Then ns per key text
// looked up by offset: ours through GetKeyAtOffset, the peer reading the counted text from its
// copy of the blob.
//
// Where the time goes: about three quarters of ours is copying, as the decoder reads a stream:
// every chunk body is copied out of the stream into a fresh buffer, then the image blob out of
// the "ires" body and the key and value blobs out of the "kres" body, so those bytes are copied
// twice where the peer copies them once, straight from the stream. A Decode ratio of 2.3 to 3.2
// (on a shared machine) comes from that.
#include "support/BenchMain.h"

#include <TileBuilder/Tile/InfoDecoder.h>

#include <PayloadWriter/OverlayInfoBodyWriter.h>
#include <PayloadWriter/OverlayInfoStreamWriter.h>
#include <PayloadWriter/ProviderInfoWriter.h>

#include <Platform/IO/MemStream.h>

#include <protozero/pbf_reader.hpp>
#include <protozero/varint.hpp>

#include <benchmark/benchmark.h>

#include <algorithm>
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
        for (int i = 0; i < kIcons; ++i) {
            IconRecord icon;
            icon.id = uint32_t(kIcons - i);
            icon.hasSize = icon.hasSlices = true;
            icon.size = "32x32";
            icon.length0 = uint32_t(kIconBytes);
            icon.offset0 = uint64_t(i) * kIconBytes;
            icons.icons.push_back(icon);
            icons.blob += std::string(kIconBytes, char('a' + i % 26));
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
    float version = 0;
    uint32_t id = 0;
    std::string name;
    std::string blob, keys, values;
    std::vector<PlainIcon> icons;
    std::vector<uint64_t> iconIds, labelKeyOffsets;
    int64_t medium = 0, storage = 0;
};

// The end of the grouped record whose fields start at p (after its 03): the byte after its 04.
const char* RecordEnd(const char* p, const char* end)
{
    while (p < end) {
        const uint64_t key = protozero::decode_varint(&p, end);
        switch (key & 7) {
        case 0: protozero::decode_varint(&p, end); break;
        case 1: p += 8; break;
        case 2: p += protozero::decode_varint(&p, end); break;
        case 4: return p;
        case 5: p += 4; break;
        default: return end;
        }
    }
    return end;
}

void PeerInfo(const char* body, size_t size, PlainInfo& out)
{
    protozero::pbf_reader info(body + 1, size - 2);
    while (info.next()) {
        switch (info.tag()) {
        case 1: out.version = info.get_float(); break;
        case 2: {
            protozero::pbf_reader settings = info.get_message();
            while (settings.next(1)) {
                protozero::pbf_reader layer = settings.get_message();
                while (layer.next()) {
                    switch (layer.tag()) {
                    case 1: out.id = layer.get_uint32(); break;
                    case 2: out.name = layer.get_string(); break;
                    default: layer.skip();
                    }
                }
            }
            break;
        }
        default: info.skip();
        }
    }
}

void PeerIcons(const char* body, size_t size, PlainInfo& out)
{
    const char* end = body + size;
    uint64_t n = 0;
    std::memcpy(&n, body, 8);
    out.blob.assign(body + 8, size_t(n));
    for (const char* p = body + 8 + n; p < end && *p == 0x03;) {
        const char* fields = p + 1;
        p = RecordEnd(fields, end);
        protozero::pbf_reader rec(fields, size_t(p - 1 - fields));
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
    std::sort(out.icons.begin(), out.icons.end(), [](const PlainIcon& a, const PlainIcon& b) { return a.id < b.id; });
}

void PeerKeyVal(const char* body, size_t size, PlainInfo& out)
{
    protozero::pbf_reader kv(body + 1, size - 2);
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
}

void PeerStorage(const char* body, size_t size, PlainInfo& out)
{
    protozero::pbf_reader st(body + 1, size - 2);
    while (st.next())
        st.tag() == 1 ? void(out.medium = st.get_sint64()) : st.tag() == 2 ? void(out.storage = st.get_sint64()) : st.skip();
}

// Chunk after chunk: a four-letter marker, a u64 length, the body.
void PeerDecode(const Fixture& f, PlainInfo& out)
{
    const char* data = f.stream.data();
    const size_t size = f.stream.size();
    for (size_t at = 0; size - at >= 12;) {
        uint64_t length = 0;
        std::memcpy(&length, data + at + 4, 8);
        const char* body = data + at + 12;
        if (length > size - at - 12)
            return;
        switch (data[at]) {
        case 'o': PeerInfo(body, size_t(length), out); break;
        case 'i': PeerIcons(body, size_t(length), out); break;
        case 'k': PeerKeyVal(body, size_t(length), out); break;
        case 's': PeerStorage(body, size_t(length), out); break;
        default: break;
        }
        at += 12 + size_t(length);
    }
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
