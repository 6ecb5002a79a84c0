#include <DataProvider/DataLocation.h>
#include <DataProvider/ExternalInterfaces.h>
#include <Platform/Alloc/MemMgr.h>
#include <Platform/IO/FileUtils.h>
#include <Platform/Threads/ThreadSync.h>
#include <Platform/Utils/Platform.h>
#include <Platform/Utils/System.h>

namespace dp {

namespace location_detail {

// Read and written on any thread; empty until the host sets it.
pz::ThreadSync& AddressSync()
{
    static pz::ThreadSync sync;
    return sync;
}

pz::StringA& ForeignDatabaseAddress()
{
    static pz::StringA address;
    return address;
}

pz::TServicesIDs Service(uint32 id) { return static_cast<pz::TServicesIDs>(id); }

// A reader's hold of the lock for a scope.
class ReadHold {
public:
    explicit ReadHold(pz::ReadWriteSync& sync) : m_Sync(sync) { m_Sync.LockForRead(); }
    ~ReadHold() { m_Sync.Unlock(); }
    ReadHold(const ReadHold&) = delete;
    ReadHold& operator=(const ReadHold&) = delete;

private:
    pz::ReadWriteSync& m_Sync;
};

} // namespace location_detail

using namespace location_detail;

void CDataLocation::SetForeignDatabaseAddress(const pz::StringA& address)
{
    pz::ThreadSyncLock lock(AddressSync());
    // The address outlives the platform's heap, which an empty address gives its block back to
    // while it is there: an assignment would keep the block until after the heap is gone.
    if (!address.IsEmpty())
        ForeignDatabaseAddress() = address;
    else if (char* block = ForeignDatabaseAddress().Detach())
        pz::HeapFree(block);
}

pz::StringA CDataLocation::GetForeignDatabaseAddress()
{
    pz::ThreadSyncLock lock(AddressSync());
    return ForeignDatabaseAddress();
}

uint32 CDataLocation::GetServiceId(uint32 source) const { return ServiceIdOf(source); }

uint32 CDataLocation::ServiceIdOf(uint32 source)
{
    switch (source & 0xFFu) {
    case 1:
        return 1;
    case 2:
    case 3:
        return 2;
    case 11:
        return 38;
    case 12:
    case 13:
        return 26;
    default:
        return 11;
    }
}

pz::StringA CDataLocation::GetServiceUrl(uint32 source, uint32 param, bool primary, bool* registered) const
{
    if (registered)
        *registered = false;
    source &= 0xFFu;
    if (pz::shared_ptr<IExternalOnlineServicesLocator> locator = IExternalOnlineServicesLocator::Instance()) {
        uint32 service = 0;
        switch (source) {
        case 1:
            service = 1;
            break;
        case 3:
            service = 2;
            break;
        case 2:
        case 4:
        case 5:
        case 6:
            service = 11;
            break;
        case 12:
        case 13: {
            pz::StringA url = locator->GetUrl(Service(26), true);
            return url.IsEmpty() ? GetForeignDatabaseAddress() : url;
        }
        default:
            break;
        }
        if (service != 0) {
            pz::StringA url = locator->GetUrl(Service(service), true);
            if (!url.IsEmpty())
                return url;
        }
    }
    ReadHold hold(m_sync);
    auto found = m_externalServices.find(EntryKey(source, param));
    if (found == m_externalServices.end())
        return pz::StringA();
    if (registered)
        *registered = true;
    return primary ? found->second.primary : found->second.secondary;
}

TForeignQtree CDataLocation::GetExternalServiceQtree(uint32 source, uint32 param) const
{
    ReadHold hold(m_sync);
    auto found = m_externalServices.find(EntryKey(source, param));
    return found == m_externalServices.end() ? eForeignQtreeNone : found->second.qtree;
}

bool CDataLocation::GetExternalServiceHighResData(uint32 source, uint32 param) const
{
    ReadHold hold(m_sync);
    auto found = m_externalServices.find(EntryKey(source, param));
    return found == m_externalServices.end() || found->second.highRes;
}

bool CDataLocation::IsOnline(uint32 source) const
{
    pz::shared_ptr<IExternalOnlineServicesLocator> locator = IExternalOnlineServicesLocator::Instance();
    return !locator || locator->IsServiceAvailable(Service(GetServiceId(source)));
}

pz::StringW CDataLocation::GetOnlineCacheStoragePath() const
{
    if (pz::shared_ptr<IExternalOnlineServicesLocator> locator = IExternalOnlineServicesLocator::Instance())
        return pz::StringW(locator->GetOnlineCacheStoragePath());
    pz::StringW path;
    pz::Platform::PPlatformData* data = pz::Platform::GetPlatformDataPtr();
    if (data && data->m_pSystem)
        data->m_pSystem->GetAppPathName(pz::System::ePathData, path);
    pz::Files::MakePath(path, u"Data/Temporary/LayersData/");
    if (pz::Files::GetFileLength(path.GetString()) == -1)
        pz::Files::CreateAllFolders(path.GetString());
    return path;
}

pz::shared_ptr<pz::HTTPConnectionPool::ITransfer> CDataLocation::GetTransferStats(uint32 source) const
{
    pz::shared_ptr<IExternalOnlineServicesLocator> locator = IExternalOnlineServicesLocator::Instance();
    if (!locator)
        return pz::shared_ptr<pz::HTTPConnectionPool::ITransfer>();
    // As the service ids, but the overlays count with service 15.
    const uint32 id = (source & 0xFFu) == 6 ? 15 : GetServiceId(source);
    return locator->GetTransferStats(Service(id));
}

void CDataLocation::AddExternalServiceUrl(uint32 source, uint32 param, const pz::StringW& url,
                                          const pz::StringW& secondaryUrl, TForeignQtree qtree, bool highRes)
{
    TLocationInfo info;
    info.primary = pz::StringA(url);
    info.secondary = pz::StringA(secondaryUrl);
    info.qtree = qtree;
    info.highRes = highRes;
    m_sync.LockForWrite();
    m_externalServices[EntryKey(source, param)] = info;
    m_sync.Unlock();
}

} // namespace dp
