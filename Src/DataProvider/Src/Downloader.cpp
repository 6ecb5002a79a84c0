#include "Downloader.h"

#include <DataProvider/DataLocation.h>
#include <DataProvider/DataProviderController.h>
#include <Platform/Utils/Listener.h>
#include <Platform/Utils/System.h>

#include <utility>

namespace dp {
namespace online {

namespace downloader_detail {

// One row of the provider table: request details (a format with the parameter where it has %u)
// and the generic tile data provider id, 0 for none.
struct TProviderRow {
    const char* details;
    uint8 genericId;
};

TProviderRow ProviderRow(uint32 type)
{
    switch (type & 0xFFu) {
    case 2:
        return {"elevation", 4};
    case 3:
        return {"satellite", 3};
    case 4:
        return {"weather", 1};
    case 5:
        return {"weather_forecast", 2};
    case 6:
        return {"overlays_%u", 6};
    case 11:
        return {"", 11};
    case 12:
        return {"fdw_%u", 12};
    case 13:
        return {"fdw_clusters_%u", 13};
    default:
        return {"", 0};
    }
}

// The data location with the controller held for the call, which may come on a transfer thread
// while the owner lets the controller go.
class LocationHold {
public:
    LocationHold() : m_controller(CDataProviderController::HoldInstance()) {}
    CDataProviderController::IDataLocation* operator->() const { return m_controller->GetDataLocation(); }
    explicit operator bool() const { return m_controller && m_controller->GetDataLocation(); }

private:
    pz::shared_ptr<CDataProviderController> m_controller;
};

} // namespace downloader_detail

using namespace downloader_detail;

CDownloader::CDownloader(uint32 type, uint32 param, pz::shared_ptr<pz::HTTPConnectionPool::ITransfer> transfer)
    : m_type(type), m_param(param), m_transfer(std::move(transfer))
{
}

CDownloader::~CDownloader() = default;

void CDownloader::HttpHeaderReceived(const pz::HttpEngineHeader&) {}

pz::StringA CDownloader::GetRequestDetails() const
{
    const char* details = ProviderRow(m_type).details;
    return pz::StringA::FormatString(details, m_param);
}

uint8 CDownloader::GetGenericTileDataProviderId() const
{
    const uint8 id = ProviderRow(m_type).genericId;
    if (id == 0)
        PZ_ASSERT(false);
    return id;
}

pz::StringA CDownloader::ServiceUrl(bool first, bool* registered) const
{
    if (registered)
        *registered = false;
    const LocationHold location;
    if (!location)
        return pz::StringA();
    const pz::StringA service = location->GetServiceUrl(m_type, m_param, first, registered);
    if (service.IsEmpty())
        return service;
    const pz::StringA relative = RelativeUrl();
    return pz::StringA::FormatString("%s%s", service.GetPtr(), relative.IsEmpty() ? "" : relative.GetPtr());
}

pz::StringA CDownloader::GetUrl() const { return ServiceUrl(true); }

pz::StringA CDownloader::GetUrlEx() const { return ServiceUrl(false); }

uint32 CDownloader::GetRequestType(uint32 type, uint32 param, uint32 kind)
{
    const LocationHold location;
    // The controller lets its singleton go before its caches, which cancel by these values while
    // they are torn down: the table answers then.
    const uint32 service = location ? location->GetServiceId(type) : CDataLocation::ServiceIdOf(type);
    if (param <= 0xFFu)
        return service << 24 | param << 8 | (kind & 0xFFu);
    return service << 24 | ((param << 1 | kind) & 0xFFFFu);
}

pz::StringA CDownloader::Authorization() const
{
    // Decided with the URL in MakeRequest: asking the data location again here, on the transfer
    // thread and perhaps long after, could judge a URL other than the one the request went to.
    return m_sendToken ? HttpEngineObserver::Authorization() : pz::StringA();
}

bool CDownloader::MakeRequest(pz::shared_ptr<pz::BinMem> streamPtr, uint32 kind, size_t ownerTag)
{
    return MakeRequest(std::move(streamPtr), kind, ownerTag, "", true, 0);
}

bool CDownloader::MakeRequest(pz::shared_ptr<pz::BinMem> streamPtr, uint32 kind, size_t ownerTag, const char* urlTail,
                              bool autoDelete, uint32 timeout)
{
    PZ_ASSERT(streamPtr);
    // Every caller passes a body; a missing one would turn the POST into a GET.
    if (!streamPtr)
        return false;
    bool registered = false;
    pz::StringA url = ServiceUrl(true, &registered);
    if (url.IsEmpty())
        return false;
    if (urlTail && *urlTail)
        url += urlTail;
    // Read on the transfer thread; the pool's lock publishes it with the request.
    m_sendToken = !registered;
    pz::HTTPConnectionPool* pool = pz::HTTPConnectionPool::Instance();
    // Once queued, the pool owns (and may already have deleted) this downloader.
    return pool && pool->MakeRequest(url, pz::HTTPConnectionPool::TPostStreamData(streamPtr),
                                     pz::SafeHttpEngineObserver(this), GetRequestType(m_type, m_param, kind), ownerTag,
                                     autoDelete, m_transfer.get(), timeout, 0, false);
}

} // namespace online
} // namespace dp
