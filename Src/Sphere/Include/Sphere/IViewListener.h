#pragma once
// What the owner of a view (the map view of the API) offers it: the screen controller brackets each
// frame of the view with ActivateStateChanged(true) and (false); the scene view asks the rest while
// tracking and while deciding which nodes changed. The virtual operations keep this slot order.
#include <Platform/Math/Quaternion.h>

class ISceneNode;

class IViewListener {
public:
    virtual ~IViewListener() = default;
    // True before and false after each frame of the view.
    virtual void ActivateStateChanged(bool active) = 0;
    // The orientation the tracking camera takes; the listener keeps the value alive.
    virtual pz::Quat<double> const& GetTrackingOrientation() const = 0;
    // Whether the owner asked for a new frame because of this node.
    virtual bool IsUpdateRequestedByObject(ISceneNode* node) const = 0;
    // The map's heading changed to this angle.
    virtual void onMapAngleUpdated(double angle) = 0;
};
