#pragma once
// What the search-service requests in their own source files share with SDKHttp.cpp: the
// service URL, the queueing of a POST and the body fields every search-service body carries.
#include <Platform/IO/MemStream.h>
#include <Platform/Internet/HttpEngineObserver.h>
#include <Platform/Math/Vectors/Vector2.h>
#include <Platform/STL/shared_ptr.h>
#include <Platform/Strings/DString.h>
#include <Platform/Strings/LanguageCode.h>

namespace qorImpl {
class TOffboardDataTransferStatistics;
}
namespace pz {
class BinMem;
class StructEncoder;
} // namespace pz

namespace http {
namespace internal {

// The search service's URL + "/search_maps7"; empty when the service has none.
pz::StringA SearchUrl();
// Queues a search-service POST of body under tag; a refused listener is deleted. 0 when queued,
// -26 when refused.
int PostSearch(const pz::StringA& url, pz::shared_ptr<pz::Stream> body, pz::HttpEngineObserver* listener, size_t tag,
               qorImpl::TOffboardDataTransferStatistics* statistics);
pz::shared_ptr<pz::BinMem> NewBody();
// Encodes a fresh body with encode(body) and queues it with the listener make() answers. False
// without a search URL, when encoding fails or when the pool refuses (the listener is deleted).
template <class Encode, class Make>
bool SendSearch(Encode encode, Make make, size_t tag, qorImpl::TOffboardDataTransferStatistics* statistics)
{
    const pz::StringA url = SearchUrl();
    if (url.IsEmpty())
        return false;
    const pz::shared_ptr<pz::BinMem> body = NewBody();
    if (!body || !encode(body))
        return false;
    return PostSearch(url, body, make(), tag, statistics) == 0;
}
bool EncodePosition(pz::StructEncoder& e, const pz::Vec2<int>& position);
bool EncodeLanguages(pz::StructEncoder& e, const pz::TLanguageCode& interfaceLanguage,
                     const pz::TLanguageCode& mapLanguage);

} // namespace internal
} // namespace http
