#pragma once
// A stand-alone map reader: a reader opened from a world map file, a storage folder and a
// translations folder, without the engine's world map database, data providers or map cache.
// Route calculation over a given map set owns one. It is its own language utilities, answers
// tile lookups from its customization's in-memory header cache, and reads interface strings
// from the translations file of its folder.
//
// Own it through a pz::shared_ptr: the customization reaches the reader through the reader's
// weak reference to itself.
#include <DBReader/DBReaderTypes.h>
#include <DBReader/MapDBReader.h>
#include <DBTools/CountryNameTranslationsTokensCache.h>

#include <Platform/Strings/DString.h>
#include <Platform/Strings/LanguageCode.h>

namespace DBReader {

class CMapReaderCustomization;
class CProtoStringResource;

class CMapReader : public CDBReader, public ILanguageUtils {
public:
    // The reader's language utilities are itself; languages empty, no strings, no customization.
    CMapReader();
    ~CMapReader() override;

    // Creates the reader over the world map (no storage listener) and opens it over the
    // storage folder; makes the customization on the first call and sizes its cache to 5,000
    // headers. A translations folder given is kept. False when any step fails (Create and Open
    // log theirs).
    bool Init(const char16_t* worldMapPath, const char16_t* storagePath, const char16_t* translationsFolder);
    // The slot, no allocator and the customization as tile access (null before Init).
    TReaderCustomization GetCustomRead(TDBAccessSlot slot) override;

    virtual void SetMapLanguage(const pz::TLanguageCode& code);
    // Also reloads the strings of an existing translations resource in that language.
    virtual void SetInterfaceLanguage(const pz::TLanguageCode& code);

    pz::TLanguageCode GetMapLanguage() const override;
    pz::TLanguageCode GetInterfaceLanguage() const override;
    // The three letters of a packed ISO code (first letter in the low byte) or of the country
    // with that id (up to 0xFFFF) and a terminator; 0xFFFFFFFF, id 0 and an unknown id write
    // "ZZZ". Always true.
    bool GetCountryISOStr(char* out, uint32 countryIso) const override;
    // The packed code of a three-letter text; any other length is asserted and gives no valid
    // code. Always true.
    bool GetCountryISOInt(uint32& out, const char* isoText) const override;
    // The country data resource's name of the map's country; false for an id without ISO code
    // or an empty name.
    bool GetCountryName(pz::StringW& out, uint32 countryId) const override;
    // The translation of an id; the empty text when the translations cannot be loaded.
    const char16_t* GetString(uint32 stringId) const override;
    // A map reader knows no POI categories.
    uint32 GetMapPoiCategoriesCount() const override { return 0; }
    void AppendMapPoiCategoryName(pz::StringW&, uint32) const override {}
    uint32 GetMapPoiSubcategoriesCount(uint32) const override { return 0; }
    void AppendMapPoiSubcategoryName(pz::StringW&, uint32, uint32) const override {}
    // False without a country data resource instance.
    bool LoadCountryNameTokens(const char* isoText) override;
    uint32 GetLoadedCountriesCount() const override;
    bool CheckPartialMatch(uint32 index, const pz::StringW& text) const override;
    bool GetCountryIsoCode(pz::StringW& out, uint32 index) const override;

    // Makes the translations resource over folder + "Translations.proto" and keeps it; whether
    // the interface language's strings loaded.
    virtual bool InitStringRes() const;

    // The translations resource; null until the first GetString or InitStringRes.
    CProtoStringResource* GetStringResource() const { return m_pStringRes; }
    const CMapReaderCustomization* GetCustomization() const { return m_pCustomization; }

private:
    pz::TLanguageCode m_MapLanguage;
    pz::TLanguageCode m_InterfaceLanguage;
    mutable CProtoStringResource* m_pStringRes = nullptr;
    pz::StringW m_TranslationsFolder;
    SearchUtils::CountryNameTranslationsTokensCache m_CountryTokens;
    CMapReaderCustomization* m_pCustomization = nullptr;
};

} // namespace DBReader
