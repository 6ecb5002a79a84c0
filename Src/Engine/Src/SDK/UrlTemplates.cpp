#include <Engine/SDK/UrlTemplate.h>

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

// The placeholders that every form shares, with its prefix: "%%XQ_" or "%%Q47_".
struct TPlaceholders {
    TUrlPlaceholders pairs;
    const char* prefix;

    void Add(const char* name, const pz::procedure<const char16_t*>& value)
    {
        pz::StringA text;
        // A name without the leading "%%" is the 24-hour placeholder, written bare.
        if (name[0] == '!')
            text = pz::StringA::FormatString("%s%s", prefix + 2, name + 1);
        else
            text = pz::StringA::FormatString("%s%s%%%%", prefix, name);
        pairs.push_back(pz::make_pair(pz::StringW(text), value));
    }
    void AddText(const char* name, const pz::StringW* value)
    {
        Add(name, [value] { return Text(*value); });
    }
    void AddSettingsHead(CPreviewUrlParameters* p)
    {
        Add("APP_VAR", [p] { return p->GetApplicationVariant(); });
        Add("LANG_CODE", [p] { return p->GetLanguageCode(); });
        Add("SCRIPT_CODE", [p] { return p->GetScriptCode(); });
        Add("REGION_CODE", [p] { return p->GetRegionCode(); });
        Add("UNIT_SYSTEM", [p] { return p->GetUnitSystem(); });
        Add("SDK_VER", [p] { return p->GetSdkVersion(); });
        Add("DPI_X", [p] { return p->GetDpiX(); });
        Add("DPI_Y", [p] { return p->GetDpiY(); });
    }
    void AddSettingsTail(CPreviewUrlParameters* p, bool intent, const pz::StringW* width, const pz::StringW* height)
    {
        Add("COLOR_SCHEME", [p] { return p->GetColorScheme(); });
        Add("MAP_LANGUAGE", [p] { return p->GetMapLanguage(); });
        if (intent)
            Add("INTENT", [p] { return p->GetIntent(); });
        Add("!USE24HOUR", [p] { return p->Use24HourNotation(); });
        AddText("WINDOW_WIDTH", width);
        AddText("WINDOW_HEIGHT", height);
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
    qorImpl::CSdkSettings* settings = qorImpl::SDK::GetSettings();
    qor::ILanguage* language = nullptr;
    if (!settings || settings->GetLanguage(language) != 0 || !language)
        return;
    m_LanguageCode = pz::StringW(language->GetLanguageCode().GetData());
    m_ScriptCode = pz::StringW(language->GetScriptCode().GetData());
    m_RegionCode = pz::StringW(language->GetRegionCode().GetData());
    language->Release();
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
    TPlaceholders list{{}, "%%XQ_"};
    list.AddSettingsHead(&parameters);
    list.AddSettingsTail(&parameters, true, &width, &height);
    list.AddText("PROVIDER_ID", &provider);
    list.AddText("PARAM_ID", &param);
    list.AddText("DESCRIPTION", &description);
    return CreateUrl(out, list.pairs, m_Template);
}

bool CUrlTemplate::PrepareUrl(pz::StringW& out, uint64 itemId, const pz::StringW& label,
                              const qor::SizeType<int>& size) const
{
    pz::StringW id, width, height;
    if (!FormatInto(id, "%lld", static_cast<long long>(itemId)) || !FormatSize(size, width, height))
        return false;
    CPreviewUrlParameters parameters;
    TPlaceholders list{{}, "%%Q47_"};
    list.AddSettingsHead(&parameters);
    list.AddText("ITEM_ID", &id);
    list.AddText("ITEM_LABEL", &label);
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
    TPlaceholders list{{}, "%%Q47_"};
    list.AddSettingsHead(&parameters);
    list.AddText("LATITUDE", &lat);
    list.AddText("LONGITUDE", &lon);
    list.AddSettingsTail(&parameters, false, &width, &height);
    return CreateUrl(out, list.pairs, m_Template);
}
