#pragma once
// The camera view interface: one view of a camera node, with the easing curves that the camera
// animations and the style zoom stops share, and the camera's motion states, which select who
// computes the next pose each frame. C3DCameraView is its only implementation. So far it holds
// the view's own operations; the animated zoom, flight, orbit and rotation operations join it
// with the animation queue.
#include <Platform/Alloc/MemMgr.h>
#include <Platform/Math/Envelope.h>

class Camera;
class ISceneNode;

class ICameraView : public pzAlloc {
public:
    // The easing curves of EasingFunctions, grouped by family in the order In, Out, InOut.
    enum easingType : int {
        EasingLinear = 0,
        EasingQuadraticIn = 1,
        EasingQuadraticOut = 2,
        EasingQuadraticInOut = 3,
        EasingCubicIn = 4,
        EasingCubicOut = 5,
        EasingCubicInOut = 6,
        EasingQuarticIn = 7,
        EasingQuarticOut = 8,
        EasingQuarticInOut = 9,
        EasingQuinticIn = 10,
        EasingQuinticOut = 11,
        EasingQuinticInOut = 12,
        EasingSinusoidalIn = 13,
        EasingSinusoidalOut = 14,
        EasingSinusoidalInOut = 15,
        EasingExponentialIn = 16,
        EasingExponentialOut = 17,
        EasingExponentialInOut = 18,
        EasingCircularIn = 19,
        EasingCircularOut = 20,
        EasingCircularInOut = 21,
        EasingElasticIn = 22,
        EasingElasticOut = 23,
        EasingElasticInOut = 24,
        EasingBackIn = 25,
        EasingBackOut = 26,
        EasingBackInOut = 27,
        EasingBounceIn = 28,
        EasingBounceOut = 29,
        EasingBounceInOut = 30,
    };

    // The camera's motion; the camera drives these itself. Bit 0x8 marks a flight still waiting
    // for its moving target's first valid position.
    enum flightType : int {
        eIdle = 0,
        ePilotedFly = 0x10,
        eOrbitDrive = 0x100,
        eTracking = 0x400,
        eGlobeFly = 0x800,
        eFlyToMovingTarget = 0x808,
        eLinearFly = 0x810,
    };

    virtual ~ICameraView() = default;

    // Moves the focus point (fractions of the view size from the top-left corner); with animate,
    // starts a focus-change animation instead. True.
    virtual bool Set2DScreenPos(const pz::Vec2<double>& position, bool animate) = 0;
    // size = view size; the current position and true when one is set, else (0.5, 0.5) and false.
    virtual bool Get2DScreenPos(pz::Vec2<double>& position, pz::Vec2<int>& size) const = 0;
    virtual bool Is2DScreenRectangleSet() const = 0;
    // Goes back to the position in force before the rectangle was set.
    virtual void Clear2DScreenRectangle() = 0;
    // The focus point becomes the centre of the pixel rectangle.
    virtual void Set2DScreenRectangle(const pz::Envelope<int>& rectangle) = 0;
    // size = view size; the rectangle and true when one is set, else (0, 0, w, h) and false.
    virtual bool Get2DScreenRectangle(pz::Envelope<int>& rectangle, pz::Vec2<int>& size) const = 0;
    // The camera's focus object.
    virtual ISceneNode* GetTrackingObject() const = 0;
    // Whether the camera moves on by itself: tracking, orbit drive, or piloted flight at a speed.
    virtual bool IsContinuousMotion() const = 0;
    virtual double GetHeadingDeg(bool fullCircle) const = 0;
    virtual double GetPitchDeg() const = 0;
    virtual double GetRollDeg() const = 0;
    virtual Camera* GetCamera() const = 0;
};
