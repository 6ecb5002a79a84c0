// The map area downloader service: the area check, the tiles of the rectangles and the progress
// of their bulk download on the API thread.
#include <Engine/ApiImpl/MapDownloaderService.h>

#include <API/OffboardListener.h>
#include <DBReader/MapDBReader.h>
#include <DBTools/WGS84Utils.h>
#include <DataProvider/Cache/MapCache.h>
#include <DataProvider/DataProviderController.h>
#include <Engine/ApiImpl/CoordinatesImpl.h>
#include <Engine/ApiImpl/GeographicAreaImpl.h>
#include <Engine/ApiImpl/OffboardDataTransferStatistics.h>
#include <Engine/ApiImpl/SDKImpl.h>
#include <Engine/ApiImpl/SafeProgressListener.h>
#include <Engine/SDK/OnlineServicesController.h>

#include <algorithm>
#include <mutex>

namespace qorImpl {

namespace mapdownloaderservice_detail {

// Transfer class of the map downloads' statistics.
constexpr unsigned kTransferClass = 1;
constexpr int kAreaTooLarge = -12;
constexpr int kNoMemory = -14;
constexpr int kNothingToFetch = -35;

// An east-west edge in whole metres, summed over pieces of at most 90 degrees of longitude: the
// flat distance of one long piece would fold a whole turn to 0.
uint64 EdgeM(int left, int right, int y)
{
    const int64 span = int64(right) - int64(left);
    const int64 quarter = DegreesToUnits(90.0);
    const int64 pieces = std::max<int64>(1, (span + quarter - 1) / quarter);
    uint64 metres = 0;
    for (int64 i = 0; i < pieces; ++i) {
        const int x0 = int(left + span * i / pieces);
        const int x1 = int(left + span * (i + 1) / pieces);
        metres += CWGS84Utils::GetDistMFromWGS84(pz::Vec2<int>(x0, y), pz::Vec2<int>(x1, y));
    }
    return metres;
}

dp::cache::CMapCache* MapCache()
{
    dp::CDataProviderController* controller = dp::CDataProviderController::GetInstance();
    return controller ? controller->GetMapCache() : nullptr;
}

// The application's listener behind the safe notifier; bulk reports of several transfer threads
// take turns.
struct TProgressState {
    explicit TProgressState(const qor::Listener<qor::IProgressListener>& listener) : notifier(listener) {}
    std::mutex sync;
    SafeProgressListener notifier;
};

} // namespace mapdownloaderservice_detail

using namespace mapdownloaderservice_detail;

CMapDownloaderService::~CMapDownloaderService()
{
    CancelDownload();
    m_transferStatistics.reset();
}

uint64 CMapDownloaderService::AreaM2(const pz::Envelope<int>& e)
{
    // An edge on a pole measures 0, a rectangle's width is therefore the longer edge.
    const uint64 width = std::max(EdgeM(e.left, e.right, e.top), EdgeM(e.left, e.right, e.bottom));
    const uint64 height =
        CWGS84Utils::GetDistMFromWGS84(pz::Vec2<int>(e.left, e.top), pz::Vec2<int>(e.left, e.bottom));
    return width * height;
}

int CMapDownloaderService::StartDownload(const qor::IList<qor::IRectangleGeographicArea>& areas,
                                         qor::Listener<qor::IProgressListener> listener, qor::IList<qor::IString>*)
{
    // The controller names its reason; offline without one is still offline.
    int reason = -25;
    COnlineServicesController* online = SDK::GetOnlineServices();
    if (!online || !online->IsOnline(pz::TServicesIDs(1), &reason))
        return reason;
    if (!m_transferStatistics) {
        m_transferStatistics = pz::make_shared<TOffboardDataTransferStatistics>(kTransferClass);
        if (!m_transferStatistics)
            return kNoMemory;
    }
    const pz::shared_ptr<DBReader::CDBReader> reader = DBReader::GetDBReaderSingleton();
    pz::vector<uint64> tiles;
    uint64 totalM2 = 0;
    for (int i = 0, count = areas.GetCount(); i < count; ++i) {
        const qor::IRectangleGeographicArea* area = areas.GetItem(i);
        if (!area)
            continue;
        const pz::Envelope<int> envelope = CRectangleGeographicArea(*area).ToMapEnvelope(true);
        totalM2 += AreaM2(envelope);
        // Whole square kilometres, rounded down; compared wide so that no total wraps below the limit.
        if (int64(m_maxSquareKm) < int64(totalM2 / 1000000))
            return kAreaTooLarge;
        if (!reader)
            continue;
        for (uint32 level : kLevels)
            reader->CollectTilesInEnvelope(envelope, pz::function<bool, uint32, uint32>([&tiles](uint32 id, uint32) {
                                               tiles.push_back(id);
                                               return true;
                                           }),
                                           level);
    }
    if (tiles.empty())
        return kNothingToFetch;
    dp::cache::CMapCache* cache = MapCache();
    if (!cache)
        return kNoMemory;
    const pz::shared_ptr<TProgressState> state = pz::make_shared<TProgressState>(listener);
    if (!state)
        return kNoMemory;
    const dp::TAsyncOpCallback progress([state](dp::TAsyncOpStatus status, int value) {
        std::lock_guard<std::mutex> lock(state->sync);
        switch (status) {
        case dp::eAsyncOpStarted:
            state->notifier.NotifyStart(value != 0);
            break;
        case dp::eAsyncOpProgress:
            state->notifier.NotifyProgress(value);
            break;
        case dp::eAsyncOpFinished:
            state->notifier.NotifyComplete(value, qor::String(u""));
            break;
        default:
            break;
        }
    });
    return cache->DownloadMissingTiles(std::move(tiles), progress, m_transferStatistics) ? 0 : kNoMemory;
}

int CMapDownloaderService::CancelDownload()
{
    if (dp::cache::CMapCache* cache = MapCache())
        cache->CancelAllRequests();
    return 0;
}

qor::ITransferStatistics* CMapDownloaderService::GetTransferStatistics() const { return m_transferStatistics.get(); }

void CMapDownloaderService::Release()
{
    if (SDK::IsValid())
        delete this;
}

} // namespace qorImpl
