#pragma once
// The SDK's weather service as the API sees it, and its records.
// The SDK owns the service for its whole life; the operations join with their subsystem, in slot
// order.
#include <API/Coordinates.h>
#include <API/Image.h>
#include <API/List.h>
#include <API/Listener.h>
#include <API/ProgressListener.h>
#include <API/Shared.h>
#include <API/String.h>
#include <API/Time.h>
#include <API/TimeDistanceCoordinate.h>
#include <API/TransferStatistics.h>

namespace qor {
namespace weather {

// One value: the parameter id the service sent, the value in the reply's unit system, and its
// name and unit text from the resource (empty for an id the resource lacks).
struct Parameter {
    String type;
    double value = 0.0;
    String name;
    String unit;
};

// The weather at one time. daylight: 0 not given, 1 day, 2 night.
struct Conditions {
    String type;
    Time stamp;
    Image image;
    String description;
    int daylight = 0;
    List<Parameter> params;
};

// The weather at one position: the current conditions, or one entry per day, hour or route point.
struct LocationForecast {
    Time updated;
    Coordinates coord;
    List<Conditions> forecast;
};

// The four questions return at once: 0 when the request went out, then one notifyComplete on the
// API thread after the results were appended to (never cleared); a negative result otherwise.
class IService : public ISdkOwner {
public:
    virtual ~IService() = default;
    virtual int GetCurrent(const IList<ICoordinates>& coords, IList<LocationForecast>& results,
                           Listener<IProgressListener> listener) = 0;
    // Each point's forecast for now plus its time offset (seconds); its distance is not used.
    virtual int GetForecast(const IList<TimeDistanceCoordinate>& points, IList<LocationForecast>& results,
                            Listener<IProgressListener> listener) = 0;
    virtual int GetDailyForecast(int days, const IList<ICoordinates>& coords, IList<LocationForecast>& results,
                                 Listener<IProgressListener> listener) = 0;
    virtual int GetHourlyForecast(int hours, const IList<ICoordinates>& coords, IList<LocationForecast>& results,
                                  Listener<IProgressListener> listener) = 0;
    // Cancels every request started with listener; each completes with -3.
    virtual void Cancel(Listener<IProgressListener> listener) = 0;
    // The limits; 0 when the weather resource cannot be loaded.
    virtual int GetMaxCoordinatesPerRequest() const = 0;
    virtual int GetMaxDayForDailyForecast() const = 0;
    virtual int GetMaxHoursForHourlyForecast() const = 0;
    virtual const ITransferStatistics* GetTransferStatistics() const = 0;
};

} // namespace weather
} // namespace qor
