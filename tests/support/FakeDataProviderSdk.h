#pragma once
// The SDK side of the data provider framework for its own tests, which do not link the engine:
// dp::IExternalOnlineServicesLocator::Instance() answers the scope's FakeLocator, and empty outside
// one; dp::IExternalRenderParams::Instance() the scope's FakeRenderParams, and empty outside one;
// dp::IDataProvidersListListener::Instance() the scope's FakeProvidersListener, and empty outside
// one.
#include <DataProvider/ExternalInterfaces.h>

#include <functional>
#include <map>
#include <mutex>
#include <set>
#include <string>
#include <vector>

namespace qortest {

// Counts nothing: its identity is all a test looks at.
class NullTransfer : public pz::HTTPConnectionPool::ITransfer {
public:
    void NewRequest() override {}
    void NewRequestData(uint32) override {}
    void NewResponseData(uint32) override {}
    void NewRequestInfo(size_t, uint32, size_t, const char*, const char*) override {}
    void NewResponseInfo(size_t, uint32, size_t, size_t, size_t, const char*, uint32, const char*) override {}
};

class FakeLocator : public dp::IExternalOnlineServicesLocator {
public:
    pz::StringA GetUrl(pz::TServicesIDs id, bool logIfMissing) const override;
    pz::shared_ptr<pz::HTTPConnectionPool::ITransfer> GetTransferStats(pz::TServicesIDs id) const override;
    const char16_t* GetOnlineCacheStoragePath() const override { return m_StoragePath.c_str(); }
    void OutOfStorageSpace() override;
    bool IsServiceAvailable(pz::TServicesIDs id) const override;

    // Asked ids in order, as "id" or "id!" when the miss is to be logged.
    std::vector<std::string> Asked() const;
    int OutOfStorageReports() const;

    std::map<int, std::string> m_Urls;
    // When set, asked with each address lookup's service id (under the locator's lock): true
    // answers no address for this lookup.
    std::function<bool(int)> m_Withhold;
    std::set<int> m_Available;
    std::map<int, pz::shared_ptr<pz::HTTPConnectionPool::ITransfer>> m_Stats;
    // Runs in each GetTransferStats when set (the downloaders ask it when they are made); set
    // before other threads use the locator.
    std::function<void()> m_OnTransferStats;
    std::u16string m_StoragePath = u"/online/cache/"; // the scope gives it a temporary folder

private:
    mutable std::mutex m_Mutex;
    mutable std::vector<std::string> m_Asked;
    int m_nOutOfStorage = 0;
};

// Instance() answers this locator while the scope lives; its online cache folder is a fresh
// temporary folder, removed with the scope.
class ScopedFakeLocator {
public:
    ScopedFakeLocator();
    ~ScopedFakeLocator();
    FakeLocator& Locator() { return *m_pLocator; }
    // The online cache folder, without the closing '/'.
    const std::string& Folder() const { return m_Folder; }

private:
    pz::shared_ptr<FakeLocator> m_pLocator;
    std::string m_Folder;
};

// Metacategory of a POI category: the category's entry in m_Metacategories, else category / 100.
class FakeRenderParams : public dp::IExternalRenderParams {
public:
    unsigned int GetPoiMetaCategId(unsigned int id) const override
    {
        auto found = m_Metacategories.find(id);
        return found == m_Metacategories.end() ? id / 100 : found->second;
    }
    bool IsNativeLanguage() const override { return m_NativeLanguage; }
    const qor::FontModifiers* GetFontModifiers() const override { return nullptr; }
    double GetIconScaleFactor() const override { return 1.0; }

    std::map<unsigned int, unsigned int> m_Metacategories;
    bool m_NativeLanguage = false;
};

// Instance() answers these render parameters while the scope lives.
class ScopedFakeRenderParams {
public:
    ScopedFakeRenderParams();
    ~ScopedFakeRenderParams();
    FakeRenderParams& Params() { return *m_pParams; }

private:
    pz::shared_ptr<FakeRenderParams> m_pParams;
};

// Notes each OnNewDataProvider as "source,param,name" (name "-" when null).
class FakeProvidersListener : public dp::IDataProvidersListListener {
public:
    void OnNewDataProvider(unsigned int source, unsigned int param, const char16_t* name) override;
    std::vector<std::string> m_Calls;
};

// Instance() answers this listener while the scope lives.
class ScopedFakeProvidersListener {
public:
    ScopedFakeProvidersListener();
    ~ScopedFakeProvidersListener();
    ScopedFakeProvidersListener(const ScopedFakeProvidersListener&) = delete;
    ScopedFakeProvidersListener& operator=(const ScopedFakeProvidersListener&) = delete;
    FakeProvidersListener& operator*() const { return *m_pListener; }
    FakeProvidersListener* operator->() const { return m_pListener.get(); }

private:
    pz::shared_ptr<FakeProvidersListener> m_pListener;
};

} // namespace qortest
