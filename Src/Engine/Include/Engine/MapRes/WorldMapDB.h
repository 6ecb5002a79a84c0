#pragma once
// The engine's own map database reader: the process-wide reader of the running SDK, answering
// the reader's language and country questions from the SDK's services, and tying the map set to
// the rest of the engine: the world map of the resources at start-up, re-opens when the content
// store installs or deletes region maps, and the world map update.
//
// Start-up creates it through Inititialize; a create callback may stand in for the whole of it
// (as the resources' create callbacks).
//
// It also makes landmarks from map objects, grabs the data of the installed regions for offline
// use, has missing tiles and contours downloaded and finds the points of interest of the alarms.
#include <API/ProgressListener.h>
#include <DBReader/MapDBReader.h>
#include <DBTools/CountryNameTranslationsTokensCache.h>
#include <Engine/ApiImpl/SafeProgressListener.h>
#include <Engine/SDK/OnlineServicesController.h>
#include <Engine/SDK/SDKHttp.h>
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
namespace DBReader {
struct TDrawNode;
}
namespace icon {
class CProtofileIcon;
}
namespace qorImpl {
class CLandmark;
class CAddressInfo;
class IAlarmServiceCore;
} // namespace qorImpl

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

    // Landmarks from map objects (WorldMapDBLandmarks.cpp), read through slot 3 of the
    // process-wide reader. A point of interest or a place; false (landmark untouched) for a node
    // without a name.
    static bool GetLandmarkFromNode(const DBReader::TDrawNode& node, qorImpl::CLandmark& landmark);
    // The same from the detailed-level node of an upper-level one; false when that is not local.
    static bool GetLandmarkFromDetailedNode(const DBReader::TDrawNode& node, qorImpl::CLandmark& landmark);
    // An address point (house number); false, untouched, on a map without the search developments.
    static bool GetLandmarkFromAddrPoint(const DBReader::TDrawNode& node, qorImpl::CLandmark& landmark);
    // The offline search's first point of interest for a country or state name.
    static bool GetLandmarkFromCountryAndStateData(const pz::StringW& name, const pz::Vec2<int>& pos, const bool& flag,
                                                   qorImpl::CLandmark& landmark);
    // The online search's details of an upper-level node, into landmark later; false when the
    // request cannot be sent.
    static bool RequestLandmarkFromDetailedNode(const DBReader::TDrawNode& node, const unsigned long& tag,
                                                pz::shared_ptr<qorImpl::CLandmark> landmark,
                                                CSDKHttpEngine::TOperationObserver observer);
    static bool RequestLandmarkFromCountryAndStateData(const pz::StringW& name, const pz::Vec2<int>& pos,
                                                       const bool& flag, const unsigned long& tag,
                                                       pz::shared_ptr<qorImpl::CLandmark> landmark,
                                                       CSDKHttpEngine::TOperationObserver observer);
    // The administrative fields of an address; non-zero when every level was read.
    static int GetAdminPart(DBReader::CDBReader* reader, qorImpl::CAddressInfo& address, unsigned adminRef,
                            unsigned tileId, bool bAltMask);
    // The icon of a node's landmark; empty when the map scheme has none.
    static icon::CProtofileIcon GetPoiAndCityIcon(const DBReader::TDrawNode& node);

    // Downloads for other parts of the engine (WorldMapDBGrab.cpp). The data of every installed
    // region, region after region, through the provider of that source and parameter: 0 when
    // started (the outcome reaches listener), -24 when the online tiles service is not online.
    int GrabOfflineData(unsigned sourceId, unsigned paramId,
                        qorImpl::ProgressListenerTemplate<qor::Listener<qor::IProgressListener>> listener);
    // Cancels the pending requests of the first provider of that source and parameter.
    void CancelGrabOfflineData(unsigned sourceId, unsigned paramId);
    // The map cache downloads the tiles; the outcome reaches observer (-24 without a map cache).
    static void DownloadMissingTiles(const pz::vector<uint64>& tileIds, CSDKHttpEngine::TOperationObserver observer);
    // Asks the online search for the contours of map objects (parallel input arrays, one entry per
    // contour): 0 when the request was sent, -10 when not.
    static int DownloadMissingContours(const uint32& value, const pz::vector<uint32>& ids1, const pz::vector<uint32>& ids2,
                                       const pz::vector<uint8>& kinds, pz::vector<uint32>& outValues,
                                       pz::vector<pz::Vec2<int>>& outPoints, uint64 tag,
                                       CSDKHttpEngine::TOperationObserver observer);

    // The map's points of interest of the watched categories near the position, added to the alarm
    // service (WorldMapDBAlarms.cpp): false when no map point-of-interest provider exists.
    static bool SearchPOIAlarms(qorImpl::IAlarmServiceCore* alarms);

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
