/*
 * Checks how CStringReader::ReadLanguages turns a languages section into buffer sizes, record
 * field widths and a language list. The parsing tests fill a TLanguagesSectionDesc, encode it with
 * the MapWriter, load the bytes through Load and query m_pStrings. The list has two orders:
 * GetLanguageInfo goes by stored record, GetLanguageCode by position in a sorted order whose
 * languages start at 2. The last two tests refuse heap requests, and the final one relies on
 * reader state left by its own previous step.
 */
#include <DBReader/MapLanguages.h>
#include <DBReader/StringReader.h>
#include <MapWriter/StringRecordWriter.h>

#include <Platform/IO/MemStream.h>

#include "support/CaptureLog.h"
#include "support/DBReaderTestSupport.h"
#include "support/PlatformFixture.h"
#include "support/StringReaderTestSupport.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

namespace {
namespace MapLanguages_test {

using DBReader::CMapLanguagesList;
using DBReader::CStringReader;
using mapwriter::TLanguagesSectionDesc;
using mapwriter::TMapLanguageDesc;
using Bytes = std::vector<uint8_t>;

// m_pStrings, the reader under test, comes from the base fixture. The refusal tests put a new
// reader in it, so keep nothing obtained from List() across that step.
class MapLanguagesTest : public qortest::StringSectionTest {
protected:
    bool Load(const Bytes& section) { return LoadSection(section, &CStringReader::ReadLanguages); }
    const CMapLanguagesList& List() const { return m_pStrings->GetLanguages(); }
    std::string CodeText(const pz::TLanguageCode& code) const { return code.ToString().GetPtr(); }
};

// Typed from the section layout: one language "eng" stored with the flag in its fourth byte.
const Bytes kOneLanguage = {
    0x00, 0x00, 0x00, 0x00, 0x01, 0x00, 0x03, 0x00, 0x05, 0x00, 0x10, 0x00, 0x01, 0x00, 0x07, 0x00, 0x00, 0x00, // header
    0x65, 0x6E, 0x67, 0x01, 0x47, 0x42, 0x52, 0x00, 0x4C, 0x61, 0x74, 0x6E, 0x00, 0x00, 0x00, 0x00, // eng-GBR-Latn-0
    0x45, 0x00, 0x6E, 0x00, 0x00, 0x00, 0x45, 0x00, 0x00, 0x00,                                     // "En", "E"
};

TEST_F(MapLanguagesTest, GoldenSectionBothWays)
{
    TLanguagesSectionDesc d;
    d.largestEntryCount = 3;
    d.maxStringLength = 5;
    // The high half is non-zero, so a reader that doubled the whole field would give 131104
    // instead of 32.
    d.packedSize = 0x00010010;
    d.reserved = 7;
    d.languages = {{"eng", "GBR", "Latn", 0, true, u"En", u"E"}};
    EXPECT_EQ(mapwriter::EncodeLanguagesSection(d), kOneLanguage);

    ASSERT_TRUE(Load(kOneLanguage));
    // Twice the low half of the packed-size field; room for every entry of the longest names.
    EXPECT_EQ(m_pStrings->GetMaxPackedSize(), 32);
    EXPECT_EQ(m_pStrings->GetAllLangBufSize(), (5u + 1) * (1 + 1) * 2);
    EXPECT_EQ(m_pStrings->GetMaxStringLangMaskBytes(), 1 / 8 + 2);
    EXPECT_EQ(m_pStrings->GetMaxStringSize(), 12u);
    EXPECT_EQ(m_pStrings->GetReservedField(), 7u);
    EXPECT_EQ(List().GetEntryCountBits(), 1);
    EXPECT_EQ(List().GetLanguageIndexBits(), 1);
    const CMapLanguagesList::TLanguageInfo* eng = List().GetLanguageInfo(0);
    ASSERT_NE(eng, nullptr);
    // The flag byte is no part of the code.
    EXPECT_EQ(eng->m_Code.m_Language, int32(mapwriter::PackLetters("eng")));
    EXPECT_EQ(std::u16string(eng->m_pName), u"En");
    EXPECT_EQ(std::u16string(eng->m_pSecondName), u"E");
    EXPECT_EQ(List().GetLanguageInfo(1)->m_Code.m_Language, 0); // the empty record
    EXPECT_EQ(List().GetLanguageInfo(2), nullptr);
    // One language plus two leading positions: 0 has no language, 1 has the code "qaa", and stored
    // languages begin at 2. A position past the end answers a zero code.
    EXPECT_EQ(List().GetCount(), 3);
    EXPECT_EQ(CodeText(List().GetLanguageCode(1)).substr(0, 3), "qaa");
    EXPECT_EQ(CodeText(List().GetLanguageCode(2)), CodeText(eng->m_Code));
    EXPECT_EQ(List().GetLanguageCode(3).m_Language, 0);
    EXPECT_EQ(List().GetLanguageCode(0).m_Language, 0);
}

// Each width is the number of bits needed to write a value: the language count itself, and the
// largest entry count less 2, but not below 0. For 4 languages and 7 entries the values are 4 and
// 5, three bits each.
TEST_F(MapLanguagesTest, WidthsOfTheRecordFields)
{
    struct Case {
        uint32 languages;
        uint16 largest;
        uint8 countBits, languageBits;
    };
    // The pair 7 and 1 has a largest count below 2, where an unsigned subtraction would wrap.
    // Eight languages take 4 bits, although their highest record index, 7, would fit in 3.
    const Case cases[] = {{1, 2, 0, 1}, {2, 3, 1, 2}, {3, 4, 2, 2}, {4, 7, 3, 3}, {7, 1, 0, 3}, {8, 10, 4, 4}, {0, 2, 0, 0}};
    for (const Case& c : cases) {
        TLanguagesSectionDesc d;
        d.largestEntryCount = c.largest;
        d.languages.assign(c.languages, {"eng", "GBR", "Latn", 0, false, u"x", u"y"});
        ASSERT_TRUE(Load(mapwriter::EncodeLanguagesSection(d))) << c.languages;
        EXPECT_EQ(List().GetEntryCountBits(), c.countBits) << c.largest;
        EXPECT_EQ(List().GetLanguageIndexBits(), c.languageBits) << c.languages;
        EXPECT_EQ(List().GetCount(), int(c.languages) + 2);
        EXPECT_EQ(m_pStrings->GetMaxStringLangMaskBytes(), c.languages / 8 + 2);
    }
}

// Codes of older map data load in their current form, as only the map-data normalisation gives
// them: "alb" is "sqi", and "tux" a transliterated "tur".
TEST_F(MapLanguagesTest, CodesLoadNormalisedForMapData)
{
    TLanguagesSectionDesc d;
    d.languages = {{"tux", "TUR", "Latn", 0, false, u"Turkce", u"Turkish"},
                   {"alb", "ALB", "Latn", 0, false, u"Shqip", u"Albanian"}};
    ASSERT_TRUE(Load(mapwriter::EncodeLanguagesSection(d)));
    const pz::TLanguageCode& tur = List().GetLanguageInfo(0)->m_Code;
    EXPECT_EQ(tur.m_Language, int32(mapwriter::PackLetters("tur")));
    // The transliteration survives the change of code as a non-zero variant.
    EXPECT_NE(tur.m_Variant, 0);
    EXPECT_EQ(List().GetLanguageInfo(1)->m_Code.m_Language, int32(mapwriter::PackLetters("sqi")));
    EXPECT_EQ(List().GetLanguageInfo(1)->m_Code.m_Region, int32(mapwriter::PackLetters("ALB")));
    // Sorted by name: Shqip, Turkce.
    EXPECT_EQ(List().GetLanguageCode(2).m_Language, int32(mapwriter::PackLetters("sqi")));
    EXPECT_EQ(List().GetLanguageCode(3).m_Language, int32(mapwriter::PackLetters("tur")));
}

TEST_F(MapLanguagesTest, SortedByNameNotByStoredOrder)
{
    TLanguagesSectionDesc d = qortest::TestLanguagesSection();
    ASSERT_TRUE(Load(mapwriter::EncodeLanguagesSection(d)));
    // Deutsch, English, Francais, Nihongo, Russkij, World English, Zhongwen.
    const char* expected[] = {"deu", "eng", "fra", "jpn", "rus", "eng", "cmn"};
    for (int i = 0; i < 7; ++i)
        EXPECT_EQ(List().GetLanguageCode(i + 2).m_Language, int32(mapwriter::PackLetters(expected[i]))) << i;
    EXPECT_EQ(List().GetLanguageCode(9).m_Language, 0);
    // Position 7 is the sixth name, World English; only its region tells it from the other "eng"
    // at position 3.
    EXPECT_EQ(List().GetLanguageCode(7).m_Region, int32(mapwriter::PackLetters("ZZZ")));
    // Stored order is the order of the records.
    EXPECT_EQ(std::u16string(List().GetLanguageInfo(0)->m_pName), u"English");
    EXPECT_EQ(std::u16string(List().GetLanguageInfo(6)->m_pSecondName), u"English (world)");
}

// Names the section lacks read as empty texts; codes it lacks fail the load.
TEST_F(MapLanguagesTest, ShortSections)
{
    TLanguagesSectionDesc d;
    d.languages = {{"eng", "GBR", "Latn", 0, false, u"", u""}, {"deu", "DEU", "Latn", 0, false, u"", u""}};
    d.rawNames = true;
    d.nameBytes = {0x41, 0x00, 0x61, 0x00}; // "Aa", unterminated
    // Four bytes are two units without a terminator, and the reader must end that text itself.
    // With no bytes, or one byte that is half a unit, the name is empty but still a valid pointer,
    // as the string constructors below need.
    for (const Bytes& names : {Bytes{0x41, 0x00, 0x61, 0x00}, Bytes{}, Bytes{0x41}}) {
        d.nameBytes = names;
        ASSERT_TRUE(Load(mapwriter::EncodeLanguagesSection(d)));
        const std::u16string first = List().GetLanguageInfo(0)->m_pName;
        EXPECT_EQ(first, names.size() == 4 ? u"Aa" : u"");
        EXPECT_EQ(std::u16string(List().GetLanguageInfo(1)->m_pName), u"");
        EXPECT_EQ(std::u16string(List().GetLanguageInfo(0)->m_pSecondName), u"");
        EXPECT_EQ(std::u16string(List().GetLanguageInfo(1)->m_pSecondName), u"");
    }
    Bytes section = mapwriter::EncodeLanguagesSection(d);
    // The header takes 18 bytes and each record 16, so two languages need 50. At 17 the header is
    // incomplete, at 49 the second record. Growing from 17 to 49 pads with zeros, but the count of
    // 2 in bytes 4 and 5 is kept and still asks for 50.
    for (size_t cut : {size_t(17), size_t(18 + 31), size_t(0)}) {
        section.resize(cut);
        EXPECT_FALSE(Load(section)) << cut;
    }
}

TEST_F(MapLanguagesTest, RefusedMemoryFailsTheLoad)
{
    const Bytes section = mapwriter::EncodeLanguagesSection(qortest::TestLanguagesSection());
    bool refused = true;
    // Refuses the first heap request, then the second, and so on until a load runs with none
    // refused. The bound of 100 stops a load that never gets that far, which the check after the
    // loop reports.
    for (uint64 k = 1; refused && k < 100; ++k) {
        // Built before the faults begin, so k counts only requests made during ReadLanguages, and
        // no memory from an earlier round can serve this one.
        m_pStrings.reset(new CStringReader(&m_Utils));
        pz::BinMem stream(const_cast<uint8_t*>(section.data()), (unsigned long)section.size(), false);
        bool read;
        {
            qortest::ScopedHeapFaults faults(qortest::ScopedHeapFaults::Kth(k));
            read = m_pStrings->ReadLanguages(stream);
            refused = faults.Refused() > 0;
        }
        if (refused) {
            EXPECT_FALSE(read) << k;
            EXPECT_TRUE(m_pStrings->IsAllocFailed()) << k;
        } else {
            EXPECT_TRUE(read);
        }
    }
    EXPECT_FALSE(refused);
}

// What each refused work area logs. The test section: 2 mask bytes, an all-entries room of
// (24 + 1) x (7 + 1) x 2 = 400 bytes, a read buffer of 401 and a decode area of 402 + 15.
TEST_F(MapLanguagesTest, RefusedWorkAreasLogWhatTheyLacked)
{
    const Bytes section = mapwriter::EncodeLanguagesSection(qortest::TestLanguagesSection());
    struct Case {
        const char* name;
        pz::MemMgr::PFaultPlan plan;
        std::string message;
    };
    // A limit of 401 lets the 400-byte all-entries room through and stops the read buffer, whose
    // message gives the size without its extra byte. Kth(3) goes by order, so a new request ahead
    // of the mask would shift it.
    const Case cases[] = {
        // The third request, after the string indexes and positions.
        {"the mask", qortest::ScopedHeapFaults::Kth(3), "CStringReader failed allocating m_LangMask[2]"},
        {"the read buffer", qortest::ScopedHeapFaults::AtLeast(401), "CStringReader failed allocating m_pBuffer[400]"},
    };
    for (const Case& c : cases) {
        m_pStrings.reset(new CStringReader(&m_Utils));
        pz::BinMem stream(const_cast<uint8_t*>(section.data()), (unsigned long)section.size(), false);
        qortest::ScopedCaptureLog log;
        {
            qortest::ScopedHeapFaults faults(c.plan);
            EXPECT_FALSE(m_pStrings->ReadLanguages(stream)) << c.name;
        }
        EXPECT_EQ(qortest::ReaderErrors(log), std::vector<std::string>{c.message}) << c.name;
    }

    ASSERT_TRUE(Load(section));
    const pz::TLanguageCode wanted = qortest::RawLanguageCode("eng", "GBR", "Latn");
    const char record[4] = {0, 0, 0, 0};
    {
        qortest::ScopedCaptureLog log;
        char16_t* out = nullptr;
        uint8 entries = 0;
        {
            // The decode area is requested during this call, not by the load above. Its 402 + 15 =
            // 417 bytes meet the limit, while a 401-byte request would pass.
            qortest::ScopedHeapFaults faults(qortest::ScopedHeapFaults::AtLeast(417));
            EXPECT_FALSE(m_pStrings->DecompressString(record, 0, wanted, &out, nullptr, &entries, false, 0, 4));
        }
        EXPECT_EQ(qortest::ReaderErrors(log), std::vector<std::string>{"Failed to allocate m_pOffBuffer!"});
    }
    qortest::ScopedCaptureLog log;
    uint64 accumulator = 0;
    uint32 counter = 0;
    pz::procedure<bool> refill;
    char16_t* none = nullptr;
    // Must follow the refused call on the same reader, which still has no decode area. The heap
    // works again here, yet this form does not obtain the area and reports it as invalid.
    EXPECT_FALSE(m_pStrings->DecompressString(accumulator, counter, refill, wanted, none));
    EXPECT_EQ(qortest::ReaderErrors(log), std::vector<std::string>{"String decompress buffer not valid!"});
}

} // namespace MapLanguages_test
} // namespace
