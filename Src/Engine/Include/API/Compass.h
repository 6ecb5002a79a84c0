#pragma once
// A compass record of a sensor data source.
#include <API/DataSource.h>

namespace qor {
namespace sense {

class ICompass : public IData {
public:
    // Degrees.
    virtual double getHeading() const = 0;
};

} // namespace sense
} // namespace qor
