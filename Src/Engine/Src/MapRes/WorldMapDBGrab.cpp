// Downloads that other parts of the engine start: the offline grab of every installed region,
// missing map tiles and the contours of map objects.
#include <Engine/MapRes/WorldMapDB.h>

#include <DBReader/DBStorage.h>
#include <DBReader/Storage/Client/ListInstalledMaps.h>
#include <DataProvider/DataProviderController.h>
#include <Engine/ApiImpl/SDKImpl.h>
#include <Engine/SDK/OnlineServicesController.h>
#include <Platform/DateTime/EmulTimer.h>
#include <Platform/STL/stl_set.h>

namespace worldmapdb_grab {

// Results of the grab and the contour request.
constexpr int kNoConnection = -24;
constexpr int kNotFound = -11;
constexpr int kNotSent = -10;

void Post(const pz::procedure<void>& step)
{
    pz::EmulTimer::SingleShot(0, pz::EmulTimer::TSingleShotProc(step, nullptr), nullptr, __FILE__, __LINE__);
}

} // namespace worldmapdb_grab

using namespace worldmapdb_grab;

int CWorldMapDB::GrabOfflineData(unsigned sourceId, unsigned paramId,
                                 qorImpl::ProgressListenerTemplate<qor::Listener<qor::IProgressListener>> listener)
{
    COnlineServicesController* online = qorImpl::SDK::GetOnlineServices();
    if (!online || !online->IsOnline(pz::eGenericOnlineTiles, nullptr))
        return kNoConnection;

    // One per call, shared by the call and its callbacks: the completion callback holds it until
    // the operation ends and drops that hold.
    struct TProgress {
        dp::TAsyncOpCallback m_Completion;
        pz::set<unsigned> m_Started;
        uint8 m_SourceId;
        uint32 m_ParamId;
        qorImpl::ProgressListenerTemplate<qor::Listener<qor::IProgressListener>> m_Listener;
        uint8 m_bStarted = 0;
        int32 m_LastProgress = -1;

        TProgress(uint8 source, uint32 param, const qorImpl::ProgressListenerTemplate<qor::Listener<qor::IProgressListener>>& l)
            : m_SourceId(source), m_ParamId(param), m_Listener(l)
        {
        }
        void Complete(int result)
        {
            m_Listener.NotifyComplete(result, qor::String(u""), false);
            // The callers' copies of the callback keep it (and this state) until they return.
            m_Completion.reset();
        }
    };
    const pz::shared_ptr<TProgress> state = pz::make_shared<TProgress>(uint8(sourceId), uint32(paramId), listener);
    if (!state)
        return -14;
    const pz::weak_ptr<DBReader::CDBReader> database = weak_from_this();

    // The next region on the API thread: the first one of the list not started yet.
    auto nextRegion = [state, database]() {
        const pz::shared_ptr<DBReader::CDBReader> reader = database.lock();
        DBReader::CInstalledMapsList* maps = reader && reader->GetStorage() ? reader->GetStorage()->GetMapList() : nullptr;
        // Without the database or its list nothing can be grabbed: that is no success.
        if (!maps) {
            state->Complete(kNotFound);
            return;
        }
        const uint32 regions = maps->GetRegionCount();
        for (uint32 i = 0; i < regions; ++i) {
            const DBReader::CInstalledMapsList::TRegion* region = maps->GetRegion(i);
            if (!region || state->m_Started.count(region->m_RegionId))
                continue;
            state->m_Started.insert(region->m_RegionId);
            const int32 progress = int32((state->m_Started.size() * 100 - 100) / regions);
            if (progress != state->m_LastProgress) {
                state->m_LastProgress = progress;
                state->m_Listener.NotifyProgress(progress, false);
            }
            const pz::shared_ptr<dp::CDataProviderController> controller = dp::CDataProviderController::HoldInstance();
            const dp::TAsyncOpCallback completion = state->m_Completion;
            // A provider that refuses the region reports nothing: the grab would never end.
            if (!controller || !controller->GrabOfflineData(region->m_Envelope, state->m_SourceId, state->m_ParamId,
                                                            completion, nullptr))
                state->Complete(kNotFound);
            return;
        }
        state->m_Listener.NotifyProgress(100, false);
        state->Complete(0);
    };
    state->m_Completion = dp::TAsyncOpCallback([state, nextRegion](dp::TAsyncOpStatus status, int result) {
        if (status == dp::eAsyncOpStarted) {
            state->m_bStarted = 1;
            state->m_Listener.NotifyStart(true, false);
        } else if (status == dp::eAsyncOpFinished && result == 0) {
            Post(pz::procedure<void>(nextRegion));
        } else if (status == dp::eAsyncOpFinished) {
            state->Complete(result);
        }
    });
    const dp::TAsyncOpCallback start = state->m_Completion;
    if (!start)
        return -14;
    start(dp::eAsyncOpFinished, 0);
    return 0;
}

void CWorldMapDB::CancelGrabOfflineData(unsigned sourceId, unsigned paramId)
{
    const pz::shared_ptr<dp::CDataProviderController> controller = dp::CDataProviderController::HoldInstance();
    if (!controller)
        return;
    controller->WithDataProvider(
        [sourceId, paramId](const dp::CDataProvider& provider) {
            return provider.GetSourceId() == sourceId && provider.GetParamId() == paramId;
        },
        [](dp::CDataProvider& provider) { provider.CancelAllRequests(); });
}

void CWorldMapDB::DownloadMissingTiles(const pz::vector<uint64>& tileIds, CSDKHttpEngine::TOperationObserver observer)
{
    const pz::shared_ptr<dp::CDataProviderController> controller = dp::CDataProviderController::HoldInstance();
    const pz::shared_ptr<dp::cache::CMapCache> cache = controller ? controller->HoldMapCache() : nullptr;
    // No cache, no download: the caller still hears the end, as the cache itself would answer.
    if (!cache) {
        observer.Complete(kNoConnection);
        return;
    }
    cache->DownloadMissingTiles(pz::vector<uint64>(tileIds), dp::TAsyncOpCallback([observer](dp::TAsyncOpStatus status, int result) {
                                    if (status == dp::eAsyncOpFinished)
                                        observer.Complete(result);
                                }),
                                nullptr);
}

int CWorldMapDB::DownloadMissingContours(const uint32& value, const pz::vector<uint32>& ids1, const pz::vector<uint32>& ids2,
                                         const pz::vector<uint8>& kinds, pz::vector<uint32>& outValues,
                                         pz::vector<pz::Vec2<int>>& outPoints, uint64 tag,
                                         CSDKHttpEngine::TOperationObserver observer)
{
    const pz::shared_ptr<qorImpl::TOffboardDataTransferStatistics> statistics =
        qorImpl::SDK::GetDataTransferStatistics(qor::EViewOnlineServiceType(0));
    return CSDKHttpEngine::RequestContour(value, ids1, ids2, kinds, outValues, outPoints, tag, statistics.get(), observer)
               ? 0
               : kNotSent;
}
