/*
 * Exercises the world map reader end to end: map files are built in memory section by section,
 * written to a temporary folder and passed to Create, and the outcome is read from the reader, the
 * captured log and whether the file still exists. A central rule is that bad bytes make Create
 * delete the file, while shortages, such as refused memory or no free descriptors, leave it in
 * place. A fake storage, installed for a scope, counts opens, locks and releases, and has to be in
 * place before Create is called. Later tests cover update listeners, the process-wide reader,
 * storage locking, scratch buffers and tile requests.
 */
#include <DBReader/DBStorage.h>
#include <DBReader/LanePatterns.h>
#include <DBReader/LinksDecoder.h>
#include <DBReader/MapDBReader.h>
#include <DBReader/Storage/Header/MapBaseValues.h>
#include <DBReader/Storage/Header/QTMapHeader.h>
#include <MapWriter/CountryWriter.h>
#include <MapWriter/HuffmanWriter.h>
#include <MapWriter/StringRecordWriter.h>
#include <MapWriter/WorldMapWriter.h>

#include "support/CaptureLog.h"
#include "support/DBReaderTestSupport.h"
#include "support/PlatformFixture.h"
#include "support/ScopedDescriptorLimit.h"

#include <gtest/gtest.h>

#include <algorithm>

#include <string>
#include <vector>

namespace {
namespace MapDBReader_test {

using DBReader::CDBReader;
using DBReader::CQTMapHeader;
using DBReader::IUpdateListener;
using mapwriter::CWorldMapWriter;
using Bytes = std::vector<uint8_t>;

using qortest::ScopedNoFreeDescriptors;

// Gives the payload of section 0. A test that needs other values changes a description first and
// passes it in; without an argument the plain one is encoded.
Bytes BaseValues(mapwriter::TBaseValuesDesc d = qortest::PlainBaseValues())
{
    return mapwriter::EncodeBaseValues(d);
}

// Shared ground for the tests: a temporary folder and a reader that is constructed but not yet
// created, so a test that needs base values or storage has to call Create itself. Tests that need
// a fresh reader per case make their own and leave m_pReader alone.
class ReaderTest : public qortest::PlatformTest {
protected:
    void SetUp() override
    {
        qortest::PlatformTest::SetUp();
        // A fatal failure here keeps the test body from running, so the tests can use the folder
        // and the reader without checking them again.
        ASSERT_TRUE(m_Folder.IsValid());
        m_pReader = pz::make_shared<CDBReader>(nullptr);
        ASSERT_TRUE(m_pReader);
    }
    void TearDown() override
    {
        // The reader goes before the base fixture is torn down, so its destructor still runs with
        // the platform set up.
        m_pReader.reset();
        qortest::PlatformTest::TearDown();
    }
    // Returns the path by value. A caller may pass Write(map).c_str() straight to Create, because
    // the temporary string lives until that call has ended; a path needed afterwards must be kept
    // in a variable. Several maps in one test need different names if both files are to exist.
    std::u16string Write(const CWorldMapWriter& map, const std::string& name = "WM_1.map")
    {
        return m_Folder.Write(name, map.Bytes());
    }

    qortest::WorldMapFolder m_Folder;
    pz::shared_ptr<CDBReader> m_pReader;
};

TEST_F(ReaderTest, CreateReadsTheHeaderAndKeepsTheFile)
{
    qortest::ScopedFakeStorage storage;
    CWorldMapWriter map;
    // Base values come first because other sections depend on them: extended values placed before
    // section 0 make Create fail, as the damaged files below show.
    map.Section(0, BaseValues())
        .Section(5, mapwriter::EncodeLanePatterns({"ab"}, {}, {}))
        .Section(4, mapwriter::EncodeLinksDecoderParams(2, 3, 8, 16, 5))
        .Section(10, Bytes(64, 0))
        .Section(14, mapwriter::EncodeExtendedValues({{11, 16}}));
    const std::u16string path = Write(map);
    ASSERT_TRUE(m_pReader->Create(path.c_str(), nullptr));
    EXPECT_TRUE(m_pReader->IsOpen());
    // The high half of the version is the upper 16 bits and the low half the lower ones: 187 and 7
    // give 187 * 65536 + 7 = 12255239.
    EXPECT_EQ(m_pReader->GetMapVer(), 187u << 16 | 7u);
    ASSERT_NE(m_pReader->MapBaseValues(), nullptr);
    // The 16 comes from section 14, whose pair {11, 16} sets this value on the base values that
    // section 0 has already created.
    EXPECT_EQ(m_pReader->MapBaseValues()->BUILDING_COORD_STEP, 16);
    ASSERT_TRUE(m_pReader->HasLinksDecoder());
    EXPECT_EQ(m_pReader->GetLinksDecoder()->GetLinkDrawTypeLen(), 5);
    EXPECT_EQ(m_pReader->GetLinksDecoder()->GetTableSize(), 4u);
    EXPECT_NE(m_pReader->GetLanePatterns(), nullptr);
    // Section 10 is not decoded by the reader itself but goes to the storage's tile data handler,
    // which the fake counts.
    EXPECT_EQ(storage.Counts().tileSections, 1);
    EXPECT_TRUE(qortest::WorldMapFolder::Exists(path));

    EXPECT_TRUE(m_pReader->Open(u"/tmp"));
    EXPECT_EQ(storage.Counts().opens, 1);
    EXPECT_EQ(storage.Counts().resizes, 1);
    // Close hands the storage back at once, without waiting for the reader to be destroyed.
    m_pReader->Close();
    EXPECT_FALSE(m_pReader->IsOpen());
    EXPECT_EQ(storage.Counts().releases, 1);
}

// What each damaged file logs; every one of them is deleted by Create, to be fetched again.
TEST_F(ReaderTest, DamagedHeadersLogTheirSectionAndAreDeleted)
{
    // Dropping the last three bytes leaves a payload that starts correctly and ends too early, so
    // the failure comes from reading past its end.
    Bytes shortBaseValues = BaseValues();
    shortBaseValues.resize(shortBaseValues.size() - 3);
    // One damaged file with the errors expected in log order. The closing "Corrupted world map
    // header file" line is left out here because it contains the path, and is appended in the
    // loop.
    struct Case {
        const char* name;
        CWorldMapWriter map;
        std::vector<std::string> errors;
    };
    std::vector<Case> cases(13);
    // The assignment stores an empty writer, so sections must be added after it; added before,
    // they would be overwritten.
    cases[0] = {"extended values before base values", {}, {"MBV not initialized!"}};
    cases[0].map.Section(14, mapwriter::EncodeExtendedValues({{1, 2}})).Section(0, BaseValues());
    cases[1] = {"short base values", {}, {"Error reading MBV"}};
    cases[1].map.Section(0, shortBaseValues);
    cases[2] = {"sign schemes without base values", {}, {"Error reading sign color patterns"}};
    cases[2].map.Section(6, mapwriter::EncodeSignPatterns({}));
    cases[3] = {"dictionary without string reader", {}, {"Error reading OTM strings dictionary"}};
    cases[3].map.Section(0, BaseValues()).Section(3, {1});
    cases[4] = {"abbreviations without string reader", {}, {"Error reading abbreviations"}};
    cases[4].map.Section(0, BaseValues()).Section(13, {1});
    cases[5] = {"lane patterns with a trailing byte", {}, {"Corrupt lane patterns section", "Error reading lane patterns"}};
    {
        // The section itself is well formed. One extra zero byte shows that the lane pattern
        // reader demands an exact fit, and that it logs its own error before the section handler
        // logs another.
        Bytes lanes = mapwriter::EncodeLanePatterns({"ab"}, {}, {});
        lanes.push_back(0);
        cases[5].map.Section(0, BaseValues()).Section(5, lanes);
    }
    cases[6] = {"buildings table offset past the section", {}, {"Error initializing buildings points decoder"}};
    // The offset begins with 200, but the payload has just six bytes, so the table would start far
    // beyond the section.
    cases[6].map.Section(0, BaseValues()).Section(11, {200, 0, 0, 0, 1, 2});
    // No errors are listed for this case and the next: parameters that are too short are refused
    // without a message from the handler, and just the closing line is logged.
    cases[7] = {"short links decoder parameters", {}, {}};
    cases[7].map.Section(0, BaseValues()).Section(4, {1, 0, 2, 0});
    cases[8] = {"short areas decoder parameters", {}, {}};
    cases[8].map.Section(0, BaseValues()).Section(7, {1, 0, 2});
    // Differs from the accepted parameters (2, 3, ...) in having a first value of 1, so the bytes
    // are complete and it is the decoder that refuses them.
    cases[9] = {"links decoder base width below 2", {}, {"Error initializing links decoder!"}};
    cases[9].map.Section(0, BaseValues()).Section(4, mapwriter::EncodeLinksDecoderParams(1, 5, 8, 16, 5));
    // Bad bytes, not a lack of memory: these must not be kept as a transient failure.
    const std::vector<mapwriter::TCountryDesc> countries = {{"AUT", 0, 0, {}}, {"DEU", 5, 7, {}}};
    Bytes countriesCut = mapwriter::EncodeCountries(countries);
    countriesCut.resize(2);
    cases[10] = {"country records cut after the count", {}, {"Error reading admin country records"}};
    cases[10].map.Section(0, BaseValues()).Section(2, countriesCut);
    cases[11] = {"tile countries before the country records", {}, {"Error reading tile ISO"}};
    // Both sections are sound by themselves. The failure comes from their order, as tile countries
    // need the country records to have been read.
    cases[11]
        .map.Section(0, BaseValues())
        .Section(9, mapwriter::EncodeTileCountries({{1}}, std::vector<std::vector<mapwriter::TIsoUnitDesc>>(9)))
        .Section(2, mapwriter::EncodeCountries(countries));
    Bytes exceptionsCut = mapwriter::EncodeProviderExceptions({{"DEU", 5}});
    exceptionsCut.resize(3);
    cases[12] = {"provider exceptions cut inside an entry", {}, {"Error reading data provider exceptions"}};
    cases[12].map.Section(0, BaseValues()).Section(12, exceptionsCut);
    for (Case& c : cases) {
        // Storage and reader are made anew for each file, so nothing left from one failed Create
        // can affect the next case.
        qortest::ScopedFakeStorage storage;
        pz::shared_ptr<CDBReader> reader = pz::make_shared<CDBReader>(nullptr);
        const std::u16string path = Write(c.map);
        // Capturing starts right before Create, so the exact comparison of the log below sees no
        // messages from the setup.
        qortest::ScopedCaptureLog log;
        EXPECT_FALSE(reader->Create(path.c_str(), nullptr)) << c.name;
        std::vector<std::string> expected = c.errors;
        expected.push_back("Corrupted world map header file: " + QString::fromStdU16String(path).toStdString());
        EXPECT_EQ(qortest::ReaderErrors(log), expected) << c.name;
        EXPECT_FALSE(qortest::WorldMapFolder::Exists(path)) << c.name;
    }
}

// An empty section 0 is valid for the file format, so a bare header with no handlers reads it.
// Create fails all the same because no base values result from it, and the file is treated as
// broken and deleted.
TEST_F(ReaderTest, LoneEmptyBaseValuesSectionReadsButCreateFails)
{
    qortest::ScopedFakeStorage storage;
    CWorldMapWriter map;
    map.Section(0, {});
    const std::u16string path = Write(map);
    CQTMapHeader header;
    EXPECT_TRUE(header.Initialize(path.c_str()));
    EXPECT_FALSE(m_pReader->Create(path.c_str(), nullptr));
    EXPECT_EQ(m_pReader->MapBaseValues(), nullptr);
    EXPECT_FALSE(qortest::WorldMapFolder::Exists(path));
}

// A sound file that meets a memory shortage or cannot be opened for now stays, to be read again later.
TEST_F(ReaderTest, TransientFailuresKeepTheFile)
{
    qortest::ScopedFakeStorage storage;
    CWorldMapWriter map;
    // A sound tile countries section (no pattern, nine empty levels) held in 4 MiB.
    Bytes tileCountries = mapwriter::EncodeTileCountries({}, std::vector<std::vector<mapwriter::TIsoUnitDesc>>(9));
    tileCountries.resize(4u << 20, 0);
    map.Section(0, BaseValues()).Section(9, tileCountries);
    const std::u16string path = Write(map);
    {
        // Refuses requests of 1 MiB (1048576 bytes) or more. The 4 MiB section hits that limit
        // while the small allocations around it still succeed.
        qortest::ScopedHeapFaults faults(qortest::ScopedHeapFaults::AtLeast(1u << 20));
        EXPECT_FALSE(m_pReader->Create(path.c_str(), nullptr));
        // Proves that the failure was caused by a refused allocation; without this, a map rejected
        // for another reason could pass unnoticed.
        EXPECT_GT(faults.Refused(), 0u);
    }
    EXPECT_TRUE(qortest::WorldMapFolder::Exists(path));
    {
        qortest::ScopedCaptureLog log;
        // Declared outside the block so that the result can be checked once descriptors are
        // available again; the checks themselves may need to open something.
        bool created;
        {
            ScopedNoFreeDescriptors noFiles;
            ASSERT_TRUE(noFiles.IsSet());
            created = m_pReader->Create(path.c_str(), nullptr);
        }
        EXPECT_FALSE(created);
        // The closing "Corrupted" line is logged for a file that could not be opened too, so that
        // message alone does not mean the file was deleted.
        EXPECT_EQ(qortest::ReaderErrors(log), std::vector<std::string>({"Error opening world map header",
                                                               "Corrupted world map header file: " +
                                                                   QString::fromStdU16String(path).toStdString()}));
    }
    EXPECT_TRUE(qortest::WorldMapFolder::Exists(path));
    // The same reader and the same file succeed once the shortage is over, so two failed attempts
    // leave nothing behind that blocks a third.
    EXPECT_TRUE(m_pReader->Create(path.c_str(), nullptr));
}

// A sound file whose objects cannot be had is kept whatever allocation is refused, and each
// section's handler names itself when its own object is the one refused.
TEST_F(ReaderTest, RefusedAllocationsKeepTheFileAndNameTheSection)
{
    // Base values with one data type record. Its mask has bits 12 and 5 set, that is 4096 + 32 =
    // 4128. The case for section 0 writes this after the plain base values, so that map holds two
    // sections with id 0.
    mapwriter::TBaseValuesDesc levels = qortest::PlainBaseValues();
    mapwriter::TDataTypeRecord record;
    record.type = 0;
    record.levelMask = (1u << 12) | (1u << 5);
    levels.dataTypes = {record};
    // The section under test, a sound payload for it, and the error its handler must log in at
    // least one of the runs.
    struct Case {
        uint8_t id;
        Bytes payload;
        const char* error;
    } cases[] = {
        {0, BaseValues(levels), "Error reading MBV"},
        {1, mapwriter::EncodeLanguagesSection({0, 2, 8, 8, 0, {{"eng", "GBR", "Latn", 0, false, u"English", u"Englisch"}}, false, {}}),
         "Error reading map language table"},
        {2, mapwriter::EncodeCountries({{"AUT", 0, 0, {}}, {"DEU", 5, 7, {mapwriter::TCountrySubRecord()}}}),
         "Error reading admin country records"},
        {4, mapwriter::EncodeLinksDecoderParams(2, 3, 8, 16, 5), "Error initializing links decoder!"},
        {5, mapwriter::EncodeLanePatterns({"ab", "c"}, {{1}}, {{2}}), "Error reading lane patterns"},
        // Enough schemes that their room is a request of its own on the heap.
        {6, mapwriter::EncodeSignPatterns(std::vector<Bytes>(200, Bytes(9, 1))), "Error reading sign color patterns"},
        {7, mapwriter::EncodeAreasDecoderParams(2, 3), "Error initializing areas decoder"},
        {8, mapwriter::EncodeHuffman(1, 2, {1, 2, 7, 9}), "Error reading location huffman"},
        {9, mapwriter::EncodeTileCountries({{0}, {0}}, {{{0, 1}, {4, 0}}, {}, {}, {}, {}, {}, {}, {}, {}}),
         "Error reading tile ISO"},
        {11, mapwriter::EncodeBuildings(mapwriter::EncodeHuffman(0, 1, {1}), mapwriter::EncodeHuffman(1, 2, {1, 2, 7, 9})),
         "Error initializing buildings indexes decoder"},
        {12, mapwriter::EncodeProviderExceptions({{"DEU", 5}, {"AUT", 3}}), "Error reading data provider exceptions"},
    };
    for (const Case& c : cases) {
        CWorldMapWriter map;
        map.Section(0, BaseValues()).Section(c.id, c.payload);
        const std::u16string path = Write(map);
        // Each allocation of Create refused in turn, until one run has nothing left to refuse.
        bool named = false, created = false, refused = true;
        // Run k refuses the k-th allocation. The loop ends with the first run in which nothing was
        // refused, meaning that k has passed the last allocation of Create; 400 is just a bound
        // against endless looping.
        for (uint64 k = 1; k < 400 && refused; ++k) {
            qortest::ScopedFakeStorage storage;
            pz::shared_ptr<CDBReader> reader = pz::make_shared<CDBReader>(nullptr);
            qortest::ScopedCaptureLog log;
            {
                // Storage, reader and log capture exist before the faults begin, so their own
                // allocations are neither counted nor refused.
                qortest::ScopedHeapFaults faults(qortest::ScopedHeapFaults::Kth(k));
                created = reader->Create(path.c_str(), nullptr);
                // Must be read before the fault scope closes, since it decides whether another run
                // is needed.
                refused = faults.Refused() > 0;
            }
            const std::vector<std::string> errors = qortest::ReaderErrors(log);
            // Most refusals hit something other than this section's object, so the error has to
            // appear in one run and not in each of them.
            named = named || std::find(errors.begin(), errors.end(), c.error) != errors.end();
            // Checked after each run. If a refused allocation were taken for bad bytes, the file
            // would be gone and the following runs would have nothing to read.
            ASSERT_TRUE(qortest::WorldMapFolder::Exists(path)) << int(c.id) << " fault " << k;
        }
        // Holds the result of the last run, the one without a refusal, and so confirms that the
        // payload itself is sound.
        EXPECT_TRUE(created) << int(c.id);
        EXPECT_TRUE(named) << int(c.id);
    }
}

// A world map of 4 GiB or more cannot be described by the format's 32-bit sizes: refused, but
// not taken for broken bytes (a sparse file, so no disk is used).
TEST_F(ReaderTest, WorldMapOfFourGigabytesIsRefusedAndKept)
{
    qortest::ScopedFakeStorage storage;
    const std::u16string path = Write(CWorldMapWriter());
    {
        QFile file(QString::fromStdU16String(path));
        // 1 << 32 is 4294967296, one more than a 32-bit size can hold. The inner block closes the
        // file before the reader opens it.
        ASSERT_TRUE(file.resize(qint64(1) << 32));
    }
    CQTMapHeader header;
    EXPECT_FALSE(header.Initialize(path.c_str()));
    // A refusal without a format error is what separates a file that cannot be handled from a
    // broken one, and it goes together with Create keeping the file.
    EXPECT_FALSE(header.IsFormatError());
    qortest::ScopedCaptureLog quiet;
    EXPECT_FALSE(m_pReader->Create(path.c_str(), nullptr));
    EXPECT_TRUE(qortest::WorldMapFolder::Exists(path));
}

// The storage's tile data handler fails on its own troubles (open, memory), not on the bytes.
TEST_F(ReaderTest, FailingTileDataHandlerKeepsTheFile)
{
    qortest::ScopedFakeStorage storage(true, false, true);
    CWorldMapWriter map;
    map.Section(0, BaseValues()).Section(10, Bytes(64, 0));
    const std::u16string path = Write(map);
    qortest::ScopedCaptureLog quiet;
    EXPECT_FALSE(m_pReader->Create(path.c_str(), nullptr));
    // Shows that the handler really was reached; a failure earlier in Create would also keep the
    // file and return false.
    EXPECT_EQ(storage.Counts().tileSections, 1);
    EXPECT_TRUE(qortest::WorldMapFolder::Exists(path));
}

// When no storage can be had, Create fails and the reader stays closed. The bytes are not to
// blame, so the file is kept.
TEST_F(ReaderTest, CreateFailsWithoutStorage)
{
    qortest::ScopedFakeStorage storage(true, true);
    CWorldMapWriter map;
    map.Section(0, BaseValues());
    const std::u16string path = Write(map);
    EXPECT_FALSE(m_pReader->Create(path.c_str(), nullptr));
    EXPECT_FALSE(m_pReader->IsOpen());
    EXPECT_TRUE(qortest::WorldMapFolder::Exists(path));
}

// Creating again from a map with fewer sections treats the parts differently. The links and areas
// decoders belong to one map and are dropped, while lane patterns and the location huffman stay
// when the new map has no section for them.
TEST_F(ReaderTest, SecondCreateReplacesDecodersAndKeepsAbsentManagers)
{
    qortest::ScopedFakeStorage storage;
    CWorldMapWriter first;
    first.Section(0, BaseValues())
        .Section(5, mapwriter::EncodeLanePatterns({"ab"}, {}, {}))
        .Section(4, mapwriter::EncodeLinksDecoderParams(2, 3, 8, 16, 5))
        .Section(7, mapwriter::EncodeAreasDecoderParams(2, 3))
        .Section(8, mapwriter::EncodeHuffman(0, 1, {5}));
    ASSERT_TRUE(m_pReader->Create(Write(first, "a.map").c_str(), nullptr));
    const DBReader::CLanePatterns* lanes = m_pReader->GetLanePatterns();
    ASSERT_NE(lanes, nullptr);
    EXPECT_TRUE(m_pReader->HasAreasDecoder());
    EXPECT_NE(m_pReader->GetLocationHuffman(), nullptr);

    mapwriter::TBaseValuesDesc next = qortest::PlainBaseValues();
    next.versionHigh = 190;
    CWorldMapWriter second;
    second.Section(0, BaseValues(next));
    ASSERT_TRUE(m_pReader->Create(Write(second, "b.map").c_str(), nullptr));
    EXPECT_EQ(m_pReader->GetMapVer(), 190u << 16 | 7u);
    EXPECT_FALSE(m_pReader->HasLinksDecoder());
    EXPECT_FALSE(m_pReader->HasAreasDecoder());
    // Compares addresses: the object is the very one made by the first Create, not an equal copy,
    // so pointers obtained earlier remain usable here.
    EXPECT_EQ(m_pReader->GetLanePatterns(), lanes);
    EXPECT_NE(m_pReader->GetLocationHuffman(), nullptr);
    // One storage for both.
    EXPECT_EQ(storage.Counts().releases, 0);
}

// With search developments in the base values the reader skips section 7 and has no areas decoder,
// yet Create still succeeds. The empty section 5 in both maps shows that an empty lane patterns
// section is accepted.
TEST_F(ReaderTest, AreasDecoderSectionIgnoredWithSearchDevelopments)
{
    mapwriter::TBaseValuesDesc developments = qortest::PlainBaseValues();
    // Provider, version and three flags change together, so a failure here does not tell which of
    // them matters.
    developments.provider = 12;
    developments.versionHigh = 334;
    developments.hasElevation = true;
    developments.hasTypeTables = true;
    developments.hasSearchDevelopments = true;
    struct Case {
        const char* name;
        Bytes baseValues;
        bool decoder;
    } cases[] = {{"plain map", BaseValues(), true}, {"map with search developments", BaseValues(developments), false}};
    for (const Case& c : cases) {
        qortest::ScopedFakeStorage storage;
        pz::shared_ptr<CDBReader> reader = pz::make_shared<CDBReader>(nullptr);
        CWorldMapWriter map;
        map.Section(0, c.baseValues).Section(7, mapwriter::EncodeAreasDecoderParams(3, 4)).Section(5, {});
        ASSERT_TRUE(reader->Create(Write(map).c_str(), nullptr)) << c.name;
        EXPECT_EQ(reader->HasAreasDecoder(), c.decoder) << c.name;
    }
}

// Areas decoder parameters that Init refuses are bad bytes, not a lack of memory: the file is
// deleted, to be fetched again, and the reader keeps no decoder that cannot decode.
TEST_F(ReaderTest, RefusedAreasDecoderParametersBreakTheFile)
{
    // Starting from the pair (2, 3), which other tests show to be accepted, each case spoils one
    // value: k becomes 1, or the class count becomes 1.
    struct Case {
        uint16_t k, classCount;
    } cases[] = {{1, 3}, {2, 1}};
    for (const Case& c : cases) {
        qortest::ScopedFakeStorage storage;
        pz::shared_ptr<CDBReader> reader = pz::make_shared<CDBReader>(nullptr);
        CWorldMapWriter map;
        map.Section(0, BaseValues()).Section(7, mapwriter::EncodeAreasDecoderParams(c.k, c.classCount));
        const std::u16string path = Write(map);
        qortest::ScopedCaptureLog log;
        EXPECT_FALSE(reader->Create(path.c_str(), nullptr)) << c.k << " " << c.classCount;
        EXPECT_EQ(qortest::ReaderErrors(log),
                  std::vector<std::string>({"Error initializing areas decoder",
                                            "Corrupted world map header file: " + QString::fromStdU16String(path).toStdString()}))
            << c.k << " " << c.classCount;
        EXPECT_FALSE(qortest::WorldMapFolder::Exists(path)) << c.k << " " << c.classCount;
        EXPECT_FALSE(reader->HasAreasDecoder()) << c.k << " " << c.classCount;
    }
}

// Section 11 carries two huffman tables in one payload, and the reader reports its buildings
// decoders after both have been read.
TEST_F(ReaderTest, BuildingsSectionMakesBothTables)
{
    qortest::ScopedFakeStorage storage;
    CWorldMapWriter map;
    map.Section(0, BaseValues()).Section(11, mapwriter::EncodeBuildings(mapwriter::EncodeHuffman(0, 1, {3}), mapwriter::EncodeHuffman(1, 2, {1, 2, 4, 5})));
    ASSERT_TRUE(m_pReader->Create(Write(map).c_str(), nullptr));
    EXPECT_TRUE(m_pReader->HasBuildingsDecoders());
}

// The handlers are registered in a fixed order, the storage's tile data handler last, and the
// first refused registration stops the rest: every memory shortage leaves a prefix of that order
// registered.
TEST_F(ReaderTest, HandlersRegisterInOrderAndStopAtTheFirstFailure)
{
    // Section ids in the order of registration. 10 is absent because the tile data section belongs
    // to the storage's handler, which follows these fourteen.
    const std::vector<int> order = {0, 2, 1, 3, 9, 5, 6, 8, 7, 4, 11, 12, 13, 14};
    std::vector<std::u16string> files(15);
    for (int id = 0; id < 15; ++id) {
        CWorldMapWriter map;
        // One file per id with a single section in it, so reading a file wakes the handler of that
        // id and no other.
        map.Section(uint8_t(id), Bytes(16, 0));
        files[size_t(id)] = Write(map, "s" + std::to_string(id) + ".map");
    }
    CWorldMapWriter plain;
    plain.Section(0, BaseValues());
    const std::u16string plainPath = Write(plain, "plain.map");
    qortest::ScopedFakeStorage storage;
    // One slot for each possible number of registered handlers, from 0 to 14, to be ticked off as
    // the runs reach them.
    std::vector<bool> lengthsSeen(order.size() + 1, false);
    bool registered = false;
    qortest::ScopedCaptureLog quiet;
    for (uint64 k = 1; k < 400; ++k) {
        pz::shared_ptr<CDBReader> reader = pz::make_shared<CDBReader>(nullptr);
        // Created once so that the reader has its storage.
        ASSERT_TRUE(reader->Create(plainPath.c_str(), nullptr));
        CQTMapHeader header;
        {
            qortest::ScopedHeapFaults faults(qortest::ScopedHeapFaults::Kth(k));
            // Called directly on a separate header with the k-th allocation refused, so that the
            // test can look at what was registered without reading a map through Create.
            registered = reader->RegisterWMHeaderSection(header);
        }
        // A probe gets a section only where no handler was registered before it.
        std::vector<int> probed;
        for (int id = 0; id < 15; ++id)
            ASSERT_TRUE(header.RegisterSectionListener(CQTMapHeader::TSection(id),
                                                       CQTMapHeader::TMemHandler([&probed, id](pz::shared_ptr<pz::BinMem>) {
                                                           probed.push_back(id);
                                                           return true;
                                                       })));
        bool tilesProbed = false;
        // Tiles take a file handler instead of a memory handler, so they need a probe of their
        // own.
        ASSERT_TRUE(header.RegisterSectionListener(CQTMapHeader::eSectionWorldMapTiles,
                                                   CQTMapHeader::TFileHandler([&tilesProbed](pz::shared_ptr<pz::BinFile>) {
                                                       tilesProbed = true;
                                                       return true;
                                                   })));
        // The results are ignored on purpose: sixteen zero bytes may well be refused by a real
        // handler, and what counts is whether the probe was called.
        for (int id = 0; id < 15; ++id)
            header.Initialize(files[size_t(id)].c_str());
        // An id whose probe stayed silent had a handler already. If the probes for 0, 2, 1 and 3
        // are silent and the others fire, taken is {0, 2, 1, 3}, a prefix of length 4.
        std::vector<int> taken;
        for (int id : order)
            if (std::find(probed.begin(), probed.end(), id) == probed.end())
                taken.push_back(id);
        ASSERT_EQ(taken, std::vector<int>(order.begin(), order.begin() + long(taken.size()))) << "fault " << k;
        const bool tilesTaken = !tilesProbed;
        // The tile handler comes last, so finding it registered implies that the fourteen before
        // it are there as well. The reverse does not hold: a refusal at the tile handler leaves
        // fourteen without it.
        if (tilesTaken) {
            ASSERT_EQ(taken.size(), order.size()) << "fault " << k;
        }
        EXPECT_EQ(registered, tilesTaken) << "fault " << k;
        lengthsSeen[taken.size()] = true;
        if (registered)
            break;
    }
    EXPECT_TRUE(registered);
    // Confirms that the faults stopped registration at each possible point; a length never seen
    // would mean that a step was not tested.
    for (size_t n = 0; n < lengthsSeen.size(); ++n)
        EXPECT_TRUE(lengthsSeen[n]) << n << " handlers registered";
}

// The map version is the first non-empty section's first four bytes.
TEST_F(ReaderTest, ExtractMapVersionGoldenBytes)
{
    // Written out by hand: a section is an id byte, a four-byte length with the low byte first,
    // then the payload. Five bytes for the empty section, five for the second header and four of
    // payload make 14.
    const Bytes golden = {0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x04, 0x00, 0x00, 0x00, 0x07, 0x00, 0x82, 0x01};
    CWorldMapWriter map;
    map.Section(0, {}).Section(0, {0x07, 0x00, 0x82, 0x01});
    EXPECT_EQ(map.Bytes(), golden);

    uint32 version = 0;
    CWorldMapWriter goldenMap;
    goldenMap.Raw(golden);
    ASSERT_TRUE(CDBReader::ExtractMapVersionFromHeader(Write(goldenMap).c_str(), version));
    // Bytes 07 00 form the low half, 7, and bytes 82 01 the high half, 0x0182 = 386.
    EXPECT_EQ(version & 0xFFFF, 7u);
    EXPECT_EQ(version >> 16, 386u);

    CWorldMapWriter tooShort;
    tooShort.Section(0, {0x07, 0x00, 0x82});
    // A marker value: with three bytes, one fewer than a version needs, the call must fail and
    // leave the output as it was.
    version = 5;
    EXPECT_FALSE(CDBReader::ExtractMapVersionFromHeader(Write(tooShort, "short.map").c_str(), version));
    EXPECT_EQ(version, 5u);

    qortest::ScopedCaptureLog log;
    EXPECT_FALSE(CDBReader::ExtractMapVersionFromHeader(u"/nonexistent/WM_1.map", version));
    EXPECT_EQ(qortest::ReaderErrors(log), std::vector<std::string>{"Error opening world map header (map version extraction)"});
}

TEST_F(ReaderTest, ConnectionCodes)
{
    // The two results for codes 0 to 7, by index; code 4, for example, gives 2 and 3.
    const uint8 expected[8][2] = {{2, 2}, {2, 1}, {1, 2}, {1, 1}, {2, 3}, {3, 2}, {2, 0}, {0, 2}};
    for (uint8 code = 0; code < 8; ++code) {
        // 9 appears nowhere in the table, so an output that was not written would show up.
        uint8 first = 9, second = 9;
        CDBReader::GetConLinks(code, first, second);
        EXPECT_EQ(first, expected[code][0]) << int(code);
        EXPECT_EQ(second, expected[code][1]) << int(code);
    }
    qortest::ScopedCaptureLog log;
    uint8 first = 9, second = 9;
    // 8 is the first code past the table. Both outputs are set to 0, not left at 9, and the code
    // is logged.
    CDBReader::GetConLinks(8, first, second);
    EXPECT_EQ(first, 0);
    EXPECT_EQ(second, 0);
    EXPECT_EQ(qortest::ReaderErrors(log), std::vector<std::string>{"Connection scheme is not valid 8"});
}

// Notes its calls as "name:kind" in a list shared by several listeners, which makes the order
// between them visible. The list is borrowed and must outlive the listener.
class Listener : public IUpdateListener {
public:
    Listener(std::vector<std::string>* calls, std::string name, bool registerNow = false)
        : IUpdateListener(registerNow, false), m_pCalls(calls), m_Name(std::move(name))
    {
    }
    void MapUpdated(TUpdType kind) override
    {
        m_pCalls->push_back(m_Name + ":" + std::to_string(int(kind)));
        if (m_pRemoveFrom)
            m_pRemoveFrom->UnregisterUpdateListener(this);
    }
    // When set, the listener unregisters itself from this reader inside the callback, while the
    // reader is still walking its list.
    CDBReader* m_pRemoveFrom = nullptr;

private:
    std::vector<std::string>* m_pCalls;
    std::string m_Name;
};

TEST_F(ReaderTest, ListenersAreCalledOnceInListOrder)
{
    std::vector<std::string> calls;
    Listener a(&calls, "a"), b(&calls, "b"), c(&calls, "c");
    m_pReader->NotifyMapUpdate(IUpdateListener::eUpdOpened);
    EXPECT_TRUE(calls.empty());
    m_pReader->RegisterUpdateListener(&a, false);
    m_pReader->RegisterUpdateListener(&b, false);
    // A listener already in the list is neither added twice nor moved. The flag true puts a new
    // one at the front, so the list goes from a, b to c, a, b.
    m_pReader->RegisterUpdateListener(&a, false);
    m_pReader->RegisterUpdateListener(&a, true);
    m_pReader->RegisterUpdateListener(&c, true);
    EXPECT_EQ(m_pReader->GetUpdateListenersCount(), 3u);
    m_pReader->NotifyMapUpdate(IUpdateListener::eUpdWorldMapReplacing);
    EXPECT_EQ(calls, (std::vector<std::string>{"c:3", "a:3", "b:3"}));

    calls.clear();
    m_pReader->UnregisterUpdateListener(&b);
    // Removing a listener that is no longer registered does nothing.
    m_pReader->UnregisterUpdateListener(&b);
    m_pReader->NotifyMapUpdate(IUpdateListener::eUpdClosing);
    EXPECT_EQ(calls, (std::vector<std::string>{"c:2", "a:2"}));
}

TEST_F(ReaderTest, ListenerMayRemoveItselfDuringTheWalk)
{
    std::vector<std::string> calls;
    Listener a(&calls, "a"), b(&calls, "b"), c(&calls, "c");
    // With three listeners, b is the second to be called. Its removal lowers the count to 2, and
    // as two calls have been made the walk stops before c; the next walk reaches a and c.
    b.m_pRemoveFrom = m_pReader.get();
    for (Listener* l : {&a, &b, &c})
        m_pReader->RegisterUpdateListener(l, false);
    m_pReader->NotifyMapUpdate(IUpdateListener::eUpdMapAdding);
    // The walk is bounded by the list's current count, so the removal ends this walk early.
    EXPECT_EQ(calls, (std::vector<std::string>{"a:5", "b:5"}));
    calls.clear();
    m_pReader->NotifyMapUpdate(IUpdateListener::eUpdMapDeleting);
    EXPECT_EQ(calls, (std::vector<std::string>{"a:6", "c:6"}));
}

TEST_F(ReaderTest, RefusedListenerNodeSetsTheFlag)
{
    std::vector<std::string> calls;
    Listener a(&calls, "a");
    {
        // The first allocation in this scope is the one for the list node. Registration returns no
        // result, so the flag checked below is how a caller learns that the listener was not
        // added.
        qortest::ScopedHeapFaults faults(qortest::ScopedHeapFaults::Kth(1));
        m_pReader->RegisterUpdateListener(&a, false);
        EXPECT_EQ(faults.Refused(), 1u);
    }
    EXPECT_TRUE(m_pReader->IsUpdateListenerAllocFailed());
    EXPECT_EQ(m_pReader->GetUpdateListenersCount(), 0u);
    m_pReader->NotifyMapUpdate(IUpdateListener::eUpdOpened);
    EXPECT_TRUE(calls.empty());
}

TEST_F(ReaderTest, ProcessWideReaderIsHeldWeakly)
{
    // Relies on no reader being registered from an earlier test, which holds because the
    // registration ends with the reader.
    EXPECT_FALSE(DBReader::GetDBReaderSingleton());
    std::vector<std::string> calls;
    // Without a registered reader a listener joins nothing.
    { Listener early(&calls, "early", true); }
    // The registration does not keep the reader alive: m_pReader stays the owner, and resetting it
    // at the end of the test empties the process-wide slot.
    DBReader::RegisterDBReaderSingleton(m_pReader);
    EXPECT_EQ(DBReader::GetDBReaderSingleton(), m_pReader);
    {
        Listener joined(&calls, "joined", true);
        EXPECT_EQ(m_pReader->GetUpdateListenersCount(), 1u);
        m_pReader->NotifyMapUpdate(IUpdateListener::eUpdRefreshed);
    }
    // The listener left the list in its destructor, so the reader holds no pointer to an object
    // that is gone.
    EXPECT_EQ(m_pReader->GetUpdateListenersCount(), 0u);
    EXPECT_EQ(calls, std::vector<std::string>{"joined:1"});
    // Another reader's end leaves the registered one in place.
    { const pz::shared_ptr<DBReader::CDBReader> other = pz::make_shared<DBReader::CDBReader>(nullptr); }
    EXPECT_EQ(DBReader::GetDBReaderSingleton(), m_pReader);
    m_pReader.reset();
    EXPECT_FALSE(DBReader::GetDBReaderSingleton());
}

// The sync locks the storage on construction and remembers whether it holds the lock, so repeated
// Pause or Resume calls change nothing and locks and unlocks stay in pairs.
TEST_F(ReaderTest, StorageSyncPausesAndResumesOnce)
{
    qortest::ScopedFakeStorage storage;
    CWorldMapWriter map;
    map.Section(0, BaseValues());
    ASSERT_TRUE(m_pReader->Create(Write(map).c_str(), nullptr));
    // A reference, not a copy, so the checks below see the counters as they change.
    const qortest::FakeDBStorage::TCounts& counts = storage.Counts();
    {
        DBReader::CStorageSync sync(m_pReader.get());
        EXPECT_EQ(counts.locks, 1);
        sync.Resume();
        EXPECT_EQ(counts.locks, 1);
        sync.Pause();
        sync.Pause();
        EXPECT_EQ(counts.unlocks, 1);
        sync.Resume();
        EXPECT_EQ(counts.locks, 2);
    }
    // The second unlock comes from the destructor, because the sync was resumed when its scope
    // ended. In the next block it ends paused and the destructor adds no unlock.
    EXPECT_EQ(counts.unlocks, 2);
    {
        DBReader::CStorageSync sync(m_pReader.get());
        sync.Pause();
    }
    EXPECT_EQ(counts.locks, 3);
    EXPECT_EQ(counts.unlocks, 3);
}

TEST_F(ReaderTest, DestroyGivesTheStorageBackOnce)
{
    qortest::ScopedFakeStorage storage;
    CWorldMapWriter map;
    map.Section(0, BaseValues());
    ASSERT_TRUE(m_pReader->Create(Write(map).c_str(), nullptr));
    // Destroy drops the base values and returns the storage while the reader object lives on. The
    // destructor that runs at the reset must not return it again, hence one release in total.
    m_pReader->Destroy();
    EXPECT_EQ(m_pReader->MapBaseValues(), nullptr);
    m_pReader.reset();
    EXPECT_EQ(storage.Counts().releases, 1);
}

TEST_F(ReaderTest, ScratchBuffersGrowAndKeepTheirContent)
{
    qortest::ScopedFakeStorage storage;
    CWorldMapWriter map;
    map.Section(0, BaseValues());
    ASSERT_TRUE(m_pReader->Create(Write(map).c_str(), nullptr));
    DBReader::TBufferPtr buffer(m_pReader);
    ASSERT_TRUE(buffer.Allocate(100));
    // A request for 100 bytes still gets a block of at least 65536, so small later requests can be
    // met without moving the buffer.
    EXPECT_GE(m_pReader->GetBuffSystem().AllocSize(buffer.m_pBuffer), 65536u);
    // Marks the last byte of the 100 requested, to see whether the content survives when the
    // buffer grows.
    buffer.Get()[99] = 0x5A;
    void* before = buffer.m_pBuffer;
    // 1000 bytes fit in the first block, so the pointer must stay the same.
    ASSERT_TRUE(buffer.Allocate(1000));
    EXPECT_EQ(buffer.m_pBuffer, before);
    // 70000 is more than the 65536 minimum. The block grows to at least 65536 + 16384 = 81920
    // bytes with the old content carried over, but its address may change, so Get is called again.
    ASSERT_TRUE(buffer.Allocate(70000));
    EXPECT_EQ(buffer.Get()[99], 0x5A);
    EXPECT_GE(m_pReader->GetBuffSystem().AllocSize(buffer.m_pBuffer), 65536u + 16384u);
}

// Records the tile requests of a slot.
class RequestRecorder : public DBReader::ITileAccess {
public:
    bool InitTileAccess(bool, DBReader::TDBAccessSlot) override { return true; }
    // Reports no tile at all, which is enough here because the test just follows requests and
    // reads no tile data.
    const DBReader::TTileData* GetTile(uint32, bool& found, DBReader::TDBAccessSlot) override
    {
        found = false;
        return nullptr;
    }
    bool RequestTiles(const pz::vector<uint32>& tileIds, DBReader::TDBAccessSlot slot) override
    {
        // Keeps the slot and the number of ids, not the ids themselves.
        m_Requests.push_back({slot, tileIds.size()});
        return true;
    }
    std::vector<std::pair<DBReader::TDBAccessSlot, size_t>> m_Requests;
};

TEST_F(ReaderTest, CustomizationAndTileRequests)
{
    DBReader::TReaderCustomization custom = m_pReader->GetCustomRead(DBReader::eDBAccessSearch);
    EXPECT_EQ(custom.slot, DBReader::eDBAccessSearch);
    EXPECT_EQ(custom.allocator, nullptr);
    EXPECT_EQ(custom.tileAccess, nullptr);
    pz::vector<uint32> tiles;
    tiles.push_back(0x80u);
    tiles.push_back(0x81u);
    // The customization starts without a tile access, and without one CacheTiles has nobody to ask
    // and returns false.
    EXPECT_FALSE(m_pReader->CacheTiles(tiles, custom));
    RequestRecorder access;
    // A plain pointer to a local object, which has to stay alive for as long as this customization
    // is used.
    custom.tileAccess = &access;
    EXPECT_TRUE(m_pReader->CacheTiles(tiles, custom));
    ASSERT_EQ(access.m_Requests.size(), 1u);
    EXPECT_EQ(access.m_Requests[0].first, DBReader::eDBAccessSearch);
    EXPECT_EQ(access.m_Requests[0].second, 2u);
    EXPECT_TRUE(m_pReader->IsClientSide());
    // Opening needs the base values of a created reader.
    EXPECT_FALSE(m_pReader->Open(u"/tmp"));
}

} // namespace MapDBReader_test
} // namespace
