// The render settings a map view keeps for each overlay of its collection, parallel to them.
#include <Engine/ApiImpl/MapViewImpl.h>

#include "support/FakeSdk.h"
#include "support/FakeSdkServices.h"
#include "support/OverlayManagerFakes.h"
#include "support/PlatformFixture.h"

#include <gtest/gtest.h>

#include <memory>
#include <vector>

namespace {
namespace MapViewOverlayCollection_test {

using qortest::FakeOverlayInfo;
using qortest::FakeOverlayManager;
using Collection = qorImpl::CMapView::CMapViewOverlayCollection;

// Overlays 10 (categories 1 and 2), 20, 0xA200 and 0xA201 are listed by the service.
class MapViewOverlayCollection : public qortest::PlatformTest {
protected:
    void SetUp() override
    {
        qortest::PlatformTest::SetUp();
        m_sdk.reset(new qortest::ScopedFakeSdk());
        m_registry.reset(new qortest::ScopedRegistry());
        m_service.reset(new qortest::FakeOverlayService());
        // The registry keeps the plain pointer while m_service stays the owner, which is why
        // TearDown resets the registry before the service.
        m_registry->Lend(m_registry->m_pOverlayService, m_service.get());
        m_ten.m_Categories[0] = {1, 2};
        // The service finds a manager by its uid, so each fake is filed under the uid its info
        // reports. The managers point at the info members of the fixture, which are declared
        // before m_service and therefore outlive it.
        for (FakeOverlayInfo* info : {&m_ten, &m_twenty, &m_reserved, &m_afterReserved})
            m_service->m_Listed[int(info->GetUid())] = pz::make_shared<FakeOverlayManager>(info);
        m_collection.reset(new Collection());
    }
    void TearDown() override
    {
        // The order runs backwards through SetUp: the collection goes while the registry and the
        // service it looks overlays up in still exist.
        m_collection.reset();
        m_registry.reset();
        m_service.reset();
        m_sdk.reset();
        qortest::PlatformTest::TearDown();
    }
    // The ASSERT leaves this helper only, so a test goes on after a failed Set; the uid in the
    // message tells which call it was.
    void Set(int uid, unsigned char options) { ASSERT_EQ(C().SetRenderSettings(uid, {options}), 0) << uid; }
    // The options of each uid, -15 for one without an entry.
    std::vector<int> Options(std::initializer_list<int> uids) const
    {
        std::vector<int> out;
        for (int uid : uids) {
            qor::OverlayRenderSettings settings;
            const int result = m_collection->GetRenderSettings(uid, settings);
            // One int carries either the options or the error code. They cannot be mixed up here,
            // since the tests store small non-negative options and the errors are negative.
            out.push_back(result == 0 ? settings.options : result);
        }
        return out;
    }
    Collection& C() { return *m_collection; }

    FakeOverlayInfo m_ten{10}, m_twenty{20}, m_reserved{0xA200}, m_afterReserved{0xA201};
    std::unique_ptr<qortest::ScopedFakeSdk> m_sdk;
    std::unique_ptr<qortest::ScopedRegistry> m_registry;
    std::unique_ptr<qortest::FakeOverlayService> m_service;
    std::unique_ptr<Collection> m_collection;
};

TEST_F(MapViewOverlayCollection, ReservedUidsAreRefusedOthersAreLookedUp)
{
    ASSERT_EQ(C().AddOnlineOverlay(0xA200), 0);
    // The overlay is present, so -4 rather than 0 shows that the reserved check does not depend on
    // membership.
    EXPECT_EQ(C().SetRenderSettings(0xA200, {1}), -4) << "reserved even while in the collection";
    EXPECT_EQ(C().SetRenderSettings(0xA300, {1}), -4);
    EXPECT_EQ(C().SetRenderSettings(0xA201, {1}), -11) << "not reserved: looked up, and absent";
    EXPECT_EQ(C().SetRenderSettings(20, {1}), -11);
    ASSERT_EQ(C().AddOnlineOverlay(0xA201), 0);
    EXPECT_EQ(C().SetRenderSettings(0xA201, {5}), 0);
    // 0xA200 has an entry that still reads 0 because the {1} was refused, 0xA201 holds the 5, and
    // 20 was never added.
    EXPECT_EQ(Options({0xA200, 0xA201, 20}), (std::vector<int>{0, 5, -15}));
}

TEST_F(MapViewOverlayCollection, SettingsFollowTheirOverlaysThroughAddsAndRemoves)
{
    ASSERT_EQ(C().AddOnlineOverlay(10), 0);
    ASSERT_EQ(C().AddOnlineOverlay(20), 0);
    EXPECT_EQ(C().AddOnlineOverlay(20), -5);
    Set(10, 1);
    Set(20, 2);
    EXPECT_EQ(C().GetSettingsCount(), 2u) << "a refused add brings no entry";

    EXPECT_EQ(C().RemoveOverlay(0xA201), -12);
    EXPECT_EQ(Options({10, 20}), (std::vector<int>{1, 2})) << "a failed removal keeps the settings";
    ASSERT_EQ(C().RemoveOverlay(10), 0);
    EXPECT_EQ(Options({10, 20}), (std::vector<int>{-15, 2}));

    // An overlay that comes in by a category gets its entry, and loses it with its last one.
    ASSERT_EQ(C().AddOnlineOverlay(10, 1), 0);
    // The second category joins the entry that category 1 brought, so the count below is 3 (for
    // 20, 10 and 0xA201) and not 4.
    ASSERT_EQ(C().AddOnlineOverlay(10, 2), 0);
    Set(10, 3);
    ASSERT_EQ(C().AddOnlineOverlay(0xA201), 0);
    Set(0xA201, 4);
    EXPECT_EQ(C().GetSettingsCount(), 3u);
    ASSERT_EQ(C().RemoveOverlay(10, 1), 0);
    EXPECT_EQ(Options({20, 10, 0xA201}), (std::vector<int>{2, 3, 4}));
    // This takes the middle entry out of three. If the settings were not shifted along with the
    // overlays, 0xA201 would read the 3 of overlay 10 instead of its own 4.
    ASSERT_EQ(C().RemoveOverlay(10, 2), 0);
    EXPECT_EQ(Options({20, 10, 0xA201}), (std::vector<int>{2, -15, 4}));

    C().RemoveAll();
    EXPECT_EQ(C().GetSettingsCount(), 0u);
}

TEST_F(MapViewOverlayCollection, AClearedCollectionStartsItsSettingsAfresh)
{
    ASSERT_EQ(C().AddOnlineOverlay(10), 0);
    Set(10, 9);
    C().Clear();
    EXPECT_EQ(Options({10}), (std::vector<int>{-15}));
    // Overlay 20 now takes the first place, where overlay 10 had its 9. Reading 9 here would mean
    // that Clear emptied the overlays but left the settings behind.
    ASSERT_EQ(C().AddOnlineOverlay(20), 0);
    EXPECT_EQ(Options({20}), (std::vector<int>{0})) << "the new overlay reads its own entry, not the stale one";
}

} // namespace MapViewOverlayCollection_test
} // namespace
