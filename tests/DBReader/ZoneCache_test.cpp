/*
 * Runs TZoneCache against a real folder of small files, with an observer that stands in for the
 * disk cache and logs the calls it receives. The fixture installs the folder, builds the observer,
 * hands it to the cache, then gives the observer a pointer back so it can put external zones into
 * the table itself. A test typically writes files, calls Create to size the table, then Open to
 * scan the folder, and afterwards compares three things: the zones in the table, the observer's
 * log and the files left on disk. Flags on the observer (refuse, dismiss, externalResult) steer
 * which path the cache takes, so they must be set before the call they are meant to affect.
 */
#include <DBReader/Storage/Client/ZoneCache.h>

#include "support/AppMapsRoot.h"
#include "support/PlatformFixture.h"

#include <gtest/gtest.h>

#include <QDir>
#include <QString>

#include <algorithm>
#include <cstdint>
#include <map>
#include <memory>
#include <set>
#include <string>
#include <vector>

namespace {
namespace ZoneCache_test {

using DBReader::TZoneInfoPtr;
using TCacheOf = DBReader::TZoneCache<unsigned int, unsigned int, TZoneInfoPtr>;

// The value a zone's slot holds here: a tag naming the zone, never dereferenced.
DBReader::TZoneInfo* Tag(uint32 zone)
{
    // Zone 128 becomes 0x800, and FreeZoneData shifts right by 4 to get 128 back. Zone 0 would
    // give a null pointer, the same value a freed reference has, so the tests use zones above 0.
    return reinterpret_cast<DBReader::TZoneInfo*>(uintptr_t(zone) << 4);
}

// Answers as a disk cache of map version 7 would ("WM_7_<zone>.dat1"), recording every call.
class TestObserver : public TCacheOf::TZoneCacheObserver {
public:
    explicit TestObserver(std::string folder) : m_Folder(std::move(folder)) {}

    // Writes straight into the cache's table, so the cache pointer must be set before Open. The
    // result is chosen separately from the inserts, which lets a test fail the load after zones
    // are already in the table.
    bool LoadExternalZones() override
    {
        calls.push_back("external");
        for (uint32 zone : external) {
            TCacheOf::iterator it = nullptr;
            if (!cache->m_Cache.cache(zone, it, true) && it)
                it->m_Value.m_pPtr = Tag(zone);
        }
        return externalResult;
    }
    bool ZoneCached(const unsigned int& zone, TZoneInfoPtr& ref) override
    {
        // Logged before the refusal check, so a refused zone still leaves a "cached" entry; a
        // refusal shows in the missing "loaded" entry instead.
        calls.push_back("cached " + std::to_string(zone));
        if (refuse.count(zone))
            return false;
        ref.m_pPtr = Tag(zone);
        return true;
    }
    void ZoneLoaded(const unsigned int& zone, TZoneInfoPtr&) override { calls.push_back("loaded " + std::to_string(zone)); }
    void CloseCache() override { calls.push_back("close"); }
    void FreeZoneData(TZoneInfoPtr& ref) override
    {
        // The zone number exists only in the tag, so it has to be read before the pointer is
        // cleared. A null reference would be logged as "free 0".
        calls.push_back("free " + std::to_string(uintptr_t(ref.m_pPtr) >> 4));
        ref.m_pPtr = nullptr;
    }
    const char16_t* GetFileType() const override { return u"*.dat1"; }
    void GetFileName(const unsigned int& zone, pz::StringWBase& name) const override
    {
        name = QString::fromStdString(m_Folder + "/WM_7_" + std::to_string(zone) + ".dat1").toStdU16String().c_str();
    }
    bool GetZoneId(const char16_t* path, unsigned int& zone) const override
    {
        // Taking the part after the last slash lets a full path or a bare name work. The five
        // characters cut next are ".dat1", so the name must be at least that long; the extension
        // itself is not checked here.
        const QString name = QString::fromStdU16String(path).section('/', -1);
        const QStringList parts = name.chopped(5).split('_');
        bool ok = false;
        // The size test comes first so that the parts can be indexed. "WM_7_128" gives 128;
        // "WM_6_130" has the wrong version and "junk" a single part, so both leave ok false and
        // zone 0.
        zone = parts.size() == 3 && parts[0] == "WM" && parts[1] == "7" ? parts[2].toUInt(&ok) : 0;
        return ok;
    }
    void RemoveZone(const unsigned int& zone) override { calls.push_back("remove " + std::to_string(zone)); }
    bool CanDismissZone(const unsigned int&, const TZoneInfoPtr&) const override { return dismiss; }
    bool ExistZone(const unsigned int&) const override { return false; }

    // Set after construction, because the cache's constructor already needs the observer.
    TCacheOf* cache = nullptr;
    std::vector<uint32> external;
    bool externalResult = true;
    std::set<uint32> refuse;
    bool dismiss = false;
    std::vector<std::string> calls;

private:
    std::string m_Folder;
};

class ZoneCacheTest : public qortest::PlatformTest {
protected:
    void SetUp() override
    {
        qortest::PlatformTest::SetUp();
        ASSERT_TRUE(m_Root.Install());
        // Drops the last character of the folder path, since GetFileName adds its own slash before
        // the file name.
        m_Observer = std::make_unique<TestObserver>(m_Root.ZonePath("").substr(0, m_Root.ZonePath("").size() - 1));
        m_Cache = std::make_unique<TCacheOf>(m_Observer.get());
        m_Observer->cache = m_Cache.get();
    }
    void TearDown() override
    {
        // The cache goes while the observer it points to and the platform are still there; the
        // observer lives until the fixture itself is destroyed.
        m_Cache.reset();
        qortest::PlatformTest::TearDown();
    }
    std::string Zone(const std::string& name) const { return m_Root.ZonePath(name); }
    // The three bytes are filler, as the observer tags zones without reading files. A failed
    // ASSERT here fails the test but returns only from Touch.
    void Touch(const std::string& name) { ASSERT_TRUE(qortest::AppMapsRoot::WriteFile(Zone(name), {1, 2, 3})); }
    // The zones the table holds, by key.
    std::set<uint32> Cached() const
    {
        std::set<uint32> out;
        // Reads the raw slots instead of calling GetZone, which would change which zone is least
        // recently used. A negative m_Slot marks a slot without a zone.
        for (const auto& slot : m_Cache->m_Cache.m_Chunks)
            if (slot.m_Slot >= 0)
                out.insert(m_Cache->m_Cache.KeyOf(const_cast<TCacheOf::iterator>(&slot)));
        return out;
    }
    bool Called(const std::string& call) const
    {
        // Compares whole entries, so "cached 12" does not match "cached 128". Order is not
        // checked; tests that care about it compare the full log.
        return std::find(m_Observer->calls.begin(), m_Observer->calls.end(), call) != m_Observer->calls.end();
    }

    qortest::AppMapsRoot m_Root;
    std::unique_ptr<TestObserver> m_Observer;
    std::unique_ptr<TCacheOf> m_Cache;
};

TEST_F(ZoneCacheTest, CreateSizesTheTable)
{
    struct TCase {
        uint32 count;
        std::size_t buckets, slotCount;
    };
    // The slots are the buckets times 0.7, rounded down: 17 gives 11.9, so 11, and 3 gives 2.1, so
    // 2. The table can therefore hold more than was asked for, which later tests count on: a
    // request for 1 holds two zones. A count of 0 leaves no table.
    for (const TCase& c : std::vector<TCase>{{1000, 1429, 1000}, {1, 3, 2}, {10, 17, 11}, {0, 0, 0}}) {
        SCOPED_TRACE(c.count);
        ASSERT_TRUE(m_Cache->Create(m_Root.ZoneFolder().c_str(), c.count, false));
        EXPECT_EQ(m_Cache->m_Cache.BucketCount(), c.buckets);
        EXPECT_EQ(m_Cache->m_Cache.SlotCount(), c.slotCount);
    }
    EXPECT_EQ(QString::fromStdU16String(m_Cache->m_Path.GetString()).toStdString(), m_Root.ZonePath(""));
    EXPECT_FALSE(m_Cache->m_bCreate);
}

// Sizing a table that holds zones closes the cache first: every zone's data is freed and the
// observer's records closed, whether the table is then freed or made anew.
TEST_F(ZoneCacheTest, CreateOverZonesClosesTheCache)
{
    for (const uint32 count : {0u, 20u}) {
        SCOPED_TRACE(count);
        Touch("WM_7_128.dat1");
        Touch("WM_7_129.dat1");
        ASSERT_TRUE(m_Cache->Create(m_Root.ZoneFolder().c_str(), 10, false));
        ASSERT_TRUE(m_Cache->Open());
        ASSERT_EQ(Cached(), (std::set<uint32>{128, 129}));
        m_Observer->calls.clear();
        ASSERT_TRUE(m_Cache->Create(m_Root.ZoneFolder().c_str(), count, false));
        std::vector<std::string> calls = m_Observer->calls;
        // The two zones may be freed in either order, so those entries are sorted, while the last
        // one stays in place to prove that "close" comes after them. The empty check keeps the end
        // iterator from moving before the beginning.
        std::sort(calls.begin(), calls.end() - (calls.empty() ? 0 : 1));
        EXPECT_EQ(calls, (std::vector<std::string>{"free 128", "free 129", "close"}));
        EXPECT_FALSE(m_Cache->m_bOpen);
        EXPECT_TRUE(Cached().empty());
        EXPECT_EQ(m_Cache->m_Cache.SlotCount(), count == 0 ? 0u : 20u);
        // The files stay for the next open.
        EXPECT_TRUE(qortest::AppMapsRoot::Exists(Zone("WM_7_128.dat1")));
    }
}

// The folder keeps only this map's zone files that the table takes; an external zone with a file
// of its own is only told it is on disk.
TEST_F(ZoneCacheTest, OpenScansTheFolder)
{
    for (const char* name : {"WM_7_128.dat1", "WM_7_129.dat1", "WM_6_130.dat1", "junk.dat1", "WM_7_131.dat1"})
        Touch(name);
    ASSERT_TRUE(qortest::AppMapsRoot::WriteFile(Zone("WM_7_132.txt"), {1}));
    // Zone 129 is both external and on disk, so it is already in the table when the scan meets its
    // file.
    m_Observer->external = {129};
    m_Observer->refuse = {131};
    ASSERT_TRUE(m_Cache->Create(m_Root.ZoneFolder().c_str(), 10, false));
    ASSERT_TRUE(m_Cache->Open());
    EXPECT_TRUE(m_Cache->m_bOpen);
    EXPECT_EQ(Cached(), (std::set<uint32>{128, 129}));
    EXPECT_TRUE(Called("cached 128") && Called("loaded 128"));
    EXPECT_TRUE(Called("loaded 129"));
    EXPECT_FALSE(Called("cached 129"));
    EXPECT_FALSE(Called("loaded 131"));
    for (const char* kept : {"WM_7_128.dat1", "WM_7_129.dat1", "WM_7_132.txt"})
        EXPECT_TRUE(qortest::AppMapsRoot::Exists(Zone(kept))) << kept;
    for (const char* gone : {"WM_6_130.dat1", "junk.dat1", "WM_7_131.dat1"})
        EXPECT_FALSE(qortest::AppMapsRoot::Exists(Zone(gone))) << gone;

    TCacheOf::iterator it = m_Cache->GetZone(128);
    ASSERT_NE(it, nullptr);
    EXPECT_EQ(it->m_Value.m_pPtr, Tag(128));
    // On-demand zones are off here, so a zone missing from the table is not created.
    EXPECT_EQ(m_Cache->GetZone(131), nullptr);
}

TEST_F(ZoneCacheTest, FailedExternalZonesCloseAndRelease)
{
    Touch("WM_7_128.dat1");
    m_Observer->external = {129};
    m_Observer->externalResult = false;
    ASSERT_TRUE(m_Cache->Create(m_Root.ZoneFolder().c_str(), 10, false));
    EXPECT_FALSE(m_Cache->Open());
    EXPECT_FALSE(m_Cache->m_bOpen);
    EXPECT_EQ(m_Cache->m_Cache.SlotCount(), 0u);
    EXPECT_EQ(m_Cache->m_Cache.BucketCount(), 0u);
    // The exact log shows that the folder was not scanned after the failure: there is no "cached
    // 128", and that file survives. The external zone was already in the table, so its data still
    // has to be freed.
    EXPECT_EQ(m_Observer->calls, (std::vector<std::string>{"external", "free 129", "close"}));
    EXPECT_TRUE(qortest::AppMapsRoot::Exists(Zone("WM_7_128.dat1")));
}

TEST_F(ZoneCacheTest, ReopenGivesTheZonesOfAFreshStart)
{
    for (const char* name : {"WM_7_128.dat1", "WM_7_129.dat1", "WM_7_200.dat1"})
        Touch(name);
    m_Observer->external = {300};
    ASSERT_TRUE(m_Cache->Create(m_Root.ZoneFolder().c_str(), 10, false));
    ASSERT_TRUE(m_Cache->Open());
    const std::set<uint32> fresh = Cached();
    EXPECT_EQ(fresh, (std::set<uint32>{128, 129, 200, 300}));

    m_Observer->calls.clear();
    m_Cache->Close(false);
    EXPECT_TRUE(Cached().empty());
    // Close(false) empties the table but keeps its 11 slots, so the next Open needs no new Create.
    EXPECT_EQ(m_Cache->m_Cache.SlotCount(), 11u);
    EXPECT_TRUE(Called("free 128") && Called("free 300") && Called("close"));
    ASSERT_TRUE(m_Cache->Open());
    EXPECT_EQ(Cached(), fresh);
    // Open on an open cache closes it first.
    ASSERT_TRUE(m_Cache->Open());
    EXPECT_EQ(Cached(), fresh);
}

// The disk cache never lets a zone go: a full table refuses new zones, and their files are deleted.
TEST_F(ZoneCacheTest, FullTableRefusesNewZones)
{
    for (const char* name : {"WM_7_128.dat1", "WM_7_129.dat1", "WM_7_130.dat1"})
        Touch(name);
    ASSERT_TRUE(m_Cache->Create(m_Root.ZoneFolder().c_str(), 1, false));
    ASSERT_EQ(m_Cache->m_Cache.SlotCount(), 2u);
    ASSERT_TRUE(m_Cache->Open());
    // Which two of the three files get in depends on the order the folder is listed, so the test
    // compares files with the table instead of naming the winners.
    const std::set<uint32> cached = Cached();
    EXPECT_EQ(cached.size(), 2u);
    for (uint32 zone : {128u, 129u, 130u})
        EXPECT_EQ(qortest::AppMapsRoot::Exists(Zone("WM_7_" + std::to_string(zone) + ".dat1")), cached.count(zone) == 1)
            << zone;
    // A refused zone's file is deleted without telling the observer, unlike the file of a
    // dismissed zone.
    EXPECT_FALSE(Called("remove 128") || Called("remove 129") || Called("remove 130"));

    // Even with on-demand zones allowed, a full table whose zones may not go returns null and
    // keeps its contents.
    m_Cache->m_bCreate = true;
    EXPECT_EQ(m_Cache->GetZone(500), nullptr);
    EXPECT_EQ(Cached(), cached);
}

// A zone that may go gives its slot to a new one: without on-demand zones its file goes too.
TEST_F(ZoneCacheTest, DismissedZoneLosesItsFile)
{
    for (const char* name : {"WM_7_128.dat1", "WM_7_129.dat1", "WM_7_130.dat1"})
        Touch(name);
    m_Observer->dismiss = true;
    ASSERT_TRUE(m_Cache->Create(m_Root.ZoneFolder().c_str(), 1, false));
    ASSERT_TRUE(m_Cache->Open());
    const std::set<uint32> cached = Cached();
    ASSERT_EQ(cached.size(), 2u);
    for (uint32 zone : {128u, 129u, 130u}) {
        SCOPED_TRACE(zone);
        // Three files pass through two slots, so one zone is dismissed: its data is freed, the
        // observer is told of the removal and its file is deleted.
        const bool kept = cached.count(zone) == 1;
        EXPECT_EQ(qortest::AppMapsRoot::Exists(Zone("WM_7_" + std::to_string(zone) + ".dat1")), kept);
        EXPECT_EQ(Called("remove " + std::to_string(zone)), !kept);
        EXPECT_EQ(Called("free " + std::to_string(zone)), !kept);
    }
}

TEST_F(ZoneCacheTest, DismissedOnDemandZoneKeepsItsFile)
{
    Touch("WM_7_128.dat1");
    Touch("WM_7_129.dat1");
    m_Observer->dismiss = true;
    ASSERT_TRUE(m_Cache->Create(m_Root.ZoneFolder().c_str(), 1, false));
    ASSERT_TRUE(m_Cache->Open());
    ASSERT_EQ(Cached().size(), 2u);
    m_Cache->GetZone(129); // 128 becomes the least recently used
    // Switched on after Open, so that the scan runs without it and only the request for zone 700
    // dismisses a zone in this mode.
    m_Cache->m_bCreate = true;
    m_Observer->calls.clear();
    TCacheOf::iterator it = m_Cache->GetZone(700);
    ASSERT_NE(it, nullptr);
    EXPECT_EQ(it->m_Value.m_pPtr, Tag(700));
    EXPECT_EQ(Cached(), (std::set<uint32>{129, 700}));
    // The old zone's data is freed before the slot is filled again, and no "remove 128" appears
    // because the file stays.
    EXPECT_EQ(m_Observer->calls, (std::vector<std::string>{"free 128", "cached 700"}));
    EXPECT_TRUE(qortest::AppMapsRoot::Exists(Zone("WM_7_128.dat1")));
}

TEST_F(ZoneCacheTest, GetZoneOnDemand)
{
    ASSERT_TRUE(m_Cache->Create(m_Root.ZoneFolder().c_str(), 10, true));
    ASSERT_TRUE(m_Cache->Open());
    EXPECT_FALSE(Called("cached 5"));
    TCacheOf::iterator it = m_Cache->GetZone(5);
    ASSERT_NE(it, nullptr);
    EXPECT_TRUE(Called("cached 5"));
    EXPECT_EQ(m_Cache->GetZone(5), it);
    m_Observer->refuse = {6};
    // A refused zone must not keep the slot it was offered; the next line checks that only zone 5
    // remains.
    EXPECT_EQ(m_Cache->GetZone(6), nullptr);
    EXPECT_EQ(Cached(), (std::set<uint32>{5}));

    m_Cache->m_bCreate = false;
    EXPECT_EQ(m_Cache->GetZone(7), nullptr);
    // With on-demand zones off, the lookup gives up before asking the observer.
    EXPECT_FALSE(Called("cached 7"));
}

TEST_F(ZoneCacheTest, RemoveZoneDeletesTheFile)
{
    Touch("WM_7_128.dat1");
    ASSERT_TRUE(m_Cache->Create(m_Root.ZoneFolder().c_str(), 10, false));
    ASSERT_TRUE(m_Cache->Open());
    m_Observer->calls.clear();
    // A reference of the caller's own, separate from the one in the table: RemoveZone frees the
    // data through it and leaves it null, while the table keeps its entry for 128.
    TZoneInfoPtr ref;
    ref.m_pPtr = Tag(128);
    EXPECT_TRUE(m_Cache->RemoveZone(128, &ref, true));
    EXPECT_EQ(m_Observer->calls, (std::vector<std::string>{"free 128", "remove 128"}));
    EXPECT_EQ(ref.m_pPtr, nullptr);
    EXPECT_FALSE(qortest::AppMapsRoot::Exists(Zone("WM_7_128.dat1")));
    // No file left; the slot stays for the caller to erase.
    EXPECT_FALSE(m_Cache->RemoveZone(128, nullptr, false));
    EXPECT_EQ(Cached(), (std::set<uint32>{128}));
}

} // namespace ZoneCache_test
} // namespace
