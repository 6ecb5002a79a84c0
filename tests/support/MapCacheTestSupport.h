#pragma once
// A real map cache over a reader whose storage serves tile records from memory (the zones of
// TestTileZones), the process's reader while it lives, with the data provider controller and a
// locator that has the map service online and no address; the main timer's clock is the test's.
#include <DBReader/MapDBReader.h>
#include <DataProvider/Cache/MapCache.h>
#include <DataProvider/DataProviderController.h>
#include <MapWriter/TileRecordWriter.h>
#include <PayloadWriter/MapTileWriter.h>
#include <Platform/DateTime/EmulTimer.h>
#include <Platform/DateTime/MultiTimer.h>

#include "../../Src/DataProvider/Src/MapCache/MapDownloader.h"
#include "support/ApiThreadFixture.h"
#include "support/DataProviderTestSupport.h"
#include "support/FakeDataProviderSdk.h"
#include "support/HttpTestServer.h"
#include "support/TileStorageTestSupport.h"

#include <atomic>
#include <memory>
#include <string>
#include <vector>

namespace qortest {

// A record with names, nodes and detailed links, and buildings when given.
inline std::vector<uint8_t> MapCacheRecord(uint32 id, bool cacheForm, size_t buildings = 0, uint32 flags = 0x49)
{
    mapwriter::TTileRecordDesc record;
    record.id = id;
    record.sectionFlags = flags | (buildings ? 0x10u : 0u);
    record.recordsOffset = 2;
    record.sections[0] = std::vector<uint8_t>(9, 'n');
    record.sections[3] = std::vector<uint8_t>(5, 'o');
    record.sections[4] = std::vector<uint8_t>(buildings, 'b');
    record.sections[6] = std::vector<uint8_t>(20, 'l');
    return mapwriter::EncodeTileRecord(record, cacheForm);
}

class MapCacheFixture : public ApiThreadTest {
protected:
    void SetUp() override
    {
        ApiThreadTest::SetUp();
        pz::MultiTimer::SetNowFunc(&Now);
        s_nNow = 1000000;
        m_pReader = std::make_unique<TileReader>();
        ASSERT_TRUE(m_pReader->IsValid());
        DBReader::RegisterDBReaderSingleton(m_pReader->Reader().shared_from_this());
        m_pLocator = std::make_unique<ScopedFakeLocator>();
        Locator().m_Available.insert(1);
        {
            // The controller's own map cache is a fake: the one under test is made below.
            ScopedFakeMapCache fake;
            m_pController = dp::CDataProviderController::Produce();
        }
        ASSERT_EQ(dp::CDataProviderController::GetInstance(), m_pController.get());
        m_pCache = dp::cache::CMapCache::Produce();
        ASSERT_TRUE(m_pCache);
    }
    void TearDown() override
    {
        pz::EmulTimer::CancelSingleShot(dp::cache::CMapDownloader::RetryKey());
        m_Server.Stop();
        pz::HTTPConnectionPool::Instance()->Cancel(0, true, 0, true, true);
        m_pCache.reset();
        m_pController.reset();
        DBReader::RegisterDBReaderSingleton(pz::shared_ptr<DBReader::CDBReader>());
        m_pReader.reset();
        m_pLocator.reset();
        pz::MultiTimer::SetNowFunc(nullptr);
        ApiThreadTest::TearDown();
    }
    static int64 Now() { return s_nNow.load(); }
    void Elapse(int ms)
    {
        s_nNow += int64(ms) * 1000;
        Tick();
    }
    FakeLocator& Locator() { return m_pLocator->Locator(); }
    FakeTileStorage& Storage() { return m_pReader->Storage(); }
    void Put(uint32 id, const std::vector<uint8_t>& bytes, DBReader::TDataLocation at = DBReader::eLocationRegionMap)
    {
        Storage().Put(id, bytes, at);
    }
    size_t Reads() const { return m_pReader->Storage().Reads().size(); }
    // The header on a slot, copied; valid out.
    DBReader::TTileData Header(uint32 id, bool& valid, DBReader::TDBAccessSlot slot = DBReader::eDBAccessShared)
    {
        const DBReader::TTileData* h = m_pCache->GetTile(id, valid, slot);
        return h ? *h : DBReader::TTileData{};
    }
    // A reader whose whole-tile data of levels 6..12 is stored at level 5, as the process's reader.
    void UseLevelFiveResources()
    {
        mapwriter::TBaseValuesDesc values = PlainBaseValues();
        mapwriter::TDataTypeRecord links;
        links.type = 1;
        links.levelMask = 1u << 5;
        values.dataTypes = {links};
        DBReader::RegisterDBReaderSingleton(pz::shared_ptr<DBReader::CDBReader>());
        m_pReader = std::make_unique<TileReader>(values);
        ASSERT_TRUE(m_pReader->IsValid());
        DBReader::RegisterDBReaderSingleton(m_pReader->Reader().shared_from_this());
    }
    bool Serve()
    {
        if (!m_Server.Start())
            return false;
        m_Server.Mirta("/tilemap_maps7", "");
        Locator().m_Urls[1] = m_Server.Url("");
        return true;
    }
    std::string Posted(std::vector<uint32_t> tiles)
    {
        return payloadwriter::WriteMapTileRequest(m_pReader->Reader().GetMapVer(), std::move(tiles));
    }

    static inline std::atomic<int64> s_nNow{0};
    std::unique_ptr<TileReader> m_pReader;
    std::unique_ptr<ScopedFakeLocator> m_pLocator;
    pz::shared_ptr<dp::CDataProviderController> m_pController;
    pz::shared_ptr<dp::cache::CMapCache> m_pCache;
    HttpTestServer m_Server;
};

} // namespace qortest
