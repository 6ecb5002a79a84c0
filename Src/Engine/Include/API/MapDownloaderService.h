#pragma once
// The map area downloader service as the API sees it: downloads the map of chosen rectangles for
// offline use, within a limit on the total area of one request. Made per call by the SDK's
// factory; Release deletes it while the SDK lives.
#include <API/GeographicArea.h>
#include <API/List.h>
#include <API/Listener.h>
#include <API/ProgressListener.h>
#include <API/Shared.h>
#include <API/String.h>
#include <API/TransferStatistics.h>

namespace qor {

class IMapDownloaderService : public ISdkOwner {
public:
    virtual ~IMapDownloaderService() = default;
    // The largest total area of one StartDownload, in square kilometres (10,000 at first).
    virtual int GetMaxSquareKm() const = 0;
    virtual void SetMaxSquareKm(int squareKm) = 0;
    // 0 when the download has started (its outcome goes to the listener); otherwise the online
    // services' reason, -12 for a total area above the limit, -35 when no tile covers the areas,
    // -14 when the map cache refused it. reserved is not used.
    virtual int StartDownload(const IList<IRectangleGeographicArea>& areas, Listener<IProgressListener> listener,
                              IList<IString>* reserved) = 0;
    // Cancels every map tile request, not only this service's; 0.
    virtual int CancelDownload() = 0;
    // Null until the first StartDownload that passed the online check.
    virtual ITransferStatistics* GetTransferStatistics() const = 0;
    virtual void Release() = 0;
};

} // namespace qor
