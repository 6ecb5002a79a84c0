/*
 * Checks how CDBReader turns a tile's administrative record into place names, using records
 * encoded by the map writer or written out byte by byte. The fixture stores four names, registers
 * one country and adds records that point at those names; a test then loads a record through its
 * reference and compares the text, country and flags. A record can be read as one text, as one
 * text by the chunked read, or as separate calls to a parser object. Names must be stored before
 * the records that use them, because a record holds their offsets. Further tests damage a record,
 * its reference or the buffer supply and check the reader's error log.
 */
#include <DBReader/AdminStringParser.h>
#include <DBReader/MapDBReader.h>
#include <MapWriter/AdminRecordWriter.h>
#include <Platform/Strings/DString.h>

#include "support/CaptureLog.h"
#include "support/DBReaderTestSupport.h"
#include "support/PlatformFixture.h"
#include "support/StringReaderTestSupport.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

namespace {
namespace MapDBReader_Admin_test {

using DBReader::CDBReader;
using DBReader::TReaderCustomization;
using mapwriter::AdminCountryRef;
using mapwriter::AdminRecordRef;
using mapwriter::TAdminRecordDesc;
using qortest::StringTileReader;
using qortest::TestRecord;
using namespace qortest; // the test languages eEng ...
using Bytes = std::vector<uint8_t>;

const TReaderCustomization kShared = {DBReader::eDBAccessShared, nullptr, nullptr};
// In a record this is the first byte, 0x15. As a reference to the country alone it is doubled: 2 *
// 21 = 0x2A.
constexpr uint16 kCountry = 21;

// Levels 1..4 as given (null: absent) with their names' offsets.
TAdminRecordDesc Levels(const std::vector<int>& present, const uint32 (&offsets)[4], uint16 country = kCountry)
{
    TAdminRecordDesc d;
    d.countryId = country;
    // Level n uses slot n - 1 of both arrays unchecked, so n must be 1 to 4. An offset passed for
    // a level that is not listed is ignored.
    for (int n : present) {
        d.present[n - 1] = true;
        d.offsets[n - 1] = offsets[n - 1];
    }
    return d;
}

// One AddString call kept as values, so that whole call sequences can be compared, order included.
// The masks are reduced to whether a pointer was given; their content is not checked.
struct TLevelCall {
    uint8 level;
    std::vector<std::u16string> texts;
    uint32 count;
    bool masks;
    bool operator==(const TLevelCall& o) const
    {
        return level == o.level && texts == o.texts && count == o.count && masks == o.masks;
    }
};

class RecordingParser : public DBReader::IAdminStringParser {
public:
    void AddString(uint8 level, const char16_t* strings, uint32 count, const uint8* masks) override
    {
        TLevelCall call{level, {}, count, masks != nullptr};
        // count: the entries of a name with several, 0 for one alone.
        for (uint32 i = 0; i < (count == 0 ? 1 : count); ++i) {
            // The names lie back to back, each ended by a zero, so the next one begins one past
            // this one's length: after Bavaria, 7 characters, the pointer moves by 8.
            call.texts.emplace_back(strings);
            strings += call.texts.back().size() + 1;
        }
        m_Calls.push_back(call);
    }
    std::vector<TLevelCall> m_Calls;
};

// The platform must be up before the map is created and may go down only after the map is gone,
// hence the mirrored order in SetUp and TearDown.
class AdminTest : public qortest::PlatformTest {
protected:
    void SetUp() override
    {
        qortest::PlatformTest::SetUp();
        m_pMap.reset(new StringTileReader());
        ASSERT_TRUE(m_pMap->IsValid());
        m_pMap->Utils().m_Countries[kCountry] = "AUT";
        m_pMap->Utils().m_CountryNames[kCountry] = u"Austria";
        for (int n = 1; n <= 4; ++n)
            m_Names[n - 1] = m_pMap->Add(TestRecord({{eEng, 0}}, {u"L" + std::u16string(1, char16_t('0' + n))}));
    }
    void TearDown() override
    {
        m_pMap.reset();
        qortest::PlatformTest::TearDown();
    }
    CDBReader& Reader() { return m_pMap->Reader(); }
    uint32 Tile() const { return StringTileReader::Tile(); }
    // Wraps the offset of the stored record as a record reference, the form the loads take.
    // AdminCountryRef makes the other form, which needs no record.
    uint32 AddRecord(const TAdminRecordDesc& d) { return AdminRecordRef(m_pMap->AddAdmin(mapwriter::EncodeAdminRecord(d))); }
    uint32 AddLevels(const std::vector<int>& present) { return AddRecord(Levels(present, m_Names)); }

    struct TText {
        bool ok;
        std::u16string text;
        uint16 country, flags;
    };
    // Runs one of the two text loads. The flags go in as the request and come back as what was
    // delivered, since the loads overwrite them. Only the plain form takes a reference text, and
    // it gets null here.
    TText Text(uint32 ref, uint16 flags, bool chunked = false)
    {
        pz::StringW text;
        // A start value no test expects, so a load that never writes the country shows up in the
        // comparison.
        uint16 country = 0xEEEE;
        int32 language = 0;
        const bool ok = chunked ? Reader().LoadAdminArea_ChunkRead(Tile(), ref, text, country, flags, &language, kShared)
                                : Reader().LoadAdminArea(Tile(), ref, text, country, flags, &language, nullptr, kShared);
        return {ok, text.GetString(), country, flags};
    }

    std::unique_ptr<StringTileReader> m_pMap;
    // The name of level n has its offset at index n - 1.
    uint32 m_Names[4] = {};
};

// Levels 4, 3, 2 of country 21: the level byte 0xE3, then level 4's offset, level 2's, level 3's.
TEST_F(AdminTest, RotatedOffsetsGoldenBytesBothWays)
{
    // Offset 0x90 needs two bytes: its low seven bits, 0x10, with the continuation bit give 0x90,
    // then 0x01 adds 1 * 128. The other two are below 0x80 and take one byte. In 0xE3 the top
    // three bits mark levels 4, 3 and 2, and the low bits hold their count, 3.
    const uint32 offsets[4] = {0, 0x90, 0x20, 0x10};
    const Bytes golden = {0x15, 0xE3, 0x10, 0x90, 0x01, 0x20};
    EXPECT_EQ(mapwriter::EncodeAdminRecord(Levels({4, 3, 2}, offsets)), golden);
    // Without levels the record ends after the country; no level byte is written.
    EXPECT_EQ(mapwriter::EncodeAdminRecord(Levels({}, offsets)), (Bytes{0x15}));

    // Read back with the names' real offsets in the same rotation: each level gets its own name.
    const Bytes record = {0x15, 0xE3, uint8(m_Names[3]), uint8(m_Names[1]), uint8(m_Names[2])};
    // The record above writes each offset as a single byte, which is valid only below 0x80.
    ASSERT_LT(m_Names[3], 0x80u);
    const uint32 ref = AdminRecordRef(m_pMap->AddAdmin(record));
    EXPECT_EQ(Reader().ReadCountryId(ref, Tile(), kShared), kCountry);
    const TText got = Text(ref, 0x00DE);
    EXPECT_TRUE(got.ok);
    EXPECT_EQ(got.text, u"[L4;L3;L2;;]");
    EXPECT_EQ(got.country, kCountry);
    // Bits 0x10, 0x08 and 0x04 stand for levels 4, 3 and 2. Level 1 was requested but is absent,
    // so 0x02 is cleared, and the formatting bits 0x40 and 0x80 are not returned.
    EXPECT_EQ(got.flags, 0x001C);
}

// Request bits: 0x01 is the country name, 0x02 to 0x10 are levels 1 to 4, 0x20 is the ISO code.
// 0x40 adds marks around the parts, 0x80 makes them brackets and semicolons, and 0x0100 drops the
// fields of absent levels.
TEST_F(AdminTest, TextForms)
{
    const uint32 levels42 = AddLevels({4, 2});
    const uint32 levels4321 = AddLevels({4, 3, 2, 1});
    const uint32 countryOnly = AddRecord(Levels({}, m_Names));
    struct Case {
        const char* name;
        uint32 ref;
        uint16 flags;
        std::u16string text;
        uint16 outFlags;
    };
    // With marks on, a level absent from the record leaves an empty field even if not requested,
    // while a present one not requested leaves none. So levels 4 and 2 with 0x00CB (levels 3 and
    // 1, country name) give [;;Austria;]: one semicolon each for 3 and 1, nothing for 4 and 2. If
    // no level is requested, four empty fields precede the country.
    const Case cases[] = {
        {"even reference: the country part only", 0x2A, 0x00FF, u"[;;;;Austria;AUT]", 0x0021},
        {"levels 4 and 2, everything", levels42, 0x00FF, u"[L4;;L2;;Austria;AUT]", 0x0035},
        {"empty names skipped: no empty fields", levels42, 0x01FF, u"[L4;L2;Austria;AUT]", 0x0035},
        {"country-only record, name structured", countryOnly, 0x00C1, u"[;;;;Austria;]", 0x0001},
        {"present level not asked for: no field", levels4321, 0x00CB, u"[L3;L1;Austria;]", 0x000B},
        {"absent level: an empty field", levels42, 0x00CB, u"[;;Austria;]", 0x0001},
        {"no level asked: the country part", levels42, 0x00E1, u"[;;;;Austria;AUT]", 0x0021},
        {"without brackets every mark is CR", levels42, 0x0075, u"\rL4\r\rL2\r\rAustria\rAUT\r", 0x0035},
        {"plain text", levels4321, 0x0012, u"L4L1", 0x0012},
        {"ISO code alone", 0x2A, 0x0020, u"AUT", 0x0020},
    };
    for (const Case& c : cases) {
        const TText got = Text(c.ref, c.flags);
        EXPECT_TRUE(got.ok) << c.name;
        EXPECT_EQ(got.text, c.text) << c.name;
        EXPECT_EQ(got.country, kCountry) << c.name;
        EXPECT_EQ(got.flags, c.outFlags) << c.name;
        const TText chunked = Text(c.ref, c.flags, true);
        EXPECT_EQ(chunked.text, c.text) << c.name << " (chunked)";
        EXPECT_EQ(chunked.flags, c.outFlags) << c.name << " (chunked)";
    }
}

// With empty names skipped, a level named like the one before is not reported.
TEST_F(AdminTest, RepeatedNameIsNotReported)
{
    // Levels 3 and 4 share one name. The text still holds it twice; what is missing is level 3's
    // bit 0x08 in the returned flags.
    const uint32 same[4] = {0, 0, m_Names[3], m_Names[3]};
    const TText got = Text(AddRecord(Levels({4, 3}, same)), 0x011C);
    EXPECT_EQ(got.text, u"L4L4");
    EXPECT_EQ(got.flags, 0x0010);
}

TEST_F(AdminTest, UnknownCountryFails)
{
    const TText got = Text(AdminCountryRef(99), 0x0001);
    EXPECT_FALSE(got.ok);
    // The number taken from the reference is handed back even though the load fails.
    EXPECT_EQ(got.country, 99);
}

TEST_F(AdminTest, UnreadableRecordFailsLogged)
{
    const uint32 ref = AdminRecordRef(500);
    // Gives the tile administrative data, but one short record only, so that offset 500 lies past
    // its end.
    AddLevels({4});
    char expected[128];
    {
        qortest::ScopedCaptureLog log;
        const TText got = Text(ref, 0x00FF);
        EXPECT_FALSE(got.ok);
        EXPECT_EQ(got.text, u"");
        // The log drops the line's trailing blank.
        std::snprintf(expected, sizeof expected, "LoadAdminAreaName: Record at offset %u:%u could not be read!", ref, Tile());
        EXPECT_EQ(qortest::ReaderErrors(log), std::vector<std::string>{expected});
    }
    // 0 is the answer for a record that cannot be read. A country reference carries the number
    // itself, so the next check succeeds on the same tile.
    EXPECT_EQ(Reader().ReadCountryId(ref, Tile(), kShared), 0);
    EXPECT_EQ(Reader().ReadCountryId(AdminCountryRef(kCountry), Tile(), kShared), kCountry);
    RecordingParser parser;
    uint16 country = 7;
    qortest::ScopedCaptureLog parserLog;
    // The parser form fails before its first call, so not even the country is reported.
    EXPECT_FALSE(Reader().LoadAdminArea(Tile(), ref, country, 0x1E, parser, kShared));
    EXPECT_TRUE(parser.m_Calls.empty());
    std::snprintf(expected, sizeof expected, "LoadAdminAreaNameAllLanguages: Record at offset %u:%u could not be read!",
                  ref, Tile());
    EXPECT_EQ(qortest::ReaderErrors(parserLog), std::vector<std::string>{expected});
}

// A read of the names or the administrative data stops at its section's end, and one from past
// it reads nothing: the bytes of the section after it are no part of a record.
TEST_F(AdminTest, ReadsStopAtTheSectionEnd)
{
    AddLevels({4});
    DBReader::TTileData tile = DBReader::TTileData();
    bool found = false;
    ASSERT_TRUE(Reader().GetTile(Tile(), tile, found, kShared) && found);
    const uint32 names = tile.m_SectionSize[DBReader::eTileSectionNames];
    const uint32 admin = tile.m_SectionSize[DBReader::eTileSectionAdmin];
    uint8 bytes[16] = {};
    // Sixteen bytes are requested two before the end, and two are delivered. A start exactly at
    // the end yields 0.
    EXPECT_EQ(Reader().ReadMapData(Tile(), names - 2, bytes, sizeof bytes, DBReader::eMapDataStrings, kShared, nullptr), 2);
    EXPECT_EQ(Reader().ReadMapData(Tile(), names, bytes, sizeof bytes, DBReader::eMapDataStrings, kShared, nullptr), 0);
    EXPECT_EQ(Reader().ReadMapData(Tile(), admin - 1, bytes, sizeof bytes, DBReader::eMapDataAdmin, kShared, nullptr), 1);
    EXPECT_EQ(Reader().ReadMapData(Tile(), admin, bytes, sizeof bytes, DBReader::eMapDataAdmin, kShared, nullptr), 0);
}

// The language masks' buffer refused: no parser call, the line logged.
TEST_F(AdminTest, ParserFormWithoutMaskBufferFails)
{
    const uint32 ref = AddLevels({4});
    // Every pooled buffer held, so that the masks need a new one.
    std::vector<std::unique_ptr<DBReader::TBufferPtr>> held;
    // Each holder takes a buffer from the pool until none is free. The holders must outlive the
    // load below, and as locals they are gone before TearDown deletes the reader they point to.
    while (Reader().GetBuffSystem().GetFreeBuffCount() > 0) {
        held.emplace_back(new DBReader::TBufferPtr(&Reader()));
        ASSERT_TRUE(held.back()->Allocate(1));
    }
    RecordingParser parser;
    uint16 country = 7;
    qortest::ScopedCaptureLog log;
    {
        // Refuses heap requests of 1 << 16 = 65536 bytes or more within this block. The check of
        // Refused shows that such a refusal really took place during the load.
        qortest::ScopedHeapFaults faults(qortest::ScopedHeapFaults::AtLeast(1u << 16));
        EXPECT_FALSE(Reader().LoadAdminArea(Tile(), ref, country, 0x1E, parser, kShared));
        EXPECT_GT(faults.Refused(), 0u);
    }
    EXPECT_TRUE(parser.m_Calls.empty());
    EXPECT_EQ(qortest::ReaderErrors(log), std::vector<std::string>{"CDBReader failed allocating pLangMask"});
}

// A count other than the number of present levels would give a level an offset never read; an
// offset cut by the record's end is never read past it.
TEST_F(AdminTest, BrokenOffsetListFails)
{
    TAdminRecordDesc tooFew = Levels({4, 2}, m_Names);
    tooFew.countOverride = 1;
    TAdminRecordDesc tooMany = Levels({4}, m_Names);
    tooMany.countOverride = 2;
    // The raw record is country 21, then level 4 with a count of 1, then an offset byte 0x81 whose
    // continuation bit announces a byte that the record does not have.
    const uint32 refs[] = {AddRecord(tooFew), AddRecord(tooMany), AdminRecordRef(m_pMap->AddAdmin({0x15, 0x81, 0x81}))};
    for (uint32 ref : refs) {
        qortest::ScopedCaptureLog log;
        EXPECT_FALSE(Text(ref, 0x00FF).ok) << ref;
        EXPECT_FALSE(Text(ref, 0x00FF, true).ok) << ref;
        RecordingParser parser;
        uint16 country = 0;
        EXPECT_FALSE(Reader().LoadAdminArea(Tile(), ref, country, 0x1E, parser, kShared)) << ref;
        // One line from each of the three loads: plain, chunked and parser.
        EXPECT_EQ(qortest::ReaderErrors(log).size(), 3u) << ref;
    }
}

// The automatic choice: the found language is stored and 0x0400 set; negated when the match came
// on a later automatic read than the first.
TEST_F(AdminTest, AutomaticLanguageChoice)
{
    // A match counts where it chose an entry of another script than the first entry's.
    const uint32 bavaria = m_pMap->Add(TestRecord({{eEng, 0}, {eRus, 1}}, {u"Bavaria", u"Bavariya"}));
    const uint32 other = m_pMap->Add(TestRecord({{eEng, 0}, {eRus, 1}}, {u"Upper", u"Verkhnyaya"}));
    const uint32 first[4] = {0, 0, 0, bavaria};
    // Level 4 is read before level 2, so Upper comes first without a match and Bavariya matches on
    // the later read. Level 4 keeps its English name.
    const uint32 later[4] = {0, bavaria, 0, other};
    struct Case {
        const char* name;
        uint32 ref;
        std::u16string text;
        int32 language;
    };
    const Case cases[] = {
        {"match on the first read", AddRecord(Levels({4}, first)), u"Bavariya", int32(eRus) + 1},
        {"match on a later read", AddRecord(Levels({4, 2}, later)), u"UpperBavariya", -(int32(eRus) + 1)},
    };
    for (const Case& c : cases) {
        pz::StringW text;
        // 0x0200 requests the automatic choice, 0x10 and 0x04 request levels 4 and 2.
        uint16 country = 0, flags = 0x0214;
        int32 language = 0;
        ASSERT_TRUE(Reader().LoadAdminArea(Tile(), c.ref, text, country, flags, &language, u"bavariya", kShared)) << c.name;
        EXPECT_EQ(std::u16string(text.GetString()), c.text) << c.name;
        // The stored value is the language number plus one; its sign tells whether the first read
        // or a later one matched.
        EXPECT_EQ(language, c.language) << c.name;
        EXPECT_EQ(flags & 0x0400, 0x0400) << c.name;
    }
    // Without a reference text no choice is made.
    pz::StringW text;
    uint16 country = 0, flags = 0x0210;
    int32 language = 0;
    ASSERT_TRUE(Reader().LoadAdminArea(Tile(), cases[0].ref, text, country, flags, &language, nullptr, kShared));
    EXPECT_EQ(std::u16string(text.GetString()), u"Bavaria");
    // The request bit 0x0200 is cleared and 0x0400 stays unset; the name comes from the first
    // entry.
    EXPECT_EQ(flags, 0x0010);
}

TEST_F(AdminTest, ParserFormHandsCountryAndRequestedLevels)
{
    const uint32 bavaria = m_pMap->Add(TestRecord({{eEng, 0}, {eDeu, 1}}, {u"Bavaria", u"Bayern"}));
    const uint32 offsets[4] = {m_Names[0], bavaria, 0, m_Names[3]};
    const uint32 ref = AddRecord(Levels({4, 2, 1}, offsets));
    RecordingParser parser;
    uint16 country = 0;
    // 0x0014 requests levels 4 and 2. Level 1 is in the record too, but no call may report it.
    ASSERT_TRUE(Reader().LoadAdminArea(Tile(), ref, country, 0x0014, parser, kShared));
    EXPECT_EQ(country, kCountry);
    // The country comes first, as level 0 and without masks, although bit 0x01 was not requested.
    const std::vector<TLevelCall> expected = {
        {0, {u"Austria"}, 0, false}, {4, {u"L4"}, 0, true}, {2, {u"Bavaria", u"Bayern"}, 2, true}};
    EXPECT_EQ(parser.m_Calls, expected);

    // All four levels are requested, but a country reference has none, so the country call is the
    // only one.
    RecordingParser countryOnly;
    ASSERT_TRUE(Reader().LoadAdminArea(Tile(), AdminCountryRef(kCountry), country, 0x001E, countryOnly, kShared));
    EXPECT_EQ(countryOnly.m_Calls, (std::vector<TLevelCall>{{0, {u"Austria"}, 0, false}}));
}

} // namespace MapDBReader_Admin_test
} // namespace
