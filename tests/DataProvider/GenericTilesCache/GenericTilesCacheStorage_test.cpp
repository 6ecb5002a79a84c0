#include <DataProvider/GenericTilesCache/GenericTilesCacheImpl.h>

#include "support/CaptureLog.h"
#include "support/GenericTilesCacheTestSupport.h"

#include <gtest/gtest.h>

#include <cstring>
#include <filesystem>
#include <functional>
#include <string>
#include <vector>

namespace {
namespace GenericTilesCacheStorage_test {

using dp::cache::CGenericTilesCacheImpl;
using dp::cache::TTileAccess;
using qortest::CacheAccess;
using Bytes = std::vector<unsigned char>;

pz::BinMem Payload(uint32 n, unsigned char seed = 1)
{
    pz::BinMem mem;
    for (uint32 i = 0; i < n; ++i) {
        const unsigned char b = static_cast<unsigned char>(seed + i * 7);
        mem.Write(&b, 1);
    }
    return mem;
}

Bytes Content(const pz::BinMem& mem) { return Bytes(mem.GetBuffer(), mem.GetBuffer() + mem.GetSize()); }

std::vector<int64> FreeList(CGenericTilesCacheImpl& c)
{
    const auto& list = CacheAccess::FreePages(c);
    return std::vector<int64>(list.begin(), list.end());
}

void Put(Bytes& b, size_t at, const void* v, size_t n)
{
    if (b.size() < at + n)
        b.resize(at + n);
    std::memcpy(b.data() + at, v, n);
}

class GenericTilesCacheStorage : public qortest::GenericTilesCacheTest {
protected:
    // Writes a tile of n bytes; the entry comes back.
    TTileAccess Write(CGenericTilesCacheImpl& c, uint32 n, uint64 id = 0x0102030405060708ull)
    {
        TTileAccess e;
        e.m_tileId = id;
        e.m_crc = 0xAABBCCDDu;
        EXPECT_TRUE(c.WriteTileToStorage(e, Payload(n, static_cast<unsigned char>(id)), n));
        return e;
    }
};

TEST_F(GenericTilesCacheStorage, DerivedSizes)
{
    EXPECT_EQ(CGenericTilesCacheImpl::GetPageMetadataSize(), 20u);
    EXPECT_EQ(CGenericTilesCacheImpl::GetTilePageSize(1024), 1004u);
    const struct {
        uint32 size, pages;
    } cases[] = {{0, 0}, {1, 1}, {1004, 1}, {1005, 2}, {2008, 2}, {2009, 3}};
    for (const auto& c : cases)
        EXPECT_EQ(CGenericTilesCacheImpl::GetTilePagesCount(c.size, 1024), c.pages) << c.size;
    const pz::StringW path =
        CGenericTilesCacheImpl::GetStoragePath(pz::StringW(u"a/b"), pz::StringW(u"prv3_prm1"), u".toc");
    EXPECT_EQ(std::u16string(path.GetString()), u"a/b/prv3_prm1.toc");
}

TEST_F(GenericTilesCacheStorage, NewFileHeaderGoldenBothWays)
{
    // Page size 1024, storage end 512, count 0, then zeros to offset 512.
    Bytes golden = {0x00, 0x04, 0x00, 0x00, 0x00, 0x02, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00};
    golden.resize(512, 0);
    {
        auto c = OpenStorage(Params(1024));
        EXPECT_EQ(c->GetStorageEnd(), 512u);
    }
    EXPECT_EQ(BinBytes(), golden);

    // Read: a header from the literal with page size 4096 and a list of one page at 512 + 4096.
    Bytes file = {0x00, 0x10, 0x00, 0x00, 0x00, 0x22, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x01, 0x00, 0x00, 0x00};
    file.resize(512 + 2 * 4096, 0);
    const Bytes list = {0x00, 0x12, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00};
    file.insert(file.end(), list.begin(), list.end());
    WriteBin(file);
    auto c = OpenStorage(Params(1024), true);
    EXPECT_EQ(c->GetParameters().m_pageSize, 4096u); // the file's page size wins
    EXPECT_EQ(c->GetStorageEnd(), 512u + 2 * 4096);
    EXPECT_EQ(FreeList(*c), std::vector<int64>({512 + 4096}));
    // After opening the header's count is 0 and the file ends at the storage end.
    const Bytes now = BinBytes();
    ASSERT_EQ(now.size(), 512u + 2 * 4096);
    EXPECT_EQ(now[12], 0);
}

// A new page file that cannot be created (here a folder in its place) is logged.
TEST_F(GenericTilesCacheStorage, StorageThatCannotBeCreatedIsLogged)
{
    ASSERT_TRUE(std::filesystem::create_directory(File("cache.bin")));
    qortest::ScopedCaptureLog log;
    auto c = Make(Params(1024));
    EXPECT_FALSE(c->OpenStorageDb(false));
    EXPECT_EQ(OneError(log, "could not create storage for "),
              "<DataProvider><dp::cache::CGenericTilesCacheImpl::OpenStorageDb> could not create storage for cache.");
}

TEST_F(GenericTilesCacheStorage, OnePageTileGoldenBothWays)
{
    auto c = OpenStorage(Params(1024));
    TTileAccess e;
    e.m_tileId = 0x0102030405060708ull;
    e.m_crc = 0xAABBCCDDu;
    pz::BinMem data;
    data.Write("abc", 3);
    ASSERT_TRUE(c->WriteTileToStorage(e, data, 3));
    EXPECT_EQ(e.m_firstPage, 512);
    EXPECT_EQ(e.m_size, 3u);
    EXPECT_EQ(c->GetStorageEnd(), 512u + 1024);

    Bytes page = {'a', 'b', 'c'};
    page.resize(1004, 0);
    const Bytes meta = {0xDD, 0xCC, 0xBB, 0xAA, 0x08, 0x07, 0x06, 0x05, 0x04, 0x03, 0x02, 0x01,
                        0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF};
    page.insert(page.end(), meta.begin(), meta.end());
    const Bytes file = BinBytes();
    ASSERT_EQ(file.size(), 512u + 1024);
    EXPECT_EQ(Bytes(file.begin() + 512, file.end()), page);

    pz::BinMem out;
    ASSERT_TRUE(c->ReadTileFromStorage(e, out));
    EXPECT_EQ(Content(out), Bytes({'a', 'b', 'c'}));
}

TEST_F(GenericTilesCacheStorage, ChainsSpanWholePages)
{
    auto c = OpenStorage(Params(1024));
    const struct {
        uint32 size, pages;
    } cases[] = {{1004, 1}, {1005, 2}, {3000, 3}};
    uint64 end = 512;
    for (const auto& k : cases) {
        const TTileAccess e = Write(*c, k.size, k.size);
        EXPECT_EQ(e.m_firstPage, static_cast<int64>(end)) << k.size;
        end += 1024ull * k.pages;
        EXPECT_EQ(c->GetStorageEnd(), end) << k.size;
        EXPECT_EQ(BinBytes().size(), end) << k.size;
        // The last page's link is -1.
        int64 link = 0;
        std::memcpy(&link, BinBytes().data() + end - 8, 8);
        EXPECT_EQ(link, -1) << k.size;
        pz::BinMem out;
        ASSERT_TRUE(c->ReadTileFromStorage(e, out));
        EXPECT_EQ(Content(out), Content(Payload(k.size, static_cast<unsigned char>(k.size)))) << k.size;
    }
    // An empty tile has no pages and writes nothing.
    TTileAccess empty;
    empty.m_firstPage = 99;
    ASSERT_TRUE(c->WriteTileToStorage(empty, pz::BinMem(), 0));
    EXPECT_EQ(empty.m_size, 0u);
    EXPECT_EQ(empty.m_firstPage, -1);
    EXPECT_EQ(BinBytes().size(), end);
}

TEST_F(GenericTilesCacheStorage, FreedPagesAreListedOnceAndReusedLowestFirst)
{
    auto c = OpenStorage(Params(1024));
    const TTileAccess a = Write(*c, 10, 1);   // 512
    const TTileAccess b = Write(*c, 1500, 2); // 1536, 2560
    const TTileAccess d = Write(*c, 10, 3);   // 3584
    int64 watch = 2560;
    ASSERT_TRUE(c->FreeTilePages(d.m_firstPage, 1, nullptr));
    ASSERT_TRUE(c->FreeTilePages(b.m_firstPage, 2, &watch));
    EXPECT_EQ(watch, 0);
    ASSERT_TRUE(c->FreeTilePages(d.m_firstPage, 1, nullptr)); // a second time: listed once
    EXPECT_EQ(FreeList(*c), std::vector<int64>({1536, 2560, 3584}));
    // The first page's CRC is cleared.
    uint32 crc = 1;
    std::memcpy(&crc, BinBytes().data() + 1536 + 1004, 4);
    EXPECT_EQ(crc, 0u);

    const TTileAccess e = Write(*c, 1100, 4);
    EXPECT_EQ(e.m_firstPage, 1536);
    EXPECT_EQ(FreeList(*c), std::vector<int64>({3584}));
    pz::BinMem out;
    ASSERT_TRUE(c->ReadTileFromStorage(e, out));
    EXPECT_EQ(Content(out), Content(Payload(1100, 4)));
    EXPECT_EQ(c->GetStorageEnd(), 4608u);
    (void)a;
}

TEST_F(GenericTilesCacheStorage, BrokenFreeChainsFailWithTheirPoint)
{
    qortest::ScopedCaptureLog log;
    auto c = OpenStorage(Params(1024));
    const TTileAccess a = Write(*c, 10, 1);
    EXPECT_TRUE(c->FreeTilePages(-1, 0, nullptr));
    const struct {
        int64 first;
        uint32 count;
        int point;
    } cases[] = {{-1, 1, 4}, {a.m_firstPage, 0, 1}, {a.m_firstPage, 2, 4}};
    for (const auto& k : cases) {
        log.Clear();
        ClearLastError();
        EXPECT_FALSE(c->FreeTilePages(k.first, k.count, nullptr));
        EXPECT_EQ(LastError(), std::make_pair(33, k.point));
        EXPECT_EQ(log.Matching("Corrupted free pages chain, fail point: " + std::to_string(k.point)).size(), 1u);
    }
    // Longer than the page count given.
    const TTileAccess b = Write(*c, 1500, 2);
    EXPECT_FALSE(c->FreeTilePages(b.m_firstPage, 1, nullptr));
    EXPECT_EQ(LastError(), std::make_pair(33, 1));
}

// A page file stream that counts its seeks (a skip is one): the work of a walk along a chain.
class SeekCountingBinFile : public pz::BinFile {
public:
    bool Seek(long offset, PSeekPos origin) override
    {
        ++m_Seeks;
        return pz::BinFile::Seek(offset, origin);
    }
    unsigned m_Seeks = 0;
};

// Mend: a damaged entry may claim far more pages than its chain has, and a chain whose link
// leads back into itself was walked round until that count (each lap a seek and a read of the
// file); the walk now ends at the first page it meets a second time.
TEST_F(GenericTilesCacheStorage, ChainLinkedBackIntoItselfEndsAtTheRevisit)
{
    const struct {
        const char* name;
        uint32 size;  // of the tile, in bytes
        int64 linkAt; // the page whose link is rewritten
        int64 linkTo;
        std::vector<int64> pages;
    } cases[] = {
        {"its own page", 10, 512, 512, {512}},
        {"the first of two", 1500, 1536, 512, {512, 1536}},
    };
    for (const auto& k : cases) {
        std::filesystem::remove(File("cache.bin"));
        auto c = OpenStorage(Params(1024));
        const TTileAccess a = Write(*c, k.size, 1);
        ASSERT_EQ(a.m_firstPage, 512) << k.name;
        auto* counting = new SeekCountingBinFile;
        ASSERT_TRUE(CacheAccess::Install(*c, counting)) << k.name;
        ASSERT_TRUE(counting->Seek(static_cast<long>(k.linkAt) + 1024 - 8, pz::Stream::eSeekStart));
        ASSERT_EQ(counting->Write(&k.linkTo, 8), 8u);
        counting->m_Seeks = 0;
        ClearLastError();
        EXPECT_FALSE(c->FreeTilePages(a.m_firstPage, 100000, nullptr)) << k.name;
        EXPECT_EQ(LastError(), std::make_pair(33, 3)) << k.name;
        EXPECT_LE(counting->m_Seeks, 3 * k.pages.size() + 2) << k.name;
        EXPECT_EQ(FreeList(*c), k.pages) << k.name;
    }
}

// Mend: a first page or a link that names no page is never listed as free.
TEST_F(GenericTilesCacheStorage, FreeingListsOnlyPages)
{
    auto c = OpenStorage(Params(1024));
    const TTileAccess a = Write(*c, 1500, 1); // 512 -> 1536
    const TTileAccess b = Write(*c, 10, 2);   // 2560
    for (const int64 first : {int64(0), int64(513), int64(3584)}) {
        EXPECT_FALSE(c->FreeTilePages(first, 1, nullptr)) << first;
        EXPECT_EQ(LastError(), std::make_pair(33, 2)) << first;
    }
    // A damaged link inside the file.
    const int64 bad = 700;
    ASSERT_TRUE(CacheAccess::Storage(*c).Seek(512 + 1024 - 8, pz::Stream::eSeekStart));
    ASSERT_EQ(CacheAccess::Storage(*c).Write(&bad, 8), 8u);
    EXPECT_FALSE(c->FreeTilePages(a.m_firstPage, 2, nullptr));
    EXPECT_EQ(LastError(), std::make_pair(33, 3));
    EXPECT_EQ(FreeList(*c), std::vector<int64>({512}));
    (void)b;
}

TEST_F(GenericTilesCacheStorage, CleanCloseKeepsTheListCrashForgetsIt)
{
    {
        auto c = OpenStorage(Params(1024));
        Write(*c, 10, 1);
        const TTileAccess b = Write(*c, 10, 2);
        const TTileAccess d = Write(*c, 10, 3);
        ASSERT_TRUE(c->FreeTilePages(d.m_firstPage, 1, nullptr));
        ASSERT_TRUE(c->FreeTilePages(b.m_firstPage, 1, nullptr));
        ASSERT_TRUE(c->WriteStorageToc(true));
    }
    Bytes file = BinBytes();
    ASSERT_EQ(file.size(), 512u + 3 * 1024 + 16);
    EXPECT_EQ(Bytes(file.begin() + 12, file.begin() + 16), Bytes({2, 0, 0, 0}));
    EXPECT_EQ(Bytes(file.end() - 16, file.end()),
              Bytes({0x00, 0x06, 0, 0, 0, 0, 0, 0, 0x00, 0x0A, 0, 0, 0, 0, 0, 0})); // 1536, 2560
    {
        auto c = OpenStorage(Params(1024), true);
        EXPECT_EQ(FreeList(*c), std::vector<int64>({1536, 2560}));
        EXPECT_EQ(BinBytes().size(), 512u + 3 * 1024);
        // A crash: never closed, and a write cut inside a new page.
        Bytes cut = BinBytes();
        cut.resize(cut.size() + 300, 0x5A);
        WriteBin(cut);
    }
    auto c = OpenStorage(Params(1024), true);
    EXPECT_TRUE(FreeList(*c).empty());
    EXPECT_EQ(c->GetStorageEnd(), 512u + 3 * 1024);
    EXPECT_EQ(BinBytes().size(), 512u + 3 * 1024);
}

// Mend: list entries come from the file; one that names no page below the storage end is
// dropped, so that no tile lands on the header or between pages.
TEST_F(GenericTilesCacheStorage, DamagedFreeListEntriesAreDropped)
{
    const uint64 end = 512 + 3 * 1024;
    // A page file of 1024-byte pages whose header says the storage end and count given, with
    // the list at the true end of its pages.
    const auto file = [end](uint64 said, const std::vector<int64>& list) {
        const uint32 pageSize = 1024;
        const uint32 count = static_cast<uint32>(list.size());
        Bytes b;
        Put(b, 0, &pageSize, 4);
        Put(b, 4, &said, 8);
        Put(b, 12, &count, 4);
        b.resize(end, 0);
        Put(b, end, list.data(), list.size() * sizeof(int64));
        return b;
    };
    WriteBin(file(end, {0, 513, 1536, 1536, 3584, 512 + 1024 * 3, -1024, 512}));
    auto c = OpenStorage(Params(1024), true);
    EXPECT_EQ(FreeList(*c), std::vector<int64>({512, 1536}));
    EXPECT_EQ(Write(*c, 10).m_firstPage, 512);
    c.reset();

    // A list said to lie at a storage end that is no page boundary, or past the file, cannot be
    // found: the header is read as after a crash (no list, the end from the file's whole pages).
    for (const uint64 said : {end + 7, end + 2 * 1024}) {
        WriteBin(file(said, {512, 1536}));
        auto d = OpenStorage(Params(1024), true);
        EXPECT_TRUE(FreeList(*d).empty()) << said;
        EXPECT_EQ(d->GetStorageEnd(), end) << said;
    }
}

// Mend: a header that cannot be right makes the file unreadable (drop reason 2).
TEST_F(GenericTilesCacheStorage, UnreadableHeadersFailTheOpen)
{
    const struct {
        uint32 fileSize;
        uint32 pageSize;
    } cases[] = {{100, 1024}, {511, 1024}, {512, 0}, {512, 1000}, {512, 20}, {512, 2 * 1024 * 1024}, {512, 256}};
    for (const auto& k : cases) {
        Bytes file(k.fileSize, 0);
        if (k.fileSize >= 4)
            Put(file, 0, &k.pageSize, 4);
        WriteBin(file);
        ClearLastError();
        auto c = Make(Params(1024));
        EXPECT_FALSE(c->OpenStorageDb(true)) << k.fileSize << " " << k.pageSize;
        EXPECT_EQ(LastError(), std::make_pair(33, 2)) << k.fileSize << " " << k.pageSize;
    }
    // The largest page the system writes is still read.
    Bytes file(512, 0);
    const uint32 big = 1024 * 1024;
    Put(file, 0, &big, 4);
    WriteBin(file);
    EXPECT_TRUE(Make(Params(1024))->OpenStorageDb(true));
}

// Mend: an entry whose chain cannot lie below the storage end reserves nothing.
TEST_F(GenericTilesCacheStorage, ChainReadsStayWithinTheStorageEnd)
{
    auto c = OpenStorage(Params(1024));
    const TTileAccess good = Write(*c, 1500, 1); // two pages: the storage end is 2560
    const struct {
        int64 first;
        uint32 size;
    } cases[] = {{512, 0xFFFFFFFFu}, {512, 2009}, {1536, 2009}, {0, 10}, {700, 10}, {2560, 10}, {-1, 10}};
    for (const auto& k : cases) {
        TTileAccess e = good;
        e.m_firstPage = k.first;
        e.m_size = k.size;
        pz::BinMem out;
        EXPECT_FALSE(c->ReadTileFromStorage(e, out)) << k.first << " " << k.size;
        EXPECT_EQ(out.GetMemSize(), 0u) << k.first << " " << k.size;
    }
    pz::BinMem out;
    EXPECT_TRUE(c->ReadTileFromStorage(good, out));
}

TEST_F(GenericTilesCacheStorage, ShortDataIsInvalidInput)
{
    qortest::ScopedCaptureLog log;
    auto c = OpenStorage(Params(1024));
    TTileAccess e;
    EXPECT_FALSE(c->WriteTileToStorage(e, Payload(9), 10));
    const auto lines = log.Matching("Invalid input");
    ASSERT_EQ(lines.size(), 1u);
    EXPECT_EQ(lines[0].level, pz::Log::eInfo);
    EXPECT_EQ(BinBytes().size(), 512u);
}

// Each failing stream operation of a write or a free gives its fail point; a failed write rolls
// the file and the storage end back and reports the lack of space. A failed flush (point 0) does
// the same without a line of its own and leaves the last error alone.
TEST_F(GenericTilesCacheStorage, FailPointsOfTheStream)
{
    using Op = qortest::FailingBinFile::EOp;
    enum { eNewPages, eReusedPage, eFree };
    // A write of 1500 bytes into two new pages, or of 10 bytes into a reused page; a free of a
    // two-page chain.
    const struct {
        int what;
        Op op;
        unsigned k;
        int point;
    } cases[] = {
        {eNewPages, Op::eSeek, 1, 1},   {eNewPages, Op::eWrite, 1, 2},   {eNewPages, Op::eWrite, 3, 3},
        {eNewPages, Op::eWrite, 4, 4},  {eReusedPage, Op::eSeek, 2, 5},  {eNewPages, Op::eWrite, 2, 6},
        {eNewPages, Op::eWrite, 5, 6},  {eReusedPage, Op::eWrite, 1, 3}, {eReusedPage, Op::eWrite, 2, 6},
        {eFree, Op::eSeek, 1, 2},       {eFree, Op::eWrite, 1, 2},       {eFree, Op::eSeek, 2, 2},
        {eFree, Op::eRead, 1, 2},       {eFree, Op::eSeek, 3, 3},        {eFree, Op::eRead, 2, 3},
        {eNewPages, Op::eFlush, 1, 0},  {eReusedPage, Op::eFlush, 1, 0},
    };
    for (const auto& k : cases) {
        const std::string at = std::to_string(k.what) + ":" + std::to_string(static_cast<int>(k.op)) + "/" +
                               std::to_string(k.k);
        int outOfSpace = 0;
        dp::cache::TCacheParams params = Params(1024);
        params.m_outOfSpace = pz::function<void>([&outOfSpace] { ++outOfSpace; });
        std::remove(File("cache.bin").c_str());
        auto c = OpenStorage(params);
        const TTileAccess first = Write(*c, k.what == eFree ? 1500 : 10, 1);
        if (k.what == eReusedPage) {
            ASSERT_TRUE(c->FreeTilePages(512, 1, nullptr));
        }
        const uint64 end = c->GetStorageEnd();
        ASSERT_TRUE(CacheAccess::Install(*c, new qortest::FailingBinFile(k.op, k.k)));
        qortest::ScopedCaptureLog log;
        ClearLastError();
        const std::pair<int, int> before = LastError();
        if (k.what == eFree) {
            EXPECT_FALSE(c->FreeTilePages(first.m_firstPage, 2, nullptr)) << at;
            EXPECT_EQ(OneError(log, "Corrupted free pages chain"),
                      "<DataProvider><dp::cache::CGenericTilesCacheImpl::FreeTilePages> Corrupted free pages chain, fail "
                      "point: " +
                          std::to_string(k.point))
                << at;
            // Pages freed before the break stay listed.
            EXPECT_EQ(FreeList(*c).size(), k.point == 3 ? 1u : 0u) << at;
        } else {
            const uint32 size = k.what == eReusedPage ? 10 : 1500;
            TTileAccess e;
            EXPECT_FALSE(c->WriteTileToStorage(e, Payload(size), size)) << at;
            if (k.point) {
                EXPECT_EQ(OneError(log, "Fail to save tile to storage"),
                          "<DataProvider><dp::cache::CGenericTilesCacheImpl::WriteTileToStorage> Fail to save tile to "
                          "storage, fail point: " +
                              std::to_string(k.point))
                    << at;
            } else {
                EXPECT_TRUE(log.lines().empty()) << at;
            }
            EXPECT_EQ(c->GetStorageEnd(), end) << at;
            EXPECT_EQ(BinBytes().size(), end) << at;
            EXPECT_EQ(outOfSpace, 1) << at;
        }
        EXPECT_EQ(LastError(), k.point ? std::make_pair(33, k.point) : before) << at;
    }
}

// A page file whose armed write first lets another tile be written whole (the locks are
// recursive, so the same thread stands in for a second writer) and is then cut short.
class InterleavingBinFile : public pz::BinFile {
public:
    explicit InterleavingBinFile(std::function<void()> between) : m_Between(std::move(between)) {}
    unsigned long Write(const void* src, unsigned long n) override
    {
        if (!m_Between)
            return pz::BinFile::Write(src, n);
        const std::function<void()> between = std::move(m_Between);
        m_Between = nullptr;
        between();
        return pz::BinFile::Write(src, n / 2);
    }

private:
    std::function<void()> m_Between;
};

// A write that fails after another one appended its page gives its own pages back without
// lowering the end below the other's page; with nothing appended after it the end goes back.
TEST_F(GenericTilesCacheStorage, FailedWriteNeverCutsAPageAppendedAfterIt)
{
    for (const bool interleaved : {true, false}) {
        std::remove(File("cache.bin").c_str());
        auto c = OpenStorage(Params(1024));
        Write(*c, 10, 1); // 512
        const uint64 end = c->GetStorageEnd();
        TTileAccess other;
        CGenericTilesCacheImpl* impl = c.get();
        std::function<void()> between;
        if (interleaved)
            between = [&] { other = Write(*impl, 10, 2); };
        else
            between = [] {};
        ASSERT_TRUE(CacheAccess::Install(*c, new InterleavingBinFile(between)));
        qortest::ScopedCaptureLog log;
        TTileAccess failed;
        failed.m_tileId = 3;
        EXPECT_FALSE(c->WriteTileToStorage(failed, Payload(10, 3), 10)) << interleaved;
        if (interleaved) {
            // The failed write took 1536, the other 2560: only the failed one's page is free.
            EXPECT_EQ(other.m_firstPage, 2560);
            EXPECT_EQ(c->GetStorageEnd(), end + 2048);
            EXPECT_EQ(BinBytes().size(), end + 2048);
            EXPECT_EQ(FreeList(*c), std::vector<int64>({1536}));
            pz::BinMem got;
            ASSERT_TRUE(c->ReadTileFromStorage(other, got));
            EXPECT_EQ(Content(got), Content(Payload(10, 2)));
        } else {
            EXPECT_EQ(c->GetStorageEnd(), end);
            EXPECT_EQ(BinBytes().size(), end);
            EXPECT_TRUE(FreeList(*c).empty());
        }
    }
}

} // namespace GenericTilesCacheStorage_test
} // namespace
