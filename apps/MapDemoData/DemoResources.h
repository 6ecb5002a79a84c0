#pragma once
// The example's resources beside its world map: the country data of the outlines (names, codes,
// label points), the fonts under the text renderer's slot names with their range cache, a map
// scheme whose line images cover every texel (streets drawn whole) and the few strings and
// files the engine needs to start.
#include "WorldAreas.h"

#include <ResourceWriter/CountriesWriter.h>
#include <ResourceWriter/TranslationsWriter.h>

#include <string>
#include <vector>

namespace mapdemodata {

// One record per country that has a three-letter code (Natural Earth marks missing ones "-99"),
// in ascending code order; its label point is the centre of its largest ring's box.
resourcewriter::TCountries DemoCountries(const std::vector<TCountryShape>& countries);

// English, without strings: the engine looks up its interface language at start-up.
resourcewriter::TTranslations DemoTranslations();

// The map scheme file (MapScheme.proto).
std::string DemoMapScheme();

// Copies the faces of fontFolder into folder under the slot names (regular, bold, italic) and
// writes the range cache "Fonts2.chf" there; false, and why, when a face is missing.
bool WriteDemoFonts(const std::string& fontFolder, const std::string& folder, std::string& error);

} // namespace mapdemodata
