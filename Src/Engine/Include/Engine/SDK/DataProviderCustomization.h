#pragma once
// The SDK's answers to two lower layers: the data provider framework asks for render parameters
// and online services and tells of new providers (CDataProviderCustomization); the data
// acquisition uploader asks where to keep its store and where to upload (TDataAcq). Both read the
// registry and its services at the moment of each call and keep nothing of their own.
#include <DataAcquisition/DataAcquisition.h>
#include <DataProvider/ExternalInterfaces.h>
#include <Engine/ApiImpl/OffboardDataTransferStatistics.h>
#include <Platform/Alloc/MemMgr.h>
#include <Platform/DateTime/EmulTimer.h>
#include <Platform/STL/shared_ptr.h>
#include <Sphere/Layers/StyleSizeFactors.h>

namespace sdk_internal {

class CDataProviderCustomization : public dp::IExternalRenderParams,
                                   public dp::IExternalOnlineServicesLocator,
                                   public dp::IDataProvidersListListener,
                                   public pzAlloc {
public:
    // The one instance, made on first call (under a lock: data-provider threads ask too); empty
    // when it cannot be allocated.
    static pz::shared_ptr<CDataProviderCustomization> Instance();
    // Lets the instance go (at the SDK's release); a later call makes a new one.
    static void Release();

    unsigned int GetPoiMetaCategId(unsigned int id) const override;
    bool IsNativeLanguage() const override;
    const qor::FontModifiers* GetFontModifiers() const override;
    double GetIconScaleFactor() const override;

    pz::StringA GetUrl(pz::TServicesIDs id, bool flag) const override;
    pz::shared_ptr<pz::HTTPConnectionPool::ITransfer> GetTransferStats(pz::TServicesIDs id) const override;
    const char16_t* GetOnlineCacheStoragePath() const override;
    void OutOfStorageSpace() override;
    // 38: service 2; below 32: the service itself; others: whether anything is connected.
    bool IsServiceAvailable(pz::TServicesIDs id) const override;

    void OnNewDataProvider(unsigned int providerId, unsigned int layerId, const char16_t* name) override;

private:
    static pz::shared_ptr<CDataProviderCustomization> m_self;
};

// The style size factors that render parameters give: the font modifiers' factor (1 without
// font modifiers) and the icon scale factor; both 1 without render parameters.
TStyleSizeFactors StyleSizeFactorsOf(const dp::IExternalRenderParams* params);

class TDataAcq : public acq::CDataAcqControllerBase,
                 public qorImpl::TOffboardDataTransferStatistics,
                 public pz::EmulTimer {
public:
    TDataAcq();

    // The store: "Data/Acq" under the base path of resource type 1.
    void GetStoreFolder(pz::StringW& path) override;
    unsigned int GetStoreFolderMaxSize() override { return 104857600; }
    // Service 9's URL and "/acq_up"; empty while it is offline, has no URL, or (respectNetwork)
    // the network is not of type 0.
    pz::StringA GetUrl(bool respectNetwork) override;

    // The uploader the start-up produced for this controller.
    pz::shared_ptr<acq::CDataAcquisition> m_pAcquisition;
};

} // namespace sdk_internal
