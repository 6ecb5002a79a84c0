// The multi-file read cache: chunk splitting and clamping, hits without I/O, invalidation, pinning
// and failed loads, over real files (and one synthetic stream for offsets near 4 GB).
#include "Platform/IO/FileTestUtil.h"
#include "support/PlatformFixture.h"

#include <Platform/IO/BinFile.h>
#include <Platform/IO/MultiFileReadCache.h>
#include <Platform/Utils/Exception.h>
#include <Platform/Utils/Platform.h>

#include <functional>
#include <map>
#include <memory>
#include <string>
#include <vector>

namespace {
namespace MultiFileReadCache_test {

namespace {

using pz::BinFile;
using pz::Exception;
using qortest::U16;

constexpr unsigned kChunk = 8192;

unsigned char PatternByte(uint64 i) { return static_cast<unsigned char>((i * 7) ^ (i >> 8) ^ (i >> 24)); }

// A file stream that counts the reads reaching the file and can be told to fail. A synthetic one
// has no file: it serves PatternByte at any position, so huge offsets need no disk.
class CountingFile : public BinFile {
public:
    using BinFile::Read;
    bool Seek(long offset, PSeekPos origin) override
    {
        ++seeks;
        if (failSeek)
            return false;
        if (synthetic) {
            pos = offset;
            return origin == eSeekStart;
        }
        return BinFile::Seek(offset, origin);
    }
    unsigned long Read(void* dst, unsigned long n) override
    {
        ++reads;
        readAt.push_back(synthetic ? pos : Tell());
        if (failRead)
            return n / 2;
        if (synthetic) {
            for (unsigned long k = 0; k < n; ++k)
                static_cast<unsigned char*>(dst)[k] = PatternByte(static_cast<uint64>(pos) + k);
            pos += static_cast<long>(n);
            return n;
        }
        return BinFile::Read(dst, n);
    }

    int seeks = 0;
    int reads = 0;
    std::vector<long> readAt;
    bool failSeek = false;
    bool failRead = false;
    bool synthetic = false;
    long pos = 0;
};

struct Source {
    CountingFile* file;
    unsigned int size;
};

// Key = file; location 0 is the whole file, location 1 its bytes from 1,000 on.
class TestCache : public pz::MultiFileReadCache<unsigned int> {
public:
    pz::BinFile* GetFileData(const unsigned int& key, unsigned int location, unsigned int& position,
                             unsigned int& keyLocation, unsigned int& size) override
    {
        auto it = sources.find(key);
        if (it == sources.end())
            return nullptr;
        if (location == 1)
            position += 1000;
        keyLocation = location;
        size = it->second.size;
        return it->second.file;
    }
    int64 GetKey(const unsigned int& key, unsigned int location, unsigned int chunkIndex) const override
    {
        return static_cast<int64>((static_cast<uint64>(key) << 40) | (static_cast<uint64>(location) << 32) | chunkIndex);
    }

    std::map<unsigned int, Source> sources;
};

class MultiFileReadCacheTest : public qortest::PlatformTest {
protected:
    void SetUp() override
    {
        qortest::PlatformTest::SetUp();
        ASSERT_FALSE(m_Dir.path().empty());
    }
    // Files and chunk memory go back before the platform stops.
    void TearDown() override
    {
        m_Cache.m_Cache.resize(0, true, kChunk, 0.5f);
        m_Cache.sources.clear();
        m_Files.clear();
        qortest::PlatformTest::TearDown();
    }
    // Sizes the cache for n chunks of kChunk bytes; checks the node count the tests rely on.
    void Size(std::size_t n)
    {
        m_Cache.m_nChunkSize = kChunk;
        ASSERT_TRUE(m_Cache.m_Cache.resize(n, true, kChunk, 0.5f));
        ASSERT_EQ(m_Cache.m_Cache.chunk_count(), n);
    }
    // A real file of size pattern bytes, registered under key.
    CountingFile& AddFile(unsigned int key, unsigned int size)
    {
        std::string bytes(size, '\0');
        for (unsigned int i = 0; i < size; ++i)
            bytes[i] = static_cast<char>(PatternByte(i));
        std::string path = m_Dir / ("f" + std::to_string(key) + ".bin");
        qortest::WriteText(path, bytes);
        m_Files.push_back(std::make_unique<CountingFile>());
        CountingFile& f = *m_Files.back();
        EXPECT_TRUE(f.Open(U16(path).c_str(), BinFile::eRead));
        m_Cache.sources[key] = Source{&f, size};
        return f;
    }
    // Reads and checks the bytes against the pattern at base + position; returns the count.
    unsigned int ReadChecked(unsigned int key, unsigned int location, unsigned int position, unsigned int length,
                             uint64 base = 0)
    {
        std::vector<unsigned char> buf(length + 1, 0xEE);
        unsigned int n = m_Cache.Read(key, location, position, buf.data(), length);
        for (unsigned int k = 0; k < n; ++k)
            if (buf[k] != PatternByte(base + position + k)) {
                ADD_FAILURE() << "byte " << k << " of a read at " << position;
                break;
            }
        EXPECT_EQ(buf[n], 0xEE) << "wrote past the count it returned";
        return n;
    }
    static Exception& LastError() { return *pz::Platform::GetLastErrorData(); }
    static void MarkLastError() { LastError().Set(0, Exception::eCancelled, 1, "marker", nullptr); }

    qortest::FileScratch m_Dir;
    std::vector<std::unique_ptr<CountingFile>> m_Files;
    TestCache m_Cache;
};

TEST_F(MultiFileReadCacheTest, ReadAcrossABoundaryFetchesBothChunks)
{
    Size(3);
    CountingFile& f = AddFile(1, 3 * kChunk + 100);
    EXPECT_EQ(ReadChecked(1, 0, 8190, 10), 10u);
    EXPECT_EQ(m_Cache.m_nLoadCount, 2u);
    EXPECT_EQ(m_Cache.m_nHitCount, 0u);
    EXPECT_EQ(f.readAt, (std::vector<long>{0, 8192}));
}

struct ClampCase {
    const char* name;
    unsigned int key;
    unsigned int location;
    unsigned int position;
    unsigned int length;
    unsigned int copied;
    unsigned int loads;
};

TEST_F(MultiFileReadCacheTest, ReadIsCutAtTheEndOfTheData)
{
    const unsigned int size = 2 * kChunk + 500; // 16,884
    const ClampCase cases[] = {
        {"100 at size-40", 1, 0, size - 40, 100, 40, 1},
        {"at size", 1, 0, size, 100, 0, 0},
        {"past size", 1, 0, size + 5, 1, 0, 0},
        {"length 0", 1, 0, 0, 0, 0, 0},
        {"unknown file", 9, 0, 0, 100, 0, 0},
        {"one whole chunk on a boundary", 1, 0, kChunk, kChunk, kChunk, 1},
        {"everything", 1, 0, 0, 100000, size, 3},
        {"location 1 is offset by 1,000", 1, 1, kChunk - 1000 - 2, 4, 4, 2},
        {"location 1 cut at the same end", 1, 1, size - 1000 - 10, 50, 10, 1},
    };
    for (const ClampCase& c : cases) {
        SCOPED_TRACE(c.name);
        Size(5); // empties the table
        m_Cache.m_nLoadCount = 0;
        if (m_Cache.sources.empty())
            AddFile(1, size);
        EXPECT_EQ(ReadChecked(c.key, c.location, c.position, c.length, c.location == 1 ? 1000 : 0), c.copied);
        EXPECT_EQ(m_Cache.m_nLoadCount, c.loads);
    }
}

TEST_F(MultiFileReadCacheTest, EndPastFourGigabytesIsCutNotWrapped)
{
    // position + length passes 2^32: a 32-bit end would wrap below the position.
    Size(2);
    CountingFile f;
    f.synthetic = true;
    m_Cache.sources[1] = Source{&f, 0xFFFFFFFFu};
    EXPECT_EQ(ReadChecked(1, 0, 0xFFFFFFF0u, 0x20), 15u);
    EXPECT_EQ(m_Cache.m_nLoadCount, 1u);
    // The last chunk starts at 524,287 x 8,192 and holds 8,191 readable bytes.
    EXPECT_EQ(f.readAt, (std::vector<long>{524287L * 8192}));
}

TEST_F(MultiFileReadCacheTest, RepeatedReadIsServedFromMemory)
{
    Size(3);
    CountingFile& f = AddFile(1, 3 * kChunk);
    EXPECT_EQ(ReadChecked(1, 0, 8190, 10), 10u);
    const int reads = f.reads, seeks = f.seeks;
    EXPECT_EQ(ReadChecked(1, 0, 8190, 10), 10u);
    EXPECT_EQ(ReadChecked(1, 0, 8191, 1), 1u);
    EXPECT_EQ(f.reads, reads);
    EXPECT_EQ(f.seeks, seeks);
    EXPECT_EQ(m_Cache.m_nHitCount, 3u);
    EXPECT_EQ(m_Cache.m_nLoadCount, 2u);
}

TEST_F(MultiFileReadCacheTest, LeastRecentlyUsedChunkIsReplaced)
{
    Size(2);
    CountingFile& f = AddFile(1, 3 * kChunk);
    ReadChecked(1, 0, 0, 1);         // chunk 0
    ReadChecked(1, 0, kChunk, 1);    // chunk 1
    ReadChecked(1, 0, 0, 1);         // chunk 0 again: chunk 1 is now the oldest
    ReadChecked(1, 0, 2 * kChunk, 1); // chunk 2 replaces chunk 1
    f.readAt.clear();
    ReadChecked(1, 0, 0, 1);
    EXPECT_TRUE(f.readAt.empty());
    ReadChecked(1, 0, kChunk, 1);
    EXPECT_EQ(f.readAt, (std::vector<long>{8192}));
}

struct InvalidateCase {
    const char* name;
    unsigned int from;
    unsigned int to;
    std::vector<long> reloaded;
};

TEST_F(MultiFileReadCacheTest, InvalidateDropsOnlyTheOverlappingChunks)
{
    const InvalidateCase cases[] = {
        {"one byte of chunk 1", 8192, 8193, {8192}},
        {"last byte of chunk 0", 8191, 8192, {0}},
        {"across a boundary", 8191, 8193, {0, 8192}},
        {"empty range at 0", 0, 0, {}},
        {"reversed range", 9000, 100, {}},
        {"beyond the cached chunks", 5 * kChunk, 6 * kChunk, {}},
        {"everything", 0, 0xFFFFFFFFu, {0, 8192, 16384}},
    };
    Size(5);
    CountingFile& f = AddFile(1, 3 * kChunk);
    CountingFile& other = AddFile(2, 3 * kChunk);
    for (const InvalidateCase& c : cases) {
        SCOPED_TRACE(c.name);
        ReadChecked(1, 0, 0, 3 * kChunk);
        ReadChecked(2, 0, 0, 1);
        f.readAt.clear();
        other.readAt.clear();
        m_Cache.Invalidate(1, 0, c.from, c.to);
        // Another location of the same file keys its chunks apart: nothing of location 0 goes.
        m_Cache.Invalidate(1, 1, 0, 3 * kChunk);
        EXPECT_EQ(ReadChecked(1, 0, 0, 3 * kChunk), 3 * kChunk);
        EXPECT_EQ(f.readAt, c.reloaded);
        ReadChecked(2, 0, 0, 1);
        EXPECT_TRUE(other.readAt.empty()) << "another file's chunk was dropped";
    }
}

TEST_F(MultiFileReadCacheTest, FileDeleteDropsEveryChunkOfThatFileOnly)
{
    Size(5);
    CountingFile& f = AddFile(1, 2 * kChunk + 1);
    CountingFile& other = AddFile(2, kChunk);
    ReadChecked(1, 0, 0, 2 * kChunk + 1);
    ReadChecked(2, 0, 0, 10);
    m_Cache.FileDelete(1, 0, 0); // size 0 drops nothing
    f.readAt.clear();
    ReadChecked(1, 0, 0, 2 * kChunk + 1);
    EXPECT_TRUE(f.readAt.empty());
    m_Cache.FileDelete(1, 0, 2 * kChunk + 1);
    ReadChecked(1, 0, 0, 2 * kChunk + 1);
    EXPECT_EQ(f.readAt, (std::vector<long>{0, 8192, 16384}));
    other.readAt.clear();
    ReadChecked(2, 0, 0, 10);
    EXPECT_TRUE(other.readAt.empty());
}

TEST_F(MultiFileReadCacheTest, WithEveryNodePinnedANewChunkFailsWithError7)
{
    Size(2);
    CountingFile& f = AddFile(1, 4 * kChunk);
    unsigned char* chunk = nullptr;
    ASSERT_TRUE(m_Cache.GetChunk(&f, 4 * kChunk, 1, 0, 0, chunk, true));
    EXPECT_EQ(chunk[5], PatternByte(5));
    ASSERT_TRUE(m_Cache.GetChunk(&f, 4 * kChunk, 1, 0, 1, chunk, false));
    ASSERT_TRUE(m_Cache.GetChunk(&f, 4 * kChunk, 1, 0, 1, chunk, true)); // a hit pins too
    EXPECT_EQ(m_Cache.m_nHitCount, 1u);

    MarkLastError();
    EXPECT_EQ(ReadChecked(1, 0, 2 * kChunk, 10), 0u);
    EXPECT_EQ(LastError().m_Type, Exception::eFileAccess);
    // A read that reaches a chunk it cannot have keeps what it copied before it.
    MarkLastError();
    EXPECT_EQ(ReadChecked(1, 0, 2 * kChunk - 6, 10), 6u);
    EXPECT_EQ(LastError().m_Type, Exception::eFileAccess);
    // The refused key must not stay behind in the table.
    EXPECT_EQ(m_Cache.m_Cache.m_Index.size(), 2u);
    // Pinned chunks still serve reads, and a freed node takes the new chunk.
    EXPECT_EQ(ReadChecked(1, 0, 100, 10), 10u);
    m_Cache.Invalidate(1, 0, 0, 1);
    EXPECT_EQ(ReadChecked(1, 0, 2 * kChunk, 10), 10u);
}

TEST_F(MultiFileReadCacheTest, PinnedChunkOutlivesEvictionPressure)
{
    Size(3);
    CountingFile& f = AddFile(1, 8 * kChunk);
    unsigned char* chunk = nullptr;
    ASSERT_TRUE(m_Cache.GetChunk(&f, 8 * kChunk, 1, 0, 0, chunk, true));
    for (unsigned int c = 1; c < 8; ++c)
        EXPECT_EQ(ReadChecked(1, 0, c * kChunk, 1), 1u);
    f.readAt.clear();
    EXPECT_EQ(ReadChecked(1, 0, 0, kChunk), kChunk);
    EXPECT_TRUE(f.readAt.empty());
}

struct FailCase {
    const char* name;
    bool failSeek;
    bool failRead;
    unsigned int claimedSize; // 0: the real size
};

TEST_F(MultiFileReadCacheTest, FailedLoadLeavesNoChunkBehind)
{
    const FailCase cases[] = {
        {"seek fails", true, false, 0},
        {"read is short", false, true, 0},
        {"file shorter than the data it claims", false, false, 3 * kChunk},
    };
    for (const FailCase& c : cases) {
        SCOPED_TRACE(c.name);
        Size(2);
        m_Files.clear();
        m_Cache.sources.clear();
        CountingFile& f = AddFile(1, 2 * kChunk + 10);
        if (c.claimedSize)
            m_Cache.sources[1].size = c.claimedSize;
        f.failSeek = c.failSeek;
        f.failRead = c.failRead;
        const unsigned int loads = m_Cache.m_nLoadCount;
        MarkLastError();
        EXPECT_EQ(ReadChecked(1, 0, 2 * kChunk, 8), 0u);
        EXPECT_EQ(ReadChecked(1, 0, 2 * kChunk + 8, 100), 0u);
        EXPECT_EQ(LastError().m_Type, Exception::eFileAccess);
        EXPECT_EQ(m_Cache.m_nLoadCount, loads);
        EXPECT_EQ(m_Cache.m_Cache.m_Index.size(), 0u);
        // Once the file behaves, the same chunk is read from it again.
        f.failSeek = f.failRead = false;
        m_Cache.sources[1].size = 2 * kChunk + 10;
        f.readAt.clear();
        EXPECT_EQ(ReadChecked(1, 0, 2 * kChunk, 10), 10u);
        EXPECT_EQ(f.readAt, (std::vector<long>{16384}));
    }
}

TEST_F(MultiFileReadCacheTest, ShortLastChunkLeavesNoStaleBytes)
{
    Size(1);
    CountingFile& a = AddFile(1, kChunk);
    CountingFile& b = AddFile(2, 100);
    unsigned char* chunk = nullptr;
    ASSERT_TRUE(m_Cache.GetChunk(&a, kChunk, 1, 0, 0, chunk, false));
    ASSERT_TRUE(m_Cache.GetChunk(&b, 100, 2, 0, 0, chunk, false)); // the same node, 100 bytes
    EXPECT_EQ(chunk[99], PatternByte(99));
    for (unsigned int k = 100; k < kChunk; ++k)
        if (chunk[k] != 0) {
            ADD_FAILURE() << "byte " << k << " kept from the other file";
            break;
        }
    // Nothing is readable at or past the end of the data.
    EXPECT_FALSE(m_Cache.GetChunk(&b, 100, 2, 0, 1, chunk, false));
}

struct UnsizedCase {
    const char* name;
    unsigned int chunkSize;
    std::size_t nodes;     // 0: the table is never sized
    unsigned int nodeSize; // bytes the table was sized for
};

TEST_F(MultiFileReadCacheTest, CacheThatCannotHoldAChunkReadsNothing)
{
    const UnsizedCase cases[] = {
        {"never sized", kChunk, 0, 0},
        {"chunk size 0", 0, 2, kChunk},
        {"nodes smaller than a chunk", kChunk, 2, 4096},
    };
    for (const UnsizedCase& c : cases) {
        SCOPED_TRACE(c.name);
        TestCache cache;
        CountingFile& f = m_Files.empty() ? AddFile(1, 2 * kChunk) : *m_Files.front();
        cache.sources = m_Cache.sources;
        cache.m_nChunkSize = c.chunkSize;
        if (c.nodes) {
            ASSERT_TRUE(cache.m_Cache.resize(c.nodes, true, c.nodeSize, 0.5f));
        }
        f.reads = 0;
        MarkLastError();
        std::vector<unsigned char> buf(100);
        EXPECT_EQ(cache.Read(1, 0, 10, buf.data(), 100), 0u);
        EXPECT_EQ(LastError().m_Type, Exception::eFileAccess);
        EXPECT_EQ(f.reads, 0);
    }
}

// A kept chunk answers reads inside it as a lookup would (the bytes at the caller's position
// through location 1's offset, one hit, the chunk made most recent) and no read outside it.
TEST_F(MultiFileReadCacheTest, KeptChunkAnswersInsideItAsALookupWould)
{
    Size(2);
    const unsigned int size = 3 * kChunk + 100;
    AddFile(1, size);
    std::vector<unsigned char> buf(400);
    pz::MultiFileReadCacheWindow window;
    // Location 1 starts at 1,000: caller position p is file position p + 1,000, in chunk 1.
    const unsigned int p = kChunk - 1000 + 10;
    ASSERT_EQ(m_Cache.Read(1, 1, p, buf.data(), 20, window), 20u);
    ASSERT_NE(window.m_pNode, nullptr);
    const unsigned int first = kChunk - 1000, last = 2 * kChunk - 1000 - 1;
    const struct {
        unsigned int position, length;
        bool covered;
    } cases[] = {{first, 1, true}, {last, 1, true}, {first, kChunk, true}, {first - 1, 2, false}, {last, 2, false}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.position);
        EXPECT_EQ(window.Covers(c.position, c.length), c.covered);
    }
    const unsigned int hits = m_Cache.m_nHitCount, loads = m_Cache.m_nLoadCount;
    const unsigned char* bytes = m_Cache.Revisit(window, last);
    ASSERT_NE(bytes, nullptr);
    EXPECT_EQ(bytes[0], PatternByte(last + 1000));
    EXPECT_EQ(m_Cache.m_nHitCount, hits + 1);
    EXPECT_EQ(m_Cache.m_nLoadCount, loads);

    // Chunk 0 comes in after chunk 1; revisiting chunk 1 makes it the most recent, so chunk 2
    // replaces chunk 0.
    EXPECT_EQ(ReadChecked(1, 0, 0, 1), 1u);
    ASSERT_NE(m_Cache.Revisit(window, p), nullptr);
    EXPECT_EQ(ReadChecked(1, 0, 2 * kChunk, 1), 1u);
    EXPECT_NE(m_Cache.Revisit(window, p), nullptr) << "the revisited chunk was replaced";
    const unsigned int before = m_Cache.m_nLoadCount;
    EXPECT_EQ(ReadChecked(1, 0, 0, 1), 1u);
    EXPECT_EQ(m_Cache.m_nLoadCount, before + 1) << "chunk 0 stayed although it was the least recent";

    // The last chunk is cut by the data's end, and a read across chunks keeps the last one.
    ASSERT_EQ(m_Cache.Read(1, 0, 2 * kChunk + 8000, buf.data(), 250, window), 250u);
    EXPECT_TRUE(window.Covers(size - 5, 5));
    EXPECT_FALSE(window.Covers(size - 5, 6));
    EXPECT_FALSE(window.Covers(2 * kChunk + 8000, 10));
    ASSERT_NE(m_Cache.Revisit(window, size - 1), nullptr);
    EXPECT_EQ(*m_Cache.Revisit(window, size - 1), PatternByte(size - 1));
    // A short read keeps nothing.
    EXPECT_EQ(m_Cache.Read(1, 0, size - 5, buf.data(), 10, window), 5u);
    EXPECT_EQ(window.m_pNode, nullptr);
}

// Once the node no longer holds the kept chunk, nothing is answered from it, and nothing counted.
TEST_F(MultiFileReadCacheTest, KeptChunkIsRefusedOnceItsNodeChanges)
{
    const struct {
        const char* name;
        std::function<void(TestCache&)> change;
    } cases[] = {
        {"replaced by two other chunks",
         [](TestCache& cache) {
             unsigned char b = 0;
             cache.Read(1, 0, 0, &b, 1);
             cache.Read(1, 0, 2 * kChunk, &b, 1);
         }},
        {"dropped", [](TestCache& cache) { cache.Invalidate(1, 0, kChunk, kChunk + 1); }},
        {"reloaded into another node",
         [](TestCache& cache) {
             unsigned char b = 0;
             cache.Invalidate(1, 0, kChunk, kChunk + 1);
             cache.Read(1, 0, 0, &b, 1);
             cache.Read(1, 0, kChunk, &b, 1);
         }},
        {"table resized", [](TestCache& cache) { cache.m_Cache.resize(2, true, kChunk, 0.5f); }},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        Size(2);
        if (m_Cache.sources.empty())
            AddFile(1, 3 * kChunk);
        unsigned char b = 0;
        pz::MultiFileReadCacheWindow window;
        ASSERT_EQ(m_Cache.Read(1, 0, kChunk + 5, &b, 1, window), 1u);
        c.change(m_Cache);
        const unsigned int hits = m_Cache.m_nHitCount;
        EXPECT_EQ(m_Cache.Revisit(window, kChunk + 5), nullptr);
        EXPECT_EQ(m_Cache.m_nHitCount, hits);
    }
}

} // namespace

} // namespace MultiFileReadCache_test
} // namespace
