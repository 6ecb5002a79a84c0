#pragma once
// For the public transport overlay's tests: the info of the transit overlay with coverage
// records, and the sphere managers' fixture with an SDK whose online services the test sets.
#include "support/CountryMapTestSupport.h"
#include "support/FakeSdk.h"
#include "support/FakeSdkServices.h"
#include "support/SphereOverlaysMgrTestSupport.h"

#include <Engine/ApiImpl/SDKImpl.h>
#include <Engine/MapOverlay/PublicTransport/PublicTransportOverlayMgr.h>

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

namespace qortest {
namespace ptoverlay {

constexpr uint32 kTransit = 3076010;

inline std::vector<uint32> Std(const pz::vector<uint32>& v) { return std::vector<uint32>(v.begin(), v.end()); }

inline uint32 Pack(const char* iso) { return uint32(uint8(iso[0])) | uint32(uint8(iso[1])) << 8 | uint32(uint8(iso[2])) << 16; }

// The info stream of the transit overlay with these extra information records.
inline std::string CoverageInfo(const std::vector<payloadwriter::ExtraInfoRecord>& extra)
{
    using payloadwriter::OverlayInfoPath;
    payloadwriter::OverlayInfoBody body;
    body.hasVersion = true;
    body.version = 2.0f;
    body.fields.push_back(qortest::InfoVarint(OverlayInfoPath::Layer, 1, kTransit));
    body.fields.push_back(qortest::InfoText(OverlayInfoPath::Layer, 2, "Transit"));
    body.fields.push_back(qortest::InfoVarint(OverlayInfoPath::Tile, 3, 2));
    body.extraInfo = extra;
    return payloadwriter::WriteInfoStream({{"ores", payloadwriter::WriteOverlayInfoBody(body)}});
}

inline payloadwriter::ExtraInfoRecord Categories(std::vector<int64_t> ids)
{
    payloadwriter::ExtraInfoRecord r;
    r.name = "covered_poi_categories";
    r.signedValues = std::move(ids);
    return r;
}

inline payloadwriter::ExtraInfoRecord Countries(std::vector<std::string> isos)
{
    payloadwriter::ExtraInfoRecord r;
    r.name = "covered_countries";
    r.textValues = std::move(isos);
    return r;
}

// The level-12 tile of Paris on a map's grid.
inline uint32 ParisTile(ScopedCountryMap& probe)
{
    return probe.TileAt(pz::Vec2<int>(int(2.35 * 3200000), int(48.85 * 3200000)));
}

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
    }
    void TearDown() override
    {
        qorImpl::SDK::SetCurrentMapView(nullptr, false);
        m_pTransit.reset();
        m_pTransitProvider.reset();
        Tick();
        m_pRegistry.reset();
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
    qortest::FakeOnlineServices* m_pOnline = nullptr;
    pz::shared_ptr<dp::COverlayDataProvider> m_pTransitProvider;
    pz::shared_ptr<CPublicTransportOverlayMgr> m_pTransit;
};

} // namespace ptoverlay
} // namespace qortest
