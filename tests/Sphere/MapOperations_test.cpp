// The layers' shared state: the pointers Init stores, the 42 layer types with their source and
// param ids and merge flags, the look-up of a style's words (with the overlay and imagery param
// rule), changes to the vocabulary, and the filters evaluated through the map operations.
#include <Sphere/Layers/MapOperations.h>
#include <support/PlatformFixture.h>
#include <gtest/gtest.h>
#include <memory>
#include <string>

namespace {
namespace MapOperations_test {

// The narrow copy is a temporary that dies with the statement, so the text is returned as a
// std::string and not as the pointer.
std::string Text(const pz::StringW& s) { return pz::StringA(s).GetPtr(); }

// GoogleTest builds a new fixture object for each test, so every test starts from a newly
// initialised vocabulary, and a type inserted or removed in one test can't change the counts
// another expects.
class MapOperationsTest : public qortest::PlatformTest {
protected:
    void SetUp() override
    {
        qortest::PlatformTest::SetUp();
        // Made on the running platform's heap.
        m_pOps.reset(new MapOperations());
        // Three different addresses, so a getter that returned a neighbour's pointer would fail
        // its check.
        m_pOps->Init(Fake<CMapTexture>(0x10), Fake<CMarginPointsCreator>(0x20), Fake<NCFBOPoolMgr>(0x30));
    }
    void TearDown() override
    {
        // Released while the platform still runs, since its memory belongs to that platform's
        // heap; the base TearDown must come last.
        m_pOps.reset();
        qortest::PlatformTest::TearDown();
    }
    // Addresses only: the map operations never look behind them.
    template <class T> static T* Fake(uintptr_t address) { return reinterpret_cast<T*>(address); }
    std::unique_ptr<MapOperations> m_pOps;
};

TEST_F(MapOperationsTest, InitStoresThePointersAndTheConditionWords)
{
    EXPECT_EQ(m_pOps->GetMapTexture(), Fake<CMapTexture>(0x10));
    EXPECT_EQ(m_pOps->GetMarginPointsCreator(), Fake<CMarginPointsCreator>(0x20));
    EXPECT_EQ(m_pOps->GetFBOPoolMgr(), Fake<NCFBOPoolMgr>(0x30));
    const FilterConditionCheck::TConditions& words = m_pOps->GetConditionChecker()->GetConditions();
    ASSERT_EQ(words.size(), 13u);
    // The order of the list is the expectation: the value goes up by one per word, so "all" is 0,
    // "in" 3, "==" 5 and "hasnot" 12. A word put in between shifts the numbers after it.
    int value = 0;
    for (const char16_t* w : {u"all", u"any", u"none", u"in", u"notin", u"==", u"!=", u">", u">=", u"<", u"<=", u"has",
                              u"hasnot"}) {
        const auto found = words.find(pz::StringW(w));
        // Fatal, because the next check dereferences the iterator.
        ASSERT_NE(found, words.end()) << Text(pz::StringW(w));
        EXPECT_EQ(found->second, value++) << Text(pz::StringW(w));
    }
}

TEST_F(MapOperationsTest, TheFortyTwoLayerTypes)
{
    // A key is the source word, a colon and the type word, or a single word where there is no
    // source, as in "background" and "wireframe". Param ids repeat across sources: 252 stands
    // under both 4 and 5. The 0 of the overlay and "wmts:raster" rows is only what is stored; a
    // look-up puts the style's value in its place.
    const struct {
        const char* key;
        int source;
        unsigned param;
        bool merge;
    } types[] = {
        {"map:polygon", 1, 2, true},
        {"map:polyline", 1, 2, true},
        {"map:line", 1, 1, true},
        {"map:symbol", 1, 3, true},
        {"map:street", 1, 5, true},
        {"map:areaname", 1, 7, true},
        {"map:roadshield", 1, 6, true},
        {"map:linkarrows", 1, 9, true},
        {"map:country", 1, 8, false},
        {"map:buildings", 1, 4, false},
        {"background", 7, 0, false},
        {"custom", 8, 0, false},
        {"satellite:raster", 3, 1, false},
        {"overlay:symbol", 6, 0, false},
        {"overlay:polyline", 6, 0, false},
        {"overlay:polygon", 6, 0, false},
        {"overlay:symbol group", 6, 0, false},
        {"fdw:symbol", 12, 0, false},
        {"fdw:polyline", 12, 0, false},
        {"fdw:polygon", 12, 0, false},
        {"fdw_clusters:symbol", 13, 0, false},
        {"fdw_clusters:symbol group", 13, 0, false},
        {"weather:temperature", 4, 1, false},
        {"weather:pressure", 4, 5, false},
        {"weather:clouds", 5, 10, false},
        {"weather:precipitation", 4, 11, false},
        {"weather:humidity", 4, 14, false},
        {"weather:wind", 5, 31, false},
        {"weather:radar", 4, 252, false},
        {"weatherforecast:radar", 5, 252, false},
        {"elevation:elevation", 2, 3, false},
        {"elevation:hillshade", 2, 4, false},
        {"atmosphere", 9, 0, false},
        {"wireframe", 10, 0, false},
        {"satelliteExternal:raster", 11, 2, false},
        {"satelliteExternalWGS:raster", 11, 3, false},
        {"wmts:raster", 11, 0, false},
        {"flats:raster", 2, 33, false},
        {"gradient:raster", 2, 34, false},
        {"avalanche:raster", 2, 35, false},
        {"aspect:raster", 2, 36, false},
        {"contourpolygons:raster", 2, 37, false},
    };
    const MapOperations::TLayerTypes& table = m_pOps->GetLayerTypes();
    ASSERT_EQ(table.size(), 42u);
    // The table has 42 entries and this list 42 different keys, so once each key is found there is
    // no room for an unlisted type. A new type needs a row here and both counts raised.
    ASSERT_EQ(sizeof types / sizeof types[0], 42u);
    for (const auto& t : types) {
        pz::StringW key;
        key.SetString(t.key);
        const auto found = table.find(key);
        ASSERT_NE(found, table.end()) << t.key;
        EXPECT_EQ(found->second.m_sourceId, t.source) << t.key;
        EXPECT_EQ(found->second.m_paramId, t.param) << t.key;
        EXPECT_EQ(found->second.m_merge, t.merge) << t.key;
    }
}

TEST_F(MapOperationsTest, LayerTypeOfAStyle)
{
    // Rows give the words in call order, type before source, though the key has the source first.
    // "symbol" from "overlay" with 77 finds "overlay:symbol", whose stored 0 gives way to 77;
    // "raster" from "satellite" with 5 keeps its stored 1. With an empty source the key is the
    // bare type, so "line" misses "map:line". A miss yields -1, 0 and false, and the 42 passed for
    // "overlay:raster" is dropped.
    const struct {
        const char16_t* type;
        const char16_t* source;
        unsigned value;
        int sourceId;
        unsigned paramId;
        bool merge;
    } cases[] = {
        {u"street", u"map", 0, 1, 5, true},
        {u"background", u"", 0, 7, 0, false},
        {u"symbol", u"overlay", 77, 6, 77, false},
        {u"symbol group", u"overlay", 3, 6, 3, false},
        {u"raster", u"wmts", 5, 11, 5, false},
        {u"raster", u"satellite", 5, 3, 1, false}, // the value counts only for overlays and imagery
        {u"street", u"map", 9, 1, 5, true},
        {u"line", u"", 0, -1, 0, false},           // only "map:line" is known
        {u"raster", u"overlay", 42, -1, 0, false}, // unknown before the value rule
        {u"Street", u"map", 0, -1, 0, false},      // words are exact
        {u"", u"", 0, -1, 0, false},
    };
    for (const auto& c : cases) {
        const LayerTypeInfo info = m_pOps->GetLayerTypeInfo(pz::StringW(c.type), pz::StringW(c.source), c.value);
        const std::string what = Text(pz::StringW(c.source)) + ":" + Text(pz::StringW(c.type));
        EXPECT_EQ(info.m_sourceId, c.sourceId) << what;
        EXPECT_EQ(info.m_paramId, c.paramId) << what;
        EXPECT_EQ(info.m_merge, c.merge) << what;
    }
}

TEST_F(MapOperationsTest, InsertOverwritesAndRemoveTellsWhetherItErased)
{
    pz::StringW key(u"map:street");
    LayerTypeInfo info;
    // These values differ from the built-in 1, 5 and true in all three fields, so a field left
    // unwritten would show.
    info.m_sourceId = 14;
    info.m_paramId = 99;
    info.m_merge = false;
    m_pOps->InsertLayerTypeInfo(key, info);
    LayerTypeInfo got = m_pOps->GetLayerTypeInfo(pz::StringW(u"street"), pz::StringW(u"map"), 0);
    EXPECT_EQ(got.m_sourceId, 14);
    EXPECT_EQ(got.m_paramId, 99u);
    EXPECT_FALSE(got.m_merge);
    EXPECT_EQ(m_pOps->GetLayerTypes().size(), 42u);

    // A new type, an overlay one: its param comes from the style.
    pz::StringW added(u"overlay:raster");
    info.m_sourceId = 6;
    info.m_paramId = 0;
    m_pOps->InsertLayerTypeInfo(added, info);
    got = m_pOps->GetLayerTypeInfo(pz::StringW(u"raster"), pz::StringW(u"overlay"), 8);
    EXPECT_EQ(got.m_sourceId, 6);
    EXPECT_EQ(got.m_paramId, 8u);
    EXPECT_EQ(m_pOps->GetLayerTypes().size(), 43u);

    // The source word needs only to contain "overlay" or "wmts" for the style's value to count.
    for (const char16_t* source : {u"trafficoverlay", u"satwmts2"}) {
        pz::StringW inserted(source);
        // The entry reuses info, with source 6 and a stored param of 0, so a result of 21 can only
        // come from the value passed to the look-up.
        inserted += u":raster";
        m_pOps->InsertLayerTypeInfo(inserted, info);
        got = m_pOps->GetLayerTypeInfo(pz::StringW(u"raster"), pz::StringW(source), 21);
        EXPECT_EQ(got.m_sourceId, 6) << Text(inserted);
        EXPECT_EQ(got.m_paramId, 21u) << Text(inserted);
        // Taken out again so that the count stays at 43 for the check at the end.
        EXPECT_TRUE(m_pOps->RemoveLayerTypeInfo(inserted));
    }

    // The first call erases the overwritten entry, and the built-in one does not come back; the
    // second call finds nothing and says so.
    EXPECT_TRUE(m_pOps->RemoveLayerTypeInfo(key));
    EXPECT_FALSE(m_pOps->RemoveLayerTypeInfo(key));
    EXPECT_EQ(m_pOps->GetLayerTypeInfo(pz::StringW(u"street"), pz::StringW(u"map"), 0).m_sourceId, -1);
    // The 43 entries less "map:street"; "overlay:raster" is still in the table.
    EXPECT_EQ(m_pOps->GetLayerTypes().size(), 42u);
}

// The layers reach the checker through the map operations, which no longer pass every object.
TEST_F(MapOperationsTest, CheckFilterEvaluatesTheFilter)
{
    ExpressionFilter e;
    e.m_key = pz::StringW(u"Class");
    e.m_condition = eFilterIn;
    e.m_values.push_back(pz::StringW(u"4"));
    // The operand is given both as text and as a number, at the same index of the two lists; the
    // attribute it is compared with holds an integer.
    e.m_numbers.push_back(4);
    MasterFilter filter;
    filter.m_expressions.push_back(e);
    TFilterAttributes attributes;
    attributes.insert(TFilterAttributes::value_type(pz::StringW(u"Class"), KeyContainer(int32(5))));
    EXPECT_FALSE(m_pOps->CheckFilter(attributes, filter));
    // Only the value under the existing key changes, so the result turns on 5 against 4 and on
    // nothing else.
    attributes[pz::StringW(u"Class")] = KeyContainer(int32(4));
    EXPECT_TRUE(m_pOps->CheckFilter(attributes, filter));
}

} // namespace MapOperations_test
} // namespace
