#pragma once
// The map area downloader service: the map database tiles of levels 12, 8 and 5 that cover the
// application's rectangles go to the map cache's bulk download, after a check of the total area.
#include <API/MapDownloaderService.h>
#include <Platform/Alloc/MemMgr.h>
#include <Platform/Math/Envelope.h>
#include <Platform/STL/shared_ptr.h>

namespace qorImpl {

class TOffboardDataTransferStatistics;

class CMapDownloaderService : public qor::IMapDownloaderService, public pzAlloc {
public:
    // The tile levels fetched for every rectangle, in this order.
    static constexpr uint32 kLevels[] = {12, 8, 5};
    static constexpr int kDefaultMaxSquareKm = 10000;

    CMapDownloaderService() = default;
    // Cancels every map tile request, as CancelDownload does.
    ~CMapDownloaderService() override;

    int GetMaxSquareKm() const override { return m_maxSquareKm; }
    // Any value, unchecked.
    void SetMaxSquareKm(int squareKm) override { m_maxSquareKm = squareKm; }
    int StartDownload(const qor::IList<qor::IRectangleGeographicArea>& areas,
                      qor::Listener<qor::IProgressListener> listener, qor::IList<qor::IString>* reserved) override;
    int CancelDownload() override;
    qor::ITransferStatistics* GetTransferStatistics() const override;
    // Deletes the service while the SDK is valid; otherwise nothing.
    void Release() override;

    // The area of an envelope in square metres: the longer of its two east-west edges times its
    // north-south edge.
    static uint64 AreaM2(const pz::Envelope<int>& envelope);

private:
    int m_maxSquareKm = kDefaultMaxSquareKm;
    pz::shared_ptr<TOffboardDataTransferStatistics> m_transferStatistics;
};

} // namespace qorImpl
