#include <Engine/SDK/UrlTemplate.h>

#include <Engine/ApiImpl/LanguageImpl.h>
#include <Engine/ApiImpl/MapViewImpl.h>
#include <Engine/ApiImpl/SDKImpl.h>
#include <Engine/ApiImpl/ScreenImpl.h>
#include <Engine/ApiImpl/SdkSettingsImpl.h>
#include <API/Language.h>
#include <API/String.h>
#include <Platform/Strings/LanguageCode.h>
#include <Platform/Utils/AppVariant.h>
#include <Platform/Utils/System.h>

namespace {

// A density for previews when no screen tells its own.
constexpr int kDefaultDpi = 96;

// printf-style into out as UTF-16; false, out untouched, when nothing could be produced.
template <class... A> bool FormatInto(pz::StringW& out, const char* format, A... args)
{
    pz::StringA text;
    if (!text.Format_(format, args...))
        return false;
    out = pz::StringW(text);
    return !out.IsEmpty();
}

const char16_t* Text(const pz::StringW& field) { return field.IsEmpty() ? u"" : field.GetString(); }

// Fills field once per object: the value cannot change while the process runs.
template <class F> const char16_t* Once(pz::StringW& field, F fill)
{
    if (field.IsEmpty())
        fill(field);
    return Text(field);
}

// The placeholders that the forms share: the provider form's, then the item and position forms'.
enum TForm { eProviderForm = 0, eItemForm = 1 };
const char16_t* const kAppVar[] = {u"%%XQ_APP_VAR%%", u"%%Q47_APP_VAR%%"};
const char16_t* const kLangCode[] = {u"%%XQ_LANG_CODE%%", u"%%Q47_LANG_CODE%%"};
const char16_t* const kScriptCode[] = {u"%%XQ_SCRIPT_CODE%%", u"%%Q47_SCRIPT_CODE%%"};
const char16_t* const kRegionCode[] = {u"%%XQ_REGION_CODE%%", u"%%Q47_REGION_CODE%%"};
const char16_t* const kUnitSystem[] = {u"%%XQ_UNIT_SYSTEM%%", u"%%Q47_UNIT_SYSTEM%%"};
const char16_t* const kSdkVer[] = {u"%%XQ_SDK_VER%%", u"%%Q47_SDK_VER%%"};
const char16_t* const kDpiX[] = {u"%%XQ_DPI_X%%", u"%%Q47_DPI_X%%"};
const char16_t* const kDpiY[] = {u"%%XQ_DPI_Y%%", u"%%Q47_DPI_Y%%"};
const char16_t* const kColorScheme[] = {u"%%XQ_COLOR_SCHEME%%", u"%%Q47_COLOR_SCHEME%%"};
const char16_t* const kMapLanguage[] = {u"%%XQ_MAP_LANGUAGE%%", u"%%Q47_MAP_LANGUAGE%%"};
const char16_t* const kIntent[] = {u"%%XQ_INTENT%%", u"%%Q47_INTENT%%"};
// Bare, without percent signs: the templates in use write it so.
const char16_t* const kUse24Hour[] = {u"XQ_USE24HOUR", u"Q47_USE24HOUR"};
const char16_t* const kWindowWidth[] = {u"%%XQ_WINDOW_WIDTH%%", u"%%Q47_WINDOW_WIDTH%%"};
const char16_t* const kWindowHeight[] = {u"%%XQ_WINDOW_HEIGHT%%", u"%%Q47_WINDOW_HEIGHT%%"};

struct TPlaceholders {
    TUrlPlaceholders pairs;
    TForm form;

    void Add(const char16_t* placeholder, const pz::procedure<const char16_t*>& value)
    {
        pairs.push_back(pz::make_pair(pz::StringW(placeholder), value));
    }
    void AddText(const char16_t* placeholder, const pz::StringW* value)
    {
        Add(placeholder, [value] { return Text(*value); });
    }
    void AddSettingsHead(CPreviewUrlParameters* p)
    {
        pairs.reserve(17);
        Add(kAppVar[form], [p] { return p->GetApplicationVariant(); });
        Add(kLangCode[form], [p] { return p->GetLanguageCode(); });
        Add(kScriptCode[form], [p] { return p->GetScriptCode(); });
        Add(kRegionCode[form], [p] { return p->GetRegionCode(); });
        Add(kUnitSystem[form], [p] { return p->GetUnitSystem(); });
        Add(kSdkVer[form], [p] { return p->GetSdkVersion(); });
        Add(kDpiX[form], [p] { return p->GetDpiX(); });
        Add(kDpiY[form], [p] { return p->GetDpiY(); });
    }
    void AddSettingsTail(CPreviewUrlParameters* p, bool intent, const pz::StringW* width, const pz::StringW* height)
    {
        Add(kColorScheme[form], [p] { return p->GetColorScheme(); });
        Add(kMapLanguage[form], [p] { return p->GetMapLanguage(); });
        if (intent)
            Add(kIntent[form], [p] { return p->GetIntent(); });
        Add(kUse24Hour[form], [p] { return p->Use24HourNotation(); });
        AddText(kWindowWidth[form], width);
        AddText(kWindowHeight[form], height);
    }
};

bool FormatSize(const qor::SizeType<int>& size, pz::StringW& width, pz::StringW& height)
{
    return FormatInto(width, "%d", size.width) && FormatInto(height, "%d", size.height);
}

} // namespace

// ---- CPreviewUrlParameters ----------------------------------------------------------------------

const char16_t* CPreviewUrlParameters::GetApplicationVariant()
{
    return Once(m_ApplicationVariant, [](pz::StringW& f) {
        FormatInto(f, "%d", static_cast<int32>(pz::TAppVariant::GetCompatibleAppVariant()));
    });
}

void CPreviewUrlParameters::PopulateLanguageInfo()
{
    m_LanguageCode = pz::StringW();
    m_ScriptCode = pz::StringW();
    m_RegionCode = pz::StringW();
    if (!qorImpl::SDK::GetSettings())
        return;
    // The settings' current language, as their GetLanguage hands it out, but kept here.
    const qorImpl::CLanguage language(qorImpl::SDK::GetUILanguage());
    m_LanguageCode = pz::StringW(language.GetLanguageCode().GetData());
    m_ScriptCode = pz::StringW(language.GetScriptCode().GetData());
    m_RegionCode = pz::StringW(language.GetRegionCode().GetData());
}

const char16_t* CPreviewUrlParameters::GetLanguageCode()
{
    PopulateLanguageInfo();
    return Text(m_LanguageCode);
}

const char16_t* CPreviewUrlParameters::GetScriptCode()
{
    PopulateLanguageInfo();
    return Text(m_ScriptCode);
}

const char16_t* CPreviewUrlParameters::GetRegionCode()
{
    PopulateLanguageInfo();
    return Text(m_RegionCode);
}

const char16_t* CPreviewUrlParameters::GetUnitSystem()
{
    m_UnitSystem = pz::StringW();
    if (const qorImpl::CSdkSettings* settings = qorImpl::SDK::GetSettings()) {
        switch (settings->GetUnitSystem()) {
        case qor::EMetric:
            m_UnitSystem = pz::StringW(u"metric");
            break;
        case qor::EImperialUK:
            m_UnitSystem = pz::StringW(u"imperial-uk");
            break;
        case qor::EImperialUS:
            m_UnitSystem = pz::StringW(u"imperial-us");
            break;
        default:
            PZ_ASSERT(!"unknown unit system");
            break;
        }
    }
    return Text(m_UnitSystem);
}

const char16_t* CPreviewUrlParameters::GetSdkVersion()
{
    return Once(m_SdkVersion, [](pz::StringW& f) {
        FormatInto(f, "%d.%d.%s", static_cast<int>(pz::TAppVariant::GetMajorVersion()),
                   static_cast<int>(pz::TAppVariant::GetMinorVersion()), pz::TAppVariant::GetBuildRevision());
    });
}

namespace {

void FormatDpi(pz::StringW& field)
{
    const qorImpl::CScreen* screen = qorImpl::SDK::GetPrimaryScreen();
    FormatInto(field, "%d", screen ? screen->GetDPI() : kDefaultDpi);
}

} // namespace

const char16_t* CPreviewUrlParameters::GetDpiX() { return Once(m_DpiX, FormatDpi); }
const char16_t* CPreviewUrlParameters::GetDpiY() { return Once(m_DpiY, FormatDpi); }

const char16_t* CPreviewUrlParameters::GetColorScheme()
{
    const qorImpl::CMapView* view = qorImpl::SDK::GetCurrentMapView();
    m_ColorScheme = pz::StringW(view && view->IsDayStyle() ? u"D" : u"N");
    return Text(m_ColorScheme);
}

const char16_t* CPreviewUrlParameters::GetMapLanguage()
{
    const qorImpl::CSdkSettings* settings = qorImpl::SDK::GetSettings();
    m_MapLanguage = pz::StringW(settings && settings->GetMapLanguage() == qor::ENativeLanguage ? u"native" : u"automatic");
    return Text(m_MapLanguage);
}

const char16_t* CPreviewUrlParameters::GetIntent()
{
    return Once(m_Intent, [](pz::StringW& f) { f = pz::StringW(u"desktoppellucor://"); });
}

const char16_t* CPreviewUrlParameters::Use24HourNotation()
{
    return Once(m_Use24Hour, [](pz::StringW& f) { f = pz::StringW(u"1"); });
}

// ---- CUrlTemplate -------------------------------------------------------------------------------

bool CreateUrl(pz::StringW& out, TUrlPlaceholders& pairs, const pz::StringW& templateText)
{
    out = templateText;
    for (auto& pair : pairs) {
        const char16_t* value = pair.second ? pair.second() : nullptr;
        const pz::StringA utf8(pz::StringW(value ? value : u""));
        pz::StringA encoded;
        if (!pz::StringA::UrlEncode(utf8, encoded))
            continue;
        const pz::StringW replacement(encoded);
        // Only the first occurrence: a template that names a value twice keeps the second.
        out.Replace(pair.first.GetString(), replacement.IsEmpty() ? u"" : replacement.GetString(), 0);
    }
    return true;
}

bool CUrlTemplate::Set(const pz::StringA& text)
{
    m_Template = pz::StringW(text);
    return text.IsEmpty() || !m_Template.IsEmpty();
}

bool CUrlTemplate::PrepareUrl(pz::StringW& out, uint32 providerId, uint32 paramId, const pz::StringW& description,
                              const qor::SizeType<int>& size) const
{
    pz::StringW width, height, provider, param;
    if (!FormatSize(size, width, height) || !FormatInto(provider, "%u", providerId) ||
        !FormatInto(param, "%u", paramId))
        return false;
    CPreviewUrlParameters parameters;
    TPlaceholders list{{}, eProviderForm};
    list.AddSettingsHead(&parameters);
    list.AddSettingsTail(&parameters, true, &width, &height);
    list.AddText(u"%%XQ_PROVIDER_ID%%", &provider);
    list.AddText(u"%%XQ_PARAM_ID%%", &param);
    list.AddText(u"%%XQ_DESCRIPTION%%", &description);
    return CreateUrl(out, list.pairs, m_Template);
}

bool CUrlTemplate::PrepareUrl(pz::StringW& out, uint64 itemId, const pz::StringW& label,
                              const qor::SizeType<int>& size) const
{
    pz::StringW id, width, height;
    if (!FormatInto(id, "%lld", static_cast<long long>(itemId)) || !FormatSize(size, width, height))
        return false;
    CPreviewUrlParameters parameters;
    TPlaceholders list{{}, eItemForm};
    list.AddSettingsHead(&parameters);
    list.AddText(u"%%Q47_ITEM_ID%%", &id);
    list.AddText(u"%%Q47_ITEM_LABEL%%", &label);
    list.AddSettingsTail(&parameters, true, &width, &height);
    return CreateUrl(out, list.pairs, m_Template);
}

bool CUrlTemplate::PrepareUrl(pz::StringW& out, double latitude, double longitude,
                              const qor::SizeType<int>& size) const
{
    // Degrees with a decimal point whatever the interface language: English conventions.
    const pz::TLanguageCode english(u"eng", u"", u"", 0);
    pz::StringW lat, lon, width, height;
    if (!lat.FormatL_(english, u"%.6f", latitude) || !lon.FormatL_(english, u"%.6f", longitude) ||
        !FormatSize(size, width, height))
        return false;
    CPreviewUrlParameters parameters;
    TPlaceholders list{{}, eItemForm};
    list.AddSettingsHead(&parameters);
    list.AddText(u"%%Q47_LATITUDE%%", &lat);
    list.AddText(u"%%Q47_LONGITUDE%%", &lon);
    list.AddSettingsTail(&parameters, false, &width, &height);
    return CreateUrl(out, list.pairs, m_Template);
}
