#pragma once
// The example's resources beside its world map: the country data of the outlines (names, codes,
// label points), the fonts under the text renderer's slot names with their range cache, a map
// scheme whose line images cover every texel (streets drawn whole) and the few strings and
// files the engine needs to start.
#include "WorldAreas.h"

#include <ResourceWriter/CountriesWriter.h>
#include <ResourceWriter/TranslationsWriter.h>

#include <map>
#include <string>
#include <vector>

namespace mapdemodata {

// The two-letter codes of the three-letter ones, from the ISO 3166 list of iso-codes
// (iso_3166-1.json); false, and why, when it cannot be read.
bool ReadIsoCodes(const std::string& path, std::map<std::string, std::string>& iso2ByIso3, std::string& error);

// One record per country whose three-letter code the ISO list knows (Natural Earth marks missing
// ones "-99"), in ascending code order; its label point is the centre of its largest ring's box.
resourcewriter::TCountries DemoCountries(const std::vector<TCountryShape>& countries,
                                         const std::map<std::string, std::string>& iso2ByIso3);

// English, with the texts of the manoeuvres route instructions name: the engine looks up its
// interface language at start-up.
resourcewriter::TTranslations DemoTranslations();

// The map scheme file (MapScheme.proto).
std::string DemoMapScheme();

// Copies the faces of fontFolder into folder under the slot names (regular, bold, italic) and
// writes the range cache "Fonts2.chf" there; false, and why, when a face is missing.
bool WriteDemoFonts(const std::string& fontFolder, const std::string& folder, std::string& error);

} // namespace mapdemodata
