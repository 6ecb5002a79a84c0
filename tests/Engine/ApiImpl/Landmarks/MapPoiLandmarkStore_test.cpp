// The read-only store of the map's points of interest over a map scheme with three POI categories,
// of which the second has no label icon.
#include "LandmarkStoreFileSupport.h"

#include "support/CaptureLog.h"
#include "support/StubMapScheme.h"

#include <Engine/ApiImpl/LandmarkCategoryImpl.h>
#include <Engine/ApiImpl/MapPoiLandmarkStoreImpl.h>
#include <Icon/IconUidUtils.h>
#include <Sphere/MapSchemeResource.h>

#include <string>
#include <vector>

namespace qortest {
namespace {

// Answers with a label that has an icon for every id but 1, so the second category is the one
// without.
class PoiScheme : public StubScheme {
public:
    const mapcustomization::CLabelInfo& GetPoiLabelInfo(unsigned id) const override
    {
        return id == 1 ? m_NoIcon : m_WithIcon;
    }
    StubLabelInfo m_WithIcon{true}, m_NoIcon{false};
};

// Serves the stub scheme and three categories, whose index is their id in these tests. The lookup
// has no bounds check, so a caller must keep the index below the count.
class PoiSchemeResource : public mapcustomization::CMapSchemeResource {
public:
    const mapcustomization::CScheme& GetDefScheme() const override { return m_Scheme; }
    uint32 GetPoiCategoriesCount() const override { return uint32(m_Categories.size()); }
    const mapcustomization::CPoiCategory& GetPoiCategory(unsigned index) const override
    {
        return m_Categories[index];
    }
    PoiScheme m_Scheme;
    std::vector<StubPoiCategory> m_Categories{{u"Fuel", {}}, {u"Food", {}}, {u"Parking", {}}};
};

// Puts the stub scheme behind the global create callback for the length of each test, so that the
// store under test reads its categories from it.
class MapPoiLandmarkStoreTest : public StoreFileTest {
protected:
    void SetUp() override
    {
        StoreFileTest::SetUp();
        m_pScheme = pz::make_shared<PoiSchemeResource>();
        // The callback captures this base-class pointer by value: it shares ownership and hands
        // out the same object at each call.
        pz::shared_ptr<mapcustomization::CMapSchemeResource> scheme = m_pScheme;
        mapcustomization::CMapSchemeResource::SetCreateCallback(
            mapcustomization::CMapSchemeResource::TCreateCallback([scheme]() { return scheme; }));
        // Made after the callback is set, so that a scheme lookup by the store finds the stub.
        m_pStore = std::make_unique<qorImpl::CMapPoiLandmarkStore>(0x08000005u);
    }
    // Undoes SetUp in reverse: the store goes while the scheme can still be reached, then the
    // callback with its reference, then the fixture's own, all before the base fixture is torn
    // down.
    void TearDown() override
    {
        m_pStore.reset();
        mapcustomization::CMapSchemeResource::RemoveCreateCallback();
        m_pScheme.reset();
        StoreFileTest::TearDown();
    }
    // The uid expected for a category's icon, built with the category id as the second argument.
    static int PoiIconUid(int id) { return int(IconUidUtils::CreateMainAndSubcategoryIconUid(1, uint16(id), 0)); }
    static std::string Name(const qor::ILandmarkCategory& c) { return c.GetName().ConvertToString(0, -1); }

    pz::shared_ptr<PoiSchemeResource> m_pScheme;
    // Made once the platform's heap is up. Any id given: the store answers the map POI store's.
    std::unique_ptr<qorImpl::CMapPoiLandmarkStore> m_pStore;
    qorImpl::CMapPoiLandmarkStore& Store() { return *m_pStore; }
};

TEST_F(MapPoiLandmarkStoreTest, IsTheReadOnlyMapPoiStore)
{
    EXPECT_EQ(Store().GetLandmarkStoreId(), 0x18000000);
    EXPECT_EQ(Store().GetLandmarkStoreType(), 3);
    EXPECT_EQ(Store().GetLandmarkStoreName().ConvertToString(0, -1), "MapPoi");
    // Init reports success but leaves the fixed name alone, as the next check shows.
    EXPECT_EQ(Store().Init(true, u"Other"), 0);
    EXPECT_EQ(Store().GetLandmarkStoreName().ConvertToString(0, -1), "MapPoi");
    EXPECT_EQ(qorImpl::CMapPoiLandmarkStore::GetCategoriesCount(), 3);

    qorImpl::CLandmark landmark = Landmark("x", 45.0, 25.0);
    qorImpl::CLandmarkCategory category = Category("c");
    CLandmarkStorage::TLandmarkList landmarks;
    qorImpl::CRectangleGeographicArea area;
    qor::ILandmarkBrowseSession* session = nullptr;
    // A value no refused call should touch: it must still be 7 afterwards, which shows that the
    // output is left as it was.
    int count = 7;
    qor::ILandmarkStore& store = Store();
    // A braced list is evaluated from left to right, so the index in a failure message names the
    // call: operation 4 is GetLandmark.
    const int answers[] = {
        store.AddCategory(category),
        store.RemoveCategory(0, true),
        store.UpdateCategory(category),
        store.AddLandmark(landmark, 0),
        store.GetLandmark(landmark, 0),
        store.RemoveLandmark(0),
        store.RemoveAllLandmarks(),
        store.GetLandmarksCount(count, -2),
        store.GetLandmarks(landmarks, -2),
        store.GetLandmarks(landmarks, area, -2),
        store.CreateLandmarkBrowseSession(session, qor::LandmarkBrowseSessionSettings()),
        store.UpdateLandmark(landmark),
        store.StartFastUpdateMode(),
        store.StopFastUpdateMode(false),
    };
    for (size_t i = 0; i < sizeof answers / sizeof answers[0]; ++i)
        EXPECT_EQ(answers[i], -4) << "operation " << i;
    EXPECT_EQ(count, 7);
    EXPECT_EQ(session, nullptr);
    EXPECT_EQ(landmarks.GetCount(), 0);
    EXPECT_FALSE(store.IsFastUpdateMode());
    store.CancelImportLandmarks();
    // Starts non-empty so that the empty result proves the path was overwritten.
    qorImpl::CString path("set", -1);
    store.GetFilePath(path);
    EXPECT_EQ(path.ConvertToString(0, -1), "");
}

TEST_F(MapPoiLandmarkStoreTest, CategoriesAreTheSchemesPoiCategoriesAppended)
{
    CLandmarkStorage::TCategoryList list;
    // An item already in the list must stay first, so category id n is found at index n + 1 and
    // the total is 4.
    list.AppendItem(Category("kept"));
    ASSERT_EQ(Store().GetCategories(list), 0);
    ASSERT_EQ(list.GetCount(), 4);
    EXPECT_EQ(Name(*list.GetItem(0)), "kept");
    const char* names[] = {"Fuel", "Food", "Parking"};
    for (int id = 0; id < 3; ++id) {
        const qor::ILandmarkCategory& c = *list.GetItem(id + 1);
        EXPECT_EQ(c.GetId(), id);
        EXPECT_EQ(Name(c), names[id]);
        EXPECT_EQ(c.GetLandmarkStoreId(), 0x18000000);
        // This holds for Food too, although its label has no icon. Lookup by id differs: there
        // Food gets -1.
        EXPECT_EQ(c.GetIcon().GetUid(), PoiIconUid(id)) << "the label's icon in every case";
    }
}

TEST_F(MapPoiLandmarkStoreTest, CategoryByIdHasTheIconOnlyWhenTheLabelHasOne)
{
    // Ids 3 and -1 lie outside the scheme's three categories. The call still returns 0, and the
    // category carries the id asked for, an empty name and no icon.
    const struct {
        int id;
        const char* name;
        int uid;
    } cases[] = {{0, "Fuel", PoiIconUid(0)}, {1, "Food", -1}, {2, "Parking", PoiIconUid(2)}, {3, "", -1}, {-1, "", -1}};
    for (const auto& c : cases) {
        qorImpl::CLandmarkCategory category = Category("before");
        // Name and icon are filled in beforehand, so an empty name or a uid of -1 shows that the
        // old value was cleared and not just left unset.
        category.SetIcon(icon::CProtofileIcon(pz::Icon(), 1, 9, 0));
        EXPECT_EQ(Store().GetCategoryById(category, c.id), 0) << c.id;
        EXPECT_EQ(category.GetId(), c.id);
        EXPECT_EQ(Name(category), c.name) << c.id;
        EXPECT_EQ(category.GetIcon().GetUid(), c.uid) << c.id;
        EXPECT_EQ(category.GetLandmarkStoreId(), 0x18000000) << c.id;
    }
}

TEST_F(MapPoiLandmarkStoreTest, CategoriesOfALandmarkHoldItsOneCategory)
{
    CLandmarkStorage::TCategoryList list;
    // Unlike the overload without an id, this one replaces the list's content, so the item put in
    // here must be gone.
    list.AppendItem(Category("dropped"));
    // The landmark id is taken as the category id: 2 gives Parking.
    ASSERT_EQ(Store().GetCategories(list, 2), 0);
    ASSERT_EQ(list.GetCount(), 1);
    EXPECT_EQ(Name(*list.GetItem(0)), "Parking");

    // Capture starts only now, so the single matching line belongs to the call with -1. That call
    // logs the failed condition yet returns 0 and a category with id -1.
    ScopedCaptureLog log;
    ASSERT_EQ(Store().GetCategories(list, -1), 0);
    ASSERT_EQ(list.GetCount(), 1);
    EXPECT_EQ(list.GetItem(0)->GetId(), -1);
    EXPECT_EQ(log.Matching("nLandmarkId >= 0").size(), 1u);
}

TEST_F(MapPoiLandmarkStoreTest, AsADatasetItFindsNothingAndHasEnded)
{
    // Used through the dataset interface, the searches accept null and finish at once, so
    // IsSearchEnded is true with no waiting.
    ISearchLocationDataset& dataset = Store();
    EXPECT_EQ(dataset.SearchResultSet(nullptr), nullptr);
    dataset.AsyncSearchAround(nullptr);
    dataset.AsyncSearchText(nullptr);
    dataset.AsyncSearchInArea(nullptr);
    EXPECT_TRUE(dataset.IsSearchEnded());
    // Starts at 5 so that reading 0 shows GetError wrote the value.
    TAlgErrors error = 5;
    dataset.GetError(error);
    EXPECT_EQ(error, 0);
}

} // namespace
} // namespace qortest
