#include <Engine/SDK/SDKHttp.h>

#include "SDKHttpInternal.h"

#include <DBReader/MapDBReader.h>
#include <Engine/ApiImpl/OffboardDataTransferStatistics.h>
#include <Engine/ApiImpl/SDKImpl.h>
#include <Engine/MapRes/WorldMapDB.h>
#include <Engine/SDK/OnlineServicesController.h>
#include <Platform/IO/Log.h>
#include <Platform/Internet/HTTPConnectionPool.h>
#include <Platform/Serialization/CBStream.h>
#include <Platform/Serialization/CBVarInt.h>
#include <Platform/Serialization/StructEncoder.h>
#include <Platform/Strings/StrOps.h>
#include <Platform/Strings/Utf.h>

namespace pz {
const char* const ROUTING_REQ_URL = "/route_maps7";
const char* const SEARCH_REQ_URL = "/search_maps7";
const char* const PT_SCHEDULER_URL = "/pt_scheduler_maps7";
} // namespace pz

namespace {

// The service's base URL joined with the path; empty when the service has none.
pz::StringA ServiceUrl(pz::TServicesIDs service, const char* path)
{
    COnlineServicesController* online = qorImpl::SDK::GetOnlineServices();
    const pz::shared_ptr<const pz::StringA> base = online ? online->GetServiceURL(service, true)
                                                          : pz::shared_ptr<const pz::StringA>();
    if (!base || base->IsEmpty())
        return pz::StringA();
    return pz::StringA::FormatString("%s%s", base->GetString(), path);
}

// Queues a POST of body under the pool's ownership of listener; a refused listener is deleted.
// 0 when queued, -26 when refused.
int Post(const pz::StringA& url, pz::shared_ptr<pz::Stream> body, pz::HttpEngineObserver* listener, uint32 type,
         size_t tag, qorImpl::TOffboardDataTransferStatistics* statistics, uint32 timeout)
{
    pz::HTTPConnectionPool* pool = pz::HTTPConnectionPool::Instance();
    if (!pool || !pool->MakeRequest(url, pz::HTTPConnectionPool::TPostStreamData(body),
                                    pz::SafeHttpEngineObserver(listener), type, tag, true, statistics, timeout, 0,
                                    false)) {
        delete listener;
        return -26;
    }
    return 0;
}

pz::shared_ptr<pz::BinMem> NewBody() { return pz::make_shared<pz::BinMem>(0); }

// The version of the SDK's own map: other readers (a data provider's map cache) may register as
// the process's reader too.
uint32 OpenMapVersion()
{
    const pz::shared_ptr<CWorldMapDB> map = qorImpl::SDK::GetMapMgr();
    return map ? map->GetMapVer() : 0;
}

// The position and language fields that every search-service body carries; signed coordinates
// go as their 32-bit pattern, not zig-zag.
bool EncodePosition(pz::StructEncoder& e, const pz::Vec2<int>& position)
{
    return e.encode(4, static_cast<uint32>(position.x)) && e.encode(5, static_cast<uint32>(position.y));
}

// A language's text form, left out when empty; written from the stack, not from a fresh string.
bool EncodeLanguage(pz::StructEncoder& e, uint32 field, const pz::TLanguageCode& language)
{
    char text[16];
    language.ToString(text);
    return !*text || e.encode(field, static_cast<const char*>(text));
}

bool EncodeLanguages(pz::StructEncoder& e, const pz::TLanguageCode& interfaceLanguage,
                     const pz::TLanguageCode& mapLanguage)
{
    return EncodeLanguage(e, 20, interfaceLanguage) && EncodeLanguage(e, 21, mapLanguage);
}

// A wide text as UTF-8, left out when empty. A short text converts on the stack: the encoder's
// own scratch would be a fresh allocation for every body.
bool EncodeText(pz::StructEncoder& e, uint32 field, const pz::StringW& text)
{
    if (text.IsEmpty())
        return true;
    const wchar* units = text.GetString();
    const unsigned long count = pz::wcslen(units);
    char utf8[256];
    // Up to three bytes a unit (a pair of units takes four), and the terminator.
    if (count == 0 || 3 * count + 1 > sizeof utf8)
        return e.encode(field, text);
    // A non-empty text that comes out empty did not convert.
    if (pz::utf16_to_utf8(units, static_cast<int>(count), utf8, sizeof utf8, true) <= 0)
        return false;
    return e.encode(field, static_cast<const char*>(utf8));
}

// The value block's entry count: the window's length, but never past the value list's end (a
// window may reach beyond it: only entries that exist are sent, and counted).
uint64 ValueBlockLength(const TSearchInput& input)
{
    const uint64 length = input.m_poiCategoryEndWord > input.m_poiCategoryFirstWord
                              ? static_cast<uint64>(input.m_poiCategoryEndWord) - static_cast<uint64>(input.m_poiCategoryFirstWord)
                              : 0;
    return length > input.m_poiCategoryBits.size() ? input.m_poiCategoryBits.size() : length;
}

uint32 ZigZag32(uint32 d) { return (d << 1) ^ static_cast<uint32>(static_cast<int32>(d) >> 31); }

// The links of a search along a route, each a nested record of field 8; repeated values and
// coordinates go as changes from the link before.
bool EncodeLinks(pz::StructEncoder& e, const pz::deque<TSearchInput::TLink>& links)
{
    const TSearchInput::TLink* previous = nullptr;
    // One child for every link: begin empties it and keeps its memory.
    pz::StructEncoder child{pz::shared_ptr<pz::Stream>()};
    child.m_parent = &e;
    child.m_field = 8;
    for (const TSearchInput::TLink& link : links) {
        const auto delta = [previous](int32 now, int32 before) {
            return ZigZag32(static_cast<uint32>(now) - (previous ? static_cast<uint32>(before) : 0u));
        };
        const TSearchInput::TLink& last = previous ? *previous : link;
        if (!child.begin() || !child.encode(1, link.m_firstValue) ||
            (!previous || previous->m_secondValue != link.m_secondValue ? !child.encode(2, link.m_secondValue) : false) ||
            (!previous || previous->m_linkByte != link.m_linkByte ? !child.encode(3, link.m_linkByte) : false) ||
            !child.encode(4, link.m_packedValue) ||
            !child.encode(5, delta(link.m_firstPoint.y, last.m_firstPoint.y)) ||
            !child.encode(6, delta(link.m_firstPoint.x, last.m_firstPoint.x)) ||
            !child.encode(7, delta(link.m_secondPoint.y, last.m_secondPoint.y)) ||
            !child.encode(8, delta(link.m_secondPoint.x, last.m_secondPoint.x)) || !child.end())
            return false;
        previous = &link;
    }
    return true;
}

bool EncodeArea(pz::StructEncoder& e, const TSearchInput::ISearchArea* area)
{
    // With no area there is no area type to send.
    if (!area)
        return true;
    pz::StructEncoder child{pz::shared_ptr<pz::Stream>()};
    child.m_parent = &e;
    child.m_field = 28;
    return e.encode(27, area->GetType()) && child.begin() && area->Encode(child) && child.end();
}

} // namespace

namespace http {
namespace internal {

pz::StringA SearchUrl() { return ServiceUrl(pz::eOnlineSearch, pz::SEARCH_REQ_URL); }
int PostSearch(const pz::StringA& url, pz::shared_ptr<pz::Stream> body, pz::HttpEngineObserver* listener, size_t tag,
               qorImpl::TOffboardDataTransferStatistics* statistics)
{
    return Post(url, body, listener, CSDKHttpEngine::kSearchRequestType, tag, statistics, 0);
}
pz::shared_ptr<pz::BinMem> NewBody() { return ::NewBody(); }
bool EncodePosition(pz::StructEncoder& e, const pz::Vec2<int>& position) { return ::EncodePosition(e, position); }
bool EncodeLanguages(pz::StructEncoder& e, const pz::TLanguageCode& interfaceLanguage,
                     const pz::TLanguageCode& mapLanguage)
{
    return ::EncodeLanguages(e, interfaceLanguage, mapLanguage);
}

} // namespace internal
} // namespace http

// ---- CSDKHttpEngine -----------------------------------------------------------------------------

bool CSDKHttpEngine::Initialize()
{
    if (pz::HTTPConnectionPool* pool = pz::HTTPConnectionPool::Instance()) {
        pool->RegisterRequestType(kRouteRequestType);
        pool->RegisterRequestType(kSearchRequestType);
    }
    const std::function<bool()> initialize = Hook(InitializeCallback());
    return initialize ? initialize() : true;
}

int CSDKHttpEngine::RouteRequest(pz::shared_ptr<CRouteSys> route, pz::shared_ptr<pz::Stream> body,
                                 qorImpl::TOffboardDataTransferStatistics* statistics)
{
    const pz::StringA url = ServiceUrl(pz::eRouting, pz::ROUTING_REQ_URL);
    if (url.IsEmpty()) {
        pz::LogHelper(pz::Log::eError, __FILE__, __LINE__, "E")
            .LogA("<%s><%s> Routing service unavailable", "SDK", PZ_FUNC_NAME);
        return -24;
    }
    return Post(url, body, new http::RoutingListener(route), kRouteRequestType, reinterpret_cast<size_t>(route.get()),
                statistics, kRouteTimeout);
}

void CSDKHttpEngine::CancelRouteRequest(pz::shared_ptr<CRouteSys> route)
{
    if (pz::HTTPConnectionPool* pool = pz::HTTPConnectionPool::Instance())
        pool->Cancel(kRouteRequestType, false, reinterpret_cast<size_t>(route.get()), false, true);
}

void CSDKHttpEngine::CancelSearchRequest(unsigned long tag)
{
    if (const TSearchCanceller cancel = Hook(Senders().searchCancel)) {
        cancel(tag);
        return;
    }
    if (pz::HTTPConnectionPool* pool = pz::HTTPConnectionPool::Instance())
        pool->Cancel(kSearchRequestType, false, tag, false, true);
}

// Every search-service request shares one type: a contour cancel stops a search of the tag too.
void CSDKHttpEngine::CancelContourRequest(unsigned long tag) { CancelSearchRequest(tag); }

int CSDKHttpEngine::SearchRequest(const TSearchInput* input, qorImpl::TOffboardDataTransferStatistics* statistics)
{
    if (const TSearchSender send = Hook(Senders().search))
        return send(input, statistics);
    return http::SearchRequest::Search(input, statistics);
}

bool CSDKHttpEngine::RequestCountryAndStateDetails(const uint32& mapVersion, const pz::StringW& name,
                                                   const pz::Vec2<int>& position, const bool& flag,
                                                   const pz::TLanguageCode& interfaceLanguage,
                                                   const pz::TLanguageCode& mapLanguage,
                                                   pz::shared_ptr<qorImpl::CLandmark> landmark, uint64 tag,
                                                   qorImpl::TOffboardDataTransferStatistics* statistics,
                                                   TOperationObserver observer)
{
    if (const TCountryAndStateSender send = Hook(Senders().countryAndState))
        return send(mapVersion, name, position, flag, interfaceLanguage, mapLanguage, landmark, tag, statistics,
                    observer);
    return http::SearchRequest::RequestCountryAndStateDetails(mapVersion, name, position, flag, interfaceLanguage,
                                                              mapLanguage, landmark, tag, statistics, observer) == 0;
}

// ---- Listeners ----------------------------------------------------------------------------------

namespace http {

int32 TranslateStatus(int32 httpStatus)
{
    switch (httpStatus) {
    case 404:
        return -24;
    case 400:
    case 500:
        return -15;
    default:
        return 0;
    }
}

int32 RoutingListener::HttpDataReceived(const signed char* data, uint32 size)
{
    if (!m_pRoute)
        return 0;
    return m_pRoute->OnlineRouteResponseUpdated(reinterpret_cast<const unsigned char*>(data), size) ? 0 : -6;
}

TAlgErrors RoutingListener::RouteError(int32 result)
{
    if (result == 0)
        return 0;
    if (result == -3)
        return 5;
    if (pz::HTTPConnectionPool::IsNetworkError(result))
        return 16;
    if (result == -38)
        return 18;
    return 8;
}

void RoutingListener::HttpRequestCompleted(int32 result)
{
    if (!m_pRoute)
        return;
    m_pRoute->OnlineRouteResponseFinish(RouteError(result));
    // This share may be the route's last, and a route leaves the unlocked live list as it dies:
    // it goes on the API thread. A shot that cannot be posted drops it here, as before.
    pz::shared_ptr<CRouteSys> share;
    share.swap(m_pRoute);
    pz::EmulTimer::_SingleShotMaker(__FILE__, __LINE__)(0, pz::procedure<void>([share]() mutable { share.reset(); }));
}

int32 SearchListener::HttpDataReceived(const signed char* data, uint32 size)
{
    if (!m_pSearch)
        return 0;
    return m_pSearch->NewSearchOnlineData(reinterpret_cast<const unsigned char*>(data), size) ? 0 : -6;
}

void SearchListener::HttpRequestCompleted(int32 result)
{
    if (!m_pSearch || result == -3)
        return;
    if (result == 0)
        m_pSearch->NewSearchOnlineData(nullptr, 0);
    else
        m_pSearch->OnlineSearchError(result);
}

// ---- Search-service bodies ----------------------------------------------------------------------

void SearchRequest::EncodeValueBlock(const TSearchInput& input, pz::BinMem& out)
{
    const uint64 length = ValueBlockLength(input);
    pz::_CBStream s(&out);
    // A failed write ends the block where it stands; what was written is sent.
    if (!pz::_CBEncodeInt(s, static_cast<unsigned long>(input.m_poiCategoryFirstWord)) ||
        !pz::_CBEncodeInt(s, static_cast<unsigned long>(length)) ||
        !pz::_CBEncodeInt(s, static_cast<unsigned long>(input.m_poiCategoryCount)))
        return;
    for (uint64 i = 0; i < length; ++i)
        if (!pz::_CBEncodeInt(s, static_cast<unsigned int>(input.m_poiCategoryBits[static_cast<size_t>(i)])))
            return;
}

bool SearchRequest::EncodeSearch(const TSearchInput& input, uint32 mapVersion, pz::shared_ptr<pz::BinMem> out)
{
    const uint32 kind = input.m_type & 0xF;
    const bool text = kind == 0 || kind == 1 || kind == 2 || kind == 6 || kind == 7 || kind == 10;
    if (!text)
        return false;
    const bool addresses = kind == 0 || kind == 1 || kind == 10;
    const bool context = kind == 6 || kind == 7;

    pz::StructEncoder e(out);
    if (!e.begin() || !e.encode(2, mapVersion) || !e.encode(3, static_cast<uint32>(input.m_type & 0xFF)) ||
        !EncodePosition(e, input.m_refPosition))
        return false;
    if (kind == 10 && !EncodeArea(e, input.m_area.get()))
        return false;
    if (!EncodeText(e, 6, input.m_text) || !e.encode(7, static_cast<uint32>(input.m_filter & 0xFF)))
        return false;
    if (addresses && !e.encode(29, input.m_searchAddresses))
        return false;
    if (kind == 2 && !EncodeLinks(e, input.m_routeLinks))
        return false;
    if (context && (!e.encode(11, input.m_detailLevels) || !e.encode(12, input.m_parentAdminId) ||
                    !e.encode(13, input.m_parentCountryIso) || !e.encode(15, input.m_parentLevel) ||
                    !e.encode(16, input.m_parentCountryId)))
        return false;
    // Three var-ints of at most ten bytes and entries of at most five: a short list's block is
    // written on the stack, a long one's on the heap.
    unsigned char stackBlock[96];
    pz::BinMem block(0);
    if (3 * 10 + 5 * ValueBlockLength(input) <= sizeof stackBlock)
        block.Open(stackBlock, sizeof stackBlock, true);
    EncodeValueBlock(input, block);
    return e.encode(17, static_cast<uint32>(input.m_routeCorridor)) && e.encode(25, block) && e.encode(19, static_cast<uint32>(input.m_flags)) &&
           EncodeLanguages(e, input.m_uiLanguage, input.m_mapLanguage) &&
           e.encode(22, input.m_maxMatches) && e.encode(26, input.m_allowFuzzy) &&
           e.encode(30, input.m_estimateHouseNumbers) && e.end();
}

bool SearchRequest::EncodeCountryAndState(uint32 mapVersion, const pz::StringW& name, const pz::Vec2<int>& position,
                                          bool flag, const pz::TLanguageCode& interfaceLanguage,
                                          const pz::TLanguageCode& mapLanguage, pz::shared_ptr<pz::BinMem> out)
{
    pz::StructEncoder e(out);
    return e.begin() && e.encode(2, mapVersion) && e.encode(3, 9u) && EncodePosition(e, position) &&
           EncodeText(e, 6, name) && e.encode(11, flag ? 1u : 2u) && EncodeLanguages(e, interfaceLanguage, mapLanguage) &&
           e.end();
}

int SearchRequest::Search(const TSearchInput* input, qorImpl::TOffboardDataTransferStatistics* statistics)
{
    if (!input)
        return -26;
    const pz::StringA url = ServiceUrl(pz::eOnlineSearch, pz::SEARCH_REQ_URL);
    if (url.IsEmpty())
        return -24;
    const pz::shared_ptr<pz::BinMem> body = NewBody();
    if (!body || !EncodeSearch(*input, OpenMapVersion(), body))
        return -26;
    return Post(url, body, new SearchListener(input->m_replyTarget), CSDKHttpEngine::kSearchRequestType,
                reinterpret_cast<size_t>(input->m_replyTarget), statistics, 0);
}

int SearchRequest::RequestCountryAndStateDetails(const uint32& mapVersion, const pz::StringW& name,
                                                 const pz::Vec2<int>& position, const bool& flag,
                                                 const pz::TLanguageCode& interfaceLanguage,
                                                 const pz::TLanguageCode& mapLanguage,
                                                 pz::shared_ptr<qorImpl::CLandmark> landmark, uint64 tag,
                                                 qorImpl::TOffboardDataTransferStatistics* statistics,
                                                 const CSDKHttpEngine::TOperationObserver& observer)
{
    const pz::StringA url = ServiceUrl(pz::eOnlineSearch, pz::SEARCH_REQ_URL);
    if (url.IsEmpty())
        return -24;
    const pz::shared_ptr<pz::BinMem> body = NewBody();
    if (!body || !EncodeCountryAndState(mapVersion, name, position, flag, interfaceLanguage, mapLanguage, body))
        return -26;
    return Post(url, body, new NodeDetailsListener(observer, landmark), CSDKHttpEngine::kSearchRequestType,
                static_cast<size_t>(tag), statistics, 0);
}

} // namespace http
