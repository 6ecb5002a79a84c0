/*
 * Checks how the tile cache keeps its table of contents in an SQLite database: creating and
 * reopening it, the version check, and the binary record that holds a zone's tile entries. The
 * tests drive the implementation object directly through OpenTocDb, FlushZoneEntry and
 * DecodeTilesBlob, then look at the result with plain SQL on the cache's own connection. A
 * hand-written byte array and a matching entry list serve as the fixed reference for the record
 * format in both directions. Log and SQL captures must be alive before the call they observe, and
 * a database must be closed before the next cache opens the same file.
 */
#include <DataProvider/GenericTilesCache/GenericTilesCacheImpl.h>

#include <Platform/DateTime/Time.h>

#include "support/CaptureLog.h"
#include "support/GenericTilesCacheTestSupport.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <string>
#include <vector>

namespace {
namespace GenericTilesCacheToc_test {

using dp::cache::CGenericTilesCacheImpl;
using dp::cache::TTileAccess;
using dp::cache::TTZoneTilesInfo;
using dp::cache::TZoneTilesAccess;
using qortest::CacheAccess;
using Bytes = std::vector<unsigned char>;

// Compared character for character with the traced statement, so spacing counts too. The conflict
// clause keeps one row per zone: flushing a zone again replaces its row.
const char kUpsert[] =
    "INSERT INTO Zones(zone_id,accessed_timestamp,storage_pages,tiles) VALUES( ?, ?, ?, ? ) ON CONFLICT(zone_id) DO "
    "UPDATE SET accessed_timestamp= excluded.accessed_timestamp,storage_pages= excluded.storage_pages,tiles= "
    "excluded.tiles;";

// Two entries: tile 0x1122334455667788 (CRC 0xDEADBEEF, 1005 bytes, first page 512, accessed
// 0x01020304, stamp 0x0A0B0C0D) and tile 2 (empty: size 0, no page, accessed 5, stamp 6).
const Bytes kTwoEntries = {
    0x88, 0x77, 0x66, 0x55, 0x44, 0x33, 0x22, 0x11, 0xEF, 0xBE, 0xAD, 0xDE, 0xED, 0x03, 0x00, 0x00,
    0x00, 0x02, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x04, 0x03, 0x02, 0x01, 0x0D, 0x0C, 0x0B, 0x0A,
    0x02, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00,
    0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0x05, 0x00, 0x00, 0x00, 0x06, 0x00, 0x00, 0x00,
};

pz::BinMem Record(const Bytes& b)
{
    pz::BinMem m;
    // An empty vector's data() may be null, so an empty input gives a BinMem that was never
    // written to.
    if (!b.empty())
        m.Write(b.data(), static_cast<unsigned long>(b.size()));
    return m;
}

// The decoded form of kTwoEntries, to be changed together with it. An entry takes 32 little-endian
// bytes: tile id 8, CRC 4, size 4, first page 8, access time 4, stamp 4. The size 1005 is 0x3ED,
// stored as ED 03 00 00.
TZoneTilesAccess TwoEntries()
{
    TZoneTilesAccess entries;
    entries.resize(2);
    entries[0].m_tileId = 0x1122334455667788ull;
    entries[0].m_crc = 0xDEADBEEFu;
    entries[0].m_size = 1005;
    entries[0].m_firstPage = 512;
    entries[0].m_accessTime = 0x01020304;
    entries[0].m_stamp = 0x0A0B0C0D;
    entries[1].m_tileId = 2;
    entries[1].m_size = 0;
    // No page is stored as -1 in the 64-bit field, hence the eight FF bytes. The CRC of this entry
    // is not set here, so its default has to be 0 to match the bytes.
    entries[1].m_firstPage = -1;
    entries[1].m_accessTime = 5;
    entries[1].m_stamp = 6;
    return entries;
}

// Compares field by field, with non-fatal checks, so that one run reports every field that
// differs.
void ExpectEqual(const TTileAccess& a, const TTileAccess& b)
{
    EXPECT_EQ(a.m_tileId, b.m_tileId);
    EXPECT_EQ(a.m_crc, b.m_crc);
    EXPECT_EQ(a.m_size, b.m_size);
    EXPECT_EQ(a.m_firstPage, b.m_firstPage);
    EXPECT_EQ(a.m_accessTime.load(), b.m_accessTime.load());
    EXPECT_EQ(a.m_stamp, b.m_stamp);
}

class GenericTilesCacheToc : public qortest::GenericTilesCacheTest {
protected:
    // A helper that returns a value cannot use ASSERT_TRUE, so a failed open is recorded and the
    // test goes on. With exists false the tables are created; with true the stored version is
    // compared with the given one.
    std::unique_ptr<CGenericTilesCacheImpl> OpenToc(uint32 version, bool exists)
    {
        auto c = Make(Params(1024, version));
        EXPECT_TRUE(c->OpenTocDb(exists));
        return c;
    }
    // Rows of a query on the cache's own connection.
    static pz::SQLDatabase::TRows Rows(CGenericTilesCacheImpl& c, const char* sql)
    {
        pz::SQLDatabase::TRows rows;
        EXPECT_TRUE(CacheAccess::Database(c)->ExecuteV(sql, &rows)) << sql;
        return rows;
    }
    static std::string Cell(const pz::SQLDatabase::TRows& rows, size_t row, size_t col)
    {
        // A missing row, a missing column and an SQL NULL all read as an empty string, so a
        // comparison with a non-empty value fails instead of reading out of range.
        return row < rows.size() && col < rows[row].size() && rows[row][col].GetPtr() ? rows[row][col].GetPtr() : "";
    }
};

TEST_F(GenericTilesCacheToc, NewTocTablesAndStatements)
{
    // Has to exist before OpenToc, because the statements checked below run during the open.
    qortest::ScopedSqlTrace trace;
    auto c = OpenToc(7, false);
    const auto& texts = trace.texts();
    for (const char* sql : {"insert into Version values( 7, 0 )", "PRAGMA auto_vacuum = INCREMENTAL",
                            "PRAGMA journal_mode = PERSIST;", "PRAGMA synchronous = ON;"})
        EXPECT_NE(std::find(texts.begin(), texts.end(), sql), texts.end()) << sql;
    const auto version = Rows(*c, "select ver,last_trim from Version");
    ASSERT_EQ(version.size(), 1u);
    EXPECT_EQ(Cell(version, 0, 0), "7");
    EXPECT_EQ(Cell(version, 0, 1), "0");
    // The journal is on disk, so that a process killed inside a commit leaves one to roll back.
    EXPECT_EQ(Cell(Rows(*c, "PRAGMA journal_mode"), 0, 0), "persist");
    // Commits do not wait for the disk (0 is off).
    EXPECT_EQ(Cell(Rows(*c, "PRAGMA synchronous"), 0, 0), "0");
    // The mode took hold: 2 is incremental (SQLite keeps 0 when it is asked after a table exists).
    EXPECT_EQ(Cell(Rows(*c, "PRAGMA auto_vacuum"), 0, 0), "2");

    // Columns: name, type, not null, primary key.
    const struct {
        const char* table;
        std::vector<std::vector<std::string>> columns;
    } tables[] = {
        {"Version", {{"ver", "BIGINT", "1", "0"}, {"last_trim", "BIGINT", "1", "0"}}},
        {"Zones",
         {{"zone_id", "BIGINT", "1", "1"},
          {"accessed_timestamp", "BIGINT", "1", "0"},
          {"storage_pages", "INTEGER", "1", "0"},
          {"tiles", "BLOB", "1", "0"}}},
    };
    for (const auto& t : tables) {
        const auto info = Rows(*c, (std::string("PRAGMA table_info(") + t.table + ")").c_str());
        ASSERT_EQ(info.size(), t.columns.size()) << t.table;
        for (size_t i = 0; i < info.size(); ++i) {
            // Table_info returns cid, name, type, notnull, default and pk; the position (0) and
            // the default (4) are left out.
            const std::vector<std::string> got = {Cell(info, i, 1), Cell(info, i, 2), Cell(info, i, 3),
                                                  Cell(info, i, 5)};
            EXPECT_EQ(got, t.columns[i]) << t.table;
        }
    }

    // The one upsert, as prepared, runs at a flush.
    TTZoneTilesInfo zone;
    zone.m_entries = TwoEntries();
    // Drops the statements of the open and of the queries above, so the count of 1 below covers
    // the flush alone.
    trace.Clear();
    ASSERT_TRUE(c->FlushZoneEntry(3, zone));
    ASSERT_EQ(trace.texts().size(), 1u);
    EXPECT_EQ(trace.texts()[0], kUpsert);
}

TEST_F(GenericTilesCacheToc, ReopenChecksTheVersion)
{
    {
        auto c = OpenToc(7, false);
        // A value other than the initial 0, so the reopen below shows that the trim time is read
        // from the file.
        ASSERT_TRUE(CacheAccess::Database(*c)->Execute("update Version set last_trim=1234"));
    }
    {
        qortest::ScopedSqlTrace trace;
        auto c = OpenToc(7, true);
        EXPECT_EQ(c->GetLastTrim(), 1234u);
        EXPECT_NE(std::find(trace.texts().begin(), trace.texts().end(), "select ver,last_trim from Version"),
                  trace.texts().end());
    }
    qortest::ScopedCaptureLog log;
    // Uses Make because OpenToc expects success. The file still holds version 7 from the first
    // block.
    auto c = Make(Params(1024, 8));
    EXPECT_FALSE(c->OpenTocDb(true));
    EXPECT_EQ(OneError(log, "Incompatible cache version: "),
              "<DataProvider><dp::cache::CGenericTilesCacheImpl::OpenTocDb> Incompatible cache version: old 7 VS new 8 "
              "for cache");
}

// A ".toc" left by something else fails the open with the step's message.
TEST_F(GenericTilesCacheToc, OpenFailuresLogTheirStep)
{
    // The database's error text stands between the message and its ending.
    const struct {
        const char* setup;
        bool exists;
        const char* message;
        const char* ending;
    } cases[] = {
        {"CREATE TABLE Version(a, b, c)", false, "Error creating version table ( sql ", ") fro cache"},
        {"CREATE TABLE Zones(zone_id BIGINT, accessed_timestamp BIGINT, storage_pages INTEGER, tiles BLOB)", false,
         "could not create \"upsert\" query ( sql ", ") for data cache."},
        {"CREATE TABLE Other(a)", true, "Incompatible cache version: old 0 VS new 7 for cache", "for cache"},
    };
    // The first setup blocks the Version table with one of another shape. The second has a Zones
    // table without a primary key, and SQLite refuses ON CONFLICT(zone_id) without a unique
    // constraint on that column. The third has no Version table, so the old version is reported as
    // 0.
    for (const auto& k : cases) {
        // Each case starts from a fresh file; in the first there may be nothing to remove, so the
        // result is ignored.
        std::remove(File("cache.toc").c_str());
        {
            // The inner block closes this connection before the cache opens the file.
            auto db = Open("cache.toc");
            ASSERT_TRUE(db->Execute(k.setup)) << k.setup;
        }
        qortest::ScopedCaptureLog log;
        auto c = Make(Params(1024, 7));
        EXPECT_FALSE(c->OpenTocDb(k.exists)) << k.setup;
        const std::string text = OneError(log, k.message);
        const std::string ending(k.ending);
        // An ends-with test; the length check comes first because the subtraction would wrap
        // around for a shorter text.
        EXPECT_TRUE(text.size() >= ending.size() && text.compare(text.size() - ending.size(), ending.size(), ending) == 0)
            << text;
        if (!k.exists) {
            EXPECT_EQ(log.Matching("could not create zones table for data cache.").size(), 1u) << k.setup;
        }
    }
}

// A ".toc" that cannot be opened at all (here a folder in its place) is logged with its path.
TEST_F(GenericTilesCacheToc, TocThatCannotBeOpenedIsLogged)
{
    ASSERT_TRUE(std::filesystem::create_directory(File("cache.toc")));
    qortest::ScopedCaptureLog log;
    auto c = Make(Params(1024, 7));
    EXPECT_FALSE(c->OpenTocDb(false));
    EXPECT_EQ(OneError(log, "Could not open/create sql db "),
              "<DataProvider><dp::cache::CGenericTilesCacheImpl::OpenTocDb> Could not open/create sql db " +
                  File("cache.toc") + ".");
}

TEST_F(GenericTilesCacheToc, ZoneRecordGoldenBothWays)
{
    auto c = OpenToc(7, false);
    TTZoneTilesInfo zone;
    zone.m_entries = TwoEntries();
    zone.m_accessTime = 777;
    zone.m_dirty = true;
    // Bounds from the clock the cache reads: std::time may lag it by a coarse tick across a second.
    const auto utcSeconds = [] {
        pz::Time t;
        t.SetUniversalTime();
        return static_cast<uint32>(t.GetTimestamp());
    };
    const uint32 before = utcSeconds();
    // The zone id needs more than 32 bits: cut to 32 it would be stored as 3.
    ASSERT_TRUE(c->FlushZoneEntry(0x4000000000000003ull, zone));
    EXPECT_FALSE(zone.m_dirty);
    EXPECT_GE(zone.m_flushTime, before);
    EXPECT_LE(zone.m_flushTime, utcSeconds());

    const auto rows = Rows(*c, "select zone_id,accessed_timestamp,storage_pages,hex(tiles) from Zones");
    ASSERT_EQ(rows.size(), 1u);
    EXPECT_EQ(Cell(rows, 0, 0), std::to_string(0x4000000000000003ll));
    // This is the zone's own access time, not one of the entries' times, 0x01020304 and 5.
    EXPECT_EQ(Cell(rows, 0, 1), "777");
    EXPECT_EQ(Cell(rows, 0, 2), "2"); // 1005 bytes at 1024-byte pages; the empty tile has none
    std::string hex;
    for (unsigned char b : kTwoEntries) {
        static const char kDigits[] = "0123456789ABCDEF";
        // Upper-case digits, as SQLite's hex() writes them: 0xEF gives 14 and 15, so "EF".
        hex += kDigits[b >> 4];
        hex += kDigits[b & 15];
    }
    EXPECT_EQ(Cell(rows, 0, 3), hex);

    // Decodes the reference bytes, not the row just written, so matching mistakes in writing and
    // reading cannot cancel out.
    pz::BinMem record = Record(kTwoEntries);
    TZoneTilesAccess decoded;
    ASSERT_TRUE(c->DecodeTilesBlob(record, decoded));
    ASSERT_EQ(decoded.size(), 2u);
    const TZoneTilesAccess expected = TwoEntries();
    for (size_t i = 0; i < 2; ++i)
        ExpectEqual(decoded[i], expected[i]);
}

TEST_F(GenericTilesCacheToc, BrokenAndEmptyRecords)
{
    auto c = OpenToc(7, false);
    qortest::ScopedCaptureLog log;
    TZoneTilesAccess entries;
    // Forty bytes are the whole first entry and the first 8 of the second, just its tile id.
    // Decoding therefore fails, yet keeps the complete entry and can name tile 2 in the log.
    pz::BinMem cut = Record(Bytes(kTwoEntries.begin(), kTwoEntries.begin() + 40));
    EXPECT_FALSE(c->DecodeTilesBlob(cut, entries));
    ASSERT_EQ(entries.size(), 1u);
    ExpectEqual(entries[0], TwoEntries()[0]);
    EXPECT_EQ(log.Matching("corrupt tile access entry, tile id 2 in data cache.").size(), 1u);

    log.Clear();
    pz::BinMem empty;
    // An empty record also returns false, but logs nothing, and the list keeps its one entry from
    // the call before.
    EXPECT_FALSE(c->DecodeTilesBlob(empty, entries));
    EXPECT_TRUE(log.lines().empty());
    EXPECT_EQ(entries.size(), 1u);

    // An empty zone writes no row but counts as flushed.
    TTZoneTilesInfo zone;
    zone.m_dirty = true;
    EXPECT_TRUE(c->FlushZoneEntry(5, zone));
    EXPECT_FALSE(zone.m_dirty);
    EXPECT_TRUE(Rows(*c, "select zone_id from Zones").empty());
}

TEST_F(GenericTilesCacheToc, FailedFlushKeepsTheZoneDirty)
{
    auto c = OpenToc(7, false);
    // Dropped after the open, so preparing the upsert succeeded and the failure comes when the
    // flush runs it.
    ASSERT_TRUE(CacheAccess::Database(*c)->Execute("DROP TABLE Zones"));
    qortest::ScopedCaptureLog log;
    TTZoneTilesInfo zone;
    zone.m_entries = TwoEntries();
    zone.m_dirty = true;
    EXPECT_FALSE(c->FlushZoneEntry(9, zone));
    // The zone must stay dirty, as its changes have not reached the database; clearing the flag
    // would mark them as saved.
    EXPECT_TRUE(zone.m_dirty);
    EXPECT_EQ(zone.m_flushTime, 0u);
    const auto lines = log.Matching("Error updating zone 9 entry: sql error ");
    ASSERT_EQ(lines.size(), 1u);
    // The database's own error text stands in the middle, so only the start and the ending are
    // checked.
    EXPECT_NE(lines[0].text.find(", data cache."), std::string::npos);
}

} // namespace GenericTilesCacheToc_test
} // namespace
