/*
 * Sends coordinate conversion requests over HTTP and reports their outcome to a progress listener.
 * Request goes through the shared connection pool, while RequestHttpEngine and
 * RequestWhatThreeWords run on the object's own engine as a session. In each case the reply
 * gathers in m_Reply, HttpRequestCompleted turns status, reader and body into one result code, and
 * a timer delivers it on the API thread. m_Completed tells when a transfer is over, and Reset
 * prepares the object for the next one.
 */
#include <Engine/ApiImpl/ProjectionImpl/HttpRequestProjection.h>

#include <API/Projection.h>
#include <API/String.h>
#include <Engine/ApiImpl/CString.h>
#include <Engine/ApiImpl/ProjectionServiceImpl.h>
#include <Engine/ApiImpl/SDKImpl.h>
#include <Engine/SDK/OnlineServicesController.h>
#include <Platform/DateTime/EmulTimer.h>
#include <Platform/Internet/HTTPConnectionPool.h>
#include <Platform/Internet/HttpEngineHeader.h>
#include <Platform/JSON/JsonToVariant.h>
#include <Platform/Utils/VariantType.h>

namespace pz {
const char* const PROJ_CONVERT = "/proj/convert";
const char* const PROJ_FROM_BNG = "/from/bng";
const char* const PROJ_TO_BNG = "/to/bng";
const char* const PROJ_FROM_LAM = "/from/lam";
const char* const PROJ_TO_LAM = "/to/lam";
const char* const PROJ_FROM_UTM = "/from/utm";
const char* const PROJ_TO_UTM = "/to/utm";
const char* const PROJ_FROM_MGRS = "/from/mgrs";
const char* const PROJ_TO_MGRS = "/to/mgrs";
const char* const PROJ_FROM_GK = "/from/gk";
const char* const PROJ_TO_GK = "/to/gk";
const char* const PROJ_FROM_WGS84 = "/from/wgs84";
const char* const PROJ_TO_WGS84 = "/to/wgs84";
// Unlike the path pieces above, this and the next one end in an open query parameter, whose value
// has to follow in encoded form.
const char* const PROJ_FROM_WHAT3WORDS = "/convert-to-coordinates?words=";
const char* const PROJ_TO_WHAT3WORDS = "/convert-to-3wa?coordinates=";
// No deployment has one by default: requests fail until it is set.
StringA WHAT_THREE_WORDS_BASE_URL("https://three-words.invalid/v3/");
} // namespace pz

namespace qorImpl {

namespace projection_request {

// The reply's "error" with what it decides: -21 for a body that is not JSON, -4 for a refused
// conversion or an error code, else 0; hint the error text.
int ReadReplyError(pz::BinMem& reply, pz::StringA& hint)
{
    // Needed because whoever wrote or read the body before has moved the stream's position;
    // HttpRequestCompleted lets m_Reader run first.
    reply.SeekStart();
    pz::StringA error;
    const pz::Variant parsed = pz::JsonToVariant::Parse(reply, error);
    if (!error.IsEmpty())
        return -21;
    const pz::Variant& text = parsed.find("error");
    hint = text.get<pz::StringA>();
    int result = 0;
    // The whole text has to match; any other error text is only passed on as the hint, unless a
    // code comes with it.
    if (hint.Compare("Cannot make conversion") == 0)
        result = -4;
    if (!text.find("code").get<pz::StringA>().IsEmpty())
        result = -4;
    return result;
}

} // namespace projection_request

using namespace projection_request;

// The enum value is the index into both tables, so their order has to match EProjectionType. From
// 5 to 0 gives "/proj/convert/from/wgs84/to/bng". A value outside 0 to 6 leaves its piece out.
pz::StringA GetRequestLink(qor::EProjectionType from, qor::EProjectionType to)
{
    static const char* const kFrom[] = {pz::PROJ_FROM_BNG,  pz::PROJ_FROM_LAM,   pz::PROJ_FROM_UTM,
                                        pz::PROJ_FROM_MGRS, pz::PROJ_FROM_GK,    pz::PROJ_FROM_WGS84,
                                        pz::PROJ_FROM_WHAT3WORDS};
    static const char* const kTo[] = {pz::PROJ_TO_BNG, pz::PROJ_TO_LAM,   pz::PROJ_TO_UTM,
                                      pz::PROJ_TO_MGRS, pz::PROJ_TO_GK,   pz::PROJ_TO_WGS84,
                                      pz::PROJ_TO_WHAT3WORDS};
    pz::StringA link(pz::PROJ_CONVERT);
    if (from >= 0 && from <= 6)
        link += kFrom[from];
    if (to >= 0 && to <= 6)
        link += kTo[to];
    return link;
}

// Percent-encodes byte by byte: a space becomes %20, and a two-byte UTF-8 letter such as C3 A9
// becomes %C3%A9. Separators like '/' and '&' are escaped too, so this is for single values and
// not for whole links.
pz::StringA EncodeQueryValue(const pz::StringA& text)
{
    static const char kHex[] = "0123456789ABCDEF";
    pz::StringA out;
    const char* p = text.GetPtr();
    for (uint32 i = 0, n = text.GetLength(); i < n; ++i) {
        // Unsigned, since a byte above 127 in a signed char would give a negative index into kHex.
        const auto c = static_cast<unsigned char>(p[i]);
        if ((c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '-' || c == '.' ||
            c == '_' || c == '~') {
            out += static_cast<char>(c);
        } else {
            const char escaped[4] = {'%', kHex[c >> 4], kHex[c & 15], 0};
            out += escaped;
        }
    }
    return out;
}

HttpRequestProjection::HttpRequestProjection(qor::Listener<qor::IProgressListener> listener, TReader reader)
    : m_Reader(std::move(reader)), m_Reply(-1), m_Listener(listener), m_Completed(false)
{
}

HttpRequestProjection::~HttpRequestProjection() = default;

// Builds the full address and fetches the authorization for it. The start is notified last, so a
// return of -25 for a missing service address comes without one.
int HttpRequestProjection::Prepare(const pz::StringA& link, pz::StringA& url)
{
    COnlineServicesController* online = SDK::GetOnlineServices();
    const pz::shared_ptr<const pz::StringA> base =
        online ? online->GetServiceURL(pz::eProjection, false) : pz::shared_ptr<const pz::StringA>();
    if (!base || base->IsEmpty())
        return -25;
    url = *base;
    url += link.GetPtr();
    m_Authorization = online->GetAppAuthorization();
    m_Listener.NotifyStart(false, false);
    return 0;
}

// Returns -10 when there is no pool or it does not take the request; 0 means only that the request
// was queued, and the result comes later through HttpRequestCompleted.
int HttpRequestProjection::Request(pz::shared_ptr<pz::BinMem> body, pz::StringA link, unsigned timeout)
{
    pz::StringA url;
    if (const int prepared = Prepare(link, url))
        return prepared;
    pz::HTTPConnectionPool* pool = pz::HTTPConnectionPool::Instance();
    // Set before the request is made, because the completion reads it to decide who sets
    // m_Completed.
    m_bSession = false;
    const bool queued =
        pool && pool->MakeRequest(url, pz::HTTPConnectionPool::TPostStreamData(body), pz::SafeHttpEngineObserver(this),
                                  ProjectionService::kRequestType,
                                  reinterpret_cast<size_t>(m_Listener.GetListener().getUid()), true, nullptr, timeout,
                                  0, false);
    return queued ? 0 : -10;
}

int HttpRequestProjection::StartOnSession(const pz::StringA& url, const pz::shared_ptr<pz::BinMem>& body,
                                          unsigned timeout)
{
    m_bSession = true;
    // Divides by 1000 and rounds up, so that a short timeout does not turn into 0: 1 gives 1, 1000
    // gives 1 and 1500 gives 2.
    m_Engine.SetNetworkOperationTimeout(static_cast<int32>((timeout + 999) / 1000));
    // A body makes it a POST, and without one it is a GET.
    return body ? m_Engine.PostRequest(url, pz::shared_ptr<pz::Stream>(body), *this, 0)
                : m_Engine.GetRequest(url, *this, 0);
}

int HttpRequestProjection::RequestHttpEngine(pz::shared_ptr<pz::BinMem> body, pz::StringA link, unsigned timeout)
{
    pz::StringA url;
    if (const int prepared = Prepare(link, url))
        return prepared;
    return StartOnSession(url, body, timeout);
}

int HttpRequestProjection::RequestWhatThreeWords(const pz::StringA& query, unsigned timeout)
{
    pz::StringA url;
    // The query is an argument and not part of the format, so the percent signs of encoded values
    // come through unchanged.
    url.Format_("%s%s", pz::WHAT_THREE_WORDS_BASE_URL.GetPtr(), query.GetPtr());
    // The three-word service gets no authorization of the online services.
    m_Authorization.Empty();
    m_Listener.NotifyStart(false, false);
    return StartOnSession(url, pz::shared_ptr<pz::BinMem>(), timeout);
}

void HttpRequestProjection::HttpHeaderReceived(const pz::HttpEngineHeader& header)
{
    m_nStatusCode = header.GetStatusCode();
}

int32 HttpRequestProjection::HttpDataReceived(const signed char* data, uint32 count)
{
    // A reply that could not be stored in full gives -14 instead of going on with a truncated
    // body.
    return m_Reply.Write(data, count) == count ? 0 : -14;
}

pz::StringA HttpRequestProjection::Authorization() const { return m_Authorization; }

// Settles the result in order of weight: the reader's error replaces a success, and an error found
// in the body replaces either. Status 500 with an HTML body ends as -21, status 400 with an error
// code in JSON as -4, and status 404 with an empty body as -1. Internal transfers skip all this
// and notify nobody.
void HttpRequestProjection::HttpRequestCompleted(int32 result)
{
    m_Reply.SeekStart();
    if (!m_bInternal) {
        pz::StringA hint;
        // The reader sees only replies of status 200 from a transfer that succeeded, so it need
        // not cope with error pages.
        if (result == 0 && m_nStatusCode == 200 && m_Reader) {
            const int read = m_Reader(m_Reply);
            if (read != 0)
                result = read;
        }
        int decided = 0;
        if (m_Reply.GetSize() != 0) {
            decided = ReadReplyError(m_Reply, hint);
            if (decided != 0)
                result = decided;
        }
        // A refusal by status is no success, even with a body that names no error.
        if (result == 0 && m_nStatusCode != 200)
            result = -1;
        // Listener, result and hint are captured by value, not through this, because the timer
        // fires later, when the request may have been reset or destroyed.
        const SafeProgressListener listener = m_Listener;
        // The hint becomes an API string on the API thread: the transfer thread makes nothing of
        // the SDK's.
        const pz::procedure<void> complete([listener, result, hint]() {
            // The captured listener is const inside the lambda, so the notification goes through a
            // copy.
            SafeProgressListener notifier = listener;
            const CString text(hint.GetPtr(), -1);
            notifier.NotifyComplete(result, qor::String(text.GetData() ? text.GetData() : u"", text.GetLength()),
                                    false);
        });
        pz::EmulTimer::SingleShot(0, pz::EmulTimer::TSingleShotProc(complete, nullptr), nullptr, __FILE__, __LINE__);
    }
    // A session's flag waits for the session to be free again (HttpFinished): the chain's next
    // transfer would find it busy.
    if (!m_bSession)
        m_Completed = true;
}

pz::THttpFinishFlags HttpRequestProjection::_HttpRequestCompletedEx(int32 result, const char* message)
{
    pz::HttpEngineObserver::HttpRequestCompleted(result, message);
    return pz::THttpFinishFlags(m_bSession, false);
}

// The second half of completion for a session; for a pooled request HttpRequestCompleted has
// already set the flag.
void HttpRequestProjection::HttpFinished(int32, bool, const char*)
{
    if (m_bSession)
        m_Completed = true;
}

// To be called between two transfers on the same object: without closing m_Reply the next body
// would mix with the old one. Reader, listener and authorization are kept.
void HttpRequestProjection::Reset()
{
    m_Completed = false;
    m_Reply.Close();
    m_nStatusCode = 0;
}

void HttpRequestProjection::CancelTransfer() { m_Engine.Cancel(true, -3); }

} // namespace qorImpl
