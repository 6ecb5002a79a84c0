#include "OverlayTilesDownloader.h"

#include <DataProvider/DataLocation.h>
#include <DataProvider/DataProviderController.h>
#include <Platform/Internet/HTTPConnectionPool.h>
#include <Platform/STL/unique_ptr.h>

#include <utility>

namespace dp {

namespace overlaytilesdownloader_detail {

// The longest a wait blocks before it asks keepWaiting again.
constexpr uint32 kWaitStepMs = 100;

COverlayDataProvider::TDldState* StateOf(const pz::shared_ptr<void>& handle)
{
    return static_cast<COverlayDataProvider::TDldState*>(handle.get());
}

} // namespace overlaytilesdownloader_detail

using namespace overlaytilesdownloader_detail;

COverlayTilesDownloader::COverlayTilesDownloader(uint32 source, uint32 param,
                                                 pz::shared_ptr<pz::HTTPConnectionPool::ITransfer> stats,
                                                 pz::shared_ptr<IListener> listener,
                                                 pz::shared_ptr<COverlayDataProvider::TDldState> state)
    : CTilesDownloader(source, param, std::move(stats), std::move(listener)), m_state(std::move(state))
{
}

pz::StringA COverlayTilesDownloader::GetRequestDetails() const
{
    return pz::StringA::FormatString("overlays_%u_dld_tiles", GetProviderParam());
}

void COverlayTilesDownloader::HttpRequestCompleted(int32 code)
{
    // The batch's own verdict: a 0 whose tiles the base did not store is reported as failed.
    code = EffectiveCode(code);
    CTilesDownloader::HttpRequestCompleted(code);
    if (!m_state)
        return;
    pz::function<void, int> onComplete;
    m_state->Update([&](TDldProcessState& state) {
        state.result = code;
        state.inProgress = false;
        std::swap(onComplete, state.onComplete);
    });
    if (onComplete)
        onComplete(code);
}

COverlayTilesDownloader* COverlayDataProvider::NewTilesDownloader(pz::shared_ptr<pz::HTTPConnectionPool::ITransfer> stats,
                                                                  pz::shared_ptr<TDldState> state)
{
    // Downloaded tiles land in the cache, through its download side.
    pz::shared_ptr<cache::ICache> cache = GetCache();
    auto* side = dynamic_cast<online::CTilesDownloader::IListener*>(cache.get());
    if (!side)
        return nullptr;
    pz::shared_ptr<online::CTilesDownloader::IListener> listener(cache, side);
    return new COverlayTilesDownloader(GetSourceId(), GetParamId(), std::move(stats), std::move(listener),
                                       std::move(state));
}

pz::shared_ptr<void> COverlayDataProvider::DownloadTiles(const pz::vector<uint32>& tiles,
                                                         pz::function<void, int> onComplete)
{
    CDataProviderController* controller = CDataProviderController::GetInstance();
    CDataProviderController::IDataLocation* location = controller ? controller->GetDataLocation() : nullptr;
    if (!location || !location->IsOnline(GetSourceId()))
        return pz::shared_ptr<void>();
    online::TReqTiles request;
    for (uint32 tile : tiles) {
        uint32 stamp = 0;
        if (!IsTileInLocalCache(tile, stamp))
            request.insert(online::TReqTile(tile));
    }
    if (request.empty())
        return pz::shared_ptr<void>();
    pz::shared_ptr<TDldState> state = pz::make_shared<TDldState>();
    if (!state)
        return pz::shared_ptr<void>();
    pz::unique_ptr<COverlayTilesDownloader> downloader(NewTilesDownloader(location->GetTransferStats(GetSourceId()), state));
    if (!downloader)
        return pz::shared_ptr<void>();
    // In progress before the request goes: its completion may come before Request returns, even
    // inside it, and must find the callback and not be overwritten after.
    COverlayTilesDownloader* tag = downloader.get();
    state->Update([&](TDldProcessState& s) {
        s.downloader = tag;
        s.inProgress = true;
        s.result = 0;
        s.onComplete = onComplete;
    });
    if (!downloader->Request(request)) {
        // Refused: no completion comes; the state goes with its handle.
        state->Update([](TDldProcessState& s) { s = TDldProcessState(); });
        return pz::shared_ptr<void>();
    }
    // Accepted: the pool owns the downloader now.
    downloader.release();
    return pz::shared_ptr<void>(state, state.get());
}

int COverlayDataProvider::WaitDownloadTiles(pz::shared_ptr<void> handle, pz::function<bool> keepWaiting)
{
    TDldState* state = StateOf(handle);
    if (!state)
        return 0;
    // Each time-out returns with the lock released: keepWaiting and the cancel run without it.
    while (state->WaitUntilTimeout([](const TDldProcessState& s) { return !s.inProgress; }, kWaitStepMs)) {
        if (keepWaiting && !keepWaiting())
            CancelDownloadTiles(handle);
    }
    return state->Get().result;
}

void COverlayDataProvider::CancelDownloadTiles(pz::shared_ptr<void> handle)
{
    TDldState* state = StateOf(handle);
    if (!state)
        return;
    // Once the completion is in, the pool has deleted the downloader and a later batch may
    // carry the same address: the tag is stale then and would cancel that batch.
    const TDldProcessState now = state->Get();
    if (!now.inProgress)
        return;
    const size_t tag = reinterpret_cast<size_t>(now.downloader);
    if (pz::HTTPConnectionPool* pool = pz::HTTPConnectionPool::Instance())
        pool->Cancel(0, true, tag, false, true);
}

TTileId COverlayDataProvider::CheckAndDownloadTile(TTileId id)
{
    TTileId best = 0;
    IsTileCached(id, best);
    return best;
}

TTileId COverlayDataProvider::CheckAndDownloadTile(TTileId id, TTileLevel reduceLevel)
{
    TTileId best = 0;
    IsTileCachedAt(id, reduceLevel, best);
    return best;
}

pz::shared_ptr<ITile> COverlayDataProvider::LoadTileFromCache(TTileId id,
                                                              pz::function<void, pz::shared_ptr<ITile>, bool> loaded,
                                                              pz::function<void, pz::shared_ptr<ITile>> gotTile)
{
    TTilePtr tile = CreateTile(id);
    if (gotTile)
        gotTile(tile);
    SyncLoadTile(tile, loaded);
    return tile;
}

} // namespace dp
