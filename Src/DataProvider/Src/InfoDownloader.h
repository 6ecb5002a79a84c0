#pragma once
// Asks a provider's online service for its info record: the current dataset, how long that holds,
// whether tile requests carry hashes, and the provider's own settings. One small POST to the
// service URL + "/overlays/info"; the plain reply is collected and, when it is a whole record,
// handed on byte for byte.
//
// Request body:
//   03 | 08 generic provider id | 10 provider parameter | 18 dataset time held (s, 0: none) | 04
// Elevation, parameter 0, no dataset yet: 03 08 04 10 00 18 00 04.
#include "Downloader.h"

#include <DataProvider/DataProviderTypes.h>
#include <DataProvider/ReplyLimits.h>

namespace pz {
// The path of the info requests, behind the service URL.
constexpr const char* OVERLAYS_INFO_URL = "/overlays/info";
} // namespace pz

namespace dp {
namespace online {

class CInfoDownloader : public CDownloader {
public:
    // The largest reply kept: the record carries the overlay's whole info stream, icon images and
    // texts among it, and any host an external registration names may serve it.
    static constexpr uint32 kMaxReplySize = online::kMaxReplySize;

    // The online cache's side; called once per request, on the transfer thread.
    class IListener : public pzAlloc {
    public:
        virtual ~IListener() = default;
        // info holds the whole record, positioned at its start; the other values are read from it.
        virtual void OnInfoDownloaded(TDatasetTimestamp datasetTime, uint32 validSeconds, const pz::BinMem& info,
                                      bool hashValidation) = 0;
        // -11 an empty reply, -15 one that is no whole record, else the transfer's error.
        virtual void OnInfoDownloadFailed(int error) = 0;
    };

    // The listener may be empty: the reply is then dropped.
    CInfoDownloader(uint32 type, uint32 param, pz::shared_ptr<pz::HTTPConnectionPool::ITransfer> transfer,
                    pz::shared_ptr<IListener> listener);
    ~CInfoDownloader() override;

    // Posts the request for a caller holding datasetTime. On true the pool owns this downloader
    // and deletes it after the completion; on false it stays the caller's.
    bool Request(uint32 datasetTime);
    // The request body, written at out's position; false when it could not be written.
    bool EncodeRequest(uint32 datasetTime, const pz::shared_ptr<pz::BinMem>& out) const;

    // The base's details followed by " info".
    pz::StringA GetRequestDetails() const override;
    pz::StringA RelativeUrl() const override;
    // 0, or -14 when the bytes could not all be kept or would make the reply pass kMaxReplySize.
    int32 HttpDataReceived(const signed char* data, uint32 count) override;
    void HttpRequestCompleted(int32 error) override;

private:
    pz::shared_ptr<IListener> m_listener;
    pz::BinMem m_body;
};

} // namespace online
} // namespace dp
