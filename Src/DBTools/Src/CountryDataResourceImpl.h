#pragma once
// The loaded countries resource and its two readers: the first pass over the country records
// and the translations reader that names the countries.
#include <DBTools/CountryData.h>
#include <Platform/IO/MemStream.h>
#include <Platform/STL/stl_map.h>
#include <Platform/STL/stl_pair.h>
#include <Platform/STL/stl_set.h>
#include <Platform/Serialization/FieldDecoders.h>
#include <Platform/Serialization/NestedDecoders.h>
#include <Platform/Serialization/StructDecoder.h>

#include <cstring>

namespace countrydata {
// Serialises every seek-then-read on a resource file: image sources of any thread share it with
// the translations reader.
pz::ThreadSync& FileSync();
} // namespace countrydata

class CCountryDataResourceImpl : public pzAlloc {
public:
    // Appends; a code not above the last one is asserted and appended all the same.
    void AddCountryData(const CCountryDataImplPtr& countryData);
    // Whether the record's code text is byte-wise below code's text.
    static bool CompareIsoCode(const CCountryDataImplPtr& countryData, const TIso3& code);
    CCountryData GetCountryDataByIso3Code(const TIso3& code) const;
    // Asserted and empty past the count.
    CCountryData GetCountryDataByIndex(size_t index) const;

    pz::vector<CCountryDataImplPtr> m_Countries;
    pz::StructInfoDecoder m_Translations;
    pz::shared_ptr<pz::BinFile> m_File;
};

namespace decoder {

// The first pass over the resource: country records into m_Countries, the sections' positions.
class TCountryResDecoder {
public:
    struct TCountryInfo {
        CCountryDataResourceImpl* m_pResource = nullptr;
        bool m_LeftDriveSide = false;
        pz::StringA m_Iso3, m_Iso2, m_AddressFormat, m_NativeName;
        double m_Longitude = 0, m_Latitude = 0;
        double m_West = 0, m_South = 0, m_East = 0, m_North = 0;
        uint32 m_FlagOffset = 0;
        uint32 m_ShieldType = 0, m_RoutePriority = 0, m_RoadCodeImportance = 0;
        float m_TextRect[4] = {};
        uint32 m_TextColor = 0, m_SignpostBackgroundColor = 0, m_SignpostTextColor = 0;
        std::int8_t m_AllowTwoLines = 0, m_UsePrefix = 0, m_UseSuffix = 0;
        uint32 m_ShieldImageOffset = 0;
        pz::vector<pz::shared_ptr<CShieldImpl>> m_Shields;
        pz::vector<pz::StringA> m_WikiLanguages, m_OfficialLanguages;
        pz::vector<pz::pair<uint32, pz::StringA>> m_NativeNameVariants;
        pz::vector<pz::pair<uint32, uint32>> m_FlagVariants;
        pz::shared_ptr<pz::BinFile> m_File;
    };

    TCountryResDecoder(CCountryDataResourceImpl& resource, const pz::shared_ptr<pz::BinFile>& file);

    // The main struct's hooks.
    bool begin(bool& skip)
    {
        skip = false;
        return true;
    }
    bool map(pz::StructDecoder& decoder);
    // The top-level group closed: image offsets become absolute.
    bool end();

    TCountryInfo m_Info;
    pz::StructInfoDecoder m_Images;
};

// Names every country in the language that best matches the selected one and rebuilds the
// countries' name tokens from the names of all languages.
class TTranslationsDecoder {
public:
    TTranslationsDecoder(CCountryDataResourceImpl& resource, const pz::TLanguageCode& language);

    bool Load();

    bool begin(bool& skip);
    bool map(pz::StructDecoder& decoder);
    // One language record read.
    bool end();

private:
    struct TTextLess {
        bool operator()(const pz::StringA& a, const pz::StringA& b) const
        {
            return std::strcmp(a.GetString(), b.GetString()) < 0;
        }
    };
    void AddWords(const CCountryDataImpl* country, const char* name, size_t length);

    CCountryDataResourceImpl* m_pResource;
    pz::map<const CCountryDataImpl*, pz::set<pz::StringA, TTextLess>> m_Tokens;
    pz::StringA m_LanguageTag;
    pz::TLanguageCode m_SelectedLanguage;
    int32 m_BestCost = 0;
    pz::BinMem m_NamesBlock;
    uint32 m_LongestName = 0;
};

} // namespace decoder
