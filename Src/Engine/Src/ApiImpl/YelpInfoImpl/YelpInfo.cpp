/*
 * Looks up a landmark's business on Yelp in two HTTP steps and keeps its name, address, phone,
 * rating and photo list. RequestInfo cancels the previous lookup and queues a search; the search
 * observer extracts an id and has the client queue the details request, whose observer fills the
 * record and reports to the listener. Client and observers share one state object and its lock.
 * Each CancelInfo raises the state's generation number, by which a late reply sees that it was
 * superseded. The getters read the record under the same lock.
 */
#include <Engine/ApiImpl/YelpInfoImpl/YelpInfo.h>

#include <DataProvider/ReplyLimits.h>
#include <Engine/ApiImpl/ProjectionImpl/HttpRequestProjection.h>
#include <Engine/ApiImpl/SDKImpl.h>
#include <Engine/ApiImpl/WikiInfoImpl/WikiInfo.h>
#include <Engine/SDK/OnlineServicesController.h>
#include <Platform/IO/Log.h>
#include <Platform/Internet/HTTPConnectionPool.h>
#include <Platform/Internet/HttpEngineHeader.h>
#include <Platform/JSON/JsonParser.h>
#include <Platform/Strings/StrOps.h>

#include <cctype>

namespace pz {
// RequestInfo copies both into the state, so a change takes effect with the next lookup, while a
// running one keeps the pair it began with.
StringA YELP_API_ENDPOINT;
StringA YELP_API_TOKEN;
} // namespace pz

namespace qorImpl {

namespace yelp {

pz::StringA SearchUrl(const pz::StringA& endpoint, const pz::StringA& term, double latitude, double longitude)
{
    pz::StringA url = endpoint;
    url += "/v3/businesses/search?locale=en_US&limit=1&radius=1000&term=";
    // The term is free text from the landmark; encoding keeps a "&" or "=" in it from starting
    // another parameter.
    url += EncodeQueryValue(term).GetPtr();
    // "%lf" in the C locale: six decimals, "." as the mark.
    char numbers[96];
    // For 48.5 and 2.25 this appends "&latitude=48.500000&longitude=2.250000". Real coordinates
    // fill less than half of the buffer, and snprintf would cut a longer text rather than overrun
    // it.
    std::snprintf(numbers, sizeof numbers, "&latitude=%lf&longitude=%lf", latitude, longitude);
    url += numbers;
    return url;
}

pz::StringA DetailsUrl(const pz::StringA& endpoint, const pz::StringA& id)
{
    pz::StringA url = endpoint;
    url += "/v3/businesses/";
    // Only unreserved bytes stay: the identifier stays one path segment.
    url += EncodeQueryValue(id).GetPtr();
    return url;
}

namespace {

// "scheme://host:port" of an address, lower-cased, the scheme's port filled in; empty when the
// address names no scheme.
std::string Origin(const pz::StringA& address)
{
    const std::string url(address.GetPtr(), address.GetLength());
    const size_t colon = url.find("://");
    if (colon == std::string::npos || colon == 0)
        return std::string();
    std::string scheme = url.substr(0, colon);
    size_t end = url.find_first_of("/?#", colon + 3);
    std::string authority = url.substr(colon + 3, end == std::string::npos ? std::string::npos : end - colon - 3);
    const size_t at = authority.rfind('@');
    if (at != std::string::npos)
        authority.erase(0, at + 1);
    for (char& c : scheme)
        c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    for (char& c : authority)
        c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    // An IPv6 host has colons of its own inside brackets. In "[::1]" the last colon lies before
    // the bracket and is no port; in "[::1]:8080" it lies after it and is one.
    const size_t bracket = authority.rfind(']');
    const size_t portColon = authority.rfind(':');
    const bool hasPort = portColon != std::string::npos && (bracket == std::string::npos || portColon > bracket);
    if (!hasPort || portColon + 1 == authority.size()) {
        if (hasPort)
            authority.pop_back();
        authority += scheme == "https" ? ":443" : scheme == "http" ? ":80" : ":";
    }
    return scheme + "://" + authority;
}

} // namespace

bool TokenIsWellFormed(const pz::StringA& token)
{
    // The token is pasted into a header line, so a space, a line break or any other character
    // outside this set is refused, as is a null or empty token.
    const char* c = token.GetPtr();
    if (!c || !*c)
        return false;
    for (; *c; ++c)
        if (!((*c >= 'a' && *c <= 'z') || (*c >= 'A' && *c <= 'Z') || (*c >= '0' && *c <= '9') || *c == '-' || *c == '_'))
            return false;
    return true;
}

bool SameOrigin(const pz::StringA& a, const pz::StringA& b)
{
    const std::string left = Origin(a);
    return !left.empty() && left == Origin(b);
}

bool ParseSearchAnswer(const unsigned char* body, unsigned long length, pz::StringA& id)
{
    pz::JsonParser parser;
    bool first = true;
    pz::StringA scratch;
    // Only the first business counts; the query asks for one.
    const auto onBusiness = [&](pz::JsonParser::TPairBase* business, pz::JsonParser& p) {
        // Values of later businesses go to the scratch string, so they cannot overwrite the id of
        // the first one.
        const bool ok = p.AddValuePair(business, "id", first ? id : scratch);
        first = false;
        return ok;
    };
    if (!parser.AddParentPair(nullptr, "businesses", onBusiness))
        return false;
    return parser.Parse(body, length, true);
}

bool ParseDetailsAnswer(const unsigned char* body, unsigned long length, TDetails& details)
{
    pz::JsonParser parser;
    pz::deque<pz::StringA> lines;
    // The pairs are registered before parsing and name the places the values go to;
    // "display_address" hangs below "location", the others sit at the top level.
    pz::JsonParser::TParentPair* location = parser.AddParentPair(nullptr, "location");
    if (!location || !parser.AddValuePair(nullptr, "name", details.name) ||
        !parser.AddValuePair(nullptr, "url", details.url) ||
        !parser.AddValuePair(nullptr, "display_phone", details.phone) ||
        !parser.AddValuePair(nullptr, "rating", details.rating) ||
        !parser.AddValueArrayPair(nullptr, "photos", details.photos) ||
        !parser.AddValueArrayPair(location, "display_address", lines))
        return false;
    if (!parser.Parse(body, length, true))
        return false;
    details.address = pz::StringA();
    // The separator goes before each line but the first: "1 Main St" and "Springfield" become "1
    // Main St, Springfield". No lines leave the address empty.
    for (size_t i = 0; i < lines.size(); ++i) {
        if (i)
            details.address += ", ";
        details.address += lines[i].GetPtr();
    }
    return true;
}

} // namespace yelp

namespace yelp_info_detail {

const char* const kLogSource = "Src/Engine/Src/ApiImpl/YelpInfoImpl";

} // namespace yelp_info_detail

using namespace yelp_info_detail;
using place_info::Queue;

// ---- Observers ----

CYelpObserver::CYelpObserver(const qor::Listener<qor::IProgressListener>& listener, PYelpState state,
                             uint32 generation, bool authorize)
    : m_Notifier(listener), m_pState(std::move(state)), m_nGeneration(generation), m_Body(-1)
{
    // The token is read from the shared state, so an observer is created with the state's lock
    // held, as the client's request methods do. The member is used here because the parameter has
    // been moved from.
    if (authorize) {
        m_Authorization = "Authorization: Bearer ";
        m_Authorization += m_pState->m_Token.GetPtr();
    }
}

CYelpObserver::~CYelpObserver() = default;

void CYelpObserver::HttpHeaderReceived(const pz::HttpEngineHeader& header)
{
    m_nStatusCode = header.GetStatusCode();
    // A chunked answer announces no length; only an announced one is checked.
    m_bLengthAnnounced = !header.GetFieldValue("CONTENT-LENGTH").IsEmpty() ||
                         !header.GetFieldValue("X-Q47-FINAL-SIZE").IsEmpty() ||
                         !header.GetFieldValue("X-Q47-UNCOMPRESSED-SIZE").IsEmpty();
    // Of the observers here, only the image one passes the length on to its transfer check; the
    // search and details steps look at status, size limit and result.
    m_nContentLength = header.GetContentLength();
}

int32 CYelpObserver::HttpDataReceived(const signed char* data, uint32 count)
{
    // The held size is subtracted from the limit, so no sum can overflow; the body never grows
    // past the limit, which keeps the difference from going negative. The flag is needed as well:
    // clearing the body makes room again, and later blocks would otherwise be accepted.
    if (m_bTooLarge || count > dp::online::kMaxReplySize - static_cast<uint64>(m_Body.GetSize())) {
        m_bTooLarge = true;
        m_Body.SetSize(0);
        return -27;
    }
    return m_Body.Write(data, count) == count ? 0 : -14;
}

void CYelpObserver::Report(int32 code) { m_Notifier.NotifyComplete(code, qor::String()); }

bool CYelpObserver::CommonCompletion(int32 result, const pz::StringA& line)
{
    pz::LogHelper(pz::Log::eDebug, kLogSource, __LINE__, "E").LogA("%s", line.GetPtr());
    // True lets the caller go on to parse the body. On false the caller just returns, since the
    // check was given the means to report.
    return place_info::StepCompleted(m_nStatusCode, !m_bTooLarge, result, [this](int32 code) { Report(code); });
}

void YelpSearchObserver::HttpRequestCompleted(int32 result)
{
    pz::StringA line;
    line.Format_("<Yelp> Http request completed for search object --- error_code: %d, status_code: %d", result,
                 m_nStatusCode);
    if (!CommonCompletion(result, line))
        return;
    pz::StringA id;
    if (!yelp::ParseSearchAnswer(m_Body.GetBuffer(), static_cast<unsigned long>(m_Body.GetSize()), id)) {
        Report(-1);
        return;
    }
    // Two answers are kept apart: Run tells whether this lookup is still the current one, and
    // queued whether the details request went out. Only a current lookup that could not go on
    // reports -1.
    bool queued = false;
    // A chain cancelled or replaced meanwhile goes no further and reports nothing.
    if (m_pState->Run(m_nGeneration, [&](CYelpInfo& owner) { queued = owner.RequestDetails(id); }) && !queued)
        Report(-1);
}

// The details address is built from the endpoint itself, so the token is always sent. The observer
// shares the record and photo list of its own lookup, so a late reply fills those and not the ones
// of a newer lookup.
YelpDetailsObserver::YelpDetailsObserver(const qor::Listener<qor::IProgressListener>& listener, PYelpState state,
                                         uint32 generation, pz::shared_ptr<YelpDetailsManager> details,
                                         pz::shared_ptr<YelpImagesManager> images)
    : CYelpObserver(listener, std::move(state), generation, true), m_pDetails(std::move(details)),
      m_pImages(std::move(images))
{
}

void YelpDetailsObserver::HttpRequestCompleted(int32 result)
{
    pz::StringA line;
    line.Format_("<Yelp> Http request completed for page --- error_code: %d, status_code: %d", result,
                 m_nStatusCode);
    if (!CommonCompletion(result, line))
        return;
    yelp::TDetails details;
    if (!yelp::ParseDetailsAnswer(m_Body.GetBuffer(), static_cast<unsigned long>(m_Body.GetSize()), details)) {
        Report(-1);
        return;
    }
    // Filled under the client's lock: the API thread reads the record only under it.
    pz::ThreadSyncLock lock(m_pState->m_Sync);
    // Completion is marked last, after texts and photos are in place, because RequestImage turns
    // requests away until it sees that mark.
    m_pDetails->Fill(details);
    m_pImages->AddImages(details.photos);
    m_pDetails->SetCompleted();
    // A request cancelled or replaced meanwhile reports nothing.
    if (m_pState->m_pOwner && m_nGeneration == m_pState->m_nGeneration)
        Report(0);
}

void YelpDetailsManager::Fill(const yelp::TDetails& details)
{
    m_Name.Assign(details.name.GetPtr(), static_cast<int>(details.name.GetLength()));
    m_URL.Assign(details.url.GetPtr(), static_cast<int>(details.url.GetLength()));
    m_Phone.Assign(details.phone.GetPtr(), static_cast<int>(details.phone.GetLength()));
    m_Address.Assign(details.address.GetPtr(), static_cast<int>(details.address.GetLength()));
    m_dRating = details.rating;
}

// ---- The client ----

CYelpInfo::CYelpInfo() : m_pState(pz::make_shared<CYelpState>())
{
    if (m_pState) {
        // Observers reach the client only through this pointer, as they can outlive it; the
        // destructor clears it under the lock.
        m_pState->m_pOwner = this;
        m_pState->m_pStats = SDK::GetDataTransferStatistics(qor::EViewOnlineServiceType(0));
    }
}

CYelpInfo::~CYelpInfo()
{
    // This stops the search and the details request only. An image download may run on after the
    // client is gone, using the state and photo list it shares.
    CancelInfo();
    if (m_pState) {
        pz::ThreadSyncLock lock(m_pState->m_Sync);
        m_pState->m_pOwner = nullptr;
        m_pState->m_Request.m_Notifier = SafeProgressListener(qor::Listener<qor::IProgressListener>());
    }
}

pz::StringA CYelpInfo::GetBaseString(const qor::ILandmark* landmark)
{
    if (!landmark)
        return pz::StringA();
    const qor::IList<qor::IString>& extra = landmark->GetExtraInfo();
    for (int i = 0, n = extra.GetCount(); i < n; ++i) {
        const qor::IString* item = extra.GetItem(i);
        if (!item)
            continue;
        const pz::StringW text(item->GetData() ? item->GetData() : u"", uint32(item->GetLength()));
        // The entries have the form "name=value". Only the first "=" splits, so
        // "xq_wiki_native_name=A=B" gives "A=B", and blanks around both parts are trimmed. An
        // entry with an empty value is passed over and the search goes on.
        const int32 eq = text.Find(u'=');
        if (eq < 0)
            continue;
        pz::StringW name(text.GetPtr(), uint32(eq));
        pz::StringW value(text.GetPtr() + eq + 1);
        name.TrimLeft();
        name.TrimRight();
        value.TrimLeft();
        value.TrimRight();
        if (!value.IsEmpty() && pz::wcscmp_nocase(name.GetPtr(), u"xq_wiki_native_name") == 0)
            return pz::StringA(value);
    }
    return pz::StringA();
}

bool CYelpInfo::HasInfo(const qor::ILandmark* landmark) const
{
    if (!landmark)
        return false;
    const qor::IString& description = landmark->GetDescription();
    const pz::StringW text(description.GetData() ? description.GetData() : u"", uint32(description.GetLength()));
    // Landmarks described as one of these two kinds of area are turned down even when they carry a
    // name to search for.
    if (text.Compare(u"Cities/District/Community") == 0 || text.Compare(u"County") == 0)
        return false;
    return !GetBaseString(landmark).IsEmpty();
}

int CYelpInfo::RequestInfo(const qor::ILandmark* landmark, qor::Listener<qor::IProgressListener> listener)
{
    // Runs before any check, so even a call that is then refused has ended the previous lookup and
    // dropped its record. It takes the state's lock itself and therefore comes before the lock
    // below.
    CancelInfo();
    COnlineServicesController* online = SDK::GetOnlineServices();
    // Without a controller no restriction is assumed; otherwise either of the two tested bits
    // refuses the lookup.
    const uint32 restrictions = online ? online->GetServiceRestrictions(pz::TServicesIDs(1)) : 0;
    if (restrictions & (0x1 | 0x4))
        return -22;
    if (!landmark || !m_pState)
        return -1;
    pz::ThreadSyncLock lock(m_pState->m_Sync);
    m_pState->m_Endpoint = pz::YELP_API_ENDPOINT;
    m_pState->m_Token = pz::YELP_API_TOKEN;
    if (!yelp::TokenIsWellFormed(m_pState->m_Token))
        return -1;
    const pz::StringA url = yelp::SearchUrl(m_pState->m_Endpoint, GetBaseString(landmark),
                                            landmark->GetCoordinates().GetLatitude(),
                                            landmark->GetCoordinates().GetLongitude());
    auto* observer = new YelpSearchObserver(listener, m_pState, m_pState->m_nGeneration, true);
    // Stored before the search is queued, because RequestDetails takes the listener for the second
    // step from here.
    m_pState->m_Request.m_Notifier = SafeProgressListener(listener);
    return Queue(url, observer, yelp::kSearchType, wiki::Tag(listener), m_pState->m_pStats.get()) ? 0 : -1;
}

bool CYelpInfo::RequestDetails(const pz::StringA& id)
{
    // The state's lock is held: the search observer runs this through CYelpState::Run.
    CYelpRequest& request = m_pState->m_Request;
    pz::shared_ptr<YelpDetailsManager> details = pz::make_shared<YelpDetailsManager>();
    pz::shared_ptr<YelpImagesManager> images = pz::make_shared<YelpImagesManager>();
    if (!details || !images)
        return false;
    // The request and the observer share the same two objects, so what the reply fills in is what
    // the getters read. From here on the getters find a record, though its reply has not come yet.
    request.m_pDetails = details;
    request.m_pImages = images;
    const qor::Listener<qor::IProgressListener> listener = request.m_Notifier.GetListener();
    auto* observer =
        new YelpDetailsObserver(listener, m_pState, m_pState->m_nGeneration, std::move(details), std::move(images));
    return Queue(yelp::DetailsUrl(m_pState->m_Endpoint, id), observer, yelp::kDetailsType, wiki::Tag(listener),
                 m_pState->m_pStats.get());
}

void CYelpInfo::CancelInfo()
{
    if (!m_pState)
        return;
    {
        // From here on, a search that ran starts no details request.
        pz::ThreadSyncLock lock(m_pState->m_Sync);
        ++m_pState->m_nGeneration;
    }
    // The pool is called without the state's lock, which an observer completing at this moment may
    // need for itself.
    if (pz::HTTPConnectionPool* pool = pz::HTTPConnectionPool::Instance())
        for (uint32 type : {yelp::kSearchType, yelp::kDetailsType})
            pool->Cancel(type, false, 0, true, false);
    pz::shared_ptr<YelpDetailsManager> details;
    pz::shared_ptr<YelpImagesManager> images;
    {
        pz::ThreadSyncLock lock(m_pState->m_Sync);
        // The pointers move into locals declared outside the block, so a last reference is dropped
        // only after the lock has been released.
        details = std::move(m_pState->m_Request.m_pDetails);
        images = std::move(m_pState->m_Request.m_pImages);
        m_pState->m_Request.m_pDetails.reset();
        m_pState->m_Request.m_pImages.reset();
    }
}

template <class F> const qor::IString* CYelpInfo::Text(F text) const
{
    pz::ThreadSyncLock lock(m_pState->m_Sync);
    const auto& details = m_pState->m_Request.m_pDetails;
    // Null means that there is no record. The pointer leads into the record itself, so the caller
    // must not use it after the next RequestInfo or CancelInfo, which can destroy that record.
    return details ? &text(*details) : nullptr;
}

const qor::IString* CYelpInfo::GetYelpName() const
{
    // The reference return type has to be spelled out: a deduced one would make the lambda return
    // a copy, whose address Text cannot take.
    return Text([](const YelpDetailsManager& d) -> const CString& { return d.GetName(); });
}

const qor::IString* CYelpInfo::GetYelpAddress() const
{
    return Text([](const YelpDetailsManager& d) -> const CString& { return d.GetAddress(); });
}

const qor::IString* CYelpInfo::GetYelpURL() const
{
    return Text([](const YelpDetailsManager& d) -> const CString& { return d.GetURL(); });
}

const qor::IString* CYelpInfo::GetPhoneNumber() const
{
    return Text([](const YelpDetailsManager& d) -> const CString& { return d.GetPhone(); });
}

double CYelpInfo::GetYelpRating() const
{
    pz::ThreadSyncLock lock(m_pState->m_Sync);
    const auto& details = m_pState->m_Request.m_pDetails;
    // The value -1.0 means that there is no record; a details request still running already has
    // one.
    return details ? details->GetRating() : -1.0;
}

} // namespace qorImpl
