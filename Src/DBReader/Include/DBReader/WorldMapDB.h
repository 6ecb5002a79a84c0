#pragma once
// The engine's own map database reader: the process-wide reader of the running SDK, answering
// the reader's language and country questions from the SDK's services, and tying the map set to
// the rest of the engine: the world map of the resources at start-up, re-opens when the content
// store installs or deletes region maps, and the world map update.
//
// Start-up creates it through Inititialize; a create callback may stand in for the whole of it
// (as the resources' create callbacks). The bodies live with the engine (Src/Engine/Src/MapRes).
#include <DBReader/MapDBReader.h>
#include <DBTools/CountryNameTranslationsTokensCache.h>
#include <Platform/Math/Vectors/Vector2.h>
#include <Platform/STL/shared_ptr.h>
#include <Platform/STL/stl_bind.h>
#include <Platform/STL/stl_vector.h>
#include <Platform/Strings/DString.h>

#include <functional>
#include <utility>

namespace dp {
class CDataProviderController;
}

class CWorldMapDB : public DBReader::CDBReader, public DBReader::ILanguageUtils {
public:
    using TOpened = std::pair<pz::shared_ptr<CWorldMapDB>, int>;
    using TUpdType = DBReader::IUpdateListener::TUpdType;

    CWorldMapDB();
    ~CWorldMapDB() override;

    // Makes the database, registers it as the process-wide reader (also when the map fails to
    // open) and opens the world map: the database with InitMap's result; empty and -14 when it
    // cannot be allocated.
    static TOpened Inititialize();
    // A maker that Inititialize uses in place of the database while it is set.
    static void SetCreateCallback(const std::function<TOpened()>& callback);
    static void RemoveCreateCallback();

    // Finds, creates and opens the world map: 0; -14 without a data provider controller; -36 when
    // no world map file exists or the storage does not open; -21 when no file is accepted.
    int InitMap(bool bUpdate);
    // The reader's open over storagePath (null: the same storage again), then the report of the
    // installed maps of another version; bReopen (a new world map) deletes those. False when the
    // reader's open failed; nobody is told then.
    bool Open(const char16_t* storagePath, bool bReopen);
    using DBReader::CDBReader::Open;
    // The same storage opened again under the storage lock; false (logged) on failure.
    bool Reopen();
    // bForUpdate: the world map is about to be replaced (listeners told when open; zone and
    // traffic files deleted either way). Otherwise the listeners hear that the open reader goes.
    void Close(bool bForUpdate);
    using DBReader::CDBReader::Close;
    void BeginWorldMapUpdate();
    // Opens the newest world map file and completes the update; nothing more when it fails.
    void EndWorldMapUpdate();
    // begin and end become this database's BeginWorldMapUpdate and EndWorldMapUpdate.
    void GetWorldMapUpdateCallbacks(pz::procedure<void>& begin, pz::procedure<void>& end);
    // An installed region map: the storage re-opened (unless bNoRefresh) and the region's
    // envelope grabbed for offline use.
    void NewMapStorage(unsigned mapId, bool bNoRefresh);
    // Deletes a region map's data and re-opens the storage; false when the storage refused.
    bool DeleteFromDBStorage(unsigned mapId);
    // Every listener in list order; a world map about to go also cancels the map's requests.
    void NotifyMapUpdate(TUpdType kind) override;
    // "Data\Res\WM_<low 16 bits>_<high 16 bits>.map" of the number; the pattern itself for 0.
    static pz::StringW GetWMResName(unsigned n);
    // The ids of the installed regions that hold the level-12 tile of pos.
    void GetPosRegions(const pz::Vec2<int>& pos, pz::vector<unsigned>& regions);
    // The slot with no allocator and the map cache as tile access (none without one).
    DBReader::TReaderCustomization GetCustomRead(DBReader::TDBAccessSlot slot) override;
    // The world map file that the last successful InitMap opened; empty before.
    const pz::StringW& GetWorldMapPath() const { return m_WorldMapPath; }
    // Empty until InitMap.
    const pz::shared_ptr<dp::CDataProviderController>& GetDataProviderController() const
    {
        return m_pDataProviderController;
    }

    // The language and country services, from the SDK's settings, localization, country data
    // and map scheme.
    pz::TLanguageCode GetMapLanguage() const override;
    pz::TLanguageCode GetInterfaceLanguage() const override;
    // "ZZZ" for 0 or an id the map does not know; always true.
    bool GetCountryISOStr(char* out, uint32 countryId) const override;
    bool GetCountryISOInt(uint32& out, const char* isoText) const override;
    // Id 0 empties out (true); otherwise the country's name, true when there is one.
    bool GetCountryName(pz::StringW& out, uint32 countryId) const override;
    const char16_t* GetString(uint32 stringId) const override;
    uint32 GetMapPoiCategoriesCount() const override;
    // Names are appended; an id not below its count is asserted and appends nothing.
    void AppendMapPoiCategoryName(pz::StringW& out, uint32 categoryId) const override;
    uint32 GetMapPoiSubcategoriesCount(uint32 categoryId) const override;
    void AppendMapPoiSubcategoryName(pz::StringW& out, uint32 categoryId, uint32 subcategoryId) const override;
    bool LoadCountryNameTokens(const char* isoText) override;
    uint32 GetLoadedCountriesCount() const override;
    bool CheckPartialMatch(uint32 index, const pz::StringW& text) const override;
    bool GetCountryIsoCode(pz::StringW& out, uint32 index) const override;

private:
    static std::function<TOpened()>& CreateCallback();
    // The online data storage's folder; empty without one.
    static pz::StringW OnlineStoragePath();
    // Open(null, false) under the storage lock held by the caller's guard, logged on failure.
    bool RefreshStorage();

    pz::shared_ptr<dp::CDataProviderController> m_pDataProviderController;
    SearchUtils::CountryNameTranslationsTokensCache m_CountryTokens;
    pz::StringW m_WorldMapPath;
};
