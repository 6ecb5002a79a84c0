// OTM names: 2 x 10^4 street names coded with a context model built from them, decoded one after
// the other (pointer form), against zlib inflating the same names (UTF-8, each terminated) as one
// stream, in names per second. The coded sizes are reported as counters.
#include "support/BenchMain.h"

#include <DBReader/OtmDecoder.h>
#include <MapWriter/OtmWriter.h>
#include <Platform/IO/MemStream.h>

#include <QString>

#include <benchmark/benchmark.h>
#include <zlib.h>

#include <cstdio>
#include <random>
#include <string>
#include <vector>

namespace {

// Compares decoding a list of generated street names with inflating the same list through zlib.
// Data builds both coded forms once and hands them to the two timed functions, which each go
// through all the names in one iteration, so their items per second can be compared directly. The
// names are coded with the same model that is written into the section, and the decoder must load
// that section before it can read them.
constexpr uint32_t kNames = 20000;
// Characters of room for one decoded name. The longest that Data can make, "Boulevard Victor Hugo
// 200", has 25.
constexpr uint32_t kRoom = 128;

struct TData {
    std::vector<std::u16string> names;
    std::vector<uint8_t> section, coded;
    std::string plain;
    std::vector<uint8_t> deflated;
};

// Built on the first call; a filled names list marks it as done, and later calls return the same
// object.
const TData& Data()
{
    static TData data;
    if (!data.names.empty())
        return data;
    const char16_t* stems[] = {u"Haupt", u"Bahnhof", u"Kirch", u"Schul", u"Berg", u"Wald", u"Garten", u"Linden",
                               u"Rosen", u"Mühlen", u"Feld", u"Dorf", u"Markt", u"Sonnen", u"Eichen", u"Brunnen"};
    const char16_t* kinds[] = {u"straße", u"weg", u"platz", u"gasse", u"allee", u"ring", u"steig", u"damm"};
    const char16_t* french[] = {u"Rue de la Paix", u"Rue du Port", u"Avenue des Champs", u"Place de la Gare",
                                u"Boulevard Victor Hugo", u"Chemin des Vignes"};
    std::mt19937 gen(63);
    // About a quarter of the names are French, and about a third get a number from 1 to 200. There
    // are only 16 x 8 = 128 compounds and 6 French names, so repeats are common and are kept.
    for (uint32_t i = 0; i < kNames; ++i) {
        std::u16string name;
        if (gen() % 4 == 0)
            name = french[gen() % 6];
        else
            name = std::u16string(stems[gen() % 16]) + kinds[gen() % 8];
        if (gen() % 3 == 0)
            name += u" " + QString::number(gen() % 200 + 1).toStdU16String();
        data.names.push_back(name);
        data.plain += QString::fromStdU16String(name).toStdString();
        data.plain.push_back('\0');
    }
    const mapwriter::TOtmDictionaryDesc model = mapwriter::BuildOtmDictionary(data.names, true, 8);
    data.section = mapwriter::EncodeOtmSection(model, mapwriter::TrivialOtmDictionary());
    // All names go into one bit stream and no start positions are stored, so they can only be
    // decoded in order from the first.
    mapwriter::CBitWriter bits;
    for (const std::u16string& n : data.names)
        if (!mapwriter::EncodeOtmText(bits, model, false, n))
            std::fprintf(stderr, "a name cannot be coded\n");
    data.coded = bits.Bytes();
    // compressBound gives room for the worst case; compress2 then sets size to the bytes really
    // written. Without the second resize the spare bytes would count in coded_bytes.
    uLongf size = compressBound(uLong(data.plain.size()));
    data.deflated.resize(size);
    compress2(data.deflated.data(), &size, reinterpret_cast<const Bytef*>(data.plain.data()), uLong(data.plain.size()), 9);
    data.deflated.resize(size);
    return data;
}

void Ours(benchmark::State& state)
{
    const TData& data = Data();
    // Loaded per run: the dictionaries live on the platform's heap, which stops before static
    // objects go.
    DBReader::COtmDecoder decoder;
    // Data returns a const object, so the stream gets its own copy, declared first so that it
    // outlives the stream.
    std::vector<uint8_t> section = data.section;
    pz::BinMem stream(section.data(), long(section.size()), false);
    if (!decoder.LoadSection(stream, "OtmNames")) {
        state.SkipWithError("the section does not load");
        return;
    }
    std::vector<char16_t> text(kRoom);
    // The limit is in bits, like pos, and includes any unused bits of the last byte.
    const uint32 limit = uint32(data.coded.size() * 8);
    uint64_t chars = 0;
    for (auto _ : state) {
        // Goes back to the first name in each iteration and is then carried from call to call, as
        // the only record of where the next name starts.
        uint32 pos = 0;
        for (uint32_t i = 0; i < kNames; ++i) {
            // Set again for each name, so every name is written over the one before it at the
            // start of the buffer.
            char16_t* out = text.data();
            if (!decoder.DecodeString(data.coded.data(), out, pos, limit, kRoom)) {
                state.SkipWithError("decode failed");
                break;
            }
            chars += text[0];
        }
    }
    benchmark::DoNotOptimize(chars);
    state.SetItemsProcessed(int64_t(state.iterations()) * kNames);
    // The section counts too, since the names cannot be decoded without its model; the zlib stream
    // already carries its own code tables.
    state.counters["coded_bytes"] = double(data.coded.size() + data.section.size());
}

void Zlib(benchmark::State& state)
{
    const TData& data = Data();
    std::vector<uint8_t> out(data.plain.size());
    for (auto _ : state) {
        // uncompress reads size as the room available and overwrites it with the length produced,
        // so it is set again each time.
        uLongf size = uLongf(out.size());
        if (uncompress(out.data(), &size, data.deflated.data(), uLong(data.deflated.size())) != Z_OK) {
            state.SkipWithError("inflate failed");
            break;
        }
        benchmark::DoNotOptimize(out.data());
    }
    state.SetItemsProcessed(int64_t(state.iterations()) * kNames);
    state.counters["coded_bytes"] = double(data.deflated.size());
}

void RegisterAll()
{
    benchmark::RegisterBenchmark("OtmNames/zlib/20k-names", Zlib)->Unit(benchmark::kMillisecond);
    benchmark::RegisterBenchmark("OtmNames/dbreader/20k-names", Ours)->Unit(benchmark::kMillisecond);
}

} // namespace

int main(int argc, char** argv)
{
    return qorbench::RunWithPlatform(argc, argv, "zlib", "dbreader", RegisterAll, true);
}
