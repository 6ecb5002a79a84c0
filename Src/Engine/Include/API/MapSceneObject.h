#pragma once
// An object placed in a scene (a 3D model, or a position tracker): where it stands, how it is
// turned and scaled, what it shows, and how a camera that follows it stands to it.
#include <API/DataBuffer.h>
#include <API/MapScene.h>

#include <functional>
#include <memory>
#include <tuple>
#include <utility>

// The engine's own value types of the tracking slots, known only to the engine's side.
namespace pz {
template <class A, class B> struct pair;
template <class T> class Vec2;
template <class T> class Vec3;
template <class T> class Vec4;
template <class T> class Quat;
} // namespace pz

namespace qor {

class ICamera;
class ICoordinates;

class MapSceneObject;

// How the map turns while it follows the position.
enum EFollowPositionMapRotationMode : int {
    EFollowPositionMapRotationPositionHeading = 0,
    EFollowPositionMapRotationCompass = 1,
    EFollowPositionMapRotationFixed = 2,
};

// What the bytes of one element of a scene object's data are.
enum ESceneObjectFileFormat : int {
    ESceneObjectFileFormatObj = 0,     // a model in OBJ text
    ESceneObjectFileFormatIgnored = 1, // accepted and skipped
    ESceneObjectFileFormatTexture = 2, // an encoded image
    ESceneObjectFileFormatGlb = 3,     // a model in binary glTF
};

// One element of what a scene object shows.
struct SceneObjectData {
    DataBuffer data;
    ESceneObjectFileFormat format = ESceneObjectFileFormatObj;
};

class IMapSceneObject : public ApiObjectRef<MapSceneObject> {
public:
    // The coordinates last given, as given.
    virtual const ICoordinates& GetCoordinates() const = 0;
    // Stands the object at the coordinates (altitude exactly 0: on the ground): 0; -15 when
    // refused. The coordinates are kept either way.
    virtual int SetCoordinates(const ICoordinates& coordinates) = 0;
    // A quaternion (x, y, z, w) in the local frame at the object's position.
    virtual std::tuple<double, double, double, double> GetOrientation() const = 0;
    // 0; -15 when a component is not a number.
    virtual int SetOrientation(const std::tuple<double, double, double, double>& orientation) = 0;
    virtual void SetVisibility(bool visible) = 0;
    virtual bool GetVisibility() const = 0;
    // What the object shows: 0; -4 at the first unsupported format, the earlier elements applied.
    // The position tracker shows its default arrow for an empty list.
    virtual int SetData(const IList<SceneObjectData>& data) = 0;
    // 0 for a factor in (0, GetMaxScaleFactor()]; -12 and the factor kept otherwise.
    virtual int SetScaleFactor(double factor) = 0;
    virtual double GetScaleFactor() const = 0;
    virtual double GetMaxScaleFactor() const = 0;
    // The tracking values of the cameras following the object (camera null: all of them): 0;
    // -4 for an object that no camera follows.
    virtual int SaveState(IDataBuffer& out, const ICamera* camera) const = 0;
    virtual int RestoreState(const IDataBuffer& in, const ICamera* camera) = 0;
    // How camera stands to the object it follows (degrees, metres, the API's zoom 0..98); 0.0 for
    // a camera that does not follow it.
    virtual double GetTrackingObjectHeading(const ICamera* camera) = 0;
    virtual double GetTrackingObjectPitch(const ICamera* camera) = 0;
    virtual double GetTrackingObjectDistance(const ICamera* camera) = 0;
    virtual double GetTrackingObjectZoomFactor(const ICamera* camera) = 0;
    virtual void Release() = 0;
    // The object's rectangle on the screen of its last tracking camera: x, y, width, height.
    virtual const pz::Vec4<int>& GetScreenRect() const = 0;
    // 0 a plain object, 1 the position tracker.
    virtual int GetType() const = 0;
    // The engine's tracking command: where the object stands and how it is turned for a camera.
    virtual pz::pair<pz::Vec3<double>, pz::Quat<double>>
    TrackMethod(pz::Vec2<double>& angles, double& distance, pz::Vec2<double>& groundHeight, pz::Vec3<int>& command,
                std::function<void(double&, std::tuple<double, double, double>&)> easing) = 0;
};

// A scene object's handle keeps its scene alive.
class MapSceneObject : public ApiObject<IMapSceneObject, false>, public std::enable_shared_from_this<MapSceneObject> {
public:
    using TProduced = std::pair<std::shared_ptr<MapSceneObject>, int>;

    // The default scene's tracker of the position service's position; empty and -11 when there is
    // none.
    static TProduced getDefPositionTracker();
    // A tracker of source in scene (none: the default scene, else a new one): -15 for no source,
    // -14 when no scene exists, else the scene's result (empty when it made no object).
    static TProduced producePositionTracker(std::shared_ptr<sense::IDataSource> source,
                                            std::shared_ptr<MapScene> scene);

    MapSceneObject(IMapSceneObject* adopted, AdoptTag tag, std::shared_ptr<MapScene> scene)
        : ApiObject<IMapSceneObject, false>(adopted, tag), m_pScene(std::move(scene))
    {
    }

private:
    std::shared_ptr<MapScene> m_pScene;
};

} // namespace qor
