#pragma once
// The country data resource: per-country records (flag, names, codes) in one selected language,
// reached through one shared instance that a create callback supplies.
//
// Until the resource's reader lands nothing is loaded: an instance cannot be created, no country
// is found, names are empty and flags are empty icons.
#include <DBTools/FixedSizeIso.h>
#include <Platform/Graphics/Icon.h>
#include <Platform/STL/shared_ptr.h>
#include <Platform/STL/stl_bind.h>
#include <Platform/Strings/DString.h>
#include <Platform/Strings/LanguageCode.h>

// The name translations of one country as search tokens: UTF-8 words separated by spaces.
class CountryNameTranslationsTokens : public pzAlloc {
public:
    explicit CountryNameTranslationsTokens(const pz::StringA& tokens) : m_Tokens(tokens) {}
    virtual ~CountryNameTranslationsTokens() = default;
    // Whether text, as UTF-8, occurs in the tokens at their start or right after a space; an
    // empty text matches.
    virtual bool CheckPartialMatch(const pz::StringW& text) const;
    const pz::StringA& GetTokens() const { return m_Tokens; }

private:
    pz::StringA m_Tokens;
};

class CCountryData {
public:
    CCountryData() = default;
    // A country found, with its flag.
    explicit CCountryData(const pz::Icon& flag) : m_bValid(true), m_Flag(flag) {}
    // A country found, with its code and its name tokens (shared with the resource).
    CCountryData(const TFixedSizeIso<3>& iso, const pz::shared_ptr<CountryNameTranslationsTokens>& tokens,
                 const pz::Icon& flag = pz::Icon())
        : m_bValid(true), m_Flag(flag), m_Iso(iso), m_pTokens(tokens)
    {
    }
    // Whether the country was found.
    bool IsValid() const { return m_bValid; }
    pz::Icon GetFlag() const { return m_Flag; }
    const TFixedSizeIso<3>& GetIso() const { return m_Iso; }
    // Empty when the resource has none for the country.
    const pz::shared_ptr<CountryNameTranslationsTokens>& GetNameTokens() const { return m_pTokens; }

private:
    bool m_bValid = false;
    pz::Icon m_Flag;
    TFixedSizeIso<3> m_Iso;
    pz::shared_ptr<CountryNameTranslationsTokens> m_pTokens;
};

class CCountryDataResource : public pzAlloc {
public:
    using TCreateCallback = pz::function<pz::shared_ptr<CCountryDataResource>>;

    virtual ~CCountryDataResource() = default;

    // The resource of the file in the language; empty on failure.
    static pz::shared_ptr<CCountryDataResource> CreateInstance(const pz::StringW& path,
                                                               const pz::TLanguageCode& language, bool);
    // The shared instance from the create callback; empty without one.
    static pz::shared_ptr<CCountryDataResource> GetInstance();
    static void SetCreateCallback(const TCreateCallback& callback);
    static void RemoveCreateCallback();

    virtual CCountryData GetCountryDataByIso3Code(const TFixedSizeIso<3>& code) const;
    // The UTF-8 name of the country in the resource's language; empty for a country not known.
    virtual pz::StringA LoadCountryName(const TFixedSizeIso<3>& code) const;
    // The flag of unknown countries.
    virtual pz::Icon GetDefaultFlag() const { return pz::Icon(); }
    // Country names and texts from now on in that language.
    virtual void SelectLanguage(const pz::TLanguageCode& language);
};
