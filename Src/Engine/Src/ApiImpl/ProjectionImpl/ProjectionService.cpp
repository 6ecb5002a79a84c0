/*
 * Converts a position between projections over HTTP and fills the target from the JSON reply.
 * Convert picks a reader for the target's type, then either queues one request or, when either
 * side is a three-word address, runs a chain of one or two requests on the caller's thread. Wait
 * blocks a chain until its request completes, runs out of time or the service closes. m_Waiters,
 * m_nChains and m_Closing let the destructor wake the chains and hold the service until the last
 * one has ended.
 */
#include <Engine/ApiImpl/ProjectionServiceImpl.h>

#include <API/Coordinates.h>
#include <API/Projection.h>
#include <Engine/ApiImpl/CString.h>
#include <Engine/ApiImpl/ProjectionImpl/HttpRequestProjection.h>
#include <Engine/ApiImpl/ProjectionImpl/Projections.h>
#include <Engine/ApiImpl/SDKImpl.h>
#include <Platform/Internet/HTTPConnectionPool.h>
#include <Platform/JSON/JsonToVariant.h>
#include <Platform/JSON/YajlGen.h>
#include <Platform/Strings/IsoCodes.h>
#include <Platform/Utils/VariantType.h>

#include <memory>

namespace qorImpl {

namespace projection_service {

using TRequestPtr = std::unique_ptr<HttpRequestProjection>;

// The cast is unchecked: T must match to.Type(), which MakeRequestFor sees to. The lambda copies
// the shared pointer, so the helper lives as long as the reader inside the request.
template <class T> HttpRequestProjection* MakeRequest(qor::IProjection& to, const qor::Listener<qor::IProgressListener>& listener)
{
    const auto helper = pz::make_shared<ProjectionHelper<T>>(static_cast<T&>(to));
    if (!helper)
        return nullptr;
    HttpRequestProjection::TReader reader([helper](pz::BinMem& reply) { return helper->AssignProjection(reply); });
    if (!reader)
        return nullptr;
    return new HttpRequestProjection(listener, reader);
}

// Null means a type with no case here or a failed allocation in MakeRequest; Convert answers both
// with -21.
HttpRequestProjection* MakeRequestFor(qor::IProjection& to, const qor::Listener<qor::IProgressListener>& listener)
{
    switch (to.Type()) {
    case qor::EPR_BNG: return MakeRequest<TBNGProjection>(to, listener);
    case qor::EPR_LAM: return MakeRequest<TLAMProjection>(to, listener);
    case qor::EPR_UTM: return MakeRequest<TUTMProjection>(to, listener);
    case qor::EPR_MGRS: return MakeRequest<TMGRSProjection>(to, listener);
    case qor::EPR_GK: return MakeRequest<TGKProjection>(to, listener);
    case qor::EPR_WGS84: return MakeRequest<TWGS84Projection>(to, listener);
    case qor::EPR_W3W: return MakeRequest<TWhatThreeWordsProjection>(to, listener);
    default: return nullptr;
    }
}

pz::StringA Utf8(const qor::IString& text)
{
    return pz::StringA(CString(text).ConvertToString(0, -1).c_str());
}

pz::shared_ptr<pz::BinMem> NewBody() { return pz::make_shared<pz::BinMem>(-1); }

// A copy of the chain's first reply, parsed; false when it is empty or not JSON.
bool ParseFirstReply(pz::BinMem& reply, pz::Variant& parsed)
{
    if (reply.GetSize() == 0)
        return false;
    // The copy is rewound after the write because parsing starts at the stream position; the
    // reply's own position is left alone.
    pz::BinMem copy(-1);
    copy.Write(reply.GetBuffer(), static_cast<unsigned long>(reply.GetSize()));
    copy.SeekStart();
    pz::StringA error;
    parsed = pz::JsonToVariant::Parse(copy, error);
    return error.IsEmpty();
}

// The interface language in two-letter form ("de-DE"): the converter takes the three-letter
// language and region only, not the script and variant that the code's text also holds.
pz::StringA InterfaceLanguage()
{
    const std::string text = SDK::GetUILanguage().ToString().GetPtr();
    std::string tag = text.substr(0, text.find('-'));
    const size_t region = text.find('-');
    // Three characters after the dash count as a region only when the text ends there or another
    // dash follows. "deu-DEU" is kept whole, while "zho-Hans-CHN" has an 's' at index 7 and is cut
    // to "zho".
    if (region != std::string::npos && text.size() >= region + 4 &&
        (text.size() == region + 4 || text[region + 4] == '-'))
        tag += text.substr(region, 4);
    return pz::IsoLangCountry::ConvertLangCountryIso3_to_Iso2(pz::StringA(tag.c_str()), true);
}

} // namespace projection_service

using namespace projection_service;

ProjectionService::ProjectionService() : m_Closing(false), m_nChains(0)
{
    if (pz::HTTPConnectionPool* pool = pz::HTTPConnectionPool::Instance())
        pool->RegisterRequestType(kRequestType);
}

ProjectionService::~ProjectionService()
{
    // Set before the waiters are woken: a chain that enters Wait after the loop was not in the
    // list, but finds m_Closing set in its own predicate.
    m_Closing = true;
    {
        pz::ThreadSyncLock lock(m_WaitersSync);
        // The empty update only makes the waiting thread test its predicate again. The lock keeps
        // the pointers valid, since Wait removes its request under the same lock before the
        // request can be destroyed.
        for (HttpRequestProjection* waiting : m_Waiters)
            waiting->Completion().Update([](bool&) {});
    }
    m_nChains.WaitUntil([](int chains) { return chains == 0; });
}

int ProjectionService::Convert(const qor::IProjection& from, qor::IProjection& to,
                               qor::Listener<qor::IProgressListener> listener)
{
    const int kind = to.Type();
    if (kind == qor::EPR_Undefined)
        return -15;
    if (kind < 0 || kind > qor::EPR_W3W)
        return -21;
    TRequestPtr request(MakeRequestFor(to, listener));
    if (!request)
        return -21;
    if (from.Type() == qor::EPR_W3W || kind == qor::EPR_W3W) {
        // Counted before any work, so the destructor waits for this chain. Every return of the
        // workflow comes back here, so the count is lowered once per chain.
        m_nChains.Update([](int& chains) { ++chains; });
        const int result = WhatThreeWordsWorkflow(from, to, *request, listener);
        // The request's session ends before the service may go.
        request.reset();
        m_nChains.Update([](int& chains) { --chains; });
        return result;
    }

    const pz::shared_ptr<pz::BinMem> body = NewBody();
    if (!body)
        return -14;
    CreateJSONForPost(from, to.Type(), *body);
    // On a non-zero result the unique pointer still owns the request and frees it.
    const int result = request->Request(body, GetRequestLink(from.Type(), to.Type()), m_nTimeoutMs);
    // Queued, the pool owns the request.
    if (result == 0)
        request.release();
    return result;
}

// Returns when the request is done, the time limit has passed or the service closes. That is no
// proof of a reply, so the two-step chains test the reply before they use it.
void ProjectionService::Wait(HttpRequestProjection& request)
{
    {
        pz::ThreadSyncLock lock(m_WaitersSync);
        m_Waiters.push_back(&request);
    }
    const bool expired =
        request.Completion().WaitUntilTimeout([this](bool done) { return done || m_Closing.Get(); }, m_nTimeoutMs);
    {
        pz::ThreadSyncLock lock(m_WaitersSync);
        for (size_t i = 0; i < m_Waiters.size(); ++i)
            if (m_Waiters[i] == &request) {
                // Order does not matter, so the last entry fills the gap: removing A from A, B, C
                // leaves C, B.
                m_Waiters[i] = m_Waiters[m_Waiters.size() - 1];
                m_Waiters.pop_back();
                break;
            }
    }
    if (expired) {
        // The transfer completes with -3, and the chain ends through that completion.
        request.CancelTransfer();
        // No time limit here: the request must not be destroyed or reused while its transfer may
        // still be running.
        request.Completion().WaitUntil([](bool done) { return done; });
    }
}

// A non-zero result means a request that could not be started, a body that could not be allocated
// or a first reply of no use. 0 means the last request was started and waited for; it does not
// carry that request's own outcome.
int ProjectionService::WhatThreeWordsWorkflow(const qor::IProjection& from, const qor::IProjection& to,
                                              HttpRequestProjection& request,
                                              qor::Listener<qor::IProgressListener>)
{
    const qor::EProjectionType fromKind = from.Type();
    const qor::EProjectionType toKind = to.Type();
    if (fromKind == qor::EPR_WGS84 && toKind == qor::EPR_W3W) {
        const qor::ICoordinates& c = static_cast<const qor::IWGS84Projection&>(from).GetCoordinates();
        const pz::StringA language = InterfaceLanguage();
        pz::StringA query;
        // Six decimals: 52.5200066 goes out as 52.520007, a step of roughly 0.1 m in latitude.
        query.FormatLI_("convert-to-3wa?coordinates=%.6f,%.6f&language=", c.GetLatitude(), c.GetLongitude());
        query += EncodeQueryValue(language).GetPtr();
        query += "&key=";
        query += EncodeQueryValue(Utf8(static_cast<const qor::IW3WProjection&>(to).GetToken())).GetPtr();
        if (const int started = request.RequestWhatThreeWords(query, m_nTimeoutMs))
            return started;
        Wait(request);
        return 0;
    }
    if (fromKind == qor::EPR_W3W) {
        const auto& words = static_cast<const qor::IW3WProjection&>(from);
        pz::StringA query("convert-to-coordinates?words=");
        query += EncodeQueryValue(Utf8(words.GetWords())).GetPtr();
        query += "&key=";
        query += EncodeQueryValue(Utf8(words.GetToken())).GetPtr();
        if (toKind == qor::EPR_WGS84) {
            if (const int started = request.RequestWhatThreeWords(query, m_nTimeoutMs))
                return started;
            Wait(request);
            return 0;
        }
        // The first reply is not in the shape the target's AssignMap reads, so this step is marked
        // internal and its reply is parsed here. The same request object then serves the second
        // step.
        request.SetInternal(true);
        if (const int started = request.RequestWhatThreeWords(query, m_nTimeoutMs))
            return started;
        Wait(request);
        pz::Variant first;
        if (!ParseFirstReply(request.Reply(), first))
            return -15;
        // An error reply is valid JSON too, so it passes the parser and has to be caught by its
        // code.
        if (!first.find("error").find("code").get<pz::StringA>().IsEmpty())
            return -15;
        const pz::Variant& coordinates = first.find("coordinates");
        const pz::shared_ptr<pz::BinMem> body = NewBody();
        if (!body)
            return -14;
        {
            // Translates the reply for the next request: coordinates with lat 52.5 and lng 13.4
            // and a UTM target become to "utm", from "wgs84", lat 52.5, lon 13.4. No call closes
            // the map by hand, so gen and map stay inside this block and are gone before the body
            // is sent.
            pz::YajlGen gen;
            if (gen.Create(*body, true)) {
                pz::YajlGen map = gen.map();
                map.set("to");
                map.set(convertTypeToString(toKind).GetPtr());
                map.set("from");
                map.set(convertTypeToString(qor::EPR_WGS84).GetPtr());
                map.set("lat");
                map.set(coordinates.find("lat").get<double>());
                map.set("lon");
                map.set(coordinates.find("lng").get<double>());
            }
        }
        // Done only after the first reply has been read out; the internal mark comes off for the
        // step that delivers the result.
        request.Reset();
        request.SetInternal(false);
        if (const int started = request.RequestHttpEngine(body, GetRequestLink(qor::EPR_WGS84, toKind), m_nTimeoutMs))
            return started;
        Wait(request);
        return 0;
    }
    // Another kind to a three-word address: through WGS84 first.
    const pz::shared_ptr<pz::BinMem> body = NewBody();
    if (!body)
        return -14;
    CreateJSONForPost(from, qor::EPR_WGS84, *body);
    request.SetInternal(true);
    if (const int started = request.RequestHttpEngine(body, GetRequestLink(fromKind, qor::EPR_WGS84), m_nTimeoutMs))
        return started;
    Wait(request);
    pz::Variant first;
    if (!ParseFirstReply(request.Reply(), first))
        return -21;
    // A local target keeps the intermediate position out of the caller's objects.
    TWGS84Projection scratch;
    if (!scratch.AssignMap(first))
        return -15;
    request.Reset();
    request.SetInternal(false);
    pz::StringA query;
    query.FormatLI_("convert-to-3wa?coordinates=%.6f,%.6f&key=", scratch.GetCoordinates().GetLatitude(),
                    scratch.GetCoordinates().GetLongitude());
    query += EncodeQueryValue(Utf8(static_cast<const qor::IW3WProjection&>(to).GetToken())).GetPtr();
    if (const int started = request.RequestWhatThreeWords(query, m_nTimeoutMs))
        return started;
    Wait(request);
    return 0;
}

} // namespace qorImpl
