#pragma once
// Countries with the address formats the country data carries, as the current country data for
// a scope: five formats under five codes of the installed ISO 3166 list (iso-codes), the United
// Kingdom holding the most frequent one, and the default entry "ZZZ" with a format of its own.
#include "Platform/IO/FileTestUtil.h"
#include "support/CountriesResource.h"
#include <DBTools/CountryData.h>

#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>

#include <algorithm>

#include <string>
#include <utility>
#include <vector>

namespace qortest {

struct TAddressFormatCountry {
    const char* name; // English name in the ISO list
    const char* format;
    std::string iso3, iso2; // from the list
};

// The default entry's format: the city, then the street.
constexpr char kDefaultAddressFormat[] = "<CITY>!<Street>";

// The five countries with their codes read from the list; empty when it cannot be read.
inline std::vector<TAddressFormatCountry> AddressFormatCountries()
{
    std::vector<TAddressFormatCountry> countries = {
        {"United Kingdom", "<Number>?<Street>!<SETTLEMENT>~<CITY>!<Zip Code>!<COUNTRY>", {}, {}},
        {"Germany", "<Street>?<Number>!<Zip Code>?<SETTLEMENT>~<CITY>!<COUNTRY>", {}, {}},
        {"Spain", "<Zip Code>~<Street>!<SETTLEMENT>~<CITY>!<COUNTRY>", {}, {}},
        {"United States", "<Number>?<Street>!<SETTLEMENT>~<CITY>?<State (abbreviation)>?<Zip Code>!<COUNTRY>", {}, {}},
        {"Ireland", "<Street>?<Number>!<Zip Code>?<SETTLEMENT>~<CITY>|<COUNTY>!<COUNTRY>", {}, {}},
    };
    QFile file("/usr/share/iso-codes/json/iso_3166-1.json");
    if (!file.open(QIODevice::ReadOnly))
        return {};
    const QJsonArray list = QJsonDocument::fromJson(file.readAll()).object().value("3166-1").toArray();
    for (TAddressFormatCountry& country : countries) {
        for (const QJsonValue& entry : list)
            if (entry.toObject().value("name").toString() == QString::fromUtf8(country.name)) {
                country.iso3 = entry.toObject().value("alpha_3").toString().toStdString();
                country.iso2 = entry.toObject().value("alpha_2").toString().toStdString();
            }
        if (country.iso3.size() != 3 || country.iso2.size() != 2)
            return {};
    }
    return countries;
}

// A country of the country data with its address format; without a two-letter code its first
// two letters stand for one.
struct TCountryFormat {
    std::string iso3, format, iso2;
};
using TCountryFormats = std::vector<TCountryFormat>;

// Countries of these formats, each named by its code, as the current country data while it lives.
class ScopedCountryFormats {
public:
    explicit ScopedCountryFormats(TCountryFormats formats)
    {
        // The resource keeps its records in ascending order of their codes.
        std::sort(formats.begin(), formats.end(),
                  [](const TCountryFormat& a, const TCountryFormat& b) { return a.iso3 < b.iso3; });
        resourcewriter::TCountries resource;
        resourcewriter::TCountryLanguage english{"eng", {}, {}};
        for (const TCountryFormat& format : formats) {
            resourcewriter::TCountry record;
            record.iso3 = format.iso3;
            record.iso2 = format.iso2.empty() ? format.iso3.substr(0, 2) : format.iso2;
            record.addressFormat = format.format;
            resource.countries.push_back(record);
            english.names.push_back({format.iso3, {}});
        }
        resource.languages = {english};
        const std::string path = m_Scratch / "Countries.proto";
        WriteCountriesFile(path, resource);
        m_pResource = CCountryDataResource::CreateInstance(
            pz::StringW(path.c_str()), pz::TLanguageCode("eng", pz::TLanguageCode::eNormalizeResource), false);
    }
    ~ScopedCountryFormats()
    {
        CCountryDataResource::RemoveCreateCallback();
        m_pResource.reset();
    }
    ScopedCountryFormats(const ScopedCountryFormats&) = delete;
    ScopedCountryFormats& operator=(const ScopedCountryFormats&) = delete;

    bool Loaded() const { return static_cast<bool>(m_pResource); }

private:
    FileScratch m_Scratch;
    pz::shared_ptr<CCountryDataResource> m_pResource;
};

// The five countries (by their codes in the list) and "ZZZ".
inline TCountryFormats AddressFormatsByCode()
{
    TCountryFormats formats;
    const std::vector<TAddressFormatCountry> countries = AddressFormatCountries();
    if (countries.empty())
        return formats;
    for (const TAddressFormatCountry& country : countries)
        formats.push_back({country.iso3, country.format, country.iso2});
    formats.push_back({"ZZZ", kDefaultAddressFormat, "ZZ"});
    return formats;
}

// The five countries and "ZZZ" as the current country data; not loaded without the ISO list.
class ScopedAddressFormats : public ScopedCountryFormats {
public:
    ScopedAddressFormats() : ScopedCountryFormats(AddressFormatsByCode()), m_Countries(AddressFormatCountries()) {}
    bool Loaded() const { return !m_Countries.empty() && ScopedCountryFormats::Loaded(); }
    // By index: 0 the United Kingdom, 1 Germany, 2 Spain, 3 the United States, 4 Ireland.
    const TAddressFormatCountry& Country(size_t index) const { return m_Countries.at(index); }

private:
    std::vector<TAddressFormatCountry> m_Countries;
};

} // namespace qortest
