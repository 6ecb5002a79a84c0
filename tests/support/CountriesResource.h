#pragma once
// Countries resources made by the resource writer: a handful of countries with shields, shared
// flags, variant-1 records and names in three languages, and tiny vector-graphics images.
#include "support/CVGWriter.h"
#include <ResourceWriter/CountriesWriter.h>

#include <fstream>
#include <string>

namespace qortest {

// A w x h image of one filled rectangle.
inline std::string TinyCountryImage(double w, double h, uint32_t colour)
{
    CvgWriter image;
    image.Size(w, h).FillRect(0, 0, w, h, colour);
    return std::string(image.Decoded().begin(), image.Decoded().end());
}

// AUT (two shields of type 1, then type 3), DEU (shields 3 and 1, variant-1 flag and name), DJI,
// FRA (DEU's flag), GBR (drives on the left, no shields), ZZZ (the default, shield 0). Images 0
// to 2 are 16x12, 20x20 and 8x8. Languages "eng", "deu", "deu-AUT"; AUT's names carry a
// variant-1 entry in "deu".
inline resourcewriter::TCountries SampleCountries()
{
    using resourcewriter::TCountry;
    using resourcewriter::TCountryShield;
    resourcewriter::TCountries r;
    r.images = {TinyCountryImage(16, 12, 0xFF0000), TinyCountryImage(20, 20, 0x00FF00), TinyCountryImage(8, 8, 0xFF)};
    auto shield = [](uint32_t type, uint32_t image, uint32_t priority) {
        TCountryShield s;
        s.type = type;
        s.image = image;
        s.routePriority = priority;
        s.textRect = std::array<float, 4>{0.25f, 0.125f, 0.75f, 0.875f};
        s.textColor = 0xFF102030u;
        return s;
    };
    TCountry aut;
    aut.iso3 = "AUT";
    aut.iso2 = "AT";
    aut.nativeName = "Österreich";
    aut.flag = 1;
    aut.shields = {shield(1, 1, 10), shield(1, 2, 11), shield(3, 1, 12)};
    aut.wikiLanguages = {"de"};
    aut.officialLanguages = {"deu"};
    TCountry deu;
    deu.iso3 = "DEU";
    deu.iso2 = "DE";
    deu.addressFormat = "<Street>?<Number>!<Zip Code>~<CITY>!<COUNTRY>";
    deu.nativeName = "Deutschland";
    deu.nameVariants = {{2, "D2"}, {1, "D1"}, {1, "D1b"}};
    deu.referencePoint = std::make_pair(10.5f, 51.25f);
    deu.boundingRect = std::array<float, 4>{5.5f, 47.25f, 15.0f, 55.0f};
    deu.flag = 0;
    deu.flagVariants = {{1, 2}, {1, 1}};
    TCountryShield autobahn = shield(3, 2, 1);
    autobahn.usePrefix = 1;
    autobahn.allowTwoLines = 1;
    autobahn.useSuffix = 0;
    autobahn.signpostBackgroundColor = 0xFF0000FFu;
    autobahn.signpostTextColor = 0xFFFFFFFFu;
    autobahn.roadCodeImportance = 4;
    deu.shields = {autobahn, shield(1, 0, 2)};
    deu.leftDrive = 0;
    deu.wikiLanguages = {"de", "hsb"};
    deu.officialLanguages = {"deu"};
    TCountry dji;
    dji.iso3 = "DJI";
    dji.nativeName = "Djibouti";
    dji.flag = 2;
    TCountry fra;
    fra.iso3 = "FRA";
    fra.nativeName = "France";
    fra.flag = 0;
    TCountry gbr;
    gbr.iso3 = "GBR";
    gbr.nativeName = "United Kingdom";
    gbr.flag = 2;
    gbr.leftDrive = 1;
    TCountry zzz;
    zzz.iso3 = "ZZZ";
    zzz.flag = 2;
    zzz.shields = {shield(0, 2, 0)};
    r.countries = {aut, deu, dji, fra, gbr, zzz};
    r.languages = {
        {"eng", {{"Austria", {}}, {"Germany", {}}, {"Djibouti", {}}, {"France", {}}, {"United Kingdom", {}}, {"", {}}}, {}},
        {"deu",
         {{"Österreich", {{1, "Republik Österreich"}}},
          {"Deutschland", {}},
          {"Dschibuti", {}},
          {"Frankreich", {}},
          {"Vereinigtes Königreich", {}},
          {"", {}}},
         {}},
        {"deu-AUT", {{"Österreich", {}}, {"Deutschland", {}}, {"Dschibuti", {}}, {"Frankreich", {}}, {"Großbritannien", {}}, {"", {}}}, {}},
    };
    return r;
}

// DEU with one road shield of type 1 (plain numbers, white): a 32 x 24 plate of rgb (the image's
// colour, red in the low byte) whose text box is its middle half across; and ZZZ.
inline resourcewriter::TCountries GermanRoadShield(uint32_t rgb)
{
    resourcewriter::TCountries r;
    CvgWriter plate;
    plate.Size(32, 24).FillRect(0, 0, 32, 24, rgb).End();
    r.images = {std::string(plate.Decoded().begin(), plate.Decoded().end())};
    resourcewriter::TCountryShield shield;
    shield.type = 1;
    shield.image = 0;
    shield.textRect = std::array<float, 4>{0.25f, 0.125f, 0.75f, 0.875f};
    shield.textColor = 0xFFFFFFFFu;
    resourcewriter::TCountry deu;
    deu.iso3 = "DEU";
    deu.flag = 0;
    deu.shields = {shield};
    resourcewriter::TCountry zzz;
    zzz.iso3 = "ZZZ";
    zzz.flag = 0;
    r.countries = {deu, zzz};
    r.languages = {{"eng", {{"Germany", {}}, {"", {}}}, {}}};
    return r;
}

inline void WriteCountriesFile(const std::string& path, const resourcewriter::TCountries& resource)
{
    const std::string bytes = resourcewriter::WriteCountries(resource);
    std::ofstream(path, std::ios::binary).write(bytes.data(), std::streamsize(bytes.size()));
}

} // namespace qortest
