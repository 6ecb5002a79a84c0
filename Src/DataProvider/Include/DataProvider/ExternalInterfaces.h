#pragma once
// Stand-in for the data provider framework's questions to the SDK until the framework lands here:
// render parameters, online services, and the notice of a new provider. Each Instance() gives the
// SDK's one answering object (defined by the SDK); the framework's owner completes this file.
#include <Platform/Internet/HTTPConnectionPool.h>
#include <Platform/STL/shared_ptr.h>
#include <Platform/Strings/DString.h>

namespace pz {
enum TServicesIDs : int;
}
namespace qor {
struct FontModifiers;
}

namespace dp {

class IExternalRenderParams {
public:
    virtual ~IExternalRenderParams() = default;
    // The generic category of a POI category id.
    virtual unsigned int GetPoiMetaCategId(unsigned int id) = 0;
    // Map labels in each place's own language.
    virtual bool IsNativeLanguage() = 0;
    // Null when no screen shows the map.
    virtual const qor::FontModifiers* GetFontModifiers() = 0;
    // 1.0 when no screen shows the map.
    virtual double GetIconScaleFactor() = 0;

    static pz::shared_ptr<IExternalRenderParams> Instance();
};

class IExternalOnlineServicesLocator {
public:
    virtual ~IExternalOnlineServicesLocator() = default;
    // Empty when the service has none.
    virtual pz::StringA GetUrl(pz::TServicesIDs id, bool flag) = 0;
    // The statistics a service's requests count into; empty for services without them.
    virtual pz::shared_ptr<pz::HTTPConnectionPool::ITransfer> GetTransferStats(pz::TServicesIDs id) = 0;
    virtual const char16_t* GetOnlineCacheStoragePath() = 0;
    // The storage is full: the online cache is cleaned up.
    virtual void OutOfStorageSpace() = 0;
    virtual bool IsServiceAvailable(pz::TServicesIDs id) = 0;

    static pz::shared_ptr<IExternalOnlineServicesLocator> Instance();
};

class IDataProvidersListListener {
public:
    virtual ~IDataProvidersListListener() = default;
    virtual void OnNewDataProvider(unsigned int providerId, unsigned int layerId, const char16_t* name) = 0;

    static pz::shared_ptr<IDataProvidersListListener> Instance();
};

} // namespace dp
