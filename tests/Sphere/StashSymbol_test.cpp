// The symbol stash's answers to the overlay search: a new icon of the style's picture on every
// call, nothing without style, icon sub-style or bytes; the label expression from the layer's
// records or computed without storing, and empty beyond the records' levels.
#include <Sphere/Layers/LayerSymbol.h>

#include <Icon/IconImpl.h>
#include <Icon/IconUidUtils.h>
#include <Sphere/IconData.h>
#include <Sphere/SphereViewState.h>
#include <support/FakeRenderer.h>
#include <support/PlatformFixture.h>
#include <support/SymbolLayerSupport.h>
#include <gtest/gtest.h>

#include <memory>

namespace {
namespace StashSymbol_test {

// Drives a symbol layer's stash directly, with no rendering, by casting the layer's m_pStash to
// CStashSymbol. Picture bytes and style reach it by separate routes: m_icons holds the PNG and is
// read through the view's IconData, while the nodes in m_styles only name an icon by id. That lets
// a test take away one link at a time. The expression tests also read and write the layer's own
// records through GetLabelProperties, to tell a stored answer from a computed one.
constexpr unsigned int kIconId = 31;

class StashSymbolTest : public qortest::PlatformTest {
protected:
    void SetUp() override
    {
        qortest::PlatformTest::SetUp();
        m_view.reset(new CSphereDataCameraSpecific(nullptr, nullptr, nullptr));
        m_icons = pz::make_shared<qortest::BlobStyleNode>();
        m_icons->Child(kIconId);
        // Width and height differ, so that the size checks would notice them swapped.
        static_cast<qortest::BlobStyleNode&>(m_icons->Child(kIconId)).Binary(59, qortest::PngIconBytes(3, 2, 0xFF00FF00u));
        // IconData is handed a raw pointer, which takes no share in ownership; m_icons must keep
        // the nodes alive as long as the view may use them.
        m_view->GetIconDataContainer() = pz::make_shared<IconData>(m_icons.get());
    }
    void TearDown() override
    {
        // Users go before what they point at: the layer was built with raw pointers to the view
        // and to m_styles, and m_styles points at nodes owned by m_nodes. The platform goes last.
        m_layer.reset();
        m_view.reset();
        m_styles = pz::vector<IStyleContainer*>();
        m_nodes.clear();
        m_icons = pz::shared_ptr<qortest::BlobStyleNode>();
        qortest::PlatformTest::TearDown();
    }
    // A layer over one style, or none when style is false.
    CStashSymbol& MakeLayer(bool style, unsigned int iconId)
    {
        if (style) {
            m_nodes.push_back(pz::make_shared<qortest::StyleNode>());
            qortest::FillSymbolStyle(*m_nodes.back(), u"{name}", iconId);
            // The raw pointer stays valid when m_nodes grows, since only the shared pointers move,
            // not the nodes.
            m_styles.push_back(m_nodes.back().get());
        }
        // No style is passed as a null list, not as an empty one. The reset destroys the previous
        // layer, so a stash reference from an earlier call must not be used afterwards.
        m_layer.reset(new CLayerSymbol(nullptr, &m_renderer, m_view.get(), nullptr, nullptr, m_customization,
                                       m_collector, style ? &m_styles : nullptr));
        return static_cast<CStashSymbol&>(*m_layer->m_pStash);
    }

    qortest::FakeRenderer m_renderer;
    qortest::ProviderCustomization m_customization;
    pz::shared_ptr<ILabelCollector> m_collector;
    std::unique_ptr<CSphereDataCameraSpecific> m_view;
    pz::shared_ptr<qortest::BlobStyleNode> m_icons;
    std::vector<pz::shared_ptr<qortest::StyleNode>> m_nodes;
    pz::vector<IStyleContainer*> m_styles;
    std::unique_ptr<CLayerSymbol> m_layer;
};

TEST_F(StashSymbolTest, EveryCallMakesANewIconOfTheSamePicture)
{
    CStashSymbol& stash = MakeLayer(true, kIconId);
    // Both icons are held at once; had the first been freed, the second could reuse its address
    // and comparing pointers would prove nothing.
    const pz::shared_ptr<icon::CProtofileIcon> first = stash.GetItemStyleIcon(12);
    const pz::shared_ptr<icon::CProtofileIcon> second = stash.GetItemStyleIcon(12);
    ASSERT_TRUE(first);
    ASSERT_TRUE(second);
    EXPECT_NE(first.get(), second.get()) << "not cached";
    EXPECT_TRUE(first->IsValid());
    EXPECT_EQ(first->GetUid(), second->GetUid());
    // The uuid has the source in its top byte and the icon id in the low bits: 30 << 56 | 31 is
    // 0x1E0000000000001F.
    EXPECT_EQ(first->GetUuid(), second->GetUuid());
    // A style-embedded blob (source 30) under the style's icon id, in an icon of a view's style.
    EXPECT_EQ(uint64(30) << 56 | kIconId, first->GetUuid());
    // Unlike the uuid, the uid also depends on the number passed to GetItemStyleIcon, here 12.
    EXPECT_EQ(int(IconUidUtils::CreateIconUid(12, kIconId)), first->GetUid());
    EXPECT_EQ(3, first->GetSize().width);
    EXPECT_EQ(2, first->GetSize().height);
    EXPECT_EQ(first->GetSize().width, second->GetSize().width);
}

TEST_F(StashSymbolTest, NoStyleNoIconSubStyleOrNoBytesGiveNoIcon)
{
    EXPECT_FALSE(MakeLayer(false, 0).GetItemStyleIcon(5)) << "no style";
    EXPECT_FALSE(MakeLayer(true, 0).GetItemStyleIcon(5)) << "no icon sub-style";
    EXPECT_FALSE(MakeLayer(true, kIconId + 1).GetItemStyleIcon(5)) << "no bytes for the id";
    // GetIconDataContainer returns a reference, so this empties the view's own pointer. It stays
    // empty for the rest of the test, hence the last place.
    m_view->GetIconDataContainer() = pz::shared_ptr<IconData>();
    EXPECT_FALSE(MakeLayer(true, kIconId).GetItemStyleIcon(5)) << "no icon data in the view";
}

TEST_F(StashSymbolTest, IconIdZeroFetchesNoBytes)
{
    // Icon 0 has a picture, but a style whose stops give 0 names no icon.
    static_cast<qortest::BlobStyleNode&>(m_icons->Child(0)).Binary(59, qortest::PngIconBytes(2, 2, 0xFF0000FFu));
    // The node is built by hand because MakeLayer with id 0 gives a style without the icon
    // sub-style; here the sub-style exists and its value is 0.
    m_nodes.push_back(pz::make_shared<qortest::StyleNode>());
    m_nodes.back()->Child(20).Child(41).Child(42).Child(0).UInt32(56, 0);
    m_styles.push_back(m_nodes.back().get());
    m_layer.reset(new CLayerSymbol(nullptr, &m_renderer, m_view.get(), nullptr, nullptr, m_customization, m_collector,
                                   &m_styles));
    EXPECT_FALSE(static_cast<CStashSymbol&>(*m_layer->m_pStash).GetItemStyleIcon(5));
}

TEST_F(StashSymbolTest, ExpressionComesFromTheRecordsOrIsComputedWithoutStoring)
{
    CStashSymbol& stash = MakeLayer(true, 0);
    IStyleContainer* style = m_styles[0];
    // The reference matters: the writes to level 10 below must reach the layer's own record, not a
    // copy.
    auto& levels = m_layer->GetLabelProperties()[style];
    ASSERT_EQ(18u, levels.size());

    EXPECT_EQ(0, stash.GetItemStringExpresion(9).Compare(u"{name}")) << "uncomputed: from the style";
    EXPECT_FALSE(levels[9].first) << "the entry stays uncomputed";
    EXPECT_TRUE(levels[9].second.m_defaultText.IsEmpty());

    levels[10].first = true;
    // The text differs from the style's {name}, so the answer shows which source was used.
    levels[10].second.m_defaultText = pz::StringW(u"{ref}");
    EXPECT_EQ(0, stash.GetItemStringExpresion(10).Compare(u"{ref}")) << "computed: the record's";
}

TEST_F(StashSymbolTest, ExpressionIsEmptyBeyondTheLevelsOrWithoutStyle)
{
    EXPECT_TRUE(MakeLayer(false, 0).GetItemStringExpresion(3).IsEmpty());
    CStashSymbol& stash = MakeLayer(true, 0);
    // Level 17 is the last of the 18 records, so 18 below is the first one past the end.
    // 0xFFFFFFFF would be -1 in a signed comparison and slip under the bound.
    EXPECT_FALSE(stash.GetItemStringExpresion(17).IsEmpty());
    // The overlay provider asks at its deepest tile level, up to 255.
    for (uint32 zoom : {18u, 19u, 255u, 0xFFFFFFFFu})
        EXPECT_TRUE(stash.GetItemStringExpresion(zoom).IsEmpty()) << zoom;
}

} // namespace StashSymbol_test
} // namespace
