#pragma once
// The country data resource: per-country records (flag, names, codes) in one selected language,
// reached through one shared instance that a create callback supplies.
//
// Until the resource's reader lands nothing is loaded: an instance cannot be created, no country
// is found and flags are empty icons.
#include <DBTools/FixedSizeIso.h>
#include <Platform/Graphics/Icon.h>
#include <Platform/STL/shared_ptr.h>
#include <Platform/STL/stl_bind.h>
#include <Platform/Strings/DString.h>
#include <Platform/Strings/LanguageCode.h>

class CCountryData {
public:
    // Whether the country was found.
    bool IsValid() const { return false; }
    pz::Icon GetFlag() const { return pz::Icon(); }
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

    CCountryData GetCountryDataByIso3Code(const TFixedSizeIso<3>& code) const;
    // The flag of unknown countries.
    pz::Icon GetDefaultFlag() const { return pz::Icon(); }
    // Country names and texts from now on in that language.
    virtual void SelectLanguage(const pz::TLanguageCode& language);
};
