// The search's cache of decoded routing records: a kept record comes back as it was read, in
// every used field, into a record with its own sample buffer, and its head read in place matches
// it for as long as the cache is not cleared; a full cache keeps what it has.
#include <Routing/Dijkstra/RutLinkRecordCache.h>
#include <Routing/Dijkstra/RutHashTable.h>

#include "support/PlatformFixture.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <memory>
#include <random>
#include <utility>
#include <vector>

namespace {
namespace RutLinkRecordCache_test {

using DBReader::TLinkRoutingData;

class RutLinkRecordCacheTest : public qortest::PlatformTest {
protected:
    void SetUp() override
    {
        PlatformTest::SetUp();
        m_cache.reset(new CRutLinkRecordCache());
    }
    void TearDown() override
    {
        m_cache.reset();
        PlatformTest::TearDown();
    }
    // A record with every kind of array in use, its values derived from seed.
    static std::unique_ptr<TLinkRoutingData> Record(uint32 seed, uint32 connections, int16 cdms, uint8 speeds,
                                                    float* samples, uint16 sampleCount)
    {
        std::unique_ptr<TLinkRoutingData> r(new TLinkRoutingData());
        std::memset(static_cast<void*>(r.get()), 0, sizeof(TLinkRoutingData));
        r->ullLinkId = 0x500000000ull + seed;
        r->ptStart = pz::Vec2<int>(int(seed), -int(seed));
        r->ptEnd = pz::Vec2<int>(int(seed) * 3, 7);
        r->unLength = 100 + seed;
        r->nbConnStartCount = uint8(connections / 2);
        r->nbConnEndCount = uint8(connections - connections / 2);
        for (uint32 i = 0; i < connections; ++i)
            r->arrConnections[i] = DBReader::TLinkConnectedLinks{seed * 10 + i, 5, uint8(i), uint8(2 * i)};
        r->nCdmCount = cdms;
        for (int16 i = 0; i < cdms; ++i) {
            r->arrCdm[i].unRef1 = seed + uint32(i);
            r->arrCdm[i].unFlags = uint16(0x40 + i);
            r->arrCdm[i].nbDateTimeCount = 2;
            r->arrCdm[i].arrDateTime[1].unTimeEnd = uint16(600 + i);
        }
        r->nbCondSpeedCount = speeds;
        for (uint8 i = 0; i < speeds; ++i)
            r->arrCondSpeeds[i].nbSpeed = uint8(30 + i);
        r->unAttributes = 0x200 | seed;
        r->nbRoadClass = uint8(seed % 5);
        r->nbSpeed = 50;
        r->unTerrainValue4 = seed * 7;
        r->pElvSamples = samples;
        r->unElvSampleCount = sampleCount;
        for (uint16 i = 0; i < sampleCount; ++i)
            samples[i] = float(seed) + 0.25f * i;
        return r;
    }
    static void ExpectSame(const TLinkRoutingData& got, const TLinkRoutingData& want)
    {
        EXPECT_EQ(got.ullLinkId, want.ullLinkId);
        EXPECT_EQ(got.ptStart, want.ptStart);
        EXPECT_EQ(got.ptEnd, want.ptEnd);
        EXPECT_EQ(got.unLength, want.unLength);
        EXPECT_EQ(got.unAttributes, want.unAttributes);
        EXPECT_EQ(got.nbRoadClass, want.nbRoadClass);
        EXPECT_EQ(got.unTerrainValue4, want.unTerrainValue4);
        ASSERT_EQ(got.nbConnStartCount, want.nbConnStartCount);
        ASSERT_EQ(got.nbConnEndCount, want.nbConnEndCount);
        for (uint32 i = 0; i < uint32(want.nbConnStartCount) + want.nbConnEndCount; ++i)
            EXPECT_EQ(0, std::memcmp(&got.arrConnections[i], &want.arrConnections[i], sizeof(want.arrConnections[i])))
                << "connection " << i;
        ASSERT_EQ(got.nCdmCount, want.nCdmCount);
        for (int i = 0; i < want.nCdmCount; ++i)
            EXPECT_EQ(0, std::memcmp(&got.arrCdm[i], &want.arrCdm[i], sizeof(want.arrCdm[i]))) << "restriction " << i;
        ASSERT_EQ(got.nbCondSpeedCount, want.nbCondSpeedCount);
        for (int i = 0; i < want.nbCondSpeedCount; ++i)
            EXPECT_EQ(got.arrCondSpeeds[i].nbSpeed, want.arrCondSpeeds[i].nbSpeed);
        ASSERT_EQ(got.unElvSampleCount, want.unElvSampleCount);
        for (uint16 i = 0; i < want.unElvSampleCount; ++i)
            EXPECT_EQ(got.pElvSamples[i], want.pElvSamples[i]);
    }

    static void ExpectSameHead(const CRutLinkRecordCache::THead& head, const TLinkRoutingData& want)
    {
        EXPECT_EQ(head.linkId, want.ullLinkId);
        EXPECT_EQ(head.roadClass, want.nbRoadClass);
        ASSERT_EQ(head.startCount, want.nbConnStartCount);
        ASSERT_EQ(head.endCount, want.nbConnEndCount);
        for (uint32 i = 0; i < uint32(want.nbConnStartCount) + want.nbConnEndCount; ++i) {
            SCOPED_TRACE(i);
            const DBReader::TLinkConnectedLinks &got = head.connections[i], &w = want.arrConnections[i];
            EXPECT_EQ(got.unOffset, w.unOffset);
            EXPECT_EQ(got.unTileId, w.unTileId);
            EXPECT_EQ(got.nbRoadClass, w.nbRoadClass);
            EXPECT_EQ(got.nbTurnCost, w.nbTurnCost);
        }
    }

    std::unique_ptr<CRutLinkRecordCache> m_cache;
};

TEST_F(RutLinkRecordCacheTest, AKeptRecordComesBackWholeIntoItsOwnSampleBuffer)
{
    struct Case {
        const char* name;
        uint32 connections;
        int16 cdms;
        uint8 speeds;
        uint16 samples;
    };
    const Case cases[] = {
        {"bare", 0, 0, 0, 0},
        {"a grid crossing", 6, 0, 0, 0},
        {"every array, full", DBReader::kLinkMaxConnections, int16(DBReader::kLinkMaxCdm),
         uint8(DBReader::kLinkMaxCondSpeeds), 40},
        {"some of each", 3, 2, 4, 5},
        {"ten connections, the most one fixed move copies", 10, 0, 0, 0},
        {"eleven connections, one past it", 11, 1, 1, 1},
    };
    std::vector<float> written(64), buffer(64, -1.0f);
    for (uint32 k = 0; k < sizeof(cases) / sizeof(cases[0]); ++k) {
        const Case& c = cases[k];
        SCOPED_TRACE(c.name);
        std::unique_ptr<TLinkRoutingData> read = Record(k + 1, c.connections, c.cdms, c.speeds, written.data(), c.samples);
        m_cache->Put(read->ullLinkId, *read);
        // Whatever another link left in the record to be written is overwritten or out of use.
        std::unique_ptr<TLinkRoutingData> out = Record(99, 9, 3, 2, buffer.data(), 7);
        ASSERT_TRUE(m_cache->Get(read->ullLinkId, *out));
        EXPECT_EQ(out->pElvSamples, buffer.data());
        ExpectSame(*out, *read);
        // The head read in place holds what the whole record does, and copies out the same.
        CRutLinkRecordCache::THead head;
        ASSERT_TRUE(m_cache->Find(read->ullLinkId, head));
        ASSERT_NE(head.kept, nullptr);
        ExpectSameHead(head, *read);
        std::unique_ptr<TLinkRoutingData> copied = Record(98, 9, 3, 2, buffer.data(), 7);
        CRutLinkRecordCache::CopyOut(head, *copied);
        ExpectSame(*copied, *read);
    }
    EXPECT_EQ(m_cache->Size(), 6u);
    std::unique_ptr<TLinkRoutingData> out = Record(99, 0, 0, 0, buffer.data(), 0);
    EXPECT_FALSE(m_cache->Get(0x5000000FFull, *out));
    CRutLinkRecordCache::THead none;
    EXPECT_FALSE(m_cache->Find(0x5000000FFull, none));
    // A second read of a kept link changes nothing.
    std::unique_ptr<TLinkRoutingData> other = Record(50, 2, 0, 0, written.data(), 0);
    other->ullLinkId = 0x500000001ull;
    m_cache->Put(other->ullLinkId, *other);
    ASSERT_TRUE(m_cache->Get(0x500000001ull, *out));
    EXPECT_EQ(out->unLength, 101u);
    m_cache->Clear();
    EXPECT_EQ(m_cache->Size(), 0u);
    EXPECT_FALSE(m_cache->Get(0x500000001ull, *out));
}

TEST_F(RutLinkRecordCacheTest, ManyRecordsStayFindableAndAFullCacheKeepsWhatItHas)
{
    std::vector<float> samples(1);
    std::unique_ptr<TLinkRoutingData> out = Record(0, 0, 0, 0, samples.data(), 0);
    // Ids a tile apart and neighbours in one tile, past several growths of the table.
    std::vector<uint64> ids;
    for (uint32 i = 0; i < CRutLinkRecordCache::kMaxRecords + 10; ++i)
        ids.push_back((uint64(i % 7) << 32) | (i * 2));
    CRutLinkRecordCache::THead firstHead{};
    for (uint32 i = 0; i < ids.size(); ++i) {
        std::unique_ptr<TLinkRoutingData> r = Record(i, 4, 0, 0, samples.data(), 0);
        m_cache->Put(ids[i], *r);
        if (i == 0) {
            ASSERT_TRUE(m_cache->Find(ids[0], firstHead));
        }
    }
    EXPECT_EQ(m_cache->Size(), CRutLinkRecordCache::kMaxRecords);
    // A head read in place stays good while the cache grows and its table is rebuilt.
    std::unique_ptr<TLinkRoutingData> firstRead = Record(0, 4, 0, 0, samples.data(), 0);
    ExpectSameHead(firstHead, *firstRead);
    for (uint32 i = 0; i < ids.size(); i += 97) {
        SCOPED_TRACE(i);
        const bool kept = i < CRutLinkRecordCache::kMaxRecords;
        ASSERT_EQ(m_cache->Get(ids[i], *out), kept);
        if (kept) {
            EXPECT_EQ(out->unLength, 100 + i);
            EXPECT_EQ(out->arrConnections[3].unOffset, i * 10 + 3);
        }
    }
    // Every record of the first blocks, the last of each among them: the copy out of a short
    // record reads past it, never past its block.
    m_cache->Clear();
    std::unique_ptr<TLinkRoutingData> bare = Record(3, 0, 0, 0, samples.data(), 0);
    for (uint32 i = 0; i < 10000; ++i) {
        bare->unLength = i;
        m_cache->Put(i, *bare);
    }
    for (uint32 i = 0; i < 10000; ++i) {
        ASSERT_TRUE(m_cache->Get(i, *out)) << i;
        ASSERT_EQ(out->unLength, i);
    }
    // Refused memory: the cache stops growing, what it keeps is still good.
    m_cache.reset(new CRutLinkRecordCache());
    std::unique_ptr<TLinkRoutingData> first = Record(1, 4, 0, 0, samples.data(), 0);
    m_cache->Put(1, *first);
    std::unique_ptr<TLinkRoutingData> more = Record(2, 4, 0, 0, samples.data(), 0);
    {
        qortest::ScopedHeapFaults faults(qortest::ScopedHeapFaults::AtLeast(1));
        for (uint32 i = 2; i < 20000; ++i)
            m_cache->Put(i, *more);
    }
    EXPECT_LT(m_cache->Size(), 20000u);
    ASSERT_TRUE(m_cache->Get(1, *out));
    ExpectSame(*out, *first);
}

// The memory of a finished search's cache, left while a keeper lives, serves the next search's
// cache without a heap request and holds none of the first search's records; without a keeper,
// and once the last keeper is gone, a finished cache's memory goes back to the heap.
TEST_F(RutLinkRecordCacheTest, AFinishedSearchsMemoryServesTheNextSearchEmpty)
{
    std::vector<float> samples(1);
    std::unique_ptr<TLinkRoutingData> out = Record(0, 0, 0, 0, samples.data(), 0);
    // Enough records for several blocks and a grown slot table.
    constexpr uint32 kRecords = 9000;
    const auto search = [&](CRutLinkRecordCache& cache, uint32 seed) {
        cache.Clear();
        for (uint32 i = 0; i < kRecords; ++i) {
            std::unique_ptr<TLinkRoutingData> r = Record(seed + i, 9, 0, 0, samples.data(), 0);
            cache.Put(i, *r);
        }
    };
    const auto requestsOfASearch = [&](uint32 seed) {
        m_cache.reset(new CRutLinkRecordCache());
        qortest::ScopedHeapFaults counting(qortest::ScopedHeapFaults::CountOnly());
        m_cache->Clear();
        // Nothing of the search before.
        EXPECT_FALSE(m_cache->Get(0, *out));
        search(*m_cache, seed);
        const uint64 requests = counting.Requests();
        EXPECT_EQ(m_cache->Size(), kRecords);
        for (uint32 i = 0; i < kRecords; i += 131) {
            EXPECT_TRUE(m_cache->Get(i, *out));
            EXPECT_EQ(out->unLength, 100 + seed + i);
            EXPECT_EQ(out->arrConnections[8].unOffset, (seed + i) * 10 + 8);
        }
        m_cache->Release();
        return requests;
    };
    {
        const CRutKeptTables keep;
        EXPECT_GT(requestsOfASearch(1), 0u);
        EXPECT_EQ(requestsOfASearch(50000), 0u);
        EXPECT_EQ(requestsOfASearch(7), 0u);
    }
    EXPECT_GT(requestsOfASearch(3), 0u);
    EXPECT_GT(requestsOfASearch(4), 0u);
}

// Ids of one slot hash: random ones until some share it (about a hundred pairs among 2^20 ids),
// all of them kept sorted by their hash.
class RutLinkRecordCacheTwinsTest : public RutLinkRecordCacheTest {
protected:
    void SetUp() override
    {
        RutLinkRecordCacheTest::SetUp();
        std::mt19937_64 random(11);
        for (uint32 i = 0; i < (1u << 20); ++i) {
            const uint64 id = random() & 0xFFFFFFFF7FFFFFFFull;
            hashed.emplace_back(CRutLinkRecordCache::SlotHash(id), id);
        }
        std::sort(hashed.begin(), hashed.end());
        for (size_t i = 1; i < hashed.size() && pairs.size() < 8; ++i)
            if (hashed[i].first == hashed[i - 1].first && hashed[i].second != hashed[i - 1].second)
                pairs.emplace_back(hashed[i - 1].second, hashed[i].second);
        ASSERT_EQ(pairs.size(), 8u);
    }
    std::vector<std::pair<uint32, uint64>> hashed;
    std::vector<std::pair<uint64, uint64>> pairs;
    std::vector<float> samples = std::vector<float>(1);
    std::unique_ptr<TLinkRoutingData> out = Record(0, 0, 0, 0, samples.data(), 0);
    CRutLinkRecordCache::THead head;
};

TEST_F(RutLinkRecordCacheTwinsTest, IdsOfOneSlotHashEachFindTheirOwnRecord)
{
    // The first of each pair kept: its twin is not found in its place.
    for (uint32 k = 0; k < pairs.size(); ++k) {
        std::unique_ptr<TLinkRoutingData> r = Record(k, 2, 0, 0, samples.data(), 0);
        m_cache->Put(pairs[k].first, *r);
    }
    for (uint32 k = 0; k < pairs.size(); ++k) {
        SCOPED_TRACE(k);
        EXPECT_FALSE(m_cache->Find(pairs[k].second, head));
        EXPECT_FALSE(m_cache->Get(pairs[k].second, *out));
        ASSERT_TRUE(m_cache->Get(pairs[k].first, *out));
        EXPECT_EQ(out->unLength, 100 + k);
    }
    // Both kept, past the table's growths, each under its own id.
    std::vector<std::unique_ptr<TLinkRoutingData>> twins;
    for (uint32 k = 0; k < pairs.size(); ++k) {
        twins.push_back(Record(100 + k, 3, 0, 0, samples.data(), 0));
        m_cache->Put(pairs[k].second, *twins.back());
    }
    std::unique_ptr<TLinkRoutingData> filler = Record(7, 1, 0, 0, samples.data(), 0);
    for (uint32 i = 0; i < 20000; ++i)
        m_cache->Put(hashed[2 * i].second ^ 0x100000000ull, *filler);
    for (uint32 k = 0; k < pairs.size(); ++k) {
        SCOPED_TRACE(k);
        ASSERT_TRUE(m_cache->Get(pairs[k].first, *out));
        EXPECT_EQ(out->unLength, 100 + k);
        ASSERT_TRUE(m_cache->Find(pairs[k].second, head));
        ExpectSameHead(head, *twins[k]);
        CRutLinkRecordCache::CopyOut(head, *out);
        ExpectSame(*out, *twins[k]);
    }
}

// A look-up that finds nothing leaves where its probe stopped for the Put of its id that follows.
// Once another id took that slot, or the table grew, the Put must probe again: each of the two
// ids then keeps its own record.
TEST_F(RutLinkRecordCacheTwinsTest, APutAfterAMissedLookUpKeepsWhatOthersPutBetween)
{
    std::unique_ptr<TLinkRoutingData> filler = Record(7, 1, 0, 0, samples.data(), 0);
    m_cache->Clear();
    m_cache->Put(1, *filler);
    for (uint32 k = 0; k < pairs.size(); ++k) {
        SCOPED_TRACE(k);
        // The second of the pair missed, then the first put into the slot its probe stopped at.
        ASSERT_FALSE(m_cache->Find(pairs[k].second, head));
        m_cache->Put(pairs[k].first, *Record(k, 2, 0, 0, samples.data(), 0));
        m_cache->Put(pairs[k].second, *Record(100 + k, 3, 0, 0, samples.data(), 0));
        // Another id missed, then enough others put for the table to grow (at 2^11, 2^12, ...).
        const uint64 late = pairs[k].second ^ 0x100000000ull;
        ASSERT_FALSE(m_cache->Get(late, *out));
        for (uint32 i = 0; i < 3000; ++i)
            m_cache->Put(hashed[8 * (k * 3000 + i)].second ^ 0x200000000ull, *filler);
        m_cache->Put(late, *Record(200 + k, 1, 0, 0, samples.data(), 0));
        const std::pair<uint64, uint32> kept[] = {{pairs[k].first, 100 + k}, {pairs[k].second, 200 + k}, {late, 300 + k}};
        for (const auto& id : kept) {
            ASSERT_TRUE(m_cache->Get(id.first, *out));
            EXPECT_EQ(out->unLength, id.second);
        }
    }
}

} // namespace RutLinkRecordCache_test
} // namespace
