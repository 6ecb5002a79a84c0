/*
 * Drives the foreign database provider from payload bytes to the items and labels shown for them.
 * A typical test creates a tile, processes a payload built with the payload writer, and looks at
 * the data objects, the string pool and the captured log. Label tests go through WithPairs, which
 * turns key and value texts into one data object, and then apply rules or an expression. The
 * expression evaluator is static state that outlasts a test, so the fixture resets it in TearDown.
 */
#include <DataProvider/DataProviderController.h>
#include <DataProvider/ForeignDatabaseProvider.h>
#include <DataProvider/ForeignTile.h>
#include <DataProvider/LabelExpression.h>
#include <PayloadWriter/ForeignTileWriter.h>
#include <PayloadWriter/PayloadBytes.h>

#include "support/ApiThreadFixture.h"
#include "support/CaptureLog.h"
#include "support/DataProviderTestSupport.h"
#include "support/FakeDataProviderSdk.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

namespace {
namespace ForeignDatabaseProvider_test {

using Provider = dp::CForeignDatabaseProvider;
using Data = Provider::CFdwData;
using Symbol = dp::CForeignTile::CFdwSymbolTile::CFdwSymbol;
using payloadwriter::ForeignFeature;

constexpr dp::TTileId kTile = 0x80;
const char kDecodeFailed[] = "tile decode failed";

// A provider whose tiles are never expired unless told so: it has no cache.
class TestProvider : public Provider {
public:
    bool IsTileDataExpired(dp::ITile&) const override { return m_expired; }
    bool m_expired = false;
};

// Vertices are deltas, so three of them lie at (0, 1), (1, 2) and (3, 3) from the tile's corner.
// Zero vertices make a feature that Process drops.
ForeignFeature Feature(uint64_t id, size_t vertices)
{
    ForeignFeature f;
    f.id = id;
    for (size_t i = 0; i < vertices; ++i)
        f.coordinates.push_back({int32_t(i), 1});
    return f;
}

pz::BinMem Bytes(const std::string& s)
{
    pz::BinMem m;
    m.Write(s.data(), s.size());
    // Writing leaves the position at the end; without the rewind a reader would start there and
    // find nothing.
    m.SeekStart();
    return m;
}

// A stand-in evaluator: the expression names one key, whose resolved value is the label.
void InstallKeyEvaluator()
{
    dp::CLabelExpression::SetEvaluator([](pz::StringA& out, const pz::StringA& expression,
                                          const dp::CLabelExpression::TResolver& resolve) {
        // A failed lookup leaves the output untouched and the evaluator still reports success, so
        // an unknown key gives an empty label, not an error.
        pz::StringA value;
        if (resolve(value, expression))
            out = value;
        return true;
    });
}

class ForeignDatabaseProviderTest : public qortest::ApiThreadTest {
protected:
    void SetUp() override
    {
        ApiThreadTest::SetUp();
        m_pProvider = pz::make_shared<TestProvider>();
        ASSERT_TRUE(m_pProvider);
    }
    void TearDown() override
    {
        dp::CLabelExpression::SetEvaluator(nullptr);
        // Platform memory goes back before the platform stops.
        m_pTile.reset();
        m_pProvider.reset();
        ApiThreadTest::TearDown();
    }
    dp::CForeignTile& TileOf(const dp::TTilePtr& tile) { return *dynamic_cast<dp::CForeignTile*>(tile.get()); }
    std::vector<uint64> IdsOf(const dp::TTilePtr& tile)
    {
        std::vector<uint64> ids;
        for (const auto& d : TileOf(tile).GetData())
            if (d)
                ids.push_back(d->GetId());
        return ids;
    }
    // One data object whose pairs are given as key and value texts (a null value: no offset).
    pz::shared_ptr<Data> WithPairs(const std::vector<std::pair<std::string, const char*>>& pairs)
    {
        // Keys and values alternate in the pool, so pair i has its key at 2 * i and its value at 2
        // * i + 1. A null value still takes an empty string there to keep that arithmetic right.
        std::vector<std::string> strings;
        for (const auto& p : pairs) {
            strings.push_back(p.first);
            strings.push_back(p.second ? p.second : "");
        }
        std::vector<uint64_t> offsets;
        const std::string pool = payloadwriter::WriteForeignStringPool(strings, &offsets);
        ForeignFeature f = Feature(1, 1);
        for (size_t i = 0; i < pairs.size(); ++i) {
            f.keyOffsets.push_back(offsets[2 * i]);
            // A null value adds no offset, which makes the value list shorter than the key list.
            // For {name, null}, {name, Z} two keys face the single value offset of Z, now at index
            // 0.
            if (pairs[i].second)
                f.valueOffsets.push_back(offsets[2 * i + 1]);
        }
        // The tile is kept in the fixture because a data object stays valid only while its tile
        // lives. The next call replaces it, which ends the use of data from the call before.
        m_pTile = m_pProvider->CreateTile(kTile);
        m_pProvider->Process(m_pTile, Bytes(payloadwriter::WriteForeignTile({f}, &pool)));
        const auto& data = TileOf(m_pTile).GetData();
        return data.empty() ? pz::shared_ptr<Data>() : data[0];
    }
    static std::string Utf8(const char16_t* text) { return pz::StringA(pz::StringW(text)).GetPtr(); }

    pz::shared_ptr<TestProvider> m_pProvider;
    dp::TTilePtr m_pTile;
};

TEST_F(ForeignDatabaseProviderTest, TheControllerMakesItForSourcesTwelveAndThirteen)
{
    qortest::ScopedFakeMapCache mapCache;
    // The providers keep their caches in the locator's temporary folder.
    qortest::ScopedFakeLocator locator;
    // Made after the fakes and so destroyed before them, which keeps the map cache and the folder
    // in place for as long as the controller lives.
    pz::shared_ptr<dp::CDataProviderController> controller = dp::CDataProviderController::Produce();
    ASSERT_TRUE(controller);
    for (dp::TSourceId source : {12u, 13u}) {
        pz::shared_ptr<dp::CDataProvider> made = controller->GetDataProvider(source, 1);
        ASSERT_TRUE(dynamic_cast<Provider*>(made.get())) << source;
        EXPECT_EQ(made->GetSourceId(), source);
        EXPECT_EQ(controller->GetDataProvider(source, 1).get(), made.get()) << "registered";
    }
}

TEST_F(ForeignDatabaseProviderTest, ProviderAnswers)
{
    Provider& p = *m_pProvider;
    pz::vector<dp::TTileId> ids;
    p.GetDefaultData(ids);
    EXPECT_TRUE(ids.empty());
    EXPECT_FALSE(p.HasTileStamps());
    EXPECT_TRUE(p.DiscardDataOnTileUpdate());
    ForeignFeature f = Feature(1, 1);
    dp::TTilePtr tile = p.CreateTile(kTile);
    p.Process(tile, Bytes(payloadwriter::WriteForeignTile({f}, nullptr)));
    const pz::shared_ptr<Provider::CSymbol> symbol = p.CreateSymbol(TileOf(tile).GetData()[0]);
    EXPECT_FALSE(p.ApplyDataProcessExceptions(*symbol, 1, nullptr));
    EXPECT_EQ(tile->m_id, kTile);
    EXPECT_EQ(TileOf(tile).GetDataSource(), static_cast<dp::CFdwDataSource*>(&p));
    EXPECT_EQ(TileOf(tile).m_provider, &p);

    const struct {
        const ILayerCustomization* customization;
        const char* type;
        int dataType;
    } cases[] = {{&p.m_symbolCustomization, "fdw_symbol", 4},
                 {&p.m_polylineCustomization, "fdw_polyline", 2},
                 {&p.m_polygonCustomization, "fdw_polygon", 3}};
    for (const auto& c : cases) {
        EXPECT_STREQ(c.customization->GetType().GetPtr(), c.type);
        EXPECT_EQ(c.customization->GetDataType(), c.dataType);
        EXPECT_EQ(c.customization->GetDataProvider().get(), &p) << "from the provider's weak self";
    }
    // A provider no shared pointer holds (as while it is destroyed) hands out nothing.
    TestProvider loose;
    // The provider lives on the stack, so its weak self has no owner to lock and the customization
    // gets null.
    EXPECT_FALSE(loose.m_symbolCustomization.GetDataProvider());

    p.m_queryText1 = "a";
    p.m_queryText4 = "d";
    EXPECT_STREQ(p.m_queryText1.GetPtr(), "a");
    EXPECT_TRUE(p.m_queryText2.IsEmpty());
}

// Feature 2 has no vertices and is left out, while 1 and 3 keep their order. The pool must arrive
// byte for byte, length prefixes included, since the features' offsets count from its start.
TEST_F(ForeignDatabaseProviderTest, ProcessKeepsFeaturesWithVerticesInOrder)
{
    const std::string pool = payloadwriter::WriteForeignStringPool({"name", "X"}, nullptr);
    qortest::ScopedCaptureLog log;
    dp::TTilePtr tile = m_pProvider->CreateTile(kTile);
    m_pProvider->Process(tile, Bytes(payloadwriter::WriteForeignTile({Feature(1, 2), Feature(2, 0), Feature(3, 1)}, &pool)));
    EXPECT_EQ(IdsOf(tile), (std::vector<uint64>{1, 3}));
    const pz::BinMem& copied = TileOf(tile).GetStringPool();
    EXPECT_EQ(std::string(reinterpret_cast<const char*>(copied.GetBuffer()), copied.GetSize()), pool);
    EXPECT_TRUE(log.Matching(kDecodeFailed).empty());
}

TEST_F(ForeignDatabaseProviderTest, NothingChangesForEmptyPayloadsAndExpiredTiles)
{
    const std::string pool = payloadwriter::WriteForeignStringPool({"name", "X"}, nullptr);
    qortest::ScopedCaptureLog log;
    dp::TTilePtr tile = m_pProvider->CreateTile(kTile);
    m_pProvider->Process(tile, Bytes(payloadwriter::WriteForeignTile({Feature(1, 1)}, &pool)));
    ASSERT_EQ(IdsOf(tile), (std::vector<uint64>{1}));
    // The address is remembered because ids alone would not reveal a tile rebuilt with equal
    // contents.
    const Data* first = TileOf(tile).GetData()[0].get();
    const auto unchanged = [&](const char* after) {
        EXPECT_EQ(IdsOf(tile), (std::vector<uint64>{1})) << after;
        ASSERT_EQ(TileOf(tile).GetData().size(), 1u) << after;
        EXPECT_EQ(TileOf(tile).GetData()[0].get(), first) << after;
        const pz::BinMem& kept = TileOf(tile).GetStringPool();
        EXPECT_EQ(std::string(reinterpret_cast<const char*>(kept.GetBuffer()), kept.GetSize()), pool) << after;
    };
    m_pProvider->Process(tile, pz::BinMem());
    unchanged("an empty payload");
    EXPECT_TRUE(log.Matching(kDecodeFailed).empty()) << "an empty payload is skipped silently";
    // The next payload is well formed and would bring ids 2 and 3, so the expired flag alone must
    // stop it.
    m_pProvider->m_expired = true;
    m_pProvider->Process(tile, Bytes(payloadwriter::WriteForeignTile({Feature(2, 1), Feature(3, 1)}, nullptr)));
    unchanged("an expired tile");
    // Cleared again, or the next payload would be skipped and its empty result would prove
    // nothing.
    m_pProvider->m_expired = false;

    dp::TTilePtr empty = m_pProvider->CreateTile(kTile);
    m_pProvider->Process(empty, Bytes(std::string("\x03\x04", 2)));
    EXPECT_TRUE(TileOf(empty).GetData().empty());
    EXPECT_TRUE(log.Matching(kDecodeFailed).empty());
}

TEST_F(ForeignDatabaseProviderTest, FaultyPayloadsLogAndKeepWhatWasDecoded)
{
    // The third feature sends its triangles before its three vertices; the cut leaves two of them,
    // so index 2 no longer has a vertex.
    ForeignFeature triangles;
    // The third feature is glued together from two encoded pieces, so this one sends no id and the
    // id 3 comes from the second piece.
    triangles.hasId = false;
    triangles.triangles = {0, 1, 2};
    ForeignFeature vertices = Feature(3, 3);
    std::string third = payloadwriter::WriteForeignFeature(triangles) + payloadwriter::WriteForeignFeature(vertices);
    std::string whole = payloadwriter::WriteForeignTile({Feature(1, 1), Feature(2, 2)}, nullptr);
    // The closing group key is taken off to append the hand-made feature and put back afterwards.
    whole.pop_back();
    payloadwriter::PutNested(whole, 1, third);
    whole.push_back('\x04');
    // The last vertex takes six bytes, 1A 04 08 04 10 02, and the closing key one. Cutting those
    // seven ends the payload between two vertices, with the enclosing feature's length still
    // promising more.
    const std::string cut = whole.substr(0, whole.size() - 7);
    // After the cut feature come two payloads that yield no objects: one whose triangles have a
    // wrong wire type, and one that stops right after the opening group key.
    const struct {
        std::string bytes;
        std::vector<uint64> ids;
    } cases[] = {{cut, {1, 2, 3}}, {std::string("\x03\x0A\x02\x38\x01\x04", 6), {}}, {std::string("\x03", 1), {}}};
    for (const auto& c : cases) {
        qortest::ScopedCaptureLog log;
        dp::TTilePtr tile = m_pProvider->CreateTile(kTile);
        m_pProvider->Process(tile, Bytes(c.bytes));
        EXPECT_EQ(IdsOf(tile), c.ids);
        const auto lines = log.Matching(kDecodeFailed);
        ASSERT_EQ(lines.size(), 1u);
        EXPECT_EQ(qortest::LoggedMessage(lines[0]),
                  "<DataProvider><dp::CForeignDatabaseProvider::Process> tile decode failed");
        EXPECT_EQ(lines[0].level, pz::Log::eError);
    }
    dp::TTilePtr tile = m_pProvider->CreateTile(kTile);
    m_pProvider->Process(tile, Bytes(cut));
    ASSERT_EQ(TileOf(tile).GetData().size(), 3u);
    const Data& partial = *TileOf(tile).GetData()[2];
    EXPECT_EQ(partial.GetCoordinatesCount(), 2u);
    EXPECT_EQ(partial.GetTriangleIdxs(), nullptr) << "the partial feature's triangles are checked too";
    // Whole, the same feature keeps them.
    tile = m_pProvider->CreateTile(kTile);
    // Triangles sent ahead of their vertices are kept when the vertices do arrive, so the index
    // check has to wait until the feature's vertices have been read.
    m_pProvider->Process(tile, Bytes(whole));
    ASSERT_EQ(TileOf(tile).GetData().size(), 3u);
    EXPECT_EQ(TileOf(tile).GetData()[2]->GetTriangleIdxsCount(), 3u);
}

// The pool may come first; a feature cut right after its key list's length keeps no key that never
// arrived (offset 0 would name the pool's first text).
TEST_F(ForeignDatabaseProviderTest, PoolBeforeTheCutIsKept)
{
    std::vector<uint64_t> offsets;
    const std::string pool = payloadwriter::WriteForeignStringPool({"name", "X"}, &offsets);
    ForeignFeature keyed = Feature(3, 1);
    // The same feature is encoded without and with a key. The key list comes last, so the first
    // encoding's length is where the list starts in the second.
    const std::string unkeyed = payloadwriter::WriteForeignFeature(keyed);
    keyed.keyOffsets = {offsets[0]};
    const std::string third = payloadwriter::WriteForeignFeature(keyed);
    std::string payload(1, '\x03');
    payloadwriter::PutNested(payload, 2, pool);
    payloadwriter::PutNested(payload, 1, payloadwriter::WriteForeignFeature(Feature(1, 1)));
    payloadwriter::PutNested(payload, 1, payloadwriter::WriteForeignFeature(Feature(2, 1)));
    payloadwriter::PutNested(payload, 1, third);
    // Guards the arithmetic below: 22 is field 4 as a length-delimited list, 01 its length.
    ASSERT_EQ(third.substr(unkeyed.size(), 2), std::string("\x22\x01", 2));
    // The third feature begins at payload.size() - third.size(). Going on by the unkeyed part and
    // two bytes keeps the list's key and length and drops one byte, the offset 00 itself.
    const std::string cut = payload.substr(0, payload.size() - third.size() + unkeyed.size() + 2);

    qortest::ScopedCaptureLog log;
    dp::TTilePtr tile = m_pProvider->CreateTile(kTile);
    m_pProvider->Process(tile, Bytes(cut));
    EXPECT_EQ(log.Matching(kDecodeFailed).size(), 1u);
    EXPECT_EQ(IdsOf(tile), (std::vector<uint64>{1, 2, 3}));
    const pz::BinMem& copied = TileOf(tile).GetStringPool();
    EXPECT_EQ(std::string(reinterpret_cast<const char*>(copied.GetBuffer()), copied.GetSize()), pool);
    ASSERT_EQ(TileOf(tile).GetData().size(), 3u);
    EXPECT_TRUE(TileOf(tile).GetData()[2]->GetKeyOffsets().empty());
}

TEST_F(ForeignDatabaseProviderTest, ItemsShowTheirFeature)
{
    ForeignFeature point = Feature(1, 2);
    point.hasCount = true;
    point.count = 7;
    ForeignFeature area = Feature(2, 3);
    area.hasGeometryType = true;
    area.geometryType = 4;
    area.triangles = {0, 1, 2};
    dp::TTilePtr tile = m_pProvider->CreateTile(kTile);
    m_pProvider->Process(tile, Bytes(payloadwriter::WriteForeignTile({point, area}, nullptr)));
    const auto& data = TileOf(tile).GetData();
    ASSERT_EQ(data.size(), 2u);

    const pz::shared_ptr<Provider::CSymbol> symbol = m_pProvider->CreateSymbol(data[0]);
    EXPECT_TRUE(symbol->IsSelectable());
    EXPECT_EQ(symbol->GetIcon(), nullptr);
    EXPECT_EQ(symbol->GetCount(), 7u);
    EXPECT_EQ(symbol->GetPos(), data[0]->GetCoordinates()[0]);
    // No label has been built yet, and creating a symbol does not build one.
    EXPECT_STREQ(Utf8(symbol->GetText()).c_str(), "");

    const pz::shared_ptr<Provider::CPolyline> line = m_pProvider->CreatePolyline(data[0]);
    EXPECT_EQ(line->GetVerticesCount(), 2u);
    EXPECT_EQ(line->GetVertices(), data[0]->GetCoordinates());
    const pz::shared_ptr<Provider::CPolygon> polygon = m_pProvider->CreatePolygon(data[1]);
    EXPECT_EQ(polygon->GetIndexesCount(), 3u);
    // The polygon hands out the data object's own index array, not a copy, so the pointers match.
    EXPECT_EQ(polygon->GetIndexes(), data[1]->GetTriangleIdxs());
    EXPECT_EQ(m_pProvider->CreatePolygon(data[0])->GetIndexes(), nullptr);
}

// The label rules, each case on a fresh feature.
TEST_F(ForeignDatabaseProviderTest, LabelRules)
{
    // A rule with text in m_text2 contributes that text; a rule with a key in m_text1 contributes
    // the key's value. Mode 0 stops at the first rule that gives something, while mode 1 goes on
    // and appends what the next rule gives.
    auto literal = [](int mode, const char16_t* text) {
        TLabelText r;
        r.m_concatenate = mode;
        r.m_text2 = text;
        return r;
    };
    // Setting showKey puts the key before the value, as in "name: X".
    auto lookup = [](int mode, const char16_t* key, bool showKey = false) {
        TLabelText r;
        r.m_concatenate = mode;
        r.m_text1 = key;
        r.m_partKind = showKey;
        return r;
    };
    // A rule with neither key nor text counts as absent. If no other rule is there, the first
    // pair's value becomes the label even when it is empty, so "Y" is not tried; if a later rule
    // gives text, that text is used. With a repeated key, mode 0 takes "1" and mode 1 gives "12".
    const struct Case {
        const char* name;
        std::vector<std::pair<std::string, const char*>> pairs;
        std::vector<TLabelText> rules;
        const char* label;
    } cases[] = {
        {"first rule ends", {{"name", "X"}}, {literal(0, u"A"), lookup(0, u"name")}, "A"},
        {"concatenated", {{"name", "X"}}, {literal(1, u"A"), lookup(1, u"name")}, "AX"},
        {"show key", {{"name", "X"}}, {lookup(0, u"name", true)}, "name: X"},
        {"no rules: first pair", {{"name", "X"}, {"b", "Y"}}, {literal(0, u"")}, "X"},
        {"no rules, empty value", {{"name", ""}, {"b", "Y"}}, {literal(0, u"")}, ""},
        {"same key, mode 0", {{"name", "1"}, {"name", "2"}}, {lookup(0, u"name")}, "1"},
        {"same key, concatenated", {{"name", "1"}, {"name", "2"}}, {lookup(1, u"name")}, "12"},
        {"percent copied", {{"name", "100%s %d"}}, {lookup(0, u"name")}, "100%s %d"},
        {"empty literal goes on", {{"name", "X"}}, {literal(0, u""), lookup(0, u"name")}, "X"},
        {"key without value offset", {{"name", nullptr}, {"name", "Z"}}, {lookup(0, u"name")}, "Z"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const pz::shared_ptr<Data> data = WithPairs(c.pairs);
        pz::vector<TLabelText> rules;
        for (const TLabelText& r : c.rules)
            rules.push_back(r);
        EXPECT_TRUE(data->UpdateLabelText(rules));
        EXPECT_EQ(Utf8(data->GetLabelText()), c.label);
    }
}

TEST_F(ForeignDatabaseProviderTest, ASetLabelNeverChanges)
{
    // The evaluator would give "other", a text found in no pair or rule here, so a label built
    // again from the expression would show.
    dp::CLabelExpression::SetEvaluator([](pz::StringA& out, const pz::StringA&, const dp::CLabelExpression::TResolver&) {
        out = "other";
        return true;
    });
    const pz::shared_ptr<Data> data = WithPairs({{"name", "X"}});
    TLabelText rule;
    rule.m_text1 = u"name";
    data->UpdateLabelText(pz::vector<TLabelText>{rule});
    EXPECT_EQ(Utf8(data->GetLabelText()), "X");
    // With the key cleared, the rule is the literal "B", which an object without a label would
    // take.
    rule.m_text1.SetString(u"");
    rule.m_text2 = u"B";
    data->UpdateLabelText(pz::vector<TLabelText>{rule});
    data->UpdateLabelText(pz::StringA("expr"));
    EXPECT_EQ(Utf8(data->GetLabelText()), "X");
}

TEST_F(ForeignDatabaseProviderTest, ExpressionResolvesTheFirstNonEmptyValue)
{
    InstallKeyEvaluator();
    const struct {
        const char* expression;
        const char* label;
    } cases[] = {{"name", "2"}, {"Name", ""}, {"nam", ""}, {"missing", ""}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.expression);
        // The values are tried in order: the empty one is passed over and "2" is taken ahead of
        // "3". Keys must match exactly, so neither "Name" nor "nam" finds anything, yet the update
        // still reports true.
        const pz::shared_ptr<Data> data = WithPairs({{"name", ""}, {"name", "2"}, {"name", "3"}});
        EXPECT_TRUE(data->UpdateLabelText(pz::StringA(c.expression)));
        EXPECT_EQ(Utf8(data->GetLabelText()), c.label);
    }
}

// The symbol customization takes the style's expression when it has one, else its rules.
TEST_F(ForeignDatabaseProviderTest, SymbolCustomizationBuildsTheLabel)
{
    InstallKeyEvaluator();
    TLabelText rule;
    rule.m_text1 = u"b";
    // Both styles carry the rule for "b", so in the first round the expression must win over a
    // rule that would also give text.
    for (const bool withExpression : {true, false}) {
        SCOPED_TRACE(withExpression);
        const pz::shared_ptr<Data> data = WithPairs({{"a", "ByExpression"}, {"b", "ByRules"}});
        const pz::shared_ptr<Provider::CSymbol> symbol = m_pProvider->CreateSymbol(data);
        TSymbolProperties style;
        style.m_textParts.push_back(rule);
        if (withExpression)
            style.m_defaultText = u"a";
        m_pProvider->m_symbolCustomization.UpdateProperties(*symbol, 3, style);
        EXPECT_EQ(Utf8(symbol->GetText()), withExpression ? "ByExpression" : "ByRules");
    }
    // Any other item is left alone.
    const pz::shared_ptr<Data> data = WithPairs({{"b", "X"}});
    TSymbolProperties style;
    style.m_textParts.push_back(rule);
    // Both items show the same data object; the item's type decides whether UpdateLabel accepts
    // it.
    EXPECT_FALSE(m_pProvider->UpdateLabel(*m_pProvider->CreatePolyline(data), style));
    EXPECT_TRUE(m_pProvider->UpdateLabel(*m_pProvider->CreateSymbol(data), style));
    EXPECT_EQ(Utf8(data->GetLabelText()), "X");
}

} // namespace ForeignDatabaseProvider_test
} // namespace
