/*
 * Holds one current locator, one set of render parameters and one providers listener for the whole
 * process, and answers them from the dp Instance() functions. The scope classes put their object
 * in place on construction and empty the slot on destruction, all under one shared mutex. Scopes
 * of the same kind do not stack: when an inner one ends the slot is empty, even if an outer one
 * still lives.
 */
#include "support/FakeDataProviderSdk.h"

#include <cstdlib>
#include <filesystem>
#include <system_error>

namespace qortest {

namespace {

// A static inside a function is made at its first use, so the slots work whatever order the
// program's other statics are initialised in.
std::mutex& CurrentSync()
{
    static std::mutex sync;
    return sync;
}

pz::shared_ptr<FakeLocator>& Current()
{
    static pz::shared_ptr<FakeLocator> current;
    return current;
}

pz::shared_ptr<FakeRenderParams>& CurrentParams()
{
    static pz::shared_ptr<FakeRenderParams> current;
    return current;
}

pz::shared_ptr<FakeProvidersListener>& CurrentListener()
{
    static pz::shared_ptr<FakeProvidersListener> current;
    return current;
}

} // namespace

pz::StringA FakeLocator::GetUrl(pz::TServicesIDs id, bool logIfMissing) const
{
    // The lock is held while m_Withhold runs, and std::mutex is not recursive: the callback must
    // not call GetUrl(), Asked() or OutOfStorageReports() on this locator.
    std::lock_guard<std::mutex> lock(m_Mutex);
    // Noted before any answer is chosen, so withheld and unknown ids are listed too: id 7 with
    // logging gives "7!".
    m_Asked.push_back(std::to_string(static_cast<int>(id)) + (logIfMissing ? "!" : ""));
    if (m_Withhold && m_Withhold(static_cast<int>(id)))
        return pz::StringA();
    auto found = m_Urls.find(static_cast<int>(id));
    return found == m_Urls.end() ? pz::StringA() : pz::StringA(found->second.c_str());
}

pz::shared_ptr<pz::HTTPConnectionPool::ITransfer> FakeLocator::GetTransferStats(pz::TServicesIDs id) const
{
    // Called without the lock, so unlike m_Withhold this callback may query the locator.
    if (m_OnTransferStats)
        m_OnTransferStats();
    auto found = m_Stats.find(static_cast<int>(id));
    return found == m_Stats.end() ? pz::shared_ptr<pz::HTTPConnectionPool::ITransfer>() : found->second;
}

void FakeLocator::OutOfStorageSpace()
{
    std::lock_guard<std::mutex> lock(m_Mutex);
    ++m_nOutOfStorage;
}

// Depends on m_Available alone; an address in m_Urls does not make a service available.
bool FakeLocator::IsServiceAvailable(pz::TServicesIDs id) const { return m_Available.count(static_cast<int>(id)) != 0; }

std::vector<std::string> FakeLocator::Asked() const
{
    std::lock_guard<std::mutex> lock(m_Mutex);
    return m_Asked;
}

int FakeLocator::OutOfStorageReports() const
{
    std::lock_guard<std::mutex> lock(m_Mutex);
    return m_nOutOfStorage;
}

ScopedFakeLocator::ScopedFakeLocator() : m_pLocator(pz::make_shared<FakeLocator>())
{
    // The online caches keep their files in the locator's folder: one of its own per scope, so that
    // no test finds another's files.
    std::string folder = (std::filesystem::temp_directory_path() / "qor-online-XXXXXX").string();
    // mkdtemp creates the folder and writes its final name over the X's in place. If it fails,
    // m_Folder stays empty and the locator keeps its default storage path.
    if (mkdtemp(&folder[0])) {
        m_Folder = folder;
        // The temporary folder's path is plain ASCII.
        const std::string path = folder + "/";
        m_pLocator->m_StoragePath = std::u16string(path.begin(), path.end());
    }
    // Published last, so another thread that gets the locator finds its storage path already set.
    std::lock_guard<std::mutex> lock(CurrentSync());
    Current() = m_pLocator;
}

ScopedFakeLocator::~ScopedFakeLocator()
{
    {
        // The inner block drops the lock before the folder is deleted, so Instance() callers do
        // not wait for the disk.
        std::lock_guard<std::mutex> lock(CurrentSync());
        Current() = pz::shared_ptr<FakeLocator>();
    }
    // With an error code remove_all reports a failed deletion here instead of throwing out of the
    // destructor.
    std::error_code ignored;
    if (!m_Folder.empty())
        std::filesystem::remove_all(m_Folder, ignored);
}

ScopedFakeRenderParams::ScopedFakeRenderParams() : m_pParams(pz::make_shared<FakeRenderParams>())
{
    std::lock_guard<std::mutex> lock(CurrentSync());
    CurrentParams() = m_pParams;
}

ScopedFakeRenderParams::~ScopedFakeRenderParams()
{
    std::lock_guard<std::mutex> lock(CurrentSync());
    CurrentParams() = pz::shared_ptr<FakeRenderParams>();
}

void FakeProvidersListener::OnNewDataProvider(unsigned int source, unsigned int param, const char16_t* name)
{
    m_Calls.push_back(std::to_string(source) + "," + std::to_string(param) + "," +
                      (name ? std::string(pz::StringA(name).GetPtr()) : std::string("-")));
}

ScopedFakeProvidersListener::ScopedFakeProvidersListener() : m_pListener(pz::make_shared<FakeProvidersListener>())
{
    std::lock_guard<std::mutex> lock(CurrentSync());
    CurrentListener() = m_pListener;
}

ScopedFakeProvidersListener::~ScopedFakeProvidersListener()
{
    std::lock_guard<std::mutex> lock(CurrentSync());
    CurrentListener() = pz::shared_ptr<FakeProvidersListener>();
}

} // namespace qortest

namespace dp {

pz::shared_ptr<IExternalOnlineServicesLocator> IExternalOnlineServicesLocator::Instance()
{
    // The returned shared pointer is copied under the lock, so a caller keeps its locator alive
    // even if the scope ends meanwhile.
    std::lock_guard<std::mutex> lock(qortest::CurrentSync());
    return qortest::Current();
}

pz::shared_ptr<IExternalRenderParams> IExternalRenderParams::Instance()
{
    std::lock_guard<std::mutex> lock(qortest::CurrentSync());
    return qortest::CurrentParams();
}

pz::shared_ptr<IDataProvidersListListener> IDataProvidersListListener::Instance()
{
    std::lock_guard<std::mutex> lock(qortest::CurrentSync());
    return qortest::CurrentListener();
}

} // namespace dp
