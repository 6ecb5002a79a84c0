// The layer factory's layers from a style: merging of the style's layer list, the layer class and
// provider of each layer type, overlay and foreign-database layers, custom layers over the style's
// templates, and the order, visibility and removal operations.
#include <DataProvider/DataProviderController.h>
#include <DataProvider/ForeignDatabaseProvider.h>
#include <Sphere/Layers/AreasLayer.h>
#include <Sphere/RenderContainer.h>
#include <Sphere/Layers/BuildingsLayer.h>
#include <Sphere/Layers/CLayerFactory.h>
#include <Sphere/Layers/ElevationLayer.h>
#include <Sphere/Layers/LayerBubble.h>
#include <Sphere/Layers/LayerCustomization.h>
#include <Sphere/Layers/LayerNodes.h>
#include <Sphere/Layers/LayerSymbol.h>
#include <Sphere/Layers/LinksLayer.h>
#include <Sphere/Layers/OneWayLinksLayer.h>
#include <Sphere/Layers/ParticlesLayer.h>
#include <Sphere/Layers/PolyLineLayer.h>
#include <Sphere/Layers/PolygonLayer.h>
#include <Sphere/Layers/RasterLayer.h>
#include <Sphere/Layers/TurnArrowLayer.h>
#include <support/CaptureLog.h>
#include <support/ElevationTestSupport.h>
#include <support/FakeDataProviderSdk.h>
#include <support/LayerFactoryFixture.h>

#include <functional>
#include <string>
#include <typeindex>
#include <typeinfo>
#include <vector>

namespace CLayerFactoryStyle_test {

using qortest::StyleNode;

// A customization of a type word and data type over a provider of its own.
class TestCustomization : public ILayerCustomization {
public:
    // The type word is copied into a string of its own, and the provider is made once here. A
    // layer built again from the same customization therefore finds the provider its predecessor
    // had.
    TestCustomization(const char* type, int dataType) : m_type(type), m_dataType(dataType)
    {
        m_provider = qortest::IdProvider::Make(0, 0);
    }
    pz::shared_ptr<dp::CDataProvider> GetDataProvider() const override { return m_provider; }
    pz::StringA GetType() const override { return pz::StringA(m_type.c_str()); }
    int GetDataType() const override { return m_dataType; }

    std::string m_type;
    int m_dataType;
    pz::shared_ptr<dp::CDataProvider> m_provider;
};

// Fixture that writes a style tree by hand and feeds it to the factory. Entry and Template append
// to the layer list, Apply passes the tree on, and Layers and Ids read back what was made. Layers
// point into the style containers, so a tree must outlive the layers made from it; the deques of
// old and extra nodes keep that rule.
class LayerFactoryStyleTest : public qortest::LayerFactoryTest {
protected:
    void SetUp() override
    {
        // The base fixture comes first because it supplies the factory; the locator then stands
        // before the elevation providers are made. TearDown releases them in the opposite order.
        qortest::LayerFactoryTest::SetUp();
        // The weather providers' caches go to the locator's temporary folder.
        m_locator.reset(new qortest::ScopedFakeLocator());
        m_providers.reset(new qortest::ScopedElevationProvider());
        m_root = pz::make_shared<StyleNode>();
        // The layer list sits under the keys 5, 1, 8 from the root. The pointer leads into
        // m_root's tree, so whoever replaces m_root must fetch it again, as NewStyle does.
        m_list = &m_root->Child(5).Child(1).Child(8);
    }
    void TearDown() override
    {
        // The test's customizations are gone: their entries go before the layers are rebuilt.
        m_factory->GetCustomLayersMap()->clear();
        // This drops the remaining layers while their style containers still exist. Releasing the
        // trees first would leave layers with pointers to freed containers.
        m_factory->SetStyle(Empty());
        m_extraStyles.clear();
        // The style trees go while the platform's heap still runs.
        m_extraNodes.clear();
        m_oldRoots.clear();
        m_root.reset();
        m_empty.reset();
        m_providers.reset();
        m_locator.reset();
        qortest::LayerFactoryTest::TearDown();
    }
    // A style with an empty layer list: drops every layer.
    IStyleContainer* Empty()
    {
        // The path 5, 1, 8 is created although nothing is put in it. A style lacking that list is
        // ignored by the factory, so the old layers would stay.
        m_empty = pz::make_shared<StyleNode>();
        m_empty->Child(5).Child(1).Child(8);
        return m_empty.get();
    }
    // The next entry of the layer list.
    StyleNode& Entry(const char16_t* source, const char16_t* type, unsigned order, unsigned id = 0)
    {
        // The new child's key is the number of children so far, so entries stand in the order of
        // the calls: the first gets 0, the next 1.
        StyleNode& e = m_list->Child(long(m_list->GetStyleContainers().size()));
        // A null source leaves string 39 absent altogether, which is not the same as an empty
        // word. Templates and the background and atmosphere entries are written this way.
        if (source)
            e.String(39, source);
        // String 40 is the type word, value 1 the order value and value 54 the id. Order and id
        // are written even when they are 0, so an entry without an order value has to be built by
        // hand.
        e.String(40, type).UInt32(1, order).UInt32(54, id);
        return e;
    }
    // Value 67 set to 1 marks the entry as a template: it yields no layer by itself, but a custom
    // layer whose GetType matches its type word is built from it.
    StyleNode& Template(const char16_t* type, unsigned order)
    {
        return Entry(nullptr, type, order).UInt32(67, 1);
    }
    // The same tree may be applied repeatedly, which stands for a style being loaded again.
    void Apply() { m_factory->SetStyle(m_root.get()); }
    // A fresh style tree; the old one stays alive for the layers made from it.
    void NewStyle()
    {
        // Until the next Apply the current layers still refer to the old tree. Keeping it also
        // lets a test return to the previous style through m_oldRoots.back().
        m_oldRoots.push_back(m_root);
        m_root = pz::make_shared<StyleNode>();
        m_list = &m_root->Child(5).Child(1).Child(8);
    }
    // This is the factory's live list, not a copy: Apply, RemoveLayer and MoveLayer change what an
    // index refers to.
    pz::vector<pz::shared_ptr<IRenderLayer>>& Layers() { return *m_factory->GetVisibleLayers(); }
    // Creation indices in list order, so a test can compare the whole sequence at once. For a
    // custom layer the index is the id that CreateCustomLayer returned.
    std::vector<long> Ids()
    {
        std::vector<long> ids;
        for (auto& l : Layers())
            ids.push_back(long(l->m_creationIndex));
        return ids;
    }
    // One container of the type word kept for a direct CreateLayer.
    pz::vector<IStyleContainer*>* Styles(const char16_t* type = u"x")
    {
        // Both containers are deques because push_back on a deque leaves references to earlier
        // elements valid. The returned pointer can thus stay with a layer while later calls add
        // more.
        m_extraNodes.push_back(pz::make_shared<StyleNode>());
        m_extraNodes.back()->String(40, type);
        m_extraStyles.emplace_back();
        m_extraStyles.back().push_back(m_extraNodes.back().get());
        return &m_extraStyles.back();
    }

    std::unique_ptr<qortest::ScopedFakeLocator> m_locator;
    std::unique_ptr<qortest::ScopedElevationProvider> m_providers;
    pz::shared_ptr<StyleNode> m_root, m_empty;
    std::deque<pz::shared_ptr<StyleNode>> m_oldRoots;
    // Not owned: it points into m_root and goes stale as soon as that tree is released.
    StyleNode* m_list = nullptr;
    std::deque<pz::shared_ptr<StyleNode>> m_extraNodes;
    std::deque<pz::vector<IStyleContainer*>> m_extraStyles;
};

TEST_F(LayerFactoryStyleTest, MergesConsecutiveStylesOfMergeableTypes)
{
    struct Case {
        std::vector<std::pair<const char16_t*, unsigned>> styles; // (type of source "map", id)
        std::vector<size_t> containers;                            // per layer made
    };
    // Only neighbours merge. In the first row the two leading streets share a layer, buildings
    // ends the run, and the last street starts a layer of its own, giving 2, 1, 1. Two countries
    // stay apart, so the type decides as well.
    const Case cases[] = {
        {{{u"street", 0}, {u"street", 0}, {u"buildings", 0}, {u"street", 0}}, {2, 1, 1}},
        {{{u"country", 0}, {u"country", 0}}, {1, 1}},
        {{{u"line", 0}, {u"street", 0}, {u"street", 0}}, {1, 2}},
    };
    for (const Case& c : cases) {
        NewStyle();
        for (auto& s : c.styles)
            Entry(u"map", s.first, 10);
        Apply();
        std::vector<size_t> got;
        for (auto& l : Layers())
            got.push_back(l->GetStyles()->size());
        EXPECT_EQ(got, c.containers);
    }
    // These checks look at the layers of the last row: the line entry, then the merged pair of
    // streets.
    ASSERT_EQ(Layers().size(), 2u);
    EXPECT_NE(dynamic_cast<CLayerLinks*>(Layers()[0].get()), nullptr);
    EXPECT_NE(dynamic_cast<CLayerNodes*>(Layers()[1].get()), nullptr);
}

TEST_F(LayerFactoryStyleTest, OverlaysOfDifferentIdsStayApart)
{
    // Source and type agree and the entries are neighbours, so the id alone separates them. It
    // ends up as the param id of each layer's provider.
    Entry(u"overlay", u"symbol", 1, 7);
    Entry(u"overlay", u"symbol", 2, 8);
    Apply();
    ASSERT_EQ(Layers().size(), 2u);
    EXPECT_TRUE(m_factory->HasOverlayLayer(7));
    EXPECT_TRUE(m_factory->HasOverlayLayer(8));
    EXPECT_EQ(Layers()[0]->m_pStash->GetDataProvider()->GetParamId(), 7u);
    EXPECT_EQ(Layers()[1]->m_pStash->GetDataProvider()->GetParamId(), 8u);
    EXPECT_EQ(Layers()[0]->m_pStash->GetDataProvider()->GetBestTileFlags(), 3);
}

TEST_F(LayerFactoryStyleTest, StyleWithoutLayerListChangesNothing)
{
    Entry(u"map", u"line", 1);
    Apply();
    ASSERT_EQ(Layers().size(), 1u);
    IRenderLayer* before = Layers()[0].get();
    // Depth 0 is a bare root, depth 1 has key 5, depth 2 has 5 and 1. The loop stops before key 8
    // is created, so none of the three has a layer list.
    for (int depth = 0; depth < 3; ++depth) {
        StyleNode partial;
        StyleNode* n = &partial;
        const long path[] = {5, 1, 8};
        for (int k = 0; k < depth; ++k)
            n = &n->Child(path[k]);
        m_factory->SetStyle(&partial);
        ASSERT_EQ(Layers().size(), 1u) << depth;
        // Comparing addresses shows that the layer was left alone and not dropped and rebuilt to
        // the same count.
        EXPECT_EQ(Layers()[0].get(), before);
    }
    m_factory->SetStyle(nullptr);
    EXPECT_EQ(Layers().size(), 1u);
}

TEST_F(LayerFactoryStyleTest, TemplatesAndUnknownTypesMakeNoLayer)
{
    qortest::ScopedCaptureLog log;
    Entry(u"map", u"line", 1);
    Template(u"route", 2);
    Entry(u"map", u"nosuchtype", 3);
    Entry(u"map", u"buildings", 4);
    Apply();
    ASSERT_EQ(Layers().size(), 2u);
    EXPECT_NE(dynamic_cast<CLayerLinks*>(Layers()[0].get()), nullptr);
    EXPECT_NE(dynamic_cast<CLayerBuildings*>(Layers()[1].get()), nullptr);
    // One line for two entries without a layer: the unknown type is reported, while the template
    // is passed over silently. The buildings entry after them is still made.
    EXPECT_EQ(log.Matching("false").size(), 1u);
}

// Each row of the layer type table against the controller's providers.
TEST_F(LayerFactoryStyleTest, CreateLayerMakesTheTablesClassAndProvider)
{
    // One expected outcome per source and param. The provider's pair is listed apart from the
    // layer's because they can differ: the hillshade layer 2/4 works on the elevation provider
    // 2/3.
    struct Row {
        dp::TSourceId source;
        dp::TParamId param;
        std::type_index type;
        dp::TSourceId providerSource; // 0: no provider
        dp::TParamId providerParam;
        int32 flags; // 0: left as it was
        bool satellite;
    };
    const Row rows[] = {
        {1, 1, typeid(CLayerLinks), 1, 1, 1, false},
        {1, 2, typeid(CLayerAreas), 1, 2, 1, false},
        {1, 3, typeid(CLayerNodes), 1, 3, 3, false},
        {1, 4, typeid(CLayerBuildings), 1, 4, 1, false},
        {1, 5, typeid(CLayerNodes), 1, 5, 1, false},
        {1, 6, typeid(CLayerNodes), 1, 6, 1, false},
        {1, 7, typeid(CLayerNodes), 1, 7, 1, false},
        {1, 8, typeid(CLayerNodes), 1, 8, 1, false},
        {1, 9, typeid(CLayerOWLinksLayer), 1, 9, 1, false},
        {2, 3, typeid(CLayerElevation), 2, 3, 1, false},
        {2, 4, typeid(CHillshadeLayer), 2, 3, 0, false},
        {2, 33, typeid(CLayerRaster), 2, 33, 0, false},
        {2, 34, typeid(CLayerRaster), 2, 34, 0, false},
        {2, 35, typeid(CLayerRaster), 2, 35, 0, false},
        {2, 36, typeid(CLayerRaster), 2, 36, 0, false},
        {2, 37, typeid(CLayerRaster), 2, 37, 0, false},
        {3, 1, typeid(CLayerRaster), 3, 1, 1, true},
        {4, 5, typeid(CLayerCustom), 4, 5, 1, false},
        {5, 252, typeid(CLayerCustom), 5, 252, 1, false},
        {5, 31, typeid(ParticlesLayer), 5, 31, 1, false},
        {7, 0, typeid(CBackgroundLayer), 0, 0, 0, false},
        {11, 2, typeid(CLayerRaster), 11, 2, 1, true},
        {11, 3, typeid(CLayerRaster), 11, 3, 1, true},
        {11, 77, typeid(CLayerRaster), 11, 77, 1, false},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(std::to_string(row.source) + "/" + std::to_string(row.param));
        // Starting each row from no layers makes the new layer index 0 and keeps the satellite and
        // 3D answers of one row out of the next.
        m_factory->SetStyle(Empty());
        // A word that is neither 1 nor 3 shows whether the factory set one.
        constexpr int32 kEarlier = 4;
        pz::shared_ptr<dp::CDataProvider> earlier;
        if (row.providerSource != 0) {
            earlier = dp::CDataProviderController::GetInstance()->GetDataProvider(row.providerSource, row.providerParam);
            ASSERT_TRUE(earlier);
            // Clearing all bits before setting 4 gives a known word whatever earlier rows did to a
            // shared provider, such as 2/3, which two rows use.
            earlier->SetBestTileFlagBits(~0, false);
            earlier->SetBestTileFlagBits(kEarlier, true);
        }
        ASSERT_TRUE(m_factory->CreateLayer(row.source, row.param, Styles()));
        ASSERT_EQ(Layers().size(), 1u);
        IRenderLayer& layer = *Layers()[0];
        // typeid on the reference gives the exact dynamic class. A dynamic_cast would also accept
        // a class derived from the expected one.
        EXPECT_EQ(std::type_index(typeid(layer)), row.type);
        EXPECT_EQ(layer.m_creationIndex, 0);
        ASSERT_TRUE(layer.m_pStash);
        dp::CDataProvider* provider = layer.m_pStash->GetDataProvider();
        if (row.providerSource == 0) {
            EXPECT_EQ(provider, nullptr);
        } else {
            ASSERT_NE(provider, nullptr);
            EXPECT_EQ(provider->GetSourceId(), row.providerSource);
            EXPECT_EQ(provider->GetParamId(), row.providerParam);
            EXPECT_EQ(provider, earlier.get());
            // The flags must be replaced, not added to: for 1/3 the word has to go from 4 to 3,
            // where adding would give 7. A row with flags 0, such as 2/33, must still show the 4.
            EXPECT_EQ(provider->GetBestTileFlags(), row.flags ? row.flags : kEarlier);
        }
        EXPECT_EQ(m_factory->IsSatelliteMap(), row.satellite);
        // Elevation 2/3 alone counts as 3D. Hillshade uses the same provider and must leave the
        // answer false.
        EXPECT_EQ(m_factory->Is3DMap(), row.source == 2 && row.param == 3);
    }
}

TEST_F(LayerFactoryStyleTest, CreateLayerRefusesPairsWithoutALayer)
{
    qortest::ScopedCaptureLog log;
    // Unknown sources and known sources with an unlisted param are both covered. Each refusal
    // returns false, adds no layer and logs one line, hence the six lines below.
    const std::pair<dp::TSourceId, dp::TParamId> pairs[] = {{0, 0}, {8, 0}, {14, 0}, {1, 10}, {2, 5}, {4, 2}};
    for (auto& p : pairs)
        EXPECT_FALSE(m_factory->CreateLayer(p.first, p.second, Styles())) << p.first << "/" << p.second;
    EXPECT_TRUE(Layers().empty());
    EXPECT_EQ(log.Matching("false").size(), 6u);
}

TEST_F(LayerFactoryStyleTest, ElevationTextureNamesDifferBetweenFactories)
{
    CLayerFactory other;
    // The second factory works on the same globe and renderer as the fixture's, so the texture
    // names have to tell the two factories apart.
    other.Init(m_globe.get(), State(), m_renderer.get(), nullptr, nullptr);
    ASSERT_TRUE(m_factory->CreateLayer(2, 3, Styles()));
    ASSERT_TRUE(m_factory->CreateLayer(2, 4, Styles()));
    ASSERT_TRUE(other.CreateLayer(2, 3, Styles()));
    auto& elevation = dynamic_cast<CLayerElevation&>(*Layers()[0]);
    auto& hillshade = dynamic_cast<CHillshadeLayer&>(*Layers()[1]);
    auto& second = dynamic_cast<CLayerElevation&>(*(*other.GetVisibleLayers())[0]);
    const std::string height = elevation.m_heightTextureName.GetPtr();
    // Whatever follows the fixed prefix is the factory's own suffix, upper-case hexadecimal
    // digits. Elevation and hillshade of one factory share it and differ by the letter E or H
    // before it.
    const std::string suffix = height.substr(std::string("ElevationTextureE").size());
    EXPECT_EQ(height.rfind("ElevationTextureE", 0), 0u);
    ASSERT_FALSE(suffix.empty());
    EXPECT_EQ(suffix.find_first_not_of("0123456789ABCDEF"), std::string::npos);
    EXPECT_EQ(std::string(elevation.m_shadowTextureName.GetPtr()), "ElevationShadowE" + suffix);
    EXPECT_EQ(std::string(hillshade.m_heightTextureName.GetPtr()), "ElevationTextureH" + suffix);
    EXPECT_EQ(std::string(hillshade.m_shadowTextureName.GetPtr()), "ElevationShadowH" + suffix);
    EXPECT_NE(std::string(second.m_heightTextureName.GetPtr()), height);
    // TearDown empties the fixture's factory only. This one is a local, so its layer is dropped
    // here before the factory itself goes.
    other.GetVisibleLayers()->clear();
}

TEST_F(LayerFactoryStyleTest, TemperatureGetsItsElevationCompanionFirst)
{
    // One call makes two layers. The companion comes first in the list and takes index 0, so the
    // weather layer gets index and slot 1 and holds a pointer to the companion.
    ASSERT_TRUE(m_factory->CreateLayer(4, 1, Styles()));
    ASSERT_EQ(Layers().size(), 2u);
    auto* companion = dynamic_cast<CLayerElevationTex*>(Layers()[0].get());
    auto* weather = dynamic_cast<CLayerCustom*>(Layers()[1].get());
    ASSERT_NE(companion, nullptr);
    ASSERT_NE(weather, nullptr);
    EXPECT_EQ(weather->m_pElevationLayer, companion);
    EXPECT_EQ(companion->m_creationIndex, 0);
    EXPECT_EQ(weather->m_creationIndex, 1);
    EXPECT_EQ(weather->m_componentSlot, 1u);
    // The companion reads the elevation provider 2/3, while the weather layer keeps the provider
    // of its own param 1.
    dp::CDataProvider* under = companion->m_pStash->GetDataProvider();
    ASSERT_NE(under, nullptr);
    EXPECT_EQ(under->GetSourceId(), 2u);
    EXPECT_EQ(under->GetParamId(), 3u);
    EXPECT_EQ(weather->m_pStash->GetDataProvider()->GetParamId(), 1u);
}

TEST_F(LayerFactoryStyleTest, AtmosphereAndWireframeAreFlagsNotLayers)
{
    // True here means the request was accepted, not that a layer exists: the list is still empty
    // after both calls.
    EXPECT_TRUE(m_factory->CreateLayer(9, 0, Styles()));
    EXPECT_TRUE(m_factory->HasAtmosphereLayer());
    EXPECT_FALSE(m_factory->HasWireframeLayer());
    EXPECT_TRUE(m_factory->CreateLayer(10, 0, Styles()));
    EXPECT_TRUE(m_factory->HasWireframeLayer());
    EXPECT_TRUE(Layers().empty());
    EXPECT_FALSE(m_factory->CreateLayer(8, 0, Styles())); // "custom"
    Entry(nullptr, u"atmosphere", 1);
    Apply();
    EXPECT_TRUE(m_factory->HasAtmosphereLayer());
    // Applying a style starts the flags afresh. The wireframe flag set by the direct call above is
    // gone because the new style has no such entry.
    EXPECT_FALSE(m_factory->HasWireframeLayer());
    m_factory->SetStyle(Empty());
    EXPECT_FALSE(m_factory->HasAtmosphereLayer());
}

TEST_F(LayerFactoryStyleTest, BackgroundColourSetsTheLightBackgroundFlag)
{
    struct Case {
        bool styled; // false: no colour style
        unsigned colour;
        bool light;
    };
    // Each case starts from the flag the one before left.
    const Case cases[] = {{true, 0xFF1E1E1E, false}, {true, 0xFFC8C8C8, true}, {true, 0xFF1E1E1E, false},
                          {false, 0, true}};
    for (const Case& c : cases) {
        NewStyle();
        StyleNode& background = Entry(nullptr, u"background", 1);
        if (c.styled)
            background.Child(20).Child(21).Child(22).Child(17).UInt32(10, c.colour);
        Apply();
        ASSERT_EQ(Layers().size(), 1u);
        EXPECT_EQ(m_factory->IsLightBackground(), c.light) << std::hex << c.colour;
    }
    // A style without background keeps the last value.
    NewStyle();
    // The dark value is chosen on purpose: a background without a colour counts as light, so a
    // fall back to that default would show as true at the end.
    Entry(nullptr, u"background", 1).Child(20).Child(21).Child(22).Child(17).UInt32(10, 0xFF1E1E1E);
    Apply();
    NewStyle();
    Entry(u"map", u"line", 1);
    Apply();
    EXPECT_FALSE(m_factory->IsLightBackground());
}

TEST_F(LayerFactoryStyleTest, OverlayOfflineLevelIsCappedAtTwelve)
{
    struct Case {
        long level; // -1: absent
        bool enabled;
    };
    // The enabled state is what is compared. Levels of 12 and above still enable the grabber, and
    // 4294967293 must be read as a large unsigned level, not as -3. An absent level and 4294967295
    // leave it off.
    const Case cases[] = {{-1, false}, {4, true}, {12, true}, {13, true}, {4294967293L, true}, {4294967295L, false}};
    // Every case takes an id not used before, 101 to 106, and so a provider of its own. With a
    // repeated id, the preferences of an earlier case could carry over.
    unsigned id = 100;
    for (const Case& c : cases) {
        NewStyle();
        StyleNode& e = Entry(u"overlay", u"symbol", 1, ++id);
        if (c.level >= 0)
            e.Child(97).UInt32(73, unsigned(c.level)).UInt32(74, 50);
        else
            e.Child(97).UInt32(74, 50);
        Apply();
        ASSERT_EQ(Layers().size(), 1u) << c.level;
        dp::CDataProvider* provider = Layers()[0]->m_pStash->GetDataProvider();
        ASSERT_NE(provider, nullptr);
        EXPECT_EQ(provider->IsOfflineDataGrabberEnabled(), c.enabled) << c.level;
    }
    // A level declared without a value is absent: the provider keeps the preferences it had.
    NewStyle();
    Entry(u"overlay", u"symbol", 1, id + 1).Child(97).UInt32(73, 5).UInt32(74, 50);
    // Both entries use id 107 and so share one provider. The first enables the grabber with level
    // 5; the second is handled after it and must not switch it off.
    Entry(u"overlay", u"symbol", 2, id + 1).Child(97).UInt32(73, CStyleContainer::kUnsetValue).UInt32(74, 50);
    Apply();
    ASSERT_EQ(Layers().size(), 2u);
    ASSERT_EQ(Layers()[0]->m_pStash->GetDataProvider(), Layers()[1]->m_pStash->GetDataProvider());
    EXPECT_TRUE(Layers()[0]->m_pStash->GetDataProvider()->IsOfflineDataGrabberEnabled());
}

TEST_F(LayerFactoryStyleTest, OverlayAndForeignTypesIgnoreCaseAndLogTheirErrors)
{
    struct Case {
        const char16_t* source;
        int16 sourceId;
        const char16_t* type; // the entry's type word (string 40)
        std::type_index made;
    };
    const Case made[] = {
        {u"overlay", 6, u"SYMBOL", typeid(CLayerSymbol)},
        {u"overlay", 6, u"Polyline", typeid(CLayerPolyline)},
        {u"overlay", 6, u"polygon", typeid(CLayerPolygon)},
        {u"overlay", 6, u"Symbol Group", typeid(CLayerSymbolGroup)},
        {u"fdw", 12, u"Symbol", typeid(CLayerSymbol)},
        {u"fdw", 12, u"POLYLINE", typeid(CLayerPolyline)},
        {u"fdw", 12, u"polygon", typeid(CLayerPolygon)},
        {u"fdw_clusters", 13, u"symbol GROUP", typeid(CLayerSymbolGroupDS)},
    };
    // The type table belongs to the globe's render container, so the test goes through it to add
    // the mixed-case words.
    RenderContainer* container = m_globe->GetRenderContainer(m_renderer.get());
    ASSERT_NE(container, nullptr);
    MapOperations* operations = container->GetMapOperations();
    ASSERT_NE(operations, nullptr);
    // The table keys the types by their lower-case words; the factory's own comparison ignores case.
    for (const Case& c : made) {
        // Builds keys such as "overlay:SYMBOL". Without these rows the table lookup would miss the
        // unusual spelling, and the factory's comparison would not be reached.
        pz::StringW key(c.source);
        key += u":";
        key += c.type;
        LayerTypeInfo info{c.sourceId, 0, false};
        operations->InsertLayerTypeInfo(key, info);
    }
    unsigned id = 0;
    for (const Case& c : made) {
        NewStyle();
        // String 78 gives the foreign-database entries a query text. The running id keeps the
        // overlays on separate providers.
        Entry(c.source, c.type, 1, ++id).String(78, u"q");
        Apply();
        ASSERT_EQ(Layers().size(), 1u) << pz::StringA(c.type).GetPtr();
        EXPECT_EQ(std::type_index(typeid(*Layers()[0])), c.made) << pz::StringA(c.type).GetPtr();
    }

    // Capturing starts after the successful cases, so the counts cover just the refusals below.
    // The creators are called directly, and a refusal must leave the output pointer empty.
    qortest::ScopedCaptureLog log;
    pz::shared_ptr<IRenderLayer> out;
    EXPECT_FALSE(m_factory->CreateOverlayLayer(out, Styles(u"")));
    EXPECT_FALSE(m_factory->CreateOverlayLayer(out, Styles(u"raster")));
    EXPECT_FALSE(m_factory->CreateFdwLayer(12, out, Styles(u"")));
    EXPECT_FALSE(m_factory->CreateFdwLayer(12, out, Styles(u"raster")));
    EXPECT_FALSE(out);
    // Two overlay calls fail but just one produces this text. For the foreign database, the empty
    // word and the unsupported word have separate messages.
    EXPECT_EQ(log.Matching("overlay type not supported").size(), 1u);
    EXPECT_EQ(log.Matching("fdw layer missing render type").size(), 1u);
    EXPECT_EQ(log.Matching("fdw layer type not supported").size(), 1u);
    for (auto& line : log.Matching("not supported"))
        EXPECT_EQ(line.level, pz::Log::eError);
    EXPECT_FALSE(m_factory->CreateLayer(6, 0, Styles(u"raster")));
    EXPECT_FALSE(m_factory->CreateLayer(12, 0, Styles(u"raster")));
}

// Gives null when the layer's provider is of another class, so callers assert the result before
// they read the query texts.
dp::CForeignDatabaseProvider* FdwOf(IRenderLayer& layer)
{
    return dynamic_cast<dp::CForeignDatabaseProvider*>(layer.m_pStash->GetDataProvider());
}

TEST_F(LayerFactoryStyleTest, ForeignDatabaseQueriesAndKey)
{
    Entry(u"fdw", u"symbol", 1).String(78, u"a").String(79, u"b").String(80, u"c").String(81, u"d");
    // The four texts reach the provider as UTF-8, in order.
    Entry(u"fdw", u"symbol", 2).String(78, u"\u00e9t\u00e9").String(79, u"\u0416").String(80, u"").String(81, u"\u20ac");
    Apply();
    ASSERT_EQ(Layers().size(), 2u);
    dp::CForeignDatabaseProvider* plain = FdwOf(*Layers()[0]);
    dp::CForeignDatabaseProvider* utf8 = FdwOf(*Layers()[1]);
    ASSERT_NE(plain, nullptr);
    ASSERT_NE(utf8, nullptr);
    // The hash of "a & b & c  & d ".
    EXPECT_EQ(plain->GetParamId(), 3657791976u);
    EXPECT_EQ(std::string(plain->m_queryText3.GetPtr()), "c");
    EXPECT_EQ(std::string(utf8->m_queryText1.GetPtr()), "\xC3\xA9t\xC3\xA9");
    EXPECT_EQ(std::string(utf8->m_queryText2.GetPtr()), "\xD0\x96");
    // An empty third text stays in its place; the fourth must not move up into it.
    EXPECT_EQ(std::string(utf8->m_queryText3.GetPtr()), "");
    EXPECT_EQ(std::string(utf8->m_queryText4.GetPtr()), "\xE2\x82\xAC");
}

// "Aa & x" and "BB & x" share their 32-bit hash: each must keep a provider of its own.
TEST_F(LayerFactoryStyleTest, ForeignKeysWithOneHashGetTwoProviders)
{
    // With h * 31 + character, "Aa" gives 65 * 31 + 97 = 2112 and "BB" gives 66 * 31 + 66 = 2112.
    // The same tail follows both, so the full keys stay equal as well.
    Entry(u"fdw", u"symbol", 1).String(78, u"Aa").String(79, u"x");
    Entry(u"fdw", u"symbol", 2).String(78, u"BB").String(79, u"x");
    Apply();
    ASSERT_EQ(Layers().size(), 2u);
    dp::CForeignDatabaseProvider* first = FdwOf(*Layers()[0]);
    dp::CForeignDatabaseProvider* second = FdwOf(*Layers()[1]);
    ASSERT_NE(first, nullptr);
    ASSERT_NE(second, nullptr);
    EXPECT_NE(first, second);
    EXPECT_NE(first->GetParamId(), second->GetParamId());
    EXPECT_EQ(std::string(first->m_queryText1.GetPtr()), "Aa");
    EXPECT_EQ(std::string(second->m_queryText1.GetPtr()), "BB");
    // A key keeps its id from one style to the next.
    const dp::TParamId kept = second->GetParamId();
    Apply();
    EXPECT_EQ(FdwOf(*Layers()[1])->GetParamId(), kept);
}

TEST_F(LayerFactoryStyleTest, CustomLayersOfEachDataType)
{
    struct Row {
        int dataType;
        std::type_index type;
    };
    // The customization's data type, not the template, picks the class. Types 6 and 7 share a
    // class and are told apart further down by their tracking object.
    const Row rows[] = {{2, typeid(CLayerPolyline)}, {3, typeid(CLayerPolygon)},     {4, typeid(CLayerSymbol)},
                        {5, typeid(CLayerTurnArrow)}, {6, typeid(CLayerBubble)},      {7, typeid(CLayerBubble)},
                        {8, typeid(CLayerSymbolGroup)}};
    Template(u"route", 5);
    Apply();
    // A deque keeps earlier customizations at their addresses while more are added, which a vector
    // would not do when it grows.
    std::deque<TestCustomization> customizations;
    long last = -1;
    for (const Row& row : rows) {
        customizations.emplace_back("route", row.dataType);
        // An id of -1 asks for an automatic one. These start at 4294967295 or above, out of the
        // way of small style indices, and rise by one per layer.
        const long id = m_factory->CreateCustomLayer(customizations.back(), -1);
        ASSERT_GE(id, 4294967295L);
        if (last >= 0) {
            EXPECT_EQ(id, last + 1);
        }
        last = id;
        pz::shared_ptr<IRenderLayer>* layer = m_factory->GetLayerById(id);
        ASSERT_NE(layer, nullptr);
        EXPECT_EQ(std::type_index(typeid(**layer)), row.type);
    }
    // The last id belongs to data type 8, so last - 2 is type 6 and last - 1 is type 7. Only the
    // latter must carry a tracking object.
    auto* bubble = dynamic_cast<CLayerBubble*>(m_factory->GetLayerById(last - 2)->get());
    auto* tracking = dynamic_cast<CLayerBubble*>(m_factory->GetLayerById(last - 1)->get());
    ASSERT_NE(bubble, nullptr);
    ASSERT_NE(tracking, nullptr);
    EXPECT_EQ(bubble->GetTracking(), nullptr);
    EXPECT_NE(tracking->GetTracking(), nullptr);

    // One has a data type outside the table, the other a type word without a template. Both give
    // -1 and must leave no entry in the map of custom layers.
    TestCustomization unknown("route", 9), untemplated("other", 2);
    EXPECT_EQ(m_factory->CreateCustomLayer(unknown, -1), -1);
    EXPECT_EQ(m_factory->CreateCustomLayer(untemplated, -1), -1);
    EXPECT_EQ(m_factory->GetCustomLayersMap()->size(), customizations.size());
}

TEST_F(LayerFactoryStyleTest, StyleOrderUntilTheFirstCustomLayerSorts)
{
    Entry(u"map", u"line", 30);
    Entry(u"map", u"buildings", 10);
    Template(u"route", 20);
    Entry(u"map", u"country", 10);
    Apply();
    // The order values 30, 10, 10 are not yet applied, so the layers stand as created. The
    // template takes no index, which is why country is 2 and not 3.
    EXPECT_EQ(Ids(), (std::vector<long>{0, 1, 2}));
    TestCustomization route("route", 2);
    const long id = m_factory->CreateCustomLayer(route, -1);
    // By order value, then creation index: buildings (10, 1), country (10, 2), route (20), line (30).
    EXPECT_EQ(Ids(), (std::vector<long>{1, 2, id, 0}));
    // The sort also renumbers the slots by position, so the line layer with index 0 now has slot
    // 3.
    for (size_t k = 0; k < Layers().size(); ++k)
        EXPECT_EQ(Layers()[k]->m_componentSlot, k);

    // A style change recreates the custom layer under its id, sorted only by the next sort.
    Apply();
    EXPECT_EQ(Ids(), (std::vector<long>{1, 2, id, 0}));
    // Removing a layer does not renumber the others: ids 1, id and 0 remain valid, and 2 finds
    // nothing.
    EXPECT_TRUE(m_factory->RemoveLayer(2));
    EXPECT_EQ(Ids(), (std::vector<long>{1, id, 0}));
    EXPECT_EQ(m_factory->GetLayerById(2), nullptr);
}

TEST_F(LayerFactoryStyleTest, ListenerHearsOfTemplatesAndOverlays)
{
    qortest::ScopedFakeProvidersListener listener;
    Template(u"route", 1).UInt32(54, 44);
    Entry(u"overlay", u"symbol", 2, 9);
    Entry(u"map", u"line", 3);
    Template(u"pins", 4);
    Apply();
    // Both templates are announced before the overlay, although the overlay stands between them in
    // the style. The plain line entry causes no call.
    EXPECT_EQ(listener->m_Calls, (std::vector<std::string>{"0,44,route", "0,0,pins", "6,9,-"}));
}

// An id already held takes an automatic one, and each layer keeps its own across a style change.
TEST_F(LayerFactoryStyleTest, DuplicateCustomIdsTakeAnAutomaticId)
{
    Entry(u"map", u"line", 1);
    Template(u"route", 2);
    Apply();
    TestCustomization a("route", 2), b("route", 3), c("route", 4);
    EXPECT_EQ(m_factory->CreateCustomLayer(a, 7), 7);
    const long other = m_factory->CreateCustomLayer(b, 7);
    EXPECT_GE(other, 4294967295L);
    // A style layer's index is taken as well.
    const long third = m_factory->CreateCustomLayer(c, 0);
    EXPECT_EQ(third, other + 1);
    EXPECT_EQ(m_factory->GetCustomLayersMap()->size(), 3u);

    Apply();
    // The line layer and three custom layers: each map entry is rebuilt under the id it was given,
    // so 7 and the automatic one must lead to different layers.
    ASSERT_EQ(Layers().size(), 4u);
    ASSERT_NE(m_factory->GetLayerById(7), nullptr);
    ASSERT_NE(m_factory->GetLayerById(other), nullptr);
    EXPECT_NE(m_factory->GetLayerById(7)->get(), m_factory->GetLayerById(other)->get());
    EXPECT_TRUE(m_factory->RemoveLayer(7));
    EXPECT_TRUE(m_factory->RemoveLayer(other));
    EXPECT_TRUE(m_factory->RemoveLayer(third));
    EXPECT_EQ(Layers().size(), 1u);
    EXPECT_TRUE(m_factory->GetCustomLayersMap()->empty());
    // Removal also erased the map entries, so applying the style again finds no custom layer to
    // bring back.
    Apply();
    EXPECT_EQ(Layers().size(), 1u);
}

TEST_F(LayerFactoryStyleTest, RemovedCustomLayerIsNotReloaded)
{
    Template(u"route", 2);
    Apply();
    TestCustomization route("route", 2);
    const long id = m_factory->CreateCustomLayer(route, 5);
    EXPECT_EQ(id, 5);
    // A style without the template keeps the entry, the next one with it brings the layer back.
    NewStyle();
    Entry(u"map", u"line", 1);
    Apply();
    EXPECT_EQ(m_factory->GetLayerById(5), nullptr);
    EXPECT_EQ(m_factory->GetCustomLayersMap()->count(5), 1u);
    // NewStyle moved the tree with the template to the back of m_oldRoots, so this returns to the
    // first style.
    m_factory->SetStyle(m_oldRoots.back().get());
    EXPECT_NE(m_factory->GetLayerById(5), nullptr);
    EXPECT_TRUE(m_factory->RemoveLayer(5));
    // The second removal finds neither the layer nor its entry and answers false.
    EXPECT_FALSE(m_factory->RemoveLayer(5));
    m_factory->SetStyle(m_oldRoots.back().get());
    EXPECT_EQ(m_factory->GetLayerById(5), nullptr);
}

// The factory's other pointers at a removed layer go with it.
TEST_F(LayerFactoryStyleTest, RemovedLayerLeavesNoPointerBehind)
{
    Entry(u"map", u"line", 1);
    Entry(u"elevation", u"elevation", 2);
    Entry(u"overlay", u"symbol", 3, 9);
    Apply();
    ASSERT_EQ(Layers().size(), 3u);
    ASSERT_TRUE(m_factory->Is3DMap());
    ASSERT_TRUE(m_factory->HasOverlayLayer(9));
    // Index 1 is the elevation layer and index 2 the overlay. They are removed one at a time to
    // show that each removal clears its own pointer and leaves the other's alone.
    EXPECT_TRUE(m_factory->RemoveLayer(1));
    EXPECT_EQ(CLayerFactoryProbe::ElevationLayer(*m_factory), nullptr);
    EXPECT_FALSE(m_factory->Is3DMap());
    EXPECT_TRUE(m_factory->HasOverlayLayer(9));
    EXPECT_TRUE(m_factory->RemoveLayer(2));
    EXPECT_FALSE(m_factory->HasOverlayLayer(9));
    EXPECT_EQ(Layers().size(), 1u);
}

// Tests of order and visibility on a list with known indices.
class LayerOrderTest : public LayerFactoryStyleTest {
protected:
    // Six line layers, creation indices 0 to 5, order values 10 to 15 (or as given).
    void MakeSix(const std::vector<unsigned>& orders = {10, 11, 12, 13, 14, 15})
    {
        // Neighbouring country entries do not merge, so the number of layers equals the number of
        // order values. With street they would all become one layer.
        for (unsigned order : orders)
            Entry(u"map", u"country", order);
        Apply();
        ASSERT_EQ(Layers().size(), orders.size());
    }
};

TEST_F(LayerOrderTest, MoveLayerPutsTheLayerBeforeTheOther)
{
    struct Case {
        unsigned long id, before;
        bool moved;
        std::vector<long> after;
    };
    // Moving 1 before 4 takes it out first, leaving 0, 2, 3, 4, 5, and then inserts it at 4's new
    // place. Moving a layer before itself succeeds without effect; an unknown id on either side
    // fails and moves nothing.
    const Case cases[] = {
        {5, 2, true, {0, 1, 5, 2, 3, 4}},
        {1, 4, true, {0, 2, 3, 1, 4, 5}},
        {3, 3, true, {0, 1, 2, 3, 4, 5}},
        {9, 2, false, {0, 1, 2, 3, 4, 5}},
        {2, 9, false, {0, 1, 2, 3, 4, 5}},
    };
    for (const Case& c : cases) {
        NewStyle();
        MakeSix();
        EXPECT_EQ(m_factory->MoveLayer(c.id, c.before), c.moved) << c.id << " " << c.before;
        EXPECT_EQ(Ids(), c.after) << c.id << " " << c.before;
        // Slots stay with their layers.
        for (auto& l : Layers())
            EXPECT_EQ(l->m_componentSlot, uint32(l->m_creationIndex));
    }
}

TEST_F(LayerOrderTest, HideLayerPrefersTheOrderValue)
{
    // The order values are picked to overlap the indices: 3, 0 and 1 are both, while 4 is an index
    // only.
    MakeSix({3, 0, 7, 8, 9, 1});
    // 3 is layer 0's order value and layer 3's creation index.
    EXPECT_TRUE(m_factory->HideLayer(true, 3));
    EXPECT_TRUE(Layers()[0]->m_bHidden);
    EXPECT_FALSE(Layers()[3]->m_bHidden);
    EXPECT_TRUE(m_factory->IsLayerHidden(3));
    // 4 is no order value: the creation index answers.
    EXPECT_TRUE(m_factory->HideLayer(true, 4));
    EXPECT_TRUE(Layers()[4]->m_bHidden);
    EXPECT_TRUE(m_factory->HideLayer(false, 3));
    EXPECT_FALSE(m_factory->IsLayerHidden(3));
    // 42 is neither an order value nor an index, so both calls answer false.
    EXPECT_FALSE(m_factory->HideLayer(true, 42));
    EXPECT_FALSE(m_factory->IsLayerHidden(42));
}

TEST_F(LayerOrderTest, LayerWithoutOrderValueIsFoundByIndexOnly)
{
    Entry(u"map", u"country", 0);
    // Written without Entry, which would store an order value. The child with key 1 is counted by
    // the next Entry, so that one becomes child 2.
    m_list->Child(1).String(40, u"country").String(39, u"map"); // no order value
    Entry(u"map", u"country", 7);
    Apply();
    ASSERT_EQ(Layers().size(), 3u);
    // 0 is layer 0's order value; layer 1 has none and is only reached by index 1.
    EXPECT_TRUE(m_factory->HideLayer(true, 1));
    EXPECT_TRUE(Layers()[1]->m_bHidden);
    pz::vector<unsigned long> ids;
    // The answer consists of order values, not indices: layer 1 has none and is left out, and
    // layer 2 appears as 7.
    EXPECT_TRUE(m_factory->GetLayersByType(u"country", ids));
    EXPECT_EQ(std::vector<unsigned long>(ids.begin(), ids.end()), (std::vector<unsigned long>{0, 7}));
}

TEST_F(LayerOrderTest, GetLayersByTypeAppendsPerContainer)
{
    Entry(u"map", u"street", 4);
    Entry(u"map", u"street", 5);
    Entry(u"map", u"line", 6);
    Apply();
    ASSERT_EQ(Layers().size(), 2u);
    // The list starts with a value in it to show that results are appended. The two streets merged
    // into one layer, yet each container contributes its order value, 4 and 5.
    pz::vector<unsigned long> ids;
    ids.push_back(99);
    EXPECT_TRUE(m_factory->GetLayersByType(u"street", ids));
    EXPECT_EQ(std::vector<unsigned long>(ids.begin(), ids.end()), (std::vector<unsigned long>{99, 4, 5}));
    pz::vector<unsigned long> none;
    // The type word is compared with case here, unlike the overlay types. A null word is refused,
    // and neither call touches the list.
    EXPECT_FALSE(m_factory->GetLayersByType(u"Street", none));
    EXPECT_FALSE(m_factory->GetLayersByType(nullptr, none));
    EXPECT_TRUE(none.empty());
    // This lookup goes by creation index: 1 is the line layer, whose order value is 6.
    EXPECT_EQ(m_factory->GetLayerById(1)->get(), Layers()[1].get());
    EXPECT_EQ(m_factory->GetLayerById(2), nullptr);
}

} // namespace CLayerFactoryStyle_test

namespace CLayerFactoryStyle_test {

// The terrain flags describe the current style only.
TEST_F(LayerFactoryStyleTest, ElevationFlagsFollowEachStyle)
{
    struct Case {
        bool satellite, elevation;
    };
    // The rows switch one flag at a time, and each flag is cleared after having been set, so a
    // value left from the previous style would be noticed.
    const Case cases[] = {{true, true}, {false, true}, {false, false}, {true, false}};
    for (const Case& c : cases) {
        NewStyle();
        // The elevation entry precedes the satellite one, so the elevation layer's m_bNonSatellite
        // must reflect the whole style and not just the entries before it.
        if (c.elevation)
            Entry(u"elevation", u"elevation", 1);
        if (c.satellite)
            Entry(u"satellite", u"raster", 2);
        Apply();
        SCOPED_TRACE(std::to_string(c.satellite) + std::to_string(c.elevation));
        EXPECT_EQ(m_factory->IsSatelliteMap(), c.satellite);
        EXPECT_EQ(m_factory->Is3DMap(), c.elevation);
        // Checks the factory's stored pointer too: in a style without elevation it must be null,
        // not the layer of the style before.
        EXPECT_EQ(CLayerFactoryProbe::ElevationLayer(*m_factory) != nullptr, c.elevation);
        if (c.elevation) {
            auto* elevation = dynamic_cast<CLayerElevation*>(CLayerFactoryProbe::ElevationLayer(*m_factory));
            ASSERT_NE(elevation, nullptr);
            EXPECT_EQ(elevation->m_bNonSatellite, !c.satellite);
        }
    }
}

} // namespace CLayerFactoryStyle_test
