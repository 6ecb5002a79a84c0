#include <DBReader/MapDBReader.h>
#include <DBReader/StringReader.h>
#include <MapWriter/StringRecordWriter.h>
#include <Platform/IO/MemStream.h>

#include "support/CaptureLog.h"
#include "support/DBReaderTestSupport.h"
#include "support/PlatformFixture.h"
#include "support/StringReaderTestSupport.h"

#include <gtest/gtest.h>

#include <functional>
#include <iterator>
#include <memory>
#include <string>
#include <thread>
#include <vector>

namespace {
namespace StringReader_test {

using DBReader::CDBReader;
using DBReader::CStringReader;
using DBReader::TReaderCustomization;
using mapwriter::TStringRecordDesc;
using qortest::RawLanguageCode;
using qortest::StringTileReader;
using qortest::TestRecord;
using namespace qortest; // the test languages eEng ...
using Bytes = std::vector<uint8_t>;

const TReaderCustomization kShared = {DBReader::eDBAccessShared, nullptr, nullptr};

// The texts of an all-entries result.
std::vector<std::u16string> Split(const char16_t* texts, uint32 count)
{
    std::vector<std::u16string> out;
    for (uint32 i = 0; i <= count; ++i) {
        out.emplace_back(texts);
        texts += out.back().size() + 1;
    }
    return out;
}

// The reader's error lines whole, "<DBReader><function> text", without the place in the source.
std::vector<std::string> WholeErrors(const qortest::ScopedCaptureLog& log)
{
    std::vector<std::string> out;
    for (const qortest::LogLine& line : log.lines()) {
        if (line.level == pz::Log::eError && line.text.find("<DBReader><") != std::string::npos)
            out.push_back(qortest::LoggedMessage(line));
    }
    return out;
}

// The two texts of a tagged or dual result: the name and what follows its terminator.
std::pair<std::u16string, std::u16string> NameAndTag(const char16_t* text)
{
    std::u16string name(text);
    return {name, std::u16string(text + name.size() + 1)};
}

// A map with two languages (eng, deu): language bits 2, so that language 4 = L + 2 can be coded.
mapwriter::TLanguagesSectionDesc TwoLanguages()
{
    mapwriter::TLanguagesSectionDesc d = TestLanguagesSection();
    d.largestEntryCount = 3;
    d.languages.resize(2);
    return d;
}
TStringRecordDesc TwoLanguageRecord(const std::vector<std::pair<uint32, uint32>>& entries, const std::vector<std::u16string>& texts)
{
    return TestRecord(entries, texts, true, 2, 1);
}

class StringReaderTest : public qortest::PlatformTest {
protected:
    void SetUp() override
    {
        qortest::PlatformTest::SetUp();
        Make(TestLanguagesSection());
    }
    void TearDown() override
    {
        m_pMap.reset();
        qortest::PlatformTest::TearDown();
    }
    void Make(const mapwriter::TLanguagesSectionDesc& languages)
    {
        m_pMap.reset();
        m_pMap.reset(new StringTileReader(languages));
        ASSERT_TRUE(m_pMap->IsValid());
    }
    CDBReader& Reader() { return m_pMap->Reader(); }
    CStringReader& Strings() { return *const_cast<CStringReader*>(Reader().GetStringReader()); }
    uint32 Add(const TStringRecordDesc& record) { return m_pMap->Add(record); }
    std::u16string Read(uint32 offset, uint32 language = 0)
    {
        return Reader().ReadString(offset, StringTileReader::Tile(), false, kShared, language, DBReader::eMapDataStrings);
    }
    void SetMapLanguage(const pz::TLanguageCode& code) { m_pMap->Utils().m_MapLanguage = code; }
    pz::TLanguageCode Code(uint32 language) { return Strings().GetLanguages().GetLanguageInfo(int(language - 1))->m_Code; }

    std::unique_ptr<StringTileReader> m_pMap;
};

// Typed from the record layout: single, no spoken forms, language 1 (3 bits of 0), then the
// trivial dictionary's "A": dictionary bit 0, escape 0, 16 bits of 0x0041, end 1.
TEST_F(StringReaderTest, SingleRecordGoldenBytesBothWays)
{
    const Bytes golden = {0x80, 0x20, 0x80};
    const TStringRecordDesc record = TestRecord({{eEng, 0}}, {u"A"});
    EXPECT_EQ(mapwriter::StringRecordBytes(mapwriter::TrivialOtmDictionary(), record), golden);
    const uint32 at = m_pMap->Add(golden);
    EXPECT_EQ(Read(at), u"A");
}

// The bytes there count from the data, not from the record at its offset.
TEST_F(StringReaderTest, DecodeAtAnOffsetKeepsToTheBytesThere)
{
    const char data[] = {char(0xFF), char(0x80), char(0x20), char(0x80)}; // a byte, then the record of "A"
    const pz::TLanguageCode eng = RawLanguageCode("eng", "GBR", "Latn");
    struct Case {
        uint32 offset, dataBytes;
        bool read;
    };
    const Case cases[] = {{1, 4, true}, {1, 3, false}, {4, 4, false}, {5, 4, false}};
    for (const Case& c : cases) {
        std::vector<char16_t> out(Strings().GetMaxStringSize() / 2, u'?');
        char16_t* text = out.data();
        EXPECT_EQ(Strings().DecompressString(data, c.offset, eng, &text, nullptr, nullptr, false, 0, c.dataBytes), c.read)
            << c.offset << " " << c.dataBytes;
        EXPECT_EQ(std::u16string(text), c.read ? u"A" : u"") << c.offset << " " << c.dataBytes;
    }
}

// Typed from the record layout: multilingual 1, count present 1, entries - 2 = 1 (3 bits),
// spoken forms 1, first language eng - 1 = 0 (3 bits); deu: 1 (3 bits), string index 1
// (3 bits), has spoken 1; fra: 2, string index 0, has spoken 0; then "X" and "Y" (19 bits each
// in the trivial dictionary: dictionary 0, escape 0, 16 raw bits, end 1) and the spoken forms
// "a" (eng) and "b" (deu): 99 bits.
TEST_F(StringReaderTest, MultilingualRecordGoldenBytesBothWays)
{
    const Bytes golden = {0x27, 0x92, 0x02, 0xB0, 0x00, 0x92, 0x05, 0x90, 0x30, 0x80, 0x88, 0x01, 0x04};
    TStringRecordDesc record = TestRecord({{eEng, 0}, {eDeu, 1}, {eFra, 0}}, {u"X", u"Y"});
    record.spokenForms = true;
    record.entries[0].hasSpoken = true;
    record.entries[0].spoken = u"a";
    record.entries[1].hasSpoken = true;
    record.entries[1].spoken = u"b";
    EXPECT_EQ(mapwriter::StringRecordBytes(mapwriter::TrivialOtmDictionary(), record), golden);

    const uint32 at = m_pMap->Add(golden);
    std::vector<uint8_t> mask(Reader().GetMaxStringLangMaskBytes(), 0xEE);
    uint32 count = 0;
    const char16_t* all =
        Reader().ReadStringAllLanguages(at, StringTileReader::Tile(), count, mask.data(), kShared, DBReader::eMapDataStrings);
    EXPECT_EQ(Split(all, count), (std::vector<std::u16string>{u"X", u"Y", u"X"}));
    EXPECT_EQ(mask, (std::vector<uint8_t>{0x06, 0x01}));
    SetMapLanguage(RawLanguageCode("deu", "DEU", "Latn"));
    EXPECT_EQ(NameAndTag(Reader().ReadStringAndPhoneme(at, StringTileReader::Tile(), 255, kShared, DBReader::eMapDataStrings)),
              std::make_pair(std::u16string(u"Y"), std::u16string(u"P[deu-DEU-Latn](b)")));
    SetMapLanguage(RawLanguageCode("eng", "GBR", "Latn"));
    EXPECT_EQ(NameAndTag(Reader().ReadStringAndPhoneme(at, StringTileReader::Tile(), 255, kShared, DBReader::eMapDataStrings)),
              std::make_pair(std::u16string(u"X"), std::u16string(u"P[eng-GBR-Latn](a)")));
}

// Which entry serves the wanted language (the map language, or a ReadString language).
TEST_F(StringReaderTest, ChoosesTheEntryOfTheWantedLanguage)
{
    struct Case {
        const char* name;
        std::vector<std::pair<uint32, uint32>> entries;
        bool withCount;
        pz::TLanguageCode map;
        uint32 language; // the ReadString argument
        std::u16string expected;
    };
    const pz::TLanguageCode eng = RawLanguageCode("eng", "GBR", "Latn"), deu = RawLanguageCode("deu", "DEU", "Latn"),
                            fra = RawLanguageCode("fra", "FRA", "Latn"), rus = RawLanguageCode("rus", "RUS", "Cyrl"),
                            cmn = RawLanguageCode("cmn", "CHN", "Hans");
    const Case cases[] = {
        {"a single record serves every language", {{eRus, 0}}, true, cmn, 0, u"t0"},
        {"a single record for a stored language", {{eRus, 0}}, true, eng, 3, u"t0"},
        {"two entries without a count", {{eEng, 0}, {eDeu, 1}}, false, deu, 0, u"t1"},
        {"three entries with a count", {{eEng, 0}, {eDeu, 1}, {eFra, 2}}, true, fra, 0, u"t2"},
        {"language 0 is the map language", {{eDeu, 0}, {eFra, 1}}, true, fra, 0, u"t1"},
        {"language 2 is the first stored record", {{eDeu, 0}, {eEng, 1}}, true, fra, 2, u"t1"},
        {"language 3 is the second stored record", {{eEng, 0}, {eDeu, 1}}, true, fra, 3, u"t1"},
        // rus against deu (Latn) scores 2, which n = 2 drops to 0; fra's score of 1 is no win in
        // a record whose entry 0 is Latin.
        {"a Latin entry 0 keeps scores of 2 or less out", {{eDeu, 0}, {eFra, 1}}, true, rus, 0, u"t0"},
        // cmn against jpn scores 2, dropped to 0 for a two-entry record whose second language
        // has variant 0: deu's 1 then wins.
        {"two entries: an entry-0 score of 2 counts as 0", {{eJpn, 0}, {eDeu, 1}}, true, cmn, 0, u"t1"},
        {"three entries: an entry-0 score of 2 stays", {{eJpn, 0}, {eDeu, 1}, {eFra, 2}}, true, cmn, 0, u"t0"},
    };
    for (const Case& c : cases) {
        std::vector<std::u16string> texts;
        for (size_t i = 0; i < c.entries.size(); ++i)
            texts.push_back(u"t" + std::u16string(1, char16_t(u'0' + i)));
        const uint32 at = Add(TestRecord(c.entries, texts, c.withCount));
        SetMapLanguage(c.map);
        EXPECT_EQ(Read(at, c.language), c.expected) << c.name;
    }
}

// The two-entry rule (and the one-candidate rule of a mask) drops entry 0's score of 2 only
// for a second language of variant 0: with a variant, jpn's 2 against cmn stays and beats deu.
TEST_F(StringReaderTest, ASecondLanguageWithAVariantKeepsTheScoreOfTwo)
{
    mapwriter::TLanguagesSectionDesc d = TestLanguagesSection();
    d.languages[eDeu - 1].variant = 512;
    Make(d);
    ASSERT_NE(Code(eDeu).m_Variant, 0);
    SetMapLanguage(RawLanguageCode("cmn", "CHN", "Hans"));
    EXPECT_EQ(Read(Add(TestRecord({{eJpn, 0}, {eDeu, 1}}, {u"t0", u"t1"}))), u"t0");
    std::vector<uint8_t> mask(Reader().GetMaxStringLangMaskBytes(), 0);
    mask.back() = eJpn;
    mask[0] = 1u << (eDeu - 1);
    EXPECT_EQ(Reader().GetBestMapLangId(0, mask.data()), 0);
}

TEST_F(StringReaderTest, TiesKeepTheEarlierEntry)
{
    // fra is served equally by deu and eng (both Latin, neither its language).
    const pz::TLanguageCode fra = RawLanguageCode("fra", "FRA", "Latn");
    SetMapLanguage(fra);
    ASSERT_EQ(fra.MatchCostISO(Code(eDeu), Code(eDeu)), fra.MatchCostISO(Code(eEng), Code(eDeu)));
    ASSERT_GT(fra.MatchCostISO(Code(eEng), Code(eDeu)), 2);
    const uint32 at = Add(TestRecord({{eDeu, 0}, {eEng, 1}, {eRus, 2}}, {u"deu", u"eng", u"rus"}));
    EXPECT_EQ(Read(at), u"deu");
}

TEST_F(StringReaderTest, SharedStringIndexesAndTheLanguageMask)
{
    const uint32 at = Add(TestRecord({{eEng, 0}, {eDeu, 1}, {eFra, 0}, {eEngZZZ, 1}}, {u"Paris", u"Pariser"}));
    std::vector<uint8_t> mask(Reader().GetMaxStringLangMaskBytes(), 0xEE);
    ASSERT_EQ(mask.size(), 7u / 8 + 2);
    uint32 count = 99;
    const char16_t* texts =
        Reader().ReadStringAllLanguages(at, StringTileReader::Tile(), count, mask.data(), kShared, DBReader::eMapDataStrings);
    ASSERT_EQ(count, 3u);
    EXPECT_EQ(Split(texts, count), (std::vector<std::u16string>{u"Paris", u"Pariser", u"Paris", u"Pariser"}));
    // Bits l - 1 of the further entries; the last byte entry 0's language.
    EXPECT_EQ(mask, (std::vector<uint8_t>{uint8_t(1u << 1 | 1u << 2 | 1u << 6), eEng}));
    // The single mode reads a shared text as well.
    SetMapLanguage(RawLanguageCode("fra", "FRA", "Latn"));
    EXPECT_EQ(Read(at), u"Paris");
    SetMapLanguage(RawLanguageCode("eng", "ZZZ", "Latn"));
    EXPECT_EQ(Read(at), u"Pariser");
}

TEST_F(StringReaderTest, LanguageRangeOfTheEntries)
{
    Make(TwoLanguages());
    SetMapLanguage(RawLanguageCode("deu", "DEU", "Latn"));
    const uint32 tile = StringTileReader::Tile();
    // A further entry's language 4 = L + 2 fails the decode; entry 0's does not.
    const uint32 badFurther = Add(TwoLanguageRecord({{1, 0}, {4, 1}}, {u"a", u"b"}));
    const uint32 badFirst = Add(TwoLanguageRecord({{4, 0}, {2, 1}}, {u"first", u"deu"}));
    {
        qortest::ScopedCaptureLog log;
        EXPECT_EQ(Read(badFurther), u"");
        // Each line under the function that logs it: the decoder, then the operation.
        EXPECT_EQ(WholeErrors(log),
                  (std::vector<std::string>{"<DBReader><DBReader::CStringReader::DecompressString> Invalid language index : unLang( 4 )",
                                            "<DBReader><DBReader::CDBReader::ReadString> ReadString failed decompressing string from offset(" +
                                                std::to_string(badFurther) + ") in tile (" + std::to_string(tile) + ")!"}));
        EXPECT_EQ(m_pMap->Counts().corruptReports, std::vector<uint32>{tile});
    }
    qortest::ScopedCaptureLog log;
    // Without a reference language no further entry outscores entry 0, although deu is wanted.
    EXPECT_EQ(Read(badFirst), u"first");
    std::vector<uint8_t> mask(Reader().GetMaxStringLangMaskBytes(), 0xEE);
    uint32 count = 0;
    const char16_t* texts = Reader().ReadStringAllLanguages(badFirst, tile, count, mask.data(), kShared, DBReader::eMapDataStrings);
    EXPECT_EQ(Split(texts, count), (std::vector<std::u16string>{u"first", u"deu"}));
    EXPECT_EQ(mask, (std::vector<uint8_t>{0x02, 0x00}));
    EXPECT_EQ(Reader().GetBestMapLangId(0, mask.data()), 0);
    EXPECT_TRUE(qortest::ReaderErrors(log).empty());
    // The same mask with entry 0's language: deu is the best further entry.
    mask.back() = 1;
    EXPECT_EQ(Reader().GetBestMapLangId(0, mask.data()), 2);
}

// A map of 2048 languages: the masks stay within their bytes (the width would wrap at 2032), and
// language 256, which (language - 1) of an absent language 0 would name, is no record.
TEST_F(StringReaderTest, ManyLanguagesKeepTheMasksWithinTheirBytes)
{
    mapwriter::TLanguagesSectionDesc d = TestLanguagesSection(24, 400);
    d.largestEntryCount = 20; // entry-count width 5
    d.languages.clear();
    for (uint32 i = 0; i < 2048; ++i) {
        const std::string name = "L" + std::to_string(10000 + i);
        d.languages.push_back({"deu", "DEU", "Latn", 0, false, std::u16string(name.begin(), name.end()), u"x"});
    }
    d.languages[1] = {"eng", "GBR", "Latn", 0, false, u"English", u"x"};
    d.languages[255] = {"fra", "FRA", "Latn", 0, false, u"Francais", u"x"};
    Make(d);
    const uint32 languageBits = 12, countBits = 5;
    ASSERT_EQ(Reader().GetMaxStringLangMaskBytes(), 33);

    // 20 entries in languages 1 .. 20, each with a text of its own.
    std::vector<std::pair<uint32, uint32>> entries;
    std::vector<std::u16string> texts;
    std::vector<uint8_t> expectedMask(33, 0);
    for (uint32 k = 0; k < 20; ++k) {
        entries.push_back({k + 1, k});
        const std::string text = "t" + std::to_string(k);
        texts.emplace_back(text.begin(), text.end());
        if (k > 0)
            expectedMask[k / 8] |= uint8_t(1u << (k % 8));
    }
    expectedMask.back() = 1;
    const uint32 wide = Add(TestRecord(entries, texts, true, languageBits, countBits));
    std::vector<uint8_t> mask(33, 0xEE);
    uint32 count = 0;
    const char16_t* all = Reader().ReadStringAllLanguages(wide, StringTileReader::Tile(), count, mask.data(), kShared,
                                                          DBReader::eMapDataStrings);
    EXPECT_EQ(Split(all, count), texts);
    EXPECT_EQ(mask, expectedMask);
    SetMapLanguage(RawLanguageCode("eng", "GBR", "Latn"));
    EXPECT_EQ(Reader().GetBestMapLangId(0, mask.data()), 2);

    // Entry 0 without a language (2050 = L + 2), entry 1 eng: the same text. Without a
    // reference neither scores a language, so entry 0 keeps the match; were record 255 (fra)
    // taken for entry 0, eng's language score 2 would outrun fra's 1.
    const uint32 absent = Add(TestRecord({{2050, 0}, {2, 1}}, {u"abc", u"abc"}, true, languageBits, countBits));
    bool matched = false;
    int32 id = -1;
    const char16_t* got = Reader().ReadStringAutoLang(absent, StringTileReader::Tile(), u"abc", 0, matched, id, kShared,
                                                      DBReader::eMapDataStrings, nullptr);
    ASSERT_NE(got, nullptr);
    EXPECT_EQ(id, 1);
    EXPECT_EQ(Strings().GetLanguageScore(255, 255), 0);
    EXPECT_EQ(Strings().GetLanguageId(255), -1);
}

// Records that break the limits of the languages section fail instead of outrunning the buffers.
TEST_F(StringReaderTest, LimitsOfTheLanguagesSectionFailTheDecode)
{
    struct Case {
        const char* name;
        TStringRecordDesc record;
    };
    // 9 entries for 7 languages; a string index at the entry count or past the next new one; a
    // name of 25 units (24 the longest); a record of 30 text units, far beyond 2 x 80 + 2 bytes.
    TStringRecordDesc nine = TestRecord({{1, 0}, {1, 0}, {2, 0}, {3, 0}, {4, 0}, {5, 0}, {6, 0}, {7, 0}, {8, 0}}, {u"x"});
    const Case cases[] = {
        {"more entries than languages", nine},
        {"a string index at the entry count", TestRecord({{eEng, 0}, {eDeu, 2}}, {u"a", u"b", u"c"})},
        // Index 2 before 1: the pointer form would take the second text stored, the chunked one
        // the third.
        {"a string index past the next new one", TestRecord({{eEng, 0}, {eDeu, 2}, {eRus, 1}}, {u"a", u"b", u"c"})},
        {"a text longer than the longest", TestRecord({{eEng, 0}}, {std::u16string(25, u'x')})},
        {"a record longer than the largest",
         TestRecord({{eEng, 0}, {eDeu, 1}, {eFra, 2}, {eRus, 3}}, std::vector<std::u16string>(4, std::u16string(20, u'y')))},
    };
    for (const Case& c : cases) {
        const uint32 at = Add(c.record);
        qortest::ScopedCaptureLog log;
        SetMapLanguage(RawLanguageCode("rus", "RUS", "Cyrl"));
        EXPECT_EQ(Read(at), u"") << c.name;
        EXPECT_EQ(std::u16string(Reader().ReadString_ChunkRead(at, StringTileReader::Tile(), kShared, 0, DBReader::eMapDataStrings)),
                  u"")
            << c.name;
        EXPECT_EQ(qortest::ReaderErrors(log).size(), 1u) << c.name;
    }
    // Within the limits the same shapes read.
    EXPECT_EQ(Read(Add(TestRecord({{eEng, 0}}, {std::u16string(24, u'x')}))), std::u16string(24, u'x'));
    // Whatever bytes follow in memory, a record is decoded from the largest size at most.
    const Bytes longRecord = mapwriter::StringRecordBytes(mapwriter::TrivialOtmDictionary(), cases[4].record);
    ASSERT_GT(longRecord.size(), 162u);
    std::vector<char16_t> out(Strings().GetMaxStringSize() / 2);
    char16_t* text = out.data();
    EXPECT_FALSE(Strings().DecompressString(reinterpret_cast<const char*>(longRecord.data()), 0,
                                            RawLanguageCode("rus", "RUS", "Cyrl"), &text, nullptr, nullptr, false, 0,
                                            uint32(longRecord.size())));
}

TEST_F(StringReaderTest, ReadBufferHoldsTheLargestRecordWhateverTheOtherValues)
{
    // One language and names of at most 0 units would make the all-entries room 4 bytes.
    mapwriter::TLanguagesSectionDesc d = TestLanguagesSection(0, 40);
    d.languages.resize(1);
    Make(d);
    EXPECT_EQ(Strings().GetAllLangBufSize(), 4u);
    EXPECT_GE(Strings().GetReadBufferBytes(), 82u);
    EXPECT_EQ(Read(Add(TestRecord({{1, 0}}, {u""}, true, 1, 0))), u"");
}

TEST_F(StringReaderTest, TagsCarryLanguageRegionScriptAndSpokenForm)
{
    struct Case {
        const char* name;
        std::vector<std::pair<uint32, uint32>> entries;
        bool spokenForms;
        std::vector<bool> hasSpoken;
        pz::TLanguageCode map;
        uint32 country;
        std::u16string name_, tag;
    };
    const pz::TLanguageCode eng = RawLanguageCode("eng", "GBR", "Latn"), deu = RawLanguageCode("deu", "DEU", "Latn");
    m_pMap->Utils().m_Countries[5] = "AUT";
    const Case cases[] = {
        {"spoken form of entry 0", {{eEng, 0}}, true, {true}, eng, 255, u"n0", u"P[eng-GBR-Latn](s0)"},
        {"no spoken forms", {{eEng, 0}, {eDeu, 1}}, false, {false, false}, deu, 255, u"n1", u"S[deu-DEU-Latn]"},
        // The spoken forms follow every text: the one of the chosen entry is found after them.
        {"spoken form of a middle entry",
         {{eEng, 0}, {eDeu, 1}, {eFra, 2}},
         true,
         {true, true, false},
         deu,
         255,
         u"n1",
         u"P[deu-DEU-Latn](s1)"},
        {"a chosen entry without one", {{eEng, 0}, {eDeu, 1}}, true, {true, false}, deu, 255, u"n1", u"S[deu-DEU-Latn]"},
        {"country 255 keeps ZZZ", {{eEngZZZ, 0}}, false, {false}, eng, 255, u"n0", u"S[eng-ZZZ-Latn]"},
        {"ZZZ takes the country's code", {{eEngZZZ, 0}}, false, {false}, eng, 0x10005, u"n0", u"S[eng-AUT-Latn]"},
        {"a stored region stays", {{eDeu, 0}}, false, {false}, deu, 5, u"n0", u"S[deu-DEU-Latn]"},
    };
    for (const Case& c : cases) {
        TStringRecordDesc record = TestRecord(c.entries, {u"n0", u"n1", u"n2"});
        record.texts.resize(c.entries.size());
        record.spokenForms = c.spokenForms;
        for (size_t k = 0; k < c.entries.size(); ++k) {
            record.entries[k].hasSpoken = c.hasSpoken[k];
            record.entries[k].spoken = u"s" + std::u16string(1, char16_t(u'0' + k));
        }
        const uint32 at = Add(record);
        SetMapLanguage(c.map);
        const auto got = NameAndTag(
            Reader().ReadStringAndPhoneme(at, StringTileReader::Tile(), c.country, kShared, DBReader::eMapDataStrings));
        EXPECT_EQ(got.first, c.name_) << c.name;
        EXPECT_EQ(got.second, c.tag) << c.name;
    }
    char16_t tag[20] = {};
    EXPECT_EQ(CStringReader::AddLangAndRegToPhoneme("eng", "USA", "Latn", tag, false), 16u);
    EXPECT_EQ(std::u16string(tag), u"P[eng-USA-Latn](");
    EXPECT_EQ(CStringReader::AddLangAndRegToPhoneme("eng", "USA", "Latn", tag, true), 15u);
    EXPECT_EQ(std::u16string(tag, 15), u"S[eng-USA-Latn]");
}

// A two-unit result has room for a name and a spoken form of the longest length with the tag.
TEST_F(StringReaderTest, TaggedResultOfTheLongestNameAndSpokenForm)
{
    TStringRecordDesc record = TestRecord({{eEng, 0}}, {std::u16string(24, u'n')});
    record.spokenForms = true;
    record.entries[0].spoken = std::u16string(24, u's');
    const uint32 at = Add(record);
    const auto got =
        NameAndTag(Reader().ReadStringAndPhoneme(at, StringTileReader::Tile(), 255, kShared, DBReader::eMapDataStrings));
    EXPECT_EQ(got.first, std::u16string(24, u'n'));
    EXPECT_EQ(got.second, u"P[eng-GBR-Latn](" + std::u16string(24, u's') + u")");
}

// A slot that read one name and then asks for every entry gets the room for them.
TEST_F(StringReaderTest, ResultBufferGrowsToTheRequest)
{
    const std::u16string name(24, u'w');
    const uint32 at = Add(TestRecord({{eEng, 0}, {eDeu, 1}, {eFra, 2}}, {name, name + u"", u"third"}));
    for (DBReader::TDBAccessSlot slot : {DBReader::eDBAccessRouting, DBReader::eDBAccessShared}) {
        const TReaderCustomization custom = {slot, nullptr, nullptr};
        EXPECT_EQ(std::u16string(Reader().ReadString(at, StringTileReader::Tile(), false, custom, 0, DBReader::eMapDataStrings)),
                  name);
        uint32 count = 0;
        std::vector<uint8_t> mask(Reader().GetMaxStringLangMaskBytes());
        const char16_t* texts =
            Reader().ReadStringAllLanguages(at, StringTileReader::Tile(), count, mask.data(), custom, DBReader::eMapDataStrings);
        EXPECT_EQ(Split(texts, count), (std::vector<std::u16string>{name, name, u"third"})) << slot;
    }
}

// With one language the two-unit result is the largest; a buffer made for one name already has
// its room, so that no later request moves it.
TEST_F(StringReaderTest, ResultBuffersDoNotMoveForALargerRequest)
{
    mapwriter::TLanguagesSectionDesc d = TestLanguagesSection();
    d.languages.resize(1);
    d.largestEntryCount = 2;
    Make(d);
    ASSERT_GT(Strings().GetResultBytes(2), Strings().GetResultBytes(0));
    const uint32 at = Add(TestRecord({{1, 0}}, {u"name"}, true, 1, 0));
    for (DBReader::TDBAccessSlot slot : {DBReader::eDBAccessRouting, DBReader::eDBAccessShared}) {
        const TReaderCustomization custom = {slot, nullptr, nullptr};
        const char16_t* one = Reader().ReadString(at, StringTileReader::Tile(), false, custom, 0, DBReader::eMapDataStrings);
        uint32 count = 0;
        std::vector<uint8_t> mask(Reader().GetMaxStringLangMaskBytes());
        EXPECT_EQ(Reader().ReadStringAllLanguages(at, StringTileReader::Tile(), count, mask.data(), custom,
                                                  DBReader::eMapDataStrings),
                  one)
            << slot;
        const char16_t* tagged = Reader().ReadStringAndPhoneme(at, StringTileReader::Tile(), 255, custom, DBReader::eMapDataStrings);
        EXPECT_EQ(tagged, one) << slot;
        EXPECT_EQ(NameAndTag(tagged), std::make_pair(std::u16string(u"name"), std::u16string(u"S[eng-GBR-Latn]"))) << slot;
    }
}

TEST_F(StringReaderTest, FailuresReportTheTile)
{
    const uint32 tile = StringTileReader::Tile();
    // A text cut by the end of the tile's data.
    TStringRecordDesc record = TestRecord({{eEng, 0}}, {u"abcdef"});
    Bytes cut = mapwriter::StringRecordBytes(mapwriter::TrivialOtmDictionary(), record);
    cut.resize(4);
    const uint32 bad = m_pMap->Add(cut);
    const std::string where = "(" + std::to_string(bad) + ") in tile (" + std::to_string(tile) + ")!";
    uint32 count = 0;
    std::vector<uint8_t> mask(Reader().GetMaxStringLangMaskBytes());
    const pz::TLanguageCode two[2] = {RawLanguageCode("eng", "GBR", "Latn"), RawLanguageCode("deu", "DEU", "Latn")};
    struct Case {
        const char* name;
        std::function<const char16_t*(uint32 tile)> read;
        std::string message;
    };
    const Case cases[] = {
        {"ReadString", [&](uint32 t) { return Reader().ReadString(bad, t, false, kShared, 0, DBReader::eMapDataStrings); },
         "ReadString failed decompressing string from offset"},
        {"ReadString_2Langs", [&](uint32 t) { return Reader().ReadString_2Langs(bad, t, false, two, u"%s/%s", kShared); },
         "ReadString failed decompressing string from offset"},
        {"ReadStringAllLanguages",
         [&](uint32 t) { return Reader().ReadStringAllLanguages(bad, t, count, mask.data(), kShared, DBReader::eMapDataStrings); },
         "ReadStringAllLanguages failed decompressing string from offset"},
        {"ReadStringAndPhoneme",
         [&](uint32 t) { return Reader().ReadStringAndPhoneme(bad, t, 255, kShared, DBReader::eMapDataStrings); },
         "ReadStringAndPhoneme failed decompressing string from offset"},
    };
    for (const Case& c : cases) {
        {
            qortest::ScopedCaptureLog log;
            m_pMap->Storage().ClearReads();
            EXPECT_EQ(std::u16string(c.read(tile)), u"") << c.name;
            const std::vector<std::string> errors = WholeErrors(log);
            ASSERT_FALSE(errors.empty()) << c.name;
            // A dual name decodes twice and reports each failure.
            for (const std::string& e : errors)
                EXPECT_EQ(e, "<DBReader><DBReader::CDBReader::" + std::string(c.name) + "> " + c.message + where) << c.name;
        }
        // Nothing to read: the tile is not there.
        qortest::ScopedCaptureLog log;
        const uint32 absent = qttools::TTileIdOps::BuildID(78, 88, 12);
        EXPECT_EQ(std::u16string(c.read(absent)), u"") << c.name;
        EXPECT_EQ(WholeErrors(log), std::vector<std::string>{"<DBReader><DBReader::CDBReader::" + std::string(c.name) +
                                                             "> Fail read string from (" + std::to_string(bad) +
                                                             ") in tile (" + std::to_string(absent) + ")!"})
            << c.name;
    }
    std::vector<uint32> expected;
    for (int i = 0; i < 4; ++i) {
        for (int k = 0; k < (i == 1 ? 2 : 1); ++k)
            expected.push_back(tile);
        expected.push_back(qttools::TTileIdOps::BuildID(78, 88, 12));
    }
    EXPECT_EQ(m_pMap->Counts().corruptReports, expected);
}

TEST_F(StringReaderTest, DualNames)
{
    struct Case {
        const char* name;
        std::u16string a, b, expected;
    };
    const Case cases[] = {
        {"equal after folding and trimming", u"Wien", u" WIEN ", u"Wien"},
        {"the second holds the first", u"Berlin", u"Berlin-Mitte", u"Berlin-Mitte"},
        {"the first holds the second", u"Frankfurt am Main", u"Frankfurt", u"Frankfurt am Main"},
        {"unrelated names", u"Munich", u"Muenchen", u"Munich\bMuenchen"},
    };
    const pz::TLanguageCode two[2] = {RawLanguageCode("eng", "GBR", "Latn"), RawLanguageCode("deu", "DEU", "Latn")};
    for (const Case& c : cases) {
        const uint32 at = Add(TestRecord({{eEng, 0}, {eDeu, 1}}, {c.a, c.b}));
        EXPECT_EQ(std::u16string(Reader().ReadString_2Langs(at, StringTileReader::Tile(), false, two, u"%s\b%s", kShared)),
                  c.expected)
            << c.name;
    }
    // Two names of the longest length fit the two-unit result with the format's character.
    const std::u16string a(24, u'a'), b(24, u'b');
    const uint32 at = Add(TestRecord({{eEng, 0}, {eDeu, 1}}, {a, b}));
    EXPECT_EQ(std::u16string(Reader().ReadString_2Langs(at, StringTileReader::Tile(), false, two, u"%s\b%s", kShared)),
              a + u"\b" + b);
}

TEST_F(StringReaderTest, AutomaticLanguage)
{
    struct Case {
        const char* name;
        const char16_t* query;
        pz::TLanguageCode map;
        std::u16string expected;
        bool matched;
        int32 languageId;
        bool sameLanguage;
    };
    const pz::TLanguageCode eng = RawLanguageCode("eng", "GBR", "Latn"), deu = RawLanguageCode("deu", "DEU", "Latn"),
                            rus = RawLanguageCode("rus", "RUS", "Cyrl");
    // Entries eng "Red Square", deu "Roter Platz", rus "Krasnaya Ploshchad" (a Cyrillic entry).
    const uint32 at = Add(TestRecord({{eEng, 0}, {eDeu, 1}, {eRus, 2}}, {u"Red Square", u"Roter Platz", u"Krasnaya Ploshchad"}));
    const Case cases[] = {
        {"no query: the best map language", nullptr, deu, u"Roter Platz", false, 0, true},
        {"an empty query", u"", rus, u"Krasnaya Ploshchad", false, 0, true},
        // A match in another script is reported; the language id is a ReadString argument.
        {"a match in another script", u"krasnaya", eng, u"Krasnaya Ploshchad", true, int32(eRus) + 1, false},
        // A match in the script of the map language is not.
        {"a match in the same script", u"roter", eng, u"Roter Platz", false, int32(eDeu) + 1, false},
        {"a word after a space", u"platz", rus, u"Roter Platz", true, int32(eDeu) + 1, false},
        {"tab-led tokens", u"\tred\0square\0", rus, u"Red Square", true, int32(eEng) + 1, true},
        {"no match: the best map language", u"zzz", eng, u"Red Square", false, 0, true},
    };
    for (const Case& c : cases) {
        SetMapLanguage(c.map);
        bool matched = !c.matched, same = !c.sameLanguage;
        int32 id = -1;
        const char16_t* got = Reader().ReadStringAutoLang(at, StringTileReader::Tile(), c.query, 0, matched, id, kShared,
                                                          DBReader::eMapDataStrings, &same);
        ASSERT_NE(got, nullptr) << c.name;
        EXPECT_EQ(std::u16string(got), c.expected) << c.name;
        EXPECT_EQ(matched, c.matched) << c.name;
        EXPECT_EQ(id, c.languageId) << c.name;
        EXPECT_EQ(same, c.sameLanguage) << c.name;
    }
    // A case-sensitive raw text (marked by U+0007 and closed by one more unit) is matched and
    // returned without its marks.
    const uint32 raw = Add(TestRecord({{eEng, 0}, {eRus, 1}}, {u"Other", u"\u0007McDonald Sq\u0007"}));
    SetMapLanguage(eng);
    bool matched = false;
    int32 id = 0;
    EXPECT_EQ(std::u16string(Reader().ReadStringAutoLang(raw, StringTileReader::Tile(), u"mcdonald", 0, matched, id, kShared,
                                                         DBReader::eMapDataStrings, nullptr)),
              u"McDonald Sq");
    EXPECT_EQ(id, int32(eRus) + 1);
}

// The query scores: whole name 6, a word at the start 5, the start of a word 4, inside a word 2.
TEST_F(StringReaderTest, AutomaticLanguageScores)
{
    struct Case {
        const char* name;
        std::u16string first, second; // entries eng, rus
        const char16_t* query;
        std::u16string expected;
    };
    const Case cases[] = {
        {"the whole name before a first word", u"abc def", u"abc", u"abc", u"abc"},
        {"a first word before a prefix", u"abcd", u"abc def", u"abc", u"abc def"},
        {"a prefix before a later word", u"xabc", u"abcd", u"abc", u"abcd"},
        {"a later word before a part", u"xabc", u"x abc", u"abc", u"x abc"},
    };
    SetMapLanguage(RawLanguageCode("jpn", "JPN", "Jpan"));
    for (const Case& c : cases) {
        const uint32 at = Add(TestRecord({{eEng, 0}, {eRus, 1}}, {c.first, c.second}));
        bool matched = false;
        int32 id = 0;
        const char16_t* got = Reader().ReadStringAutoLang(at, StringTileReader::Tile(), c.query, 0, matched, id, kShared,
                                                          DBReader::eMapDataStrings, nullptr);
        ASSERT_NE(got, nullptr);
        EXPECT_EQ(std::u16string(got), c.expected) << c.name;
    }
}

// The language score joins the query score, and a tie goes to the higher match score, else to
// the earlier entry. Map language eng: deu "abc" scores 6 + 1, eng "abc d" 5 + 2, and eng
// matches the map language better; rus and jpn score no language and match it alike.
TEST_F(StringReaderTest, LanguageScoresDecideTheAutomaticChoice)
{
    struct Case {
        const char* name;
        uint32 first, second; // the entries' languages
        std::u16string firstText, secondText;
        int32 languageId;
    };
    const Case cases[] = {
        {"a tie that the match score decides", eDeu, eEng, u"abc", u"abc d", int32(eEng) + 1},
        {"a tie of equal match scores", eRus, eJpn, u"abc", u"abc", int32(eRus) + 1},
    };
    SetMapLanguage(RawLanguageCode("eng", "GBR", "Latn"));
    EXPECT_EQ(Strings().GetLanguageMatchScore(eRus - 1, eRus - 1), Strings().GetLanguageMatchScore(eRus - 1, eJpn - 1));
    EXPECT_GT(Strings().GetLanguageMatchScore(eDeu - 1, eEng - 1), Strings().GetLanguageMatchScore(eDeu - 1, eDeu - 1));
    for (const Case& c : cases) {
        const uint32 at = Add(TestRecord({{c.first, 0}, {c.second, 1}}, {c.firstText, c.secondText}));
        bool matched = false;
        int32 id = 0;
        const char16_t* got = Reader().ReadStringAutoLang(at, StringTileReader::Tile(), u"abc", 0, matched, id, kShared,
                                                          DBReader::eMapDataStrings, nullptr);
        ASSERT_NE(got, nullptr) << c.name;
        EXPECT_EQ(std::u16string(got), c.languageId == int32(c.first) + 1 ? c.firstText : c.secondText) << c.name;
        EXPECT_EQ(id, c.languageId) << c.name;
    }
}

TEST_F(StringReaderTest, AutomaticLanguageWithoutAMaskIsNull)
{
    const uint32 at = Add(TestRecord({{eEng, 0}, {eDeu, 1}}, {u"a", u"b"}));
    qortest::ScopedCaptureLog log;
    bool matched = true;
    int32 id = -1;
    {
        // The scratch mask is the first request.
        qortest::ScopedHeapFaults faults(qortest::ScopedHeapFaults::Kth(1));
        EXPECT_EQ(Reader().ReadStringAutoLang(at, StringTileReader::Tile(), u"a", 0, matched, id, kShared,
                                              DBReader::eMapDataStrings, nullptr),
                  nullptr);
        EXPECT_EQ(faults.Refused(), 1u);
    }
    EXPECT_FALSE(matched);
    EXPECT_EQ(id, 0);
    EXPECT_EQ(qortest::ReaderErrors(log), std::vector<std::string>{"CDBReader failed allocating pLangMask"});
}

TEST_F(StringReaderTest, LanguageScoresAndScripts)
{
    CStringReader& s = Strings();
    const uint8 eng = eEng - 1, deu = eDeu - 1, rus = eRus - 1, engZZZ = eEngZZZ - 1;
    SetMapLanguage(RawLanguageCode("qaa", "", ""));
    EXPECT_EQ(s.GetLanguageScore(eng, eng), 3);
    EXPECT_EQ(s.GetLanguageScore(eng, engZZZ), 2);
    EXPECT_EQ(s.GetLanguageScore(eng, deu), 0);
    EXPECT_FALSE(s.IsDifferentScript(eng, deu));
    EXPECT_TRUE(s.IsDifferentScript(eng, rus));
    SetMapLanguage(RawLanguageCode("deu", "DEU", "Latf"));
    // "Latf" and "Latn" are one script.
    EXPECT_FALSE(s.IsDifferentScript(rus, eng));
    EXPECT_TRUE(s.IsDifferentScript(eng, rus));
    EXPECT_EQ(s.GetLanguageScore(eng, deu), 0); // script Latf is not Latn
    SetMapLanguage(RawLanguageCode("eng", "GBR", "Latn"));
    EXPECT_EQ(s.GetLanguageScore(deu, eng), 2);
    EXPECT_EQ(s.GetLanguageScore(eng, eng), 3);
    EXPECT_EQ(s.GetLanguageScore(engZZZ, eng), 2);
    EXPECT_EQ(s.GetLanguageScore(engZZZ, deu), 0);
    const pz::TLanguageCode map = RawLanguageCode("eng", "GBR", "Latn");
    EXPECT_EQ(s.GetLanguageMatchScore(deu, rus), map.MatchCostISO(Code(eRus), Code(eDeu)));
    // Records out of range have no scores.
    EXPECT_EQ(s.GetLanguageScore(200, eng), 0);
    EXPECT_EQ(s.GetLanguageMatchScore(eng, 200), 0);
    EXPECT_EQ(s.GetLanguageId(7), 0); // the empty record
    EXPECT_EQ(s.GetLanguageId(8), -1);
    EXPECT_EQ(s.GetLanguageId(eng), int32(mapwriter::PackLetters("eng")));
}

TEST_F(StringReaderTest, BestMapLanguageOfAMask)
{
    struct Case {
        const char* name;
        pz::TLanguageCode wanted;
        uint8 first;
        std::vector<uint32> further;
        uint8 expected;
    };
    const Case cases[] = {
        {"entry 0 is the wanted one", RawLanguageCode("deu", "DEU", "Latn"), eDeu, {eEng, eFra}, 0},
        {"a further entry is", RawLanguageCode("fra", "FRA", "Latn"), eDeu, {eEng, eFra}, eFra},
        {"a Latin entry 0 keeps scores of 2 or less", RawLanguageCode("rus", "RUS", "Cyrl"), eDeu, {eFra}, 0},
        {"one candidate: an entry-0 score of 2 counts as 0", RawLanguageCode("cmn", "CHN", "Hans"), eJpn, {eDeu}, eDeu},
        {"two candidates: it stays", RawLanguageCode("cmn", "CHN", "Hans"), eJpn, {eDeu, eFra}, 0},
        {"no language of entry 0", RawLanguageCode("deu", "DEU", "Latn"), 0, {eDeu}, 0},
    };
    for (const Case& c : cases) {
        std::vector<uint8_t> mask(Reader().GetMaxStringLangMaskBytes(), 0);
        mask.back() = c.first;
        for (uint32 l : c.further)
            mask[(l - 1) / 8] |= uint8(1u << ((l - 1) % 8));
        EXPECT_EQ(Strings().GetBestMapLanguageIdx(c.wanted, mask.data()), c.expected) << c.name;
    }
    // The script hint replaces the map language's script by its negation.
    std::vector<uint8_t> mask(Reader().GetMaxStringLangMaskBytes(), 0);
    mask.back() = eEng;
    mask[0] = 1u << (eDeu - 1);
    SetMapLanguage(RawLanguageCode("deu", "DEU", "Latn"));
    EXPECT_EQ(Reader().GetBestMapLangId(0, mask.data()), eDeu);
    pz::TLanguageCode hinted = RawLanguageCode("deu", "DEU", "Latn");
    hinted.m_Script = -int32(mapwriter::PackLetters("Cyrl"));
    EXPECT_EQ(Reader().GetBestMapLangId(int32(mapwriter::PackLetters("Cyrl")), mask.data()),
              Strings().GetBestMapLanguageIdx(hinted, mask.data()));
}

TEST_F(StringReaderTest, ChunkedReadingAgreesWithThePointerForm)
{
    std::vector<uint32> offsets;
    offsets.push_back(Add(TestRecord({{eEng, 0}}, {u"one"})));
    offsets.push_back(Add(TestRecord({{eEng, 0}, {eDeu, 1}}, {u"two-eng", u"two-deu"}, false)));
    offsets.push_back(Add(TestRecord({{eEng, 0}, {eDeu, 0}, {eFra, 1}}, {u"shared", u"fra"})));
    for (const pz::TLanguageCode& map : {RawLanguageCode("eng", "GBR", "Latn"), RawLanguageCode("deu", "DEU", "Latn"),
                                         RawLanguageCode("fra", "FRA", "Latn")}) {
        SetMapLanguage(map);
        for (uint32 at : offsets) {
            m_pMap->Storage().ClearReads();
            const std::u16string chunked =
                Reader().ReadString_ChunkRead(at, StringTileReader::Tile(), kShared, 0, DBReader::eMapDataStrings);
            // A short name costs the tile header and one read of its bytes, not one per refill.
            EXPECT_EQ(m_pMap->Storage().Reads().size(), 2u);
            EXPECT_EQ(chunked, Read(at));
        }
    }
    // The accumulator form under the caller's lock.
    auto lock = DBReader::GetStringsLocker();
    ASSERT_TRUE(lock.IsHeld());
    uint32 offset = offsets[1];
    uint64 accumulator = 0;
    pz::procedure<bool> refill =
        Reader().MakeMapByteRefill(StringTileReader::Tile(), offset, accumulator, DBReader::eMapDataStrings, kShared);
    EXPECT_EQ(std::u16string(Reader().ReadString_ChunkRead(accumulator, refill, kShared, 3, DBReader::eMapDataStrings)),
              u"two-deu");
}

// Several languages from one read of the record, each as ReadString gives it; a record that
// cannot be read or decoded gives false, empty names and the failure reported once.
TEST_F(StringReaderTest, LanguagesOfOneRecordTakeOneRead)
{
    const uint32 tile = StringTileReader::Tile();
    const uint32 at = Add(TestRecord({{eEng, 0}, {eDeu, 1}, {eFra, 2}}, {u"eng", u"deu", u"fra"}, true));
    const uint32 languages[] = {0, 2, 3, 4, 0};
    for (const pz::TLanguageCode& map : {RawLanguageCode("deu", "DEU", "Latn"), RawLanguageCode("fra", "FRA", "Latn")}) {
        SetMapLanguage(map);
        m_pMap->Storage().ClearReads();
        Read(at);
        const size_t single = m_pMap->Storage().Reads().size();
        pz::StringW out[5];
        m_pMap->Storage().ClearReads();
        ASSERT_TRUE(Reader().ReadStringLanguages(at, tile, kShared, languages, 5, out, DBReader::eMapDataStrings));
        EXPECT_EQ(m_pMap->Storage().Reads().size(), single);
        for (uint32 i = 0; i < 5; ++i)
            EXPECT_EQ(std::u16string(out[i].GetString()), Read(at, languages[i])) << languages[i];
    }

    TStringRecordDesc record = TestRecord({{eEng, 0}}, {u"abcdef"});
    Bytes cut = mapwriter::StringRecordBytes(mapwriter::TrivialOtmDictionary(), record);
    cut.resize(4);
    const uint32 bad = m_pMap->Add(cut);
    const uint32 absent = qttools::TTileIdOps::BuildID(78, 88, 12);
    for (const uint32 t : {tile, absent}) {
        pz::StringW out[2] = {pz::StringW(u"stale"), pz::StringW(u"stale")};
        qortest::ScopedCaptureLog log;
        EXPECT_FALSE(Reader().ReadStringLanguages(bad, t, kShared, languages, 2, out, DBReader::eMapDataStrings));
        EXPECT_TRUE(out[0].IsEmpty() && out[1].IsEmpty());
        EXPECT_EQ(WholeErrors(log).size(), 1u) << t;
    }
    EXPECT_EQ(m_pMap->Counts().corruptReports, (std::vector<uint32>{tile, absent}));
}

// The choice of an entry depends on the wanted language, the entry's and entry 0's languages
// only: a reader that has chosen for many other wanted languages (more than it remembers) and
// records, in any order, and one that has read its languages anew, choose as a fresh reader
// does for the one record and language.
TEST_F(StringReaderTest, EntryChoiceDoesNotDependOnEarlierChoices)
{
    const std::vector<std::vector<std::pair<uint32, uint32>>> records = {
        {{eEng, 0}, {eDeu, 1}, {eFra, 2}}, {{eDeu, 0}, {eEng, 1}, {eRus, 2}}, {{eJpn, 0}, {eDeu, 1}},
        {{eRus, 0}, {eFra, 1}, {eCmn, 2}}, {{eEngZZZ, 0}, {eEng, 1}},          {{eCmn, 0}, {eJpn, 1}, {eEngZZZ, 2}},
        {{eDeu, 0}, {eCmn, 1}},
    };
    // Record eCmn here a variant of deu: the wanted language's variant then decides.
    mapwriter::TLanguagesSectionDesc base = TestLanguagesSection();
    base.languages[eCmn - 1] = {"deu", "DEU", "Latn", 512, false, u"Deutsch 2", u"German 2"};
    const pz::TLanguageCode wanted[] = {
        RawLanguageCode("eng", "GBR", "Latn"), RawLanguageCode("eng", "USA", "Latn"),
        RawLanguageCode("deu", "DEU", "Latn"), RawLanguageCode("deu", "DEU", "Latn", 512),
        RawLanguageCode("fra", "FRA", "Latn"), RawLanguageCode("rus", "RUS", "Cyrl"),
        RawLanguageCode("cmn", "CHN", "Hans"), RawLanguageCode("jpn", "JPN", "Jpan"),
    };
    const uint32 tile = StringTileReader::Tile();
    const uint32 languages[] = {0, 2, 3};
    const auto texts = [](size_t n) {
        std::vector<std::u16string> t;
        for (size_t i = 0; i < n; ++i)
            t.push_back(u"t" + std::u16string(1, char16_t(u'0' + i)));
        return t;
    };
    // What a fresh reader gives for each record, wanted language and ReadString language.
    const auto fresh = [&](const mapwriter::TLanguagesSectionDesc& section) {
        std::vector<std::u16string> out;
        for (const pz::TLanguageCode& w : wanted)
            for (const auto& r : records)
                for (uint32 language : languages) {
                    Make(section);
                    const uint32 at = Add(TestRecord(r, texts(r.size())));
                    SetMapLanguage(w);
                    out.push_back(Read(at, language));
                }
        return out;
    };
    // The same on one reader, wanted languages in turn, the one-language and the shared reads.
    const auto shared = [&](bool reverse) {
        std::vector<uint32> at;
        for (const auto& r : records)
            at.push_back(Add(TestRecord(r, texts(r.size()))));
        std::vector<std::u16string> single, together;
        for (size_t k = 0; k < std::size(wanted); ++k) {
            SetMapLanguage(wanted[reverse ? std::size(wanted) - 1 - k : k]);
            for (uint32 offset : at) {
                pz::StringW out[3];
                EXPECT_TRUE(Reader().ReadStringLanguages(offset, tile, kShared, languages, 3, out, DBReader::eMapDataStrings));
                for (uint32 i = 0; i < 3; ++i) {
                    single.push_back(Read(offset, languages[i]));
                    together.push_back(out[i].GetString());
                }
            }
        }
        if (reverse) {
            // Back to the first order: blocks of records x languages per wanted language.
            const size_t block = records.size() * 3;
            for (size_t k = 0; k < std::size(wanted) / 2; ++k)
                for (size_t i = 0; i < block; ++i) {
                    std::swap(single[k * block + i], single[(std::size(wanted) - 1 - k) * block + i]);
                    std::swap(together[k * block + i], together[(std::size(wanted) - 1 - k) * block + i]);
                }
        }
        EXPECT_EQ(together, single);
        return single;
    };
    const std::vector<std::u16string> expected = fresh(base);
    // The choices differ from each wanted language to the next, or the comparisons would show
    // nothing.
    const size_t block = records.size() * 3;
    for (size_t k = 1; k < std::size(wanted); ++k)
        ASSERT_NE(std::vector<std::u16string>(expected.begin() + (k - 1) * block, expected.begin() + k * block),
                  std::vector<std::u16string>(expected.begin() + k * block, expected.begin() + (k + 1) * block))
            << k;
    Make(base);
    EXPECT_EQ(shared(false), expected);
    EXPECT_EQ(shared(true), expected);

    // The same record numbers naming other languages once the languages are read again.
    mapwriter::TLanguagesSectionDesc swapped = base;
    std::swap(swapped.languages[eEng - 1], swapped.languages[eRus - 1]);
    std::swap(swapped.languages[eDeu - 1], swapped.languages[eCmn - 1]);
    const std::vector<std::u16string> expectedSwapped = fresh(swapped);
    ASSERT_NE(expectedSwapped, expected);
    Make(base);
    shared(false);
    const Bytes section = mapwriter::EncodeLanguagesSection(swapped);
    pz::BinMem stream(const_cast<uint8_t*>(section.data()), long(section.size()), false);
    ASSERT_TRUE(Strings().ReadLanguages(stream));
    EXPECT_EQ(shared(false), expectedSwapped);
}

// Up to four languages come from one decode of the record's entries: each name as ReadString
// gives it, texts shared by entries included; a record damaged behind its first text gives what
// the one-language reads give up to the damage, then false with the failure logged once.
TEST_F(StringReaderTest, LanguagesShareOneDecodeOfTheEntries)
{
    const uint32 tile = StringTileReader::Tile();
    TStringRecordDesc damaged = TestRecord({{eEng, 0}, {eDeu, 1}, {eFra, 2}}, {u"eng", u"a longer deu", u"fra"});
    Bytes cut = mapwriter::StringRecordBytes(mapwriter::TrivialOtmDictionary(), damaged);
    cut.resize(cut.size() / 2);
    const std::vector<uint32> records = {
        Add(TestRecord({{eEng, 0}, {eDeu, 1}, {eFra, 2}}, {u"eng", u"deu", u"fra"})),
        Add(TestRecord({{eEng, 0}, {eDeu, 1}, {eFra, 0}}, {u"X", u"Y"})), // fra repeats eng's text
        Add(TestRecord({{eDeu, 0}}, {u"only"})),
        m_pMap->Add(cut),
    };
    const std::vector<std::vector<uint32>> lists = {{0, 2, 3}, {0, 2, 3, 4}, {2, 0}, {3, 3}, {4}};
    uint32 failures = 0;
    for (const pz::TLanguageCode& map : {RawLanguageCode("deu", "DEU", "Latn"), RawLanguageCode("fra", "FRA", "Latn")}) {
        SetMapLanguage(map);
        for (size_t r = 0; r < records.size(); ++r)
            for (const std::vector<uint32>& languages : lists) {
                SCOPED_TRACE(testing::Message() << "record " << r << ", " << languages.size() << " languages from "
                                                << languages[0]);
                std::vector<std::u16string> expected;
                bool fails = false;
                for (uint32 language : languages) {
                    qortest::ScopedCaptureLog log;
                    const std::u16string one = Read(records[r], language);
                    fails = !WholeErrors(log).empty();
                    if (fails) {
                        ++failures;
                        break;
                    }
                    expected.push_back(one);
                }
                pz::StringW out[4];
                qortest::ScopedCaptureLog log;
                EXPECT_EQ(Reader().ReadStringLanguages(records[r], tile, kShared, languages.data(),
                                                       uint32(languages.size()), out, DBReader::eMapDataStrings),
                          !fails);
                EXPECT_EQ(WholeErrors(log).size(), fails ? 1u : 0u);
                for (size_t k = 0; k < languages.size(); ++k)
                    EXPECT_EQ(std::u16string(out[k].GetString()), k < expected.size() ? expected[k] : u"") << k;
            }
    }
    EXPECT_GT(failures, 0u) << "the damaged record fails some language";
}

// The offset form reads the record in windows; whatever the record's place and length, it
// gives the text and the errors of plain 8-byte refills.
TEST_F(StringReaderTest, WindowedChunkReadsMatchPlainRefills)
{
    const std::vector<std::u16string> longTexts = {std::u16string(22, u'a'), std::u16string(22, u'b'),
                                                   std::u16string(21, u'c')};
    const TStringRecordDesc longRecord = TestRecord({{eEng, 0}, {eDeu, 1}, {eFra, 2}}, longTexts);
    const Bytes longBytes = mapwriter::StringRecordBytes(mapwriter::TrivialOtmDictionary(), longRecord);
    // Past one window of 128 bytes, and not ending on a chunk boundary.
    ASSERT_GT(longBytes.size(), 136u);
    ASSERT_NE(longBytes.size() % 8, 0u);
    struct Case {
        const char* name;
        Bytes before; // the data ahead of the record in the section
        Bytes record; // the last bytes of the section
        bool cut;     // the last entry's decode runs past the data: the refill fails, logged
    };
    const Bytes shortBytes = mapwriter::StringRecordBytes(mapwriter::TrivialOtmDictionary(),
                                                          TestRecord({{eEng, 0}, {eFra, 1}}, {u"Ring", u"Anneau"}));
    const Case cases[] = {
        {"a short record at the data's start", {}, shortBytes, false},
        {"a short record at an odd offset", Bytes(13, 0), shortBytes, false},
        {"a record over two windows", Bytes(5, 0), longBytes, false},
        {"a record cut inside the first window", {}, Bytes(longBytes.begin(), longBytes.begin() + 21), true},
        {"a record cut inside the second window", Bytes(3, 0), Bytes(longBytes.begin(), longBytes.end() - 3), true},
    };
    for (const Case& c : cases) {
        Make(TestLanguagesSection());
        if (!c.before.empty())
            m_pMap->Add(c.before);
        const uint32 at = m_pMap->Add(c.record);
        for (const bool last : {false, true}) {
            SetMapLanguage(last ? RawLanguageCode("fra", "FRA", "Latn") : RawLanguageCode("eng", "GBR", "Latn"));
            std::u16string plain;
            std::vector<std::string> plainErrors;
            {
                qortest::ScopedCaptureLog plainLog;
                auto lock = DBReader::GetStringsLocker();
                ASSERT_TRUE(lock.IsHeld());
                uint32 offset = at;
                uint64 accumulator = 0;
                pz::procedure<bool> refill = Reader().MakeMapByteRefill(StringTileReader::Tile(), offset, accumulator,
                                                                        DBReader::eMapDataStrings, kShared);
                plain = Reader().ReadString_ChunkRead(accumulator, refill, kShared, 0, DBReader::eMapDataStrings);
                plainErrors = qortest::ReaderErrors(plainLog);
            }
            // One capture at a time: a second hook would replace the first's.
            qortest::ScopedCaptureLog windowedLog;
            const std::u16string windowed =
                Reader().ReadString_ChunkRead(at, StringTileReader::Tile(), kShared, 0, DBReader::eMapDataStrings);
            if (last) {
                EXPECT_EQ(plainErrors.empty(), !c.cut) << c.name;
            }
            EXPECT_EQ(windowed, plain) << c.name;
            EXPECT_EQ(qortest::ReaderErrors(windowedLog), plainErrors) << c.name;
        }
    }
    // The last entry of a record over two windows reads whole.
    Make(TestLanguagesSection());
    const uint32 at = m_pMap->Add(longBytes);
    SetMapLanguage(RawLanguageCode("fra", "FRA", "Latn"));
    EXPECT_EQ(std::u16string(Reader().ReadString_ChunkRead(at, StringTileReader::Tile(), kShared, 0, DBReader::eMapDataStrings)),
              longTexts[2]);
    // A window lasts one read: the tile's data replaced (a map update), the next read sees it.
    Make(TestLanguagesSection());
    SetMapLanguage(RawLanguageCode("fra", "FRA", "Latn"));
    const uint32 first = m_pMap->Add(shortBytes);
    EXPECT_EQ(std::u16string(Reader().ReadString_ChunkRead(first, StringTileReader::Tile(), kShared, 0, DBReader::eMapDataStrings)),
              u"Anneau");
    mapwriter::TTileRecordDesc tile;
    tile.id = StringTileReader::Tile();
    tile.sectionFlags = 0x01;
    tile.sections[0] = mapwriter::StringRecordBytes(mapwriter::TrivialOtmDictionary(),
                                                    TestRecord({{eEng, 0}, {eFra, 1}}, {u"Road", u"Route"}));
    m_pMap->Storage().Put(tile.id, mapwriter::EncodeTileRecord(tile, false));
    EXPECT_EQ(std::u16string(Reader().ReadString_ChunkRead(first, StringTileReader::Tile(), kShared, 0, DBReader::eMapDataStrings)),
              u"Route");
}

TEST_F(StringReaderTest, BuffersBySlotAndThread)
{
    const uint32 at = Add(TestRecord({{eEng, 0}}, {u"name"}));
    const TReaderCustomization routing = {DBReader::eDBAccessRouting, nullptr, nullptr};
    const TReaderCustomization search = {DBReader::eDBAccessSearch, nullptr, nullptr};
    const uint32 tile = StringTileReader::Tile();
    auto read = [&](const TReaderCustomization& c) { return Reader().ReadString(at, tile, false, c, 0, DBReader::eMapDataStrings); };
    const char16_t* mine[3] = {read(routing), read(search), read(kShared)};
    const char16_t* other[3] = {};
    std::thread worker([&] {
        other[0] = read(routing);
        other[1] = read(search);
        other[2] = read(kShared);
    });
    worker.join();
    EXPECT_EQ(mine[0], other[0]);
    EXPECT_EQ(mine[1], other[1]);
    EXPECT_NE(mine[0], mine[1]);
    EXPECT_NE(mine[2], other[2]);
    EXPECT_EQ(std::u16string(mine[2]), u"name");

    // The strings lock is one for every reader: held here, another thread cannot take it.
    {
        auto lock = DBReader::GetStringsLocker();
        bool taken = true;
        std::thread probe([&] {
            taken = DBReader::TStringBuffs::m_locker.StartSync(false);
            if (taken)
                DBReader::TStringBuffs::m_locker.StopSync();
        });
        probe.join();
        EXPECT_FALSE(taken);
    }
    Reader().ReleaseStringReaderBuffs();
    EXPECT_EQ(std::u16string(read(kShared)), u"name");
}

// Once the buffers exist, reading names takes no memory.
TEST_F(StringReaderTest, WarmReadsTakeNoMemory)
{
    TStringRecordDesc record = TestRecord({{eEng, 0}, {eDeu, 1}}, {u"Ring", u"Ringstr."});
    record.spokenForms = true;
    record.entries[0].spoken = u"ring";
    const uint32 at = Add(record);
    m_pMap->Storage().m_bKeepReads = false;
    const uint32 tile = StringTileReader::Tile();
    std::vector<uint8_t> mask(Reader().GetMaxStringLangMaskBytes());
    auto readAll = [&] {
        uint32 count = 0;
        std::u16string out = Read(at) + u"|";
        out += NameAndTag(Reader().ReadStringAndPhoneme(at, tile, 255, kShared, DBReader::eMapDataStrings)).second + u"|";
        out += Split(Reader().ReadStringAllLanguages(at, tile, count, mask.data(), kShared, DBReader::eMapDataStrings), 1)[1];
        return out + u"|" + Reader().ReadString_ChunkRead(at, tile, kShared, 0, DBReader::eMapDataStrings);
    };
    const std::u16string warm = readAll();
    EXPECT_EQ(warm, u"Ring|P[eng-GBR-Latn](ring)|Ringstr.|Ring");
    qortest::ScopedHeapFaults faults(qortest::ScopedHeapFaults::AtLeast(0));
    EXPECT_EQ(readAll(), warm);
    EXPECT_EQ(faults.Refused(), 0u);
}

} // namespace StringReader_test
} // namespace
