#pragma once
// The SDK's resources: the files that must be present for it to start, the content items built
// into it, and the listener through which the foundation's resource updater fetches newer
// versions of the read-only resources from the resource service (applied at the next start).
#include <Engine/ApiImpl/OffboardDataTransferStatistics.h>
#include <Platform/DateTime/Time.h>
#include <Platform/Internet/ResourceUpdater.h>
#include <Platform/Strings/DString.h>

namespace sdk_resources {

// True when every required resource is found; the first missing one is logged (level F).
bool CheckResources();
// Whether (id, type) is a content item built into the SDK.
bool IsResource(unsigned int id, unsigned int type);
// The application resource id: the OS type number.
unsigned int GetAppResId();
// The CA certificate bundle (9) becomes the first required exception.
void EnableCacertsResourceException();

} // namespace sdk_resources

namespace sdk_internal {

class CResourceUpdater : public pz::ResourceUpdater::IResourceUpdaterListener,
                         public qorImpl::TOffboardDataTransferStatistics {
public:
    // Starts the updater on the resource folders and applies what an earlier run downloaded.
    CResourceUpdater();
    CResourceUpdater(const CResourceUpdater&) = delete;
    CResourceUpdater& operator=(const CResourceUpdater&) = delete;

    void ResourceUpdateFinish(uint32 count, int32 error) override;
    void ResourceReady(const wchar* path) override;
    void ResourceUpdated(const wchar* path, int32 error) override;
    // The URL of a check due now: service 10 online, network type 0, more than seven hours since
    // the last good check and the application agreeing; else null. Valid until the next call.
    const char* GetReqURL() const override;
    uint32 GetReqId() const override { return 0xA000000; }
    pz::pair<const uint32*, const uint32*> GetRequiredExceptions() const override;
    pz::HTTPConnectionPool::ITransfer* GetTransferStats() override { return this; }

    // Forgets the last check, so that the next one is not held back (on going to the background).
    void ResetLastCheck() { m_LastCheck = pz::Time(); }
    const pz::Time& GetLastCheck() const { return m_LastCheck; }
    pz::ResourceUpdater& GetUpdater() { return m_Updater; }

private:
    pz::ResourceUpdater m_Updater;
    pz::Time m_LastCheck;
    mutable pz::StringA m_RequestUrl;
    mutable uint32 m_Exceptions[13] = {};
};

} // namespace sdk_internal
