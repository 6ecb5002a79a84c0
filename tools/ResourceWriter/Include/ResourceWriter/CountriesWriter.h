#pragma once
// Writes the countries resource "Countries.proto": the signature, then one group-mode document of
// country records, the raw-deflated translations and the images.
//
//   "cdrs" | 03 | 0A country ... | 12 translations | 1A images | 04
//   images: back-to-back entries, each a length var-int and the image bytes; records name an
//   image by the offset of its entry from the start of the section's payload.
//   translations (inflated): per language 03 | 0A tag | 12 names block | 18 longest | 04
#include <array>
#include <cstdint>
#include <optional>
#include <string>
#include <utility>
#include <vector>

namespace resourcewriter {

// One road shield; absent fields are not written.
struct TCountryShield {
    std::optional<uint32_t> type;
    std::optional<std::array<float, 4>> textRect; // left, top, right, bottom
    std::optional<uint32_t> textColor;
    // Signed values, written zig-zag encoded.
    std::optional<int32_t> allowTwoLines, usePrefix, useSuffix;
    std::optional<uint32_t> image; // index into TCountries::images
    std::optional<uint32_t> routePriority, signpostBackgroundColor, signpostTextColor, roadCodeImportance;
};

struct TCountry {
    std::optional<std::string> iso3, iso2, addressFormat, nativeName;
    std::vector<std::pair<uint32_t, std::string>> nameVariants; // (application variant, name)
    std::optional<std::pair<float, float>> referencePoint;       // longitude, latitude
    std::optional<std::array<float, 4>> boundingRect;            // west, south, east, north
    std::optional<uint32_t> flag;                                // index into TCountries::images
    std::vector<TCountryShield> shields;
    std::optional<uint32_t> leftDrive; // the var-int written
    std::vector<std::string> wikiLanguages, officialLanguages;
    std::vector<std::pair<uint32_t, uint32_t>> flagVariants; // (application variant, image index)
};

// One country's entry of a names block.
struct TCountryName {
    std::string name;
    std::vector<std::pair<uint8_t, std::string>> variants;
};

struct TCountryLanguage {
    std::string tag;                 // "eng", "deu-AUT"
    std::vector<TCountryName> names; // in the order of the country records
    // Written as field 2 in place of the block built from names (a cut block, say).
    std::optional<std::string> namesBlock;
};

struct TCountries {
    std::vector<TCountry> countries;
    std::vector<TCountryLanguage> languages;
    std::vector<std::string> images;
    bool withTranslations = true;
    bool withImages = true;
};

// The file's bytes.
std::string WriteCountries(const TCountries& resource);
// One country record's payload (field 1 of the resource without its key and length).
std::string WriteCountryRecord(const TCountry& country, const TCountries& resource);
// One shield record's payload.
std::string WriteCountryShield(const TCountryShield& shield, const TCountries& resource);
// The inflated translations stream.
std::string WriteCountryTranslations(const TCountries& resource);
// The offset of image index within the images section.
uint32_t CountryImageOffset(const TCountries& resource, uint32_t index);

// A resource from the installed ISO 3166 list (iso_3166-1.json, every alpha-3 code) plus "WWW"
// and "ZZZ" in ascending order, with shields of types 0 to 9, flags and shields from images (at
// least one), variant-1 records, and names in English and in each (tag, gettext locale) of
// locales from iso_3166-1.mo (English where a catalogue is missing). False with a reason when
// the list cannot be read.
bool CountriesFromIsoCodes(const std::vector<std::string>& images,
                           const std::vector<std::pair<std::string, std::string>>& locales, TCountries& out,
                           std::string& error);

} // namespace resourcewriter
