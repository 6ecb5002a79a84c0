#pragma once
// Stand-in for the map scene configuration of the screen and scene layer until it lands here:
// made on demand and owned by the SDK. Its owner replaces the body in this file.

namespace qorImpl {

class CMapSceneConfiguration {
public:
    CMapSceneConfiguration() = default;
    virtual ~CMapSceneConfiguration() = default;
};

} // namespace qorImpl
