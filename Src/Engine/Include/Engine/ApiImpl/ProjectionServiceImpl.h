#pragma once
// Stand-in for the projection service of the place information layer until it lands here: made
// on demand and owned by the SDK. Its owner replaces the body in this file.
#include <API/ProjectionService.h>

namespace qorImpl {

class ProjectionService : public qor::IProjectionService {
public:
    ProjectionService() = default;
    virtual ~ProjectionService() = default;
};

} // namespace qorImpl
