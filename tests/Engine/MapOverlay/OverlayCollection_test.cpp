/*
 * Checks how a collection of online overlays takes in, looks up and removes its entries, and which
 * of these steps notify. The fixture lends a fake overlay service to the registry; the collection
 * finds managers there by uid and reports them back on RemoveOverlay and on destruction, so the
 * tests read return codes, notifications and the service's own records side by side. Setup builds
 * from the platform up to the collection, and teardown runs the other way because the collection's
 * destructor still talks to the service.
 */
#include <Engine/MapOverlay/OverlayCollection.h>

#include "support/FakeSdk.h"
#include "support/FakeSdkServices.h"
#include "support/OverlayManagerFakes.h"
#include "support/PlatformFixture.h"

#include <gtest/gtest.h>

#include <memory>
#include <utility>
#include <vector>

namespace {
namespace OverlayCollection_test {

using qortest::FakeOverlayInfo;
using qortest::FakeOverlayManager;

// Counts its notifications.
class CountingCollection : public qorImpl::COverlayCollection {
public:
    void NotifyCollectionUpdated() const override { ++m_Notified; }
    // The overridden notification is const, so the counter has to be mutable.
    mutable int m_Notified = 0;
};

// Overlay 10 with top-level categories 1 and 2, overlay 20 without categories, both listed by
// the service; 30 is not listed.
class OverlayCollectionTest : public qortest::PlatformTest {
protected:
    void SetUp() override
    {
        qortest::PlatformTest::SetUp();
        m_pSdk.reset(new qortest::ScopedFakeSdk());
        m_pRegistry.reset(new qortest::ScopedRegistry());
        m_pOwnedService.reset(new qortest::FakeOverlayService());
        m_pService = m_pOwnedService.get();
        // The registry only borrows this pointer. m_pOwnedService keeps the object alive and is
        // therefore released after the registry in TearDown.
        m_pRegistry->Lend(m_pRegistry->m_pOverlayService, m_pService);
        // Key 0 holds the top-level categories; a category's own uid as key would hold its
        // sub-categories.
        m_Ten.m_Categories[0] = {1, 2};
        m_pService->m_Listed[10] = pz::make_shared<FakeOverlayManager>(&m_Ten);
        m_pService->m_Listed[20] = pz::make_shared<FakeOverlayManager>(&m_Twenty);
        // The platform's heap serves only once the platform runs.
        m_pCollection.reset(new CountingCollection());
        ASSERT_TRUE(m_pCollection);
    }
    void TearDown() override
    {
        m_pCollection.reset();
        m_pRegistry.reset();
        m_pOwnedService.reset();
        m_pSdk.reset();
        qortest::PlatformTest::TearDown();
    }
    CountingCollection& C() { return *m_pCollection; }

    // The managers are given the addresses of these infos, and GetOverlay is expected to return
    // exactly these addresses.
    FakeOverlayInfo m_Ten{10}, m_Twenty{20};
    std::unique_ptr<qortest::ScopedFakeSdk> m_pSdk;
    std::unique_ptr<qortest::ScopedRegistry> m_pRegistry;
    std::unique_ptr<qortest::FakeOverlayService> m_pOwnedService;
    qortest::FakeOverlayService* m_pService = nullptr;
    std::unique_ptr<CountingCollection> m_pCollection;
};

TEST_F(OverlayCollectionTest, AddingAnOverlayChoosesItsTopCategories)
{
    EXPECT_EQ(C().AddOnlineOverlay(10), 0);
    // -5 answers an overlay that is already in, -11 one the service does not list. Neither
    // notifies, so two of these four calls count.
    EXPECT_EQ(C().AddOnlineOverlay(10), -5);
    EXPECT_EQ(C().AddOnlineOverlay(30), -11);
    EXPECT_EQ(C().AddOnlineOverlay(20), 0);
    EXPECT_EQ(C().m_Notified, 2);
    EXPECT_EQ(C().GetCount(), 2);
    EXPECT_TRUE(C().Contains(10, 1));
    EXPECT_TRUE(C().Contains(10, 2));
    EXPECT_FALSE(C().Contains(10, 3));
    // Without categories the overlay is in as a whole, with no category chosen.
    EXPECT_TRUE(C().Contains(20));
    EXPECT_FALSE(C().Contains(20, 0));
    EXPECT_EQ(C().GetIndexOf(20), 1);
    EXPECT_EQ(C().GetOverlay(0), &m_Ten);
    EXPECT_EQ(C().GetOverlayByUid(20), &m_Twenty);
    // Valid indexes here are 0 and 1; on either side of them the answer is null.
    EXPECT_EQ(C().GetOverlay(2), nullptr);
    EXPECT_EQ(C().GetOverlay(-1), nullptr);
    EXPECT_EQ(C().GetOverlayByUid(30), nullptr);
    qor::OverlayRenderSettings settings;
    EXPECT_EQ(C().SetRenderSettings(10, settings), -4);
    EXPECT_EQ(C().GetRenderSettings(10, settings), -4);
}

TEST_F(OverlayCollectionTest, CategoriesChangeSilentlyUntilTheLastGoes)
{
    // -11 means the overlay is not listed, -15 that a listed overlay has no such category. Both
    // leave the collection untouched and silent.
    EXPECT_EQ(C().AddOnlineOverlay(30, 1), -11);
    EXPECT_EQ(C().AddOnlineOverlay(10, 3), -15);
    EXPECT_EQ(C().AddOnlineOverlay(20, 1), -15);
    EXPECT_EQ(C().m_Notified, 0);

    EXPECT_EQ(C().AddOnlineOverlay(10, 1), 0);
    EXPECT_EQ(C().m_Notified, 1);
    // The overlay is already in, so a further category only widens its entry and the count stays
    // at 1.
    EXPECT_EQ(C().AddOnlineOverlay(10, 2), 0);
    EXPECT_EQ(C().AddOnlineOverlay(10, 2), -5);
    EXPECT_EQ(C().m_Notified, 1);

    // Removal has its own pair of answers: -11 when the overlay is in but the category is not
    // chosen, -12 when the overlay is not in at all.
    EXPECT_EQ(C().RemoveOverlay(10, 3), -11);
    EXPECT_EQ(C().RemoveOverlay(30, 1), -12);
    EXPECT_EQ(C().RemoveOverlay(10, 1), 0);
    EXPECT_EQ(C().m_Notified, 1);
    EXPECT_TRUE(m_pService->m_Removed.empty());
    // Taking the last chosen category away removes the whole entry, which notifies and brings the
    // service in.
    EXPECT_EQ(C().RemoveOverlay(10, 2), 0);
    EXPECT_EQ(C().m_Notified, 2);
    EXPECT_FALSE(C().Contains(10));
    EXPECT_EQ(m_pService->m_Removed.size(), 1u);
}

TEST_F(OverlayCollectionTest, RemovedOverlayStaysListedAndCanComeBack)
{
    ASSERT_EQ(C().AddOnlineOverlay(10), 0);
    EXPECT_EQ(C().RemoveOverlay(20), -12);
    // With one entry the only valid index is 0, so 1 gets the same answer as an unknown uid.
    EXPECT_EQ(C().RemoveOverlayByIndex(1), -12);
    EXPECT_EQ(C().RemoveOverlay(10), 0);
    EXPECT_EQ(C().m_Notified, 2);
    // Asked while the entry still held the manager: two holders, so the service keeps it.
    ASSERT_EQ(m_pService->m_Removed.size(), 1u);
    // The pair is the uid and the number of holders at the moment the service was asked.
    EXPECT_EQ(m_pService->m_Removed[0], std::make_pair(10, 2L));
    EXPECT_EQ(m_pService->m_Listed.count(10), 1u);
    EXPECT_EQ(C().AddOnlineOverlay(10), 0);
}

TEST_F(OverlayCollectionTest, RemoveAllAndClear)
{
    C().RemoveAll();
    EXPECT_EQ(C().m_Notified, 0);
    ASSERT_EQ(C().AddOnlineOverlay(10), 0);
    ASSERT_EQ(C().AddOnlineOverlay(20), 0);
    C().RemoveAll();
    // Two adds make 2 and the whole RemoveAll adds just 1, however many entries go. On the empty
    // collection above it added none.
    EXPECT_EQ(C().m_Notified, 3);
    EXPECT_EQ(C().GetCount(), 0);
    EXPECT_TRUE(m_pService->m_Removed.empty());

    ASSERT_EQ(C().AddOnlineOverlay(10), 0);
    C().Clear();
    // The add alone raises the count from 3 to 4; Clear empties the collection silently.
    EXPECT_EQ(C().m_Notified, 4);
    EXPECT_EQ(C().GetCount(), 0);
}

TEST_F(OverlayCollectionTest, IterateVisitsEveryManagerInOrder)
{
    ASSERT_EQ(C().AddOnlineOverlay(20), 0);
    ASSERT_EQ(C().AddOnlineOverlay(10), 0);
    std::vector<int> seen;
    C().IterateOverlays([&seen](COverlayManagerPtr manager) { seen.push_back(manager->GetOverlayUid()); });
    // The order is that of adding, not of the uids.
    EXPECT_EQ(seen, (std::vector<int>{20, 10}));
}

TEST_F(OverlayCollectionTest, DestructionGivesEachManagerBackAfterLettingGo)
{
    ASSERT_EQ(C().AddOnlineOverlay(10), 0);
    ASSERT_EQ(C().AddOnlineOverlay(20), 0);
    // Unlike RemoveOverlay, where the service saw two holders, the destructor releases its
    // reference before it asks.
    m_pCollection.reset();
    // Our reference went first: the service's entry was the last holder and dropped it.
    EXPECT_EQ(m_pService->m_Removed, (std::vector<std::pair<int, long>>{{10, 1L}, {20, 1L}}));
    EXPECT_TRUE(m_pService->m_Listed.empty());
}

TEST_F(OverlayCollectionTest, DestructionAsksNothingOnceTheSdkIsGone)
{
    ASSERT_EQ(C().AddOnlineOverlay(10), 0);
    qor::ISdk* sdk = qor::SDKPtr;
    qor::SDKPtr = nullptr;
    m_pCollection.reset();
    // The pointer is global, so it is restored before the fixture takes down the fake SDK.
    qor::SDKPtr = sdk;
    EXPECT_TRUE(m_pService->m_Removed.empty());
}

} // namespace OverlayCollection_test
} // namespace
