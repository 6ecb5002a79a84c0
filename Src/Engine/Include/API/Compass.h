#pragma once
// A compass record of a sensor data source.
#include <API/DataSource.h>

namespace qor {
namespace sense {

class ICompass : public IDataWithType<5> {
public:
    enum EAccuracy : int {
        Unknown = 0,
        Low = 1,
        Medium = 2,
        High = 3,
    };
    // Degrees.
    virtual double getHeading() const = 0;
    virtual EAccuracy getAccuracy() const { return Unknown; }
};

} // namespace sense
} // namespace qor
