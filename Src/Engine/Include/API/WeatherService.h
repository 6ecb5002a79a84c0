#pragma once
// The SDK's weather service as the API sees it, and its records.
// The SDK owns the service for its whole life; the operations join with their subsystem, in slot
// order.
#include <API/Coordinates.h>
#include <API/Image.h>
#include <API/List.h>
#include <API/Shared.h>
#include <API/String.h>
#include <API/Time.h>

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

class IService : public ISdkOwner {
public:
    virtual ~IService() = default;
};

} // namespace weather
} // namespace qor
