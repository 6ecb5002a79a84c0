#pragma once
// What the place-information benchmarks run their clients in: a fake SDK with a registry whose
// online services restrict nothing, the HTTP layer's host hooks, and a listener that notes the
// completion; the API thread's loop ticks the main timer until a condition holds.
#include "support/FakeSdk.h"
#include "support/FakeSdkServices.h"
#include "support/HttpHostHooks.h"
#include <API/ProgressListener.h>
#include <Platform/DateTime/MultiTimer.h>
#include <Platform/Utils/Platform.h>

#include <memory>
#include <thread>

namespace qorbench {

class Done : public qor::IProgressListener {
public:
    void notifyStart(bool) override {}
    void notifyComplete(int result, qor::String) override
    {
        m_nResult = result;
        m_bDone = true;
    }
    int m_nResult = 0;
    bool m_bDone = false;
};

class Unrestricted : public qortest::FakeOnlineServices {
public:
    uint32 GetServiceRestrictions(pz::TServicesIDs) const override { return 0; }
};

class PlaceInfoWorld {
public:
    // uiLanguage: the interface language's code, or null for the registry's own.
    explicit PlaceInfoWorld(const char* uiLanguage = nullptr)
    {
        qor::SDKPtr = &m_Sdk;
        m_pRegistry = std::make_unique<qortest::ScopedRegistry>();
        IOnlineServicesController::SetCreateCallback([](IOnlineServicesController::IOnlineServiceRestrictionStateListener&) {
            return pz::shared_ptr<IOnlineServicesController>(pz::make_shared<Unrestricted>());
        });
        m_pRegistry->m_pSettings.reset(new qorImpl::CSdkSettings());
        IOnlineServicesController::RemoveCreateCallback();
        if (uiLanguage)
            m_pRegistry->m_UILanguage = pz::TLanguageCode(uiLanguage, pz::TLanguageCode::eNormalizeDefault);
        m_pPrevious = pz::Platform::GetExtFunct();
        pz::Platform::RegisterExtFunct(&m_Host);
        m_pTimer = pz::Platform::GetMainTimer(true);
    }
    ~PlaceInfoWorld()
    {
        pz::Platform::RegisterExtFunct(m_pPrevious);
        m_Host.ForgetShare();
        m_pRegistry.reset();
        qor::SDKPtr = nullptr;
    }
    PlaceInfoWorld(const PlaceInfoWorld&) = delete;
    PlaceInfoWorld& operator=(const PlaceInfoWorld&) = delete;

    // The API thread's loop: a tick, then the core goes to the transfer threads.
    template <class F> void TickUntil(F done)
    {
        while (!done() && m_pTimer) {
            m_pTimer->TimerEvent();
            std::this_thread::yield();
        }
    }

private:
    qortest::FakeSdk m_Sdk;
    std::unique_ptr<qortest::ScopedRegistry> m_pRegistry;
    qortest::HttpHostHooks m_Host;
    pz::ExternalFunctions* m_pPrevious = nullptr;
    pz::MultiTimer* m_pTimer = nullptr;
};

} // namespace qorbench
