/*
 * Tests a cache that serves chunks of several map files from one key space. Read gets the file,
 * its location code and its size from GetFileData, then finds chunks under a 64-bit key of zone,
 * location and chunk number. The tests cover the key's packing, reads of a world map and a region
 * map through the client's disk cache, and a location too large for its 11 bits. The cache borrows
 * that disk cache from the client, so teardown order matters.
 */
#include <DBReader/Storage/Client/ListInstalledMaps.h>
#include <DBReader/Storage/Client/MultiFileCache.h>
#include <DBReader/Storage/Client/StorageClient.h>
#include <DBReader/Storage/Client/TilesDiskCache.h>
#include <MapWriter/RegionMapWriter.h>

#include "support/AppMapsRoot.h"
#include "support/AssertionLines.h"
#include "support/CaptureLog.h"
#include "support/DBReaderTestSupport.h"
#include "support/PlatformFixture.h"

#include <Platform/STL/shared_ptr.h>

#include <gtest/gtest.h>

#include <QString>

#include <memory>
#include <string>
#include <vector>

namespace {
namespace MultiFileCache_test {

using DBReader::CDBStorage_Client;
using DBReader::CInstalledMapsList;
using DBReader::TMultiFileCache;
using DBReader::TTilesDiskCache;
using Bytes = std::vector<uint8_t>;

// Shifted left by 11 this is 0x80000000, so the zone just fits a key's upper 32 bits and its keys
// are negative as int64. Test for failure with -1, not with the sign.
constexpr uint32 kExtendedZone = 0x100000;
// At this size the 30 bytes read from offset 10 span chunks 0, 1 and 2.
constexpr uint32 kChunk = 16;

class MultiFileCacheTest : public qortest::PlatformTest {
protected:
    void SetUp() override
    {
        qortest::PlatformTest::SetUp();
        ASSERT_TRUE(m_Root.Install());
        m_pClient = std::make_unique<CDBStorage_Client>(nullptr);
        m_pMaps = &m_pClient->m_MapList;
        m_pDisk = &m_pClient->m_DiskCache;
        ASSERT_TRUE(m_pDisk->m_QTZone.Init(12, 3));
    }
    // The cache holds a raw pointer into the client, so it goes first, and everything goes before
    // the platform is torn down.
    void TearDown() override
    {
        m_pCache.reset();
        m_pClient.reset();
        m_pWorld.reset();
        qortest::PlatformTest::TearDown();
    }
    // The fixture owns the cache, so the returned reference ends with the next MakeCache or with
    // TearDown. kChunk goes to both m_nChunkSize and resize; change them together.
    template <class C = TMultiFileCache> C& MakeCache()
    {
        auto cache = std::make_unique<C>(m_pDisk);
        cache->m_nChunkSize = kChunk;
        EXPECT_TRUE(cache->m_Cache.resize(8, true, kChunk, 0.5f));
        C& out = *cache;
        m_pCache = std::move(cache);
        return out;
    }
    std::vector<uint8_t> Read(uint32 zone, uint32 index, uint32 offset, uint32 n)
    {
        std::vector<uint8_t> out(n, 0);
        // Shrinks to the count Read returned, so a result shorter than n shows a read cut at the
        // file's end.
        out.resize(m_pCache->Read(zone, index, offset, out.data(), n));
        return out;
    }

    qortest::AppMapsRoot m_Root;
    std::unique_ptr<CDBStorage_Client> m_pClient;
    CInstalledMapsList* m_pMaps = nullptr;
    TTilesDiskCache* m_pDisk = nullptr;
    std::unique_ptr<TMultiFileCache> m_pCache;
    pz::shared_ptr<pz::BinFile> m_pWorld;
};

TEST_F(MultiFileCacheTest, KeyPacksZoneLocationAndChunk)
{
    const TMultiFileCache& cache = MakeCache();
    // 0x80000 << 11 is 0x40000000, so with location 1023 and chunk 5 the key is
    // 0x400003FF00000005.
    const int64 key = cache.GetKey(0x80000, 1023, 5);
    EXPECT_EQ(uint64(key) >> 32, (uint64(0x80000) << 11) | 1023u);
    EXPECT_EQ(uint64(key) & 0xFFFFFFFFu, 5u);
    EXPECT_EQ(cache.GetKey(0x80, 2047, 0xFFFFFFFFu), int64((uint64((0x80u << 11) | 2047u) << 32) | 0xFFFFFFFFu));

    qortest::ScopedCaptureLog log;
    EXPECT_EQ(cache.GetKey(0x80, 2048, 0), -1);
    EXPECT_EQ(qortest::AssertionLines(log),
              std::vector<std::string>{"DBReader::TMultiFileCache::GetKey|nLocation < (uint32)( 1 << nBits )"});
}

// The extended zone reads a file by its location code: 2047 the world map, else a region index.
TEST_F(MultiFileCacheTest, ExtendedZoneNamesFilesByLocation)
{
    mapwriter::TRegionMapDesc region;
    region.header.versionHigh = 7;
    region.header.versionLow = 2;
    region.sections = {{2, Bytes(40, 0x5A)}};
    const Bytes regionBytes = mapwriter::EncodeRegionMap(region);
    ASSERT_TRUE(qortest::AppMapsRoot::WriteFile(m_Root.MapPath("r.cmap"), regionBytes));
    // Packs the version as the header above has it, 7 in the high half and 2 in the low.
    ASSERT_TRUE(m_pMaps->Reload((7u << 16) | 2u));
    ASSERT_EQ(m_pMaps->GetRegionCount(), 1u);

    // Each byte equals its offset, so a read from the wrong place shows in the values.
    Bytes world(50);
    for (size_t i = 0; i < world.size(); ++i)
        world[i] = uint8_t(i);
    const std::string worldPath = m_Root.MapPath("WM_1.map");
    ASSERT_TRUE(qortest::AppMapsRoot::WriteFile(worldPath, world));
    m_pWorld = pz::make_shared<pz::BinFile>(QString::fromStdString(worldPath).toStdU16String().c_str(), pz::BinFile::eRead);
    ASSERT_TRUE(m_pWorld->IsOpen());
    ASSERT_TRUE(m_pDisk->InitWM(m_pWorld));

    MakeCache();
    EXPECT_EQ(Read(kExtendedZone, 2047, 10, 30), Bytes(world.begin() + 10, world.begin() + 40));
    // Cut at the file's end.
    EXPECT_EQ(Read(kExtendedZone, 2047, 45, 30), Bytes(world.begin() + 45, world.end()));
    EXPECT_EQ(Read(kExtendedZone, 0, 0, 3), Bytes({'Q', '4', '7'}));
    EXPECT_EQ(Read(kExtendedZone, 0, uint32(regionBytes.size()) - 2, 10), Bytes({0x5A, 0x5A}));

    qortest::ScopedCaptureLog log;
    EXPECT_TRUE(Read(kExtendedZone, 1, 0, 4).empty());
    EXPECT_EQ(qortest::ReaderErrors(log), std::vector<std::string>{"GetDBFileInfo() - invalid file id: 1"});
    EXPECT_EQ(qortest::AssertionLines(log), std::vector<std::string>{"DBReader::TTilesDiskCache::GetDBFileInfo|false"});
    // A zone the disk cache does not know has no file.
    EXPECT_TRUE(Read(0x80, 0, 0, 4).empty());
}

// A disk cache that answers a location code beyond 11 bits: the key of (0x80, 2048) would be that
// of (0x81, 0) and serve the other file's bytes.
class WideLocationCache : public TMultiFileCache {
public:
    using TMultiFileCache::TMultiFileCache;
    pz::BinFile* GetFileData(const uint32& zone, uint32 tileIndex, uint32&, uint32& location, uint32& fileSize) override
    {
        location = zone == 0x80 ? 2048 : 0;
        // Both entries of files must be set before the first Read, as they are dereferenced
        // unchecked.
        fileSize = uint32(files[zone == 0x80 ? 1 : 0]->GetSize());
        (void)tileIndex;
        return files[zone == 0x80 ? 1 : 0].get();
    }
    std::unique_ptr<pz::BinFile> files[2];
};

TEST_F(MultiFileCacheTest, LocationBeyondElevenBitsFailsTheRead)
{
    WideLocationCache& cache = MakeCache<WideLocationCache>();
    const char* names[2] = {"a.bin", "b.bin"};
    for (int i = 0; i < 2; ++i) {
        ASSERT_TRUE(qortest::AppMapsRoot::WriteFile(m_Root.MapPath(names[i]), Bytes(20, uint8_t('A' + i))));
        cache.files[i] = std::make_unique<pz::BinFile>(
            QString::fromStdString(m_Root.MapPath(names[i])).toStdU16String().c_str(), pz::BinFile::eRead);
    }
    // Caches the 'A' chunk first. The upper half of its key, 0x40800, is also what 0x80 << 11 |
    // 2048 gives, so without the range check the next read would return 'A' bytes.
    ASSERT_EQ(Read(0x81, 0, 0, 4), Bytes(4, 'A'));
    ASSERT_EQ(cache.GetKey(0x81, 0, 0), int64(uint64((0x81u << 11) | 0u) << 32));
    qortest::ScopedCaptureLog log;
    EXPECT_TRUE(Read(0x80, 0, 0, 4).empty());
    EXPECT_EQ(pz::Platform::GetLastErrorData()->m_Type, pz::Exception::eFileAccess);
    EXPECT_EQ(qortest::AssertionLines(log).size(), 1u);
}

} // namespace MultiFileCache_test
} // namespace
