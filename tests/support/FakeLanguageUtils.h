#pragma once
// Language utilities for the map reader's tests: ISO texts packed first letter lowest (as the
// engine's own utilities pack them), and nothing else.
#include <DBReader/DBReaderTypes.h>

#include <cstring>

namespace qortest {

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
    bool GetCountryName(pz::StringW&, uint32) const override { return false; }
    const char16_t* GetString(uint32) const override { return nullptr; }
    uint32 GetMapPoiCategoriesCount() const override { return 0; }
    void AppendMapPoiCategoryName(pz::StringW&, uint32) const override {}
    uint32 GetMapPoiSubcategoriesCount(uint32) const override { return 0; }
    void AppendMapPoiSubcategoryName(pz::StringW&, uint32, uint32) const override {}
    bool LoadCountryNameTokens(const char*) override { return false; }
    uint32 GetLoadedCountriesCount() const override { return 0; }
    bool CheckPartialMatch(uint32, const pz::StringW&) const override { return false; }
    bool GetCountryIsoCode(pz::StringW&, uint32) const override { return false; }
};

} // namespace qortest
