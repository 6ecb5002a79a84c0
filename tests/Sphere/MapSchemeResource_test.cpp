// The map scheme resource object: records through their interfaces, keyed lookups and their
// defaults, the exact lookups by text, and the process-wide instance with its create callback.
#include <MapSchemeWriter/MapSchemeWriter.h>
#include <Sphere/MapSchemeData.h>
#include <support/AssertionLines.h>
#include <support/CaptureLog.h>
#include <support/MapSchemeFixture.h>
#include <gtest/gtest.h>
#include <string>
#include <vector>

namespace {
namespace MapSchemeResource_test {

using namespace mapcustomization;
using TData = CMapSchemeResource::TData;
namespace msw = mapschemewriter;

// The icon is set explicitly even for kNoBlob, so such a label says "no icon" itself and does not
// take over the default label's icon.
msw::TLabel Label(uint32_t id, uint32_t icon)
{
    msw::TLabel label;
    label.id = id;
    label.icon = icon;
    return label;
}

msw::TChain Chain(uint32_t id, uint32_t icon)
{
    msw::TChain chain;
    chain.id = id;
    chain.icon = icon;
    return chain;
}

// Scheme "default-day": POI labels 5, 1, 3 (stored unsorted), city label 2, chain 4 with an icon,
// no symbols, no link info; scheme "night" with link info and no lists. Two generic categories of
// id 9 (the first groups one map category, the second two); textures in unsorted order.
msw::TMapScheme Described()
{
    msw::TMapScheme m;
    // One blob is enough: reference 0 is where it starts, and each record with an icon uses it.
    m.blobs = std::vector<std::string>{"icon"};
    m.schemes.resize(2);
    msw::TScheme& day = m.schemes[0];
    day.id = std::string("default-day");
    day.defPoi = msw::TLabel();
    day.defPoi->icon = 0;
    day.defPoi->textSize = 2.5f;
    day.defCity = msw::TLabel();
    day.defCity->textSize = 4.0f;
    day.pois = {Label(5, 0), Label(1, msw::kNoBlob), Label(3, 0)};
    day.cities = {Label(2, 0)};
    day.chains = {Chain(4, 0)};
    msw::TScheme& night = m.schemes[1];
    night.id = std::string("night");
    // The order is tunnel and bridge for a set flag, then tunnel and bridge for a clear one. Four
    // different values let the factor test notice any two being swapped.
    night.link = msw::TLink{0.5f, 0.25f, 0.75f, 0.125f};
    msw::TGenericCategory first, second, other;
    first.id = 9;
    first.categories = {1};
    second.id = 9;
    // The two records of id 9 differ in their number of map categories, one against two, which
    // tells them apart when looked up by id.
    second.categories = {2, 3};
    other.id = 11;
    m.genericCategories = {first, second, other};
    msw::TPoiCategory food;
    food.id = 7;
    food.subcategories = {0u, 1u};
    m.poiCategories = {food};
    for (const char* id : {"links_round_caps", "b", "links_round"}) {
        msw::TTexture texture;
        texture.id = std::string(id);
        // Each texture needs an image reference, as a file with a texture lacking one is rejected
        // as a whole.
        texture.image = 0;
        m.textures.push_back(texture);
    }
    return m;
}

class MapSchemeResourceTest : public qortest::MapSchemeFixture {
protected:
    void SetUp() override
    {
        MapSchemeFixture::SetUp();
        // The instance is created through the fixture and kept by a strong reference for the
        // length of a test. The process-wide place holds only a weak one, so dropping this pointer
        // ends the resource.
        m_pResource = LoadInstance(msw::WriteMapScheme(Described()));
        // A fatal failure in SetUp keeps the test body from running, so the tests use the pointer
        // without checking it again.
        ASSERT_TRUE(m_pResource);
    }
    void TearDown() override
    {
        // Released before the base class takes down what the resource was created on; the other
        // order would leave the resource outliving it.
        m_pResource.reset();
        MapSchemeFixture::TearDown();
    }
    // Scheme 0 is "default-day". The reference belongs to the resource and is valid only while
    // m_pResource holds it.
    const CScheme& Day() const { return m_pResource->GetScheme(0); }

    pz::shared_ptr<CMapSchemeResource> m_pResource;
};

TEST_F(MapSchemeResourceTest, PoiCategoryIsOneCategoryThroughEveryInterface)
{
    ASSERT_EQ(m_pResource->GetPoiCategoriesCount(), 1u);
    const CPoiCategory& category = m_pResource->GetPoiCategory(0);
    TData& data = const_cast<TData&>(*m_pResource->GetData());
    // The described file has no translations, so the name is put into the data by hand. Reading it
    // through the interfaces then shows that they look at this record and not at a copy.
    data.m_PoiCategories[0].m_Name = pz::StringW(u"Food");
    const CPoiSubcategory& asSub = category;
    const CCategory& asCategory = category;
    // The base reached directly and the one reached through the subcategory interface must be the
    // same address. With two separate bases, the id or name could differ depending on the
    // interface used.
    EXPECT_EQ(&asCategory, static_cast<const CCategory*>(&asSub));
    EXPECT_EQ(asSub.GetId(), 7u);
    EXPECT_EQ(std::u16string(asCategory.GetName().GetString()), u"Food");
    EXPECT_EQ(&asSub.GetName(), &asCategory.GetName());
    ASSERT_EQ(category.GetSubcategoriesCount(), 2u);
    EXPECT_EQ(category.GetSubcategory(1).GetId(), 1u);

    const CGenericPoiCategory& generic = m_pResource->GetGenericPoiCategory(0);
    EXPECT_EQ(generic.GetId(), 9u);
    // Compares addresses again: the lookup hands out the stored record itself, so its references
    // are valid as long as the data is.
    EXPECT_EQ(static_cast<const CCategory*>(&generic), static_cast<const CCategory*>(&data.m_GenericCategories[0]));
}

TEST_F(MapSchemeResourceTest, KeyedLookupsFindTheIdOrTheDefaultOfTheirKind)
{
    const CScheme& day = Day();
    const CScheme& night = m_pResource->GetScheme(1);
    // One row for each lookup, with the method as a member pointer so that POI and city labels
    // share the loop. The POI ids end up sorted as 1, 3, 5; the misses lie before the first (0),
    // between two (4) and past the last (0xFFFFFFFF), where a search by halving goes wrong most
    // easily.
    const struct {
        const char* what;
        const CScheme* scheme;
        const CLabelInfo& (CScheme::*lookup)(unsigned) const;
        unsigned id;
        const CLabelInfo* expected; // null: the record of that id
    } labels[] = {
        {"poi 1", &day, &CScheme::GetPoiLabelInfo, 1, nullptr},
        {"poi 3", &day, &CScheme::GetPoiLabelInfo, 3, nullptr},
        {"poi 5", &day, &CScheme::GetPoiLabelInfo, 5, nullptr},
        {"poi 0", &day, &CScheme::GetPoiLabelInfo, 0, &day.GetDefPoiLabelInfo()},
        {"poi 4 (between)", &day, &CScheme::GetPoiLabelInfo, 4, &day.GetDefPoiLabelInfo()},
        {"poi past the last", &day, &CScheme::GetPoiLabelInfo, 0xFFFFFFFFu, &day.GetDefPoiLabelInfo()},
        {"city 2", &day, &CScheme::GetCityLabelInfo, 2, nullptr},
        {"city 3", &day, &CScheme::GetCityLabelInfo, 3, &day.GetDefCityLabelInfo()},
        {"empty poi list", &night, &CScheme::GetPoiLabelInfo, 1, &night.GetDefPoiLabelInfo()},
        {"empty city list", &night, &CScheme::GetCityLabelInfo, 2, &night.GetDefCityLabelInfo()},
    };
    for (const auto& c : labels) {
        // A lookup returns a reference in each case, so a miss cannot be told from a hit by a
        // null; the default record stands in for it.
        const CLabelInfo& found = (c.scheme->*c.lookup)(c.id);
        // Defaults are compared by address, because an equal-looking record from the list, or the
        // other kind's default, must not pass. A hit is recognised by its id.
        if (c.expected)
            EXPECT_EQ(&found, c.expected) << c.what;
        else
            EXPECT_EQ(found.GetId(), c.id) << c.what;
    }
    EXPECT_FLOAT_EQ(day.GetDefPoiLabelInfo().GetTextSize(), 2.5f);
    EXPECT_FLOAT_EQ(day.GetDefCityLabelInfo().GetTextSize(), 4.0f);
    EXPECT_TRUE(day.GetPoiLabelInfo(3).HasIcon());
    // Label 1 was stored with an explicit "no icon" and keeps it, although the scheme's default
    // POI label has one.
    EXPECT_FALSE(day.GetPoiLabelInfo(1).HasIcon());

    // The lookups run while this table is being built, and the rows keep references into the
    // resource. For chains and symbols a miss gives a record with id 0 and no icon, also where the
    // list is empty.
    const struct {
        const char* what;
        const CChainInfo& info;
        uint32_t id;
        bool hasIcon;
    } chains[] = {
        {"chain 4", day.GetChainInfo(4), 4, true},
        {"unknown chain", day.GetChainInfo(5), 0, false},
        {"unknown symbol", day.GetSymbolInfo(4), 0, false},
        {"empty chain list", night.GetChainInfo(4), 0, false},
    };
    for (const auto& c : chains) {
        EXPECT_EQ(c.info.GetId(), c.id) << c.what;
        EXPECT_EQ(c.info.HasIcon(), c.hasIcon) << c.what;
    }
}

// Chains arriving 7, 3, 5 and textures in reverse byte order: after the end step both are held
// sorted and every one is found by halving.
TEST_F(MapSchemeResourceTest, TheEndStepSortsChainsAndTexturesForTheLookups)
{
    msw::TMapScheme m;
    m.blobs = std::vector<std::string>{"icon"};
    m.schemes.resize(1);
    m.schemes[0].id = std::string("day");
    // Chain 3 is the only one without an icon. It is stored second and sorted first, so the check
    // below also shows that an icon reference moves together with its id.
    m.schemes[0].chains = {Chain(7, 0), Chain(3, msw::kNoBlob), Chain(5, 0)};
    for (const char* id : {"pedestrian", "links_no_caps", "bridge_construction"}) {
        msw::TTexture texture;
        texture.id = std::string(id);
        texture.image = 0;
        m.textures.push_back(texture);
    }
    // The process-wide instance is made again only once the fixture's is gone.
    m_pResource.reset();
    pz::shared_ptr<CMapSchemeResource> resource = LoadInstance(msw::WriteMapScheme(m));
    ASSERT_TRUE(resource);
    const TData& data = *resource->GetData();
    const uint32_t ids[] = {3, 5, 7};
    ASSERT_EQ(data.m_Schemes[0].m_ChainInfos.size(), 3u);
    // Checks the stored order and the lookup for each id. A search by halving over the unsorted 7,
    // 3, 5 would look at 3 first and then miss 7 on the wrong side.
    for (size_t k = 0; k < 3; ++k) {
        EXPECT_EQ(data.m_Schemes[0].m_ChainInfos[k].m_Id, ids[k]);
        EXPECT_EQ(resource->GetScheme(0).GetChainInfo(ids[k]).GetId(), ids[k]);
        EXPECT_EQ(resource->GetScheme(0).GetChainInfo(ids[k]).HasIcon(), ids[k] != 3);
    }
    const char* const names[] = {"bridge_construction", "links_no_caps", "pedestrian"};
    ASSERT_EQ(data.m_Textures.size(), 3u);
    for (size_t k = 0; k < 3; ++k) {
        EXPECT_STREQ(data.m_Textures[k].m_Id.GetString(), names[k]);
        const CTexture* found = resource->GetTexture(names[k]);
        // Fatal, since an id that is not found gives a null pointer, unlike the chain lookup
        // above, which falls back to a default record.
        ASSERT_NE(found, nullptr) << names[k];
        EXPECT_STREQ(found->GetId().GetString(), names[k]);
    }
    resource.reset();
}

TEST_F(MapSchemeResourceTest, DarkeningFactorsByFlag)
{
    // The day scheme has no link record, so both factors are 1 for either flag; the night scheme
    // has four values of its own.
    const CLinkInfo& none = Day().GetLinkInfo();
    const CLinkInfo& stored = m_pResource->GetScheme(1).GetLinkInfo();
    for (bool flag : {true, false}) {
        EXPECT_EQ(none.GetTunnelDarkenFactor(flag), 1.0f);
        EXPECT_EQ(none.GetBridgeDarkenFactor(flag), 1.0f);
    }
    EXPECT_EQ(stored.GetTunnelDarkenFactor(true), 0.5f);
    EXPECT_EQ(stored.GetBridgeDarkenFactor(true), 0.25f);
    EXPECT_EQ(stored.GetTunnelDarkenFactor(false), 0.75f);
    EXPECT_EQ(stored.GetBridgeDarkenFactor(false), 0.125f);
}

TEST_F(MapSchemeResourceTest, LookupsByTextAreExact)
{
    EXPECT_EQ(m_pResource->GetSchemeCount(), 2u);
    // The default scheme is simply the first in the file, whatever its id says.
    EXPECT_EQ(&m_pResource->GetDefScheme(), &Day());
    EXPECT_EQ(m_pResource->GetSchemebyId("default-day"), &Day());
    EXPECT_EQ(m_pResource->GetSchemebyId("night"), &m_pResource->GetScheme(1));
    const CTexture* caps = m_pResource->GetTexture("links_round_caps");
    ASSERT_NE(caps, nullptr);
    EXPECT_STREQ(caps->GetId().GetString(), "links_round_caps");
    // "links_round" is also the beginning of "links_round_caps". Each must be found as itself, so
    // the comparison has to take in the full length.
    ASSERT_NE(m_pResource->GetTexture("links_round"), nullptr);
    EXPECT_STREQ(m_pResource->GetTexture("links_round")->GetId().GetString(), "links_round");
    // Near misses: other case, one character short, a trailing blank, empty, and unrelated. None
    // may fall back to the default scheme; the result is null.
    for (const char* id : {"DEFAULT-DAY", "default-da", "default-day ", "", "x"})
        EXPECT_EQ(m_pResource->GetSchemebyId(id), nullptr) << id;
    // Against the sorted "b", "links_round", "links_round_caps" these fall before the first (empty
    // and upper case), between two ("links", "c", "links_round_c") and past the last
    // ("links_round_caps_").
    for (const char* id : {"links", "links_round_c", "links_round_caps_", "LINKS_ROUND_CAPS", "", "c"})
        EXPECT_EQ(m_pResource->GetTexture(id), nullptr) << id;

    qortest::ScopedCaptureLog log;
    EXPECT_EQ(m_pResource->GetSchemebyId(nullptr), nullptr);
    EXPECT_EQ(m_pResource->GetTexture(nullptr), nullptr);
    const std::vector<std::string> asserted = qortest::AssertionLines(log);
    // Two calls with a null text give exactly two assertion lines, one for each lookup, and both
    // still return null.
    ASSERT_EQ(asserted.size(), 2u);
    for (const std::string& line : asserted)
        EXPECT_NE(line.find("|pszStr != nullptr"), std::string::npos) << line;
}

TEST_F(MapSchemeResourceTest, GenericCategoryByIdIsTheFirstOfEqualIds)
{
    ASSERT_EQ(m_pResource->GetGenericPoiCategoriesCount(), 3u);
    const CGenericPoiCategory* nine = m_pResource->GetGenericPoiCategoryById(9);
    ASSERT_NE(nine, nullptr);
    EXPECT_EQ(nine, &m_pResource->GetGenericPoiCategory(0));
    EXPECT_EQ(nine->GetMapPoiCategoriesCount(), 1u);
    EXPECT_EQ(m_pResource->GetGenericPoiCategoryById(11), &m_pResource->GetGenericPoiCategory(2));
    // The second record of id 9 cannot be reached by id but is still there by index, with its own
    // list of 2 and 3.
    EXPECT_EQ(m_pResource->GetGenericPoiCategory(1).GetMapPoiCategoryId(1), 3u);
    EXPECT_EQ(m_pResource->GetGenericPoiCategoryById(10), nullptr);
}

TEST_F(MapSchemeResourceTest, EmptyTextureListFindsNothing)
{
    msw::TMapScheme bare;
    bare.schemes.emplace_back();
    bare.schemes.back().id = std::string("d");
    // A separate object, filled by Init and not by Instance, so it exists beside the fixture's
    // process-wide one without replacing it. Both an ordinary and an empty id must give null when
    // there is no texture to compare with.
    CMapSchemeResource resource;
    ASSERT_TRUE(resource.Init(SchemeFile(msw::WriteMapScheme(bare), "bare.proto").c_str()));
    EXPECT_EQ(resource.GetTexture("links_round_caps"), nullptr);
    EXPECT_EQ(resource.GetTexture(""), nullptr);
}

// ---- The process-wide instance ----

class MapSchemeInstanceTest : public qortest::MapSchemeFixture {
protected:
    static std::string File(const char* schemeId)
    {
        msw::TMapScheme m;
        m.schemes.emplace_back();
        m.schemes.back().id = std::string(schemeId);
        return msw::WriteMapScheme(m);
    }
    // The pointer leads into the resource's own data, so the caller has to keep the shared pointer
    // alive while using it.
    static const char* SchemeId(const pz::shared_ptr<CMapSchemeResource>& r) { return r->GetDefScheme().GetId().GetString(); }
};

TEST_F(MapSchemeInstanceTest, LiveInstanceIsReturnedAndThePathNotOpened)
{
    const pz::shared_ptr<CMapSchemeResource> first = LoadInstance(File("first"));
    ASSERT_TRUE(first);
    EXPECT_EQ(CMapSchemeResource::Instance(nullptr), first);
    qortest::ScopedCaptureLog log;
    const std::u16string other = SchemeFile(File("other"), "Other.proto");
    // An empty file does not load and would log an error if it were opened. The empty log at the
    // end therefore shows that the path was ignored, not merely that loading it had no effect.
    const std::u16string missing = SchemeFile("", "Broken.proto");
    EXPECT_EQ(CMapSchemeResource::Instance(other.c_str()), first);
    EXPECT_EQ(CMapSchemeResource::Instance(missing.c_str()), first);
    EXPECT_STREQ(SchemeId(first), "first");
    EXPECT_TRUE(log.lines().empty());
}

TEST_F(MapSchemeInstanceTest, NullPathWithoutInstanceOrCallbackIsEmptyAndSilent)
{
    qortest::ScopedCaptureLog log;
    // Having nothing to load and nobody to ask is an ordinary answer: an empty pointer, with no
    // error logged.
    EXPECT_FALSE(CMapSchemeResource::Instance(nullptr));
    EXPECT_TRUE(log.lines().empty());
}

TEST_F(MapSchemeInstanceTest, FailedLoadTriesTheCallbackAndEmptiesBothAfterwards)
{
    pz::shared_ptr<CMapSchemeResource> made = pz::make_shared<CMapSchemeResource>();
    ASSERT_TRUE(made->Init(SchemeFile(File("made"), "Made.proto").c_str()));
    int calls = 0;
    // The callback captures the finished resource by value and so keeps it alive by itself. The
    // count is captured by reference and must outlive the callback.
    CMapSchemeResource::SetCreateCallback([&calls, made]() {
        ++calls;
        return made;
    });
    const std::u16string broken = SchemeFile("not a map scheme", "Broken.proto");
    // The load fails, the callback is asked, and its result is returned in place of the failed
    // object.
    EXPECT_EQ(CMapSchemeResource::Instance(broken.c_str()), made);
    EXPECT_EQ(calls, 1);
    // The callback's result is not registered, and the failed object, released after the
    // callback, took the callback with it.
    EXPECT_FALSE(CMapSchemeResource::Instance(nullptr));
    // Were the callback still installed, the call just made would have run it and the count would
    // be 2.
    EXPECT_EQ(calls, 1);
}

TEST_F(MapSchemeInstanceTest, CallbackLoadingAFileThatDoesNotLoadIsNotEnteredAgain)
{
    // The id alone is accepted as a beginning but has no content, so the file fails to load.
    const std::u16string broken = SchemeFile("xq_mapscheme", "Broken.proto");
    int calls = 0;
    CMapSchemeResource::SetCreateCallback([&calls, &broken]() {
        // The SDK's callback: load through Instance with the path.
        ++calls;
        // The limit of three ends the recursion should the callback be entered again, so that case
        // shows as a wrong count and not as a stack overflow.
        return calls < 3 ? CMapSchemeResource::Instance(broken.c_str()) : pz::shared_ptr<CMapSchemeResource>();
    });
    qortest::ScopedCaptureLog log;
    // The path taken is: no instance, so the callback runs; it calls Instance with the broken
    // file; that load fails and must not ask the callback once more. The result is empty and the
    // count stays at 1.
    EXPECT_FALSE(CMapSchemeResource::Instance(nullptr));
    EXPECT_EQ(calls, 1);
}

TEST_F(MapSchemeInstanceTest, CallbackLoadRegistersTheInstance)
{
    const std::u16string path = SchemeFile(File("sdk"), "Sdk.proto");
    pz::shared_ptr<CMapSchemeResource> held; // the SDK's strong reference
    int calls = 0;
    // Captures the locals by reference, so the callback is removed at the end of the test, before
    // they go out of scope.
    CMapSchemeResource::SetCreateCallback([&]() {
        ++calls;
        if (!held)
            held = CMapSchemeResource::Instance(path.c_str());
        return held;
    });
    const pz::shared_ptr<CMapSchemeResource> first = CMapSchemeResource::Instance(nullptr);
    ASSERT_TRUE(first);
    EXPECT_EQ(first, held);
    // The nested call inside the callback registered the resource, so this second request finds it
    // alive and does not run the callback; the count stays at 1.
    EXPECT_EQ(CMapSchemeResource::Instance(nullptr), first);
    EXPECT_EQ(calls, 1);
    EXPECT_STREQ(SchemeId(first), "sdk");
    CMapSchemeResource::RemoveCreateCallback();
}

TEST_F(MapSchemeInstanceTest, SetInstanceKeepsOnlyAWeakReference)
{
    pz::shared_ptr<CMapSchemeResource> resource = pz::make_shared<CMapSchemeResource>();
    ASSERT_TRUE(resource->Init(SchemeFile(File("set")).c_str()));
    CMapSchemeResource::SetInstance(resource);
    EXPECT_EQ(CMapSchemeResource::Instance(nullptr), resource);
    // Drops the last strong reference. As registration does not own the resource, it ends here and
    // the next request finds nothing; whoever registers a resource has to keep it.
    resource.reset();
    EXPECT_FALSE(CMapSchemeResource::Instance(nullptr));
}

TEST_F(MapSchemeInstanceTest, OnlyTheInstanceAndAFailedLoadEmptyInstanceAndCallback)
{
    int calls = 0;
    CMapSchemeResource::SetCreateCallback([&calls]() {
        ++calls;
        return pz::shared_ptr<CMapSchemeResource>();
    });
    pz::shared_ptr<CMapSchemeResource> instance = LoadInstance(File("instance"));
    ASSERT_TRUE(instance);
    {
        // Neither made by Instance nor registered, as a clone: its end leaves both alone.
        pz::shared_ptr<CMapSchemeResource> other = pz::make_shared<CMapSchemeResource>();
        // The other resource loads properly and is released at the closing brace. Having been
        // neither registered nor made by Instance, it must not clear the process-wide state when
        // it ends.
        ASSERT_TRUE(other->Init(SchemeFile(File("other"), "Other.proto").c_str()));
    }
    EXPECT_EQ(CMapSchemeResource::Instance(nullptr), instance);
    // The registered instance ends and takes the callback with it. The next request therefore
    // returns empty without a call, and the count is still 0.
    instance.reset();
    EXPECT_FALSE(CMapSchemeResource::Instance(nullptr));
    EXPECT_EQ(calls, 0) << "the instance's end empties the callback";
}

TEST_F(MapSchemeInstanceTest, FailedLoadKeepsTheInstanceItsCallbackRegistered)
{
    const std::u16string good = SchemeFile(File("good"), "Good.proto");
    const std::u16string broken = SchemeFile("not a map scheme", "Broken.proto");
    int calls = 0;
    // Registers a good resource while the outer call for the broken file is still running, so at
    // the failed object's end the registered instance is a different one and has to be left alone.
    CMapSchemeResource::SetCreateCallback([&calls, &good]() {
        ++calls;
        return CMapSchemeResource::Instance(good.c_str());
    });
    // The failed object dies at the end of this call, after the callback registered "good".
    const pz::shared_ptr<CMapSchemeResource> made = CMapSchemeResource::Instance(broken.c_str());
    ASSERT_TRUE(made);
    EXPECT_STREQ(SchemeId(made), "good");
    // Asked twice to show that the registration lasts: both calls return the same object, and the
    // count remains at 1.
    EXPECT_EQ(CMapSchemeResource::Instance(nullptr), made);
    EXPECT_EQ(CMapSchemeResource::Instance(nullptr), made);
    EXPECT_EQ(calls, 1);
    // Unregistered without a death: the callback is still installed.
    CMapSchemeResource::SetInstance(pz::shared_ptr<CMapSchemeResource>());
    // Nothing is registered, so the callback runs a second time and loads the good file again,
    // although the earlier resource is still held here.
    EXPECT_TRUE(CMapSchemeResource::Instance(nullptr));
    EXPECT_EQ(calls, 2);
}

TEST_F(MapSchemeInstanceTest, ReplacedInstanceLeavesItsSuccessorAndTheCallback)
{
    int calls = 0;
    CMapSchemeResource::SetCreateCallback([&calls]() {
        ++calls;
        return pz::shared_ptr<CMapSchemeResource>();
    });
    pz::shared_ptr<CMapSchemeResource> first = LoadInstance(File("first"));
    pz::shared_ptr<CMapSchemeResource> second = pz::make_shared<CMapSchemeResource>();
    ASSERT_TRUE(first);
    ASSERT_TRUE(second->Init(SchemeFile(File("second"), "Second.proto").c_str()));
    // Replaces the registration while the first resource is still held. When the first one ends
    // afterwards it is no longer the registered one, so neither the second nor the callback may be
    // cleared.
    CMapSchemeResource::SetInstance(second);
    first.reset();
    EXPECT_EQ(CMapSchemeResource::Instance(nullptr), second);
    // Clears the registration without ending the resource, which leaves only the callback to
    // answer the next request. Its count of 1 proves that it survived the first one's end, while
    // its empty result is passed on.
    CMapSchemeResource::SetInstance(pz::shared_ptr<CMapSchemeResource>());
    EXPECT_FALSE(CMapSchemeResource::Instance(nullptr));
    EXPECT_EQ(calls, 1) << "the first instance's end took the callback";
}

} // namespace MapSchemeResource_test
} // namespace
