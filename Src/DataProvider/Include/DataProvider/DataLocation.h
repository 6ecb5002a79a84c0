#pragma once
// Where the data of a source lives: the service id and URL of the online service that serves it,
// the URLs of external raster services that a style adds, whether the source is online, the
// transfer statistics of its service, the folder of the online tile caches and the batch size of
// downloads. The service URLs come from the SDK's locator (ExternalInterfaces.h) when there is one.
#include <DataProvider/DataProviderController.h>
#include <Platform/Alloc/MemMgr.h>
#include <Platform/Internet/HTTPConnectionPool.h>
#include <Platform/STL/shared_ptr.h>
#include <Platform/STL/stl_map.h>
#include <Platform/Strings/DString.h>
#include <Platform/Threads/ReadWriteSync.h>

namespace dp {

// The tile grid of an external raster service.
enum TForeignQtree : int32 {
    eForeignQtreeNone = 0,
    eForeignQtreeWebMercator = 1, // "WebMercator" in styles
    eForeignQtreeWgs2x1 = 2,      // "Wgs2x1" in styles
};

class CDataProviderController::IDataLocation : public pzAlloc {
public:
    virtual ~IDataLocation() = default;
    virtual uint32 GetServiceId(uint32 source) const = 0;
    // Empty when the source has neither a service URL nor an external entry. registered, when
    // given, tells whether the URL is an external entry's: such a host gets no application token.
    virtual pz::StringA GetServiceUrl(uint32 source, uint32 param, bool primary, bool* registered = nullptr) const = 0;
    virtual TForeignQtree GetExternalServiceQtree(uint32 source, uint32 param) const = 0;
    virtual bool GetExternalServiceHighResData(uint32 source, uint32 param) const = 0;
    virtual bool IsOnline(uint32 source) const = 0;
    virtual int GetMaximumDownload() const = 0;
    virtual pz::StringW GetOnlineCacheStoragePath() const = 0;
    // Possibly empty.
    virtual pz::shared_ptr<pz::HTTPConnectionPool::ITransfer> GetTransferStats(uint32 source) const = 0;
    virtual void SetMaximumDownload(int value) { (void)value; }
    // Adds or replaces the whole entry of the pair.
    virtual void AddExternalServiceUrl(uint32 source, uint32 param, const pz::StringW& url,
                                       const pz::StringW& secondaryUrl, TForeignQtree qtree, bool highRes) = 0;
};

class CDataLocation : public CDataProviderController::IDataLocation {
public:
    // One external service.
    struct TLocationInfo {
        pz::StringA primary;   // UTF-8
        pz::StringA secondary; // UTF-8
        TForeignQtree qtree = eForeignQtreeNone;
        bool highRes = true;
    };

    CDataLocation() = default;

    // 1: 1; 2, 3: 2; 4..10: 11; 11: 38; 12, 13: 26; others 11.
    uint32 GetServiceId(uint32 source) const override;
    // The same table, for callers that may run while no data location is held.
    static uint32 ServiceIdOf(uint32 source);
    pz::StringA GetServiceUrl(uint32 source, uint32 param, bool primary, bool* registered = nullptr) const override;
    // 0 without an entry.
    TForeignQtree GetExternalServiceQtree(uint32 source, uint32 param) const override;
    // True without an entry.
    bool GetExternalServiceHighResData(uint32 source, uint32 param) const override;
    // True without a locator.
    bool IsOnline(uint32 source) const override;
    // The largest int: a download batch takes every pending tile.
    int GetMaximumDownload() const override { return 2147483647; }
    // The locator's folder; without one the local default, created when missing.
    pz::StringW GetOnlineCacheStoragePath() const override;
    pz::shared_ptr<pz::HTTPConnectionPool::ITransfer> GetTransferStats(uint32 source) const override;
    void SetMaximumDownload(int value) override { m_maximumDownload = value; }
    void AddExternalServiceUrl(uint32 source, uint32 param, const pz::StringW& url, const pz::StringW& secondaryUrl,
                               TForeignQtree qtree, bool highRes) override;

    // The address of the foreign-database server for when the services list names none: a
    // setting, empty by default, so that no built-in address gets the application's token.
    static void SetForeignDatabaseAddress(const pz::StringA& address);
    static pz::StringA GetForeignDatabaseAddress();

private:
    static uint64 EntryKey(uint32 source, uint32 param) { return (uint64(source & 0xFFu) << 32) | param; }

    pz::map<uint64, TLocationInfo> m_externalServices;
    int32 m_maximumDownload = 0;
    mutable pz::ReadWriteSync m_sync;

    // Reads the stored limit, which GetMaximumDownload does not answer (tests).
    friend class DataLocationProbe;
};

} // namespace dp
