#pragma once
// Stand-in for the fleet optimisation client until it lands here: made on demand and owned by the
// SDK, it has no requests to make yet. Its owner replaces the body in this file.
#include <API/VRPService.h>

namespace qorImpl {
namespace vrp {

class Service : public qor::vrp::IService {
public:
    Service() = default;
    virtual ~Service() = default;
};

} // namespace vrp
} // namespace qorImpl
