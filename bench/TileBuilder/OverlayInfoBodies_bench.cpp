// The overlay-info bodies decoded into their records ("ores" with its extra-info records, "dres"
// with 10^4 keys of 100 values, "tres" with its language chosen and its texts split), against
// protozero's pbf_reader walking the same fields of the same bytes (the group keys stripped, as
// it has no groups) into plain structs; MB/s of each body ("ores" and "tres" about 1 MB, "dres"
// about 8.7 MB, which 10^4 keys of 100 values take).
#include "support/BenchMain.h"

#include <TileBuilder/Tile/DecodeDescr.h>
#include <TileBuilder/Tile/DecodeTranslRes.h>
#include <TileBuilder/Tile/OverlayInfoDecoder.h>

#include <PayloadWriter/OverlayInfoBodyWriter.h>

#include <Platform/IO/MemStream.h>
#include <Platform/Serialization/StructDecoder.h>

#include <protozero/pbf_reader.hpp>
#include <protozero/varint.hpp>

#include <benchmark/benchmark.h>

#include <cstring>
#include <memory>
#include <string>
#include <vector>

namespace {

using namespace payloadwriter;

// The body is built once, on the first call, and later calls return the same string. The
// benchmarks take the reference before their timing loop, so the cost of building stays out of the
// figures.
const std::string& InfoBody()
{
    static const std::string body = [] {
        OverlayInfoBody b;
        b.hasVersion = true;
        b.version = 2.0f;
        b.fields = {{OverlayInfoPath::Layer, 1, 7, false, {}}, {OverlayInfoPath::Layer, 2, 0, true, "Stops"},
                    {OverlayInfoPath::Tile, 3, 14, false, {}}, {OverlayInfoPath::Transl, 1, 0, true, "$"}};
        ExtraInfoRecord r{"covered_poi_categories", {}, {}, {}, {}};
        // The signed values run from -1000 (i = 0) to 1331 (i = 63) and change sign between i = 27
        // (-1) and i = 28 (36), so both signs are decoded. The unsigned ones reach 6300189, which
        // takes a varint of four bytes, while 0 takes one.
        for (int i = 0; i < 64; ++i) {
            r.signedValues.push_back(i * 37 - 1000);
            r.unsignedValues.push_back(uint64_t(i) * 100003);
            r.realValues.push_back(i * 0.25);
        }
        r.textValues = {"DEU", "FRA", "ITA", "ESP"};
        // The size is found by writing the whole body again, so records go in 64 at a time to keep
        // those rewrites few. The loop stops at the first size of at least 1048576 bytes, which
        // passes the mark by about one batch at most.
        while (WriteOverlayInfoBody(b).size() < (1u << 20))
            for (int i = 0; i < 64; ++i)
                b.extraInfo.push_back(r);
        return WriteOverlayInfoBody(b);
    }();
    return body;
}

const std::string& DescrBody()
{
    static const std::string body = [] {
        DescriptorsBody b;
        b.hasBox = b.hasCentre = true;
        b.geometry = {{1, 100}, {2, 50}};
        for (int k = 0; k < 10000; ++k) {
            DescriptorKey key{"key" + std::to_string(k), uint64_t(k), 1, {}};
            // Each key gets the same texts, "v0" to "v99", with counts 0 to 99. That is exactly
            // the number of values PeerDescr keeps per key, so none is dropped there.
            for (int v = 0; v < 100; ++v)
                key.values.emplace_back("v" + std::to_string(v), uint64_t(v));
            b.keys.push_back(std::move(key));
        }
        b.sourceType = "osm";
        return WriteDescriptorsBody(b);
    }();
    return body;
}

const std::string& TranslBody()
{
    static const std::string body = [] {
        TranslationsBody b;
        std::vector<std::string> texts;
        for (int i = 0; i < 20000; ++i) {
            b.placeholders.emplace_back("$text" + std::to_string(i), uint64_t(i));
            texts.push_back("translated text " + std::to_string(i));
        }
        // Both languages carry equal blobs, so the choice of language changes neither the texts
        // nor the amount of work. "deu" comes second, so a reader has to get past "eng" first.
        b.languages = {{"eng", WriteTextsBlob(texts)}, {"deu", WriteTextsBlob(texts)}};
        return WriteTranslationsBody(b);
    }();
    return body;
}

// Binds a struct decoder to the record and runs it over the whole body. Whatever steers the
// decoding, such as the language, must be set on the record before this call. A null decoder or
// any result other than eDone gives false.
template <class T> bool DecodeRecord(T& record, const std::string& body)
{
    // The stream is built over a non-const pointer, hence the cast. The body is shared by all
    // iterations and must stay unchanged, so the stream may only be read from.
    pz::BinMem in(const_cast<char*>(body.data()), static_cast<unsigned long>(body.size()), false);
    std::unique_ptr<pz::StructDecoder> decoder(pz::StructDecoder::create(record));
    return decoder && decoder->decode_all(in) == pz::eDone;
}

// The body without its start and end keys.
protozero::pbf_reader Inner(const std::string& body) { return protozero::pbf_reader(body.data() + 1, body.size() - 2); }

// One extra-info record as PeerLayer fills it: name from field 1, s from the zigzag integers of
// field 2, u from field 3, r from the doubles of field 4 and t from the counted texts of field 5.
struct PlainExtra {
    std::string name;
    std::vector<int64_t> s;
    std::vector<uint64_t> u;
    std::vector<double> r;
    std::vector<std::string> t;
};
// Flattens the nested messages into one struct. A field that is absent keeps its default, a
// repeated scalar keeps the last value read, and extra records add up.
struct PlainInfo {
    float version = 0;
    uint32_t id = 0, iconId = 0;
    uint8_t maxLvl = 0;
    std::string name, placeholder;
    std::vector<PlainExtra> extra;
};

// The reader comes by value, a cheap view of the layer's bytes, so advancing it leaves the
// caller's reader alone. Every field must be either read or skipped before the next call to
// next(), which is why each switch has a skipping default.
void PeerLayer(protozero::pbf_reader layer, PlainInfo& info)
{
    while (layer.next()) {
        switch (layer.tag()) {
        case 1: info.id = uint32_t(layer.get_uint64()); break;
        case 2: info.name = layer.get_string(); break;
        case 4: info.iconId = uint32_t(layer.get_uint64()); break;
        case 12: {
            info.extra.emplace_back();
            PlainExtra& e = info.extra.back();
            protozero::pbf_reader rec = layer.get_message();
            while (rec.next()) {
                switch (rec.tag()) {
                case 1: e.name = rec.get_string(); break;
                // get_packed_sint64 undoes the zigzag coding: -1000 is stored as 1999. Reading
                // this field as plain unsigned numbers would give wrong values without an error.
                case 2:
                    for (int64_t v : rec.get_packed_sint64())
                        e.s.push_back(v);
                    break;
                case 3:
                    for (uint64_t v : rec.get_packed_uint64())
                        e.u.push_back(v);
                    break;
                case 4:
                    for (double v : rec.get_packed_double())
                        e.r.push_back(v);
                    break;
                // The texts lie in one run, each a varint count followed by its bytes. "DEU" takes
                // 1 + 3 bytes, so the four country codes fill 16.
                case 5: {
                    const protozero::data_view run = rec.get_view();
                    const char* p = run.data();
                    const char* end = p + run.size();
                    while (p < end) {
                        // decode_varint moves p past the count itself, so p already points at the
                        // text's first byte here.
                        const uint64_t n = protozero::decode_varint(&p, end);
                        e.t.emplace_back(p, size_t(n));
                        p += n;
                    }
                    break;
                }
                default: rec.skip();
                }
            }
            break;
        }
        default: layer.skip();
        }
    }
}

void PeerInfo(const std::string& body, PlainInfo& info)
{
    protozero::pbf_reader top = Inner(body);
    while (top.next()) {
        if (top.tag() == 1) {
            info.version = top.get_float();
        } else if (top.tag() == 2) {
            protozero::pbf_reader settings = top.get_message();
            while (settings.next()) {
                if (settings.tag() == 1) {
                    PeerLayer(settings.get_message(), info);
                } else if (settings.tag() == 3) {
                    protozero::pbf_reader tile = settings.get_message();
                    // The void cast gives both arms of the conditional the same type, since skip()
                    // returns nothing. The same form is used in the other short loops below.
                    while (tile.next())
                        tile.tag() == 3 ? void(info.maxLvl = uint8_t(tile.get_uint64())) : tile.skip();
                } else {
                    settings.skip();
                }
            }
        } else if (top.tag() == 3) {
            protozero::pbf_reader res = top.get_message();
            while (res.next()) {
                if (res.tag() != 1) {
                    res.skip();
                    continue;
                }
                protozero::pbf_reader transl = res.get_message();
                while (transl.next())
                    transl.tag() == 1 ? void(info.placeholder = transl.get_string()) : transl.skip();
            }
        } else {
            top.skip();
        }
    }
}

struct PlainValue {
    std::string value;
    uint64_t count = 0;
};
struct PlainKey {
    std::string key;
    uint64_t count = 0;
    uint32_t type = 0;
    std::vector<PlainValue> values;
};

// Keeps only the keys (field 4) and passes over every other top-level field.
void PeerDescr(const std::string& body, std::vector<PlainKey>& keys)
{
    protozero::pbf_reader top = Inner(body);
    while (top.next()) {
        if (top.tag() != 4) {
            top.skip();
            continue;
        }
        keys.emplace_back();
        // This reference stays valid while the key is read, because keys grows only when the next
        // top-level field 4 begins.
        PlainKey& k = keys.back();
        protozero::pbf_reader key = top.get_message();
        while (key.next()) {
            switch (key.tag()) {
            case 1: k.key = key.get_string(); break;
            case 2: k.count = key.get_uint64(); break;
            case 3: k.type = key.get_uint32(); break;
            case 4:
                // At most 100 values are kept per key. A 101st would still have to be skipped, as
                // the reader needs each field consumed.
                if (k.values.size() < 100) {
                    k.values.emplace_back();
                    protozero::pbf_reader value = key.get_message();
                    while (value.next()) {
                        if (value.tag() == 1)
                            k.values.back().value = value.get_string();
                        else if (value.tag() == 2)
                            k.values.back().count = value.get_uint64();
                        else
                            value.skip();
                    }
                } else {
                    key.skip();
                }
                break;
            default: key.skip();
            }
        }
    }
}

void PeerTransl(const std::string& body, std::vector<std::pair<std::string, uint64_t>>& placeholders,
                std::vector<std::string>& texts)
{
    protozero::pbf_reader top = Inner(body);
    std::string blob;
    while (top.next()) {
        // The message is taken before the tag is looked at, so every top-level field must be
        // length-delimited. tag() still answers for that field afterwards.
        protozero::pbf_reader rec = top.get_message();
        if (top.tag() == 1) {
            placeholders.emplace_back();
            while (rec.next())
                rec.tag() == 1 ? void(placeholders.back().first = rec.get_string())
                               : rec.tag() == 2 ? void(placeholders.back().second = rec.get_uint64()) : rec.skip();
        } else {
            // Both strings start empty for each language. The texts are copied out before iso is
            // tested, since the decision waits until the whole record is read; the blob of "eng"
            // is thus copied and dropped.
            std::string iso, bytes;
            while (rec.next())
                rec.tag() == 1 ? void(iso = rec.get_string()) : rec.tag() == 2 ? void(bytes = rec.get_string()) : rec.skip();
            if (iso == "deu")
                blob = std::move(bytes);
        }
    }
    size_t at = 0;
    // Each text is a four-byte count and its bytes. "translated text 0" has 17, so at goes from 0
    // to 4 to 21. As at never passes the blob's size, the subtraction cannot wrap. An empty blob,
    // left when "deu" is absent, yields no texts.
    while (blob.size() - at >= 4) {
        uint32_t n = 0;
        // Counts can start at any offset, such as 21, so memcpy is used instead of a cast pointer.
        // It takes the count in the host's byte order.
        std::memcpy(&n, blob.data() + at, 4);
        at += 4;
        // Comparing with the bytes left, not adding n to at first, avoids overflow. A count that
        // is too large ends the split and keeps the texts found so far.
        if (n > blob.size() - at)
            break;
        texts.emplace_back(blob.data() + at, n);
        at += n;
    }
}

void OursInfo(benchmark::State& state)
{
    const std::string& body = InfoBody();
    for (auto _ : state) {
        // Decoder and stream are new in each iteration: records would otherwise pile up and the
        // stream would already be read to its end. Their construction and destruction are
        // therefore part of the time.
        tb::TOverlayInfoDecoder decoder;
        pz::BinMem in(const_cast<char*>(body.data()), static_cast<unsigned long>(body.size()), false);
        // SkipWithError marks the run as failed but does not leave the loop body, so the lines
        // after it still run.
        if (!decoder.DecodeSection(in))
            state.SkipWithError("decode failed");
        benchmark::DoNotOptimize(decoder.m_info.m_extraInfo.size());
    }
    state.SetBytesProcessed(int64_t(state.iterations()) * int64_t(body.size()));
}

void PeerInfoRun(benchmark::State& state)
{
    const std::string& body = InfoBody();
    for (auto _ : state) {
        PlainInfo info;
        PeerInfo(body, info);
        // Using the result keeps the optimizer from discarding the decode.
        benchmark::DoNotOptimize(info.extra.size());
    }
    state.SetBytesProcessed(int64_t(state.iterations()) * int64_t(body.size()));
}

void OursDescr(benchmark::State& state)
{
    const std::string& body = DescrBody();
    for (auto _ : state) {
        tb::TDecodeDescr descr;
        if (!DecodeRecord(descr, body))
            state.SkipWithError("decode failed");
        benchmark::DoNotOptimize(descr.m_keyStats.size());
    }
    state.SetBytesProcessed(int64_t(state.iterations()) * int64_t(body.size()));
}

void PeerDescrRun(benchmark::State& state)
{
    const std::string& body = DescrBody();
    for (auto _ : state) {
        std::vector<PlainKey> keys;
        PeerDescr(body, keys);
        benchmark::DoNotOptimize(keys.size());
    }
    state.SetBytesProcessed(int64_t(state.iterations()) * int64_t(body.size()));
}

void OursTransl(benchmark::State& state)
{
    const std::string& body = TranslBody();
    for (auto _ : state) {
        tb::TDecodeTranslRes res;
        // The language has to be set before DecodeRecord, which reads the whole body in one go. It
        // matches the "deu" fixed in PeerTransl, so both sides split the same blob.
        res.SetLanguageIso(pz::StringA("deu"));
        if (!DecodeRecord(res, body))
            state.SkipWithError("decode failed");
        benchmark::DoNotOptimize(res.m_translTexts.size());
    }
    state.SetBytesProcessed(int64_t(state.iterations()) * int64_t(body.size()));
}

void PeerTranslRun(benchmark::State& state)
{
    const std::string& body = TranslBody();
    for (auto _ : state) {
        std::vector<std::pair<std::string, uint64_t>> placeholders;
        std::vector<std::string> texts;
        PeerTransl(body, placeholders, texts);
        benchmark::DoNotOptimize(texts.size());
    }
    state.SetBytesProcessed(int64_t(state.iterations()) * int64_t(body.size()));
}

// Registers peer and own decoder side by side for each body. The middle part of each name equals
// one of the two library strings main passes to RunWithPlatform, so the two places must change
// together.
void RegisterAll()
{
    benchmark::RegisterBenchmark("OverlayInfo/protozero/ores", PeerInfoRun)->Unit(benchmark::kMillisecond);
    benchmark::RegisterBenchmark("OverlayInfo/tilebuilder/ores", OursInfo)->Unit(benchmark::kMillisecond);
    benchmark::RegisterBenchmark("OverlayInfo/protozero/dres", PeerDescrRun)->Unit(benchmark::kMillisecond);
    benchmark::RegisterBenchmark("OverlayInfo/tilebuilder/dres", OursDescr)->Unit(benchmark::kMillisecond);
    benchmark::RegisterBenchmark("OverlayInfo/protozero/tres", PeerTranslRun)->Unit(benchmark::kMillisecond);
    benchmark::RegisterBenchmark("OverlayInfo/tilebuilder/tres", OursTransl)->Unit(benchmark::kMillisecond);
}

} // namespace

int main(int argc, char** argv) { return qorbench::RunWithPlatform(argc, argv, "protozero", "tilebuilder", RegisterAll, true); }
