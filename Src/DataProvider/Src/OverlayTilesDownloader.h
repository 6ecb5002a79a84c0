#pragma once
// The batch downloader of the overlay provider's tile downloads: a tiles downloader whose
// completion also ends the shared download state that the provider's waits block on.
//
// The state's downloader is only an address once the request is out (the pool owns the
// downloader and deletes it after its completion): it serves as the caller tag to cancel by.
#include "TilesDownloader/TilesDownloader.h"

#include <DataProvider/OverlayDataProvider.h>
#include <Platform/STL/shared_ptr.h>
#include <Platform/STL/stl_bind.h>
#include <Platform/Threads/SyncVar.h>

namespace dp {

class COverlayTilesDownloader;

struct TDldProcessState {
    COverlayTilesDownloader* downloader = nullptr;
    // The completion code once inProgress went false.
    int result = 0;
    bool inProgress = false;
    pz::function<void, int> onComplete;
};

class COverlayTilesDownloader : public online::CTilesDownloader {
public:
    COverlayTilesDownloader(uint32 source, uint32 param, pz::shared_ptr<pz::HTTPConnectionPool::ITransfer> stats,
                            pz::shared_ptr<IListener> listener, pz::shared_ptr<COverlayDataProvider::TDldState> state);

    // "overlays_<parameter>_dld_tiles".
    pz::StringA GetRequestDetails() const override;
    // The tiles downloader's own handling first; then the state ends with the code, its waiters
    // wake, and the callback runs once, after the state's lock is released. A 0 the tiles
    // downloader fails (no valid status, a cut body) ends it with the failure code instead.
    void HttpRequestCompleted(int32 code) override;

private:
    pz::shared_ptr<COverlayDataProvider::TDldState> m_state;
};

} // namespace dp
