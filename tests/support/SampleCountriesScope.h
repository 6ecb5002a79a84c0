#pragma once
// The sample countries of the resource writer as the SDK's current country data.
#include "Platform/IO/FileTestUtil.h"
#include "support/CountriesResource.h"
#include <DBTools/CountryData.h>

#include <string>

namespace qortest {

// The sample countries as the current country data, in English, for the scope.
class ScopedSampleCountries {
public:
    ScopedSampleCountries()
    {
        const std::string path = m_Scratch / "Countries.proto";
        WriteCountriesFile(path, SampleCountries());
        m_pCountries = CCountryDataResource::CreateInstance(
            pz::StringW(path.c_str()), pz::TLanguageCode("eng", pz::TLanguageCode::eNormalizeResource), false);
    }
    ~ScopedSampleCountries()
    {
        CCountryDataResource::RemoveCreateCallback();
        m_pCountries.reset();
    }
    ScopedSampleCountries(const ScopedSampleCountries&) = delete;
    ScopedSampleCountries& operator=(const ScopedSampleCountries&) = delete;
    bool Loaded() const { return static_cast<bool>(m_pCountries); }

private:
    FileScratch m_Scratch;
    pz::shared_ptr<CCountryDataResource> m_pCountries;
};

} // namespace qortest
