/*
 * Checks the recycling containers: data_cache and data_cachev, which bind keys to a fixed number
 * of chunks, mru_lru_list, a ring of nodes with a candidate for reuse, and chain_cache, a pool
 * with a free chain. In the caches a new key takes the least recently used chunk that can_dismiss
 * releases; a touch makes a chunk recent, and erasing a key puts its chunk next in line. The tests
 * read the members directly, so they pin down the exact order of chunks and nodes as well as the
 * results.
 */
#include <Platform/Containers/chain_cache.h>
#include <Platform/Containers/data_cache.h>
#include <Platform/Containers/data_cachev.h>
#include <Platform/Containers/mru_lru_list.h>
#include "support/PlatformFixture.h"
#include <cstring>
#include <functional>
#include <vector>

namespace {
namespace Cache_test {

namespace {

using qortest::PlatformTest;

// A cache whose can_dismiss is the test's to decide.
struct TestCache : pz::data_cache<int, 1, int32> {
    TestCache(std::size_t n, float lf) : data_cache(n, true, lf) {}
    // While no function is set, can_dismiss allows every chunk to go.
    std::function<bool(const iterator&)> dismiss;
    bool can_dismiss(const iterator& it) override { return dismiss ? dismiss(it) : true; }
};

// Caches key k with value 100 + k; returns the chunk.
TestCache::iterator Put(TestCache& c, int32 k)
{
    // cache returns true for a hit. On a miss it returns false and sets the iterator to the chunk
    // taken, or to null when none could be had. The value is therefore written for new keys alone,
    // and a hit keeps its old one.
    TestCache::iterator it = nullptr;
    if (!c.cache(k, it, true) && it)
        it->m_Value = 100 + k;
    return it;
}

class CacheTest : public PlatformTest {};

TEST_F(CacheTest, SizingByCountGivesPrimeSlotsAndLoadScaledChunks)
{
    // The number of chunks is the slot count times the load factor, rounded down: 23 * 0.5 = 11.5
    // gives 11, and 3 * 0.9 = 2.7 gives 2.
    struct Case {
        std::size_t size;
        float lf;
        std::size_t slots, chunks;
    } cases[] = {{10, 0.5f, 23, 11}, {3, 1.0f, 5, 5}, {1, 0.9f, 3, 2}};
    for (const Case& c : cases) {
        TestCache cache(c.size, c.lf);
        EXPECT_EQ(cache.m_Index.slot_count(), c.slots) << c.size;
        EXPECT_EQ(cache.m_Chunks.size(), c.chunks) << c.size;
        // -1 marks an empty slot, which is why it cannot serve as a key. The caller's load factor
        // has already gone into the chunk count, so the index itself runs with 1.0.
        EXPECT_EQ(cache.m_Index.m_EmptyKey, -1);
        EXPECT_FLOAT_EQ(cache.m_Index.m_LoadFactor, 1.0f);
    }
}

TEST_F(CacheTest, FreshCacheRecyclesChunksLastFirst)
{
    TestCache cache(10, 0.5f);
    const std::size_t m = cache.m_Chunks.size();
    // With 11 chunks, key 0 gets chunk 10 and key 10 gets chunk 0.
    for (std::size_t k = 0; k < m; ++k)
        EXPECT_EQ(Put(cache, static_cast<int32>(k)), &cache.m_Chunks[m - 1 - k]) << k;
}

TEST_F(CacheTest, NewKeyBeyondCapacityRecyclesTheLeastRecentlyUsed)
{
    TestCache cache(10, 0.5f); // 11 chunks
    for (int32 k = 0; k < 11; ++k)
        Put(cache, k);
    // All 11 chunks are taken by keys 0 to 10, so the new key gets the chunk of key 0, the oldest.
    // The index stays at 11 entries, since one key leaves as another enters.
    EXPECT_NE(Put(cache, 11), nullptr);
    EXPECT_EQ(cache.get(0, false), cache.end());
    EXPECT_EQ(cache.get(11, false)->m_Value, 111);
    EXPECT_EQ(cache.get(1, false)->m_Value, 101);
    EXPECT_EQ(cache.m_Index.size(), 11u);
}

TEST_F(CacheTest, TouchDecidesTheRecyclingOrder)
{
    TestCache cache(10, 0.5f);
    for (int32 k = 0; k < 11; ++k)
        Put(cache, k);
    // Without the touch, 0 stays the oldest; with it, 1 becomes the oldest.
    cache.get(0, false);
    TestCache::iterator it = nullptr;
    // Passing false looks the key up without making it recent. Keys 0 and 1 both stay the oldest,
    // and the next two new keys take their chunks in that order.
    EXPECT_TRUE(cache.cache(1, it, false));
    Put(cache, 20);
    EXPECT_EQ(cache.get(0, false), cache.end());
    // This lookup does touch. Key 2 moves away from the old end, so after key 1 the next to go is
    // 3.
    EXPECT_NE(cache.get(2, true), cache.end());
    Put(cache, 21); // recycles 1
    EXPECT_EQ(cache.get(1, false), cache.end());
    Put(cache, 22); // recycles 3: 2 was touched
    EXPECT_NE(cache.get(2, false), cache.end());
    EXPECT_EQ(cache.get(3, false), cache.end());
}

TEST_F(CacheTest, ErasedKeyIsRecycledNextAndReportsItsValue)
{
    TestCache cache(10, 0.5f);
    for (int32 k = 0; k < 11; ++k)
        Put(cache, k);
    for (int32 erased : {5, 10 /* the head */}) {
        TestCache::iterator chunk = cache.get(erased, false);
        int* value = nullptr;
        cache.erase(erased, value);
        // The pointer leads into the chunk itself, so the value can still be read after the erase,
        // as long as the chunk has not been taken for another key.
        EXPECT_EQ(value, &chunk->m_Value);
        EXPECT_EQ(chunk->m_Slot, -1);
        EXPECT_EQ(cache.get(erased, false), cache.end());
        // The erased chunk goes ahead of the least recently used one, so no live key is lost while
        // an unbound chunk is at hand.
        EXPECT_EQ(Put(cache, 50 + erased), chunk);
        EXPECT_NE(cache.get(0, false), cache.end()); // the oldest survived
    }
    // Starting from a non-null pointer shows that erase sets it to null for an unknown key, rather
    // than leaving it as it was.
    int* value = reinterpret_cast<int*>(1);
    cache.erase(999, value);
    EXPECT_EQ(value, nullptr);
}

TEST_F(CacheTest, RefusingEveryChunkLeavesTheIndexClean)
{
    TestCache cache(10, 0.5f);
    for (int32 k = 0; k < 11; ++k)
        Put(cache, k);
    int asked = 0;
    cache.dismiss = [&](const TestCache::iterator&) { ++asked; return false; };
    TestCache::iterator it = reinterpret_cast<TestCache::iterator>(1);
    EXPECT_FALSE(cache.cache(42, it, true));
    EXPECT_EQ(it, nullptr);
    // The search goes once around the ring, asks about each of the 11 chunks once and then gives
    // up.
    EXPECT_EQ(asked, 11);
    // Key 42 must leave no entry behind, since an entry without a chunk would look like a hit on
    // the next call.
    EXPECT_EQ(cache.m_Index.size(), 11u);
    EXPECT_EQ(cache.get(42, false), cache.end());
    for (int32 k = 0; k < 11; ++k)
        EXPECT_EQ(cache.get(k, false)->m_Value, 100 + k);
    // A refused candidate is skipped for the next one allowed.
    cache.dismiss = [](const TestCache::iterator& c) { return c->m_Value != 100; };
    // Key 0 holds the value 100 and is refused, so the next oldest chunk, that of key 1, is taken
    // and key 0 survives.
    EXPECT_NE(Put(cache, 42), nullptr);
    EXPECT_NE(cache.get(0, false), cache.end());
    EXPECT_EQ(cache.get(1, false), cache.end());
}

TEST_F(CacheTest, MarkerKeyAndEmptyCacheCacheNothing)
{
    TestCache cache(10, 0.5f);
    TestCache::iterator it = reinterpret_cast<TestCache::iterator>(1);
    // -1 is the mark of an empty slot. It is turned away on caching and lookup alike, and the
    // iterator is set to null.
    EXPECT_FALSE(cache.cache(-1, it, true));
    EXPECT_EQ(it, nullptr);
    EXPECT_EQ(cache.get(-1, true), cache.end());
    EXPECT_TRUE(cache.resize(0, true, 0.5f, false));
    EXPECT_FALSE(cache.cache(3, it, true));
    EXPECT_EQ(it, nullptr);
    EXPECT_EQ(cache.get(3, true), cache.end());
}

TEST_F(CacheTest, ClearUnbindsAllAndResetZeroesValues)
{
    TestCache cache(10, 0.5f);
    for (int32 k = 0; k < 5; ++k)
        Put(cache, k);
    cache.clear();
    EXPECT_EQ(cache.m_Index.size(), 0u);
    for (int32 k = 0; k < 5; ++k)
        EXPECT_EQ(cache.get(k, false), cache.end());
    // clear only unbinds the keys. The zero values are checked after this resize, whose last
    // argument asks for them.
    ASSERT_TRUE(cache.resize(10, true, 0.5f, true));
    for (auto& c : cache.m_Chunks)
        EXPECT_EQ(c.m_Value, 0);
}

struct BlockCache : pz::data_cachev<> {
    // Bit 1 of the flags pins a chunk: while it is set, the chunk is passed over in the search for
    // one to reuse.
    bool can_dismiss(const iterator& it) override { return (it->m_Flags & 2) == 0; }
};

TEST_F(CacheTest, ByteEntryCacheStridesAndKeepsFlaggedBlocks)
{
    // The stride is the payload plus the chunk's own header, rounded up so that headers in the
    // byte array stay aligned. Both results are multiples of 8.
    EXPECT_EQ(BlockCache::stride_for(8192), 8216u);
    EXPECT_EQ(BlockCache::stride_for(1), 24u);
    BlockCache cache;
    ASSERT_TRUE(cache.resize(100, true, 8192, 0.5f));
    // 211 slots at 0.5 give 105.5, so 105 chunks. The first one taken is the last in the array,
    // number 104.
    EXPECT_EQ(cache.m_Index.slot_count(), 211u);
    EXPECT_EQ(cache.chunk_count(), 105u);
    EXPECT_EQ(cache.m_Chunks.size(), 105u * 8216u);

    BlockCache::iterator it = nullptr;
    EXPECT_FALSE(cache.cache(7, it, true));
    ASSERT_EQ(reinterpret_cast<unsigned char*>(it), cache.m_Chunks.data() + 104 * 8216);
    std::fill(it->data(), it->data() + 8192, 0xAB);
    it->m_Flags = 2;
    // 200 new keys pass through the 104 other chunks, so each of those is reused while the pinned
    // one is skipped.
    for (int32 k = 100; k < 300; ++k)
        ASSERT_FALSE(cache.cache(k, it, true));
    BlockCache::iterator kept = cache.get(7, false);
    ASSERT_NE(kept, cache.end());
    EXPECT_EQ(kept->data()[8191], 0xAB);
    EXPECT_TRUE(cache.resize(0, true, 1, 0.8f));
    EXPECT_EQ(cache.get(7, false), cache.end());
}

// A grown cache puts its chunks into the ring only as they are first taken, yet hands them out in
// the order a ring of every chunk would: under the same mixed run of new keys, hits, erasures and
// refused victims, a cache linked lazily and one relinked whole take the same chunk for every key.
TEST_F(CacheTest, ByteEntryCacheTakesChunksInTheOrderOfAWholeRing)
{
    // One, two and three are the sizes where ring links coincide and mistakes in lazy linking
    // would show. Forty gives a longer ring.
    for (const std::size_t count : {1u, 2u, 3u, 40u}) {
        SCOPED_TRACE(count);
        BlockCache lazy, whole;
        ASSERT_TRUE(lazy.resize(count, true, 64, 0.5f));
        ASSERT_TRUE(whole.resize(count, true, 64, 0.5f));
        const std::size_t m = whole.chunk_count();
        // The lazy cache's chunks outside its ring hold whatever the heap left there; the whole
        // ring's are all cleared, as a resize that links every chunk does.
        std::memset(lazy.m_Chunks.data() + lazy.m_Stride, 0xBE, m > 2 ? (m - 2) * lazy.m_Stride : 0);
        // Links all chunks at once, clears their flags and sets m_Fresh to 0, so this cache has
        // nothing left to add later. The filler 0xBE in the lazy cache has bit 1 set, so a chunk
        // that joined without its flags being cleared would count as pinned.
        whole.m_Head = BlockCache::_ring::link_fresh(reinterpret_cast<BlockCache::iterator>(whole.m_Chunks.data()), m,
                                                     whole.m_Stride);
        for (std::size_t k = 0; k < m; ++k)
            reinterpret_cast<BlockCache::iterator>(whole.m_Chunks.data() + k * whole.m_Stride)->m_Flags = 0;
        whole.m_Fresh = 0;
        // The caches have separate memory, so chunks are compared by their number in the array.
        // Null becomes -1, which lets the two also agree on finding no chunk.
        const auto index = [](BlockCache& c, BlockCache::iterator it) {
            return it ? long((reinterpret_cast<unsigned char*>(it) - c.m_Chunks.data()) / c.m_Stride) : -1L;
        };
        uint32 seed = 7;
        for (int step = 0; step < 600; ++step) {
            seed = seed * 1103515245u + 12345u;
            // The key range is about three times the number of chunks, so the run mixes hits,
            // misses and reuse. Key and operation come from different bits of the same seed.
            const int32 key = int32((seed >> 16) % (3 * m + 2));
            const uint32 op = (seed >> 8) % 8;
            BlockCache::iterator a = nullptr, b = nullptr;
            // One step in eight or so looks a key up without touching it and erases it if present.
            // It must be found in the same chunk in both caches, or in neither.
            if (op == 0) {
                BlockCache::iterator x = lazy.get(key, false), y = whole.get(key, false);
                ASSERT_EQ(index(lazy, x), index(whole, y)) << step;
                if (x) {
                    lazy.erase(x);
                    whole.erase(y);
                }
                continue;
            }
            const bool touch = op != 1;
            const bool hitA = lazy.cache(key, a, touch), hitB = whole.cache(key, b, touch);
            ASSERT_EQ(hitA, hitB) << step;
            ASSERT_EQ(index(lazy, a), index(whole, b)) << step << " key " << key;
            // Some chunks refuse to go, as pinned reads do.
            if (a && !hitA && op == 2) {
                // Both caches get the same flag at the same step. If only one did, their next
                // victims could differ for a reason that has nothing to do with linking.
                a->m_Flags = 2;
                b->m_Flags = 2;
            }
            if (a && !hitA && op == 3) {
                a->m_Flags = 0;
                b->m_Flags = 0;
            }
        }
        lazy.clear();
        EXPECT_EQ(lazy.m_Index.size(), 0u);
    }
}

// A list whose hook refuses the nodes the test marks, counting the ones it asks about.
struct TestList : pz::mru_lru_list<int> {
    std::vector<int*> refused;
    int asked = 0;
    int cleared = 0;
    // Counts the question before it answers, so refused nodes are included in asked.
    bool free_node(int* n) override
    {
        ++asked;
        return std::find(refused.begin(), refused.end(), n) == refused.end();
    }
    void clear_node(int*) override { ++cleared; }
    // Emptied here because the override of clear_node is still in force. Once the base destructor
    // runs, virtual calls no longer reach this class.
    ~TestList() override { resize(0, true); }
};

TEST_F(CacheTest, LruListRingAndCandidateRule)
{
    TestList list;
    EXPECT_EQ(list.anchor(), nullptr);
    ASSERT_TRUE(list.resize(4, true));
    // The ring has one node more than requested, since the anchor is a node of its own.
    ASSERT_EQ(list.node_count(), 5u);
    // Forward from the anchor (node 0): the newest appended first.
    auto* a = list.m_Anchor;
    std::vector<std::size_t> order;
    // Walks forward until the anchor comes round again and turns node addresses into positions in
    // the array.
    for (auto* n = a->m_Fwd; n != a; n = n->m_Fwd)
        order.push_back(static_cast<std::size_t>(std::find_if(list.m_Nodes.begin(), list.m_Nodes.end(), [&](auto& x) { return &x == n; }) - list.m_Nodes.begin()));
    EXPECT_EQ(order, (std::vector<std::size_t>{4, 3, 2, 1}));
    // The candidate is two steps on: node 3, never the anchor's neighbour 4.
    EXPECT_EQ(list.free_lru(), &list.m_Nodes[3].m_Data);
    list.refused = {&list.m_Nodes[3].m_Data, &list.m_Nodes[2].m_Data};
    // With 3 and 2 refused, the search goes on forward and ends at node 1.
    EXPECT_EQ(list.free_lru(), &list.m_Nodes[1].m_Data);
    // set_lru makes a node the candidate, the anchor included.
    list.refused.clear();
    list.set_lru(&list.m_Nodes[1].m_Data);
    EXPECT_EQ(list.free_lru(), &list.m_Nodes[1].m_Data);
    list.set_lru(&list.m_Nodes[0].m_Data);
    EXPECT_EQ(list.free_lru(), &list.m_Nodes[0].m_Data);
    // Node 1 used to stand behind the anchor. Once set_lru had moved it, node 2 took that place,
    // so node 2 becomes the anchor when node 0 is made the candidate.
    EXPECT_EQ(list.anchor(), &list.m_Nodes[2].m_Data); // the old anchor's backward neighbour
}

TEST_F(CacheTest, LruListRefusingAllGrowsByTheStep)
{
    TestList list;
    ASSERT_TRUE(list.resize(4, true));
    for (auto& n : list.m_Nodes)
        list.refused.push_back(&n.m_Data);
    list.asked = 0;
    int* got = list.free_lru();
    // The candidate, then 2, 1 and the anchor: the walk stops at the anchor's neighbour.
    EXPECT_EQ(list.asked, 4);
    // Refusal by all leads to growth by ten nodes, from 5 to 15, instead of a null result.
    EXPECT_EQ(list.node_count(), 15u);
    ASSERT_NE(got, nullptr);
    EXPECT_TRUE(std::find(list.refused.begin(), list.refused.end(), got) == list.refused.end());
    // The new nodes 5 to 14 follow the anchor with the newest first, so 14 is its neighbour and
    // 13, two steps on, is the candidate.
    EXPECT_EQ(got, &list.m_Nodes[13].m_Data);
    ASSERT_TRUE(list.resize(0, true));
    EXPECT_EQ(list.cleared, 15);
    EXPECT_EQ(list.node_count(), 0u);
    EXPECT_EQ(list.anchor(), nullptr);
}

TEST_F(CacheTest, ChainCacheGrowsByAtLeastTheStepOntoTheFreeChain)
{
    struct Case {
        // The larger of the two numbers is added: a step of 8 with 3 asked adds 8, while a step of
        // 2 with 5 asked adds 5.
        std::size_t minStep, asked, added;
    } cases[] = {{1, 1, 1}, {8, 3, 8}, {2, 5, 5}};
    for (const Case& c : cases) {
        pz::chain_cache<int> pool(c.minStep);
        // Growing twice also tests the chain across a second growth of the node storage: its links
        // must lead to the nodes where they are now.
        ASSERT_TRUE(pool.increase(c.asked));
        ASSERT_TRUE(pool.increase(c.asked));
        EXPECT_EQ(pool.m_Total, 2 * c.added);
        EXPECT_EQ(pool.m_FreeCount, 2 * c.added);
        // The free chain runs from the last node added back to the first.
        std::size_t k = pool.m_Nodes.size();
        for (auto* n = pool.m_FreeHead; n; n = n->m_FreeNext)
            EXPECT_EQ(n, &pool.m_Nodes[--k]);
        // Reaching 0 shows that the chain visited all nodes, with none missing or repeated.
        EXPECT_EQ(k, 0u);
        auto* n = pool.take();
        EXPECT_EQ(pool.m_FreeCount, 2 * c.added - 1);
        pool.give_back(n);
        // A returned node goes to the head of the chain, so it is the next to be handed out.
        EXPECT_EQ(pool.m_FreeHead, n);
    }
}

TEST_F(CacheTest, ChainCacheReportsFailedGrowth)
{
    pz::chain_cache<int> pool(4);
    {
        qortest::ScopedHeapFaults faults(qortest::ScopedHeapFaults::AtLeast(1));
        EXPECT_FALSE(pool.increase(100));
    }
    // The failure must not stay marked in the storage, since the same pool has to grow normally
    // once memory is available again.
    EXPECT_FALSE(pool.m_Nodes.is_alloc_failed());
    EXPECT_EQ(pool.m_Total, 0u);
    EXPECT_TRUE(pool.increase(100));
}

} // namespace

} // namespace Cache_test
} // namespace
