/*
 * Gets the routes of one leg from an HTTP routing server and turns them into links of the map.
 * ComputeCH makes a downloader whose ExecuteRequest composes the URL, hands it to the connection
 * pool and blocks until the completion callback, the abort flag or the wait limit ends the wait.
 * The pool's callbacks fill in status, body, error and parsed routes; m_completed, guarded by
 * m_sync, tells the waiting thread that these can be read. MatchRoutes then maps each geometry to
 * links and moves the waypoints onto them. GetRoute builds a route from such a path and needs a
 * successful Compute before it.
 */
#include <Routing/Dijkstra/ExternalRoutingEngine.h>

#include <Platform/IO/Log.h>
#include <Platform/Internet/HTTPConnectionPool.h>
#include <Platform/Internet/HttpEngineHeader.h>
#include <Platform/Internet/UrlEncoding.h>
#include <Platform/Math/Geometry2D.h>
#include <Platform/Strings/StrOps.h>
#include <Platform/Utils/Platform.h>
#include <Routing/Dijkstra/ExternalRouteAnswerReader.h>
#include <Routing/Module/BaseRoute.h>
#include <Routing/Module/Coordinate.h>
#include <Routing/Module/RoutePreferencesData.h>
#include <Routing/Module/RouteProgressData.h>
#include <Routing/Module/RouteWaypoint.h>

#include <cmath>
#include <cstring>

namespace external_route_detail {

// Slices of the wait, so that the abort flag is seen soon after it is raised.
constexpr uint32 kWaitSliceMs = 20;

// The URL's part after the base, built on the stack: the request is made on every leg, and each
// append to the URL string costs more than the copy itself.
class UrlTail {
public:
    // False, and nothing written, when the text does not fit.
    bool Put(const char* text)
    {
        const size_t length = std::strlen(text);
        // Written as a subtraction so that nothing can wrap: m_length never exceeds the buffer
        // size. A text that exactly fills the remaining room is accepted, because no terminator is
        // stored.
        if (length > sizeof(m_text) - m_length)
            return false;
        std::memcpy(m_text + m_length, text, length);
        m_length += length;
        return true;
    }
    // Prefix, then the waypoint's latitude and longitude as "%f,%f" with '.' whatever the process
    // locale.
    bool PutPoint(const char* prefix, const CRouteWaypoint* waypoint)
    {
        const ICoordinate& c = waypoint->GetCoordinate();
        // The widest double printed with "%f" has a sign, 309 digits, the point and six decimals:
        // 317 characters, 318 with the terminator.
        char number[320];
        // One buffer serves both numbers: && runs left to right, so the latitude is already copied
        // into m_text when the longitude is formatted. A failure halfway leaves the earlier pieces
        // in place, so the caller has to discard the tail.
        return Put(prefix) && Put(pz::FtoA(c.GetLatitude(), number)) && Put(",") &&
               Put(pz::FtoA(c.GetLongitude(), number));
    }
    // Not null-terminated; to be read together with Length().
    const char* Text() const { return m_text; }
    size_t Length() const { return m_length; }

private:
    // Room for two points of the widest doubles and every option.
    char m_text[1536];
    size_t m_length = 0;
};

// The answer's two lines come on every request: their function names and formatting are skipped
// when the log would drop them.
bool LogWanted(pz::Log::LogLevel level)
{
    pz::Platform::PPlatformData* data = pz::Platform::GetPlatformDataPtr();
    return data && data->m_pLog && data->m_pLog->IsWanted(level);
}

bool StartsWith(const pz::StringA& text, const char* prefix)
{
    // Case-sensitive. A text shorter than the prefix fails at its terminator, so nothing is read
    // beyond it.
    return std::strncmp(text.GetString(), prefix, std::strlen(prefix)) == 0;
}

} // namespace external_route_detail

// ---------------------------------------------------------------------------------------------
// The request and its answer

ExternalRouteDownloader::~ExternalRouteDownloader() = default;

// The object keeps only a weak reference to itself, which ExecuteRequest and SetCompleted turn
// into an owner when they need one; an owning m_self would keep it alive for ever. A failed
// allocation is passed on as null.
pz::shared_ptr<ExternalRouteDownloader> ExternalRouteDownloader::Produce()
{
    pz::shared_ptr<ExternalRouteDownloader> d = pz::make_shared<ExternalRouteDownloader>();
    if (d)
        d->m_self = d;
    return d;
}

uint32 ExternalRouteDownloader::RequestType(const IRoutePreferencesData& preferences)
{
    // The mask confines the mode to the low 16 bits: a mode of -1 gives 0xFFFF there and leaves
    // the upper half of the base alone.
    return kRequestTypeBase | (static_cast<uint32>(preferences.GetTransportMode()) & 0xFFFFu);
}

namespace external_route_detail {

// The server's base and the URL's tail after it; false when the base or the mode is not one we
// ask for, or the tail does not fit.
bool ComposeUrl(const CRouteWaypoint* start, const CRouteWaypoint* destination,
                const IRoutePreferencesData& preferences, pz::StringA& base, UrlTail& tail)
{
    base = preferences.GetChServerURL();
    // Anything else would hand the pool a scheme or a path of the integrator's choosing.
    if (base.IsEmpty() || !(StartsWith(base, "http://") || StartsWith(base, "https://")))
        return false;
    const char* profile = nullptr;
    switch (preferences.GetTransportMode()) {
    case 0: profile = "car"; break;
    case 1: profile = "truck"; break;
    case 2: profile = "pedestrian"; break;
    case 3: {
        static const char* const kBikes[] = {"roadbike", "crossbike", "citybike", "mountainbike"};
        // As unsigned, a negative id would become a large number, so the single test below covers
        // both ends. Such a profile is sent as an empty value, whereas an unknown transport mode
        // is refused.
        const unsigned bike = preferences.GetBikeProfileId();
        profile = bike < 4 ? kBikes[bike] : "";
        break;
    }
    default: return false;
    }
    // The chain stops at the first piece that does not fit, and ok then keeps the loop below from
    // adding more.
    bool ok = tail.Put("/route/?") && tail.PutPoint("point=", start) && tail.PutPoint("&point=", destination) &&
              tail.Put("&profile=") && tail.Put(profile);
    const bool avoid[] = {preferences.GetAvoidMotorways(), preferences.GetAvoidTollRoads(),
                          preferences.GetAvoidFerries()};
    // Same order as the flags above, because the loop pairs the two arrays by index.
    static const char* const kAvoidNames[] = {"motorway", "toll", "ferry"};
    bool first = true;
    for (int i = 0; i < 3 && ok; ++i)
        if (avoid[i]) {
            // The first avoided kind opens the parameter and later ones are joined to it: tolls
            // and ferries give "&ch.disable=true&avoid=toll;ferry". With nothing to avoid, both
            // parameters are left out.
            ok = tail.Put(first ? "&ch.disable=true&avoid=" : ";") && tail.Put(kAvoidNames[i]);
            first = false;
        }
    return ok && tail.Put("&instructions=false");
}

// The URL as UrlEncode would give it, in one pass over the base only: the tail holds letters,
// digits and ".-,;&=?/", which UrlEncode keeps, and the encoding goes character by character.
bool ComposeEncodedUrl(const CRouteWaypoint* start, const CRouteWaypoint* destination,
                       const IRoutePreferencesData& preferences, pz::StringA& url)
{
    pz::StringA base;
    UrlTail tail;
    if (!ComposeUrl(start, destination, preferences, base, tail))
        return false;
    const uint32 baseLength = base.GetLength();
    // Percent-encoding makes at most three characters out of one, so a base of 20 characters
    // reserves 60, plus the tail. The SetLength at the end cuts the string to what was really
    // written.
    if (!url.SetLength(3 * baseLength + uint32(tail.Length())))
        return false;
    // Goes in as the room for the output and comes back as the number of characters produced. The
    // return value is compared with the whole base: a partial encoding empties the URL and fails.
    int written = int(3 * baseLength);
    if (pz::UrlEncode(url.GetPtr(), base.GetPtr(), written, int(baseLength)) != int(baseLength)) {
        url.Empty();
        return false;
    }
    // Goes directly behind the encoded base, which may be shorter than the room reserved for it.
    std::memcpy(url.GetPtr() + written, tail.Text(), tail.Length());
    return url.SetLength(uint32(written) + uint32(tail.Length()));
}

} // namespace external_route_detail

pz::StringA ExternalRouteDownloader::CreateCHUrl(const CRouteWaypoint* start, const CRouteWaypoint* destination,
                                                 const IRoutePreferencesData& preferences)
{
    pz::StringA base;
    external_route_detail::UrlTail tail;
    // A URL cut short by an exhausted heap would ask for something else: none is sent.
    pz::StringA url;
    // The full length is reserved before the appends. A refused base, a tail that does not fit and
    // a lack of memory all come back as the same empty string.
    if (!external_route_detail::ComposeUrl(start, destination, preferences, base, tail) ||
        !url.SetMaxSize(uint32(base.GetLength() + tail.Length())) ||
        !url.Append(base.GetString(), int32(base.GetLength())) || !url.Append(tail.Text(), int32(tail.Length())))
        return pz::StringA();
    return url;
}

// False means that there is no pool or that it refused the request. True does not mean success: a
// URL that cannot be composed returns true with m_error at -11, and a wait that ended early
// returns true with m_interrupted set. The caller therefore asks WasInterrupted() and GetError()
// next. The waypoints and preferences must not be null.
bool ExternalRouteDownloader::ExecuteRequest(CRouteWaypoint* start, CRouteWaypoint* destination,
                                             const pz::shared_ptr<IRoutePreferencesData>& preferences,
                                             const CRouteProgressData* progress, uint32 waitLimitMs)
{
    pz::StringA url;
    if (!external_route_detail::ComposeEncodedUrl(start, destination, *preferences, url) || url.IsEmpty()) {
        m_error = -11;
        return true;
    }
    pz::HTTPConnectionPool* pool = pz::HTTPConnectionPool::Instance();
    if (!pool)
        return false;
    const uint32 type = RequestType(*preferences);
    pool->RegisterRequestType(type);
    // Started before the request is handed over, since the completion callback stops it and may
    // run before MakeRequest returns.
    m_chrono.Start();
    {
        // Cleared before the request goes out. Clearing it later could wipe out a completion that
        // has already arrived, and the wait would then run to its limit.
        pz::ThreadSyncLock lock(m_sync);
        m_completed = false;
    }
    // The object's address tells this request from others of the same type, so that the Cancel
    // below names this one.
    const size_t tag = reinterpret_cast<size_t>(this);
    const pz::shared_ptr<pz::HttpEngineObserver> self(m_self.lock());
    // With the shared pointer the pool can hold the listener itself. An object that Produce did
    // not make is passed as a bare pointer and has to outlive the request.
    const pz::SafeHttpEngineObserver listener =
        self ? pz::SafeHttpEngineObserver(self) : pz::SafeHttpEngineObserver(this);
    if (!pool->MakeRequest(url, listener, type, tag, false, nullptr, 15, 0, false))
        return false;

    double waited = 0.0;
    pz::Chronometer clock;
    clock.Start();
    bool completed = false;
    {
        pz::ThreadSyncLock lock(m_sync);
        while (!m_completed) {
            // Checked before each slice, so a limit of 0 gives up at once unless the answer is
            // already there.
            if ((progress && progress->IsAbortOperation()) || waited >= waitLimitMs)
                break;
            const double left = waitLimitMs - waited;
            const uint32 slice = external_route_detail::kWaitSliceMs;
            // The last slice is shortened: with 7.4 ms left it waits 8. The + 1 keeps a remainder
            // below 1 ms from turning into a wait of 0. The lock is released while waiting, which
            // lets SetCompleted set the flag.
            m_completedCond.WaitTimeout(m_sync, left < slice ? static_cast<uint32>(left) + 1 : slice);
            // Taken from the clock and not summed from the slices, because a wait can end early or
            // late.
            waited = clock.GetTimeInProgress(pz::Chronometer::eMilliseconds);
        }
        // Read under the same lock as the loop's last test, so it agrees with the reason for
        // leaving. An answer arriving during the last slice still counts, as m_completed is tested
        // before the limit.
        completed = m_completed;
    }
    m_interrupted = !completed;
    // The transfer may go on for a while: it is stopped, and the pool done with this listener,
    // before the caller deletes it.
    if (m_interrupted)
        pool->Cancel(type, false, tag, false, true);
    return true;
}

void ExternalRouteDownloader::HttpHeaderReceived(const pz::HttpEngineHeader& header)
{
    m_status = header.GetStatusCode();
    const int64 length = header.GetContentLength();
    // Clamped to the int32 range: any negative length becomes -1 and 3000000000 becomes
    // 0x7FFFFFFF. HttpDataReceived does not rely on it and counts the bytes it really gets.
    m_contentLength = length < 0 ? -1 : length > 0x7FFFFFFF ? 0x7FFFFFFF : static_cast<int32>(length);
}

int32 ExternalRouteDownloader::HttpDataReceived(const signed char* data, uint32 length)
{
    // Checked before the write, so m_body never grows past kMaxBodyBytes; a body of exactly that
    // size is accepted.
    if (static_cast<unsigned long>(m_body.GetSize()) + length > kMaxBodyBytes)
        return pz::eHttpCancelled;
    if (length && m_body.Write(data, length) != length)
        return pz::eHttpNoMemory;
    return 0;
}

int32 ExternalRouteDownloader::ClampToInt32(double value)
{
    if (!(value > 0.0))
        return 0; // NaN too
    // Tested before the cast, because converting a double outside the int32 range is undefined.
    // Smaller values are truncated: 2.9 gives 2.
    if (value >= 2147483647.0)
        return 0x7FFFFFFF;
    return static_cast<int32>(value);
}

bool ExternalRouteDownloader::ReadAnswer()
{
    unsigned int took = 0;
    const unsigned long size = static_cast<unsigned long>(m_body.GetSize());
    // The reader is borrowed and handed back right after the parse, whatever its outcome. Getting
    // none counts as a parse failure.
    ExternalRouteAnswerReader* reader = ExternalRouteAnswerReader::Take();
    const bool parsed = reader && reader->Read(m_body.GetBuffer(), size, m_routes, took);
    ExternalRouteAnswerReader::GiveBack(reader, size);
    if (external_route_detail::LogWanted(pz::Log::eInfo))
        pz::LogHelper(pz::Log::eInfo, __FILE__, __LINE__, "Routing")
            .LogA_("<%s><%s> GRAPHHOPPER --- Server computed route in %ums", "Routing", PZ_FUNC_NAME, took);
    if (!parsed) {
        pz::LogHelper(pz::Log::eError, __FILE__, __LINE__, "Routing")
            .LogA_("<%s><%s> GRAPHHOPPER --- Response JSON could not be processed. Exiting.", "Routing",
                   PZ_FUNC_NAME);
        return false;
    }
    return true;
}

// Folds the transport code and the HTTP status into m_error. The unresolved-name and timeout codes
// come first and all become eHttpTimeout, which ComputeCH reports as 17. Then 400 and 404 give -11
// and any other status but 200 gives -1. The body is parsed only for status 200 with code 0.
void ExternalRouteDownloader::HttpRequestCompleted(int32 code)
{
    m_chrono.Stop();
    if (external_route_detail::LogWanted(pz::Log::eInfo))
        pz::LogHelper(pz::Log::eInfo, __FILE__, __LINE__, "Routing")
            .LogA_("<%s><%s> GRAPHHOPPER --- HTTP request completed in %.2lf ms with ERROR_CODE: %d and "
                   "STATUS_CODE: %d",
                   "Routing", PZ_FUNC_NAME, m_chrono.GetTotalEllapsedTime(pz::Chronometer::eMilliseconds), code,
                   m_status);
    // This value stays when the status is 200 but the transfer ended with some other nonzero code.
    m_error = code;
    if (code == pz::eHttpProxyNotResolved || code == pz::eHttpHostNotResolved || code == pz::eHttpTimeout)
        m_error = pz::eHttpTimeout;
    else if (m_status == 400 || m_status == 404)
        m_error = -11;
    else if (m_status != 200)
        m_error = -1;
    else if (code == 0)
        ReadAnswer();
    // Has to come last: from here on the waiting thread may read the error and the routes.
    SetCompleted();
}

void ExternalRouteDownloader::SetCompleted()
{
    // Signalled after the lock is released, so that the woken caller does not block on it at
    // once; the pool's hold on this listener keeps it alive until then.
    const pz::shared_ptr<ExternalRouteDownloader> keep = m_self.lock();
    {
        pz::ThreadSyncLock lock(m_sync);
        m_completed = true;
        // Without an owner to keep this object alive, the woken thread could destroy it as soon as
        // the lock is free, so the signal is given while the lock is held.
        if (!keep)
            m_completedCond.SignalAll();
    }
    if (keep)
        m_completedCond.SignalAll();
}

// ---------------------------------------------------------------------------------------------
// The leg

int CExternalRoutingEngine::Compute(int algorithm, CRouteWaypoint* start, CRouteWaypoint* destination,
                                    pz::shared_ptr<IRoutePreferencesData> preferences, unsigned alternatives)
{
    // GetRoute works with this generator later, so it is set from the same waypoints and
    // preferences as the request.
    m_pathArrayGen.SetInfo(start, destination, preferences.get(), m_pTools, false, pz::shared_ptr<CRoutingLinkEval>(),
                           pz::shared_ptr<CRoutingCDMEval>(), false);
    if (algorithm != 2)
        return -11;
    return ComputeCH(start, destination, preferences, alternatives);
}

// Returns 0 when there is a route to offer, 16 when no downloader, pool or request could be had,
// 17 for a timeout, and 1 for missing arguments, an interruption, any other error or no matched
// route.
int CExternalRoutingEngine::ComputeCH(CRouteWaypoint* start, CRouteWaypoint* destination,
                                      pz::shared_ptr<IRoutePreferencesData> preferences, unsigned)
{
    if (!start || !destination || !preferences)
        return 1;
    pz::shared_ptr<ExternalRouteDownloader> downloader = ExternalRouteDownloader::Produce();
    if (!downloader)
        return 16;
    const bool queued = downloader->ExecuteRequest(start, destination, preferences, m_pProgress, m_waitLimitMs);
    int result = 1;
    if (!queued)
        result = 16;
    else if (downloader->WasInterrupted())
        result = 1;
    else if (downloader->GetError() != 0)
        result = downloader->GetError() == pz::eHttpTimeout ? 17 : 1;
    else
        result = MatchRoutes(downloader->GetRoutes(), preferences->GetTransportMode(), start, destination);
    downloader.reset();
    return result;
}

int CExternalRoutingEngine::MatchRoutes(const pz::deque<CDBTools::ExternalRoute>& routes, int mode,
                                        CRouteWaypoint* start, CRouteWaypoint* destination)
{
    // Indexed by transport mode in the order ComposeUrl uses: 0 car, 1 truck, 2 pedestrian, 3
    // bicycle. Other modes are skipped before the lookup.
    static const CDBTools::EMatchTransportType kTypes[] = {
        CDBTools::EMatchTransportType_Car, CDBTools::EMatchTransportType_Truck,
        CDBTools::EMatchTransportType_Pedestrian, CDBTools::EMatchTransportType_Bicycle};
    const int count = static_cast<int>(routes.size());
    for (int k = 0; k < count; ++k) {
        const CDBTools::ExternalRoute& route = routes[k];
        pz::LogHelper(pz::Log::eInfo, __FILE__, __LINE__, "Routing")
            .LogA_("<%s><%s> GRAPHHOPPER --- Matching route %i of %i (%i coordinates and %i nodes)", "Routing",
                   PZ_FUNC_NAME, k + 1, count, static_cast<int>(route.m_points.size()),
                   static_cast<int>(route.m_osmNodes.size()));
        if (mode < 0 || mode > 3 || !m_pTools)
            continue;
        pz::deque<pz::pair<uint32, uint32>> links;
        // A geometry that cannot be matched is passed over and the remaining ones are still tried.
        if (!m_pTools->GenerateLinkPathFromGeometry(route.m_points, kTypes[mode], links, 18.0, 2.5, 0.5) ||
            links.empty())
            continue;
        // The path is added empty and filled in place. If filling fails it is taken out again,
        // since a partial path would count as a route.
        m_routes.push_back(pz::deque<SEdgeDirID>());
        if (m_routes.is_alloc_failed())
            break;
        pz::deque<SEdgeDirID>& path = m_routes.back();
        for (const pz::pair<uint32, uint32>& link : links) {
            SEdgeDirID e;
            e.m_tileId = link.second;
            e.m_linkDir = link.first;
            path.push_back(e);
        }
        // The path link array generation wants a first and a last entry.
        if (path.size() == 1)
            path.push_back(path.front());
        if (path.is_alloc_failed()) {
            m_routes.pop_back();
            continue;
        }
        if (start)
            ReseatWaypoint(start, path.front());
        if (destination)
            ReseatWaypoint(destination, path.back());
    }
    return m_routes.empty() ? 1 : 0;
}

int CExternalRoutingEngine::GetRoute(int index, pz::shared_ptr<CBaseRoute> route)
{
    if (index < 0 || index >= GetRoutesCount() || !route)
        return 2;
    return m_pathArrayGen.GenPathLinkArray(m_routes[index], *route, 0, false) == CRoutingPathArrayGen::PathOk ? 0 : 2;
}

void CExternalRoutingEngine::ReseatWaypoint(CRouteWaypoint* waypoint, const SEdgeDirID& entry)
{
    const uint64 linkId = entry.GetLinkId();
    if (waypoint->GetLinkUUID() == linkId || !m_pTools)
        return;
    // Measured from the waypoint's own coordinate and not from its earlier place on a link, so
    // reseating it repeatedly does not add up errors.
    const pz::Vec2<int> position = waypoint->GetCoordinate().Vec2iN();
    float ratio = 0.0f, heading = 0.0f;
    pz::Vec2<int> foot;
    pz::Geometry2D<int>::PPointPosToLine side = pz::Geometry2D<int>::PosOnLine;
    // The lookup gets the link without its direction bit. The waypoint is changed only after it
    // succeeds, so a failure leaves link, position and heading consistent with each other.
    if (!m_pTools->GetWaypointMatchInfo(position, entry.m_linkDir & ~SEdgeDirID::kDirBit, entry.m_tileId, ratio,
                                        heading, foot, side))
        return;
    CCoordinate onLink;
    onLink.AssignN(foot);
    waypoint->SetCoordinateOnLink(onLink);
    waypoint->SetHeadingOnLink(heading);
    waypoint->SetPositionOnLink(ratio);
    waypoint->m_orientationOnLink = static_cast<int32>(side);
    waypoint->SetLinkUUID(linkId);
}
