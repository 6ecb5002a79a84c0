// The signpost parser: ProcessSignpostInformation over 10^5 map sign texts of 4 to 12 items, in
// both of the search's passes (the content question, then the signs with phonemes and the two
// descriptions), beside splitting the same texts on U+0007 into std::u16string items and
// reading their control words. Times are per run over all texts; the items/s counter gives the
// time per item, and the closing table the ratio. What is left of ours is mostly the records'
// own strings: every item is a CRDSign with UTF-8 text and phoneme on the heap.
//
// One run on a shared machine: split 54 ms (65 ns per item), ours 415 ms (500 ns per item),
// ratio 7.7.
#include "support/BenchMain.h"
#include "support/FakeLanguageUtils.h"
#include "support/SignpostSamples.h"

#include <DBReader/MapDBReader.h>
#include <DBTools/DBTools.h>
#include <Routing/Description/RDBuilder.h>
#include <Routing/Description/RDSigns.h>

#include <benchmark/benchmark.h>

#include <cstdint>
#include <random>
#include <string>
#include <vector>

namespace {

constexpr uint32 kTexts = 100000;

class LineFormatUtils : public qortest::FakeIsoLanguageUtils {
public:
    const char16_t* GetString(uint32) const override { return u"towards %s"; }
};

struct TCorpus {
    std::vector<std::u16string> texts, phonemes;
    // Made from the texts once, as the loader hands them over.
    std::vector<pz::StringW> wideTexts, widePhonemes;
    uint64 items = 0;
};

// Made on first use, dropped before the platform goes down.
TCorpus* g_corpus = nullptr;
LineFormatUtils* g_language = nullptr;
pz::shared_ptr<DBReader::CDBReader>* g_reader = nullptr;
pz::shared_ptr<CDBTools>* g_tools = nullptr;

const TCorpus& Corpus()
{
    if (g_corpus)
        return *g_corpus;
    g_corpus = new TCorpus;
    std::mt19937 random(11);
    static const char16_t* const kPlaces[] = {u"Hamburg", u"M\u00fcnchen", u"Flughafen", u"Zentrum", u"Nord",
                                              u"Frankfurt am Main", u"Linz", u"Ausfahrt 12"};
    for (uint32 t = 0; t < kTexts; ++t) {
        const uint32 count = 4 + random() % 9;
        std::u16string text, phonemes = u"P[deu-DEU-Latn](";
        for (uint32 i = 0; i < count; ++i) {
            const uint32 pick = random() % 10;
            const uint32 type = pick < 5 ? 1 : pick < 7 ? 2 : pick < 8 ? 3 : pick < 9 ? 7 : 6;
            std::u16string payload = type == 2 ? u"1A" + std::u16string(1, char16_t(u'1' + random() % 9))
                                               : type == 6 ? u"42" : std::u16string(kPlaces[random() % 8]);
            text += qortest::SignItem(type, payload, random() % 4, 1 + random() % 7, i % 8) + u'\u0007';
            // The spoken forms of the first three items, as the reader hands them out.
            if (i < 3)
                phonemes += (i ? u"\u0007" : u"") + std::u16string(1, char16_t(0x14 + i)) + u"fo:n";
        }
        phonemes += u")";
        g_corpus->texts.push_back(text);
        g_corpus->phonemes.push_back(phonemes);
        g_corpus->wideTexts.emplace_back(text.c_str());
        g_corpus->widePhonemes.emplace_back(phonemes.c_str());
        g_corpus->items += count;
    }
    g_language = new LineFormatUtils;
    g_reader = new pz::shared_ptr<DBReader::CDBReader>(pz::make_shared<DBReader::CDBReader>(g_language));
    g_tools = new pz::shared_ptr<CDBTools>(CDBTools::CreateInstance(DBReader::eDBAccessShared, *g_reader));
    return *g_corpus;
}

// The floor: the items as std::u16string, each control word decoded.
void RunSplit(benchmark::State& state)
{
    const TCorpus& corpus = Corpus();
    uint64 sum = 0;
    for (auto _ : state) {
        for (const std::u16string& text : corpus.texts) {
            std::vector<std::u16string> items;
            size_t start = 0;
            for (size_t i = 0; i <= text.size(); ++i) {
                if (i < text.size() && text[i] != u'\u0007')
                    continue;
                if (i > start)
                    items.emplace_back(text, start, i - start);
                start = i + 1;
            }
            for (const std::u16string& item : items) {
                const uint32 c = item[0];
                const bool layout1 = (c >> 13) == 1;
                sum += (c & 0xF) + ((c >> 4) & 3) + ((c >> 6) & 1) +
                       (layout1 ? ((c >> 7) & 0x3F) + (item.size() > 1 ? item[1] & 0xF : 0) : ((c >> 7) & 7) + ((c >> 10) & 7));
            }
        }
        benchmark::DoNotOptimize(sum);
    }
    state.SetItemsProcessed(int64_t(state.iterations() * corpus.items));
}

void RunParser(benchmark::State& state)
{
    const TCorpus& corpus = Corpus();
    CDBTools* tools = g_tools->get();
    CRDSigns signs;
    uint64 kept = 0;
    for (auto _ : state) {
        for (size_t t = 0; t < corpus.wideTexts.size(); ++t) {
            const pz::StringW& text = corpus.wideTexts[t];
            const pz::StringW& phonemes = corpus.widePhonemes[t];
            if (CRDBuilder::ProcessSignpostInformation(phonemes, text, nullptr, nullptr) &&
                CRDBuilder::ProcessSignpostInformation(phonemes, text, tools, &signs))
                kept += signs.GetSigns().size();
        }
        benchmark::DoNotOptimize(kept);
    }
    if (signs.GetDescription(true).IsEmpty())
        state.SkipWithError("the last sign has no description");
    state.SetItemsProcessed(int64_t(state.iterations() * corpus.items));
}

} // namespace

int main(int argc, char** argv)
{
    return qorbench::RunWithPlatform(argc, argv, "split", "routing", [] {
        benchmark::RegisterBenchmark("Signposts/split/100000texts", RunSplit)->Unit(benchmark::kMillisecond);
        benchmark::RegisterBenchmark("Signposts/routing/100000texts", RunParser)->Unit(benchmark::kMillisecond);
    }, false, [] {
        delete g_corpus;
        g_corpus = nullptr;
        delete g_tools;
        delete g_reader;
        delete g_language;
    });
}
