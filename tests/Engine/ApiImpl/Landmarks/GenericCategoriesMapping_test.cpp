// The generic categories mapping over the map scheme of GenericCategoriesSupport.h: the generic
// categories with and without ids of their own, their POI lists, the catch-all, a POI category
// listed twice, building on demand and again in a new language.
#include "GenericCategoriesSupport.h"

#include <Icon/IconUidUtils.h>

namespace qortest {
namespace {

// A missing category gives "<null>", so a test fails on the comparison instead of crashing.
std::string Name(const qor::ILandmarkCategory* c) { return c ? c->GetName().ConvertToString(0, -1) : "<null>"; }

TEST_F(GenericCategoriesTest, CategoriesWithoutOwnIdsAreNumberedFrom1000InSchemeOrder)
{
    Load();
    ASSERT_TRUE(Mapping().Init());
    const qor::IList<qor::ILandmarkCategory>* categories = Mapping().GetCategories();
    // Without an id of its own a category gets 1000 plus its position in the scheme, so "Other" at
    // position 2 becomes 1002.
    ASSERT_EQ(Ids(categories), (std::vector<int>{1000, 1001, 1002}));
    const int genericIcon = int(IconUidUtils::CreateMainAndSubcategoryIconUid(31, 0, 0));
    const char* names[] = {"eng Food", "eng Fuel", "eng Other"};
    for (int k = 0; k < 3; ++k) {
        const qor::ILandmarkCategory* c = categories->GetItem(k);
        EXPECT_EQ(Name(c), names[k]);
        EXPECT_EQ(c->GetIcon().GetUid(), genericIcon);
        EXPECT_EQ(c->GetLandmarkStoreId(), 0x40000000);
        // The lookup by id has to return the very object in the list, not an equal copy.
        EXPECT_EQ(Mapping().GetCategory(1000 + k), c);
    }
    EXPECT_EQ(Mapping().GetLandmarkStoreId(), 0x40000000);

    // Lists in scheme order, the catch-all's with every POI category nobody else lists.
    EXPECT_EQ(Ids(Mapping().GetPoiCategories(1000)), (std::vector<int>{2, 0}));
    EXPECT_EQ(Ids(Mapping().GetPoiCategories(1001)), (std::vector<int>{4}));
    EXPECT_EQ(Ids(Mapping().GetPoiCategories(1002)), (std::vector<int>{1, 3, 5}));
    EXPECT_EQ(Mapping().GetPoiCategories(999), nullptr);
    EXPECT_EQ(Mapping().GetPoiCategories(1003), nullptr);
    // Each POI category as the map POI store describes it.
    const qor::ILandmarkCategory* poi = Mapping().GetPoiCategories(1000)->GetItem(0);
    qorImpl::CLandmarkCategory expected;
    // The expected icon is asked from the store itself, so the test does not repeat how it is made
    // up.
    ASSERT_EQ(PoiStore().GetCategoryById(expected, 2), 0);
    EXPECT_EQ(Name(poi), "eng poi2");
    EXPECT_EQ(poi->GetLandmarkStoreId(), 0x18000000);
    EXPECT_EQ(poi->GetIcon().GetUid(), expected.GetIcon().GetUid());

    // The lists above turned round, indexed by POI category: 2 and 0 lead to 1000, 4 to 1001, and
    // 1, 3 and 5 to the catch-all 1002.
    const int mapped[] = {1000, 1002, 1000, 1002, 1001, 1002};
    for (int id = 0; id < 6; ++id)
        EXPECT_EQ(Mapping().GetMappedCategory(id), mapped[id]) << id;
    // The scheme has POI categories 0 to 5, so 6 and -1 are the nearest ids outside.
    EXPECT_EQ(Mapping().GetMappedCategory(6), -1);
    EXPECT_EQ(Mapping().GetMappedCategory(-1), -1);
    EXPECT_EQ(PoiStore().GetUseCount(), 0u) << "the map POI store was given back";
}

TEST_F(GenericCategoriesTest, OwnIdsSortTheListWhileTheListsStayAtTheirPositions)
{
    Load({/*ownIds*/ true});
    EXPECT_EQ(Ids(Mapping().GetCategories()), (std::vector<int>{5, 20, 1002}));
    EXPECT_EQ(Name(Mapping().GetCategory(5)), "eng Food");
    EXPECT_EQ(Name(Mapping().GetCategory(20)), "eng Fuel");
    // These are the neighbours of the real ids 5, 20 and 1002, plus 1000 and 1001, which Food and
    // Fuel would have without their own ids.
    for (int between : {4, 6, 19, 21, 1000, 1001, 1003})
        EXPECT_EQ(Mapping().GetCategory(between), nullptr) << between;
    // POI lists are asked for by 1000 plus the position, so Food is found under 1000 although its
    // category id is 5.
    EXPECT_EQ(Ids(Mapping().GetPoiCategories(1000)), (std::vector<int>{2, 0}));
    EXPECT_EQ(Mapping().GetPoiCategories(5), nullptr);
    EXPECT_EQ(Mapping().GetMappedCategory(2), 1000) << "mapping ids are positions, not the own ids";
}

TEST_F(GenericCategoriesTest, WithoutACatchAllUnlistedPoiCategoriesMapToNone)
{
    Load({false, false, /*catchAll*/ false});
    EXPECT_EQ(Ids(Mapping().GetCategories()), (std::vector<int>{1000, 1001}));
    for (int id : {1, 3, 5})
        EXPECT_EQ(Mapping().GetMappedCategory(id), -1) << id;
    EXPECT_EQ(Mapping().GetMappedCategory(4), 1001);
}

TEST_F(GenericCategoriesTest, APoiCategoryListedTwiceLeavesEverythingEmptyAndEachQueryTriesAgain)
{
    // Fuel lists 4 and then 2, but 2 already belongs to Food, so the build fails partway with 0, 2
    // and 4 already mapped.
    Load({false, /*twice*/ true});
    EXPECT_FALSE(Mapping().Init());
    EXPECT_EQ(Mapping().GetCategories(), nullptr);
    EXPECT_EQ(Mapping().GetCategory(1000), nullptr);
    EXPECT_EQ(Mapping().GetPoiCategories(1000), nullptr);
    EXPECT_EQ(Mapping().GetMappedCategory(4), -1);
    EXPECT_EQ(Mapping().GetMappedCategory(0), -1) << "mapped before the repeat, emptied with the rest";
    EXPECT_EQ(PoiStore().GetUseCount(), 0u);
    // The scheme mended: the next query builds.
    Load();
    // Load replaces the scheme without touching the mapping, so this query does the building, with
    // no Reset or Init before it.
    EXPECT_EQ(Mapping().GetMappedCategory(2), 1000);
}

TEST_F(GenericCategoriesTest, WithoutSchemeOrPoiStoreInitFailsAndChangesNothing)
{
    Load();
    ASSERT_TRUE(Mapping().Init());
    // The test's own reference and the process-wide instance both have to go, or the scheme would
    // stay reachable.
    m_Scheme.reset();
    ClearSchemeStatics();
    EXPECT_FALSE(Mapping().Init());
    EXPECT_EQ(Ids(Mapping().GetCategories()), (std::vector<int>{1000, 1001, 1002})) << "nothing changed";

    Mapping().Reset();
    EXPECT_EQ(Mapping().GetCategories(), nullptr);
    Load();
    // The scheme is loaded again first, so the withdrawn store manager is the one thing that makes
    // Init fail.
    m_Registry->Lend(m_Registry->m_pLandmarkStoreMgr, static_cast<qorImpl::CLandmarkStoreMgr*>(nullptr));
    EXPECT_FALSE(Mapping().Init());
    EXPECT_EQ(Mapping().GetMappedCategory(2), -1);
}

TEST_F(GenericCategoriesTest, TheFirstQueryBuildsAndInitOnABuiltMappingEmptiesItUntilTheNext)
{
    Load();
    EXPECT_EQ(Mapping().GetMappedCategory(4), 1001) << "built on demand";
    // Init does not clear a built mapping first. It meets its own earlier entries, takes them for
    // repeats, fails and leaves the mapping empty.
    EXPECT_FALSE(Mapping().Init()) << "its POI categories are mapped already";
    EXPECT_EQ(Mapping().GetCategories()->GetCount(), 3) << "the query built it again";
    EXPECT_EQ(Ids(Mapping().GetPoiCategories(1002)), (std::vector<int>{1, 3, 5}));
}

TEST_F(GenericCategoriesTest, ResetThenInitTakesTheNamesOfTheNewLanguage)
{
    Load();
    ASSERT_EQ(Name(Mapping().GetCategory(1001)), "eng Fuel");
    ASSERT_TRUE(Select("deu"));
    EXPECT_EQ(Name(Mapping().GetCategory(1001)), "eng Fuel") << "kept until rebuilt";
    // Reset is required here, since Init on a mapping that is still built would fail.
    Mapping().Reset();
    ASSERT_TRUE(Mapping().Init());
    EXPECT_EQ(Name(Mapping().GetCategory(1001)), "deu Fuel");
    EXPECT_EQ(Name(Mapping().GetPoiCategories(1001)->GetItem(0)), "deu poi4");
}

TEST_F(GenericCategoriesTest, ARefusedHeapRequestLeavesTheMappingEmpty)
{
    Load();
    for (RefusalSweep sweep; sweep.Next();) {
        Mapping().Reset();
        bool built;
        {
            // The refusal lasts until the end of this inner block, so the recovery below runs with
            // a working heap.
            auto refusing = sweep.Refusing();
            built = Mapping().Init();
        }
        // A part left behind would be found mapped already by the next build.
        if (!built) {
            // Init succeeds only on an empty mapping, which makes it a test for leftovers of the
            // failed build.
            EXPECT_TRUE(Mapping().Init()) << "nothing was left behind";
        }
        // Whether the first or the second build succeeded, the mapping is complete here, and POI
        // category 5 falls to the catch-all.
        EXPECT_EQ(Mapping().GetMappedCategory(5), 1002);
        // The lent store has to be given back on the failing paths too, or its use count would
        // stay above 0.
        EXPECT_EQ(PoiStore().GetUseCount(), 0u);
    }
}

} // namespace
} // namespace qortest
