#pragma once
// The layer factory as a test program sees it when it builds support/FakeLayerFactory.cpp: that
// file defines every member of CLayerFactory, so the linker takes these in place of the sphere
// library's neutral ones (the library keeps them in an object of their own for this). The answers
// come from the installed ScopedFakeLayerFactory and are the same for every factory; each call is
// written down by name. Single-threaded: install it while no other thread uses a factory.
#include <functional>
#include <map>
#include <string>
#include <vector>

#include <Platform/Math/Vectors/Vector2.h>
#include <Platform/Math/Vectors/Vector3.h>

class Camera;
class C3DCameraView;
class GLESAtmosphereRenderer;
class CSphere;
class CSphereDataCameraSpecific;
class ISceneUpdateNotifier;
class MapOperations;
namespace renderer {
class IRenderer;
}

namespace qortest {

class ScopedFakeLayerFactory {
public:
    // A tile's elevation range in 1/32 m and the tile that GetAABox reports back.
    struct AABox {
        int min = 0;
        int max = 0;
        unsigned long tile = 0;
    };
    // The arguments of the last Init.
    struct InitArgs {
        CSphere* sphere = nullptr;
        CSphereDataCameraSpecific* viewState = nullptr;
        renderer::IRenderer* renderer = nullptr;
        MapOperations* mapOperations = nullptr;
        ISceneUpdateNotifier* notifier = nullptr;
    };

    ScopedFakeLayerFactory();
    ~ScopedFakeLayerFactory();
    ScopedFakeLayerFactory(const ScopedFakeLayerFactory&) = delete;
    ScopedFakeLayerFactory& operator=(const ScopedFakeLayerFactory&) = delete;

    bool is3DMap = false;
    bool isSatelliteMap = false;
    // Whether the style lists an "atmosphere" / a "wireframe" layer.
    bool hasAtmosphere = false;
    bool hasWireframe = false;
    // GetElevationOnPoint answers this height (1/32 m), or elevationAt's for the point when that is
    // set, and notes its arguments in elevationAsks.
    int elevation = 0;
    std::function<int(const pz::Vec2<int>&)> elevationAt;
    struct ElevationAsk {
        pz::Vec2<int> point;
        int mode;
        bool first;
        bool second;
    };
    std::vector<ElevationAsk> elevationAsks;
    // The arguments of each GetCollisionOffset: the position, the two direction pointers and the
    // minimum altitude.
    struct CollisionAsk {
        pz::Vec3<double> position;
        const pz::Vec3<double>* axes;
        const pz::Vec3<double>* directions;
        double minimumAltitude;
    };
    std::vector<CollisionAsk> collisionAsks;
    // What GetTileTextureSize answers.
    int tileTextureSize = 0;
    // Called, when set, by the frame steps of the same name after they are noted: a test draws
    // the tiles here as a layer would.
    std::function<void(Camera*, C3DCameraView*)> onRenderToTexture;
    std::function<void(C3DCameraView*, Camera*, GLESAtmosphereRenderer*)> onRender;
    // GetAABox answers true with these for the tiles listed, false for the others.
    std::map<unsigned long, AABox> boxes;
    InitArgs lastInit;
    // Every call in order, with its integer arguments: "CLayerFactory()", "Init", "Is3DMap",
    // "GetAABox(5)", "TriggerTextureRegeneration(5)", "MoveLayer(3,1)", "Render(atmosphere)",
    // "Render(none)", ...
    std::vector<std::string> calls;

    // The installed one; null when none is.
    static ScopedFakeLayerFactory* Current();

private:
    ScopedFakeLayerFactory* m_previous;
};

} // namespace qortest
