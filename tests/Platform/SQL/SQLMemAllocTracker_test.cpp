#include <Platform/SQL/SQLLib.h>
#include <Platform/SQL/SQLMemAllocTracker.h>

#include "support/PlatformFixture.h"
#include <cstring>
#include <gtest/gtest.h>
#include <sqlite3.h>
#include <vector>

namespace {
namespace SQLMemAllocTracker_test {

namespace {

using pz::_SqlAlloc;

// The platform starts SQLite with the pool before SQLite has allocated anything.
class SqlAllocTracker : public qortest::PlatformTest {
protected:
    void SetUp() override
    {
        PlatformTest::SetUp();
        ASSERT_TRUE(_SqlAlloc.IsInstalled());
        ASSERT_TRUE(_SqlAlloc.IsPoolMode());
    }
};

TEST_F(SqlAllocTracker, SizeClassesAndReuse)
{
    struct Case {
        int size;
        long block; // bytes the free list gains when it is released; 0: back to the C heap
    } cases[] = {{1, 32}, {24, 32}, {25, 64}, {56, 64}, {57, 96}, {4088, 4096}, {4089, 0}, {100000, 0}};
    for (const Case& c : cases) {
        void* p = _SqlAlloc.Malloc(c.size);
        ASSERT_NE(p, nullptr) << c.size;
        EXPECT_EQ(reinterpret_cast<uintptr_t>(p) % 8, 0u);
        EXPECT_EQ(_SqlAlloc.Size(p), c.size) << "the size asked for, not the block's";
        std::memset(p, 0xA5, static_cast<size_t>(c.size)); // the whole request is usable
        const int64_t before = _SqlAlloc.GetCachedBytes();
        _SqlAlloc.Free(p);
        EXPECT_EQ(_SqlAlloc.GetCachedBytes() - before, c.block) << c.size;
        if (c.block) {
            // The next request of the class takes the block just released.
            void* q = _SqlAlloc.Malloc(c.size);
            EXPECT_EQ(q, p) << c.size;
            EXPECT_EQ(_SqlAlloc.GetCachedBytes(), before);
            _SqlAlloc.Free(q);
        }
    }
}

TEST_F(SqlAllocTracker, CacheKeepsAboutFiveMegabytes)
{
    _SqlAlloc.ReleaseCache();
    std::vector<void*> blocks;
    for (int i = 0; i < 1400; ++i) // 1400 blocks of 4096 bytes: more than the cache keeps
        blocks.push_back(_SqlAlloc.Malloc(4088));
    int64_t last = _SqlAlloc.GetCachedBytes();
    int grew = 0;
    for (void* p : blocks) {
        const bool over = last > pz::SQLMemAllocTracker::kMaxCachedBytes;
        _SqlAlloc.Free(p);
        const int64_t now = _SqlAlloc.GetCachedBytes();
        EXPECT_EQ(now - last, over ? 0 : 4096) << "cached " << last;
        grew += now != last;
        last = now;
    }
    EXPECT_EQ(grew, 1280); // 1280 blocks make 5,242,880, the first total above 5,242,879
    EXPECT_EQ(last, 1280 * 4096);
    _SqlAlloc.ReleaseCache();
    EXPECT_EQ(_SqlAlloc.GetCachedBytes(), 0);
}

TEST_F(SqlAllocTracker, ReallocKeepsTheCommonPrefix)
{
    unsigned char* p = static_cast<unsigned char*>(_SqlAlloc.Malloc(100));
    ASSERT_NE(p, nullptr);
    for (int i = 0; i < 100; ++i)
        p[i] = static_cast<unsigned char>(i);
    unsigned char* small = static_cast<unsigned char*>(_SqlAlloc.Realloc(p, 10));
    ASSERT_NE(small, nullptr);
    EXPECT_EQ(_SqlAlloc.Size(small), 10);
    unsigned char* big = static_cast<unsigned char*>(_SqlAlloc.Realloc(small, 5000));
    ASSERT_NE(big, nullptr);
    EXPECT_EQ(_SqlAlloc.Size(big), 5000);
    for (int i = 0; i < 10; ++i)
        EXPECT_EQ(big[i], i);
    _SqlAlloc.Free(big);
}

// SQLite's own count of its memory and the platform's total move together.
TEST_F(SqlAllocTracker, PlatformTotalFollowsSQLite)
{
    const long mem0 = Mem()->GetCurrentAllocSize();
    const sqlite3_int64 lite0 = sqlite3_memory_used();
    sqlite3* db = nullptr;
    ASSERT_EQ(sqlite3_open(":memory:", &db), SQLITE_OK);
    ASSERT_EQ(sqlite3_exec(db, "CREATE TABLE t(a); INSERT INTO t VALUES(zeroblob(20000));", nullptr, nullptr, nullptr),
              SQLITE_OK);
    const sqlite3_int64 used = sqlite3_memory_used() - lite0;
    EXPECT_GT(used, 20000);
    EXPECT_EQ(Mem()->GetCurrentAllocSize() - mem0, used);
    sqlite3_close(db);
    EXPECT_EQ(Mem()->GetCurrentAllocSize() - mem0, sqlite3_memory_used() - lite0);
}

// Blocks of the two modes are not interchangeable: the mode holds while any block is out, and a
// tracker SQLite refused never pools.
TEST_F(SqlAllocTracker, PoolModeChangesOnlyWhenItIsSafe)
{
    void* p = _SqlAlloc.Malloc(40);
    ASSERT_GT(_SqlAlloc.GetBlocksOut(), 0u);
    EXPECT_FALSE(_SqlAlloc.SetPoolMode(false));
    EXPECT_TRUE(pz::SQLInitLib(false)) << "SQLite itself still starts";
    EXPECT_TRUE(_SqlAlloc.IsPoolMode());
    EXPECT_EQ(_SqlAlloc.Size(p), 40);
    _SqlAlloc.Free(p);

    pz::SQLMemAllocTracker refused; // SQLite is running: sqlite3_config says no
    EXPECT_FALSE(refused.Install());
    EXPECT_FALSE(refused.IsInstalled());
    EXPECT_FALSE(refused.SetPoolMode(true));
    EXPECT_FALSE(refused.IsPoolMode());
    EXPECT_NE(sqlite3_config(SQLITE_CONFIG_MALLOC, nullptr), SQLITE_OK);
}

} // namespace

namespace {

// The C heap refusing: the request fails, the flag says so, and a block being resized stays as
// it was; a block the free lists hold is still handed out.
TEST_F(SqlAllocTracker, RefusedHeapLeavesBlocksIntact)
{
    char* p = static_cast<char*>(_SqlAlloc.Malloc(100));
    void* cached = _SqlAlloc.Malloc(24);
    ASSERT_TRUE(p && cached);
    std::memcpy(p, "kept", 5);
    _SqlAlloc.Free(cached);
    {
        qortest::ScopedHeapFaults faults(qortest::ScopedHeapFaults::AtLeast(1));
        EXPECT_EQ(_SqlAlloc.Malloc(5000), nullptr);
        EXPECT_TRUE(_SqlAlloc.IsAllocFailed());
        EXPECT_EQ(_SqlAlloc.Realloc(p, 3000), nullptr);
        EXPECT_EQ(_SqlAlloc.Size(p), 100);
        EXPECT_STREQ(p, "kept");
        EXPECT_EQ(_SqlAlloc.Malloc(20), cached) << "served from the free list";
        EXPECT_GE(faults.Refused(), 2u);
    }
    _SqlAlloc.Free(cached);
    char* q = static_cast<char*>(_SqlAlloc.Realloc(p, 3000));
    ASSERT_NE(q, nullptr);
    EXPECT_FALSE(_SqlAlloc.IsAllocFailed());
    EXPECT_STREQ(q, "kept");
    _SqlAlloc.Free(q);
}

} // namespace

} // namespace SQLMemAllocTracker_test
} // namespace
