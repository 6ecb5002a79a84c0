/*
 * Builds overlay tiles in memory through the payload writer and checks what an overlay item says
 * about its feature: directions, preview parameters, preview document and URL, name, position and
 * selection. The fixture writes an overlay info into the cache, makes provider and manager from
 * it, then turns key and value pairs into features whose items look their texts up through tile,
 * provider and manager. Several answers land in buffers of the manager that its items share, so a
 * later call overwrites an earlier one. Tests that copy items through the SDK run their bodies
 * with a substitute SDK installed globally.
 */
#include <API/Landmark.h>
#include <DataProvider/OverlayTile.h>
#include <Engine/ApiImpl/CString.h>
#include <Engine/ApiImpl/ParametersImpl.h>
#include <Engine/ApiImpl/LandmarkImpl.h>
#include <Engine/ApiImpl/ListImpl.h>
#include <Engine/ApiImpl/TrafficEventImpl.h>
#include <Engine/MapOverlay/OverlayItem.h>
#include <Engine/MapOverlay/OverlaySelection.h>
#include <Engine/MapOverlay/SphereOverlaysMgr.h>
#include <PayloadWriter/OverlayTileWriter.h>
#include <Platform/IO/MemStream.h>
#include <QTreeTools/QTreeDef.h>

#include "support/FakeSdk.h"
#include "support/SphereOverlaysMgrTestSupport.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

namespace {
namespace SphereOverlayItem_test {

using qortest::OverlayUtf8;
using TItemData = CSphereOverlaysMgr::TItemData;

constexpr dp::TTileId kTile = 0x80;
// Wider than 32 bits on purpose of the checks: the "id" parameter must carry the full value, while
// the int from GetUid keeps just the low half, 0x23456789.
constexpr uint64 kFeatureId = 0x123456789ull;
// PreviewUrlGetsTheBase64TextAsItIs follows each placeholder: the provider id becomes 6, the
// parameter id the info's uid, the description the encoded preview document and the width that of
// kSize.
const char kPreview[] = "https://p/%%XQ_PROVIDER_ID%%/%%XQ_PARAM_ID%%?d=%%XQ_DESCRIPTION%%&w=%%XQ_WINDOW_WIDTH%%";
// The template asks for the width alone, so 320 shows up in the URL and 200 does not.
const qor::SizeType<int> kSize{320, 200};

// The key placeholder, key text (its translation) and value text of one pair.
struct TPair {
    // A key starting with "eStr" is looked up among the info's translations; another key, such as
    // "name", serves as its own display name.
    std::string placeholder;
    std::string value;
};

// A manager whose overlay has extended data; records the entity it was asked for.
class ExtendedMgr : public CSphereOverlaysMgr {
public:
    bool HasPreviewExtendedData() const override { return true; }
    int GetPreviewExtendedData(int64 entity, qor::IList<qor::IParameter>&, qor::Listener<qor::IProgressListener>) const override
    {
        asked = entity;
        // Differs from the -4 an item gives by itself, so a 7 seen by the caller must have come
        // from here.
        return 7;
    }
    // Mutable because the overridden query is const; -1 means that nothing was asked yet.
    mutable int64 asked = -1;
};

// The features of one overlay (its info: placeholders starting "eStr", "eStrBothWays" translated,
// priority 9, a preview template) and the manager over them.
class SphereOverlayItemTest : public qortest::spheremgr::SphereOverlaysMgrTest {
protected:
    void SetUp() override
    {
        // The info bytes must be in the cache before ProviderOf makes the overlay, and the manager
        // is then produced from that provider.
        SphereOverlaysMgrTest::SetUp();
        qortest::OverlayInfoContent content;
        content.placeholder = "eStr";
        content.placeholders = {"eStrBothWays", "eStrTowards", "eStrDrivingDirection"};
        // The texts match the placeholders by position: the second placeholder, eStrTowards, reads
        // "Towards" in this language.
        content.languages = {{"eng", {"Both ways", "Towards", "Direction"}}};
        content.priority = 9;
        content.previewUrl = kPreview;
        m_pCache->customInfo = qortest::OverlayInfoBytes(content);
        m_pOverlay = ProviderOf(2);
        ASSERT_TRUE(m_pOverlay);
        m_pManager = CSphereOverlaysMgr::Produce(m_pOverlay);
        ASSERT_TRUE(m_pManager);
    }
    void TearDown() override
    {
        // The tiles go before the provider that created them, and the base class tears down last,
        // since its state served them all.
        m_Tiles.clear();
        m_pOverlay.reset();
        m_pSdk.reset();
        SphereOverlaysMgrTest::TearDown();
    }
    // One point feature with the pairs, in a tile of its own that the fixture keeps.
    pz::shared_ptr<TItemData> Feature(const std::vector<TPair>& pairs, uint64 id = kFeatureId)
    {
        // The tile has to stay in m_Tiles for as long as the item is asked for its pairs: once the
        // tile is gone, GetPreviewData answers -39. A tile without features gives a null pointer
        // here.
        const auto& items = FeatureTile(pairs, {id}).GetSerialFeats();
        return items.empty() ? pz::shared_ptr<TItemData>() : items[0];
    }
    // A tile of point features with these ids and the same pairs, kept by the fixture.
    dp::COverlayTile& FeatureTile(const std::vector<TPair>& pairs, const std::vector<uint64>& ids)
    {
        // Keys and values alternate, so pair i has its key at offsets[2 * i] and its value at
        // offsets[2 * i + 1]. With {"name", "Main St"} and {"pop", "1200"}, "pop" is text 2 and
        // "1200" is text 3.
        std::vector<std::string> texts;
        for (const TPair& p : pairs) {
            texts.push_back(p.placeholder);
            texts.push_back(p.value);
        }
        std::vector<uint64_t> offsets;
        payloadwriter::OverlayTileInfo info;
        info.strings = payloadwriter::WriteOverlayStringBlock(texts, &offsets);
        const std::string infoBytes = payloadwriter::WriteOverlayTileInfo(info);
        pz::Envelope<int> envelope;
        qttools::CQTOps::m_QTDefs.GetTileEnvelope64_Shifted(kTile, envelope);
        tb::TSerialFeat feat;
        tb::TSerialPoint point;
        point.m_x = 1000;
        point.m_y = -2000;
        feat.m_points.push_back(point);
        for (size_t i = 0; i < pairs.size(); ++i) {
            feat.m_keyIdxs.push_back(uint32(offsets[2 * i]));
            feat.m_valueIdxs.push_back(uint32(offsets[2 * i + 1]));
        }
        // The returned reference is to the tile itself and not to the slot of the vector, so it
        // stays valid when later calls make m_Tiles grow; clearing m_Tiles ends it.
        m_Tiles.push_back(m_pOverlay->CreateTile(kTile));
        auto& tile = *dynamic_cast<dp::COverlayTile*>(m_Tiles.back().get());
        pz::BinMem stream;
        stream.Write(infoBytes.data(), infoBytes.size());
        // The string block is loaded ahead of the features, because their key and value indexes
        // are offsets into it.
        tile.GetTileInfo(stream);
        pz::vector<tb::TSerialFeat> feats;
        // One feature record is reused and just its id changes, so the features of a tile share
        // point and pairs and come in the order of the ids.
        for (const uint64 id : ids) {
            feat.m_id = id;
            feats.push_back(feat);
        }
        tile.GetFeatures(kTile, feats);
        return tile;
    }
    pz::shared_ptr<CSphereOverlaysMgr::COverlaySymbol> Item(const pz::shared_ptr<TItemData>& data)
    {
        // The symbol does not keep the manager alive: a test that resets m_pManager sees the item
        // lose the answers that need it. It is made by make_shared because ApiItemOf and
        // AddIconToSelection turn down a symbol without a shared owner.
        return pz::make_shared<CSphereOverlaysMgr::COverlaySymbol>(m_pManager, data);
    }

public:
    // Bodies run with an SDK that copies overlay items.
    void DrawnSymbolItems();
    // Both bodies are public because the test classes derive from this fixture and form the
    // pointer as &SphereOverlayItemTest::name, which C++ refuses for a protected member named
    // through the base.
    void SelectedSymbolItems();

protected:
    static std::string Text(const qor::IString& text) { return OverlayUtf8(text.GetData()); }
    static std::string Document(const CSphereOverlaysMgr::COnlineOverlayItem& item)
    {
        qorImpl::CString out;
        // The check is not fatal, so after a failure the caller still gets whatever text is there.
        EXPECT_EQ(item.GetPreviewData(out, qor::EPreviewDataType(0)), 0);
        return Text(out);
    }

    // The parameter lists copy their items through the SDK.
    std::unique_ptr<qortest::ScopedFakeSdk> m_pSdk = std::make_unique<qortest::ScopedFakeSdk>();
    pz::shared_ptr<dp::COverlayDataProvider> m_pOverlay;
    // Owns the tiles made by FeatureTile; clearing it is how a test takes the tile data away from
    // an item.
    std::vector<dp::TTilePtr> m_Tiles;
};

TEST_F(SphereOverlayItemTest, DirectionsFromTowardsAndBothWays)
{
    struct TCase {
        std::vector<TPair> pairs;
        uint32 count;
        float first, second;
    };
    // A "both ways" value adds the opposite angle, kept below 360: 10 gives 190, and 200 gives
    // 380, which wraps to 20. It is recognised as the translated text as well as by its
    // placeholder, while "One way" leaves a single angle.
    const TCase cases[] = {
        {{{"eStrTowards", "10"}}, 1, 10, 0},
        {{{"eStrTowards", "10"}, {"eStrDrivingDirection", "Both ways"}}, 2, 10, 190},
        {{{"eStrTowards", "200"}, {"eStrDrivingDirection", "eStrBothWays"}}, 2, 200, 20},
        {{{"eStrTowards", "200"}, {"eStrDrivingDirection", "One way"}}, 1, 200, 0},
    };
    for (const TCase& c : cases) {
        const auto item = Item(Feature(c.pairs));
        // The pointer leads into the manager's one directions buffer, which the next case fills
        // again, so it is read within its own round.
        const TOverlayDirections* directions = item->GetDirections();
        ASSERT_NE(directions, nullptr);
        EXPECT_EQ(directions, &m_pManager->m_itemDirections) << "the manager's buffer";
        EXPECT_EQ(directions->count, c.count) << c.pairs.back().value;
        EXPECT_FLOAT_EQ(directions->angle[0], c.first);
        // With a count of 1 the second angle is not looked at, so the 0 in those cases is a
        // filler.
        if (c.count == 2) {
            EXPECT_FLOAT_EQ(directions->angle[1], c.second);
        }
    }
    EXPECT_EQ(Item(Feature({{"eStrDrivingDirection", "Both ways"}}))->GetDirections(), nullptr) << "no towards pair";
}

TEST_F(SphereOverlayItemTest, PreviewParametersAreTypedByTheirText)
{
    // Each value text probes one edge of the number detection: a bare sign, a leading plus, an
    // exponent and an empty text.
    const auto item = Item(Feature({{"name", "Main St"},
                                    {"pop", "1200"},
                                    {"area", "12.5"},
                                    {"low", "-3"},
                                    {"sign", "+"},
                                    {"plus", "+5"},
                                    {"exp", "1e5"},
                                    {"empty", ""}}));
    qorImpl::TParameterList list;
    ASSERT_EQ(item->GetPreviewData(list), 0);
    struct TExpected {
        const char* key;
        qor::EValueType type;
        const char* text;
    };
    // The feature's own id comes first, then the pairs in their order. A lone "+" already counts
    // as an integer, but the exponent form "1e5" stays a string. Eight pairs less the empty one,
    // plus the id, make eight entries.
    const TExpected expected[] = {
        {"id", qor::EValueType::V_LargeInteger, ""},    {"name", qor::EValueType::V_String, "Main St"},
        {"pop", qor::EValueType::V_LargeInteger, ""},   {"area", qor::EValueType::V_Real, ""},
        {"low", qor::EValueType::V_LargeInteger, ""},   {"sign", qor::EValueType::V_LargeInteger, ""},
        {"plus", qor::EValueType::V_LargeInteger, ""},
        {"exp", qor::EValueType::V_String, "1e5"},
    };
    // The tile data reports an empty value text as missing: its pair is skipped.
    ASSERT_EQ(list.GetCount(), int(std::size(expected)));
    for (size_t i = 0; i < std::size(expected); ++i) {
        const qor::IParameter& p = *list.GetItem(int(i));
        EXPECT_EQ(Text(p.GetKey()), expected[i].key);
        EXPECT_EQ(p.GetType(), expected[i].type) << expected[i].key;
        if (expected[i].type == qor::EValueType::V_String) {
            qorImpl::CString value;
            p.GetValueAsString(value);
            EXPECT_EQ(Text(value), expected[i].text);
        }
    }
    // The id takes index 0, so pair i of the feature is item i + 1 as long as no skipped pair
    // comes before it.
    EXPECT_EQ(list.GetItem(0)->GetValueAsLargeInteger(), int64(kFeatureId));
    EXPECT_EQ(Text(list.GetItem(1)->GetName()), "name");
    EXPECT_EQ(list.GetItem(2)->GetValueAsLargeInteger(), 1200);
    EXPECT_DOUBLE_EQ(list.GetItem(3)->GetValueAsReal(), 12.5);
    EXPECT_EQ(list.GetItem(4)->GetValueAsLargeInteger(), -3);
    // The lone "+" is typed as an integer although it has no digits, and its value is 0.
    EXPECT_EQ(list.GetItem(5)->GetValueAsLargeInteger(), 0);
    EXPECT_EQ(list.GetItem(6)->GetValueAsLargeInteger(), 5) << "a leading plus";
}

TEST_F(SphereOverlayItemTest, PreviewDocumentKeepsMemberOrderAndTextValues)
{
    const auto item = Item(Feature({{"name", "Main St"}, {"pop", "1200"}}));
    // Unlike the parameter list, the document keeps each value as text: "1200" stays quoted. Only
    // the feature's id is a number, 0x123456789 written in decimal.
    EXPECT_EQ(Document(*item), R"({"parameters":{"id":4886718345,"keyvals":[)"
                               R"({"key":"name","name":"name","value":"Main St"},)"
                               R"({"key":"pop","name":"pop","value":"1200"}]}})");
    qorImpl::CString out;
    // Type 1 is refused with -15, where type 0 gives the document.
    EXPECT_EQ(item->GetPreviewData(out, qor::EPreviewDataType(1)), -15);
}

TEST_F(SphereOverlayItemTest, TranslatedKeysNameTheirPairs)
{
    const auto item = Item(Feature({{"eStrTowards", "10"}}));
    qorImpl::TParameterList list;
    ASSERT_EQ(item->GetPreviewData(list), 0);
    ASSERT_EQ(list.GetCount(), 2);
    // The key stays the untranslated placeholder, so a caller can match on it whatever the
    // language; only the name is translated.
    EXPECT_EQ(Text(list.GetItem(1)->GetKey()), "eStrTowards");
    EXPECT_EQ(Text(list.GetItem(1)->GetName()), "Towards");
    EXPECT_NE(Document(*item).find(R"({"key":"eStrTowards","name":"Towards","value":"10"})"), std::string::npos);
}

TEST_F(SphereOverlayItemTest, PreviewDataNeedsTheTileDataAndTheProvider)
{
    // The round that drops the provider must be the last, since Feature needs m_pOverlay to create
    // its tile.
    for (bool dropTile : {true, false}) {
        const auto item = Item(Feature({{"name", "Main St"}}));
        if (dropTile) {
            m_Tiles.clear();
        } else {
            // Letting go of the manager alone would not do: WithoutManagerBufferAnswersAreEmpty
            // still gets 0 from GetPreviewData after that. The provider itself has to be gone for
            // -39.
            m_pManager.reset();
            m_pOverlay.reset();
            m_pProvider.reset();
            m_pController.reset();
        }
        qorImpl::TParameterList list;
        // Filled beforehand to show that a failed call leaves the caller's text alone.
        qorImpl::CString out(u"kept", -1);
        EXPECT_EQ(item->GetPreviewData(list), -39) << dropTile;
        EXPECT_EQ(item->GetPreviewData(out, qor::EPreviewDataType(0)), -39) << dropTile;
        EXPECT_EQ(list.GetCount(), 0);
        EXPECT_EQ(Text(out), "kept");
        if (!dropTile)
            break;
    }
}

TEST_F(SphereOverlayItemTest, ExtendedDataAsksForTheLastId)
{
    auto extended = pz::make_shared<ExtendedMgr>();
    struct TCase {
        std::vector<TPair> pairs;
        int64 entity;
    };
    // The feature's id is listed first and a pair named "id" after it, so the last one wins: 77
    // where the pair exists, otherwise the feature's own id.
    const TCase cases[] = {
        {{{"name", "Main St"}}, int64(kFeatureId)},
        {{{"id", "77"}, {"name", "Main St"}}, 77},
    };
    for (const TCase& c : cases) {
        CSphereOverlaysMgr::COverlaySymbol item(extended, Feature(c.pairs));
        qorImpl::TParameterList out;
        EXPECT_TRUE(item.HasPreviewExtendedData());
        EXPECT_EQ(item.GetPreviewExtendedData(out, qor::Listener<qor::IProgressListener>()), 7) << "the manager's answer";
        EXPECT_EQ(extended->asked, c.entity);
    }
    // Two "id" entries: the feature's first.
    qorImpl::TParameterList list;
    ASSERT_EQ(Item(Feature({{"id", "77"}}))->GetPreviewData(list), 0);
    ASSERT_EQ(list.GetCount(), 2);
    EXPECT_EQ(list.GetItem(0)->GetValueAsLargeInteger(), int64(kFeatureId));
    EXPECT_EQ(list.GetItem(1)->GetValueAsLargeInteger(), 77);

    const auto plain = Item(Feature({{"name", "Main St"}}));
    qorImpl::TParameterList out;
    EXPECT_FALSE(plain->HasPreviewExtendedData());
    EXPECT_EQ(plain->GetPreviewExtendedData(out, qor::Listener<qor::IProgressListener>()), -4) << "no extended data";
    // An item may be built with a null manager; it then answers like one whose manager has no
    // extended data.
    CSphereOverlaysMgr::COverlaySymbol orphan(pz::shared_ptr<IOverlayManagerBase>(), Feature({{"name", "Main St"}}));
    EXPECT_FALSE(orphan.HasPreviewExtendedData());
    EXPECT_EQ(orphan.GetPreviewExtendedData(out, qor::Listener<qor::IProgressListener>()), -4) << "no manager";
}

TEST_F(SphereOverlayItemTest, PreviewUrlGetsTheBase64TextAsItIs)
{
    const auto item = Item(Feature({{"name", "Main St"}, {"pop", "1200"}}));
    auto* description = dynamic_cast<CSphereOverlaysMgr::CSphereOverlayInfo*>(m_pManager->m_info);
    ASSERT_NE(description, nullptr);
    // Holding the old template keeps its address from being used again, so the comparison below
    // really tells two objects apart.
    const pz::shared_ptr<CUrlTemplate> before = description->m_urlTemplate;
    const std::string url = pz::StringA(item->GetPreviewUrl(kSize)).GetPtr();
    EXPECT_NE(description->m_urlTemplate, before) << "a new template per call";
    // The head is compared by an assertion, because the later cuts of the URL rely on its length.
    const std::string head = "https://p/6/" + std::to_string(description->GetUid()) + "?d=";
    ASSERT_EQ(url.substr(0, head.size()), head);
    // "&w=320" is six characters long, the same 6 that the next cut takes off the end.
    EXPECT_EQ(url.substr(url.size() - 6), "&w=320");
    pz::StringA unescaped;
    // What lies between head and tail is the description: URL decoding comes first, then base64,
    // and the bytes must equal the preview document.
    ASSERT_TRUE(pz::StringA::UrlDecode(pz::StringA(url.substr(head.size(), url.size() - head.size() - 6).c_str()), unescaped));
    pz::BinMem decoded;
    ASSERT_TRUE(decoded.FromBase64(unescaped));
    EXPECT_EQ(std::string(reinterpret_cast<const char*>(decoded.GetBuffer()), size_t(decoded.GetSize())), Document(*item));
    EXPECT_EQ(OverlayUtf8(m_pManager->m_itemName.GetData()), url) << "the manager's name buffer";
}

TEST_F(SphereOverlayItemTest, PreviewUrlIsEmptyWithoutATemplate)
{
    auto* description = dynamic_cast<CSphereOverlaysMgr::CSphereOverlayInfo*>(m_pManager->m_info);
    ASSERT_NE(description, nullptr);
    // An overlay whose info has no preview template.
    m_pCache->customInfo = qortest::OverlayInfoBytes(qortest::OverlayInfoContent());
    // Made after the cache content was replaced, so this overlay has no template while the
    // fixture's overlay 2 was made with one.
    const pz::shared_ptr<dp::COverlayDataProvider> bare = ProviderOf(3);
    ASSERT_TRUE(bare);
    const pz::shared_ptr<CSphereOverlaysMgr> manager = CSphereOverlaysMgr::Produce(bare);
    ASSERT_TRUE(manager);
    // The feature still comes from overlay 2, whose info has a template, so the empty URL shows
    // that the item goes by its manager's info.
    CSphereOverlaysMgr::COverlaySymbol item(manager, Feature({{"name", "Main St"}}));
    EXPECT_TRUE(item.GetPreviewUrl(kSize).IsEmpty());
    CSphereOverlaysMgr::COverlaySymbol orphan(pz::shared_ptr<IOverlayManagerBase>(), Feature({{"name", "Main St"}}));
    EXPECT_TRUE(orphan.GetPreviewUrl(kSize).IsEmpty());
}

TEST_F(SphereOverlayItemTest, ItemAnswersFromItsFeature)
{
    const pz::shared_ptr<TItemData> data = Feature({{"name", "Main St"}});
    const auto item = Item(data);
    // The conversion to int drops the upper bits: 0x123456789 becomes 0x23456789, which is
    // 591751049.
    EXPECT_EQ(item->GetUid(), int(kFeatureId));
    EXPECT_EQ(item->GetImpactRadius(), 0u);
    EXPECT_TRUE(item->IsAlarming());
    // The 9 is the priority set in the overlay info; without a manager the item answers 0.
    EXPECT_EQ(item->GetPriority(), 9);
    EXPECT_EQ(item->GetCategoryId(), 0);
    EXPECT_EQ(item->GetAlarmFOV(false), 45u);
    EXPECT_EQ(item->GetPos(), data->GetCentreCoord());
    EXPECT_TRUE(item->IsSelectable());
    const qorImpl::CCoordinates expected(data->GetCentreCoord(), 0.0);
    const qorImpl::CCoordinates position = item->GetPosition();
    EXPECT_DOUBLE_EQ(position.GetLatitude(), expected.GetLatitude());
    EXPECT_DOUBLE_EQ(position.GetLongitude(), expected.GetLongitude());
    // The position is also left in the manager's buffer, which the next item to be asked
    // overwrites.
    EXPECT_DOUBLE_EQ(m_pManager->m_itemPosition.GetLatitude(), expected.GetLatitude());
}

// One result buffer per overlay: the second call overwrites the first item's name.
TEST_F(SphereOverlayItemTest, GetNameOfTwoItemsLeavesTheSecondNameInTheBuffer)
{
    const pz::shared_ptr<TItemData> first = Feature({{"name", "Main St"}});
    const pz::shared_ptr<TItemData> second = Feature({{"name", "High St"}}, 2);
    // The label rule fetches the value stored under "name"; GetName returns the text that this
    // produced.
    first->UpdateLabelText(pz::StringW(u"{\"get_v\":\"name\"}"));
    second->UpdateLabelText(pz::StringW(u"{\"get_v\":\"name\"}"));
    EXPECT_EQ(OverlayUtf8(Item(first)->GetName().GetPtr()), "Main St");
    EXPECT_EQ(OverlayUtf8(Item(second)->GetName().GetPtr()), "High St");
    EXPECT_EQ(OverlayUtf8(m_pManager->m_itemName.GetData()), "High St");
}

TEST_F(SphereOverlayItemTest, WithoutManagerBufferAnswersAreEmpty)
{
    const pz::shared_ptr<TItemData> data = Feature({{"eStrTowards", "10"}});
    const auto item = Item(data);
    // The provider and the tile stay, so only answers that go through the manager are lost; the id
    // and the preview parameters are still there.
    m_pManager.reset();
    EXPECT_TRUE(item->GetName().IsEmpty());
    EXPECT_EQ(item->GetDirections(), nullptr);
    EXPECT_TRUE(item->GetPreviewUrl(kSize).IsEmpty());
    EXPECT_EQ(item->GetPriority(), 0);
    // The largest 32-bit int stands in the latitude when there is no manager to give a position,
    // so the value is no real place.
    EXPECT_DOUBLE_EQ(item->GetPosition().GetLatitude(), 2147483647.0);
    EXPECT_EQ(item->GetUid(), int(kFeatureId)) << "the feature still answers";
    qorImpl::TParameterList list;
    EXPECT_EQ(item->GetPreviewData(list), 0);
    // With no manager there is nothing to cancel; the call just has to return.
    item->CancelGetPreviewExtendedData(qor::Listener<qor::IProgressListener>());
}

TEST_F(SphereOverlayItemTest, ListenerMakesItemsOfEveryGeometry)
{
    auto* listener = m_pManager->m_providerListener;
    ASSERT_NE(listener, nullptr);
    const pz::shared_ptr<TItemData> data = Feature({{"name", "Main St"}});
    const auto symbol = listener->CreateSymbol(data);
    const auto line = listener->CreatePolyline(data);
    const auto area = listener->CreatePolygon(data);
    ASSERT_TRUE(symbol && line && area);
    // The three results have different types, so they are brought to their common base first and
    // then cast across to the item interface.
    for (const dp::ITileObject* object : {static_cast<const dp::ITileObject*>(symbol.get()),
                                          static_cast<const dp::ITileObject*>(line.get()),
                                          static_cast<const dp::ITileObject*>(area.get())}) {
        const auto* item = dynamic_cast<const CSphereOverlaysMgr::COnlineOverlayItem*>(object);
        ASSERT_NE(item, nullptr);
        EXPECT_EQ(item->GetUid(), int(kFeatureId));
        EXPECT_EQ(item->GetPriority(), 9) << "the item reaches its manager";
    }
    // The feature has a single point, which gives the line one vertex and the area no triangle
    // indexes.
    EXPECT_EQ(line->GetVerticesCount(), 1u);
    EXPECT_EQ(area->GetIndexesCount(), 0u);
}

// The SDK's overlay items, which the common fake does not make.
class OverlayItemSdk : public qortest::FakeSdk {
public:
    using qortest::FakeSdk::Produce;
    // The using declaration above keeps the base's other Produce overloads visible, which this
    // override would otherwise hide.
    int Produce(qor::IOverlayItem*& out) override
    {
        out = new qorImpl::COverlayItem();
        return 0;
    }
    // Runs the fixture's body with this SDK making the items' copies.
    static void Around(SphereOverlayItemTest& test, void (SphereOverlayItemTest::*body)())
    {
        OverlayItemSdk sdk;
        qor::ISdk* const common = qor::SDKPtr;
        // The SDK is reached through a global pointer, so this swap affects everything the body
        // calls. A fatal assertion in the body returns only from the body, and the lines below
        // still restore the pointer.
        qor::SDKPtr = &sdk;
        (test.*body)();
        // By now the body's local lists and items are destroyed. The cleanups must run while this
        // SDK is still installed and before it goes out of scope.
        sdk.RunCleanups();
        qor::SDKPtr = common;
    }
};

// What the application's drawing hook is handed: an item over the drawn symbol itself.
TEST_F(SphereOverlayItemTest, DrawnSymbolBecomesTheApplicationsItem)
{
    OverlayItemSdk::Around(*this, &SphereOverlayItemTest::DrawnSymbolItems);
}

void SphereOverlayItemTest::DrawnSymbolItems()
{
    const pz::shared_ptr<TItemData> data = Feature({{"name", "Main St"}});
    const auto symbol = m_pManager->m_providerListener->CreateSymbol(data);
    ASSERT_TRUE(symbol);
    // The symbol was made by the listener and has a shared owner, which the application's item
    // needs in order to share it.
    const qor::OverlayItem item = CSphereOverlaysMgr::COverlayDataProviderListener::ApiItemOf(*symbol);
    ASSERT_FALSE(item.isDefault());
    EXPECT_EQ(item->GetUid(), int(kFeatureId));
    qorImpl::TParameterList list;
    EXPECT_EQ(item->GetPreviewData(list), 0) << "the item answers through the symbol";
    EXPECT_EQ(list.GetCount(), 2);

    // A symbol no shared owner holds, and a drawn object of another kind, give the default item.
    const CSphereOverlaysMgr::COverlaySymbol unowned(m_pManager, data);
    EXPECT_TRUE(CSphereOverlaysMgr::COverlayDataProviderListener::ApiItemOf(unowned).isDefault());
    const auto line = m_pManager->m_providerListener->CreatePolyline(data);
    EXPECT_TRUE(CSphereOverlaysMgr::COverlayDataProviderListener::ApiItemOf(*line).isDefault());
}

// A loaded tile's icons are its provider tile's symbols, in their order.
TEST_F(SphereOverlayItemTest, LoadedTileYieldsItsSymbolsInOrder)
{
    // The ids are out of numeric order, so sorted output would be noticed.
    dp::COverlayTile& provided = FeatureTile({{"name", "Main St"}}, {3, 1, 2});
    CSphereOverlayItemTile tile(kTile, m_pManager);
    // The overlay's tile is put into its loaded state by hand, with the provider tile attached, so
    // LoadTileData has symbols to hand out at once.
    tile.m_dpTile = m_Tiles.back();
    ASSERT_EQ(&provided, tile.m_dpTile.get());
    tile.m_loaded = true;
    TOverlayGeometryList geometries;
    TOverlayItemIconList icons;
    EXPECT_TRUE(m_pManager->LoadTileData(geometries, icons, &tile, true));
    std::vector<int> uids;
    for (const auto& icon : icons)
        uids.push_back(icon->GetUid());
    EXPECT_EQ(uids, (std::vector<int>{3, 1, 2}));
    // Point features become icons and add nothing to the geometries.
    EXPECT_TRUE(geometries.empty());
}

// The map selection's overlay item list.
class ItemSelection : public IOverlaySelection {
public:
    qor::IList<qor::IOverlayItem>& GetOverlayItemList() override { return items; }
    qor::IList<qor::ITrafficEvent>& GetTrafficList() override { return traffic; }
    qor::IList<qor::ILandmark>& GetLmkList() override { return landmarks; }
    // The symbols behind the listed items, in list order.
    std::vector<const IOverlayIcon*> Icons() const
    {
        std::vector<const IOverlayIcon*> icons;
        for (int i = 0; i < items.GetCount(); ++i) {
            // An item of another class gives a null entry instead of being left out, so positions
            // still match the list.
            const auto* item = dynamic_cast<const qorImpl::COverlayItem*>(items.GetItem(i));
            icons.push_back(item ? item->GetOverlayIcon().get() : nullptr);
        }
        return icons;
    }
    qorImpl::CObjListImpl<qor::IOverlayItem, qorImpl::COverlayItem, qor::OverlayItem> items;
    qorImpl::CObjListImpl<qor::ITrafficEvent, qorImpl::CTrafficEvent, qor::TrafficEvent> traffic;
    qorImpl::CObjListImpl<qor::ILandmark, qorImpl::CLandmark, qor::Landmark> landmarks;
};

// Symbols as the provider has the listener make them, selected on overlay 2.
TEST_F(SphereOverlayItemTest, SelectedSymbolsBecomeItemsAtTheAskedEnd)
{
    OverlayItemSdk::Around(*this, &SphereOverlayItemTest::SelectedSymbolItems);
}

void SphereOverlayItemTest::SelectedSymbolItems()
{
    CSphereOverlaysMgr::COverlayDataProviderListener& listener = *m_pManager->m_providerListener;
    const auto first = listener.CreateSymbol(Feature({{"name", "Main St"}}, 1));
    const auto second = listener.CreateSymbol(Feature({{"name", "High St"}}, 2));
    const auto third = listener.CreateSymbol(Feature({{"name", "Mill Ln"}}, 3));
    // Goes through COverlaySymbol because the icon interface is another base of the same object,
    // whose address may differ from the symbol's; the selection is compared by icon pointers.
    const auto icon = [](const pz::shared_ptr<dp::CSymbolDataProvider::CSymbolTile::CSymbol>& symbol) {
        return static_cast<const IOverlayIcon*>(dynamic_cast<const CSphereOverlaysMgr::COverlaySymbol*>(symbol.get()));
    };
    ItemSelection selection;
    // The flag chooses the end: false appends and true puts in front. The list grows from first,
    // to second and first, to second, first and third. The last two arguments are the source and
    // the overlay, here 6 and 2.
    EXPECT_TRUE(m_pManager->AddIconToSelection(selection, first.get(), false, 6, 2));
    EXPECT_TRUE(m_pManager->AddIconToSelection(selection, second.get(), true, 6, 2));
    EXPECT_TRUE(m_pManager->AddIconToSelection(selection, third.get(), false, 6, 2));
    EXPECT_EQ(selection.Icons(), (std::vector<const IOverlayIcon*>{icon(second), icon(first), icon(third)}));
}

TEST_F(SphereOverlayItemTest, SelectionRefusesObjectsOfOtherSourcesAndOverlays)
{
    const auto symbol = m_pManager->m_providerListener->CreateSymbol(Feature({{"name", "Main St"}}));
    // A symbol that no shared owner holds cannot be shared by an item.
    CSphereOverlaysMgr::COverlaySymbol loose{m_pManager, Feature({{"name", "High St"}}, 2)};
    // Each row departs in one respect from the accepted call, a shared symbol with source 6 and
    // overlay 2, so each refusal has a single cause.
    const struct {
        const char* what;
        const dp::ITileObject* object;
        uint32 source, param;
    } refused[] = {
        {"another source", symbol.get(), 8, 2},
        {"another overlay", symbol.get(), 6, 1},
        {"no object", nullptr, 6, 2},
        {"a symbol without shared owner", &loose, 6, 2},
    };
    ItemSelection selection;
    for (const auto& r : refused) {
        SCOPED_TRACE(r.what);
        // Both ends are tried, and the list must still be empty after the two refusals.
        for (const bool atFront : {false, true})
            EXPECT_FALSE(m_pManager->AddIconToSelection(selection, r.object, atFront, r.source, r.param));
        EXPECT_EQ(selection.items.GetCount(), 0);
    }
}

} // namespace SphereOverlayItem_test
} // namespace
