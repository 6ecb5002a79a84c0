#pragma once
// Language utilities for the map reader's tests: ISO texts packed first letter lowest (as the
// engine's own utilities pack them), the POI category names a test gives and, when a test gives a
// source of them, the countries' name tokens.
#include <DBReader/DBReaderTypes.h>

#include <cstring>
#include <string>
#include <vector>

namespace qortest {

// The country-name side of the language utilities: the name tokens of the countries loaded.
class CountryNameSource {
public:
    virtual ~CountryNameSource() = default;
    virtual bool LoadCountryNameTokens(const char* iso) = 0;
    virtual uint32 GetLoadedCountriesCount() const = 0;
    virtual bool CheckPartialMatch(uint32 index, const pz::StringW& text) const = 0;
    virtual bool GetCountryIsoCode(pz::StringW& out, uint32 index) const = 0;
};

// One POI category of the map language: its name and its subcategories' names, index 0 of which
// stands for "no subcategory" and is never asked for.
struct FakePoiCategory {
    std::u16string m_Name;
    std::vector<std::u16string> m_Subcategories;
};

class FakeIsoLanguageUtils : public DBReader::ILanguageUtils {
public:
    // The code the fake makes of a text's first three letters.
    static uint32 Pack(const char* text)
    {
        return uint32(uint8(text[0])) | uint32(uint8(text[1])) << 8 | uint32(uint8(text[2])) << 16;
    }

    pz::TLanguageCode GetMapLanguage() const override { return pz::TLanguageCode(); }
    pz::TLanguageCode GetInterfaceLanguage() const override { return pz::TLanguageCode(); }
    bool GetCountryISOStr(char* out, uint32 iso) const override
    {
        out[0] = char(iso & 0xFF);
        out[1] = char(iso >> 8 & 0xFF);
        out[2] = char(iso >> 16 & 0xFF);
        out[3] = 0;
        return true;
    }
    bool GetCountryISOInt(uint32& out, const char* text) const override
    {
        if (!text || std::strlen(text) < 3)
            return false;
        out = Pack(text);
        return true;
    }
    // The name of the 1-based country index from m_CountryNames; false past it.
    bool GetCountryName(pz::StringW& out, uint32 index) const override
    {
        if (index == 0 || index > m_CountryNames.size())
            return false;
        out = m_CountryNames[index - 1].c_str();
        return true;
    }
    const char16_t* GetString(uint32) const override { return nullptr; }
    // Categories by id.
    uint32 GetMapPoiCategoriesCount() const override { return uint32(m_PoiCategories.size()); }
    void AppendMapPoiCategoryName(pz::StringW& out, uint32 category) const override
    {
        if (category < m_PoiCategories.size())
            out += m_PoiCategories[category].m_Name.c_str();
    }
    uint32 GetMapPoiSubcategoriesCount(uint32 category) const override
    {
        return category < m_PoiCategories.size() ? uint32(m_PoiCategories[category].m_Subcategories.size()) : 0;
    }
    void AppendMapPoiSubcategoryName(pz::StringW& out, uint32 category, uint32 subcategory) const override
    {
        if (subcategory < GetMapPoiSubcategoriesCount(category))
            out += m_PoiCategories[category].m_Subcategories[subcategory].c_str();
    }
    bool LoadCountryNameTokens(const char* iso) override { return m_pCountryNames && m_pCountryNames->LoadCountryNameTokens(iso); }
    uint32 GetLoadedCountriesCount() const override
    {
        return m_pCountryNames ? m_pCountryNames->GetLoadedCountriesCount() : 0;
    }
    bool CheckPartialMatch(uint32 index, const pz::StringW& text) const override
    {
        return m_pCountryNames && m_pCountryNames->CheckPartialMatch(index, text);
    }
    bool GetCountryIsoCode(pz::StringW& out, uint32 index) const override
    {
        return m_pCountryNames && m_pCountryNames->GetCountryIsoCode(out, index);
    }

    std::vector<FakePoiCategory> m_PoiCategories;
    std::vector<std::u16string> m_CountryNames;
    // Not owned; null: no country is known by name.
    CountryNameSource* m_pCountryNames = nullptr;
};

} // namespace qortest
