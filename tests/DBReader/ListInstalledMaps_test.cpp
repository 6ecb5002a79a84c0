#include <DBReader/Storage/Client/ListInstalledMaps.h>
#include <MapWriter/MapBytes.h>
#include <MapWriter/RegionMapWriter.h>

#include "support/AppMapsRoot.h"
#include "support/CaptureLog.h"
#include "support/DBReaderTestSupport.h"
#include "support/PlatformFixture.h"
#include "support/ScopedDescriptorLimit.h"

#include <Platform/Utils/Exception.h>

#include <gtest/gtest.h>

#include <QString>

#include <sys/inotify.h>
#include <unistd.h>

#include <algorithm>
#include <memory>
#include <string>
#include <vector>

namespace {
namespace ListInstalledMaps_test {

using DBReader::CInstalledMapsList;
using mapwriter::TContentHeaderDesc;
using mapwriter::TRegionMapDesc;
using Bytes = std::vector<uint8_t>;
using TRegion = CInstalledMapsList::TRegion;

// The world map's version: high half 7, low half 2 ("2.7" in the log lines).
constexpr uint32 kWorld = (7u << 16) | 2u;

// A region map of region id, version and sections as given: envelope (100, 200)-(300, 400).
TRegionMapDesc Region(uint32 id, uint16_t high = 7, uint16_t low = 2, std::vector<mapwriter::TRegionSection> sections = {})
{
    TRegionMapDesc d;
    d.header.contentId = id;
    d.header.versionHigh = high;
    d.header.versionLow = low;
    d.sections = std::move(sections);
    d.x1 = 100;
    d.y2 = 400;
    d.x2 = 300;
    d.y1 = 200;
    return d;
}

std::string FileName(const TRegion* region)
{
    const std::string path = QString::fromStdU16String(region->m_File.GetPath()).toStdString();
    return path.substr(path.rfind('/') + 1);
}

std::vector<std::string> Lines(const qortest::ScopedCaptureLog& log, int level, const std::string& needle)
{
    std::vector<std::string> out;
    for (const qortest::LogLine& line : log.Matching(needle))
        if (line.level == level)
            out.push_back(line.text);
    return out;
}

class InstalledMaps : public qortest::PlatformTest {
protected:
    void SetUp() override
    {
        qortest::PlatformTest::SetUp();
        ASSERT_TRUE(m_Root.Install());
    }
    // The regions live on the platform's heap.
    void TearDown() override
    {
        m_Owned.reset();
        qortest::PlatformTest::TearDown();
    }
    std::string Write(const std::string& name, const Bytes& bytes)
    {
        const std::string path = m_Root.MapPath(name);
        EXPECT_TRUE(qortest::AppMapsRoot::WriteFile(path, bytes));
        return path;
    }
    std::string Write(const std::string& name, const TRegionMapDesc& d) { return Write(name, mapwriter::EncodeRegionMap(d)); }
    static int32 FlagsOnDisk(const std::string& path)
    {
        const Bytes bytes = qortest::AppMapsRoot::ReadFile(path);
        return bytes.size() < 15 ? -1 : int32(bytes[11] | bytes[12] << 8 | bytes[13] << 16 | uint32(bytes[14]) << 24);
    }

    qortest::AppMapsRoot m_Root;
    std::unique_ptr<CInstalledMapsList> m_Owned = std::make_unique<CInstalledMapsList>();
    CInstalledMapsList& m_List = *m_Owned;
};

// Region 0x102, version 7.2, sections 1 (two zones), 9 (unknown) and 2, envelope (100, 200)-(300, 400).
const Bytes kGoldenRegion = {
    'Q', '4', '7', 0x03, 0x00, 0x00, 0x00, 0x02, 0x01, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x07, 0x00, // 0..16
    0x02, 0x00, 0x72, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00,                                     // 17..26
    0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00,                                                 // 27..34
    0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0,           // 35..63
    0x00, 0x24, 0x00, 0x00, 0x00,                                                                   // marker, D = 36
    0x01, 0x0A, 0x00, 0x00, 0x00, 0x09, 0x02, 0x00, 0x00, 0x00, 0x02, 0x02, 0x00, 0x00, 0x00,       // entries
    0x64, 0x00, 0x00, 0x00, 0x90, 0x01, 0x00, 0x00, 0x2C, 0x01, 0x00, 0x00, 0xC8, 0x00, 0x00, 0x00, // x1 y2 x2 y1
    0x02, 0x80, 0x01, 0x01, 0x80, 0x04, 0x02, 0xEE, 0xCC, 0xDD,                                     // section 1
    0xAA, 0xBB,                                                                                     // section 9
    0x05, 0x00,                                                                                     // section 2
};

TEST_F(InstalledMaps, GoldenRegionBothWays)
{
    TRegionMapDesc d = Region(0x102);
    d.x1 = 100, d.y2 = 400, d.x2 = 300, d.y1 = 200;
    d.sections = {{1, mapwriter::EncodeZoneDirectory({{0x80, {0xEE}}, {0x200, {0xCC, 0xDD}}})}, {9, {0xAA, 0xBB}}, {2, {0x05, 0x00}}};
    EXPECT_EQ(mapwriter::EncodeRegionMap(d), kGoldenRegion);

    // The same file with the envelope stored reversed on both axes is normalised.
    Bytes reversed = kGoldenRegion;
    const Bytes envelope = mapwriter::CMapBytes().I32(300).I32(200).I32(100).I32(400).Bytes();
    std::copy(envelope.begin(), envelope.end(), reversed.begin() + 84);
    Write("golden.cmap", kGoldenRegion);
    Write("reversed.cmap", reversed);
    ASSERT_TRUE(m_List.Reload(kWorld));
    ASSERT_EQ(m_List.GetRegionCount(), 2u);
    for (uint32 i = 0; i < 2; ++i) {
        const TRegion* r = m_List.GetRegion(i);
        SCOPED_TRACE(FileName(r));
        EXPECT_EQ(r->m_RegionId, 0x102u);
        EXPECT_EQ(r->m_FileSize, 114u);
        EXPECT_EQ(r->m_ZonesOffset, 100u);
        EXPECT_EQ(r->m_ZonesSize, 10u);
        EXPECT_EQ(r->m_CountriesOffset, 112u); // after the unknown section's 2 bytes
        EXPECT_EQ(r->m_CountriesSize, 2u);
        EXPECT_EQ(r->m_UFOffset, 0u);
        EXPECT_EQ(r->m_UFSize, 0u);
        EXPECT_EQ(r->m_LocOffset, 0u);
        EXPECT_EQ(r->m_LocSize, 0u);
        EXPECT_TRUE(r->m_Countries.empty());
        EXPECT_EQ(r->m_Envelope.left, 100);
        EXPECT_EQ(r->m_Envelope.top, 200);
        EXPECT_EQ(r->m_Envelope.right, 300);
        EXPECT_EQ(r->m_Envelope.bottom, 400);
        EXPECT_TRUE(r->m_File.IsOpen());

        pz::vector<CInstalledMapsList::TRegZoneOffset> zones;
        ASSERT_TRUE(m_List.GetRegZoneOffsets(m_List.GetRegion(i), zones));
        ASSERT_EQ(zones.size(), 2u);
        EXPECT_EQ(zones[0].m_ZoneId, 0x80u);
        EXPECT_EQ(zones[0].m_Offset, 107u);
        EXPECT_EQ(zones[1].m_ZoneId, 0x200u);
        EXPECT_EQ(zones[1].m_Offset, 108u);
    }
    EXPECT_EQ(m_List.GetRegion(2), nullptr);
}

TEST_F(InstalledMaps, ZoneDirectoryEdges)
{
    Write("empty.cmap", Region(1, 7, 2, {{1, mapwriter::EncodeZoneDirectory({})}}));
    // Three zones announced, one pair present.
    Write("short.cmap", Region(2, 7, 2, {{1, {0x03, 0x80, 0x01}}}));
    ASSERT_TRUE(m_List.Reload(kWorld));
    pz::vector<CInstalledMapsList::TRegZoneOffset> zones;
    zones.resize(3);
    ASSERT_TRUE(m_List.GetRegZoneOffsets(m_List.GetRegionById(1), zones));
    EXPECT_TRUE(zones.empty());
    EXPECT_FALSE(m_List.GetRegZoneOffsets(m_List.GetRegionById(2), zones));
}

// The zone bodies are not read to find the directory: 1 MiB of them fits no allocation here.
TEST_F(InstalledMaps, ZoneOffsetsReadOnlyTheDirectory)
{
    const Bytes big(1u << 20, 0x5A);
    Write("big.cmap", Region(1, 7, 2, {{1, mapwriter::EncodeZoneDirectory({{0x80, big}, {0x200, {0x01}}})}}));
    ASSERT_TRUE(m_List.Reload(kWorld));
    ASSERT_EQ(m_List.GetRegionCount(), 1u);
    const TRegion* r = m_List.GetRegion(0);
    pz::vector<CInstalledMapsList::TRegZoneOffset> zones;
    {
        qortest::ScopedHeapFaults faults(qortest::ScopedHeapFaults::AtLeast(64u << 10));
        ASSERT_TRUE(m_List.GetRegZoneOffsets(m_List.GetRegion(0), zones));
        EXPECT_EQ(faults.Refused(), 0u);
    }
    ASSERT_EQ(zones.size(), 2u);
    // Count 1 byte, pairs (0x80: 2 + 3 bytes) and (0x200: 2 + 1 bytes).
    const uint32 bodies = r->m_ZonesOffset + 1 + 5 + 3;
    EXPECT_EQ(zones[0].m_ZoneId, 0x80u);
    EXPECT_EQ(zones[0].m_Offset, bodies);
    EXPECT_EQ(zones[1].m_ZoneId, 0x200u);
    EXPECT_EQ(zones[1].m_Offset, bodies + big.size());
    EXPECT_EQ(zones[1].m_Offset + 1, r->m_ZonesOffset + r->m_ZonesSize);
}

// A zone size from the directory that runs past the end of section 1 is refused, also when it
// would wrap the 32-bit offsets; sizes that end exactly at the section's end are fine.
TEST_F(InstalledMaps, ZoneSizesMustStayInsideTheSection)
{
    struct TCase {
        const char* name;
        Bytes section;
        bool ok;
    };
    auto directory = [](std::vector<uint32> sizes, std::size_t bodies) {
        mapwriter::CMapBytes b;
        b.VarUInt(uint32(sizes.size()));
        for (std::size_t i = 0; i < sizes.size(); ++i)
            b.VarUInt(uint32(0x80 + i)).VarUInt(sizes[i]);
        Bytes out = b.Bytes();
        out.resize(out.size() + bodies, 0);
        return out;
    };
    // Each section is its directory followed by that many bytes of bodies.
    const std::vector<TCase> cases = {
        {"beyond.cmap", directory({1000}, 5), false},
        {"byone.cmap", directory({7}, 6), false},
        {"exact.cmap", directory({6}, 6), true},
        {"second.cmap", directory({3, 4}, 6), false},
        {"wraps.cmap", directory({0xFFFFFFFFu, 2}, 3), false},
    };
    for (std::size_t i = 0; i < cases.size(); ++i)
        Write(cases[i].name, Region(uint32(100 + i), 7, 2, {{1, cases[i].section}, {2, {0x05, 0x00}}}));
    ASSERT_TRUE(m_List.Reload(kWorld));
    ASSERT_EQ(m_List.GetRegionCount(), cases.size());
    for (std::size_t i = 0; i < cases.size(); ++i) {
        SCOPED_TRACE(cases[i].name);
        pz::vector<CInstalledMapsList::TRegZoneOffset> zones;
        EXPECT_EQ(m_List.GetRegZoneOffsets(m_List.GetRegionById(uint32(100 + i)), zones), cases[i].ok);
    }
}

// Files that break a format rule: each is logged, deleted and recorded as error type 9.
TEST_F(InstalledMaps, BrokenFilesAreDeleted)
{
    struct TCase {
        const char* name;
        Bytes bytes;
    };
    auto with = [](auto change) {
        TRegionMapDesc d = Region(5);
        change(d);
        return mapwriter::EncodeRegionMap(d);
    };
    Bytes torn = mapwriter::EncodeRegionMap(Region(5));
    torn.resize(80);
    const Bytes sound = mapwriter::EncodeRegionMap(Region(5));
    // Complete by its content size, but its one section runs 4 bytes past the end.
    Bytes beyond = mapwriter::EncodeRegionMap(Region(5, 7, 2, {{4, Bytes(8, 0)}}));
    beyond.resize(beyond.size() - 4);
    beyond[19] = uint8_t(beyond.size());
    // A first part of another version whose appended header does not qualify.
    auto appended = [](int32 flags, int64_t claimed) {
        TRegionMapDesc d = Region(5, 6, 1);
        TContentHeaderDesc second;
        second.flags = flags;
        second.contentSize = claimed;
        d.tail = mapwriter::EncodeContentHeader(second);
        d.tail.resize(100, 0x11);
        return mapwriter::EncodeRegionMap(d);
    };
    const std::vector<TCase> cases = {
        {"signature.cmap", with([](TRegionMapDesc& d) { d.header.signature = "Q46"; })},
        {"type.cmap", with([](TRegionMapDesc& d) { d.header.contentType = 2; })},
        {"marker.cmap", with([](TRegionMapDesc& d) { d.marker = 1; })},
        {"incomplete.cmap", with([](TRegionMapDesc& d) { d.header.contentSize = 500; })},
        {"selfcontained.cmap", with([](TRegionMapDesc& d) {
             d.header.flags = 1;
             d.tail = Bytes(64, 0);
         })},
        {"torn.cmap", torn},
        {"headeronly.cmap", Bytes(sound.begin(), sound.begin() + 40)},
        {"noflag.cmap", appended(0, 100)},
        {"total.cmap", appended(1, 99)},
        {"section.cmap", beyond},
    };
    for (const TCase& c : cases)
        Write(c.name, c.bytes);

    qortest::ScopedCaptureLog log;
    ASSERT_TRUE(m_List.Reload(kWorld));
    EXPECT_EQ(m_List.GetRegionCount(), 0u);
    EXPECT_EQ(pz::Platform::GetLastErrorData()->m_Type, pz::Exception::eInvalidValue);
    const std::vector<std::string> errors = qortest::ReaderErrors(log);
    for (const TCase& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_NE(std::find(errors.begin(), errors.end(), std::string("Corrupted cmap ") + c.name + ". Delete it !"),
                  errors.end());
        EXPECT_FALSE(qortest::AppMapsRoot::Exists(m_Root.MapPath(c.name)));
    }
    EXPECT_EQ(errors.size(), cases.size());
}

TEST_F(InstalledMaps, AppendedHeaderGivesTheVersion)
{
    TRegionMapDesc d = Region(8, 6, 1);
    TContentHeaderDesc second;
    second.flags = 1;
    second.versionHigh = 7;
    second.versionLow = 2;
    second.contentSize = 100;
    d.tail = mapwriter::EncodeContentHeader(second);
    d.tail.resize(100, 0x11);
    Write("appended.cmap", d);
    ASSERT_TRUE(m_List.Reload(kWorld));
    ASSERT_EQ(m_List.GetRegionCount(), 1u);
    EXPECT_EQ(m_List.GetRegion(0)->m_RegionId, 8u);
    EXPECT_TRUE(m_List.GetUnsupportedVerMaps(false).empty());
}

TEST_F(InstalledMaps, OtherVersionIsMarkedKeptAndListed)
{
    const std::string older = Write("older.cmap", Region(3, 7, 1));
    qortest::ScopedCaptureLog log;
    ASSERT_TRUE(m_List.Reload(kWorld));
    EXPECT_EQ(m_List.GetRegionCount(), 0u);
    EXPECT_EQ(qortest::ReaderErrors(log), std::vector<std::string>{"Unsupported cmap version older.cmap: world 2.7 VS cmap 1.7"});
    EXPECT_EQ(pz::Platform::GetLastErrorData()->m_Type, pz::Exception::eInvalidValue);
    EXPECT_TRUE(qortest::AppMapsRoot::Exists(older));
    EXPECT_EQ(FlagsOnDisk(older), 0x40000 | 0x20000);

    const CInstalledMapsList::TUnsupportedMaps copy = m_List.GetUnsupportedVerMaps(false);
    ASSERT_EQ(copy.size(), 1u);
    EXPECT_EQ(QString::fromStdU16String(copy[0].first.GetString()).toStdString(), older);
    EXPECT_EQ(copy[0].second, (7u << 16) | 1u);
    EXPECT_EQ(m_List.GetUnsupportedVerMaps(false).size(), 1u);

    log.Clear();
    const CInstalledMapsList::TUnsupportedMaps handed = m_List.GetUnsupportedVerMaps(true);
    EXPECT_EQ(handed.size(), 1u);
    EXPECT_FALSE(qortest::AppMapsRoot::Exists(older));
    EXPECT_EQ(Lines(log, pz::Log::eInfo, "Unsupported region " + older + " deleted").size(), 1u);
    EXPECT_TRUE(m_List.GetUnsupportedVerMaps(false).empty());
}

// Counts the changes of a file's attributes (its mode among them) from now on: a write alone makes
// none, so a count shows that the mode was changed, also for root, whom the mode never stops.
class AttributeChanges {
public:
    explicit AttributeChanges(const std::string& path) : m_Fd(::inotify_init1(IN_NONBLOCK))
    {
        if (m_Fd >= 0)
            m_Watch = ::inotify_add_watch(m_Fd, path.c_str(), IN_ATTRIB);
    }
    ~AttributeChanges()
    {
        if (m_Fd >= 0)
            ::close(m_Fd);
    }
    bool IsSet() const { return m_Watch >= 0; }
    // The changes queued so far (the kernel merges repeated ones); the queue fills at the change
    // itself, so nothing is waited for.
    int Count()
    {
        alignas(inotify_event) char buffer[4096];
        for (ssize_t got; (got = ::read(m_Fd, buffer, sizeof buffer)) > 0;)
            for (ssize_t at = 0; at < got; at += ssize_t(sizeof(inotify_event)) + reinterpret_cast<inotify_event*>(buffer + at)->len)
                m_nCount += (reinterpret_cast<inotify_event*>(buffer + at)->mask & IN_ATTRIB) != 0;
        return m_nCount;
    }

private:
    int m_Fd;
    int m_Watch = -1;
    int m_nCount = 0;
};

// The header write-back of a read-only file makes it writable for the write and read-only again
// after it, whoever runs it: the mode bits are read, as root may write any file.
TEST_F(InstalledMaps, WriteBackKeepsAReadOnlyFileReadOnly)
{
    TRegionMapDesc marked = Region(4);
    marked.header.flags = 0x40000;
    const std::string same = Write("marked.cmap", marked);
    const std::string older = Write("older.cmap", Region(3, 7, 1));
    for (const std::string& path : {same, older})
        ASSERT_EQ(::chmod(path.c_str(), 0444), 0);
    AttributeChanges sameChanges(same), olderChanges(older);
    ASSERT_TRUE(sameChanges.IsSet() && olderChanges.IsSet());
    ASSERT_TRUE(m_List.Reload(kWorld));
    // The mode was changed for the write, and it is read-only again (below).
    EXPECT_GT(sameChanges.Count(), 0);
    EXPECT_GT(olderChanges.Count(), 0);
    ASSERT_EQ(m_List.GetRegionCount(), 1u);
    EXPECT_TRUE(m_List.GetRegion(0)->m_File.IsOpen());
    EXPECT_EQ(m_List.GetRegion(0)->m_RegionId, 4u);
    // Bit 17 is worked out by every load and written with the header.
    EXPECT_EQ(FlagsOnDisk(same), 0x20000);
    EXPECT_EQ(FlagsOnDisk(older), 0x40000 | 0x20000);
    for (const std::string& path : {same, older}) {
        SCOPED_TRACE(path);
        EXPECT_EQ(qortest::AppMapsRoot::ModeBits(path), 0444u);
    }
}

// The offsets of a region are 32-bit: a file of 4 GiB or more (sparse here) would be read at
// wrapped ones. It breaks no rule of the format, so it is kept, unloaded.
TEST_F(InstalledMaps, FileOf4GiBOrMoreIsKeptUnloaded)
{
    // Section 4 ends past 4 GiB, so section 2 would start at a wrapped offset.
    constexpr uint64 kSize = (uint64(1) << 32) + 100;
    constexpr uint32 kBodies = 64 + 21 + 2 * 5;
    TRegionMapDesc d = Region(12, 7, 2, {{4, {}}, {2, {}}});
    d.header.contentSize = int64_t(kSize);
    Bytes bytes = mapwriter::EncodeRegionMap(d);
    const Bytes sizes = mapwriter::CMapBytes().U8(4).U32(0xFFFFFFFFu).U8(2).U32(uint32(kSize - kBodies - 0xFFFFFFFFu)).Bytes();
    std::copy(sizes.begin(), sizes.end(), bytes.begin() + 69);
    const std::string path = Write("huge.cmap", bytes);
    ASSERT_EQ(::truncate(path.c_str(), off_t(kSize)), 0);

    qortest::ScopedCaptureLog log;
    ASSERT_TRUE(m_List.Reload(kWorld));
    EXPECT_EQ(m_List.GetRegionCount(), 0u);
    EXPECT_EQ(qortest::ReaderErrors(log), (std::vector<std::string>{"Region " + path + " is 4 GiB or larger, not loaded",
                                                                     "Cannot read cmap huge.cmap, kept for the next reload"}));
    EXPECT_TRUE(qortest::AppMapsRoot::Exists(path));
    EXPECT_TRUE(m_List.GetUnsupportedVerMaps(false).empty());
    EXPECT_EQ(pz::Platform::GetLastErrorData()->m_Type, pz::Exception::eFileAccess);
}

// A file that cannot be opened (no descriptor left) is a passing trouble: kept, and loaded by the
// next reload.
TEST_F(InstalledMaps, UnopenableFileIsKeptForTheNextReload)
{
    Write("a.cmap", Region(1));
    Write("b.cmap", Region(2));
    qortest::ScopedCaptureLog log;
    // Taken before the scope: the sanitizers' check of the fixture's type needs descriptors.
    CInstalledMapsList& list = m_List;
    bool reloaded = false;
    {
        // One descriptor: the listing's, then the first file's, which it keeps.
        qortest::ScopedNoFreeDescriptors one(1);
        ASSERT_TRUE(one.IsSet());
        reloaded = list.Reload(kWorld);
    }
    ASSERT_TRUE(reloaded);
    EXPECT_LE(m_List.GetRegionCount(), 1u);
    EXPECT_TRUE(log.Matching("Corrupted").empty());
    EXPECT_EQ(log.Matching("Cannot read cmap").size(), 2u - m_List.GetRegionCount());
    // The failed open stays the last error: type 9 (an invalid value) tells of broken files only.
    EXPECT_EQ(pz::Platform::GetLastErrorData()->m_Type, pz::Exception::eFileOpenClose);
    EXPECT_TRUE(qortest::AppMapsRoot::Exists(m_Root.MapPath("a.cmap")));
    EXPECT_TRUE(qortest::AppMapsRoot::Exists(m_Root.MapPath("b.cmap")));
    ASSERT_TRUE(m_List.Reload(kWorld));
    EXPECT_EQ(m_List.GetRegionCount(), 2u);
}

// So is a directory that finds no memory: the file is sound.
TEST_F(InstalledMaps, DirectoryWithoutMemoryIsKept)
{
    std::vector<mapwriter::TRegionSection> sections(400, mapwriter::TRegionSection{9, {}});
    const std::string path = Write("wide.cmap", Region(1, 7, 2, sections));
    {
        qortest::ScopedHeapFaults faults(qortest::ScopedHeapFaults::AtLeast(2000));
        ASSERT_TRUE(m_List.Reload(kWorld));
        EXPECT_GE(faults.Refused(), 1u);
    }
    EXPECT_EQ(m_List.GetRegionCount(), 0u);
    EXPECT_TRUE(qortest::AppMapsRoot::Exists(path));
    ASSERT_TRUE(m_List.Reload(kWorld));
    EXPECT_EQ(m_List.GetRegionCount(), 1u);
}

// A reload whose room for the list was refused must not spoil the next one, which needs no new
// room: every region it loads stays in the list, alive.
TEST_F(InstalledMaps, ReloadAfterARefusedListKeepsItsRegions)
{
    const Bytes bytes = mapwriter::EncodeRegionMap(Region(6));
    Write("m0.cmap", bytes);
    Write("m1.cmap", bytes);
    ASSERT_TRUE(m_List.Reload(kWorld));
    ASSERT_EQ(m_List.GetRegionCount(), 2u);

    constexpr int kMany = 600;
    for (int i = 2; i < kMany; ++i)
        Write("m" + std::to_string(i) + ".cmap", bytes);
    {
        // Only the list's room for all the files is that large.
        qortest::ScopedHeapFaults faults(qortest::ScopedHeapFaults::AtLeast(kMany * sizeof(TRegion*)));
        EXPECT_FALSE(m_List.Reload(kWorld));
        EXPECT_GE(faults.Refused(), 1u);
    }
    EXPECT_EQ(m_List.GetRegionCount(), 0u);

    for (int i = 1; i < kMany; ++i)
        ASSERT_TRUE(QFile::remove(QString::fromStdString(m_Root.MapPath("m" + std::to_string(i) + ".cmap"))));
    ASSERT_TRUE(m_List.Reload(kWorld));
    ASSERT_EQ(m_List.GetRegionCount(), 1u);
    EXPECT_TRUE(m_List.GetRegion(0)->m_File.IsOpen());
    EXPECT_EQ(FileName(m_List.GetRegion(0)), "m0.cmap");
    EXPECT_EQ(m_List.GetRegionById(6), m_List.GetRegion(0));
}

TEST_F(InstalledMaps, DeleteAndFindRegions)
{
    for (uint32 id : {11u, 22u, 33u})
        Write("r" + std::to_string(id) + ".cmap", Region(id));
    ASSERT_TRUE(m_List.Reload(kWorld));
    ASSERT_EQ(m_List.GetRegionCount(), 3u);
    const uint32 first = m_List.GetRegion(0)->m_RegionId, second = m_List.GetRegion(1)->m_RegionId;
    const std::string firstPath = m_Root.MapPath(FileName(m_List.GetRegion(0)));

    EXPECT_EQ(m_List.GetRegionId(u"r22.cmap"), 22u);
    EXPECT_EQ(m_List.GetRegionId(QString::fromStdString(m_Root.MapPath("r22.cmap")).toStdU16String().c_str()), 0u);
    EXPECT_EQ(m_List.GetRegionId(u"r44.cmap"), 0u);
    EXPECT_EQ(m_List.GetRegionId(nullptr), 0u);
    EXPECT_EQ(m_List.GetRegionById(33)->m_RegionId, 33u);
    EXPECT_EQ(m_List.GetRegionById(44), nullptr);

    qortest::ScopedCaptureLog log;
    EXPECT_FALSE(m_List.DeleteRegion(44));
    EXPECT_EQ(m_List.GetRegionCount(), 3u);
    ASSERT_TRUE(m_List.DeleteRegion(first));
    EXPECT_EQ(m_List.GetRegionCount(), 2u);
    EXPECT_EQ(m_List.GetRegion(0)->m_RegionId, second);
    EXPECT_FALSE(qortest::AppMapsRoot::Exists(firstPath));
    EXPECT_EQ(Lines(log, pz::Log::eWarning, "Region " + firstPath + " deleted").size(), 1u);

    log.Clear();
    m_List.DeleteAllRegions();
    EXPECT_EQ(m_List.GetRegionCount(), 0u);
    EXPECT_EQ(Lines(log, pz::Log::eInfo, "Delete world map old version data").size(), 1u);
    EXPECT_EQ(Lines(log, pz::Log::eInfo, " deleted").size(), 2u);
    for (uint32 id : {11u, 22u, 33u})
        EXPECT_FALSE(qortest::AppMapsRoot::Exists(m_Root.MapPath("r" + std::to_string(id) + ".cmap")));
}

// Codes 1023 and 2047 name the zone files and the world map: region 1023 onwards is never loaded,
// and the files stay.
TEST_F(InstalledMaps, AtMost1023RegionsAreLoaded)
{
    // The loaded regions keep their files open.
    if (!pz::System::SetMinOpenedFileCount(1200))
        GTEST_SKIP() << "fewer than 1200 descriptors";
    const Bytes bytes = mapwriter::EncodeRegionMap(Region(9));
    for (int i = 0; i < 1024; ++i)
        Write("m" + std::to_string(i) + ".cmap", bytes);
    qortest::ScopedCaptureLog log;
    ASSERT_TRUE(m_List.Reload(kWorld));
    EXPECT_EQ(m_List.GetRegionCount(), 1023u);
    EXPECT_EQ(m_List.GetRegion(1023), nullptr);
    EXPECT_EQ(log.Matching("Too many region maps").size(), 1u);
    for (int i = 0; i < 1024; ++i)
        ASSERT_TRUE(qortest::AppMapsRoot::Exists(m_Root.MapPath("m" + std::to_string(i) + ".cmap")));
}

} // namespace ListInstalledMaps_test
} // namespace
