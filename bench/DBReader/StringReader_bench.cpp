// Names decoded by the string reader (one entry, every entry, the automatic choice against a
// query) per name, on 1, 4 and 8 threads each with its own result buffer, against protozero
// reading the same names stored plain (three UTF-8 fields a name) and QString::fromUtf8 making
// them UTF-16. Both sides read from memory: ours through the tests' in-memory tile storage.
#include "support/BenchMain.h"

#include <DBReader/MapDBReader.h>
#include <MapWriter/OtmWriter.h>

#include "support/StringReaderTestSupport.h"

#include <QString>
#include <benchmark/benchmark.h>
#include <protozero/pbf_reader.hpp>
#include <protozero/pbf_writer.hpp>

#include <memory>
#include <random>
#include <string>
#include <vector>

namespace {

// Measures three ways of reading multilingual names, each paired with a protozero loop doing
// similar work. Names holds the texts and their protobuf messages, built once and then only read.
// For the reader's side, Setup encodes the same texts into g_Map, the timed loops walk its
// offsets, and Teardown empties it. Each thread goes through the whole list by itself, so the work
// grows with the number of threads.
constexpr size_t kNames = 2000;
const DBReader::TReaderCustomization kPerThread = {DBReader::eDBAccessShared, nullptr, nullptr};

struct TNames {
    std::vector<std::vector<std::u16string>> texts; // eng, deu, fra per name
    std::vector<std::string> messages;              // the same, as protobuf messages
};

// The fill itself has no lock, so the first call must be finished before several threads use it;
// RegisterAll makes that call.
const TNames& Names()
{
    static TNames n;
    if (!n.texts.empty())
        return n;
    std::mt19937 gen(65);
    const std::u16string words[] = {u"Haupt", u"Strasse", u"Platz", u"Ring", u"Allee", u"M\u00fchlen", u"Weg", u"Bahnhof", u"Markt", u"Kirch"};
    for (size_t i = 0; i < kNames; ++i) {
        std::u16string base = words[gen() % 10] + words[gen() % 10];
        if (gen() % 2)
            base += u" " + words[gen() % 10];
        // With the base "HauptRing" the three are "HauptRing St", "HauptRingstr." and "Rue
        // HauptRing", so only the French one starts with the query "rue".
        n.texts.push_back({base + u" St", base + u"str.", u"Rue " + base});
        std::string message;
        protozero::pbf_writer writer(message);
        // Tags 1, 2 and 3 follow the order of texts: English, German, French.
        for (int k = 0; k < 3; ++k)
            writer.add_string(protozero::pbf_tag_type(k + 1), QString::fromStdU16String(n.texts.back()[size_t(k)]).toUtf8().toStdString());
        n.messages.push_back(message);
    }
    return n;
}

struct TMap {
    std::unique_ptr<qortest::StringTileReader> map;
    std::vector<uint32> offsets;
};
// Shared by all threads of a run; only thread 0 replaces it, and only outside the timed loop.
TMap g_Map;

// Made by the first thread before the timed loop (the others wait at its start) and dropped after
// it, so that the reader goes before the platform does.
bool Setup(benchmark::State& state)
{
    if (state.thread_index() == 0) {
        std::vector<std::u16string> all;
        for (const auto& t : Names().texts)
            all.insert(all.end(), t.begin(), t.end());
        // The model is built from all 6,000 texts, the same ones that are then added as records.
        const mapwriter::TOtmDictionaryDesc model = mapwriter::BuildOtmDictionary(all, true, 2);
        g_Map.map.reset(new qortest::StringTileReader(qortest::TestLanguagesSection(40, 200), nullptr, &model));
        g_Map.offsets.clear();
        // One record per name, with each language paired with its index in t, so the order must
        // stay that of TNames::texts. The offset returned is what the timed loops read by.
        for (const auto& t : Names().texts)
            g_Map.offsets.push_back(
                g_Map.map->Add(qortest::TestRecord({{qortest::eEng, 0}, {qortest::eDeu, 1}, {qortest::eFra, 2}}, t)));
        g_Map.map->Storage().m_bKeepReads = false;
        // German is the map language here, and the peer's single mode likewise keeps the German
        // field.
        g_Map.map->Utils().m_MapLanguage = qortest::RawLanguageCode("deu", "DEU", "Latn");
    }
    return true;
}
void Teardown(benchmark::State& state)
{
    // The threads also wait for each other at the end of the timed loop, so none is still reading
    // when thread 0 empties the map.
    if (state.thread_index() == 0)
        g_Map = TMap();
}

void OursSingle(benchmark::State& state)
{
    Setup(state);
    uint64_t sum = 0;
    for (auto _ : state)
        for (uint32 at : g_Map.offsets)
            sum += g_Map.map->Reader().ReadString(at, qortest::StringTileReader::Tile(), false, kPerThread, 0,
                                                  DBReader::eMapDataStrings)[0];
    benchmark::DoNotOptimize(sum);
    state.SetItemsProcessed(int64_t(state.iterations() * kNames));
    Teardown(state);
}

void OursAll(benchmark::State& state)
{
    Setup(state);
    uint64_t sum = 0;
    // Local to the function, so each thread has its own mask to be written to.
    uint8 mask[8];
    for (auto _ : state)
        for (uint32 at : g_Map.offsets) {
            uint32 count = 0;
            sum += g_Map.map->Reader().ReadStringAllLanguages(at, qortest::StringTileReader::Tile(), count, mask, kPerThread,
                                                              DBReader::eMapDataStrings)[0] + count;
        }
    benchmark::DoNotOptimize(sum);
    state.SetItemsProcessed(int64_t(state.iterations() * kNames));
    Teardown(state);
}

void OursAuto(benchmark::State& state)
{
    Setup(state);
    uint64_t sum = 0;
    for (auto _ : state)
        for (uint32 at : g_Map.offsets) {
            bool matched = false;
            int32 id = 0;
            const char16_t* text = g_Map.map->Reader().ReadStringAutoLang(at, qortest::StringTileReader::Tile(), u"rue", 0, matched,
                                                                          id, kPerThread, DBReader::eMapDataStrings, nullptr);
            // The text may be null, in which case only the id is added.
            sum += (text ? text[0] : 0) + id;
        }
    benchmark::DoNotOptimize(sum);
    state.SetItemsProcessed(int64_t(state.iterations() * kNames));
    Teardown(state);
}

// The peer: the fields of each message read by protozero, the wanted ones made UTF-16.
template <int kMode> void Peer(benchmark::State& state)
{
    const TNames& names = Names();
    const QString query = QStringLiteral("rue");
    uint64_t sum = 0;
    for (auto _ : state)
        for (const std::string& message : names.messages) {
            protozero::pbf_reader reader(message);
            while (reader.next()) {
                // The value must be taken before the tag test: protozero needs each field read or
                // skipped before the next call of next(). The view points into the message, so a
                // skipped field costs no copy.
                const protozero::data_view v = reader.get_view();
                if (kMode == 0 && reader.tag() != 2)
                    continue;
                const QString text = QString::fromUtf8(v.data(), int(v.size()));
                sum += text.size();
                // Matches the query at the start of the text or after a space, ignoring case: "Rue
                // HauptRing" counts, while "rue" inside a word does not.
                if (kMode == 2)
                    sum += text.startsWith(query, Qt::CaseInsensitive) || text.contains(QLatin1Char(' ') + query, Qt::CaseInsensitive);
            }
        }
    benchmark::DoNotOptimize(sum);
    state.SetItemsProcessed(int64_t(state.iterations() * kNames));
}

void RegisterAll()
{
    // Builds the names while there is still one thread, and keeps that work out of the first peer
    // run.
    Names();
    for (int threads : {1, 4, 8}) {
        const std::string t = "/threads:" + std::to_string(threads);
        // Items are summed over the threads and divided by real time, so the rate is the
        // throughput of all threads together.
        benchmark::RegisterBenchmark(("Single/peer" + t).c_str(), Peer<0>)->Threads(threads)->UseRealTime();
        benchmark::RegisterBenchmark(("Single/dbreader" + t).c_str(), OursSingle)->Threads(threads)->UseRealTime();
        benchmark::RegisterBenchmark(("AllEntries/peer" + t).c_str(), Peer<1>)->Threads(threads)->UseRealTime();
        benchmark::RegisterBenchmark(("AllEntries/dbreader" + t).c_str(), OursAll)->Threads(threads)->UseRealTime();
        benchmark::RegisterBenchmark(("AutoLang/peer" + t).c_str(), Peer<2>)->Threads(threads)->UseRealTime();
        benchmark::RegisterBenchmark(("AutoLang/dbreader" + t).c_str(), OursAuto)->Threads(threads)->UseRealTime();
    }
}

} // namespace

int main(int argc, char** argv)
{
    return qorbench::RunWithPlatform(argc, argv, "peer", "dbreader", RegisterAll, true);
}
