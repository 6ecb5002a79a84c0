/*
 * Writes small translation resources to a scratch file and reads them back through
 * FileProtoStrings, checking which language is chosen and what each string id answers. A test
 * fills a TTranslations description, resourcewriter turns it into file bytes, SetCurrentLanguage
 * loads from that file, and Text or GetString then looks ids up. A language has to be chosen
 * before lookups can give text, since that call reads the id list and the aliases as well as the
 * strings. Many cases load one translation, then make the load of another fail or come up empty,
 * to show that nothing of the former stays reachable. Log lines are checked as part of the result.
 */
#include "Platform/IO/FileTestUtil.h"
#include "support/AssertionLines.h"
#include "support/CaptureLog.h"
#include "support/PlatformFixture.h"
#include "support/TranslationsResource.h"

#include <gtest/gtest.h>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

namespace {
namespace ProtoStrings_test {

using qortest::FileProtoStrings;
using resourcewriter::TTranslation;
using resourcewriter::TTranslations;

pz::TLanguageCode Code(const char* text)
{
    return pz::TLanguageCode(text, pz::TLanguageCode::eNormalizeResource);
}

// The code a reader holds when no translation is loaded. It goes through normalisation too,
// because Same compares raw bytes and a merely default-constructed code might differ.
pz::TLanguageCode EmptyCode()
{
    pz::TLanguageCode empty;
    return empty.NormalizeLanguage(pz::TLanguageCode::eNormalizeDefault);
}

// Compares the whole object representation, so two codes count as equal only when every byte
// agrees, not when they merely match as languages.
bool Same(const pz::TLanguageCode& a, const pz::TLanguageCode& b)
{
    return std::memcmp(&a, &b, sizeof a) == 0;
}

// Linear search in the sample's English texts. An id without a text records a test failure and
// returns an empty string, so the calling test runs on but cannot pass.
std::string EnglishText(uint32_t id)
{
    for (const auto& t : qortest::TranslationTexts())
        if (t.first == id)
            return t.second;
    ADD_FAILURE() << "no text for " << id;
    return std::string();
}

// Holds one reader at a time. The reference returned by Over is valid until the next call of Over
// or until TearDown, as both destroy the reader behind it.
class ProtoStringsTest : public qortest::PlatformTest {
protected:
    // A reader over the resource written to the scratch folder.
    FileProtoStrings& Over(const TTranslations& resource)
    {
        // The name is fixed, so a second call within a test overwrites the earlier resource; loops
        // over several resources rely on this.
        const std::string path = m_Scratch / "Translations.proto";
        qortest::WriteTranslationsFile(path, resource);
        m_pStrings.reset(new FileProtoStrings(path));
        return *m_pStrings;
    }
    void TearDown() override
    {
        m_pStrings.reset();
        qortest::PlatformTest::TearDown();
    }
    // Declared before the reader, hence destroyed after it: the folder outlives whatever reads
    // from it.
    qortest::FileScratch m_Scratch;
    std::unique_ptr<FileProtoStrings> m_pStrings;
};

// Pins the format from both ends. Writer and reader changed alike would still agree with each
// other, but not with these bytes.
const unsigned char kGolden[] = {0x03, 0x0A, 0x02, 0x01, 0x02, 0x12, 0x1A, 0x0A, 0x03, 0x65, 0x6E, 0x67,
                                 0x12, 0x01, 0x45, 0x1A, 0x10, 0x08, 0x04, 0x10, 0x04, 0x1A, 0x04, 0x68,
                                 0x00, 0x6D, 0x00, 0x22, 0x04, 0x00, 0x01, 0x02, 0x03, 0x04};

TEST_F(ProtoStringsTest, GoldenResourceBothWays)
{
    TTranslations r;
    r.ids = {1, 2};
    TTranslation eng{"eng", "E", {"h", "m"}};
    // Stored uncompressed, so the expected bytes do not depend on how a compressor happens to
    // encode the strings.
    eng.deflate = false;
    r.translations = {eng};
    const std::string bytes = resourcewriter::WriteTranslations(r);
    EXPECT_EQ(bytes, std::string(reinterpret_cast<const char*>(kGolden), sizeof kGolden));
    // The JSON form of the same resource must lead to identical bytes, which shows that the parser
    // fills each field the writer uses here.
    TTranslations fromJson;
    std::string error;
    ASSERT_TRUE(resourcewriter::TranslationsFromJson(
        R"({"ids": [1, 2], "translations": [{"code": "eng", "name": "E", "strings": ["h", "m"], "deflate": false}]})",
        fromJson, error))
        << error;
    EXPECT_EQ(resourcewriter::WriteTranslations(fromJson), bytes);

    const std::string path = m_Scratch / "golden.proto";
    // The temporary stream is closed at the end of this statement, so the bytes are in the file
    // before the reader opens it.
    std::ofstream(path, std::ios::binary).write(reinterpret_cast<const char*>(kGolden), sizeof kGolden);
    FileProtoStrings strings(path);
    ASSERT_TRUE(strings.SetCurrentLanguage(Code("eng")));
    ASSERT_EQ(strings.GetLanguages().size(), 1u);
    EXPECT_TRUE(Same(strings.GetLanguages()[0].code, Code("eng")));
    EXPECT_EQ(strings.CurrentName(), "E");
    EXPECT_EQ(strings.IdCount(), 2u);
    EXPECT_EQ(strings.Text(1, false), "h");
    EXPECT_EQ(strings.Text(2, false), "m");
}

TEST_F(ProtoStringsTest, FirstPassReadsLanguagesIdsAndAliasesOnly)
{
    FileProtoStrings& s = Over(qortest::SampleTranslations());
    // The empty code selects no translation, yet the call succeeds: the lists are read and no
    // strings are loaded.
    EXPECT_TRUE(s.SetCurrentLanguage(EmptyCode()));
    ASSERT_EQ(s.GetLanguages().size(), 3u);
    EXPECT_EQ(QString::fromUtf16(s.GetLanguages()[0].name.GetString()).toStdString(), "Az\xc9\x99rbaycan dili");
    EXPECT_EQ(s.IdCount(), qortest::TranslationTexts().size());
    EXPECT_EQ(s.AliasCount(), qortest::TranslationAliases().size());
    EXPECT_FALSE(s.HasStrings());
    // Known ids have no entry while nothing is loaded: the unknown-id answer, not a stray read.
    qortest::ScopedCaptureLog log;
    // The log prints ids in decimal: 0xb121860e is 2971764238.
    EXPECT_EQ(s.Text(0xb121860eu), "");
    EXPECT_EQ(log.Matching("Unknown string id : 2971764238").size(), 1u);
}

TEST_F(ProtoStringsTest, FailuresOfTheFirstPassAndOfThePath)
{
    // Ids without a single translation. The file itself can be read, so the failure comes from the
    // empty language list and not from the path.
    TTranslations noLanguages;
    noLanguages.ids = {1, 2};
    FileProtoStrings& s = Over(noLanguages);
    {
        qortest::ScopedCaptureLog log;
        EXPECT_FALSE(s.SetCurrentLanguage(Code("eng")));
        EXPECT_EQ(log.Matching("<DBTools><").size(), 1u);
        EXPECT_EQ(log.Matching("> Error decoding string resource - fill laguages list!").size(), 1u);
    }
    // With no path the call fails earlier and logs a different message, which tells the two
    // failures apart.
    s.m_Path.clear();
    qortest::ScopedCaptureLog log;
    EXPECT_FALSE(s.SetCurrentLanguage(Code("eng")));
    EXPECT_EQ(log.Matching("> Cannot find translations resource!").size(), 1u);
    FileProtoStrings missing(m_Scratch / "none.proto");
    EXPECT_FALSE(missing.SetCurrentLanguage(Code("eng")));
}

TEST_F(ProtoStringsTest, LanguageChoiceAndReloads)
{
    TTranslations r = qortest::SampleTranslations();
    // Two records that score the same: the earlier one wins.
    TTranslation second = r.translations[1];
    // The copy keeps the code "deu", so both records score alike and only the name shows which was
    // taken. Inserted at index 2, it comes right after the original.
    second.name = "Deutsch 2";
    r.translations.insert(r.translations.begin() + 2, second);
    FileProtoStrings& s = Over(r);
    ASSERT_TRUE(s.SetCurrentLanguage(Code("deu")));
    EXPECT_EQ(s.CurrentName(), "Deutsch");
    EXPECT_EQ(s.Text(0xec49635du), "D:m");
    // The lookup counter stands in for opening the resource: an unchanged count means that the
    // loaded strings were reused.
    EXPECT_EQ(s.m_PathLookups, 1);
    // The loaded language again opens nothing.
    ASSERT_TRUE(s.SetCurrentLanguage(s.GetCurrentLanguage()));
    EXPECT_EQ(s.m_PathLookups, 1);
    // Another region of it does.
    ASSERT_TRUE(s.SetCurrentLanguage(Code("deu-AUT")));
    EXPECT_EQ(s.m_PathLookups, 2);
    EXPECT_EQ(s.CurrentName(), "Deutsch");
    // No translation matches: true, nothing changed.
    const pz::TLanguageCode before = s.GetCurrentLanguage();
    ASSERT_TRUE(s.SetCurrentLanguage(Code("qaa")));
    EXPECT_TRUE(Same(before, s.GetCurrentLanguage()));
    EXPECT_EQ(s.Text(0xec49635du), "D:m");
    ASSERT_TRUE(s.SetCurrentLanguage(Code("eng")));
    EXPECT_EQ(s.CurrentName(), "English - British");
    EXPECT_EQ(s.Text(0xec49635du), "m");
}

// A later record that matches better wins over an earlier one that matches at all.
TEST_F(ProtoStringsTest, TheBestMatchWinsOverAnEarlierOne)
{
    TTranslations r = qortest::SampleTranslations();
    TTranslation aut = r.translations[1];
    aut.code = "deu-AUT";
    aut.name = "Deutsch - \xc3\x96sterreich";
    // Changing the first letter turns "D:m" into "A:m", so a looked-up text tells which of the two
    // records was loaded.
    for (std::string& text : aut.strings)
        text.replace(0, 1, "A");
    r.translations.insert(r.translations.begin() + 2, aut);
    FileProtoStrings& s = Over(r);
    ASSERT_GT(Code("deu-AUT").MatchCostISO(Code("deu")), 0);
    const struct {
        const char* request;
        const char* code;
        const char* name;
        const char* metres;
    } cases[] = {
        {"deu-AUT", "deu-AUT", "Deutsch - \xc3\x96sterreich", "A:m"},
        {"deu", "deu", "Deutsch", "D:m"},
    };
    // Both requests use one reader: the second starts with the Austrian record loaded and has to
    // switch back to the plain one.
    for (const auto& c : cases) {
        SCOPED_TRACE(c.request);
        ASSERT_TRUE(s.SetCurrentLanguage(Code(c.request)));
        EXPECT_TRUE(Same(s.GetCurrentLanguage(), Code(c.code)));
        EXPECT_EQ(s.CurrentName(), c.name);
        EXPECT_EQ(s.Text(0xec49635du), c.metres);
    }
}

TEST_F(ProtoStringsTest, LookupsInAPartlyTranslatedLanguage)
{
    // Compressed and plain storage must give the same answers; each round gets a fresh reader over
    // a rewritten file.
    for (bool deflate : {true, false}) {
        SCOPED_TRACE(deflate);
        FileProtoStrings& s = Over(qortest::SampleTranslations(deflate));
        ASSERT_TRUE(s.SetCurrentLanguage(Code("aze")));
        // Untranslated strings hold the British English text.
        EXPECT_EQ(s.Text(0xb121860eu, true), "km");
        for (const auto& t : qortest::TranslationTexts()) {
            // The Azerbaijani sample has one translated id. For the others the flag decides: true
            // gives the English text held in their place, false gives "<null>".
            const bool translated = t.first == qortest::kAzeTranslatedId;
            EXPECT_EQ(s.Text(t.first, true), translated ? "d\xc9\x99q" : t.second);
            EXPECT_EQ(s.Text(t.first, false), translated ? "d\xc9\x99q" : "<null>") << t.first;
        }
        // An alias answers its target's text, translated or not.
        EXPECT_EQ(s.Text(1420924376u, false), "Take the exit");
        for (const auto& alias : qortest::TranslationAliases())
            EXPECT_EQ(s.Text(alias.first, false), EnglishText(alias.second)) << alias.first;
        qortest::ScopedCaptureLog log;
        // An unknown id answers a valid pointer to an empty string, unlike an untranslated one
        // asked for with false, which shows as "<null>".
        const char16_t* unknown = s.GetString(12345, true);
        ASSERT_NE(unknown, nullptr);
        EXPECT_EQ(unknown[0], 0);
        EXPECT_EQ(log.Matching("<DBTools><").size(), 1u);
        EXPECT_EQ(log.Matching("> Unknown string id : 12345").size(), 1u);
    }
}

TEST_F(ProtoStringsTest, WithoutTheTranslatedSetAllIsUntranslated)
{
    TTranslations r = qortest::SampleTranslations();
    // Index 2 is the English record. Its strings still load, so only the flag tells the two
    // answers below apart.
    r.translations[2].withTranslatedSet = false;
    FileProtoStrings& s = Over(r);
    ASSERT_TRUE(s.SetCurrentLanguage(Code("eng")));
    for (const auto& t : qortest::TranslationTexts()) {
        EXPECT_EQ(s.Text(t.first, false), "<null>");
        EXPECT_EQ(s.Text(t.first, true), t.second);
    }
}

TEST_F(ProtoStringsTest, KnownIdsAllocateNothing)
{
    FileProtoStrings& s = Over(qortest::SampleTranslations());
    ASSERT_TRUE(s.SetCurrentLanguage(Code("eng")));
    // Refuses every allocation of a byte or more, and is set up only after the language is loaded.
    // The loops call GetString, as Text builds a std::string that could allocate itself.
    qortest::ScopedHeapFaults faults(qortest::ScopedHeapFaults::AtLeast(1));
    for (const auto& t : qortest::TranslationTexts())
        EXPECT_NE(s.GetString(t.first, true), nullptr);
    for (const auto& alias : qortest::TranslationAliases())
        EXPECT_NE(s.GetString(alias.first, true), nullptr);
    EXPECT_EQ(faults.Refused(), 0u);
}

// Bytes that start no UTF-8 sequence (0xF5 to 0xFF among them) read as U+FFFD each.
TEST_F(ProtoStringsTest, InvalidUtf8ReadsAsReplacementCharacters)
{
    const struct {
        const char* utf8;
        std::u16string utf16;
    } cases[] = {
        {"\xF5\x80\x80", u"\uFFFD\uFFFD\uFFFD"}, {"\xFF\xBF\xBF", u"\uFFFD\uFFFD\uFFFD"},
        {"\xC0\xAF", u"\uFFFD\uFFFD"},               {"\xE2\x82\xAC", u"\u20AC"},
        {"\xF4\x8F\xBF\xBF", u"\U0010FFFF"},
    };
    TTranslations r;
    TTranslation eng{"eng", "E", {}};
    eng.deflate = false;
    size_t units = 0;
    for (const auto& c : cases) {
        r.ids.push_back(uint32_t(r.ids.size() + 1));
        eng.strings.push_back(c.utf8);
        // UTF-16 units plus one terminator per string: 4 + 4 + 3 + 2 + 3 = 16, the last text being
        // a surrogate pair.
        units += c.utf16.size() + 1;
    }
    // Declares exactly the size the expected texts need, so a decoder that gave more replacement
    // characters would not fit.
    eng.resSizeOverride = int64_t(units);
    r.translations = {eng};
    FileProtoStrings& s = Over(r);
    qortest::ScopedCaptureLog log;
    ASSERT_TRUE(s.SetCurrentLanguage(Code("eng")));
    EXPECT_TRUE(qortest::AssertionLines(log).empty());
    for (size_t k = 0; k < r.ids.size(); ++k) {
        SCOPED_TRACE(k);
        EXPECT_EQ(std::u16string(s.GetString(r.ids[k], true)), cases[k].utf16);
    }
}

// A refused growth frees the buffer: no entry of the previous translation may lead into it.
TEST_F(ProtoStringsTest, AFailedGrowthAnswersUnknownIds)
{
    TTranslations r;
    r.ids = {1, 2};
    // German needs 5000 + 1 + 1 + 1 = 5003 units, English only 4. Loading English first therefore
    // leaves a buffer that must grow for German.
    TTranslation deu{"deu", "Deutsch", {std::string(5000, 'x'), "b"}}, eng{"eng", "E", {"a", "b"}};
    deu.deflate = eng.deflate = false;
    r.translations = {deu, eng};
    FileProtoStrings& s = Over(r);
    ASSERT_TRUE(s.SetCurrentLanguage(Code("eng")));
    ASSERT_EQ(s.Text(2), "b");
    qortest::ScopedCaptureLog log;
    {
        // Only the growth to 5003 units is that large.
        qortest::ScopedHeapFaults faults(qortest::ScopedHeapFaults::AtLeast(2 * 5003));
        EXPECT_FALSE(s.SetCurrentLanguage(Code("deu")));
        EXPECT_EQ(faults.Refused(), 1u);
    }
    EXPECT_EQ(log.Matching("> Error decoding string resource - get translations!").size(), 1u);
    for (uint32_t id : {1u, 2u}) {
        ASSERT_EQ(s.Text(id), "") << id;
        EXPECT_EQ(log.Matching("Unknown string id : " + std::to_string(id)).size(), 1u);
    }
    // The next request loads again.
    ASSERT_TRUE(s.SetCurrentLanguage(Code("deu")));
    EXPECT_EQ(s.Text(2), "b");
}

// A chosen translation without a strings record: its name with none of the previous texts.
TEST_F(ProtoStringsTest, ATranslationWithoutStringsAnswersUnknownIds)
{
    TTranslations r = qortest::SampleTranslations();
    r.translations[1].withStrings = false;
    FileProtoStrings& s = Over(r);
    ASSERT_TRUE(s.SetCurrentLanguage(Code("eng")));
    ASSERT_EQ(s.Text(0xec49635du), "m");
    // A missing strings record is no failure: the call returns true and the language counts as
    // chosen.
    EXPECT_TRUE(s.SetCurrentLanguage(Code("deu")));
    EXPECT_EQ(s.CurrentName(), "Deutsch");
    qortest::ScopedCaptureLog log;
    EXPECT_EQ(s.Text(0xec49635du), "");
    // This id is an alias, so aliases too must lose the previous texts; with the plain id above
    // that makes two log lines.
    EXPECT_EQ(s.Text(1420924376u), "");
    EXPECT_EQ(log.Matching("Unknown string id : ").size(), 2u);
    // The same request again keeps answering so.
    EXPECT_TRUE(s.SetCurrentLanguage(Code("deu")));
    EXPECT_EQ(s.Text(0xec49635du), "");
}

// Ids past the loaded strings and aliases whose target is no id (a cycle, say) are unknown.
TEST_F(ProtoStringsTest, MissingEntriesAndAliasTargetsAnswerUnknown)
{
    TTranslations r;
    r.ids = {1, 2, 3};
    r.translations = {TTranslation{"eng", "E", {"a"}}};
    // Pairs of alias and target. 7 leads to id 1 and its text; 5 leads to 6, which is itself an
    // alias and is not followed further.
    r.aliases = {{5, 6}, {6, 5}, {7, 1}};
    FileProtoStrings& s = Over(r);
    ASSERT_TRUE(s.SetCurrentLanguage(Code("eng")));
    EXPECT_EQ(s.Text(1), "a");
    EXPECT_EQ(s.Text(7), "a");
    for (uint32_t id : {3u, 5u}) {
        qortest::ScopedCaptureLog log;
        EXPECT_EQ(s.Text(id), "");
        // The log names the id that was asked for, 5, and not the alias target 6.
        EXPECT_EQ(log.Matching("Unknown string id : " + std::to_string(id)).size(), 1u);
    }
}

// Redirected resources may hold blocks whose sizes lie.
TEST_F(ProtoStringsTest, BlocksWhoseSizesLieFailThePass)
{
    // 57 characters, so 58 units with the terminator: a declared 10 is too few, and a declared 60
    // exceeds what the bytes can give, since no UTF-8 byte yields more than one unit.
    const std::string plain = "Take the exit and then take the exit again, take the exit";
    // Enough stored bytes that deflate could give 2^31 of them.
    const std::string huge(2100000, 'x');
    struct Case {
        const char* what;
        const std::string& text;
        bool deflate;
        int64_t strSize, resSize;
        // True only where inflating runs to its end and the length is then compared; the other
        // cases fail without an assertion line.
        bool assertion;
    } cases[] = {
        {"inflated size short of nStrSize", plain, true, int64_t(plain.size()) + 10, int64_t(plain.size()) + 11, true},
        {"strings past nResSize", plain, true, -1, 10, false},
        // Refused before anything is allocated for them.
        {"nStrSize past what deflate gives", plain, true, 0xFFFFFFFF, -1, false},
        {"more units than bytes", plain, true, -1, int64_t(plain.size()) + 3, false},
        {"nResSize past 31 bits", huge, false, 0x80000000, 0x80000000, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        TTranslations r;
        r.ids = {1};
        TTranslation eng{"eng", "E", {c.text}};
        eng.deflate = c.deflate;
        eng.strSizeOverride = c.strSize;
        eng.resSizeOverride = c.resSize;
        // German is loaded first, so the reader holds a valid text that the failed load of English
        // must make unreachable.
        r.translations = {TTranslation{"deu", "D", {"Ausfahrt"}}, eng};
        FileProtoStrings& s = Over(r);
        ASSERT_TRUE(s.SetCurrentLanguage(Code("deu")));
        ASSERT_EQ(s.Text(1), "Ausfahrt");
        qortest::ScopedCaptureLog log;
        {
            // Nothing in these files needs 64 MB: a larger request trusted a size.
            qortest::ScopedHeapFaults faults(qortest::ScopedHeapFaults::AtLeast(64ul << 20));
            EXPECT_FALSE(s.SetCurrentLanguage(Code("eng")));
            EXPECT_EQ(faults.Refused(), 0u);
        }
        EXPECT_EQ(log.Matching("> Error decoding string resource - get translations!").size(), 1u);
        const std::vector<std::string> asserted = qortest::AssertionLines(log);
        EXPECT_EQ(asserted.size(), c.assertion ? 1u : 0u);
        if (c.assertion && !asserted.empty()) {
            EXPECT_NE(asserted[0].find("nDstSize == m_StringBuff.nStrSize"), std::string::npos);
        }
        // Nothing names the failed translation: the same request loads again.
        EXPECT_TRUE(Same(s.GetCurrentLanguage(), EmptyCode()));
        EXPECT_EQ(s.CurrentName(), "");
        // No entry leads to a string half written or to the previous translation's.
        EXPECT_EQ(s.Text(1), "");
        // One more lookup shows that the failed language is not taken for a loaded one, which
        // would have returned true without reading.
        const int lookups = s.m_PathLookups;
        EXPECT_FALSE(s.SetCurrentLanguage(Code("eng")));
        EXPECT_EQ(s.m_PathLookups, lookups + 1);
    }
}

} // namespace ProtoStrings_test
} // namespace
