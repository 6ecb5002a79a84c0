// A paged table on a real file: the volume's free space decides the same inserts as if it were
// asked before each one, a write the volume refuses is reported however late it reaches the
// file, and records read back through the reader's buffer hold exactly the file's bytes.
#include "DbTestUtil.h"
#include "../IO/FileTestUtil.h"

#include "support/PlatformFixture.h"
#include "support/SmallVolume.h"

#include <Platform/IO/BinFile.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <random>
#include <sys/statvfs.h>
#include <thread>

namespace {
namespace dbtable_file_test {

using namespace qortest;

namespace {

// `size` bytes that depend on the key and on the place within the record.
class BlobRecord : public pz::dbrecord {
public:
    BlobRecord(int key = 0, unsigned size = 0) : key(key), size(size) {}
    static unsigned char Byte(int key, unsigned i) { return static_cast<unsigned char>(key * 31 + i * 7 + (i >> 8)); }
    bool write(pz::Stream& s) const override
    {
        std::string b(size, '\0');
        for (unsigned i = 0; i < size; ++i)
            b[i] = static_cast<char>(Byte(key, i));
        return s.Write(size) && s.Write(b.data(), size) == size;
    }
    bool read(pz::Stream& s) override
    {
        unsigned n = 0;
        if (!s.Read(n) || n > 1u << 20)
            return false;
        bytes.assign(n, '\0');
        return n == 0 || s.Read(&bytes[0], n) == n;
    }
    bool Holds(int k, unsigned n) const
    {
        if (bytes.size() != n)
            return false;
        for (unsigned i = 0; i < n; ++i)
            if (static_cast<unsigned char>(bytes[i]) != Byte(k, i))
                return false;
        return true;
    }
    int key;
    unsigned size;
    std::string bytes;
};

long long FreeBytes(const std::string& folder)
{
    struct statvfs v;
    return statvfs(folder.c_str(), &v) == 0 ? static_cast<long long>(v.f_bavail) * v.f_frsize : -1;
}

// A new table "T" in a file at `path`, published at `real` (the same file when empty).
struct FileTable {
    pz::dbdatabase<int> db;
    DbTestTable t;
    pz::BinFile* f = nullptr;
    bool Create(const std::string& path, const std::string& real = "", bool unique = true)
    {
        return Attach(path, pz::BinFile::eReadWriteNew, real) && db._flush_header(*f, 0) &&
               t.create(db, u"T", 0, unique, false, 0, 0, false);
    }
    // The table of an existing file, opened read-only.
    bool OpenReadOnly(const std::string& path)
    {
        return Attach(path, pz::BinFile::eRead, "") && db._open(true, 0) && t.open(db, u"T", 0, false, false);
    }
    bool Attach(const std::string& path, pz::BinFile::POpenModes mode, const std::string& real)
    {
        f = new pz::BinFile();
        if (!f->Open(U16(path).c_str(), mode)) {
            delete f;
            f = nullptr;
            return false;
        }
        db.attach(f, pz::dbdatabase<int>::eFile, mode == pz::BinFile::eRead,
                  U16(real.empty() ? path : real).c_str(), 0);
        return true;
    }
    // Inserts keys 0 ... count - 1 while the table takes them; the number taken.
    int Fill(int count, unsigned bytes, unsigned minFree)
    {
        int k = 0;
        while (k < count && t.insert(k, BlobRecord(k, bytes), minFree, nullptr))
            ++k;
        return k;
    }
};

class DbTableFile : public PlatformTest {};

// ---- on a small volume ----

class DbTableOnVolume : public PlatformTest {
protected:
    void SetUp() override
    {
        if (!SmallVolume())
            GTEST_SKIP() << "runs inside the small volume's namespace only";
        MarkSmallVolumeRun();
        PlatformTest::SetUp();
    }
    static std::string Path(const char* name) { return std::string(SmallVolume()) + "/" + name; }
};

TEST(DbTableSmallVolume, Runs)
{
    const char* tests[][2] = {{"DbTableOnVolume.RefusalAtTheRecordThatFindsTooLittleRoom", "512k"},
                              {"DbTableOnVolume.RefusalAtTheRecordThatFindsTooLittleRoom", "2m"},
                              {"DbTableOnVolume.AnotherWriterTakingTheRoomIsSeenSoon", "4m"},
                              {"DbTableOnVolume.ARefusedWriteIsReportedAndLeavesNothing", "64k"}};
    for (const auto& test : tests) {
        std::string why;
        const int code = RunOnSmallVolume(test[0], test[1], why);
        if (code == -1)
            GTEST_SKIP() << why;
        EXPECT_EQ(code, 0) << test[0];
    }
}

// On tmpfs volumes of 512 KiB and 2 MiB with 102,400 bytes asked, the records taken before the
// first refusal, as a free-space query before every insert found them: small records stay in
// the stream's buffer between inserts, large ones go out at once. The refusal is also sound:
// with everything taken in the file, the room is below the limit.
TEST_F(DbTableOnVolume, RefusalAtTheRecordThatFindsTooLittleRoom)
{
    const unsigned kMinFree = 102400;
    const struct {
        long long volume;
        unsigned bytes;
        int taken;
    } cases[] = {{512 << 10, 1000, 411}, {512 << 10, 6000, 71}, {512 << 10, 20000, 22},
                 {2 << 20, 1000, 1937},  {2 << 20, 6000, 332},  {2 << 20, 20000, 100}};
    struct statvfs v;
    ASSERT_EQ(statvfs(SmallVolume(), &v), 0);
    const long long volume = static_cast<long long>(v.f_blocks) * v.f_frsize;
    for (const auto& c : cases) {
        if (c.volume != volume)
            continue;
        SCOPED_TRACE(c.bytes);
        const std::string path = Path("t.db");
        {
            FileTable ft;
            ASSERT_TRUE(ft.Create(path));
            EXPECT_EQ(ft.Fill(100000, c.bytes, kMinFree), c.taken);
            ASSERT_TRUE(ft.f->Flush());
            EXPECT_LT(FreeBytes(SmallVolume()), kMinFree);
            ft.t.close();
            ft.db.close(false);
        }
        std::remove(path.c_str());
    }
}

// A table far from the limit does not ask the volume before every insert; another writer that
// takes the room meanwhile is seen at the latest a tenth of a second after the last answer.
TEST_F(DbTableOnVolume, AnotherWriterTakingTheRoomIsSeenSoon)
{
    const unsigned kMinFree = 102400;
    FileTable ft;
    ASSERT_TRUE(ft.Create(Path("t.db")));
    ASSERT_TRUE(ft.t.insert(0, BlobRecord(0, 100), kMinFree, nullptr));
    const long long room = FreeBytes(SmallVolume()) - kMinFree / 2;
    ASSERT_GT(room, 0);
    WriteText(Path("filler"), std::string(static_cast<std::size_t>(room), 'f'));
    ASSERT_LT(FreeBytes(SmallVolume()), kMinFree);
    std::this_thread::sleep_for(std::chrono::milliseconds(150));
    EXPECT_FALSE(ft.t.insert(1, BlobRecord(1, 100), kMinFree, nullptr));
    EXPECT_EQ(ft.t.header().key_count, 1u);
    ft.t.close();
    ft.db.close(false);
}

// Without a free-space test the volume fills while the records may still sit in the stream's
// buffer: the refusal surfaces at an insert or at the commit, never as a whole success, and the
// working file goes while the published one keeps its bytes.
TEST_F(DbTableOnVolume, ARefusedWriteIsReportedAndLeavesNothing)
{
    const std::string real = Path("t.db"), working = Path("t.db.tmp");
    WriteText(real, "published");
    // All but two pages of the volume: the records below need more.
    const long long room = FreeBytes(SmallVolume()) - 8192;
    ASSERT_GT(room, 0);
    WriteText(Path("filler"), std::string(static_cast<std::size_t>(room), 'f'));
    FileTable ft;
    ASSERT_TRUE(ft.Create(working, real));
    const bool inserted = ft.Fill(12, 1000, 0) == 12;
    const bool flushed = inserted && ft.t.flush() && ft.db._flush(false, true);
    EXPECT_FALSE(flushed);
    ft.t.close();
    ft.db.close(false);
    EXPECT_EQ(ReadText(real), "published");
    EXPECT_FALSE(std::ifstream(working).good());
}

// ---- the bytes written ----

// One sequence of changes applied to a table over a file gives the very bytes of the same
// sequence applied to a table in memory, unused ends of node areas included: the smallest node
// cache makes nodes leave it, and be written, all the time.
TEST_F(DbTableFile, AFileGetsTheBytesOfTheSameChangesInMemory)
{
    struct Step {
        bool insert;
        int key;
        unsigned bytes;
    };
    std::mt19937 rng(20270101);
    std::vector<Step> ascending, shuffled, deletes, duplicates;
    for (int k = 0; k < 700; ++k)
        ascending.push_back({true, k, 40u + static_cast<unsigned>(k % 300)});
    std::vector<int> keys(600);
    for (int k = 0; k < 600; ++k)
        keys[k] = k * 7 - 2000;
    std::shuffle(keys.begin(), keys.end(), rng);
    for (int k : keys)
        shuffled.push_back({true, k, static_cast<unsigned>(rng() % 500)});
    deletes = shuffled;
    for (int i = 0; i < 300; ++i) {
        deletes.push_back({false, keys[rng() % keys.size()], 0});
        deletes.push_back({true, static_cast<int>(rng() % 5000), static_cast<unsigned>(rng() % 500)});
    }
    for (int i = 0; i < 500; ++i)
        duplicates.push_back({true, static_cast<int>(rng() % 60), static_cast<unsigned>(rng() % 200)});
    const struct {
        const char* name;
        bool unique;
        const std::vector<Step>* steps;
    } cases[] = {{"ascending", true, &ascending},
                 {"shuffled", true, &shuffled},
                 {"shuffled, then deletes among inserts", true, &deletes},
                 {"duplicate keys", false, &duplicates}};
    FileScratch dir;
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        auto apply = [&c](DbTestTable& t) {
            for (const Step& step : *c.steps)
                if (step.insert)
                    t.insert(step.key, BlobRecord(step.key, step.bytes), 0, nullptr);
                else
                    t.Delete(step.key);
            return t.flush();
        };
        pz::dbdatabase<int> mem;
        DbAttachMemory(mem, 1 << 20);
        DbTestTable inMemory;
        ASSERT_TRUE(inMemory.create(mem, u"T", 0, c.unique, false, 0, 0, false));
        ASSERT_TRUE(apply(inMemory));
        ASSERT_TRUE(mem._flush(false, false));
        const std::string expected = DbBytes(DbMem(mem));

        const std::string path = dir / "t.db";
        FileTable ft;
        ASSERT_TRUE(ft.Create(path, "", c.unique));
        ASSERT_TRUE(apply(ft.t));
        ft.t.close();
        ASSERT_TRUE(ft.db._flush(false, false));
        const std::string got = ReadText(path);
        std::size_t at = 0;
        while (at < got.size() && at < expected.size() && got[at] == expected[at])
            ++at;
        EXPECT_TRUE(got == expected) << "the file differs from the bytes written in memory at " << at << " of "
                                     << got.size() << " / " << expected.size();
        ft.db.close(false);
    }
}

// ---- reading back ----

// Records of every size around the reader's buffer (4,000 bytes) and the file stream's own
// window and direct reads (16 and 4 KiB), side by side so that records straddle every buffer
// boundary; read back in key order and again out of order, each record must hold its own bytes.
TEST_F(DbTableFile, RecordsReadBackWithTheirOwnBytes)
{
    FileScratch dir;
    const std::string path = dir / "t.db";
    const unsigned sizes[] = {0, 1, 13, 3995, 3996, 3997, 4095, 4096, 5000, 16383, 16384, 16385, 40000,
                              3000, 3000, 3000, 7};
    const int n = static_cast<int>(sizeof(sizes) / sizeof(sizes[0]));
    {
        FileTable ft;
        ASSERT_TRUE(ft.Create(path));
        for (int k = 0; k < n; ++k)
            ASSERT_TRUE(ft.t.insert(k, BlobRecord(k, sizes[k]), 0, nullptr));
        ASSERT_TRUE(ft.t.flush());
        ft.t.close();
        ASSERT_TRUE(ft.db._flush(false, false));
    }
    FileTable reader;
    ASSERT_TRUE(reader.OpenReadOnly(path));
    DbTestTable& t = reader.t;
    int k = 0;
    for (DbTestTable::iterator it = t.begin(); it.table && !it.ended(); ++it, ++k) {
        BlobRecord rec;
        ASSERT_EQ(it.key(), k);
        ASSERT_TRUE(it(rec, nullptr)) << k;
        EXPECT_TRUE(rec.Holds(k, sizes[k])) << k;
    }
    EXPECT_EQ(k, n);
    // Backwards: every read goes before the last one.
    for (int j = n - 1; j >= 0; --j) {
        pz::dbkey<int, int> key;
        key.reset();
        key.key = j;
        DbTestTable::_search_result at = t._search(t.root(), key, true, 2);
        ASSERT_NE(at.node, nullptr);
        BlobRecord rec;
        ASSERT_TRUE(t._load_rec(at.node->keys[at.index]._rec_list->m_Data, rec, nullptr)) << j;
        EXPECT_TRUE(rec.Holds(j, sizes[j])) << j;
    }
}

// A file cut inside its last record: that record fails, the ones before it still read; and a
// record changed in the file by another hand after it was read is read anew when the reader
// comes back to it, as the file stream itself would.
TEST_F(DbTableFile, ACutRecordFailsAndARevisitedOneIsReadAnew)
{
    FileScratch dir;
    const std::string path = dir / "t.db";
    int lastPos = 0, firstPos = 0;
    {
        FileTable ft;
        ASSERT_TRUE(ft.Create(path));
        for (int k = 0; k < 3; ++k)
            ASSERT_TRUE(ft.t.insert(k, BlobRecord(k, 6000), 0, nullptr));
        ASSERT_TRUE(ft.t.flush());
        firstPos = ft.t.root()->keys[0]._rec_list->m_Data;
        lastPos = ft.t.root()->keys[2]._rec_list->m_Data;
        ft.t.close();
        ASSERT_TRUE(ft.db._flush(false, false));
    }
    // The last record is the file's last bytes: cut 10 of them.
    std::string bytes = ReadText(path);
    ASSERT_EQ(bytes.size(), static_cast<std::size_t>(lastPos) + 4 + 6000);
    bytes.resize(bytes.size() - 10);
    WriteText(path, bytes);

    FileTable reader;
    ASSERT_TRUE(reader.OpenReadOnly(path));
    DbTestTable& t = reader.t;
    BlobRecord rec;
    ASSERT_TRUE(t._load_rec(firstPos, rec, nullptr));
    EXPECT_TRUE(rec.Holds(0, 6000));
    EXPECT_FALSE(t._load_rec(lastPos, rec, nullptr));

    // Another handle rewrites the first record's first byte.
    {
        std::fstream other(path, std::ios::in | std::ios::out | std::ios::binary);
        other.seekp(firstPos + 4);
        other.put(static_cast<char>(BlobRecord::Byte(0, 0) ^ 0xff));
    }
    ASSERT_TRUE(t._load_rec(firstPos, rec, nullptr));
    ASSERT_EQ(rec.bytes.size(), 6000u);
    EXPECT_EQ(static_cast<unsigned char>(rec.bytes[0]), BlobRecord::Byte(0, 0) ^ 0xff);
}

// Small records side by side come out of the bytes the reader took ahead for the first one; going
// back to the first after another hand changed it reads it anew all the same, as the file stream
// would after a seek back.
TEST_F(DbTableFile, GoingBackWithinTheBytesReadAheadReadsTheRecordAnew)
{
    FileScratch dir;
    const std::string path = dir / "t.db";
    int firstPos = 0, secondPos = 0;
    {
        FileTable ft;
        ASSERT_TRUE(ft.Create(path));
        ASSERT_TRUE(ft.t.insert(0, BlobRecord(0, 13), 0, nullptr));
        ASSERT_TRUE(ft.t.insert(1, BlobRecord(1, 13), 0, nullptr));
        ASSERT_TRUE(ft.t.flush());
        firstPos = ft.t.root()->keys[0]._rec_list->m_Data;
        secondPos = ft.t.root()->keys[1]._rec_list->m_Data;
        ft.t.close();
        ASSERT_TRUE(ft.db._flush(false, false));
    }
    ASSERT_GT(secondPos, firstPos);
    ASSERT_LT(secondPos - firstPos, static_cast<int>(pz::dbreadwindow::kFirstFill));

    FileTable reader;
    ASSERT_TRUE(reader.OpenReadOnly(path));
    BlobRecord rec;
    ASSERT_TRUE(reader.t._load_rec(firstPos, rec, nullptr));
    EXPECT_TRUE(rec.Holds(0, 13));
    ASSERT_TRUE(reader.t._load_rec(secondPos, rec, nullptr));
    EXPECT_TRUE(rec.Holds(1, 13));
    {
        std::fstream other(path, std::ios::in | std::ios::out | std::ios::binary);
        other.seekp(firstPos + 4);
        other.put(static_cast<char>(BlobRecord::Byte(0, 0) ^ 0xff));
    }
    ASSERT_TRUE(reader.t._load_rec(firstPos, rec, nullptr));
    ASSERT_EQ(rec.bytes.size(), 13u);
    EXPECT_EQ(static_cast<unsigned char>(rec.bytes[0]), BlobRecord::Byte(0, 0) ^ 0xff);
}

} // namespace
} // namespace dbtable_file_test
} // namespace
