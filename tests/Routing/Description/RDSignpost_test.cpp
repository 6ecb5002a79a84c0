// Map sign texts into a guidance point's signs: control words, item payloads and their
// structural messages, spoken forms, the two descriptions, and the colours from the map's
// schemes and from the country's road shields.
#include <Routing/Description/RDBuilder.h>
#include <Routing/Description/RDRouteLinkAttributes.h>
#include <Routing/Description/RDSignpost.h>
#include <Routing/Description/RDSigns.h>

#include <DBReader/MapDBReader.h>
#include <DBReader/Storage/Header/MapBaseValues.h>
#include <DBTools/CountryData.h>
#include <DBTools/DBTools.h>

#include "support/CaptureLog.h"
#include "support/CountriesResource.h"
#include "support/FakeLanguageUtils.h"
#include "support/PlatformFixture.h"
#include "support/RoutingMapTestSupport.h"

#include <gtest/gtest.h>

#include <QTemporaryDir>

#include <memory>
#include <string>
#include <vector>

namespace {
namespace RDSignpost_test {

// The first control word of an item.
char16_t Word(uint32 type, uint32 connection = 0, bool ambiguity = false, uint32 column = 0, uint32 row = 0,
              uint32 layout = 0)
{
    // The fields are or-ed in unmasked, so an argument too large for its bits spills into the next
    // field. Type takes bits 0-3, connection 4-5, the ambiguity flag 6, column 7-9, row 10-12 and
    // layout starts at 13. Word(1, 2, true, 5, 6) gives 1 + 0x20 + 0x40 + 0x280 + 0x1800 = 0x1AE1.
    return char16_t(type | connection << 4 | (ambiguity ? 1u : 0u) << 6 | column << 7 | row << 10 | layout << 13);
}
// A layout-1 item's first word: the row takes bits 7-12.
char16_t Layout1Word(uint32 type, uint32 row) { return char16_t(type | row << 7 | 1u << 13); }

// A plain item: one control word (column 1 so that no word is 0) and its payload.
std::u16string Item(uint32 type, const std::u16string& payload, uint32 connection = 0)
{
    // Column 1 sets bit 7, so type 0 becomes 0x0080 instead of a NUL that would end the text in W,
    // and type 7 becomes 0x0087 instead of U+0007, which Sign uses to close an item.
    return std::u16string(1, Word(type, connection, false, 1)) + payload;
}

// Closes every item, the last one included, with U+0007. An empty list gives an empty text.
std::u16string Sign(const std::vector<std::u16string>& items)
{
    std::u16string text;
    for (const std::u16string& item : items)
        text += item + u'\u0007';
    return text;
}

// The string goes over as a bare pointer, so a zero code unit inside the text would cut it off
// there. That is why the helpers above keep control words away from 0.
pz::StringW W(const std::u16string& text) { return pz::StringW(text.c_str()); }

// Gives the line format the descriptions are built with.
class LineFormatUtils : public qortest::FakeIsoLanguageUtils {
public:
    // The returned pointer refers to m_format and goes stale when a test assigns a new format.
    // Other string ids get null.
    const char16_t* GetString(uint32 id) const override
    {
        return id == 0xD3DC83F5u ? m_format.c_str() : nullptr;
    }
    // Lower case and without a full stop on purpose: the lines expected below start with a capital
    // and end in a full stop, which shows that the builder adds both.
    std::u16string m_format = u"towards %s";
};

// Runs the static parser against one CRDSigns that is reused for all parses of a test, so the
// loops below also depend on a parse clearing the previous result.
class SignpostParseTest : public qortest::PlatformTest {
protected:
    void SetUp() override
    {
        PlatformTest::SetUp();
        m_reader = pz::make_shared<DBReader::CDBReader>(&m_language);
        m_tools = CDBTools::CreateInstance(DBReader::eDBAccessShared, m_reader);
        // A fatal failure here makes gtest skip the test body but still run TearDown, which then
        // meets an empty m_signs. Resetting an empty pointer does nothing.
        ASSERT_TRUE(m_tools);
        m_signs = std::make_unique<CRDSigns>();
    }
    void TearDown() override
    {
        // Released in the reverse order of creation and before the platform fixture goes down: the
        // tools were built on the reader, and the reader on m_language.
        m_signs.reset();
        m_tools.reset();
        m_reader.reset();
        PlatformTest::TearDown();
    }
    // Takes the sign text first, while ProcessSignpostInformation wants the phonemes first. The
    // result tells whether the text held content, not whether it was free of structural problems.
    bool Parse(const std::u16string& text, const std::u16string& phonemes = u"")
    {
        return CRDBuilder::ProcessSignpostInformation(W(phonemes), W(text), m_tools.get(), m_signs.get());
    }
    // No range check, so a test has to assert the number of signs before it asks for one. The
    // reference ends with the next parse, which replaces the items.
    const IRDSign& At(size_t i) const { return *m_signs->GetSigns()[i]; }

    // Declared ahead of the reader, which was given its address, so that it is also destroyed
    // after it.
    LineFormatUtils m_language;
    pz::shared_ptr<DBReader::CDBReader> m_reader;
    pz::shared_ptr<CDBTools> m_tools;
    std::unique_ptr<CRDSigns> m_signs;
};

TEST_F(SignpostParseTest, ControlWordsPlaceTheItem)
{
    // The expected row stands before the column here, whereas Word takes the column first: Word(1,
    // 2, true, 5, 6) has to read as row 6, column 5. In the layout-1 cases 0x00F9 & 0xF gives
    // column 9 and 0x0013 & 0xF gives column 3, so the upper bits of the second word must not leak
    // in.
    struct Case {
        std::u16string words;
        uint32 type, connection;
        bool ambiguity;
        uint32 row, column;
    } cases[] = {
        {std::u16string(1, Word(1, 2, true, 5, 6)), 1, 2, true, 6, 5},
        {std::u16string(1, Word(3, 3, false, 7, 7, 2)), 3, 3, false, 7, 7},
        // Layout 1: the row runs to 63, the column is the second word's low 4 bits.
        {std::u16string{Layout1Word(7, 63), char16_t(0x00F9)}, 7, 0, false, 63, 9},
        {std::u16string{char16_t(Layout1Word(1, 2) | 1u << 4 | 1u << 6), char16_t(0x0013)}, 1, 1, true, 2, 3},
    };
    for (const Case& c : cases) {
        // One more U+0007 at the end, and another put in front for the parse, make an empty piece
        // on either side of the item. Neither may turn into a sign.
        const std::u16string text = Sign({c.words + u"Linz"}) + u'\u0007';
        ASSERT_TRUE(Parse(u'\u0007' + text));
        ASSERT_EQ(m_signs->GetSigns().size(), 1u) << "empty items are skipped";
        EXPECT_EQ(At(0).GetType(), c.type);
        EXPECT_EQ(At(0).GetConnectionInfo(), c.connection);
        EXPECT_EQ(At(0).GetHasAmbiguity(), c.ambiguity);
        EXPECT_EQ(At(0).GetRow(), c.row);
        EXPECT_EQ(At(0).GetColumn(), c.column);
        // Proves that the right number of control words was passed over: if a layout-1 item lost
        // one word instead of two, its second word would stand in front of the name.
        EXPECT_STREQ(At(0).GetText().GetPtr(), "Linz");
    }
}

TEST_F(SignpostParseTest, ItemPayloadsAndTheirStructuralMessages)
{
    const std::string kPrefix = "<Routing><CRDBuilder::ProcessSignpostInformation> Signpost structural problem: ";
    // A faulty item leaves its shield, pictogram and text at their defaults. The pictogram number
    // is expected modulo 256: 300 gives 300 - 256 = 44, and for the 30-digit number the last eight
    // digits decide, since 256 divides 10^8: 34567890 mod 256 = 210. A clamped number would not
    // give that.
    struct Case {
        std::u16string item;
        uint32 shield, pictogram;
        const char* text;
        const char* problem; // null: none
    } cases[] = {
        {Item(2, u"3A 7"), 3, 0, "A 7", nullptr},
        {Item(2, u"3"), 0, 0, "", "invalid route number"},
        {Item(2, u""), 0, 0, "", "invalid route number"},
        {Item(2, u"XA7"), 0, 0, "", "invalid route number shield type"},
        {Item(6, u"300"), 0, 44, "", nullptr},
        {Item(6, u"123456789012345678901234567890"), 0, 210, "", nullptr},
        {Item(6, u""), 0, 0, "", "invalid pictogram"},
        {Item(1, u""), 0, 0, "", "invalid signpost item"},
        {Item(1, u"Graz"), 0, 0, "Graz", nullptr},
        // Shorter than its two control words: kept, nothing read beyond it.
        {std::u16string(1, Layout1Word(1, 4)), 0, 0, "", "invalid signpost item"},
    };
    for (const Case& c : cases) {
        // Opened anew for each case, so the messages counted below belong to this parse alone.
        qortest::ScopedCaptureLog log;
        // The sound second item shows that a problem in the first neither stops the parse nor
        // shifts where the next item starts.
        Parse(Sign({c.item, Item(3, u"Wels")}));
        // Two signs even in the faulty cases: an item with a structural problem is reported but
        // still kept in the list.
        ASSERT_EQ(m_signs->GetSigns().size(), 2u);
        EXPECT_EQ(At(0).GetShieldType(), c.shield);
        EXPECT_EQ(At(0).GetPictogramType(), c.pictogram);
        EXPECT_STREQ(At(0).GetText().GetPtr(), c.text);
        EXPECT_STREQ(At(1).GetText().GetPtr(), "Wels") << "the next item is read on";
        const std::vector<qortest::LogLine> lines = log.Matching("Signpost structural problem");
        if (!c.problem) {
            EXPECT_TRUE(lines.empty()) << c.text;
            continue;
        }
        // Fatal, because the next checks read lines[0]. It also rules out a second message for the
        // same item.
        ASSERT_EQ(lines.size(), 1u) << c.problem;
        EXPECT_EQ(lines[0].level, 1);
        EXPECT_EQ(qortest::LoggedMessage(lines[0]), kPrefix + c.problem);
    }
}

TEST_F(SignpostParseTest, OnlyTypesOtherThanFourFiveAndSixAreContent)
{
    // One item of another type is enough to make the whole text content, even type 0: Centre alone
    // would give false, and the added type-0 item turns it to true.
    struct Case {
        std::vector<std::u16string> items;
        bool content;
    } cases[] = {
        {{Item(4, u"Centre"), Item(5, u"Airport"), Item(6, u"12")}, false},
        {{Item(4, u"Centre"), Item(0, u"x")}, true},
        {{Item(6, u"12"), Item(2, u"1B1")}, true},
        {{}, false},
    };
    for (const Case& c : cases) {
        const std::u16string text = Sign(c.items);
        // With neither tools nor signs the call just classifies the text. It has to agree with the
        // full parse on the next line.
        EXPECT_EQ(CRDBuilder::ProcessSignpostInformation(W(u""), W(text), nullptr, nullptr), c.content);
        EXPECT_EQ(Parse(text), c.content);
        // Being no content affects the return value, not the list: types 4, 5 and 6 still end up
        // as signs.
        EXPECT_EQ(m_signs->GetSigns().size(), c.items.size()) << "every item is kept";
    }
}

TEST_F(SignpostParseTest, DescriptionsByTypeAndTheLineFormat)
{
    // The member towards is what GetDescription(false) returns and line what GetDescription(true)
    // returns. Names are joined with a comma and a space. The lower-case ulm shows that the
    // capital is given to the first letter of the finished line and not to the names in it.
    struct Case {
        std::vector<std::u16string> items;
        const char* towards;
        const char* line;
    } cases[] = {
        // Three destinations: the first two go towards, all three into the line.
        {{Item(1, u"ulm"), Item(1, u"Augsburg"), Item(1, u"München")}, "ulm, Augsburg", "Towards ulm, Augsburg, München."},
        // Route numbers lead the line; destinations follow in type order 1, 3, 7.
        {{Item(7, u"Exit"), Item(3, u"Nord"), Item(2, u"1A8"), Item(1, u"Ulm"), Item(2, u"3E52")},
         "Ulm",
         "Towards A8, E52, Ulm, Nord, Exit."},
        // Without type 1, 7 and 2 the type-3 items go towards; type 7 only without type 1.
        {{Item(3, u"Nord"), Item(3, u"Süd")}, "Nord, Süd", "Towards Nord, Süd."},
        {{Item(3, u"Nord"), Item(7, u"Exit")}, "Exit", "Towards Nord, Exit."},
        {{Item(3, u"Nord"), Item(2, u"1A8")}, "", "Towards A8, Nord."},
        {{Item(1, u"Ulm"), Item(7, u"Exit")}, "Ulm", "Towards Ulm, Exit."},
        // Items without a text take no part; nothing gives empty descriptions.
        {{Item(2, u"3"), Item(1, u""), Item(4, u"Centre")}, "", ""},
        {{Item(2, u"1A8")}, "", "Towards A8."},
    };
    for (const Case& c : cases) {
        // Both descriptions come out of the parse, so a text left over from the previous case
        // would show up here, above all in the cases that expect empty strings.
        Parse(Sign(c.items));
        EXPECT_STREQ(m_signs->GetDescription(false).GetPtr(), c.towards) << c.line;
        EXPECT_STREQ(m_signs->GetDescription(true).GetPtr(), c.line);
    }
}

TEST_F(SignpostParseTest, TheLineFormatIsNeverAPrintfFormat)
{
    // Just the first %s is replaced and the rest stays literal, so "%s %s %n %d%%" with Ulm
    // becomes "Ulm %s %n %d%%." with its %% still doubled. Without a placeholder the destination
    // is dropped. The capital must also work outside ASCII, from ü to Ü.
    struct Case {
        std::u16string format;
        const char* line;
    } cases[] = {
        {u"%s %s %n %d%%", "Ulm %s %n %d%%."},
        {u"über %s", "Über Ulm."},
        {u"no placeholder", "No placeholder."},
    };
    for (const Case& c : cases) {
        // Has to be set before the parse, which asks for the format while it builds the line.
        // Changing it afterwards would leave the stored description as it was.
        m_language.m_format = c.format;
        Parse(Sign({Item(1, u"Ulm")}));
        EXPECT_STREQ(m_signs->GetDescription(true).GetPtr(), c.line);
    }
}

TEST_F(SignpostParseTest, PhonemeBlocks)
{
    // Four items give the valid indexes 0 to 3. The route number is spoken as A1, without its
    // shield digit, and the pictogram has no text, so it can get nothing but a transcription.
    const std::vector<std::u16string> items = {Item(1, u"Linz"), Item(2, u"1A1"), Item(6, u"7"), Item(4, u"Zentrum")};
    struct Case {
        std::u16string phonemes;
        // In these strings \b is the U+0008 that separates text and transcription. After a bad
        // index the later entries are lost even if their own index is valid: the U+0015 entry
        // leaves item 1 as plain R[deu]A1, while entries read earlier stay.
        std::vector<std::string> spoken; // per item
        bool mismatch;
    } cases[] = {
        // A plain block: tag and text, no transcriptions; the pieces after it are not read.
        {u"S[deu-AUT-Latn]\u0014lInts)",
         {"S[deu-AUT-Latn]Linz", "R[deu-AUT-Latn]A1", "", "R[deu-AUT-Latn]Zentrum"},
         false},
        // A phonetic block adds each entry's transcription after U+0008; an opening "(" is
        // passed over and a closing ")" not doubled.
        {u"P[deu-AUT-Latn](\u0014lInts\u0007\u0015a: aIns\u0007\u0016pikto)",
         {"S[deu-AUT-Latn]Linz\bP[deu-AUT-Latn](lInts)", "R[deu-AUT-Latn]A1\bP[deu-AUT-Latn](a: aIns)",
          "P[deu-AUT-Latn](pikto)", "R[deu-AUT-Latn]Zentrum"},
         false},
        // An index past the last item ends the transcriptions.
        {u"P[deu](\u0014lInts\u0007\u0018x\u0007\u0015a: aIns)",
         {"S[deu]Linz\bP[deu](lInts)", "R[deu]A1", "", "R[deu]Zentrum"},
         true},
        // So does a character below 0x14, which gives a negative index.
        {u"P[deu](\u0013x\u0007\u0015a: aIns)", {"S[deu]Linz", "R[deu]A1", "", "R[deu]Zentrum"}, true},
        // A first piece that opens no block ends the phonemes.
        {u"X]S[deu]", {"", "", "", ""}, false},
        {u"", {"", "", "", ""}, false},
    };
    for (const Case& c : cases) {
        qortest::ScopedCaptureLog log;
        // Phonemes that cannot be used do not fail the parse. The result still depends on the
        // items alone, and types 1 and 2 are content.
        ASSERT_TRUE(Parse(Sign(items), c.phonemes));
        ASSERT_EQ(m_signs->GetSigns().size(), items.size());
        for (size_t i = 0; i < items.size(); ++i)
            EXPECT_EQ(std::string(At(i).GetTextPhoneme().GetPtr()), c.spoken[i]) << "item " << i;
        // A bad index is reported once, since it ends the reading of transcriptions. A block that
        // does not open at all is passed over without this message.
        EXPECT_EQ(log.Matching("Signpost structural problem: phoneme order does not match").size(),
                  c.mismatch ? 1u : 0u);
    }
}

TEST_F(SignpostParseTest, AFreshParseResetsTheSigns)
{
    Parse(Sign({Item(1, u"Linz"), Item(1, u"Wels")}));
    // Written straight into the record, because the parse itself is not given a colour. It stands
    // for a scheme applied to the previous sign.
    m_signs->m_nBackgroundColor = 0xFF112233u;
    // A lone type-4 item adds nothing to either description, so any text or colour found
    // afterwards could only come from the first parse.
    Parse(Sign({Item(4, u"Zentrum")}));
    ASSERT_EQ(m_signs->GetSigns().size(), 1u);
    EXPECT_TRUE(m_signs->GetDescription(false).IsEmpty());
    EXPECT_EQ(m_signs->GetBackgroundColor(), 0xFFFFFFFFu);
}

TEST_F(SignpostParseTest, RefusedItemsAndMissingToolsAreReported)
{
    {
        // The first request after the reset is the first item's.
        qortest::ScopedHeapFaults faults(qortest::ScopedHeapFaults::Kth(1));
        // False although both items are of type 1: the parse gives up at the refused item and does
        // not go on to Wels, so the list checked below is empty.
        EXPECT_FALSE(Parse(Sign({Item(1, u"Linz"), Item(1, u"Wels")})));
    }
    EXPECT_TRUE(m_signs->GetSigns().empty());

    qortest::ScopedCaptureLog log;
    EXPECT_TRUE(CRDBuilder::ProcessSignpostInformation(W(u""), W(Sign({Item(1, u"Linz")})), nullptr, m_signs.get()));
    EXPECT_EQ(log.Matching("pDBReader != nullptr").size(), 1u);
    EXPECT_STREQ(m_signs->GetDescription(true).GetPtr(), "Linz.") << "without a format the destinations stand alone";
}

TEST(SignpostRoadCodeImportance, Classes)
{
    // The pairs sit on both sides of the limits 50, 100 and 256: 49 is class 0 and 50 class 1, 99
    // and 100 divide 1 from 2, 255 and 256 divide 2 from 3. Negative numbers fall into class 0.
    const std::pair<int, int> cases[] = {{-5, 0}, {49, 0}, {50, 1}, {99, 1}, {100, 2}, {255, 2}, {256, 3}, {100000, 3}};
    for (const auto& c : cases)
        EXPECT_EQ(CRDBuilder::GetRoadCodeImportance(c.first), c.second) << c.first;
}

// Colours of a sign from the map's colour schemes, on a map of provider 2 with two schemes.
class SignpostSchemeColoursTest : public qortest::PlatformTest {
protected:
    void TearDown() override
    {
        // The builder works on a raw pointer to the tools, and the tools on the map's reader, so
        // they go in this order.
        m_builder.reset();
        m_tools.reset();
        m_map.reset();
        PlatformTest::TearDown();
    }
    // Its assertions are fatal, but they leave just this function. The caller has to wrap it in
    // ASSERT_NO_FATAL_FAILURE, or the test would go on with a null builder.
    void Open()
    {
        // A row of signSchemes holds nine bytes: red, green and blue of the background, then of
        // the border, then of the text. The row 1 to 9 is expected as 0xFF010203, 0xFF040506 and
        // 0xFF070809, with full alpha added.
        const std::string json = R"({"worldMap": "WM_7.map", "sections": [{"id": 0, "baseValues": {"versionLow": 7,
            "versionHigh": 0, "provider": 2, "linkMaxPoints": 500, "linkMaxShapePoints": 8, "addrMatchA": 65545,
            "addrMatchB": 65555, "ufMaxComposedSize": 8, "detailedLevel": 12, "zoneLevel": 3,
            "dataTypes": [{"type": 2, "params": [[0, 10]]}]}},
            {"id": 6, "signSchemes": [[1, 2, 3, 4, 5, 6, 7, 8, 9], [16, 32, 48, 64, 80, 96, 112, 128, 144]]},
            {"id": 10, "hex": "00"}],
          "routing": {"levelShift": 2, "zoneLevel": 6, "regions": [{"file": "Data/Maps/b.cmap", "id": 1,
            "version": 7, "tiles": [{"column": 4000, "row": 2000, "links": [{"name": "a", "length": 100}]}]}]}})";
        m_map = std::make_unique<qortest::RoutingMapTree>();
        ASSERT_TRUE(m_map->OpenJson(json)) << m_map->Error();
        m_tools = CDBTools::CreateInstance(DBReader::eDBAccessShared, m_map->Reader());
        m_builder = std::make_unique<CRDBuilder>(m_tools.get(), nullptr, nullptr, nullptr, nullptr);
    }

    std::unique_ptr<qortest::RoutingMapTree> m_map;
    pz::shared_ptr<CDBTools> m_tools;
    std::unique_ptr<CRDBuilder> m_builder;
};

TEST_F(SignpostSchemeColoursTest, EntryNumberedFromOneOrNone)
{
    ASSERT_NO_FATAL_FAILURE(Open());
    // With two rows in the table the numbers 1 and 2 name a scheme, 0 means none, and 3 and 0xFFFF
    // lie past the end. Provider 12 is refused even with number 1, which is valid for provider 2.
    struct Case {
        uint16 provider, scheme;
        bool taken;
        uint32 background, border, text;
    } cases[] = {
        {2, 1, true, 0xFF010203u, 0xFF040506u, 0xFF070809u},
        {2, 2, true, 0xFF102030u, 0xFF405060u, 0xFF708090u},
        {2, 0, false, 0xFFFFFFFFu, 0xFF000000u, 0xFF000000u},
        // A number past the table names nothing: the shields colour the sign instead.
        {2, 3, false, 0xFFFFFFFFu, 0xFF000000u, 0xFF000000u},
        {2, 0xFFFF, false, 0xFFFFFFFFu, 0xFF000000u, 0xFF000000u},
        {12, 1, false, 0xFFFFFFFFu, 0xFF000000u, 0xFF000000u},
    };
    for (const Case& c : cases) {
        // The provider is changed in the base values already loaded, so a single map serves all
        // cases and nothing but this number differs.
        m_map->Reader()->MapBaseValues()->MAP_PROVIDER = c.provider;
        // A fresh record per case, so that a refused scheme is seen to leave the defaults: white
        // background, black border and text.
        CRDSigns signs;
        EXPECT_EQ(m_builder->AddSignpostColorScheme(c.scheme, &signs), c.taken) << c.scheme;
        EXPECT_EQ(signs.GetBackgroundColor(), c.background);
        EXPECT_EQ(signs.GetBorderColor(), c.border);
        EXPECT_EQ(signs.GetTextColor(), c.text);
    }
}

// Colours of a sign from the road shields of a countries resource.
class SignpostShieldColoursTest : public qortest::PlatformTest {
protected:
    void SetUp() override
    {
        PlatformTest::SetUp();
        ASSERT_TRUE(m_dir.isValid());
        using resourcewriter::TCountry;
        using resourcewriter::TCountryShield;
        resourcewriter::TCountries r;
        // A single image, which all shields and flags below refer to as index 0. The tests look at
        // colours alone.
        r.images = {qortest::TinyCountryImage(8, 8, 0xFF)};
        // Every shield gets its own pair of colours, so the colour a sign ends up with tells which
        // shield was chosen.
        const auto shield = [](uint32_t type, uint32_t priority, uint32_t background, uint32_t text) {
            TCountryShield s;
            s.type = type;
            s.image = 0;
            s.routePriority = priority;
            s.textRect = std::array<float, 4>{0.25f, 0.125f, 0.75f, 0.875f};
            s.signpostBackgroundColor = background;
            s.signpostTextColor = text;
            return s;
        };
        TCountry deu;
        deu.iso3 = "DEU";
        deu.flag = 0;
        // Types 2 and 3 share priority 3 and both come before type 1 with priority 5. That allows
        // one case for the smallest priority and one for a tie.
        deu.shields = {shield(1, 5, 0xFF000001u, 0xFF0000A1u), shield(2, 3, 0xFF000002u, 0xFF0000A2u),
                       shield(3, 3, 0xFF000003u, 0xFF0000A3u)};
        TCountry aut;
        aut.iso3 = "AUT";
        aut.flag = 0;
        aut.shields = {shield(1, 1, 0xFF000011u, 0xFF0000B1u)};
        TCountry zzz;
        // The last resort: the case named default expects exactly these two colours when neither
        // an item nor a road name leads to a shield.
        zzz.iso3 = "ZZZ";
        zzz.flag = 0;
        zzz.shields = {shield(0, 0, 0xFF0000FFu, 0xFF0000FEu)};
        r.countries = {aut, deu, zzz};
        // The names stand in the same order as r.countries: Austria, Germany, and an empty one for
        // ZZZ.
        r.languages = {{"eng", {{"Austria", {}}, {"Germany", {}}, {"", {}}}, {}}};
        const std::string path = m_dir.filePath("countries.proto").toStdString();
        qortest::WriteCountriesFile(path, r);
        m_resource = CCountryDataResource::CreateInstance(
            pz::StringW(path.c_str()), pz::TLanguageCode("eng", pz::TLanguageCode::eNormalizeResource), false);
        ASSERT_TRUE(m_resource);
        // Shield colours need none of the builder's collaborators, so all are null. The resource
        // is not passed in either, and the fixture just keeps it alive for the test.
        m_builder = std::make_unique<CRDBuilder>(nullptr, nullptr, nullptr, nullptr, nullptr);
    }
    void TearDown() override
    {
        m_builder.reset();
        m_resource.reset();
        PlatformTest::TearDown();
    }
    static void Road(CRDRouteLinkAttributes& road, const char* region, uint32 kind)
    {
        road.m_region = region;
        // Kind 0 leaves the road with a region but no name. The region still matters, since shield
        // numbers are looked up by country.
        if (kind == 0)
            return;
        DBReader::TLinkName name;
        name.m_strName = "B 1";
        name.m_uiKind = kind;
        road.m_names.push_back(name);
    }

    QTemporaryDir m_dir;
    pz::shared_ptr<CCountryDataResource> m_resource;
    std::unique_ptr<CRDBuilder> m_builder;
};

// Follows the search for a shield through its stages: route numbers on the sign, the road before,
// the road after, then the default. A later stage must not be reached while an earlier one gives a
// shield.
TEST_F(SignpostShieldColoursTest, MostImportantRouteNumberThenTheRoadsNames)
{
    struct Number {
        uint32 type, shield, connection;
    };
    struct Case {
        // In the case before, three items are turned down for one reason each: connection 0,
        // shield 0, and type 1 instead of 2. Both roads then have a name of kind 1, and the German
        // colours 0xFF000001 show that the road before goes first.
        const char* name;
        std::vector<Number> items;
        uint32 kindBefore, kindAfter;
        uint32 background, text;
    } cases[] = {
        // The smallest route priority wins; of equals (shields 2 and 3) the first.
        {"priority", {{2, 1, 1}, {2, 3, 1}, {2, 2, 1}}, 0, 0, 0xFF000003u, 0xFF0000A3u},
        {"equals", {{2, 1, 1}, {2, 2, 1}, {2, 3, 1}}, 0, 0, 0xFF000002u, 0xFF0000A2u},
        // Only route numbers with connection 1 and a shield count; then the road before, in its
        // country, then the road after, in its own.
        {"before", {{2, 2, 0}, {2, 0, 1}, {1, 3, 1}}, 1, 1, 0xFF000001u, 0xFF0000A1u},
        {"after", {}, 0, 1, 0xFF000011u, 0xFF0000B1u},
        {"default", {}, 0, 0, 0xFF0000FFu, 0xFF0000FEu},
    };
    for (const Case& c : cases) {
        CRDSigns signs;
        for (const Number& n : c.items) {
            // Handed over to the sign record, which deletes its items when it goes out of scope,
            // so there is no delete here.
            CRDSign* sign = new CRDSign;
            sign->m_nType = n.type;
            sign->m_nShieldType = n.shield;
            sign->m_nConnectionInfo = n.connection;
            sign->m_strText = "7";
            signs.m_signs.push_back(sign);
        }
        CRDRouteLinkAttributes before, after;
        Road(before, "DEU", c.kindBefore);
        Road(after, "AUT", c.kindAfter);
        // True even when just the default shield was left, unlike the overload for map schemes,
        // which returns false when it takes nothing.
        EXPECT_TRUE(m_builder->AddSignpostColorScheme(before, after, &signs));
        EXPECT_EQ(signs.GetBackgroundColor(), c.background) << c.name;
        // A shield in this resource has no border colour of its own. The border takes the text
        // colour.
        EXPECT_EQ(signs.GetBorderColor(), c.text) << c.name;
        EXPECT_EQ(signs.GetTextColor(), c.text) << c.name;
    }
}

} // namespace RDSignpost_test
} // namespace
