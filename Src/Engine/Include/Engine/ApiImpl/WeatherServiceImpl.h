#pragma once
// The weather service: current conditions, forecasts at points and times, daily and hourly
// forecasts from the weather online service, each one GET through the process-wide request pool,
// its JSON reply decoded as it arrives and completed from the weather resource.
#include <API/Listener.h>
#include <API/ProgressListener.h>
#include <API/TimeDistanceCoordinate.h>
#include <API/WeatherService.h>
#include <Engine/ApiImpl/OffboardDataTransferStatistics.h>
#include <Platform/STL/stl_bind.h>
#include <Platform/STL/stl_vector.h>
#include <Platform/Strings/String.h>

#include <atomic>
#include <memory>
#include <mutex>

namespace pz {
class Variant;
}

namespace qorImpl {
namespace weather {

class CResource;

class CService : public qor::weather::IService, public TOffboardDataTransferStatistics {
public:
    // The weather service's id among the online services, and in the top byte of the request
    // type: the pool limits these transfers together.
    static constexpr int kServiceId = 20;
    static constexpr uint32 kRequestType = uint32(kServiceId) << 24;
    static constexpr unsigned int kStatisticsGroup = 20;
    // A reply's records, and the parser's tree of whatever else it holds, grow with its text, so
    // its size is bounded. The largest reply the limits allow, 200 positions x 240 hours x 17
    // parameters, is about 25 MB of text; a route forecast (the one question without the position
    // limit) carries one condition per point, far less per point.
    static constexpr unsigned long kMaxReplyBytes = 64ul << 20;

    // The reply shapes; their values are the request kinds that label the transfers.
    enum EReply : int { eCurrent = 0, eRoute = 1, eHourly = 2, eDaily = 3 };
    // Called with each received chunk, then once with null and 0 at the end: 0, or -15 for a
    // chunk that is no JSON, -1 at the end for a reply that is not usable.
    using TDataHandler = pz::function<int, const unsigned char*, unsigned int>;

    // The route calculation's view of a forecast: each point's conditions records with their
    // parameters as sent.
    struct TParameter {
        pz::StringA type;
        double value = 0.0;
    };
    struct TConditions {
        pz::vector<TParameter> parameters;
    };
    struct TLocationForecast {
        pz::vector<TConditions> conditions;
    };
    using TForecastList = pz::vector<TLocationForecast>;

    // Registers the request type with the pool.
    CService();
    ~CService() override;
    CService(const CService&) = delete;
    CService& operator=(const CService&) = delete;

    int GetCurrent(const qor::IList<qor::ICoordinates>& coords, qor::IList<qor::weather::LocationForecast>& results,
                   qor::Listener<qor::IProgressListener> listener) override;
    int GetForecast(const qor::IList<qor::TimeDistanceCoordinate>& points,
                    qor::IList<qor::weather::LocationForecast>& results,
                    qor::Listener<qor::IProgressListener> listener) override;
    // checkLimit false: the route calculation asks for all its points in one request.
    int GetForecast(const qor::IList<qor::TimeDistanceCoordinate>& points,
                    qor::IList<qor::weather::LocationForecast>& results, qor::Listener<qor::IProgressListener> listener,
                    bool checkLimit);
    // As above for the route calculation (any thread): forecasts is filled before listener
    // completes, so it must live as long as the listener handle (its strong reference may hold it).
    virtual int GetForecast(const pz::vector<qor::TimeDistanceCoordinate>& points, TForecastList& forecasts,
                            qor::Listener<qor::IProgressListener> listener, bool checkSize);
    int GetDailyForecast(int days, const qor::IList<qor::ICoordinates>& coords,
                         qor::IList<qor::weather::LocationForecast>& results,
                         qor::Listener<qor::IProgressListener> listener) override;
    int GetHourlyForecast(int hours, const qor::IList<qor::ICoordinates>& coords,
                          qor::IList<qor::weather::LocationForecast>& results,
                          qor::Listener<qor::IProgressListener> listener) override;
    // Waits for the listener's running transfers to end.
    void Cancel(qor::Listener<qor::IProgressListener> listener) override;
    int GetMaxCoordinatesPerRequest() const override;
    int GetMaxDayForDailyForecast() const override;
    int GetMaxHoursForHourlyForecast() const override;
    const qor::ITransferStatistics* GetTransferStatistics() const override { return this; }

    // Re-reads the resource's texts for the new interface language when it is loaded.
    virtual void LanguageChanged();
    // The whole condition catalogue; a default record when the resource cannot be loaded.
    qor::weather::LocationForecast GetAllConditions();
    // Loads the resource on first need (the API thread and the routing worker may both ask);
    // true when it is loaded.
    bool InitResource() const;

    // The data handler of a reply of kind appending to results (which it holds a reference of).
    TDataHandler MakeDataHandler(EReply kind, qor::IList<qor::weather::LocationForecast>& results) const;
    // Decodes the position array of a current, daily or hourly reply; true when every position was.
    // The data handler decodes the same elements one at a time, as each completes.
    bool ParseWeatherResponse(const pz::Variant& positions, const char* conditionsKey,
                              qor::IList<qor::weather::LocationForecast>& results) const;

private:
    // The loaded resource, null before; never unloaded while the service lives.
    const CResource* Loaded() const { return m_pLoaded.load(std::memory_order_acquire); }
    // The checks common to the questions after the list checks: listener, resource, limit.
    int Check(qor::Listener<qor::IProgressListener>& listener, uint32 count, bool checkLimit) const;
    // The forecast at points with the handler makeHandler makes once the checks passed.
    int Route(const qor::IList<qor::TimeDistanceCoordinate>& points, qor::Listener<qor::IProgressListener> listener,
              bool checkLimit, const pz::function<TDataHandler>& makeHandler);
    // The daily (count days) or hourly (count hours) forecast at coords.
    int Periods(EReply kind, int count, const qor::IList<qor::ICoordinates>& coords,
                qor::IList<qor::weather::LocationForecast>& results, qor::Listener<qor::IProgressListener> listener);
    // Makes the request with handler, builds the query and hands it to the pool.
    template <class TQuery>
    int Ask(EReply kind, qor::Listener<qor::IProgressListener> listener, const TDataHandler& handler, TQuery query);
    // End of a decoded reply: fills results from the resource for the unit text.
    void Fill(qor::IList<qor::weather::LocationForecast>& results, const pz::StringA& unit) const;

    mutable std::mutex m_ResourceLock;
    mutable std::unique_ptr<CResource> m_pResource;
    mutable std::atomic<const CResource*> m_pLoaded{nullptr};
};

} // namespace weather
} // namespace qorImpl
