// The map style file: the style writer's bytes for the format's examples, its descriptions written
// and dumped back; the loader's schema beside the writer's, the header's identifier, and the
// decoding of the struct at offset 64.
#include <Sphere/StyleFile.h>
#include <Platform/IO/MemStream.h>
#include <Platform/Serialization/DecStat.h>
#include <StyleWriter/StyleSchemaTable.h>
#include <StyleWriter/StyleWriter.h>
#include <support/CaptureLog.h>
#include <support/PlatformFixture.h>
#include <support/SpacedHex.h>
#include <gtest/gtest.h>
#include <memory>
#include <string>

namespace {
namespace StyleFile_test {

std::string Hex(const std::string& bytes) { return qortest::SpacedHex(bytes); }

std::string FromHex(const std::string& hex)
{
    std::string out;
    for (size_t i = 0; i + 1 < hex.size(); i += 3)
        out += char(std::stoi(hex.substr(i, 2), nullptr, 16));
    return out;
}

// The format's examples: the built-in style's header (its first 35 bytes; zeros follow) over a
// file of 76 bytes, and the struct of a root holding one icon 7 with the blob 41 42.
const char* const kBuiltInHeader = "51 34 37 06 00 00 00 13 01 00 00 00 00 00 00 2F 00 01 00 "
                                   "4C 00 00 00 00 00 00 00 00 00 00 00 00 00 00 00";
const char* const kIconStruct = "03 22 08 0A 06 08 07 12 02 41 42 04";

std::string GoldenFile() { return FromHex(kBuiltInHeader) + std::string(29, '\0') + FromHex(kIconStruct); }

std::string Write(const std::string& json)
{
    std::string bytes, error;
    EXPECT_TRUE(stylewriter::WriteStyle(json, bytes, error)) << error;
    return bytes;
}

// The root holding one icon 7 with the blob 41 42.
const char* const kOneIcon = R"({"root": {"98:nested": [{"99:nested": [{"1:uint32": 7, "59:binary": "4142"}]}]}})";

TEST(StyleWriter, GoldenIconStruct)
{
    const std::string bytes = Write(kOneIcon);
    ASSERT_EQ(bytes.size(), 64u + 12u);
    EXPECT_EQ(Hex(bytes.substr(64)), kIconStruct);
    // The writer's dump reads the literal file back as the description.
    std::string json, error;
    ASSERT_TRUE(stylewriter::DumpStyle(GoldenFile(), json, error)) << error;
    EXPECT_NE(json.find(R"("root":{"98:nested":[{"99:nested":[{"1:uint32":7,"59:binary":"4142"}]}]})"), std::string::npos)
        << json;
}

// The built-in style's header: "Q47", type 6, number 275, flags 0, 47, 1, the total length, no
// information block, zeros.
TEST(StyleWriter, GoldenHeader)
{
    const std::string bytes = Write(kOneIcon);
    EXPECT_EQ(Hex(bytes.substr(0, 35)), kBuiltInHeader);
    EXPECT_EQ(bytes.substr(35, 29), std::string(29, '\0'));
    // An information block: its struct, the offset where it starts (76), "INFO"; the header counts it.
    const std::string withInfo = Write(R"({"header": {"contentType": 2, "contentNumber": 16}, "root": {}, "info": "030804"})");
    EXPECT_EQ(Hex(withInfo.substr(3, 8)), "02 00 00 00 10 00 00 00");
    EXPECT_EQ(Hex(withInfo.substr(19, 12)), "51 00 00 00 00 00 00 00 0F 00 00 00");
    EXPECT_EQ(Hex(withInfo.substr(64)), "03 04 03 08 04 42 00 00 00 00 00 00 00 49 4E 46 4F");
}

// Each kind's wire form, by field number from the writer's table: a string array item by item
// (an empty one as key 00), never packed.
TEST(StyleWriter, WireFormOfEachKind)
{
    struct Case {
        const char* name;
        const char* root;
        const char* hex; // after 03, before 04
    };
    const Case cases[] = {
        {"uint32 varint", R"({"5:nested": [{"77:uint32": 300}]})", "1A 03 10 AC 02"},
        {"string", R"({"3:nested": [{"4:nested": [{"2:string": "\u00df"}]}]})", "12 06 0A 04 0A 02 C3 9F"},
        {"bool and strings of type 2",
         R"({"1:nested": [{"77:nested": [{"2:nested": [{"38:bool": true, "37:string": ""}]}]}]})",
         "0A 08 0A 06 1A 04 2A 00 30 01"},
        {"double", R"({"5:nested": [{"7:nested": [{"8:nested": [{"9:nested": [{"20:nested": [{"24:nested": [{"25:nested": [{"26:nested": [{"11:double": 1.5}]}]}]}]}]}]}]}]})",
         "1A 17 0A 15 1A 13 0A 11 3A 0F 12 0D 0A 0B 0A 09 11 00 00 00 00 00 00 F8 3F"},
        {"string array items",
         R"({"5:nested": [{"7:nested": [{"8:nested": [{"9:nested": [{"73:nested": [{"74:nested": [{"65:strings": ["a", "", "b"]}]}]}]}]}]}]})",
         "1A 12 0A 10 1A 0E 0A 0C 5A 0A 0A 08 22 01 61 22 00 22 01 62"},
    };
    for (const Case& c : cases) {
        const std::string bytes = Write(std::string(R"({"root": )") + c.root + "}");
        ASSERT_GE(bytes.size(), 66u) << c.name;
        EXPECT_EQ(Hex(bytes.substr(65, bytes.size() - 66)), c.hex) << c.name;
    }
}

TEST(StyleWriter, RefusesWhatTheSchemaDoesNotHold)
{
    const char* const bad[] = {
        R"({"root": {"2:nested": []}})",                 // root registers no component 2
        R"({"root": {"1:string": "x"}})",                // component 1 of the root is nested
        R"({"root": {"98": []}})",                       // no kind
        R"({"root": {"98:nested": [{"99:nested": [{"1:uint32": -1}]}]}})",
        R"({"root": {"98:nested": [{"99:nested": [{"1:uint32": 4294967296}]}]}})",
        R"({"root": {"98:nested": [{"99:nested": [{"59:binary": "414"}]}]}})",
        R"({"root": {"98:nested": [7]}})",
        R"({"header": {"value15": 40000}, "root": {}})",
        R"([])",
    };
    for (const char* json : bad) {
        std::string bytes, error;
        EXPECT_FALSE(stylewriter::WriteStyle(json, bytes, error)) << json;
        EXPECT_FALSE(error.empty()) << json;
    }
}

// The dump reads back every field the writer wrote: the generated style uses every registration.
TEST(StyleWriter, DumpGivesTheDescriptionBack)
{
    const std::string description = stylewriter::GenerateStyleDescription(3);
    std::string bytes, json, error;
    ASSERT_TRUE(stylewriter::WriteStyle(description, bytes, error)) << error;
    ASSERT_TRUE(stylewriter::DumpStyle(bytes, json, error)) << error;
    const std::string header = R"("header":{"contentNumber":275,"contentType":6,"flags":0,"value15":47,"value17":1,)"
                               R"("value31":0,"value33":0})";
    EXPECT_EQ(json, "{" + header + "," + description.substr(1));
    // Cut anywhere inside the struct, the dump refuses.
    for (size_t cut : {size_t(64), size_t(65), bytes.size() / 2, bytes.size() - 1})
        EXPECT_FALSE(stylewriter::DumpStyle(bytes.substr(0, cut), json, error)) << cut;
    // A uint32 (type 5's component 77) holds 32 bits at most; a wider one is refused, not cut.
    const std::string head = GoldenFile().substr(0, 64);
    ASSERT_TRUE(stylewriter::DumpStyle(head + FromHex("03 1A 06 10 FF FF FF FF 0F 04"), json, error)) << error;
    EXPECT_NE(json.find(R"("root":{"5:nested":[{"77:uint32":4294967295}]})"), std::string::npos) << json;
    EXPECT_FALSE(stylewriter::DumpStyle(head + FromHex("03 1A 06 10 80 80 80 80 10 04"), json, error));
    EXPECT_EQ(error, "field 2 value exceeds 32 bits in type 5");
}

// The generator's layer count on a command line: a whole decimal number that an int holds.
TEST(StyleWriter, LayerCountIsAWholeNumber)
{
    const struct {
        const char* text;
        bool taken;
        int layers;
    } cases[] = {
        {"0", true, 0}, {"500", true, 500}, {"2147483647", true, 2147483647},
        {"abc", false, 0}, {"12x", false, 0}, {"", false, 0}, {"-1", false, 0}, {"+3", false, 0}, {" 3", false, 0},
        {"2147483648", false, 0}, {"99999999999999999999", false, 0},
    };
    for (const auto& c : cases) {
        int layers = -7;
        EXPECT_EQ(stylewriter::ParseLayerCount(c.text, layers), c.taken) << '"' << c.text << '"';
        EXPECT_EQ(layers, c.taken ? c.layers : -7) << '"' << c.text << '"';
    }
}

// ---------------------------------------------------------------------------------------------
// The loader's side

class StyleFileTest : public qortest::PlatformTest {
protected:
    void TearDown() override
    {
        m_Holder.reset();
        qortest::PlatformTest::TearDown();
    }
    // Decodes the file's struct (from offset 64) into m_Holder; the decoder's result.
    int Decode(const std::string& bytes)
    {
        pz::BinMem in(reinterpret_cast<unsigned char*>(const_cast<char*>(bytes.data())),
                      static_cast<unsigned long>(bytes.size()), false);
        CStyleFile::SeekToStruct(in);
        const int result = CStyleFile::Decode(&in, m_Holder, "test");
        m_Tell = in.Tell();
        return result;
    }
    pz::shared_ptr<CStyleContainer> m_Holder;
    long m_Tell = -1;
};

// The loader's registry holds the 177 registrations of the table, in order, and agrees entry by
// entry with the writer's own transcription.
TEST_F(StyleFileTest, SchemaHoldsTheTableInOrder)
{
    std::unique_ptr<CStylesDecoders> schema(new CStylesDecoders());
    CStyleFile::FillSchema(*schema);
    size_t registrations = 0;
    for (const auto& list : *schema)
        registrations += list.second.size();
    EXPECT_EQ(registrations, 177u);
    EXPECT_EQ(schema->size(), 76u);

    const auto field = [&](int type, size_t number) {
        const auto& list = (*schema)[static_cast<IStyleContainer::eContainerTypeEnum>(type)];
        return number <= list.size() ? std::make_pair(list[number - 1].first, int(list[number - 1].second))
                                     : std::make_pair(-1, -1);
    };
    EXPECT_EQ(field(9, 13), std::make_pair(93, int(IStyleContainer::eDataContainers)));
    EXPECT_EQ(field(20, 34), std::make_pair(72, int(IStyleContainer::eDataContainers)));
    EXPECT_EQ(field(20, 35), std::make_pair(100, int(IStyleContainer::eDataUInt32)));
    EXPECT_EQ(field(99, 2), std::make_pair(59, int(IStyleContainer::eDataBinary)));
    EXPECT_EQ(field(77, 3), std::make_pair(2, int(IStyleContainer::eDataContainers)));
    // Type 19 has no list; type 92 has one, and no type nests it.
    EXPECT_EQ(schema->count(static_cast<IStyleContainer::eContainerTypeEnum>(19)), 0u);
    EXPECT_EQ(field(92, 1), std::make_pair(22, int(IStyleContainer::eDataContainers)));
    for (const auto& list : *schema)
        for (const auto& r : list.second)
            EXPECT_FALSE(r.first == 92 && r.second == IStyleContainer::eDataContainers) << list.first;

    const stylewriter::TStyleSchemaTable& table = stylewriter::StyleSchemaTable();
    ASSERT_EQ(table.size(), schema->size());
    for (const auto& list : *schema) {
        const std::vector<stylewriter::TStyleField>& written = stylewriter::StyleFieldsOf(list.first);
        ASSERT_EQ(written.size(), list.second.size()) << "type " << list.first;
        for (size_t k = 0; k < written.size(); ++k) {
            EXPECT_EQ(written[k].field, int(k + 1));
            EXPECT_EQ(written[k].component, list.second[k].first) << "type " << list.first << " field " << k + 1;
            EXPECT_EQ(int(written[k].kind), int(list.second[k].second)) << "type " << list.first << " field " << k + 1;
        }
    }
}

// The writer's background style read back: layer 1 of set 1 is a "background" whose fill chain
// 20 > 21 > 22 gives the colour at every zoom level.
TEST_F(StyleFileTest, BackgroundStyleGivesItsColourAtEveryZoom)
{
    std::string bytes, error;
    ASSERT_TRUE(stylewriter::WriteStyle(stylewriter::BackgroundStyleDescription(0x80336699u), bytes, error)) << error;
    ASSERT_EQ(Decode(bytes), pz::eDone);
    IStyleContainer* root = m_Holder->GetStyleAtId(0);
    ASSERT_NE(root, nullptr);
    IStyleContainer* set = root->GetStyleAtId(5) ? root->GetStyleAtId(5)->GetStyleAtId(1) : nullptr;
    IStyleContainer* layers = set ? set->GetStyleAtId(8) : nullptr;
    IStyleContainer* layer = layers ? layers->GetStyleAtId(1) : nullptr;
    ASSERT_NE(layer, nullptr);
    pz::StringW type;
    ASSERT_TRUE(layer->GetStringValue(40, type));
    EXPECT_EQ(std::u16string(type.GetPtr()), u"background");
    IStyleContainer* paint = layer->GetStyleAtId(20);
    IStyleContainer* fill = paint ? paint->GetStyleAtId(21) : nullptr;
    IStyleContainer* stops = fill ? fill->GetStyleAtId(22) : nullptr;
    ASSERT_NE(stops, nullptr);
    for (int zoom : {0, 9, 17, 20}) {
        unsigned int colour = 0;
        EXPECT_TRUE(IStyleContainer::ComputeColorUINT32ValueFromStops(colour, stops, 10, zoom, 0)) << zoom;
        EXPECT_EQ(colour, 0x80336699u) << zoom;
    }
}

// The custom layer templates follow the background in order, each with its type word, its own
// layer id and the template mark.
TEST_F(StyleFileTest, BackgroundStyleCarriesTheCustomTemplates)
{
    std::string bytes, error;
    ASSERT_TRUE(stylewriter::WriteStyle(stylewriter::BackgroundStyleDescription(0xFF000000u, {"paths", "highlighted_lmks"}),
                                        bytes, error))
        << error;
    ASSERT_EQ(Decode(bytes), pz::eDone);
    IStyleContainer* root = m_Holder->GetStyleAtId(0);
    IStyleContainer* set = root && root->GetStyleAtId(5) ? root->GetStyleAtId(5)->GetStyleAtId(1) : nullptr;
    IStyleContainer* layers = set ? set->GetStyleAtId(8) : nullptr;
    ASSERT_NE(layers, nullptr);
    const char16_t* types[] = {u"background", u"paths", u"highlighted_lmks"};
    for (uint32 i = 0; i < 3; ++i) {
        SCOPED_TRACE(i);
        IStyleContainer* layer = layers->GetStyleAtId(long(i + 1));
        ASSERT_NE(layer, nullptr);
        pz::StringW type;
        ASSERT_TRUE(layer->GetStringValue(40, type));
        EXPECT_EQ(std::u16string(type.GetPtr()), types[i]);
        uint32 mark = 0, id = 0;
        EXPECT_EQ(layer->GetUInt32Value(67, mark), i > 0);
        EXPECT_EQ(mark, i > 0 ? 1u : 0u);
        EXPECT_EQ(layer->GetUInt32Value(54, id), i > 0);
        EXPECT_EQ(id, i);
    }
}

// The golden file read back: the root under key 0, the icons under 98, icon 7 with its blob.
TEST_F(StyleFileTest, GoldenIconStructDecodes)
{
    const std::string bytes = GoldenFile();
    ASSERT_EQ(Decode(bytes), pz::eDone);
    ASSERT_EQ(m_Holder->GetStyleContainers().size(), 1u);
    IStyleContainer* root = m_Holder->GetStyleAtId(0);
    ASSERT_NE(root, nullptr);
    IStyleContainer* icons = root->GetStyleAtId(98);
    ASSERT_NE(icons, nullptr);
    ASSERT_EQ(icons->GetStyleContainers().size(), 1u);
    IStyleContainer* icon = icons->GetStyleAtId(7);
    ASSERT_NE(icon, nullptr);
    pz::BinMem blob;
    ASSERT_TRUE(icon->GetBinMemValue(59, blob));
    ASSERT_EQ(blob.GetSize(), 2);
    EXPECT_EQ(std::string(reinterpret_cast<const char*>(blob.GetBuffer()), 2), "AB");
}

TEST_F(StyleFileTest, StyleIdFromTheHeader)
{
    struct Case {
        const char* name;
        std::string bytes;
        bool read;
        unsigned long id;
    };
    std::string wrong = GoldenFile();
    wrong[2] = '8';
    const Case cases[] = {
        {"built-in", GoldenFile(), true, 0x600000113ul},
        {"2 and 16", Write(R"({"header": {"contentType": 2, "contentNumber": 16}, "root": {}})"), true, (2ul << 32) | 16},
        {"both halves unsigned", Write(R"({"header": {"contentType": 4294967295, "contentNumber": 4294967295}, "root": {}})"),
         true, ~0ul},
        {"signature Q48", wrong, false, 0},
        {"shorter than the header", GoldenFile().substr(0, 63), false, 0},
    };
    for (const Case& c : cases) {
        pz::BinMem in(reinterpret_cast<unsigned char*>(const_cast<char*>(c.bytes.data())),
                      static_cast<unsigned long>(c.bytes.size()), false);
        unsigned long id = 12345;
        EXPECT_EQ(CStyleFile::ReadStyleId(in, id), c.read) << c.name;
        EXPECT_EQ(id, c.read ? c.id : 12345ul) << c.name;
    }
}

// Decoding stops at the struct's end marker: the information block after it is never read, and a
// cut struct files nothing, however much of it was decoded, and logs the error.
TEST_F(StyleFileTest, DecodingStopsAtTheEndMarkerAndACutFilesNothing)
{
    const std::string bytes =
        Write(R"({"root": {"98:nested": [{"99:nested": [{"1:uint32": 7, "59:binary": "4142"}]}]}, "info": "03FF"})");
    ASSERT_EQ(Decode(bytes), pz::eDone);
    EXPECT_EQ(m_Tell, 64 + 12);
    EXPECT_NE(m_Holder->GetStyleAtId(0), nullptr);

    const std::string whole = Write(stylewriter::GenerateStyleDescription(2));
    for (size_t cut : {size_t(0), size_t(64), size_t(65), whole.size() / 2, whole.size() - 1}) {
        qortest::ScopedCaptureLog log;
        EXPECT_NE(Decode(whole.substr(0, cut)), pz::eDone) << cut;
        EXPECT_TRUE(m_Holder->GetStyleContainers().empty()) << cut;
        ASSERT_EQ(log.lines().size(), 1u) << cut;
        EXPECT_EQ(log.lines()[0].level, int(pz::Log::eError));
        EXPECT_EQ(qortest::LoggedMessage(log.lines()[0]), "<Sphere><test> Error decoding stream") << cut;
    }
}

} // namespace StyleFile_test
} // namespace
