#pragma once
// The SDK's map scene configuration as the API sees it: builds a whole arrangement of scenes,
// cameras, screens and views from a scene configuration file through the application's listener,
// and writes the current arrangement back. The SDK owns it for its whole life.
#include <API/Listener.h>
#include <API/Shared.h>

#include <memory>
#include <tuple>

namespace qor {

class IString;
class MapScene;
class MapCamera;
class Screen;
class MapView;

// The application's makers of what a configuration file describes; an empty result refuses.
class IMapSceneConfigurationListener {
public:
    virtual ~IMapSceneConfigurationListener() = default;
    virtual std::shared_ptr<MapScene> onCreateScene() = 0;
    // Position (x, y, z) in globe coordinates, orientation (x, y, z, w).
    virtual std::shared_ptr<MapCamera> onCreateCamera(const std::shared_ptr<MapScene>& scene,
                                                      std::tuple<double, double, double> position,
                                                      std::tuple<double, double, double, double> orientation) = 0;
    virtual std::shared_ptr<Screen> onCreateScreen() = 0;
    // The view's rectangle (x, y, width, height) as fractions of the screen.
    virtual std::shared_ptr<MapView> onCreateView(const std::shared_ptr<Screen>& screen,
                                                  const std::shared_ptr<MapCamera>& camera,
                                                  std::tuple<float, float, float, float> rectangle) = 0;
};

class IMapSceneConfiguration : public ISdkOwner {
public:
    virtual ~IMapSceneConfiguration() = default;
    // Answers the listener it replaces.
    virtual Listener<IMapSceneConfigurationListener> SetListener(Listener<IMapSceneConfigurationListener> listener) = 0;
    // Builds the file's arrangement (null: the default file): 0, -17 without a usable listener,
    // -14 without a rendering core, -10 when the core already has a screen, -1 when a screen or
    // view was refused.
    virtual int Load(const IString* path) = 0;
    // Writes the core's arrangement (null: beside the default file): 0, -14 without a rendering
    // core, -1 when the file cannot be written.
    virtual int Save(const IString* path) const = 0;
    // Nothing: the SDK owns the object.
    virtual void Release() = 0;
    // Forgets the listener and the rendering core.
    virtual void Clear() = 0;
};

} // namespace qor
