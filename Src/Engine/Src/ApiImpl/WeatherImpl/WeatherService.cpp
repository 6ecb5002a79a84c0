// The weather service's questions: their checks, queries and the request object that carries one
// through the request pool to its completion on the API thread.
#include <Engine/ApiImpl/WeatherServiceImpl.h>

#include <Engine/ApiImpl/ListImpl.h>
#include <Engine/ApiImpl/SDKImpl.h>
#include <Engine/ApiImpl/SafeProgressListener.h>
#include <Engine/ApiImpl/SdkSettingsImpl.h>
#include <Engine/ApiImpl/WeatherResource.h>
#include <Engine/SDK/OnlineServicesController.h>
#include <Platform/DateTime/EmulTimer.h>
#include <Platform/DateTime/Time.h>
#include <Platform/IO/Log.h>
#include <Platform/Internet/HTTPConnectionPool.h>
#include <Platform/Internet/HttpEngineHeader.h>
#include <Platform/Internet/HttpEngineObserver.h>

#include <cstring>

namespace pz {
// These paths are appended directly to the service's base URL, and "?coords={" follows directly
// after them, so they end without a slash and carry no query.
const char* const WEATHER_REST_GET_CURRENT_WEATHER = "/Weather/v1/CurrentWeather";
const char* const WEATHER_REST_GET_ROUTE_WEATHER = "/Weather/v1/WeatherRoute";
const char* const WEATHER_REST_GET_DAILY_WEATHER = "/Weather/v1/DailyWeather";
const char* const WEATHER_REST_GET_HOURLY_WEATHER = "/Weather/v1/HourlyWeather";
} // namespace pz

namespace qorImpl {
namespace weather {

namespace {

// One question in flight; the pool owns it once it took it.
class HttpRequest : public pz::HttpEngineObserver {
public:
    using Type = int;

    HttpRequest(qor::Listener<qor::IProgressListener> listener, CService::TDataHandler dataHandler)
        : m_DataHandler(std::move(dataHandler)), m_Listener(listener)
    {
    }

    // Returns 0 once the pool has taken the request. After any other result the object still
    // belongs to the caller, and Ask deletes it: -25 stands for a missing service address, -10 for
    // a missing pool or one that refused.
    int Request(pz::StringA query, TOffboardDataTransferStatistics* statistics, Type kind)
    {
        COnlineServicesController* online = SDK::GetOnlineServices();
        const pz::shared_ptr<const pz::StringA> base =
            online ? online->GetServiceURL(static_cast<pz::TServicesIDs>(CService::kServiceId), false) : pz::shared_ptr<const pz::StringA>();
        if (!base || base->IsEmpty())
            return -25;
        // The start is announced before the request is handed over: the pool may complete it from
        // then on, and a completion must not reach the listener ahead of its start.
        m_Listener.NotifyStart(false);
        m_nKind = kind;
        pz::StringA url(*base);
        url += query.GetPtr();
        pz::HTTPConnectionPool* pool = pz::HTTPConnectionPool::Instance();
        // The listener's address is the request's tag. Cancel gives the pool the same value, so
        // the two must be derived alike; questions asked with one listener share a tag.
        const size_t tag = reinterpret_cast<size_t>(m_Listener.GetListener().getRawPointer());
        if (!pool || !pool->MakeRequest(url, pz::SafeHttpEngineObserver(this), CService::kRequestType, tag, true,
                                        statistics, 0, 0, false))
            return -10;
        return 0;
    }

    void HttpHeaderReceived(const pz::HttpEngineHeader& header) override { m_nStatus = header.GetStatusCode(); }
    // Chunks reach the handler as they arrive, without a look at the status; the status only
    // decides whether the closing call in HttpRequestCompleted is made.
    int32 HttpDataReceived(const signed char* data, uint32 size) override
    {
        if (!m_DataHandler.obj_ref())
            return -15;
        return m_DataHandler(reinterpret_cast<const unsigned char*>(data), size);
    }
    void HttpRequestCompleted(int32 result) override
    {
        // Null data with size 0 tells the handler that the reply is complete. What it returns
        // replaces the result, so an error that shows only at the end of decoding still reaches
        // the listener.
        if (result == 0 && m_nStatus == 200)
            result = m_DataHandler.obj_ref() ? m_DataHandler(nullptr, 0) : -1;
        // The handler's reference of the result list goes before the completion is posted: from
        // the completion on the caller may drop the list.
        m_DataHandler = CService::TDataHandler();
        // The posted procedure holds its own copy of the listener and the result, and nothing of
        // this object, which may be gone by the time the timer runs it.
        SafeProgressListener listener = m_Listener;
        pz::EmulTimer::SingleShot(0,
                                  pz::EmulTimer::TSingleShotProc(pz::procedure<void>([listener, result]() mutable {
                                                                     listener.NotifyComplete(result, qor::String());
                                                                 }),
                                                                 nullptr),
                                  nullptr, __FILE__, __LINE__);
    }
    pz::StringA GetRequestDetails() const override
    {
        switch (m_nKind) {
        case CService::eRoute: return pz::StringA("Forecast on coord & stamp");
        case CService::eHourly: return pz::StringA("Hourly forecast on coord");
        case CService::eDaily: return pz::StringA("Daily forecast on coord");
        default: return pz::StringA("Current on coord");
        }
    }

private:
    CService::TDataHandler m_DataHandler;
    SafeProgressListener m_Listener;
    // Stays 0 until a header arrives, so a request that ended without one does not pass the check
    // for 200.
    int m_nStatus = 0;
    Type m_nKind = CService::eCurrent;
};

const char* UnitText()
{
    const CSdkSettings* settings = SDK::GetSettings();
    // Read anew for each query, so a changed setting applies from the next question on. Missing
    // settings, and any system other than the two imperial ones, give metric.
    switch (settings ? settings->GetUnitSystem() : qor::EMetric) {
    case qor::EImperialUK: return "imperial";
    case qor::EImperialUS: return "imperial_us";
    default: return "metric";
    }
}

// path, "?coords={", one "%.5f,%.5f;" per position.
bool PositionsQuery(pz::StringA& query, const char* path, const qor::IList<qor::ICoordinates>& coords)
{
    query = path;
    // The brace stays open here: the caller's tail begins with the closing one. A position at
    // 45.5, 25.25 adds "45.50000,25.25000;" in between.
    query += "?coords={";
    pz::StringA piece;
    for (int i = 0; i < coords.GetCount(); ++i) {
        const qor::ICoordinates* c = coords.GetItem(i);
        // A null position or a failed format refuses the whole question instead of leaving that
        // position out. The half-built query does no harm, as Ask sends it only after success.
        if (!c || !piece.FormatLI_("%.5f,%.5f;", c->GetLatitude(), c->GetLongitude()))
            return false;
        query += piece.GetPtr();
    }
    return true;
}

bool AppendTail(pz::StringA& query, const pz::StringA& tail)
{
    // An empty tail counts as a failure, since the query would go out with its brace open and no
    // unit.
    if (tail.IsEmpty())
        return false;
    query += tail.GetPtr();
    return true;
}

} // namespace

CService::CService() : TOffboardDataTransferStatistics(kStatisticsGroup)
{
    // MakeRequest and Cancel name this same type, so it is registered before the service can ask
    // anything.
    if (pz::HTTPConnectionPool* pool = pz::HTTPConnectionPool::Instance())
        pool->RegisterRequestType(kRequestType);
}

CService::~CService() = default;

// Loads the resource at first use. The first test takes no lock, which keeps later calls cheap; a
// failed load stores nothing, so the next call tries again.
bool CService::InitResource() const
{
    if (Loaded())
        return true;
    std::lock_guard<std::mutex> lock(m_ResourceLock);
    // Another thread may have finished loading between the test above and the lock.
    if (m_pResource)
        return true;
    std::unique_ptr<CResource> resource(new CResource());
    if (resource && resource->Init() && resource->InitTranslations()) {
        m_pResource = std::move(resource);
        // Published last, after the file and the texts are read and m_pResource owns the object.
        // The release order lets a thread that gets the pointer through an acquiring load see all
        // of that work too.
        m_pLoaded.store(m_pResource.get(), std::memory_order_release);
        return true;
    }
    pz::LogHelper(pz::Log::eError, __FILE__, __LINE__, "SDK")
        .LogA_("<%s><%s> Error init weather resourtce", "SDK", PZ_FUNC_NAME);
    return false;
}

// Returns 0 or the refusal code. After 0 the resource is loaded, and callers such as Periods rely
// on that when they use Loaded() without a test of their own.
int CService::Check(qor::Listener<qor::IProgressListener>& listener, uint32 count, bool checkLimit) const
{
    if (listener.isEmpty())
        return -15;
    if (!InitResource())
        return -36;
    if (checkLimit && count > Loaded()->GetMaxPositions())
        return -12;
    return 0;
}

// Builds the query and starts the request. The query callable runs before this returns, so callers
// may let it capture their arguments by reference; the handler is what remains in use afterwards
// and must not depend on such locals.
template <class TQuery>
int CService::Ask(EReply kind, qor::Listener<qor::IProgressListener> listener, const TDataHandler& handler,
                  TQuery query)
{
    if (!handler.obj_ref())
        return -14;
    HttpRequest* request = new HttpRequest(listener, handler);
    if (!request)
        return -14;
    pz::StringA text;
    // The request is deleted here unless the pool took it: with result 0 it is the pool's, and
    // touching it after that could reach a finished object.
    int result = query(text) ? request->Request(text, this, kind) : -14;
    if (result != 0)
        delete request;
    return result;
}

int CService::GetCurrent(const qor::IList<qor::ICoordinates>& coords,
                         qor::IList<qor::weather::LocationForecast>& results,
                         qor::Listener<qor::IProgressListener> listener)
{
    // Tested before the count is cast to unsigned, where a negative one would turn into a huge
    // number.
    if (coords.GetCount() <= 0)
        return -15;
    if (const int refused = Check(listener, uint32(coords.GetCount()), true))
        return refused;
    // The handler is made only after the checks have passed. One position in metric units gives
    // "/Weather/v1/CurrentWeather?coords={45.50000,25.25000;}&details=1&unit=metric".
    return Ask(eCurrent, listener, MakeDataHandler(eCurrent, results), [&](pz::StringA& query) {
        pz::StringA tail;
        return PositionsQuery(query, pz::WEATHER_REST_GET_CURRENT_WEATHER, coords) &&
               tail.FormatLI_("}&details=1&unit=%s", UnitText()) && AppendTail(query, tail);
    });
}

int CService::GetForecast(const qor::IList<qor::TimeDistanceCoordinate>& points,
                          qor::IList<qor::weather::LocationForecast>& results,
                          qor::Listener<qor::IProgressListener> listener)
{
    return GetForecast(points, results, listener, true);
}

int CService::GetForecast(const qor::IList<qor::TimeDistanceCoordinate>& points,
                          qor::IList<qor::weather::LocationForecast>& results,
                          qor::Listener<qor::IProgressListener> listener, bool checkLimit)
{
    // The reference to results is captured by a maker that Route calls, if at all, before it
    // returns.
    return Route(points, listener, checkLimit, [this, &results]() { return MakeDataHandler(eRoute, results); });
}

// Shared by both kinds of route question, which differ in where the reply goes. Taking a maker
// instead of a finished handler means that a refused question creates no reply list.
int CService::Route(const qor::IList<qor::TimeDistanceCoordinate>& points,
                    qor::Listener<qor::IProgressListener> listener, bool checkLimit,
                    const pz::function<TDataHandler>& makeHandler)
{
    if (points.GetCount() <= 0)
        return -15;
    if (const int refused = Check(listener, uint32(points.GetCount()), checkLimit))
        return refused;
    return Ask(eRoute, listener, makeHandler(), [&](pz::StringA& query) {
        // One now for all points, so that their offsets keep their differences.
        pz::Time now;
        now.SetUniversalTime();
        // The stamp is divided down to whole seconds and each point's time is added to it: a stamp
        // of 5000900 gives 5000, and a point with time 600 is sent as 5600.
        const int64 seconds = now.GetLongTimeStamp() / 1000;
        query = pz::WEATHER_REST_GET_ROUTE_WEATHER;
        query += "?coords={";
        pz::StringA piece;
        for (int i = 0; i < points.GetCount(); ++i) {
            const qor::TimeDistanceCoordinate* p = points.GetItem(i);
            const qor::ICoordinates* c = p ? p->coordinates.getConst() : nullptr;
            // The sum is 64 bits wide, so the cast is needed for the argument to match %u.
            if (!c || !piece.FormatLI_("%.5f,%.5f,%u;", c->GetLatitude(), c->GetLongitude(),
                                       static_cast<unsigned>(seconds + p->time)))
                return false;
            query += piece.GetPtr();
        }
        pz::StringA tail;
        return tail.FormatLI_("}&unit=%s", UnitText()) && AppendTail(query, tail);
    });
}

namespace {

// The route calculation's copy of decoded forecasts: parameter ids and values.
void CopyForRoute(const qor::IList<qor::weather::LocationForecast>& results, CService::TForecastList& out)
{
    for (int i = 0; i < results.GetCount(); ++i) {
        const qor::weather::LocationForecast* location = results.GetItem(i);
        const qor::IList<qor::weather::Conditions>* forecast = location ? location->forecast.getConst() : nullptr;
        // Added to the output even when the location or its forecast is null, so entry i appended
        // here belongs to result i. Conditions keep their places in the same way; only parameters
        // without a type are left out.
        CService::TLocationForecast f;
        for (int k = 0; forecast && k < forecast->GetCount(); ++k) {
            const qor::weather::Conditions* conditions = forecast->GetItem(k);
            const qor::IList<qor::weather::Parameter>* params = conditions ? conditions->params.getConst() : nullptr;
            CService::TConditions c;
            for (int n = 0; params && n < params->GetCount(); ++n) {
                const qor::weather::Parameter* p = params->GetItem(n);
                const qor::IString* type = p ? p->type.getConst() : nullptr;
                if (type)
                    c.parameters.push_back(
                        {pz::StringA(pz::StringW(type->GetData(), uint32(type->GetLength()))), p->value});
            }
            f.conditions.push_back(c);
        }
        out.push_back(f);
    }
}

} // namespace

int CService::GetForecast(const pz::vector<qor::TimeDistanceCoordinate>& points, TForecastList& forecasts,
                          qor::Listener<qor::IProgressListener> listener, bool checkSize)
{
    // A local list is enough for the points: Route reads them while building the query, before it
    // returns.
    CListImpl<qor::TimeDistanceCoordinate, qor::TimeDistanceCoordinate> list;
    for (const qor::TimeDistanceCoordinate& p : points)
        list.AppendItem(p);
    // An append that failed shows as a shorter list, and a route with points missing must not be
    // asked.
    if (size_t(list.GetCount()) != points.size())
        return -14;
    // The decoded records go to a list of the request's own; the route's copy is made from it
    // before the completion is posted.
    struct TRouteReply : CListImpl<qor::weather::LocationForecast, qor::weather::LocationForecast> {
        int getPointerManagement() const override { return 1; }
    };
    // Only the address is kept, and it is written to when the reply ends, long after this call
    // returned. The caller must keep forecasts alive until the completion.
    TForecastList* out = &forecasts;
    return Route(list, listener, checkSize, [this, out]() {
        TRouteReply* results = new TRouteReply();
        if (!results)
            return TDataHandler();
        const TDataHandler decode = MakeDataHandler(eRoute, *results);
        // From here the list lives as long as decode, which holds a reference of it.
        results->Release();
        if (!decode.obj_ref())
            return TDataHandler();
        // A plain pointer, valid because the lambda below also holds decode by value, and with it
        // the reference that keeps the list alive.
        qor::IList<qor::weather::LocationForecast>* held = results;
        return TDataHandler([decode, held, out](const unsigned char* data, unsigned int size) {
            const int result = decode(data, size);
            // Copied only at the closing call and only if decoding succeeded, so a partial or
            // damaged reply leaves the route's list untouched.
            if (!data && result == 0)
                CopyForRoute(*held, *out);
            return result;
        });
    });
}

int CService::GetDailyForecast(int days, const qor::IList<qor::ICoordinates>& coords,
                               qor::IList<qor::weather::LocationForecast>& results,
                               qor::Listener<qor::IProgressListener> listener)
{
    return Periods(eDaily, days, coords, results, listener);
}

int CService::GetHourlyForecast(int hours, const qor::IList<qor::ICoordinates>& coords,
                                qor::IList<qor::weather::LocationForecast>& results,
                                qor::Listener<qor::IProgressListener> listener)
{
    return Periods(eHourly, hours, coords, results, listener);
}

int CService::Periods(EReply kind, int count, const qor::IList<qor::ICoordinates>& coords,
                      qor::IList<qor::weather::LocationForecast>& results,
                      qor::Listener<qor::IProgressListener> listener)
{
    if (count < 1 || coords.GetCount() <= 0)
        return -15;
    if (const int refused = Check(listener, uint32(coords.GetCount()), true))
        return refused;
    const bool daily = kind == eDaily;
    // Check has already loaded the resource, and count is at least 1, so the cast keeps its value.
    // With a maximum of 10 days, 10 is accepted and 11 gives -12.
    if (uint32(count) > (daily ? Loaded()->GetMaxDays() : Loaded()->GetMaxHours()))
        return -12;
    return Ask(kind, listener, MakeDataHandler(kind, results), [&](pz::StringA& query) {
        // Both formats take the count and then the unit, so one argument list serves either. Three
        // days in metric units end the query with "}&noDays=3&unit=metric".
        pz::StringA tail;
        return PositionsQuery(query, daily ? pz::WEATHER_REST_GET_DAILY_WEATHER : pz::WEATHER_REST_GET_HOURLY_WEATHER,
                              coords) &&
               tail.FormatLI_(daily ? "}&noDays=%u&unit=%s" : "}&noHours=%u&details=1&unit=%s", unsigned(count),
                              UnitText()) &&
               AppendTail(query, tail);
    });
}

void CService::Cancel(qor::Listener<qor::IProgressListener> listener)
{
    if (pz::HTTPConnectionPool* pool = pz::HTTPConnectionPool::Instance())
        pool->Cancel(kRequestType, false, reinterpret_cast<size_t>(listener.getRawPointer()), false, true);
}

// These three limits come from the resource, so asking for one may load the file; 0 means that it
// could not be loaded.
int CService::GetMaxCoordinatesPerRequest() const { return InitResource() ? int(Loaded()->GetMaxPositions()) : 0; }
int CService::GetMaxDayForDailyForecast() const { return InitResource() ? int(Loaded()->GetMaxDays()) : 0; }
int CService::GetMaxHoursForHourlyForecast() const { return InitResource() ? int(Loaded()->GetMaxHours()) : 0; }

void CService::LanguageChanged()
{
    // The lock InitResource loads under, so a language change cannot overlap a load or another
    // change. Without a resource there is nothing to do, as loading picks the current language. If
    // the new texts cannot be read, the earlier catalogue stays in place.
    std::lock_guard<std::mutex> lock(m_ResourceLock);
    if (m_pResource)
        (void)m_pResource->InitTranslations();
}

qor::weather::LocationForecast CService::GetAllConditions()
{
    return InitResource() ? Loaded()->GetAllConditions() : qor::weather::LocationForecast();
}

} // namespace weather
} // namespace qorImpl
