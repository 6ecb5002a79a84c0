#pragma once
// Stand-in for the timezone service until it lands here: made on demand and owned by the SDK.
// Its owner replaces the body in this file.
#include <API/TimezoneService.h>

namespace qorImpl {

class TimezoneService : public qor::ITimezoneService {
public:
    TimezoneService() = default;
    virtual ~TimezoneService() = default;
};

} // namespace qorImpl
