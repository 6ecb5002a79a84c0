/*
 * Checks the container that keeps several tables in one stream: the bytes of its header and
 * directory, what opening refuses, and when a file on disk is changed or removed. The layout tests
 * build a database over a memory stream, flush it and read fields back at fixed offsets; the file
 * tests work in a scratch directory and compare the text before and after. A database is attached
 * to its stream first, then gets a new header or reads the existing directory, and only then can
 * tables be added or looked up.
 */
#include "DbTestUtil.h"
#include "../IO/FileTestUtil.h"

#include "support/CaptureLog.h"
#include "support/PlatformFixture.h"
#include <Platform/IO/BinFile.h>
#include <Platform/IO/FileUtils.h>
#include <Platform/Utils/Exception.h>
#include <Platform/Utils/Platform.h>

#include <filesystem>

namespace {
namespace dbdatabase_test {

using namespace qortest;

namespace {

class DbDatabase : public PlatformTest {
protected:
    static pz::Exception& LastError() { return *pz::Platform::GetLastErrorData(); }
    // A database over a file opened read-write at path (created when new).
    static bool AttachFile(pz::dbdatabase<int>& db, const std::string& path, bool create, const std::string& real = "")
    {
        // f is deleted here only when Open fails, since the attached database takes the stream
        // over. The path given to attach is that of the real file: when it differs from the opened
        // one, the opened file is a working copy. A new file gets its header written, an existing
        // one has its directory read.
        pz::BinFile* f = new pz::BinFile();
        std::u16string p = U16(path);
        if (!f->Open(p.c_str(), create ? pz::BinFile::eReadWriteNew : pz::BinFile::eReadWrite)) {
            delete f;
            return false;
        }
        std::u16string r = U16(real.empty() ? path : real);
        db.attach(f, pz::dbdatabase<int>::eFile, false, r.c_str(), 0);
        return create ? db._flush_header(*f, 0) : db._open(false, 0);
    }
};

TEST_F(DbDatabase, NewFileWithTableTMatchesTheLayout)
{
    // The offsets add up from the front: 5 bytes of signature and a 4-byte count make 9, the
    // 32-byte name ends at 41 and the 4-byte link at 45, where the table's own header starts. T is
    // the only entry, so its link is 0.
    pz::dbdatabase<int> db;
    DbAttachMemory(db);
    DbTestTable t;
    ASSERT_TRUE(t.create(db, u"T", 0, true, false, 0, 0, false));
    ASSERT_TRUE(db._flush(false, true));
    std::string b = DbBytes(DbMem(db));
    EXPECT_EQ(b.substr(0, 5), "ASDB1");
    EXPECT_EQ(DbU32(b, 5), 1u);
    EXPECT_EQ(std::string(b.data() + 9, 32), std::string("T\0", 2) + std::string(30, '\0'));
    EXPECT_EQ(DbI32(b, 41), 0);
    EXPECT_EQ(b.substr(45, 6), std::string("ASBT2\0", 6));
    EXPECT_EQ(t.position(), 45);
}

TEST_F(DbDatabase, HeaderSignatureAndShortFilesAreRefused)
{
    // Explicit lengths keep the zero bytes, at which a plain literal would be cut. The last case
    // claims 0x7fffffff entries, and its first entry, at offset 9, links to 9 again: opening must
    // stop with that one entry read instead of following the link over and over.
    struct Case {
        const char* name;
        std::string bytes;
        bool opens;
        std::size_t tables = 0; // entries read before the failure stay
    } cases[] = {
        {"empty directory", std::string("ASDB1\0\0\0\0", 9), true},
        {"one byte differs", std::string("ASDB2\0\0\0\0", 9), false},
        {"short", std::string("ASDB1\0\0", 7), false},
        {"directory missing", std::string("ASDB1\1\0\0\0", 9), false},
        {"link back to entry 0", std::string("ASDB1\xff\xff\xff\x7f", 9) + std::string(32, 'x') + std::string("\x09\0\0\0", 4) +
                                     std::string(64, '\0'), false, 1},
    };
    for (const Case& c : cases) {
        pz::dbdatabase<int> db;
        pz::BinMem* m = new pz::BinMem(256ul, 256);
        m->Write(c.bytes.data(), static_cast<unsigned long>(c.bytes.size()));
        db.attach(m, pz::dbdatabase<int>::eNeverFlushed, true, u"", 0);
        EXPECT_EQ(db._open(true, 0), c.opens) << c.name;
        // Input shorter than the 9-byte header must also leave the database without a stream. For
        // the longer refused inputs only the result and the table count are checked.
        if (!c.opens && c.bytes.size() < 9) {
            EXPECT_EQ(db.get_stream(), nullptr) << c.name;
        }
        EXPECT_EQ(db.table_count(), c.tables) << c.name;
    }
}

TEST_F(DbDatabase, NamesOfSixteenAndSeventeenUnits)
{
    const char16_t* n16 = u"ABCDEFGHIJKLMNOP";
    const char16_t* n17 = u"ABCDEFGHIJKLMNOPQ";
    struct Case {
        const char16_t* name;
        bool asserts;
        int lookupWithName; // 0: found, -1: not found
    } cases[] = {{n16, false, 0}, {n17, true, -1}};
    for (const Case& c : cases) {
        pz::dbdatabase<int> db;
        DbAttachMemory(db);
        DbTestTable a;
        {
            ScopedCaptureLog log;
            // The cut name is stored, so the 17-unit name cannot reopen what create made.
            EXPECT_EQ(a.create(db, c.name, 0, true, false, 0, 0, false), !c.asserts);
            EXPECT_EQ(!log.Matching("wcslen( name ) <= DB_TABLE_NAME_LEN").empty(), c.asserts);
        }
        // Create reports failure for the 17-unit name, yet its directory entry stays, so both
        // cases must produce the same bytes. The 16th unit, P, has its low byte at 9 + 30 and its
        // high byte, 0, at 9 + 31.
        a.close();
        ASSERT_TRUE(db._flush(false, true));
        std::string bytes = DbBytes(DbMem(db));
        EXPECT_EQ(bytes[9 + 30], 'P');
        EXPECT_EQ(bytes[9 + 31], 0);
        EXPECT_EQ(DbI32(bytes, 41), 0); // no terminator: the link follows at once

        pz::dbdatabase<int> db2;
        db2.attach(new pz::BinMem(DbMem(db)), pz::dbdatabase<int>::eNeverFlushed, false, u"", 0);
        ASSERT_TRUE(db2._open(false, 0));
        ASSERT_EQ(db2.table_count(), 1u);
        ScopedCaptureLog log;
        DbTestTable t;
        // Looked up without permission to create: the 16-unit name is found, the 17-unit one is
        // not, as only its first 16 units were stored. The table is detached afterwards so that it
        // can be opened under n16, which works in both cases.
        EXPECT_EQ(db2._add_table(c.name, &t, false) < 0 ? -1 : 0, c.lookupWithName);
        db2._remove_table(&t);
        EXPECT_TRUE(t.open(db2, n16, 0, false, false));
    }
}

TEST_F(DbDatabase, AddTableRules)
{
    pz::dbdatabase<int> db;
    DbAttachMemory(db);
    DbTestTable a, other;
    ASSERT_TRUE(a.create(db, u"A", 0, true, false, 0, 0, false));
    // A name that is already listed is refused even when creating is allowed, and an unknown name
    // is refused when it is not.
    EXPECT_EQ(db._add_table(u"A", &other, true), -1);
    EXPECT_EQ(db._add_table(u"B", &other, false), -1);
    const int pos = db._add_table(u"B", &other, true);
    // The result is the offset just behind the new 36-byte entry, 32 bytes of name and 4 of link.
    EXPECT_EQ(pos, db.table_at(1).position + 36);
    db._remove_table(&other);
}

TEST_F(DbDatabase, TwoTablesAreChainedRelativeToTheBase)
{
    pz::dbdatabase<int> db;
    DbAttachMemory(db);
    DbTestTable a, b;
    ASSERT_TRUE(a.create(db, u"A", 0, true, false, 0, 0, false));
    ASSERT_TRUE(b.create(db, u"B", 0, true, false, 0, 0, false));
    ASSERT_TRUE(db._flush(false, true));
    std::string bytes = DbBytes(DbMem(db));
    // The link of the first entry, at 9 + 32 = 41, gives the offset of the second entry, and a
    // link of 0 ends the chain. This database starts at offset 0 of its stream, so relative and
    // absolute offsets are equal here.
    const int second = db.table_at(1).position;
    EXPECT_EQ(DbI32(bytes, 9 + 32), second);
    EXPECT_EQ(DbI32(bytes, second + 32), 0);
    EXPECT_EQ(bytes[second], 'B');
}

TEST_F(DbDatabase, FlushFailuresAreType7)
{
    // The three failures share one exception type, so the line number tells them apart: no stream
    // at all, a header that cannot be written, and open tables in a read-only database.
    pz::dbdatabase<int> db;
    EXPECT_FALSE(db._flush(false, false));
    EXPECT_EQ(LastError().m_Type, pz::Exception::eFileAccess);
    EXPECT_EQ(LastError().m_Line, 943u);

    // A stream that refuses writes: the header cannot be written.
    pz::dbdatabase<int> db2;
    DbAttachMemory(db2);
    DbTestTable a;
    ASSERT_TRUE(a.create(db2, u"A", 0, true, false, 0, 0, false));
    char fixed[8];
    pz::BinMem* tiny = new pz::BinMem(fixed, 2, true);
    // Closed while the original stream is still in place, so that closing the table does not run
    // into the tiny one.
    a.close();
    pz::BinMem* old = static_cast<pz::BinMem*>(db2.m_pStream);
    db2.m_pStream = tiny;
    EXPECT_FALSE(db2._flush(false, false));
    EXPECT_EQ(LastError().m_Type, pz::Exception::eFileAccess);
    EXPECT_EQ(LastError().m_Line, 948u);
    // The original stream goes back before tiny is deleted; otherwise db2 would keep a dangling
    // pointer and lose the stream it owns.
    db2.m_pStream = old;
    delete tiny;

    // A read-only database cannot flush its open tables.
    pz::dbdatabase<int> ro;
    ro.attach(new pz::BinMem(DbMem(db2)), pz::dbdatabase<int>::eNeverFlushed, true, u"", 0);
    ASSERT_TRUE(db2._flush(false, true));
    ro.close(false);
    // Attached a second time because the copy has to be taken after db2 was flushed, so that it
    // holds the directory entry of A that the open below needs.
    ro.attach(new pz::BinMem(DbMem(db2)), pz::dbdatabase<int>::eNeverFlushed, true, u"", 0);
    ASSERT_TRUE(ro._open(true, 0));
    DbTestTable r;
    ASSERT_TRUE(r.open(ro, u"A", 0, false, false));
    EXPECT_FALSE(ro._flush(false, false));
    EXPECT_EQ(LastError().m_Type, pz::Exception::eFileAccess);
    EXPECT_EQ(LastError().m_Line, 957u);
}

// A refused path copy once left the path empty: the database then took its own file for a
// working copy and deleted it on close.
TEST_F(DbDatabase, RefusedPathCopyKeepsTheFile)
{
    FileScratch dir;
    const std::string path = dir / "icons.db";
    {
        pz::dbdatabase<int> db;
        ASSERT_TRUE(AttachFile(db, path, true));
        db.close(true);
    }
    const std::string before = ReadText(path);
    {
        pz::dbdatabase<int> db;
        pz::BinFile* f = new pz::BinFile();
        const std::u16string p = U16(path);
        ASSERT_TRUE(f->Open(p.c_str(), pz::BinFile::eRead));
        bool attached = true;
        {
            // Only attach runs inside this scope. The stream and the path are made before it, so
            // the first allocation, the refused one, is attach's own.
            ScopedHeapFaults faults(ScopedHeapFaults::Kth(1));
            attached = db.attach(f, pz::dbdatabase<int>::eFile, true, p.c_str(), 0);
        }
        EXPECT_FALSE(attached);
        if (!attached)
            delete f;
        // No stream is attached at this point, and closing must still leave the file at path
        // alone.
        db.close(false);
    }
    ASSERT_TRUE(std::filesystem::exists(path));
    EXPECT_EQ(ReadText(path), before);
}

TEST_F(DbDatabase, WorkingCopyIsPublishedOnlyByAFlush)
{
    FileScratch dir;
    const std::string real = dir / "trip.db", work = dir / "trip.db.tmp";
    {
        // The real file starts out with key 1 only; its text is the reference for both rounds
        // below.
        pz::dbdatabase<int> db;
        ASSERT_TRUE(AttachFile(db, real, true));
        DbTestTable t;
        ASSERT_TRUE(t.create(db, u"T", 0, true, false, 0, 0, false));
        ASSERT_TRUE(t.insert(1, DbIntRecord(10), 0, nullptr));
        t.close();
        db.close(true);
    }
    const std::string before = ReadText(real);
    ASSERT_TRUE(pz::Files::CopyFile(U16(real).c_str(), U16(work).c_str(), true));
    {
        pz::dbdatabase<int> db;
        ASSERT_TRUE(AttachFile(db, work, false, real));
        DbTestTable t;
        ASSERT_TRUE(t.open(db, u"T", 0, false, false));
        ASSERT_TRUE(t.insert(2, DbIntRecord(20), 0, nullptr));
        // Closing without a flush drops key 2 together with the working copy: the real file keeps
        // its old text and the work file is gone.
        db.close(false);
    }
    EXPECT_EQ(ReadText(real), before);
    EXPECT_FALSE(Exists(work));
    {
        ASSERT_TRUE(pz::Files::CopyFile(U16(real).c_str(), U16(work).c_str(), true));
        pz::dbdatabase<int> db;
        ASSERT_TRUE(AttachFile(db, work, false, real));
        DbTestTable t;
        ASSERT_TRUE(t.open(db, u"T", 0, false, false));
        ASSERT_TRUE(t.insert(2, DbIntRecord(20), 0, nullptr));
        ASSERT_TRUE(db._flush(false, true));
        // Compared before the close, because closing removes the working copy, as the first round
        // showed. The real file now has key 2 as well and keeps it, although the close itself
        // saves nothing.
        EXPECT_EQ(ReadText(real), ReadText(work));
        db.close(false);
    }
    EXPECT_NE(ReadText(real), before);
}

TEST_F(DbDatabase, AFileWhosePathCouldNotBeKeptIsNotDeleted)
{
    FileScratch dir;
    const std::string real = dir / "kept.db";
    {
        pz::dbdatabase<int> db;
        ASSERT_TRUE(AttachFile(db, real, true));
        db.close(true);
    }
    const std::string before = ReadText(real);
    {
        pz::dbdatabase<int> db;
        pz::BinFile* f = new pz::BinFile();
        const std::u16string path = U16(real);
        ASSERT_TRUE(f->Open(path.c_str(), pz::BinFile::eRead));
        {
            // The copy of the path is refused: the file is the real one, not a working copy.
            qortest::ScopedHeapFaults faults(qortest::ScopedHeapFaults::KthAndItsRetry(1));
            if (!db.attach(f, pz::dbdatabase<int>::eFile, true, path.c_str(), 0))
                delete f; // a refused attach leaves the stream to its caller
            // Makes sure an allocation was really refused, since the test would otherwise pass
            // without having tried anything. Either result of attach is accepted; what counts is
            // that the file survives the close.
            ASSERT_GE(faults.Refused(), 1u);
        }
        db.close(false);
    }
    ASSERT_TRUE(Exists(real));
    EXPECT_EQ(ReadText(real), before);
}

} // namespace

} // namespace dbdatabase_test
} // namespace
