// Language matching of the SDK settings against ICU's LocaleMatcher on the same 200 supported
// and 64 desired locales (ISO 639/3166 three-letter tags for ours, the ICU locales themselves for
// the peer); and the best voices for a language over 1000 store voices against the same work
// done with std containers and std::stable_sort. Items are matches (one desired locale, or one
// ranked voice list).
#include "support/BenchMain.h"
#include "support/FakeSdk.h"
#include "support/FakeSdkServices.h"
#include <Engine/ApiImpl/ContentStoreImpl.h>
#include <Engine/ApiImpl/LocalizationImpl.h>
#include <Engine/ApiImpl/SdkSettingsImpl.h>
#include <Engine/SDK/SDKInternal.h>

#include <algorithm>
#include <benchmark/benchmark.h>
#include <memory>
#include <string>
#include <unicode/localematcher.h>
#include <unicode/locid.h>
#include <vector>

namespace {

// A translations resource that offers the languages it is given.
class OfferedLocalization : public qorImpl::CLocalization {
public:
    void Offer(const pz::TLanguageCode& code, const char* name) { m_Languages.push_back({code, pz::StringW(name)}); }
    bool GetResPath(pz::StringW& path) override { return path.SetString(u"Translations.proto"); }
};

class ItemsStore : public qorImpl::CContentStore {
public:
    int GetLocalContentList(int, qor::IList<qor::IContentStoreItem>& out) override
    {
        for (const qorImpl::CContentStoreItem& item : m_Items)
            out.AppendItem(item);
        return 0;
    }
    std::vector<qorImpl::CContentStoreItem> m_Items;
};

// One voice bundle as the content store describes it, for building the store's items.
class VoiceItem : public qor::IContentStoreItem {
public:
    VoiceItem(const pz::TLanguageCode& code, const std::string& name) : m_Language(code), m_Name(name.c_str(), -1)
    {
        m_File.Assign((name + ".vb").c_str(), -1);
    }
    int Assign(const qor::IContentStoreItem&) override { return -4; }
    void Release() override {}
    bool IsCompleted() const override { return true; }
    const qor::IString& GetName() const override { return m_Name; }
    const qor::IString& GetFileName() const override { return m_File; }
    const qor::ILanguage& GetLanguage() const override { return m_Language; }
    uint64_t GetId() const override { return 1; }
    qorImpl::CLanguage m_Language;
    qorImpl::CString m_Name, m_File;
};

struct TFixture {
    qortest::ScopedFakeSdk sdk;
    qortest::ScopedRegistry registry;
    OfferedLocalization ui, speech;
    std::unique_ptr<qorImpl::CSdkSettings> settings;
    // The same locales on both sides: ours as three-letter codes, ICU's as its locales.
    std::vector<icu::Locale> supported, desired;
    std::vector<std::pair<qorImpl::CString, qorImpl::CString>> desiredCodes;
    std::unique_ptr<icu::LocaleMatcher> matcher;
    ItemsStore* store = nullptr;
};

TFixture* g_Fixture = nullptr;

void BuildFixture(const benchmark::State&)
{
    TFixture* f = new TFixture();
    f->registry.Lend(f->registry.m_pLocalization, &f->ui);
    f->registry.Lend(f->registry.m_pTTSLocalization, &f->speech);
    int32_t count = 0;
    const icu::Locale* available = icu::Locale::getAvailableLocales(count);
    for (int32_t i = 0; i < count && f->supported.size() < 200; ++i) {
        const icu::Locale& locale = available[i];
        if (!*locale.getCountry() || !*locale.getISO3Language() || !*locale.getISO3Country() || *locale.getVariant())
            continue;
        const std::string tag = std::string(locale.getISO3Language()) + "-" + locale.getISO3Country();
        const pz::TLanguageCode code(tag.c_str(), pz::TLanguageCode::eNormalizeDefault);
        if (!code.m_Language)
            continue;
        f->ui.Offer(code, tag.c_str());
        f->supported.push_back(locale);
    }
    // Every third supported language asked for without its region, the others with a region of
    // their own: exact, region-only and language-only matches.
    for (size_t i = 0; f->desired.size() < 64 && i < f->supported.size(); i += 3) {
        const icu::Locale& s = f->supported[i];
        const bool withRegion = (i / 3) % 2 == 0;
        f->desired.push_back(withRegion ? s : icu::Locale(s.getLanguage()));
        f->desiredCodes.emplace_back(qorImpl::CString(s.getISO3Language(), -1),
                                     qorImpl::CString(withRegion ? s.getISO3Country() : "", -1));
    }
    UErrorCode status = U_ZERO_ERROR;
    icu::LocaleMatcher::Builder builder;
    builder.setSupportedLocales(f->supported.begin(), f->supported.end());
    f->matcher.reset(new icu::LocaleMatcher(builder.build(status)));

    f->store = new ItemsStore();
    f->registry.m_pContentStore.reset(f->store);
    const char* voiceTags[] = {"deu-DEU", "deu-AUT", "deu-CHE", "eng-USA", "eng-GBR", "eng-AUS", "fra-FRA", "fra-CAN",
                               "ita-ITA", "spa-ESP", "spa-MEX", "nld-NLD", "pol-POL", "por-BRA", "swe-SWE"};
    for (int i = 0; i < 1000; ++i) {
        const pz::TLanguageCode code(voiceTags[i % 15], pz::TLanguageCode::eNormalizeDefault);
        qorImpl::CContentStoreItem item;
        item.Assign(VoiceItem(code, "voice" + std::to_string(i)));
        f->store->m_Items.push_back(item);
    }
    f->settings.reset(new qorImpl::CSdkSettings());
    f->registry.Lend(f->registry.m_pSettings, f->settings.get());
    g_Fixture = f;
}

// Everything the fixture made goes before the platform does.
void FreeFixture(const benchmark::State&)
{
    sdk_internal::TCollection::Set(nullptr);
    delete g_Fixture;
    g_Fixture = nullptr;
}

void MatchLanguageOurs(benchmark::State& state)
{
    TFixture& f = *g_Fixture;
    const qorImpl::CString none;
    for (auto _ : state) {
        for (const auto& codes : f.desiredCodes) {
            qor::ILanguage* out = nullptr;
            f.settings->GetBestLanguageMatch(out, codes.first, codes.second, none, 0);
            benchmark::DoNotOptimize(out);
            out->Release();
        }
    }
    state.SetItemsProcessed(state.iterations() * static_cast<int64_t>(f.desiredCodes.size()));
}

void MatchLanguageIcu(benchmark::State& state)
{
    TFixture& f = *g_Fixture;
    for (auto _ : state) {
        for (const icu::Locale& desired : f.desired) {
            UErrorCode status = U_ZERO_ERROR;
            const icu::Locale* best = f.matcher->getBestMatch(desired, status);
            benchmark::DoNotOptimize(best);
        }
    }
    state.SetItemsProcessed(state.iterations() * static_cast<int64_t>(f.desired.size()));
}

void BestVoicesOurs(benchmark::State& state)
{
    TFixture& f = *g_Fixture;
    const qorImpl::CString language("deu", -1), country("", -1);
    for (auto _ : state) {
        qor::IList<qor::IVoice>* out = nullptr;
        f.settings->GetBestVoiceMatch(out, language, country);
        benchmark::DoNotOptimize(out);
        out->Release();
    }
    state.SetItemsProcessed(state.iterations());
}

// The same steps with std containers: copy the store's voices, score them, keep those above 3,
// order by cost (stable), copy the kept ones out.
struct TStdVoice {
    std::u16string name, file;
    pz::TLanguageCode code;
};

void BestVoicesStd(benchmark::State& state)
{
    TFixture& f = *g_Fixture;
    pz::TLanguageCode request(u"deu", u"", nullptr, 0);
    request.m_Region = request.m_Script = request.m_Variant = 0;
    for (auto _ : state) {
        std::vector<TStdVoice> voices;
        for (const qorImpl::CContentStoreItem& item : f.store->m_Items) {
            const qor::ILanguage& l = item.GetLanguage();
            pz::TLanguageCode code(l.GetLanguageCode().GetData(), l.GetRegionCode().GetData(), nullptr, 0);
            voices.push_back({std::u16string(item.GetName().GetData()), std::u16string(item.GetFileName().GetData()), code});
        }
        std::vector<std::pair<int, const TStdVoice*>> kept;
        for (const TStdVoice& v : voices) {
            const int cost = request.MatchCostISO(v.code);
            if (cost > 3)
                kept.push_back({cost, &v});
        }
        std::stable_sort(kept.begin(), kept.end(), [](const auto& a, const auto& b) { return a.first > b.first; });
        std::vector<TStdVoice> out;
        for (const auto& k : kept)
            out.push_back(*k.second);
        benchmark::DoNotOptimize(out.data());
    }
    state.SetItemsProcessed(state.iterations());
}

} // namespace

int main(int argc, char** argv)
{
    return qorbench::RunWithPlatform(argc, argv, "peer", "ours", [] {
        // The fixture is made for each run and freed after it, while the platform is up.
        const auto add = [](const char* name, void (*run)(benchmark::State&)) {
            benchmark::RegisterBenchmark(name, run)->UseRealTime()->Setup(BuildFixture)->Teardown(FreeFixture);
        };
        add("language_match_200/peer", &MatchLanguageIcu);
        add("language_match_200/ours", &MatchLanguageOurs);
        add("best_voices_1000/peer", &BestVoicesStd);
        add("best_voices_1000/ours", &BestVoicesOurs);
    });
}
