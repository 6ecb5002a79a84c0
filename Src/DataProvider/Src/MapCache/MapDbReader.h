#pragma once
// The map cache's own map database reader, made when no process-wide reader exists: it serves
// tile data only, so its language and country services are empty, with English as map and
// interface language, and its reads take their scratch memory from the reading thread's arena.
#include <DBReader/DBReaderTypes.h>
#include <DBReader/MapDBReader.h>

namespace dp {
namespace cache {

class CMapDbReader : public DBReader::CDBReader, public DBReader::ILanguageUtils, public DBReader::IAllocator {
public:
    CMapDbReader();
    ~CMapDbReader() override = default;

    // {slot, this reader's allocator, no tile access}.
    DBReader::TReaderCustomization GetCustomRead(DBReader::TDBAccessSlot slot) override;

    // Both "eng", normalised.
    pz::TLanguageCode GetMapLanguage() const override;
    pz::TLanguageCode GetInterfaceLanguage() const override;
    // No country or category data: false, 0, null or nothing appended; out-values untouched.
    bool GetCountryISOStr(char* out, uint32 countryIso) const override;
    bool GetCountryISOInt(uint32& out, const char* isoText) const override;
    bool GetCountryName(pz::StringW& out, uint32 countryId) const override;
    const char16_t* GetString(uint32 stringId) const override;
    uint32 GetMapPoiCategoriesCount() const override;
    void AppendMapPoiCategoryName(pz::StringW& out, uint32 category) const override;
    uint32 GetMapPoiSubcategoriesCount(uint32 category) const override;
    void AppendMapPoiSubcategoryName(pz::StringW& out, uint32 category, uint32 subcategory) const override;
    bool LoadCountryNameTokens(const char* isoText) override;
    uint32 GetLoadedCountriesCount() const override;
    bool CheckPartialMatch(uint32 index, const pz::StringW& text) const override;
    bool GetCountryIsoCode(pz::StringW& out, uint32 index) const override;

    // size bytes from the calling thread's block allocator, behind a uint32 holding size; null
    // when the arena refuses (or there is none).
    void* Alloc(uint32 size) override;
};

} // namespace cache
} // namespace dp
