#include <DBReader/Countries.h>
#include <DBReader/LocationHeaders.h>
#include <DBReader/MapDBReader.h>
#include <DBReader/Storage/Client/ListInstalledMaps.h>
#include <MapWriter/CountryWriter.h>
#include <MapWriter/LocationHeadWriter.h>
#include <MapWriter/RegionMapWriter.h>
#include <MapWriter/WorldMapWriter.h>
#include <QTreeTools/QTreeIdOps.h>

#include "support/AppMapsRoot.h"
#include "support/AssertionLines.h"
#include "support/CaptureLog.h"
#include "support/DBReaderTestSupport.h"
#include "support/FakeLanguageUtils.h"
#include "support/LocationHeadSamples.h"
#include "support/PlatformFixture.h"

#include <gtest/gtest.h>

#include <QFile>
#include <QString>

#include <memory>
#include <string>
#include <vector>

namespace {
namespace MapDBReaderOpen_test {

using DBReader::CDBReader;
using DBReader::CInstalledMapsList;
using DBReader::TDataLocation;
using DBReader::TLocationHead;
using DBReader::TMapDataTypes;
using qortest::FakeIsoLanguageUtils;
using Bytes = std::vector<uint8_t>;

const DBReader::TReaderCustomization kPlain = {DBReader::eDBAccessShared, nullptr, nullptr};
// A value no read reports, to see that an out-value was left alone.
const TDataLocation kUnset = TDataLocation(77);

// The map kinds by the location index they carry: the version and width follow from the
// provider and the version's high half.
struct TMapKind {
    const char* name;
    uint16_t provider;
    uint16_t high;
};
const TMapKind kVersion1 = {"version 1", 2, 187};
const TMapKind kVersion2 = {"version 2", 12, 334};
const TMapKind kVersion2Wide = {"version 2, 64-bit offsets", 12, 336};
const TMapKind kVersion3 = {"version 3, 64-bit offsets", 12, 381};

mapwriter::TBaseValuesDesc BaseValuesOf(const TMapKind& kind)
{
    mapwriter::TBaseValuesDesc d = qortest::PlainBaseValues();
    d.provider = kind.provider;
    d.versionHigh = kind.high;
    if (kind.provider == 12) {
        d.hasElevation = true;
        d.hasTypeTables = true;
        d.hasSearchDevelopments = true;
    }
    return d;
}

// Four countries: AUT (no capabilities), BEL (5), CHE (3), DEU (6).
std::vector<mapwriter::TCountryDesc> Countries()
{
    return {{"AUT", 0, 0, {}}, {"BEL", 5, 1, {}}, {"CHE", 3, 2, {}}, {"DEU", 6, 3, {}}};
}

// The head of the map kind's version and width.
Bytes HeadOf(const TMapKind& kind)
{
    if (kind.provider == 2) {
        mapwriter::TLocHeadV1Desc d;
        d.block6Size = 5;
        d.block7Size = 6;
        d.block8Size = 7;
        return mapwriter::EncodeLocHeadV1(d);
    }
    if (kind.high >= 381)
        return mapwriter::EncodeLocHeadV3(qortest::SampleLocHead(true), true);
    return mapwriter::EncodeLocHeadV2(qortest::SampleLocHead(false), kind.high >= 336);
}

// A location section: the head, then length bytes that tell their position apart (seed varies
// them per region).
Bytes LocationSection(const Bytes& head, size_t length, uint8_t seed)
{
    Bytes body = head;
    while (body.size() < length)
        body.push_back(uint8_t(body.size() * 7 + seed));
    return body;
}

class ReaderOpenTest : public qortest::PlatformTest {
protected:
    void SetUp() override
    {
        qortest::PlatformTest::SetUp();
        ASSERT_TRUE(m_Root.Install());
        m_Storage.Controls().reloadMaps = true;
    }
    void TearDown() override
    {
        m_pReader.reset();
        qortest::PlatformTest::TearDown();
    }
    // A reader created over a world map of the kind, with the four countries.
    void Create(const TMapKind& kind)
    {
        m_Kind = kind;
        m_pReader = pz::make_shared<CDBReader>(&m_Language);
        mapwriter::CWorldMapWriter map;
        map.Section(0, mapwriter::EncodeBaseValues(BaseValuesOf(kind))).Section(2, mapwriter::EncodeCountries(Countries()));
        ASSERT_TRUE(m_pReader->Create(m_Folder.Write("WM_1.map", map.Bytes()).c_str(), nullptr));
    }
    // A region file of the world map's version: its country list (section 2) and location index
    // (section 4); envelope (10 id, 20)-(30 id, 40).
    std::string WriteRegion(const std::string& name, uint32 id, const std::vector<uint16_t>& countries, const Bytes& location)
    {
        mapwriter::TRegionMapDesc d;
        d.header.contentId = id;
        d.header.versionHigh = m_Kind.high;
        d.header.versionLow = 7;
        d.sections = {{2, mapwriter::EncodeRegionCountries(countries)}, {4, location}};
        d.x1 = int32_t(10 * id);
        d.y1 = 20;
        d.x2 = 30 * int32_t(id);
        d.y2 = 40;
        const std::string path = m_Root.MapPath(name);
        EXPECT_TRUE(qortest::AppMapsRoot::WriteFile(path, mapwriter::EncodeRegionMap(d)));
        return path;
    }
    CInstalledMapsList& Maps() { return *m_pReader->GetStorage()->GetMapList(); }
    // The index of the region of that id; the folder's listing decides the order.
    uint32 IndexOf(uint32 regionId)
    {
        for (uint32 i = 0; i < Maps().GetRegionCount(); ++i)
            if (Maps().GetRegion(i)->m_RegionId == regionId)
                return i;
        ADD_FAILURE() << "no region " << regionId;
        return 0;
    }
    std::vector<uint32> Onboard() const
    {
        pz::deque<uint32> onboard;
        m_pReader->GetOnboardCountries(onboard);
        return std::vector<uint32>(onboard.begin(), onboard.end());
    }

    qortest::AppMapsRoot m_Root;
    qortest::WorldMapFolder m_Folder;
    qortest::ScopedFakeStorage m_Storage;
    FakeIsoLanguageUtils m_Language;
    TMapKind m_Kind = kVersion1;
    pz::shared_ptr<CDBReader> m_pReader;
};

uint32 Pack(const char* text)
{
    return FakeIsoLanguageUtils::Pack(text);
}

std::vector<uint16> ListOf(const pz::list<uint16>& list)
{
    return std::vector<uint16>(list.begin(), list.end());
}

// Open reads a head per region in the version and width the map's capabilities give, after the
// country refresh, so that each head carries its region's countries; the caches get (50, 10).
TEST_F(ReaderOpenTest, OpenReadsEachRegionsHeadAfterItsCountries)
{
    struct Case {
        TMapKind kind;
        uint32 partCount;
        uint32 block1, block6, block7, block5, block8, block8End;
    } cases[] = {
        {kVersion1, 1, 52, 52, 57, 52, 63, 70},
        {kVersion2, 2, 104, 137, 144, 155, 164, 176},
        {kVersion2Wide, 2, 108, 141, 148, 159, 168, 180},
        {kVersion3, 1, 94, 110, 114, 119, 128, 140},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.kind.name);
        Create(c.kind);
        WriteRegion("a.cmap", 1, {3, 1}, HeadOf(c.kind));
        WriteRegion("b.cmap", 2, {0}, HeadOf(c.kind));
        const int resizes = m_Storage.Counts().resizes;
        ASSERT_TRUE(m_pReader->Open(u"Zones"));
        EXPECT_EQ(m_Storage.Counts().resizes, resizes + 1);
        EXPECT_EQ(m_Storage.Counts().resizeMain, 50u);
        EXPECT_EQ(m_Storage.Counts().resizeAux, 10u);
        EXPECT_EQ(m_Storage.Counts().locks, m_Storage.Counts().unlocks);

        ASSERT_EQ(m_pReader->LocHeaders(), 2u);
        const struct {
            uint32 id;
            std::vector<uint16> countries;
        } regions[] = {{1, {3, 1}}, {2, {0}}};
        for (const auto& r : regions) {
            const uint32 index = IndexOf(r.id);
            EXPECT_EQ(ListOf(Maps().GetRegion(index)->m_Countries), r.countries);
            const TLocationHead* head = m_pReader->LocHeader(index);
            ASSERT_NE(head, nullptr);
            EXPECT_EQ(head->m_Index, index);
            EXPECT_EQ(ListOf(head->m_Countries), r.countries);
            EXPECT_EQ(head->m_Envelope.left, int(10 * r.id));
            EXPECT_EQ(head->m_Envelope.right, int(30 * r.id));
            EXPECT_EQ(head->m_PartCount, c.partCount);
            EXPECT_EQ(head->m_Block1.m_Start, c.block1);
            EXPECT_EQ(head->m_Block6.m_Start, c.block6);
            EXPECT_EQ(head->m_Block7.m_Start, c.block7);
            EXPECT_EQ(head->m_Block5Start, c.block5);
            EXPECT_EQ(head->m_Block8Start, c.block8);
            EXPECT_EQ(head->m_Block8End, c.block8End);
        }
        EXPECT_EQ(m_pReader->LocHeader(2), nullptr);

        // CHE is listed by no region: not onboard, so GetCountry hides its capabilities.
        EXPECT_EQ(Onboard(), (std::vector<uint32>{Pack("AUT"), Pack("BEL"), Pack("DEU")}));
        uint8 capabilities = 0xEE;
        uint32 zone = 0, subRecords = 0;
        char* text = nullptr;
        ASSERT_TRUE(m_pReader->GetCountry(2, capabilities, zone, text, subRecords));
        EXPECT_EQ(capabilities, 0);
        EXPECT_STREQ(text, "CHE");
        EXPECT_EQ(m_pReader->GetCountryCapabilities(3), 3);
        ASSERT_TRUE(m_pReader->GetCountry(3, capabilities, zone, text, subRecords));
        EXPECT_EQ(capabilities, 6);
        m_pReader.reset();
    }
}

// A region that went takes its countries along: a country that only it listed is no longer
// onboard after the next open (the flags were once never cleared).
TEST_F(ReaderOpenTest, ReopenForgetsTheCountriesOfARemovedRegion)
{
    Create(kVersion1);
    WriteRegion("a.cmap", 1, {3, 1}, HeadOf(kVersion1));
    const std::string second = WriteRegion("b.cmap", 2, {0, 1}, HeadOf(kVersion1));
    ASSERT_TRUE(m_pReader->Open(u"Zones"));
    EXPECT_EQ(Onboard(), (std::vector<uint32>{Pack("AUT"), Pack("BEL"), Pack("DEU")}));

    ASSERT_TRUE(QFile::remove(QString::fromStdString(second)));
    ASSERT_TRUE(m_pReader->Open(u"Zones"));
    EXPECT_EQ(Onboard(), (std::vector<uint32>{Pack("BEL"), Pack("DEU")}));
    ASSERT_EQ(Maps().GetRegionCount(), 1u);
    EXPECT_EQ(ListOf(Maps().GetRegion(0)->m_Countries), (std::vector<uint16>{3, 1}));
    EXPECT_EQ(m_pReader->LocHeaders(), 1u);
    uint8 capabilities = 0xEE;
    uint32 zone = 0, subRecords = 0;
    char* text = nullptr;
    ASSERT_TRUE(m_pReader->GetCountry(0, capabilities, zone, text, subRecords));
    EXPECT_STREQ(text, "AUT");
    EXPECT_FALSE(m_pReader->GetCountry(4, capabilities, zone, text, subRecords));
}

// The location types read their block of the installed map that tileId names, at the region's
// location section + the block start + the offset, with the extended zone id.
TEST_F(ReaderOpenTest, LocationTypesReadTheirBlockOfTheNamedMap)
{
    Create(kVersion3);
    const Bytes head = HeadOf(kVersion3);
    // 140 bytes up to the end of block 8 (the blocks start at the head length, 94), then 6 bytes
    // of data after it.
    WriteRegion("a.cmap", 1, {3, 1}, LocationSection(head, 146, 1));
    WriteRegion("b.cmap", 2, {0}, LocationSection(head, 146, 2));
    ASSERT_TRUE(m_pReader->Open(u"Zones"));
    const struct {
        uint32 type;
        uint32 start;
    } cases[] = {{6, 128}, {7, 110}, {8, 114}, {16, 140}, {17, 94}, {18, 104}, {19, 105}, {20, 107}, {21, 119}};
    for (uint32 id : {1u, 2u}) {
        const uint32 index = IndexOf(id);
        const CInstalledMapsList::TRegion* region = Maps().GetRegion(index);
        const Bytes file = qortest::AppMapsRoot::ReadFile(m_Root.MapPath(id == 1 ? "a.cmap" : "b.cmap"));
        for (const auto& c : cases) {
            SCOPED_TRACE("region " + std::to_string(id) + ", type " + std::to_string(c.type));
            uint8 buffer[3] = {};
            TDataLocation location = kUnset;
            EXPECT_EQ(m_pReader->ReadMapData(index, 2, buffer, 3, TMapDataTypes(c.type), kPlain, &location), 3);
            const uint32 at = region->m_LocOffset + c.start + 2;
            EXPECT_EQ(Bytes(buffer, buffer + 3), Bytes(file.begin() + at, file.begin() + at + 3));
            EXPECT_EQ(location, DBReader::eLocationRegionMap);
            ASSERT_FALSE(m_Storage.Counts().regionReads.empty());
            const auto& read = m_Storage.Counts().regionReads.back();
            EXPECT_EQ(read.zone, 0x100000u);
            EXPECT_EQ(read.index, index);
            EXPECT_EQ(read.offset, at);
            EXPECT_EQ(read.size, 3u);
        }
    }
    // The end of the data: a short count, then nothing (location 3).
    const uint32 index = IndexOf(1);
    uint8 buffer[8];
    TDataLocation location = kUnset;
    EXPECT_EQ(m_pReader->ReadMapData(index, 4, buffer, 8, TMapDataTypes(16), kPlain, &location), 2);
    EXPECT_EQ(location, DBReader::eLocationRegionMap);
    EXPECT_EQ(m_pReader->ReadMapData(index, 6, buffer, 8, TMapDataTypes(16), kPlain, &location), 0);
    EXPECT_EQ(location, DBReader::eLocationNone);
    EXPECT_EQ(m_Storage.Counts().locks, m_Storage.Counts().unlocks);
}

// No installed map at the index, or none with a head, fails the read (-1) and leaves the location
// alone; a position that the head puts past 4 GiB reads nothing.
TEST_F(ReaderOpenTest, LocationTypesWithoutTheirMapOrHead)
{
    Create(kVersion3);
    const Bytes head = HeadOf(kVersion3);
    WriteRegion("a.cmap", 1, {3}, LocationSection(head, 150, 1));
    ASSERT_TRUE(m_pReader->Open(u"Zones"));
    qortest::ScopedCaptureLog log;
    uint8 buffer[4];
    TDataLocation location = kUnset;
    const size_t reads = m_Storage.Counts().regionReads.size();
    EXPECT_EQ(m_pReader->ReadMapData(1, 0, buffer, 4, TMapDataTypes(7), kPlain, &location), -1);
    EXPECT_EQ(location, kUnset);
    EXPECT_EQ(m_pReader->ReadMapData(0, 0xFFFFFFFFu, buffer, 4, TMapDataTypes(6), kPlain, &location), 0);
    EXPECT_EQ(location, DBReader::eLocationNone);
    EXPECT_EQ(m_Storage.Counts().regionReads.size(), reads);

    // A region whose head cannot be read fails the open and has no head to read by; the heads
    // of the regions before it in the list stay.
    WriteRegion("a.cmap", 1, {3}, Bytes(head.begin(), head.begin() + 40));
    WriteRegion("b.cmap", 2, {0}, LocationSection(head, 150, 2));
    EXPECT_FALSE(m_pReader->Open(u"Zones"));
    ASSERT_EQ(Maps().GetRegionCount(), 2u);
    const uint32 broken = IndexOf(1);
    EXPECT_EQ(m_pReader->LocHeaders(), broken);
    location = kUnset;
    EXPECT_EQ(m_pReader->ReadMapData(broken, 0, buffer, 4, TMapDataTypes(7), kPlain, &location), -1);
    EXPECT_EQ(location, kUnset);
    EXPECT_EQ(m_Storage.Counts().regionReads.size(), reads);
    if (broken == 1) {
        EXPECT_EQ(m_pReader->ReadMapData(0, 0, buffer, 4, TMapDataTypes(7), kPlain, &location), 4);
    }
    EXPECT_TRUE(qortest::AssertionLines(log).empty());
    EXPECT_EQ(m_Storage.Counts().locks, m_Storage.Counts().unlocks);
}

// Each step of Open that fails makes it return false without a message; what the earlier steps
// loaded stays, and the later steps do not run.
TEST_F(ReaderOpenTest, FailingStepStopsTheOpenSilently)
{
    enum Step { eStorage, eCountries, eHeads, eCaches };
    struct Case {
        const char* name;
        Step step;
    } cases[] = {{"storage open", eStorage}, {"country refresh", eCountries}, {"heads", eHeads}, {"caches", eCaches}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Create(kVersion1);
        const Bytes head = HeadOf(kVersion1);
        WriteRegion("a.cmap", 1, {3, 1}, c.step == eHeads ? Bytes(head.begin(), head.begin() + 51) : head);
        qortest::FakeDBStorage::TControls& controls = m_Storage.Controls();
        controls.failOpen = c.step == eStorage;
        controls.failResize = c.step == eCaches;
        // The first allocation after the storage opened is a node of the region's country list.
        std::unique_ptr<qortest::ScopedHeapFaults> faults;
        if (c.step == eCountries)
            controls.afterOpen = [&faults] { faults.reset(new qortest::ScopedHeapFaults(qortest::ScopedHeapFaults::Kth(1))); };
        const int resizes = m_Storage.Counts().resizes;
        {
            qortest::ScopedCaptureLog log;
            EXPECT_FALSE(m_pReader->Open(u"Zones"));
            EXPECT_EQ(qortest::ReaderErrors(log), std::vector<std::string>());
        }
        if (faults) {
            EXPECT_EQ(faults->Refused(), 1u);
        }
        faults.reset();
        controls = qortest::FakeDBStorage::TControls();
        controls.reloadMaps = true;

        EXPECT_EQ(m_Storage.Counts().locks, m_Storage.Counts().unlocks);
        EXPECT_EQ(m_pReader->LocHeaders(), c.step == eCaches ? 1u : 0u);
        EXPECT_EQ(m_Storage.Counts().resizes, resizes + (c.step == eCaches ? 1 : 0));
        const std::vector<uint32> refreshed = {Pack("BEL"), Pack("DEU")};
        if (c.step != eCountries) {
            EXPECT_EQ(Onboard(), c.step == eStorage ? std::vector<uint32>() : refreshed);
        }
        m_pReader.reset();
    }
}

} // namespace MapDBReaderOpen_test
} // namespace
