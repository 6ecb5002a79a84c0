#pragma once
// The one SDK object of the process: it owns the service registry from start-up to shut-down and
// the clean-ups that the API registers for its default instances. Made by SDK::Produce and
// published in qor::SDKPtr before its start-up runs; freed by Release().
#include <API/Sdk.h>
#include <Platform/Alloc/MemMgr.h>
#include <Platform/STL/stl_deque.h>

namespace sdk_internal {
class TCollection;
// Creates the application's folders under each writable data root (the second only when it
// differs from the first).
void InitAppFolders();
} // namespace sdk_internal

namespace qorImpl {

class CSdk : public qor::ISdk, public pzAlloc {
public:
    using TCleanup = void (*)();

    CSdk() = default;
    // Shutdown, then every clean-up from front to back.
    ~CSdk() override;
    CSdk(const CSdk&) = delete;
    CSdk& operator=(const CSdk&) = delete;

    // Creates the registry and starts the services in their fixed order; 0 or the failing step's
    // code. What a failed start made stays in the registry for Shutdown.
    int Startup(const char16_t* language, const char16_t* ttsLanguage, qor::EDataSavePolicy savePolicy,
                qor::CrashCallback crashCallback);
    // Stops the services in the order that keeps no thread working on a freed one.
    void Shutdown();

    // The strings that creation arguments and results are made of.
    int Produce(qor::IString*& out) override;
    int Produce(qor::IString*& out, const char* text, int length) override;
    int Produce(qor::IString*& out, const char16_t* text, int length) override;
    int Produce(qor::IString*& out, const char32_t* text, int length) override;

    void Release(qor::IShared* object) override;
    // Appends without a duplicate check; an entry the list cannot hold is lost.
    void RegisterAPICleanup(TCleanup cleanup) override;
    const char* GetErrDetailsA(int code, bool speech) override;
    // Releases the whole SDK: services, clean-ups, the object, qor::SDKPtr, the core.
    void Release() override;
    void NotifyBackgroundEvent(qor::EBackgroundEvent event) override;
    void NotifyMemoryCardEvent(qor::EMmcEvent event) override;

    sdk_internal::TCollection* GetRegistry() const { return m_pRegistry; }

private:
    pz::deque<TCleanup> m_Cleanups;
    bool m_bCleanupsFailed = false;
    sdk_internal::TCollection* m_pRegistry = nullptr;
};

} // namespace qorImpl
