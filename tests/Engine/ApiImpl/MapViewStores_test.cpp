// A map view following the removal of landmark categories and whole stores from its collection.
#include "support/EngineLandmark.h"
#include "support/FakeSdk.h"
#include "support/LandmarkMapSupport.h"
#include "support/LentLandmarkStore.h"
#include "support/MapViewFixture.h"
#include <API/AddressInfo.h>
#include <DataProvider/ExternalInterfaces.h>
#include <DBReader/Storage/Header/MapBaseValues.h>
#include <Engine/ApiImpl/CoordinatesImpl.h>
#include <Engine/ApiImpl/LandmarkImpl.h>
#include <Engine/ApiImpl/ListImpl.h>
#include <MapWriter/AdminRecordWriter.h>
#include <MapWriter/NodeWriter.h>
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

// Takes the scene view's place and turns each forced redraw into the entry "update". Because it
// writes to the same list as the store service and the visibility callbacks, a test can check when
// the redraw was asked for as well as whether it was.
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
        // The base fixture goes first: the host and the view used below are its members.
        qortest::MapViewTest::SetUp();
        // The collection lists a store's categories in lists of the SDK's objects.
        m_sdk = std::make_unique<qortest::ScopedFakeSdk>();
        qorImpl::CScreen* screen = MakeScreen(m_host);
        ASSERT_EQ(Attach(*screen, {0.f, 0.f, 1.f, 1.f}), 0);
        // Swap hands back the scene view made by the attachment. It is kept so that a test can put
        // it back before detaching.
        m_realSceneView = m_view->Swap(pz::make_shared<UpdateSceneView>(&m_heard));
        sdk_internal::TCollection* sdk = sdk_internal::TCollection::Get();
        ASSERT_NE(sdk, nullptr);
        // The manager in place is moved aside for TearDown to restore. The collection then owns
        // the new service, and m_service only points at it.
        m_saved = std::move(sdk->m_pLandmarkStoreMgr);
        sdk->m_pLandmarkStoreMgr.reset(m_service = new OneStoreService(&m_heard));
        m_params = dp::IExternalRenderParams::Instance();
        ASSERT_TRUE(m_params);
        // The address of an element of m_owners is the key of one registration. Two elements give
        // two independent callbacks, and RemoveCallbacks later finds them by the same addresses.
        for (int& owner : m_owners)
            m_params->AddCallbacks(&owner, {}, dp::IExternalRenderParams::TStateCallback([this, &owner](uint32 id, bool on) {
                                       // The pointer difference gives the callback's number, 0 or
                                       // 1, and the flag prints as 0 or 1. Hiding category 17 is
                                       // therefore heard by the first callback as "visibility 0:
                                       // 17 0".
                                       m_heard.push_back("visibility " + std::to_string(&owner - m_owners) + ": " +
                                                         std::to_string(id) + " " + std::to_string(on));
                                   }),
                                   {});
    }
    // GoogleTest runs this even when an ASSERT ended SetUp early, so the steps check what was
    // really set up. The callbacks capture this fixture and must be removed before it goes.
    void TearDown() override
    {
        for (int& owner : m_owners)
            if (m_params)
                m_params->RemoveCallbacks(&owner);
        // m_service is set only after the real manager was moved to m_saved. Without that check,
        // an early end of SetUp would overwrite the manager with an empty pointer. The move also
        // destroys the service, so m_service must not be used afterwards.
        if (sdk_internal::TCollection* sdk = sdk_internal::TCollection::Get())
            if (m_service)
                sdk->m_pLandmarkStoreMgr = std::move(m_saved);
        // The render parameters live on the platform heap: held past the platform's end, its leak
        // report would count them.
        m_params.reset();
        m_sdk.reset();
        qortest::MapViewTest::TearDown();
    }

    Heard m_heard;
    std::unique_ptr<qortest::ScopedFakeSdk> m_sdk;
    OneStoreService* m_service = nullptr;
    std::unique_ptr<qorImpl::CLandmarkStoreMgr> m_saved;
    pz::shared_ptr<dp::IExternalRenderParams> m_params;
    // Only the addresses are used, as keys; the values are not read.
    int m_owners[2];
};

TEST_F(MapViewStores, AUserStoreLeavesTheViewWithItsLastCategoryOnly)
{
    // With categories 4 and 5 chosen, removing 4 leaves 5 and gives a redraw alone. Removing 5
    // empties the store's entry, so the store leaves the view first and the redraw follows.
    qorImpl::CLandmarkStoresCollection& stores = *m_view->LandmarkStores();
    ASSERT_EQ(stores.AddStoreCategoryId(OneStoreService::kStore, 4), 0);
    ASSERT_EQ(stores.AddStoreCategoryId(OneStoreService::kStore, 5), 0);
    m_heard.clear();
    m_view->onCategoryRemoved(OneStoreService::kStore, 4);
    EXPECT_EQ(m_heard, Heard{"update"}) << "one of several categories: the store stays";
    EXPECT_TRUE(stores.Contains(OneStoreService::kStore, 5));

    m_heard.clear();
    m_view->onCategoryRemoved(OneStoreService::kStore, 5);
    // The store still counts one use while it is told that it leaves. The count drops to 0 only
    // after that, so the order of leaving and releasing matters.
    EXPECT_EQ(m_heard, (Heard{"left view, in use 1", "update"}));
    EXPECT_FALSE(stores.Contains(OneStoreService::kStore));
    EXPECT_EQ(m_service->store.GetUseCount(), 0) << "the use count is given back";

    m_heard.clear();
    m_view->onCategoryRemoved(OneStoreService::kStore, 5);
    EXPECT_EQ(m_heard, Heard{}) << "a pair not in the collection changes nothing";
}

TEST_F(MapViewStores, APointOfInterestCategoryIsHiddenThroughEachCallbackOnce)
{
    ASSERT_EQ(m_view->LandmarkStores()->AddStoreCategoryId(qorImpl::CLandmarkStoresCollection::kPoiStoreId, 17), 0);
    m_heard.clear();
    m_view->onCategoryRemoved(qorImpl::CLandmarkStoresCollection::kPoiStoreId, 17);
    // No store leaves the view here. Both callbacks get the id with false, in the order they were
    // registered, and one redraw follows them.
    EXPECT_EQ(m_heard, (Heard{"visibility 0: 17 0", "visibility 1: 17 0", "update"}));
    EXPECT_FALSE(m_view->LandmarkStores()->Contains(qorImpl::CLandmarkStoresCollection::kPoiStoreId, 17));
}

TEST_F(MapViewStores, ARemovedStoreTakesAllItsCategoriesAndLeavesTheView)
{
    qorImpl::CLandmarkStoresCollection& stores = *m_view->LandmarkStores();
    ASSERT_EQ(stores.AddStoreCategoryId(OneStoreService::kStore, 4), 0);
    ASSERT_EQ(stores.AddStoreCategoryId(OneStoreService::kStore, 9), 0);
    m_heard.clear();
    m_view->onLandmarkStoreRemoved(unsigned(OneStoreService::kStore));
    EXPECT_FALSE(stores.Contains(OneStoreService::kStore));
    // Told of every category of the store, selected or not; the store leaves at the first.
    EXPECT_EQ(m_heard, (Heard{"left view, in use 1", "update", "left view, in use 1", "update", "left view, in use 1",
                              "update"}));
    // Three leave entries were heard, yet the count ends at 0: the single use taken by the view is
    // given back once.
    EXPECT_EQ(m_service->store.GetUseCount(), 0);
}

TEST_F(MapViewStores, ARemovalIsIgnoredForNoCategoryOrAViewNotValid)
{
    m_heard.clear();
    // The cast picks the category overload of ItemRemoved, which a bare nullptr does not name.
    m_view->ItemRemoved(static_cast<const qorImpl::CLandmarkCategory*>(nullptr));
    EXPECT_EQ(m_heard, Heard{});

    // The real scene view goes back in before the area is detached. The recording one stays alive
    // in this local, and resetting the fixture's pointer drops its extra reference to the real
    // one.
    const pz::shared_ptr<IView> scripted = m_view->Swap(m_realSceneView);
    m_realSceneView.reset();
    m_view->DetachRenderingArea();
    const qorImpl::CLandmarkCategory category =
        qortest::CategoryOf(17, qorImpl::CLandmarkStoresCollection::kPoiStoreId);
    m_view->ItemRemoved(&category);
    EXPECT_EQ(m_heard, Heard{});
}


using TLandmarks = qorImpl::CObjListImpl<qor::ILandmark, qorImpl::CLandmark, qor::Landmark>;

// A list that can take no more landmarks.
class RefusingLandmarks : public TLandmarks {
public:
    using TLandmarks::AppendItem;
    // Only the overload without arguments refuses. The using declaration above keeps the inherited
    // ones visible, which this override would otherwise hide by name.
    qor::ILandmark* AppendItem() override { return nullptr; }
};

// The nearest city of a position, read from a written map by the view's selection tool.
class MapViewNearestLocations : public qortest::MapViewTest {
protected:
    void SetUp() override
    {
        qortest::MapViewTest::SetUp();
        // The global points at a member of the fixture, so TearDown has to clear it before the
        // fixture is destroyed.
        qor::SDKPtr = &m_sdk;
        qorImpl::CScreen* screen = MakeScreen(m_host);
        ASSERT_EQ(Attach(*screen, {0.f, 0.f, 1.f, 1.f}), 0);
        m_map.reset(new qortest::LandmarkTileReader(qortest::eNodesPlain));
        ASSERT_TRUE(m_map->IsValid());
        DBReader::RegisterDBReaderSingleton(m_map->Shared());
        // Country 3 is the one that Areas writes into its records, so the code, the name and the
        // records must keep the same number.
        m_map->Utils().m_Countries[3] = "AUT";
        m_map->Utils().m_CountryNames[3] = u"Austria";
        m_map->Utils().m_Strings[0x0144B097] = u"Near %s";
        // At computes from this envelope, so it gives useful positions only after SetUp has come
        // this far.
        m_map->Reader().MapBaseValues()->GetTileEnvelope(qortest::LandmarkTileReader::Tile(), m_tile);
    }
    void TearDown() override
    {
        // The landmarks go first, while SDKPtr still points at m_sdk. The registered reader is
        // then replaced by an empty pointer before the map behind it is released, and the cleanups
        // run before the global is cleared.
        m_list.reset();
        DBReader::RegisterDBReaderSingleton(pz::shared_ptr<DBReader::CDBReader>());
        m_map.reset();
        m_sdk.RunCleanups();
        qor::SDKPtr = nullptr;
        qortest::MapViewTest::TearDown();
    }
    // Areas of country 3, with the name of the level at index when given; their offset.
    uint32 Areas(int index = -1, const std::u16string& name = std::u16string())
    {
        mapwriter::TAdminRecordDesc d;
        d.countryId = 3;
        // With the default index of -1 the record holds the country alone. An index of 2 marks
        // level 2 as present and stores the offset of its name.
        if (index >= 0) {
            d.present[index] = true;
            d.offsets[index] = m_map->AddName(name);
        }
        return m_map->AddAdmin(mapwriter::EncodeAdminRecord(d));
    }
    // One city at offsets from the tile's left and bottom edges.
    void PutCity(uint32 x, uint32 y, const std::u16string& name, uint32 areas)
    {
        mapwriter::TNodeRecordDesc r;
        r.type = 3;
        r.x = x;
        r.y = y;
        r.names = mapwriter::NameFields({m_map->AddName(name)});
        r.admin = areas;
        mapwriter::TNodesSectionDesc s;
        s.nodeLevel = true;
        s.groups[0] = {r};
        m_map->SetNodes(mapwriter::EncodeNodesSection(s));
    }
    qorImpl::CCoordinates At(int32_t x, int32_t y) const
    {
        // Map units are 1/3200000 of a degree. Since y is subtracted from the bottom edge, a
        // larger y gives a lower latitude.
        return qorImpl::CCoordinates((m_tile.bottom - y) / 3200000.0, (m_tile.left + x) / 3200000.0, 0.0);
    }
    // A list holding one landmark already, which a failed query must leave alone.
    TLandmarks& List()
    {
        // Each call destroys the list made before, so a reference from an earlier call must not be
        // used again.
        m_list = std::make_unique<TLandmarks>();
        qor::ILandmark* first = m_list->AppendItem();
        if (first != nullptr)
            first->SetName(qorImpl::CString(u"first", 5));
        return *m_list;
    }

    qortest::EngineLandmarkSdk m_sdk;
    std::unique_ptr<qortest::LandmarkTileReader> m_map;
    std::unique_ptr<TLandmarks> m_list;
    pz::Envelope<int> m_tile;
};

TEST_F(MapViewNearestLocations, TheCityIsAppendedNearItsNameWithItsIcon)
{
    // Without an area name the city's own name fills the format: "Near Igls". A name at level 2
    // takes precedence over it: "Near Innsbruck". A name at level 3 alone gives an empty name, but
    // the landmark is still appended.
    const struct {
        const char* what;
        int level;
        std::u16string areaName, name;
    } cases[] = {
        {"a city named by the map", -1, u"", u"Near Igls"},
        {"a city named by its areas", 2, u"Innsbruck", u"Near Innsbruck"},
        {"a place without a city name", 3, u"Vill", u""},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        PutCity(4000, 4000, u"Igls", Areas(c.level, c.areaName));
        TLandmarks& list = List();
        ASSERT_EQ(m_view->GetNearestLocations(list, At(4100, 4100)), 0);
        ASSERT_EQ(list.GetCount(), 2);
        EXPECT_EQ(list.GetItem(0)->GetName().ConvertToString(0, -1), "first");
        const qor::ILandmark* found = list.GetItem(1);
        EXPECT_EQ(qorImpl::CString(found->GetName()).ConvertToString(0, -1),
                  qorImpl::CString(c.name.c_str(), int(c.name.size())).ConvertToString(0, -1));
        const auto* engine = dynamic_cast<const qorImpl::CLandmark*>(found);
        ASSERT_NE(engine, nullptr);
        EXPECT_EQ(engine->GetIcon().GetUid(), 6008);
        const qorImpl::CCoordinates where(found->GetCoordinates());
        // The query lies 100 units from the city, about 0.00003 degrees. The tolerance of 0.000001
        // is about 3 units, so returning the queried position instead of the city's would fail.
        EXPECT_NEAR(where.GetLatitude(), At(4000, 4000).GetLatitude(), 1e-6) << "at the city";
    }
}

TEST_F(MapViewNearestLocations, FailuresLeaveTheListAsItWas)
{
    PutCity(4000, 4000, u"Igls", Areas());
    TLandmarks& list = List();
    // The longitude is past 180 degrees, so no city is found and the landmark from List stays
    // alone.
    EXPECT_EQ(m_view->GetNearestLocations(list, qorImpl::CCoordinates(10.0, 180.5, 0.0)), -11) << "no city";
    EXPECT_EQ(list.GetCount(), 1);

    RefusingLandmarks refusing;
    // The same position finds a city in the test above, so -14 comes from the list's refusal to
    // append.
    EXPECT_EQ(m_view->GetNearestLocations(refusing, At(4100, 4100)), -14);
    EXPECT_EQ(refusing.GetCount(), 0);

    // Detaching comes last because the queries above need a view that can answer. Afterwards a
    // position that has a city gives -2.
    m_view->DetachRenderingArea();
    EXPECT_EQ(m_view->GetNearestLocations(list, At(4100, 4100)), -2);
    EXPECT_EQ(list.GetCount(), 1);
}

} // namespace

} // namespace MapViewStores_test
} // namespace
