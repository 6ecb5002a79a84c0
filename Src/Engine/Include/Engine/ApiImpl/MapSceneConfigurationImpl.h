#pragma once
// Stand-in for the map scene configuration and the API scene of the screen and scene layer until
// they land here: the configuration is made on demand and owned by the SDK; the API scene is known
// by the id of its engine scene. Their owner replaces the bodies in this file.
#include <API/MapScene.h>
#include <API/MapSceneConfiguration.h>

namespace qorImpl {

class CMapSceneConfiguration : public qor::IMapSceneConfiguration {
public:
    CMapSceneConfiguration() = default;
    virtual ~CMapSceneConfiguration() = default;
};

// Every engine-side qor::IScene is one: scene objects reach their engine scene through its id.
class CScene : public qor::IScene {
public:
    // The id of the main controller's scene behind this one; 0 until one is made.
    unsigned int GetId() const { return m_nId; }
    // The core scene object a coordinate's reference names: never carried over, so all ones (no
    // reference, the object stands on the globe).
    static unsigned int GetSceneObject(int) { return 0xFFFFFFFFu; }

protected:
    unsigned int m_nId = 0;
};

} // namespace qorImpl
