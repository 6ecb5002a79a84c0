#include <API/LocalizationManager.h>
#include <DBTools/CountryData.h>
#include <DBTools/ProtoStrings.h>
#include <Engine/ApiImpl/ContentStoreImpl.h>
#include <Engine/ApiImpl/GenericCategoriesMapping.h>
#include <Engine/ApiImpl/ListImpl.h>
#include <Engine/ApiImpl/MapViewImpl.h>
#include <Engine/ApiImpl/NavigationServiceImpl.h>
#include <Engine/ApiImpl/OverlayServiceImpl.h>
#include <Engine/ApiImpl/SDKImpl.h>
#include <Engine/ApiImpl/SdkSettingsImpl.h>
#include <Engine/ApiImpl/TrafficImpl.h>
#include <Engine/ApiImpl/WeatherServiceImpl.h>
#include <Engine/SDK/SDKInternal.h>
#include <Sphere/MapSchemeResource.h>

#include <memory>
#include <new>

namespace qorImpl {

namespace sdk_languages_detail {

using TLanguageList = CObjListImpl<qor::ILanguage, CLanguage, qor::Language>;

// The language table of a localization; null without one (or one that reads no resource).
const CProtoStrings::TLanguages* LanguageTable(qor::ILocalizationManager* localization)
{
    const CProtoStrings* strings = dynamic_cast<const CProtoStrings*>(localization);
    return strings ? &strings->GetLanguages() : nullptr;
}

bool SameText(const pz::StringW& a, const qor::IString& b)
{
    const int length = b.GetLength();
    if (static_cast<int>(a.GetLength()) != length)
        return false;
    const char16_t* x = a.GetString();
    const char16_t* y = b.GetData();
    for (int i = 0; i < length; ++i)
        if (x[i] != y[i])
            return false;
    return true;
}

// The empty code as normalisation leaves it: the code of no language.
pz::TLanguageCode NoLanguage()
{
    pz::TLanguageCode code;
    code.NormalizeLanguage(pz::TLanguageCode::eNormalizeDefault);
    return code;
}

} // namespace sdk_languages_detail

int CSdkSettings::GetLanguage(qor::ILanguage*& out) const
{
    out = new CLanguage(SDK::GetUILanguage());
    return out ? 0 : -14;
}

int CSdkSettings::GetBestLanguageMatch(qor::ILanguage*& out, const qor::IString& languageCode,
                                       const qor::IString& regionCode, const qor::IString& scriptCode, int variant)
{
    const int region = regionCode.GetLength();
    const int script = scriptCode.GetLength();
    if (languageCode.GetLength() != 3 || (region != 0 && region != 3) || (script != 0 && script != 4))
        return -15;
    out = nullptr;
    const pz::TLanguageCode request(languageCode.GetData(), regionCode.GetData(), scriptCode.GetData(), variant);
    const CProtoStrings::TLanguages* table = sdk_languages_detail::LanguageTable(SDK::GetLocalization());
    if (!table || table->empty())
        return -36;
    // The first of the highest cost wins; with no positive cost, the resource's first language.
    const CProtoStrings::TLanguageInfo* chosen = &table->front();
    int best = 0;
    for (const CProtoStrings::TLanguageInfo& entry : *table) {
        const int cost = request.MatchCostISO(entry.code);
        if (cost > best) {
            best = cost;
            chosen = &entry;
            // No later entry can score strictly higher.
            if (best == pz::TLanguageCode::kMaxMatchCost)
                break;
        }
    }
    out = new CLanguage(chosen->code);
    return out ? 0 : -14;
}

int CSdkSettings::GetLanguageList(qor::IList<qor::ILanguage>*& out)
{
    sdk_languages_detail::TLanguageList* list = new sdk_languages_detail::TLanguageList();
    out = list;
    if (!list)
        return -14;
    if (const CProtoStrings::TLanguages* table = sdk_languages_detail::LanguageTable(SDK::GetLocalization()))
        for (const CProtoStrings::TLanguageInfo& entry : *table)
            list->AppendItem(CLanguage(entry.code));
    return 0;
}

int CSdkSettings::SetLanguage(const qor::IString& nativeName)
{
    if (m_LanguageName.CompareCaseSensitive(nativeName) == 0)
        return -5;
    qor::ILocalizationManager* localization = SDK::GetLocalization();
    const CProtoStrings::TLanguages* table = sdk_languages_detail::LanguageTable(localization);
    if (!table)
        return -11;
    for (const CProtoStrings::TLanguageInfo& entry : *table) {
        if (!sdk_languages_detail::SameText(entry.name, nativeName))
            continue;
        // The entry's code, copied: selecting may reread the table.
        const pz::TLanguageCode code = entry.code;
        if (!dynamic_cast<CProtoStrings*>(localization)->SetCurrentLanguage(code))
            return -11;
        // The registry keeps the interface language the localization now has.
        if (sdk_internal::TCollection* registry = sdk_internal::TCollection::Get())
            registry->m_UILanguage = code;
        m_LanguageName.Assign(nativeName);
        ResetLanguageSettings(code);
        return 0;
    }
    return -11;
}

void CSdkSettings::SetMapLanguage(qor::EMapLanguage mode)
{
    if (mode == m_MapLanguage)
        return;
    m_MapLanguage = mode;
    if (mode != qor::EAutomaticLanguage) {
        // qaa alone: labels in each place's own language (normalisation keeps qaa as it is).
        m_MapLanguageCode = pz::TLanguageCode();
        m_MapLanguageCode.m_Language = 'q' | 'a' << 8 | 'a' << 16;
    } else {
        m_MapLanguageCode = SDK::GetUILanguage();
    }
    ResetLanguageSettings(sdk_languages_detail::NoLanguage());
}

void CSdkSettings::SetStartupLanguage(const pz::TLanguageCode& code)
{
    // Short of memory there is no name to give: the language is kept without one.
    const std::unique_ptr<CString> name(CLanguage::GetLanguageName(code));
    if (name)
        m_LanguageName.Assign(*name);
    else
        m_LanguageName.Assign(u"", 0);
    m_MapLanguageCode = code;
}

void CSdkSettings::ResetLanguageSettings(const pz::TLanguageCode& code)
{
    if (code.m_Language != 0) {
        if (CTraffic* traffic = SDK::GetTraffic())
            traffic->LanguageChanged();
        if (m_MapLanguage == qor::EAutomaticLanguage)
            m_MapLanguageCode = code;
        if (const pz::shared_ptr<mapcustomization::CMapSchemeResource> scheme = SDK::GetMapScheme())
            scheme->SelectLanguage(code);
        if (const pz::shared_ptr<CCountryDataResource> countries = SDK::GetCountryDataResource())
            countries->SelectLanguage(code);
        // Not made for this: a store that does not exist has nothing to translate.
        if (CContentStore* store = SDK::GetContentStore(false))
            store->Retranslate();
        if (CGenericCategoriesMapping* categories = SDK::GetGenericCategories()) {
            categories->Reset();
            categories->Init();
        }
        if (weather::CService* weather = SDK::GetExistingWeather())
            weather->LanguageChanged();
        CTrafficParamsEx::Instance().LanguageChanged();
        LoadVoiceList(true);
        if (COverlayService* overlays = SDK::GetOverlayService())
            overlays->LanguageChanged();
    }
    CNavigationService::UpdateWaypointsDrawing();
    CMapView::LanguageChanged();
}

} // namespace qorImpl
