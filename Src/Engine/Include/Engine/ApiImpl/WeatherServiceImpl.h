#pragma once
// Stand-in for the weather service until place information lands here: no weather resource is
// loaded, so there are no translations to reload and no forecast to give. Its owner replaces the
// bodies in this file.
#include <API/Listener.h>
#include <API/ProgressListener.h>
#include <API/TimeDistanceCoordinate.h>
#include <API/WeatherService.h>
#include <Platform/STL/stl_vector.h>
#include <Platform/Strings/String.h>

namespace qorImpl {
namespace weather {

class CService : public qor::weather::IService {
public:
    // One measured quantity of a conditions record, "Temperature" for instance.
    struct TParameter {
        pz::StringA type;
        double value = 0.0;
    };
    // The conditions expected at one time.
    struct TConditions {
        pz::vector<TParameter> parameters;
    };
    // The forecast of one requested point: its conditions records, earliest first.
    struct TLocationForecast {
        pz::vector<TConditions> conditions;
    };
    using TForecastList = pz::vector<TLocationForecast>;

    virtual ~CService() = default;
    // Reloads the weather resource's translations when the resource is loaded.
    virtual void LanguageChanged() {}
    // Starts the forecast of points (time: seconds from now), filling forecasts before listener
    // completes; checkSize refuses lists over the request limit. 0 when started, else the refusal.
    virtual int GetForecast(const pz::vector<qor::TimeDistanceCoordinate>& points, TForecastList& forecasts,
                            qor::Listener<qor::IProgressListener> listener, bool checkSize)
    {
        (void)points, (void)forecasts, (void)listener, (void)checkSize;
        return -4;
    }
    // Stops the request of listener; it then completes no more.
    virtual void Cancel(qor::Listener<qor::IProgressListener> listener) { (void)listener; }
};

} // namespace weather
} // namespace qorImpl
