#pragma once
// Preview URLs of online overlay items: a URL template whose placeholders are filled with an
// item's data and the engine's current settings (language, units, density, colours, version).
#include <API/Geometry.h>
#include <Platform/STL/shared_ptr.h>
#include <Platform/STL/stl_bind.h>
#include <Platform/STL/stl_vector.h>
#include <Platform/STL/stl_pair.h>
#include <Platform/Strings/DString.h>
#include <Platform/Types.h>

// The values of the placeholders that come from the settings. Each getter answers its field's
// characters, valid while the object lives and until the same getter runs again.
class CPreviewUrlParameters {
public:
    // Computed once per object: variant, version, densities, intent, 24-hour notation. The
    // language codes, unit system, colour scheme and map language follow the settings of the call.
    const char16_t* GetApplicationVariant();
    const char16_t* GetLanguageCode();
    const char16_t* GetScriptCode();
    const char16_t* GetRegionCode();
    const char16_t* GetUnitSystem();
    const char16_t* GetSdkVersion();
    const char16_t* GetDpiX();
    const char16_t* GetDpiY();
    const char16_t* GetColorScheme();
    const char16_t* GetMapLanguage();
    const char16_t* GetIntent();
    const char16_t* Use24HourNotation();
    // The three language fields from the SDK's current language; empty without one.
    void PopulateLanguageInfo();

private:
    pz::StringW m_ApplicationVariant;
    pz::StringW m_LanguageCode;
    pz::StringW m_ScriptCode;
    pz::StringW m_RegionCode;
    pz::StringW m_UnitSystem;
    pz::StringW m_ColorScheme;
    pz::StringW m_SdkVersion;
    pz::StringW m_MapLanguage;
    pz::StringW m_Intent;
    pz::StringW m_DpiX;
    pz::StringW m_DpiY;
    pz::StringW m_Use24Hour;
};

class CUrlTemplate {
public:
    // Stores the UTF-8 text as the template; false when it could not be stored.
    bool Set(const pz::StringA& text);
    pz::StringW GetUrlString() const { return m_Template; }

    // The three forms differ in their placeholders (provider "%%XQ_...%%", item and position
    // "%%Q47_...%%"). False, out untouched, when a number of the form cannot be formatted.
    bool PrepareUrl(pz::StringW& out, uint32 providerId, uint32 paramId, const pz::StringW& description,
                    const qor::SizeType<int>& size) const;
    bool PrepareUrl(pz::StringW& out, uint64 itemId, const pz::StringW& label, const qor::SizeType<int>& size) const;
    bool PrepareUrl(pz::StringW& out, double latitude, double longitude, const qor::SizeType<int>& size) const;

private:
    pz::StringW m_Template;
};

// The placeholder text and the source of its value, in the order of substitution.
using TUrlPlaceholders = pz::vector<pz::pair<pz::StringW, pz::procedure<const char16_t*>>>;

// out := templateText with the first occurrence of each placeholder, in order, replaced by its
// value percent-encoded as UTF-8; a value that cannot be encoded leaves its placeholder. True.
bool CreateUrl(pz::StringW& out, TUrlPlaceholders& pairs, const pz::StringW& templateText);
