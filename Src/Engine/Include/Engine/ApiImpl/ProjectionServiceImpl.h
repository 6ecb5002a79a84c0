#pragma once
// Stand-in for the projection service of the place information layer until it lands here: made
// on demand and owned by the SDK. Its owner replaces the body in this file.

namespace qorImpl {

class ProjectionService {
public:
    ProjectionService() = default;
    virtual ~ProjectionService() = default;
};

} // namespace qorImpl
