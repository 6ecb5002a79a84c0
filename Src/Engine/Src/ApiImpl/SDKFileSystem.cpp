#include <Engine/ApiImpl/FileSystemImpl.h>
#include <Engine/ApiImpl/SDKImpl.h>
#include <Engine/SDK/SDKInternal.h>

namespace qorImpl {

qor::IFileSystem* SDK::FileSystem()
{
    sdk_internal::TCollection* c = sdk_internal::TCollection::Get();
    if (!c)
        return nullptr;
    pz::ThreadSyncLock lock(c->m_Lock);
    if (!c->m_pFileSystem)
        c->m_pFileSystem.reset(new CFileSystem());
    return c->m_pFileSystem.get();
}

} // namespace qorImpl
