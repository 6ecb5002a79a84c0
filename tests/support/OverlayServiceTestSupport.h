#pragma once
// For the overlay service's tests: the sphere managers' fixture with an overlay service lent to
// the SDK's registry, progress listeners and collection listeners that journal what they hear.
#include <Engine/ApiImpl/OverlayServiceImpl.h>
#include <Engine/MapOverlay/PublicTransport/PublicTransportOverlayMgr.h>

#include "support/FakeSdk.h"
#include "support/FakeSdkServices.h"
#include "support/SphereOverlaysMgrTestSupport.h"

#include <functional>
#include <memory>
#include <string>
#include <vector>

namespace qortest {
namespace overlayservice {

using Journal = std::vector<std::string>;

// Journals "<name>:start" and "<name>:done<result>:<hint>".
class JournalProgress : public qor::IProgressListener {
public:
    JournalProgress(Journal& journal, std::string name) : m_Journal(journal), m_Name(std::move(name)) {}
    void notifyStart(bool hasProgress) override { m_Journal.push_back(m_Name + (hasProgress ? ":start+" : ":start")); }
    void notifyComplete(int result, qor::String hint) override
    {
        m_Journal.push_back(m_Name + ":done" + std::to_string(result) + ":" + hint->ConvertToString(0, -1));
    }
    Journal& m_Journal;
    std::string m_Name;
};

// Journals its name on every notification, then runs the test's action once.
class JournalCollectionListener : public qorImpl::COverlayService::IOverlayCollectionListener {
public:
    JournalCollectionListener(Journal& journal, std::string name) : m_Journal(journal), m_Name(std::move(name)) {}
    void OnCollectionUpdated() override
    {
        m_Journal.push_back(m_Name);
        if (m_Then) {
            std::function<void()> then = std::move(m_Then);
            m_Then = nullptr;
            then();
        }
    }
    Journal& m_Journal;
    std::string m_Name;
    std::function<void()> m_Then;
};

class OverlayServiceTest : public spheremgr::SphereOverlaysMgrTest {
protected:
    void SetUp() override
    {
        spheremgr::SphereOverlaysMgrTest::SetUp();
        m_pSdk = std::make_unique<ScopedFakeSdk>();
        m_pRegistry = std::make_unique<ScopedRegistry>();
        m_pService = std::make_unique<qorImpl::COverlayService>();
        m_pRegistry->Lend(m_pRegistry->m_pOverlayService, m_pService.get());
    }
    void TearDown() override
    {
        Tick();
        m_pService.reset();
        m_Kept.clear();
        m_pRegistry.reset();
        m_pSdk.reset();
        spheremgr::SphereOverlaysMgrTest::TearDown();
    }
    qorImpl::COverlayService& S() { return *m_pService; }
    // A registered overlay provider of id, kept for the test.
    dp::COverlayDataProvider& Keep(uint32 id)
    {
        m_Kept.push_back(ProviderOf(id));
        EXPECT_TRUE(m_Kept.back());
        return *m_Kept.back();
    }
    // A kept provider of id whose info has not arrived; none arrives for providers made until
    // InfoArrives.
    dp::COverlayDataProvider& KeepWithoutInfo(uint32 id)
    {
        m_pCache->hasCustomInfo = false;
        return Keep(id);
    }
    // The provider finishes a data set with its info, heard on the API thread.
    void InfoArrives(dp::COverlayDataProvider& provider)
    {
        m_pCache->hasCustomInfo = true;
        provider.OnDatasetReady(true);
        Tick();
    }

    std::vector<pz::shared_ptr<dp::COverlayDataProvider>> m_Kept;
    std::unique_ptr<ScopedFakeSdk> m_pSdk;
    std::unique_ptr<ScopedRegistry> m_pRegistry;
    std::unique_ptr<qorImpl::COverlayService> m_pService;
    Journal m_Heard;
};

} // namespace overlayservice
} // namespace qortest
