#include <Engine/ApiImpl/MapDownloaderService.h>

#include <DBReader/MapDBReader.h>
#include <DataProvider/Cache/MapCache.h>
#include <DataProvider/DataProviderController.h>
#include <Engine/ApiImpl/CoordinatesImpl.h>
#include <Engine/ApiImpl/GeographicAreaImpl.h>
#include <Engine/ApiImpl/ListImpl.h>
#include <Engine/ApiImpl/SDKImpl.h>
#include <Platform/DateTime/EmulTimer.h>

#include "support/ApiThreadFixture.h"
#include "support/Eventually.h"
#include "support/FakeSdk.h"
#include "support/FakeSdkServices.h"
#include "support/HttpTestServer.h"
#include "support/MapCacheTestSupport.h"
#include "support/PostedRecordFields.h"
#include "support/StorageClientTestSupport.h"

#include <gtest/gtest.h>

#include <memory>
#include <mutex>
#include <set>
#include <string>
#include <vector>

namespace {
namespace MapDownloaderServiceOffline_test {

using qorImpl::CMapDownloaderService;

using TRectangles = qorImpl::CObjListImpl<qor::IRectangleGeographicArea, qorImpl::CRectangleGeographicArea,
                                          qor::RectangleGeographicArea>;

// What the application hears, in order.
class CompletionListener : public qor::IProgressListener {
public:
    void notifyStart(bool) override {}
    int getNotifyProgressInterval() const override { return 0; }
    void notifyProgress(int) override {}
    void notifyComplete(int result, qor::String) override
    {
        std::lock_guard<std::mutex> lock(m_Mutex);
        m_Results.push_back(result);
    }
    std::vector<int> Results() const
    {
        std::lock_guard<std::mutex> lock(m_Mutex);
        return m_Results;
    }

private:
    mutable std::mutex m_Mutex;
    std::vector<int> m_Results;
};

// The tiles of a posted map tile request: field 2, a packed list of var-ints.
std::vector<uint32> PostedTiles(const std::string& body)
{
    std::vector<uint32> tiles;
    qortest::ForEachPostedField(body, [&](uint64_t field, const std::string& bytes) {
        if (field == 2)
            for (uint64_t tile : qortest::PackedVarints(bytes))
                tiles.push_back(uint32(tile));
    });
    return tiles;
}

// A real map cache over real zone files, its downloads served by the loopback server: each asked
// tile comes back as a whole record.
class MapDownloaderServiceOfflineTest : public qortest::ApiThreadTest {
protected:
    void SetUp() override
    {
        ApiThreadTest::SetUp();
        DBReader::TTilesDiskCache::SetStorageUnitSize(0);
        ASSERT_TRUE(m_Tree.Install());
        m_pSdk = std::make_unique<qortest::ScopedFakeSdk>();
        m_pRegistry = std::make_unique<qortest::ScopedRegistry>();
        m_pOnline = m_pRegistry->UseOnlineServices();
        ASSERT_NE(m_pOnline, nullptr);
        ASSERT_TRUE(m_Server.Start());
        m_Server.Handle("/tilemap_maps7", [this](const httplib::Request& req, httplib::Response& res) {
            std::string body;
            for (uint32 tile : PostedTiles(req.body)) {
                body += qortest::MirtaChunk(Record(tile));
                std::lock_guard<std::mutex> lock(m_ServedMutex);
                m_Served.insert(tile);
            }
            res.set_header("X-Q47-ENCODING", "Chunked");
            res.set_content(body, "application/octet-stream");
        });
        m_pOnline->m_Online.insert(1);
        m_pOnline->m_Urls[1] = m_Server.Url("");
        m_pController = dp::CDataProviderController::Produce();
        ASSERT_TRUE(m_pController);
        // The map cache hears the storage, as in the engine: a stored part leaves the pending set.
        ASSERT_NE(m_pController->GetMapCache(), nullptr);
        ASSERT_TRUE(m_Tree.Open(m_pController->GetMapCache()));
        DBReader::RegisterDBReaderSingleton(m_Tree.SharedReader());
        m_pListener = std::make_shared<CompletionListener>();
        m_pService.reset(new CMapDownloaderService());
    }
    void TearDown() override
    {
        m_pService.reset();
        m_Server.Stop();
        pz::HTTPConnectionPool::Instance()->Cancel(0, true, 0, true, true);
        Tick();
        // The reader goes first: the map cache is its storage listener.
        DBReader::RegisterDBReaderSingleton(pz::shared_ptr<DBReader::CDBReader>());
        m_Tree.Close();
        m_pController.reset();
        m_pRegistry.reset();
        m_pSdk.reset();
        DBReader::TTilesDiskCache::SetStorageUnitSize(0);
        ApiThreadTest::TearDown();
    }
    static std::string Record(uint32 tile)
    {
        const std::vector<uint8_t> bytes = qortest::MapCacheRecord(tile, true);
        return std::string(bytes.begin(), bytes.end());
    }
    int Start(const qorImpl::CRectangleGeographicArea& area)
    {
        TRectangles areas;
        areas.AppendItem(area);
        return m_pService->StartDownload(areas, qor::Listener<qor::IProgressListener>(m_pListener), nullptr);
    }
    // The first n bytes of the tile as the reader reads them, and where from.
    std::string ReadTile(uint32 tile, size_t n, DBReader::TDataLocation& location)
    {
        std::vector<uint8_t> out(n);
        const DBReader::TReaderCustomization plain = {DBReader::eDBAccessShared, nullptr, nullptr};
        const int32 got = m_Tree.Reader().ReadMapData(tile, 0, out.data(), uint32(out.size()),
                                                      DBReader::eMapDataWholeTile, plain, &location);
        return std::string(out.begin(), out.begin() + (got > 0 ? got : 0));
    }
    std::set<uint32> Served()
    {
        std::lock_guard<std::mutex> lock(m_ServedMutex);
        return m_Served;
    }

    qortest::StorageMapTree m_Tree;
    std::unique_ptr<qortest::ScopedFakeSdk> m_pSdk;
    std::unique_ptr<qortest::ScopedRegistry> m_pRegistry;
    qortest::FakeOnlineServices* m_pOnline = nullptr;
    qortest::HttpTestServer m_Server;
    std::mutex m_ServedMutex;
    std::set<uint32> m_Served;
    pz::shared_ptr<dp::CDataProviderController> m_pController;
    std::shared_ptr<CompletionListener> m_pListener;
    std::unique_ptr<CMapDownloaderService> m_pService;
};

// An area fetched for offline use is read from the online storage once the service is gone:
// every tile of its three levels was asked for, stored, and reads back as served.
TEST_F(MapDownloaderServiceOfflineTest, AreaFetchedThenReadOffline)
{
    const int degree = int(qorImpl::kUnitsPerDegree);
    const qorImpl::CRectangleGeographicArea area(qorImpl::UnitsToDegrees(45 * degree),
                                                 qorImpl::UnitsToDegrees(45 * degree + degree / 50),
                                                 qorImpl::UnitsToDegrees(10 * degree),
                                                 qorImpl::UnitsToDegrees(10 * degree + degree / 50));
    std::vector<uint32> wanted;
    for (uint32 level : {12u, 8u, 5u})
        m_Tree.Reader().CollectTilesInEnvelope(area.ToMapEnvelope(true), pz::function<bool, uint32, uint32>([&](uint32 id, uint32) {
                                                   wanted.push_back(id);
                                                   return true;
                                               }),
                                               level);
    ASSERT_GE(wanted.size(), 3u);

    ASSERT_EQ(Start(area), 0);
    ASSERT_TRUE(qortest::Eventually([&] {
        Tick();
        return !m_pListener->Results().empty();
    }));
    EXPECT_EQ(m_pListener->Results(), std::vector<int>{0});
    const std::set<uint32> served = Served();
    for (uint32 tile : wanted)
        EXPECT_EQ(served.count(tile), 1u) << tile;

    // Stored, so nothing is asked again: the listener hears that there was nothing to fetch.
    const size_t requests = m_Server.RequestCount();
    ASSERT_EQ(Start(area), 0);
    ASSERT_TRUE(qortest::Eventually([&] {
        Tick();
        return m_pListener->Results().size() == 2;
    }));
    EXPECT_EQ(m_pListener->Results().back(), -35);
    EXPECT_EQ(m_Server.RequestCount(), requests);

    // The service goes away: the stored copies answer, and a new download is refused at once.
    m_Server.Stop();
    m_pOnline->m_Online.clear();
    m_pOnline->m_nOfflineReason = -25;
    for (uint32 tile : wanted) {
        SCOPED_TRACE(tile);
        DBReader::TDataLocation location = DBReader::eLocationNone;
        const std::string record = Record(tile);
        EXPECT_EQ(ReadTile(tile, record.size(), location), record);
        EXPECT_EQ(location, DBReader::eLocationOnlineCache);
    }
    EXPECT_EQ(Start(area), -25);
}

} // namespace MapDownloaderServiceOffline_test
} // namespace
