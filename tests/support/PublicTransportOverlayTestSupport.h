#pragma once
// For the public transport overlay's tests: the sphere managers' fixture with an SDK whose online
// services the test sets, making the transit overlay's manager over info with coverage records.
#include "support/CountryMapTestSupport.h"
#include "support/PublicTransportCoverage.h"
#include "support/FakeSdk.h"
#include "support/FakeSdkServices.h"
#include "support/SphereOverlaysMgrTestSupport.h"
#include "support/StubPoiScheme.h"

#include <Engine/ApiImpl/SDKImpl.h>
#include <Engine/MapOverlay/PublicTransport/PublicTransportOverlayMgr.h>

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

namespace qortest {
namespace ptoverlay {

class PublicTransportOverlayMgrTest : public spheremgr::SphereOverlaysMgrTest {
protected:
    void SetUp() override
    {
        spheremgr::SphereOverlaysMgrTest::SetUp();
        m_pSdk = std::make_unique<qortest::ScopedFakeSdk>();
        m_pRegistry = std::make_unique<qortest::ScopedRegistry>();
        m_pOnline = m_pRegistry->UseOnlineServices();
        ASSERT_NE(m_pOnline, nullptr);
        m_pOnline->m_Online.insert(pz::eGenericOnlineTiles);
        // A map view's collection starts with every POI category of the map's store.
        m_pPoiScheme = std::make_unique<qortest::ScopedStubPoiScheme>(20);
        m_pStores = std::make_unique<qortest::PoiStoreMgr>();
        m_pRegistry->Lend(m_pRegistry->m_pLandmarkStoreMgr, static_cast<qorImpl::CLandmarkStoreMgr*>(m_pStores.get()));
    }
    void TearDown() override
    {
        qorImpl::SDK::SetCurrentMapView(nullptr, false);
        m_pTransit.reset();
        m_pTransitProvider.reset();
        Tick();
        m_pRegistry.reset();
        m_pStores.reset();
        m_pPoiScheme.reset();
        m_pSdk.reset();
        spheremgr::SphereOverlaysMgrTest::TearDown();
    }
    // The controller keeps one provider per overlay id, decoded when made: other coverage needs
    // another id.
    CPublicTransportOverlayMgr& MakeTransit(const std::vector<payloadwriter::ExtraInfoRecord>& extra,
                                            uint32 id = kTransit)
    {
        m_pCache->customInfo = CoverageInfo(extra);
        m_pTransitProvider = ProviderOf(id);
        EXPECT_TRUE(m_pTransitProvider);
        m_pTransit = CPublicTransportOverlayMgr::Produce(m_pTransitProvider);
        EXPECT_TRUE(m_pTransit);
        return *m_pTransit;
    }
    CPublicTransportOverlayMgr& MakeCovering()
    {
        return MakeTransit({Categories({7, 3}), Countries({"DEU", "AT", "FRA"})});
    }
    std::unique_ptr<qortest::ScopedFakeSdk> m_pSdk;
    std::unique_ptr<qortest::ScopedRegistry> m_pRegistry;
    std::unique_ptr<qortest::ScopedStubPoiScheme> m_pPoiScheme;
    std::unique_ptr<qortest::PoiStoreMgr> m_pStores;
    qortest::FakeOnlineServices* m_pOnline = nullptr;
    pz::shared_ptr<dp::COverlayDataProvider> m_pTransitProvider;
    pz::shared_ptr<CPublicTransportOverlayMgr> m_pTransit;
};

} // namespace ptoverlay
} // namespace qortest
