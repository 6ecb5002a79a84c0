#pragma once
// Told when a camera view leaves the scene, so that the object drops what it keeps for that view.

class C3DCameraView;

class INotifyCameraViewErased {
public:
    virtual void NotifyCameraViewErased(C3DCameraView* view) = 0;

protected:
    // Never deleted through this interface: the scene holds its objects by their graphic-object base.
    ~INotifyCameraViewErased() = default;
};
