#pragma once
// Stand-in for the map scene configuration of the screen and scene layer until it lands here:
// made on demand and owned by the SDK. Its owner replaces the body in this file.
#include <API/MapSceneConfiguration.h>

namespace qorImpl {

class CMapSceneConfiguration : public qor::IMapSceneConfiguration {
public:
    CMapSceneConfiguration() = default;
    virtual ~CMapSceneConfiguration() = default;
};

} // namespace qorImpl
