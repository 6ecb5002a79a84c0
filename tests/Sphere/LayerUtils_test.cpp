// The layer readers over styles from the style writer: the new records, every component of each
// record, absent properties, the opacity and size conversions, the size factors' hook and the
// label text expressions; the icons by id.
#include <Sphere/IconData.h>
#include <Sphere/Layers/LayerUtils.h>
#include <Sphere/Layers/StyleSizeFactors.h>
#include <support/PlatformFixture.h>
#include <support/StyleTreeSupport.h>
#include <gtest/gtest.h>
#include <string>
#include <utility>
#include <vector>

namespace {
namespace LayerUtils_test {

// The stops container and value id of a paint property, and the value's kind, as the format's
// table lists them.
struct TSourceOf {
    int stops;
    int value;
    const char* kind;
};

TSourceOf SourceFor(int component)
{
    switch (component) {
    case 24: case 28: return {25, 11, "double"};
    case 29: case 30: return {33, 8, "double"};
    case 36: case 40: case 44: case 45: case 46: case 47: case 59: return {37, 55, "double"};
    case 41: return {42, 56, "uint32"};
    case 48: case 49: return {50, 58, "double"};
    case 52: case 55: case 56: case 57: case 58: return {53, 59, "double"};
    case 60: case 61: case 72: case 101: return {68, 60, "uint32"};
    case 62: case 63: case 64: case 65: case 66: case 67: return {70, 61, "bool"};
    default: return {22, 10, "uint32"};
    }
}

// A paint property of stops (zoom, value as JSON).
std::string Prop(int component, const std::vector<std::pair<int, std::string>>& stops)
{
    const TSourceOf s = SourceFor(component);
    std::string out = "\"" + std::to_string(component) + ":nested\": [{\"" + std::to_string(s.stops) + ":nested\": [{\"" +
                      std::to_string(s.stops + 1) + ":nested\": [";
    for (size_t i = 0; i < stops.size(); ++i)
        out += std::string(i ? ", " : "") + "{\"1:uint32\": " + std::to_string(stops[i].first) + ", \"" +
               std::to_string(s.value) + ":" + s.kind + "\": " + stops[i].second + "}";
    return out + "]}]}]";
}
// One stop at zoom 0: the value at every zoom.
std::string Prop(int component, const std::string& value) { return Prop(component, {{0, value}}); }

std::string Join(const std::vector<std::string>& parts)
{
    std::string out;
    for (const std::string& p : parts)
        out += (out.empty() ? "" : ", ") + p;
    return out;
}

// Layer 3 of style set 1 with the paint properties given (none: no paint properties) and the
// layer's other fields (JSON members).
std::string Style(const std::vector<std::string>* paint, const std::string& more = "")
{
    std::string layer = "{\"1:uint32\": 3";
    if (paint)
        layer += ", \"20:nested\": [{" + Join(*paint) + "}]";
    if (!more.empty())
        layer += ", " + more;
    layer += "}";
    return "{\"root\": {\"5:nested\": [{\"7:nested\": [{\"1:uint32\": 1, \"8:nested\": [{\"9:nested\": [" + layer +
           "]}]}]}]}}";
}

class LayerUtilsTest : public qortest::PlatformTest {
protected:
    void TearDown() override
    {
        CStyleSizeFactors::SetSource(nullptr);
        m_Holder.reset();
        qortest::PlatformTest::TearDown();
    }
    // The layer of a style description; null (and a failure) when it does not load.
    IStyleContainer* Load(const std::string& json)
    {
        return qortest::LoadStyleAt(json, m_Holder, {5, 1, 8, 3});
    }
    IStyleContainer* LoadPaint(const std::vector<std::string>& paint, const std::string& more = "")
    {
        return Load(Style(&paint, more));
    }
    pz::shared_ptr<CStyleContainer> m_Holder;
};

TEST(LayerRecords, NewRecordsHoldTheDefaults)
{
    const TLineProperties line;
    EXPECT_EQ(line.m_color, 0u);
    EXPECT_EQ(line.m_borderColor, 0u);
    EXPECT_EQ(line.m_opacity, 255.0);
    EXPECT_EQ(line.m_textureId, -1);
    EXPECT_EQ(line.m_width, 0.0);
    EXPECT_EQ(line.m_totalWidth, 0.0);
    EXPECT_EQ(line.m_value, 3);
    EXPECT_EQ(line.m_zoomScaledWidths, 1);
    const TPolygonProperties polygon;
    EXPECT_EQ(polygon.m_outlineColorSet, 0);
    EXPECT_EQ(polygon.m_fillOpacity, 255.0);
    EXPECT_EQ(polygon.m_outlineOpacity, 255.0);
    EXPECT_EQ(polygon.m_textureId, -1);
    EXPECT_EQ(polygon.m_value, 2);
    const TSymbolProperties symbol(pz::Vec2<double>(1.5, -2.0));
    EXPECT_EQ(symbol.m_position.x, 1.5);
    EXPECT_EQ(symbol.m_position.y, -2.0);
    EXPECT_EQ(symbol.m_iconColor, 0xFFFF7A01u);
    EXPECT_EQ(symbol.m_opacity, 255.0);
    EXPECT_EQ(symbol.m_alpha, 255);
    EXPECT_EQ(symbol.m_lineSpacing, 1.0);
    EXPECT_EQ(symbol.m_textAlignment, 4);
    EXPECT_EQ(symbol.m_charsPerLine, 0.0);
    EXPECT_EQ(symbol.m_textPosition, 0);
    EXPECT_FALSE(symbol.m_iconIgnorePlacement);
    EXPECT_EQ(symbol.m_textPlacement, 0);
    EXPECT_TRUE(symbol.m_textParts.empty());
}

TEST_F(LayerUtilsTest, LineTakesEveryComponent)
{
    IStyleContainer* layer =
        LoadPaint({Prop(31, "4278190335"), Prop(32, "4278255360"), Prop(24, "0.9"), Prop(29, "8"), Prop(30, "0.5"),
              Prop(52, "1.25"), Prop(55, "5.5"), Prop(56, "6.5"), Prop(57, "-7.5"), Prop(58, "8.5"), Prop(41, "12")});
    TLineProperties line;
    EXPECT_TRUE(CLayerUtils::GetLineProperties(layer, line, 10));
    EXPECT_EQ(line.m_color, 0xFF0000FFu);
    EXPECT_EQ(line.m_borderColor, 0xFF00FF00u);
    EXPECT_EQ(line.m_opacity, 230.0); // 229.5 rounded up
    EXPECT_EQ(line.m_width, 8.0);
    EXPECT_EQ(line.m_totalWidth, 9.0);
    EXPECT_EQ(line.m_value52, 1.25);
    EXPECT_EQ(line.m_value55, 5.5);
    EXPECT_EQ(line.m_value56, 6.5);
    EXPECT_EQ(line.m_value57, -7.5);
    EXPECT_EQ(line.m_value58, 8.5);
    // The pattern icon is the line layer's to read.
    EXPECT_EQ(line.m_textureId, -1);
}

TEST_F(LayerUtilsTest, TotalWidthOnlyWithAPositiveBorder)
{
    struct Case {
        const char* border;
        double total;
    } cases[] = {{"0.5", 9.0}, {"0", 0.0}, {"-1", -1.0}};
    for (const Case& c : cases) {
        IStyleContainer* layer = LoadPaint({Prop(29, "8"), Prop(30, c.border)});
        TLineProperties line;
        CLayerUtils::GetLineProperties(layer, line, 3);
        EXPECT_EQ(line.m_totalWidth, c.total) << c.border;
    }
}

// Between two stops the value follows the quadratic-in curve unless the stops name another.
TEST_F(LayerUtilsTest, PaintPropertiesEaseQuadraticInByDefault)
{
    IStyleContainer* layer = LoadPaint({Prop(29, {{0, "0"}, {10, "8"}})});
    TLineProperties line;
    CLayerUtils::GetLineProperties(layer, line, 5);
    EXPECT_DOUBLE_EQ(line.m_width, 2.0);
}

TEST_F(LayerUtilsTest, AbsentPropertiesKeepTheMembersAndNoPaintPropertiesReadNothing)
{
    TLineProperties line;
    line.m_color = 7;
    line.m_opacity = 12;
    TPolygonProperties polygon;
    polygon.m_fillColor = 9;
    polygon.m_outlineOpacity = 3;
    TSymbolProperties symbol;
    symbol.m_textSize = 2.5;
    symbol.m_textPlacement = 5;
    // Paint properties holding only a width: nothing else changes.
    IStyleContainer* layer = LoadPaint({Prop(29, "4")});
    CLayerUtils::GetLineProperties(layer, line, 1);
    CLayerUtils::GetPolygonProperties(layer, polygon, 1);
    EXPECT_EQ(line.m_color, 7u);
    EXPECT_EQ(line.m_opacity, 12.0);
    EXPECT_EQ(line.m_width, 4.0);
    EXPECT_EQ(polygon.m_fillColor, 9u);
    EXPECT_EQ(polygon.m_outlineOpacity, 3.0);
    EXPECT_EQ(polygon.m_outlineColorSet, 0);

    // No paint properties at all: false, and the symbol reader leaves even its sizes and 72.
    layer = Load(Style(nullptr, R"("93:nested": [{"96:string": "{name}"}])"));
    EXPECT_FALSE(CLayerUtils::GetLineProperties(layer, line, 1));
    EXPECT_FALSE(CLayerUtils::GetPolygonProperties(layer, polygon, 1));
    EXPECT_FALSE(CLayerUtils::GetLineProperties(nullptr, line, 1));
    CLayerUtils::GetSymbolProperties(symbol, layer, 1, 160);
    EXPECT_EQ(symbol.m_textSize, 2.5);
    EXPECT_EQ(symbol.m_textPlacement, 5);
    EXPECT_TRUE(symbol.m_textParts.empty());
    EXPECT_TRUE(symbol.m_defaultText.IsEmpty());
}

TEST_F(LayerUtilsTest, PolygonTakesEveryComponent)
{
    IStyleContainer* layer = LoadPaint({Prop(21, "4278190335"), Prop(27, "0"), Prop(24, "0.9"), Prop(28, "0.001"),
                                   Prop(55, "1.5"), Prop(56, "2.5"), Prop(57, "3.5"), Prop(58, "4.5")});
    TPolygonProperties polygon;
    polygon.m_outlineColor = 77;
    EXPECT_TRUE(CLayerUtils::GetPolygonProperties(layer, polygon, 4));
    EXPECT_EQ(polygon.m_fillColor, 0xFF0000FFu);
    EXPECT_EQ(polygon.m_outlineColor, 0u);
    EXPECT_EQ(polygon.m_outlineColorSet, 1);
    EXPECT_EQ(polygon.m_fillOpacity, 230.0);
    EXPECT_EQ(polygon.m_outlineOpacity, 1.0); // 0.255 rounded up
    EXPECT_EQ(polygon.m_value55, 1.5);
    EXPECT_EQ(polygon.m_value56, 2.5);
    EXPECT_EQ(polygon.m_value57, 3.5);
    EXPECT_EQ(polygon.m_value58, 4.5);
    EXPECT_EQ(polygon.m_textureId, -1);
}

TEST_F(LayerUtilsTest, SymbolTakesEveryComponent)
{
    IStyleContainer* layer =
        LoadPaint({Prop(21, "1"), Prop(24, "0.5"), Prop(35, "2"), Prop(39, "3"), Prop(40, "1.5"), Prop(44, "0.25"),
              Prop(45, "4.5"), Prop(46, "5.5"), Prop(47, "6.5"), Prop(48, "7.5"), Prop(49, "8.5"), Prop(55, "-3.7"),
              Prop(56, "3.7"), Prop(57, "-0.5"), Prop(58, "9.99"), Prop(60, "511"), Prop(61, "9"), Prop(101, "77"),
              Prop(62, "true"), Prop(63, "true"), Prop(64, "true"), Prop(65, "true"), Prop(66, "true"),
              Prop(67, "true"), Prop(72, "6"), Prop(102, "4")});
    TSymbolProperties symbol;
    CLayerUtils::GetSymbolProperties(symbol, layer, 8, 100);
    EXPECT_EQ(symbol.m_iconColor, 1u);
    EXPECT_EQ(symbol.m_opacity, 128.0); // 127.5 rounded up
    EXPECT_EQ(symbol.m_alpha, 128);
    EXPECT_EQ(symbol.m_textColor, 2u);
    EXPECT_EQ(symbol.m_textOutlineColor, 3u);
    EXPECT_EQ(symbol.m_textOutlineWidth, 1.5);
    EXPECT_EQ(symbol.m_lineSpacing, 0.25);
    EXPECT_EQ(symbol.m_charsPerLine, 4.5);
    EXPECT_EQ(symbol.m_textRotation, 5.5);
    EXPECT_EQ(symbol.m_styleNumber, 6.5);
    EXPECT_EQ(symbol.m_iconMargin, 7.5);
    EXPECT_EQ(symbol.m_textMargin, 8.5);
    EXPECT_EQ(symbol.m_textOffset.x, -3); // toward zero
    EXPECT_EQ(symbol.m_textOffset.y, 3);
    EXPECT_EQ(symbol.m_offset1.x, 0);
    EXPECT_EQ(symbol.m_offset1.y, 9);
    EXPECT_EQ(symbol.m_textAlignment, 0xFF); // the low 8 bits of 0x1FF
    EXPECT_EQ(symbol.m_textPosition, 9);
    EXPECT_EQ(symbol.m_textStyle, 77u);
    EXPECT_TRUE(symbol.m_iconIgnorePlacement && symbol.m_textIgnorePlacement && symbol.m_textMandatory && symbol.m_styleFlag1 && symbol.m_styleFlag2 &&
                symbol.m_iconMandatory);
    EXPECT_EQ(symbol.m_textPlacement, 6);
    EXPECT_EQ(symbol.m_textBackgroundColor, 4u);

    // Without 72 the member is 0 whatever it held.
    layer = LoadPaint({Prop(35, "2")});
    CLayerUtils::GetSymbolProperties(symbol, layer, 8, 100);
    EXPECT_EQ(symbol.m_textPlacement, 0);
}

// Each of the flags 64 to 67 alone lands in its own member: a swapped pair made icon-only labels of a
// style that asked for the text.
TEST_F(LayerUtilsTest, EachPlacementFlagSetsItsOwnMember)
{
    const struct {
        int component;
        bool TSymbolProperties::*member;
    } cases[] = {
        {64, &TSymbolProperties::m_iconMandatory}, {65, &TSymbolProperties::m_styleFlag1},
        {66, &TSymbolProperties::m_styleFlag2},    {67, &TSymbolProperties::m_textMandatory},
    };
    for (const auto& c : cases) {
        TSymbolProperties symbol;
        CLayerUtils::GetSymbolProperties(symbol, LoadPaint({Prop(c.component, "true")}), 8, 100);
        for (const auto& other : cases)
            EXPECT_EQ(symbol.*other.member, other.component == c.component)
                << "flag " << c.component << ", member of " << other.component;
    }
}

// Values beyond 32 bits saturate before they become integers; the opacity copy is the low byte
// of the truncated opacity, not clamped to 255.
TEST_F(LayerUtilsTest, SymbolIntegersSaturateBeyondInt32)
{
    const struct {
        const char* name;
        const char* value57;
        const char* value58;
        const char* opacity;
        int32 expected57, expected58;
        double expectedOpacity;
        uint8 expectedByte;
    } cases[] = {
        {"beyond both ends", "3e9", "-3e9", "1e10", 2147483647, -2147483647 - 1, 2550000000000.0, 0xFF},
        {"the ends, truncated", "2147483647.9", "-2147483648.9", "1.2", 2147483647, -2147483647 - 1, 306.0, 50},
    };
    for (const auto& c : cases) {
        IStyleContainer* layer = LoadPaint({Prop(57, c.value57), Prop(58, c.value58), Prop(24, c.opacity)});
        TSymbolProperties symbol;
        CLayerUtils::GetSymbolProperties(symbol, layer, 8, 100);
        EXPECT_EQ(symbol.m_offset1.x, c.expected57) << c.name;
        EXPECT_EQ(symbol.m_offset1.y, c.expected58) << c.name;
        EXPECT_EQ(symbol.m_opacity, c.expectedOpacity) << c.name;
        EXPECT_EQ(symbol.m_alpha, c.expectedByte) << c.name;
    }
}

TEST_F(LayerUtilsTest, SizesBecomePixelsWithTheFactors)
{
    struct Case {
        const char* name;
        const char* text;
        const char* icon;
        int dpi;
        TStyleSizeFactors (*source)();
        double textPixels, iconPixels;
    } cases[] = {
        {"no hook", "2.5", "3", 160, nullptr, 16, 19}, // 15.748..., 18.897...
        {"icon at 96 dpi", "0", "3", 96, nullptr, 0, 11},
        {"font factor 1.5", "2.5", "3", 160, [] { return TStyleSizeFactors{1.5, 1.0}; }, 24, 19},
        {"icon factor 2", "2.5", "3", 96, [] { return TStyleSizeFactors{1.0, 2.0}; }, 9, 23},
        // 14.4999... with the double 25.4, 14.5000002 with the single-precision divisor.
        {"float divisor", "3.683", "0", 100, nullptr, 15, 0},
        {"negative half away from zero", "-2.5", "0", 160, nullptr, -16, 0},
    };
    for (const Case& c : cases) {
        CStyleSizeFactors::SetSource(c.source);
        IStyleContainer* layer = LoadPaint({Prop(36, c.text), Prop(59, c.icon)});
        TSymbolProperties symbol;
        CLayerUtils::GetSymbolProperties(symbol, layer, 8, c.dpi);
        EXPECT_EQ(symbol.m_textSize, c.textPixels) << c.name;
        EXPECT_EQ(symbol.m_iconSize, c.iconPixels) << c.name;
    }
}

TEST_F(LayerUtilsTest, TextExpressions)
{
    struct TPart {
        int32 concatenate;
        int partKind; // the whole low byte of 70
        const char* key;
        const char* text;
    };
    struct Case {
        const char* name;
        std::string expression; // the members of child 93, empty for none
        bool preset;            // the record holds a part already
        const char* expressionText;
        std::vector<TPart> parts;
        const char16_t* expressionBefore = u""; // the record's expression text before the read
    } cases[] = {
        {"no expression", "", false, "", {}},
        {"parts in id order, empty skipped",
         R"("96:string": "{name}", "69:string": "Concatenate", "94:nested": [{"95:nested": [
             {"1:uint32": 5, "70:uint32": 1, "71:string": "b"}, {"1:uint32": 2, "72:string": "a"},
             {"1:uint32": 3, "70:uint32": 1}]}])",
         false, "{name}", {{1, 0, "", "a"}, {1, 1, "b", ""}}},
        {"first", R"("69:string": "first", "94:nested": [{"95:nested": [{"1:uint32": 1, "70:uint32": 256, "71:string": "k"}]}])",
         false, "", {{0, 0, "k", ""}}},
        {"switched off by 68", R"("68:uint32": 1, "96:string": "x", "94:nested": [{"95:nested": [{"1:uint32": 1, "71:string": "k"}]}])",
         false, "", {}},
        {"68 zero", R"("68:uint32": 0, "96:string": "x")", false, "x", {{0, 0, "", ""}}},
        {"parts held already", R"("96:string": "x", "94:nested": [{"95:nested": [{"1:uint32": 1, "71:string": "k"}]}])",
         true, "", {{0, 0, "old", ""}}},
        {"two empty parts", R"("94:nested": [{"95:nested": [{"1:uint32": 1}, {"1:uint32": 2, "70:uint32": 3}]}])", false,
         "", {{0, 3, "", ""}}},
        {"two empty parts concatenated",
         R"("69:string": "CONCATENATE", "94:nested": [{"95:nested": [{"1:uint32": 1}, {"1:uint32": 2}]}])", false, "", {}},
        {"no parts", R"("96:string": "")", false, "", {{0, 0, "", ""}}},
        {"an empty 96 keeps the expression text", R"("96:string": "")", false, "old", {{0, 0, "", ""}}, u"old"},
    };
    for (const Case& c : cases) {
        IStyleContainer* layer =
            LoadPaint({Prop(35, "1")}, c.expression.empty() ? "" : "\"93:nested\": [{" + c.expression + "}]");
        TSymbolProperties symbol;
        symbol.m_defaultText = c.expressionBefore;
        if (c.preset) {
            TLabelText old;
            old.m_text1 = u"old";
            symbol.m_textParts.push_back(old);
        }
        CLayerUtils::GetSymbolProperties(symbol, layer, 8, 100);
        EXPECT_EQ(std::string(pz::StringA(symbol.m_defaultText).GetPtr()), c.expressionText) << c.name;
        ASSERT_EQ(symbol.m_textParts.size(), c.parts.size()) << c.name;
        for (size_t i = 0; i < c.parts.size(); ++i) {
            const TLabelText& got = symbol.m_textParts[i];
            EXPECT_EQ(got.m_concatenate, c.parts[i].concatenate) << c.name << " " << i;
            EXPECT_EQ(int(got.m_partKind), c.parts[i].partKind) << c.name << " " << i;
            EXPECT_EQ(std::string(pz::StringA(got.m_text1).GetPtr()), c.parts[i].key) << c.name << " " << i;
            EXPECT_EQ(std::string(pz::StringA(got.m_text2).GetPtr()), c.parts[i].text) << c.name << " " << i;
        }
    }
}

// Each part reads its own 70: an earlier part's does not carry over to the empty part that ends
// the list. A decoded part always holds 70 (0 when the file leaves it out), so the last part here
// is made in code without it.
TEST_F(LayerUtilsTest, TheEmptyPartTakesOnlyTheLastParts70)
{
    IStyleContainer* layer =
        LoadPaint({Prop(35, "1")}, R"("93:nested": [{"94:nested": [{"95:nested": [{"1:uint32": 1, "70:uint32": 1}]}]}])");
    IStyleContainer* expression = layer ? layer->GetStyleAtId(93) : nullptr;
    IStyleContainer* parts = expression ? expression->GetStyleAtId(94) : nullptr;
    ASSERT_NE(parts, nullptr);
    pz::shared_ptr<IStyleContainer> bare(pz::make_shared<CStyleContainer>());
    ASSERT_TRUE(bare);
    static_cast<CStyleContainer*>(parts)->InsertKeyValue(2, bare);
    TSymbolProperties symbol;
    CLayerUtils::GetSymbolProperties(symbol, layer, 8, 100);
    ASSERT_EQ(symbol.m_textParts.size(), 1u);
    EXPECT_EQ(symbol.m_textParts[0].m_concatenate, 0);
    EXPECT_EQ(0, symbol.m_textParts[0].m_partKind);
    EXPECT_TRUE(symbol.m_textParts[0].m_text1.IsEmpty());
    EXPECT_TRUE(symbol.m_textParts[0].m_text2.IsEmpty());
}

TEST_F(LayerUtilsTest, IconsById)
{
    const IconData icons(qortest::LoadStyleAt(
        R"({"root": {"98:nested": [{"99:nested": [{"1:uint32": 7, "59:binary": "4142"}, {"1:uint32": 8}]}]}})",
        m_Holder, {98}));
    pz::BinMem out;
    ASSERT_TRUE(icons.GetIconData(7, out));
    ASSERT_EQ(out.GetSize(), 2);
    EXPECT_EQ(std::string(reinterpret_cast<const char*>(out.GetBuffer()), 2), "AB");
    // Misses leave out as it was.
    // Icon 8 has no blob (the decoder leaves it empty).
    EXPECT_FALSE(icons.GetIconData(9, out));
    EXPECT_FALSE(icons.GetIconData(8, out));
    const IconData none(nullptr);
    EXPECT_FALSE(none.GetIconData(7, out));
    ASSERT_EQ(out.GetSize(), 2);
    EXPECT_EQ(std::string(reinterpret_cast<const char*>(out.GetBuffer()), 2), "AB");
}

// A copy that cannot be made answers false and keeps the caller's content: a fixed buffer too
// small for the blob, and an owned stream whose growth is refused (the first request is the
// scratch copy, the second the stream's own room).
TEST_F(LayerUtilsTest, IconCopyThatCannotBeMadeKeepsOut)
{
    const IconData icons(qortest::LoadStyleAt(R"({"root": {"98:nested": [{"99:nested": [{"1:uint32": 7, "59:binary": "414243"}]}]}})",
                                              m_Holder, {98}));
    unsigned char buffer[2] = {'Z', 'Y'};
    pz::BinMem fixed(buffer, sizeof buffer, false);
    EXPECT_FALSE(icons.GetIconData(7, fixed));
    ASSERT_EQ(fixed.GetSize(), 2);
    EXPECT_EQ(std::string(reinterpret_cast<const char*>(fixed.GetBuffer()), 2), "ZY");

    pz::BinMem owned(1);
    ASSERT_EQ(owned.Write("Z", 1), 1u);
    {
        qortest::ScopedHeapFaults faults(qortest::ScopedHeapFaults::Kth(2));
        EXPECT_FALSE(icons.GetIconData(7, owned));
        EXPECT_EQ(faults.Refused(), 1u);
    }
    ASSERT_EQ(owned.GetSize(), 1);
    EXPECT_EQ(owned.GetBuffer()[0], 'Z');
    // With room to be had the same stream takes the blob.
    ASSERT_TRUE(icons.GetIconData(7, owned));
    EXPECT_EQ(std::string(reinterpret_cast<const char*>(owned.GetBuffer()), 3), "ABC");
}

} // namespace LayerUtils_test
} // namespace
