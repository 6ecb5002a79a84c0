// A map view following the removal of landmark categories and whole stores from its collection.
#include "support/LentLandmarkStore.h"
#include "support/MapViewFixture.h"
#include <DataProvider/ExternalInterfaces.h>
#include <Engine/ApiImpl/LandmarkCategoryImpl.h>
#include <Engine/ApiImpl/LandmarkStoreImpl.h>
#include <Engine/ApiImpl/LandmarkStoreMgrImpl.h>
#include <Engine/ApiImpl/MapViewImpl.h>
#include <Engine/SDK/SDKInternal.h>
#include <Sphere/SceneView.h>

#include <gtest/gtest.h>

#include <memory>
#include <string>

namespace {
namespace MapViewStores_test {

namespace {

using qortest::Heard;

class UpdateSceneView : public SceneView {
public:
    explicit UpdateSceneView(Heard* heard)
        : SceneView(9, 0, 0, 800, 600, nullptr, nullptr, nullptr, 96, 1.0, nullptr, false), m_heard(heard)
    {
    }
    void SetForceUpdateFlag() override { m_heard->push_back("update"); }

private:
    Heard* m_heard;
};

using qortest::OneStoreService;

class MapViewStores : public qortest::MapViewTest {
protected:
    void SetUp() override
    {
        qortest::MapViewTest::SetUp();
        qorImpl::CScreen* screen = MakeScreen(m_host);
        ASSERT_EQ(Attach(*screen, {0.f, 0.f, 1.f, 1.f}), 0);
        m_realSceneView = m_view->Swap(pz::make_shared<UpdateSceneView>(&m_heard));
        sdk_internal::TCollection* sdk = sdk_internal::TCollection::Get();
        ASSERT_NE(sdk, nullptr);
        m_saved = std::move(sdk->m_pLandmarkStoreMgr);
        sdk->m_pLandmarkStoreMgr.reset(m_service = new OneStoreService(&m_heard));
        m_params = dp::IExternalRenderParams::Instance();
        ASSERT_TRUE(m_params);
        for (int& owner : m_owners)
            m_params->AddCallbacks(&owner, {}, dp::IExternalRenderParams::TStateCallback([this, &owner](uint32 id, bool on) {
                                       m_heard.push_back("visibility " + std::to_string(&owner - m_owners) + ": " +
                                                         std::to_string(id) + " " + std::to_string(on));
                                   }),
                                   {});
    }
    void TearDown() override
    {
        for (int& owner : m_owners)
            if (m_params)
                m_params->RemoveCallbacks(&owner);
        if (sdk_internal::TCollection* sdk = sdk_internal::TCollection::Get())
            if (m_service)
                sdk->m_pLandmarkStoreMgr = std::move(m_saved);
        qortest::MapViewTest::TearDown();
    }

    Heard m_heard;
    OneStoreService* m_service = nullptr;
    std::unique_ptr<qorImpl::CLandmarkStoreMgr> m_saved;
    pz::shared_ptr<dp::IExternalRenderParams> m_params;
    int m_owners[2];
};

TEST_F(MapViewStores, AUserStoreLeavesTheViewWithItsLastCategoryOnly)
{
    qorImpl::CLandmarkStoresCollection& stores = *m_view->LandmarkStores();
    stores.Add(OneStoreService::kStore, 4);
    stores.Add(OneStoreService::kStore, 5);
    m_heard.clear();
    m_view->onCategoryRemoved(OneStoreService::kStore, 4);
    EXPECT_EQ(m_heard, Heard{"update"}) << "one of several categories: the store stays";
    EXPECT_TRUE(stores.Contains(OneStoreService::kStore, 5));

    m_heard.clear();
    m_view->onCategoryRemoved(OneStoreService::kStore, 5);
    EXPECT_EQ(m_heard, (Heard{"left view, in use 1", "update"}));
    EXPECT_FALSE(stores.Contains(OneStoreService::kStore));
    EXPECT_EQ(m_service->store.GetUseCount(), 0) << "the use count is given back";

    m_heard.clear();
    m_view->onCategoryRemoved(OneStoreService::kStore, 5);
    EXPECT_EQ(m_heard, Heard{}) << "a pair not in the collection changes nothing";
}

TEST_F(MapViewStores, APointOfInterestCategoryIsHiddenThroughEachCallbackOnce)
{
    m_heard.clear();
    m_view->onCategoryRemoved(qorImpl::CLandmarkStoresCollection::kPoiStoreId, 17);
    EXPECT_EQ(m_heard, (Heard{"visibility 0: 17 0", "visibility 1: 17 0", "update"}));
    EXPECT_FALSE(m_view->LandmarkStores()->Contains(qorImpl::CLandmarkStoresCollection::kPoiStoreId, 17));
}

TEST_F(MapViewStores, ARemovedStoreTakesAllItsCategoriesAndLeavesTheView)
{
    qorImpl::CLandmarkStoresCollection& stores = *m_view->LandmarkStores();
    stores.Add(OneStoreService::kStore, 4);
    stores.Add(OneStoreService::kStore, 9);
    m_heard.clear();
    m_view->onLandmarkStoreRemoved(unsigned(OneStoreService::kStore));
    EXPECT_FALSE(stores.Contains(OneStoreService::kStore));
    EXPECT_EQ(m_heard, (Heard{"left view, in use 1", "update"}));
}

TEST_F(MapViewStores, ARemovalIsIgnoredForNoCategoryOrAViewNotValid)
{
    m_heard.clear();
    m_view->ItemRemoved(static_cast<const qorImpl::CLandmarkCategory*>(nullptr));
    EXPECT_EQ(m_heard, Heard{});

    const pz::shared_ptr<IView> scripted = m_view->Swap(m_realSceneView);
    m_realSceneView.reset();
    m_view->DetachRenderingArea();
    const qorImpl::CLandmarkCategory category(17, qorImpl::CLandmarkStoresCollection::kPoiStoreId);
    m_view->ItemRemoved(&category);
    EXPECT_EQ(m_heard, Heard{});
}

} // namespace

} // namespace MapViewStores_test
} // namespace
