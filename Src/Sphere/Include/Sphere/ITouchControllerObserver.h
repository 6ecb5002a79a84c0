#pragma once
// The gestures a touch controller reports, in the order of its observer list. Positions are view
// pixels as received, except those of OnTouch, OnLongDown and OnDoubleTouch, which are divided by
// the controller's pixel factor. Every notification does nothing unless overridden.
#include <Platform/Math/Vectors/Vector2.h>

class ITouchControllerObserver {
public:
    virtual ~ITouchControllerObserver() = default;
    // The raw pointer notifications; the touch controller issues none of them.
    virtual void OnPointerDown(long /*id*/, pz::Vec2<int> /*position*/) {}
    virtual void OnPointerMove(long /*id*/, pz::Vec2<int> /*position*/) {}
    virtual void OnPointerUp(long /*id*/, pz::Vec2<int> /*position*/) {}
    virtual void OnAllPointersUp() {}
    // A single tap confirmed because no second press came.
    virtual void OnTouch(pz::Vec2<int> /*position*/) {}
    // A press held 500 ms without moving.
    virtual void OnLongDown(pz::Vec2<int> /*position*/) {}
    // A double tap released, at the first press.
    virtual void OnDoubleTouch(pz::Vec2<int> /*position*/) {}
    virtual void OnTwoPointersTouch(pz::Vec2<int> /*midpoint*/) {}
    virtual void OnTwoPointersDoubleTouch(pz::Vec2<int> /*midpoint*/) {}
    // A pan step.
    virtual void OnMove(pz::Vec2<int> /*down*/, pz::Vec2<int> /*previous*/, pz::Vec2<int> /*current*/) {}
    // A one-finger zoom-drag step (a drag after the second press of a double tap).
    virtual void OnTouchMove(pz::Vec2<int> /*previous*/, pz::Vec2<int> /*current*/) {}
    // A pan ended with a flick: the displacement of its last 200 ms in pixels, its speed in mm/s.
    virtual void OnSwipe(int /*dx*/, int /*dy*/, double /*speedMMPerSec*/) {}
    // A new press: a running flight should stop.
    virtual void StopSwipe() {}
    // A two-finger gesture ended with a flick: zoom direction -1 (closing), +1 or 0, and the
    // signed rotation speed in mm/s or 0.
    virtual void OnPinchSwipe(pz::Vec2<int> /*centre*/, double /*zoomDirection*/, double /*rotationSpeed*/) {}
    // A pinch or rotate step: the two press points, the positions before the step and after it,
    // and the pivot (the finger that did not move in a rotate step; (-1, -1) for a pinch). L is
    // the pointer of the lower key, H of the higher.
    virtual void OnPinch(pz::Vec2<int> /*downL*/, pz::Vec2<int> /*downH*/, pz::Vec2<int> /*previousL*/,
                         pz::Vec2<int> /*previousH*/, pz::Vec2<int> /*currentL*/, pz::Vec2<int> /*currentH*/,
                         pz::Vec2<int> /*pivot*/)
    {
    }
    // A shove step: the press midpoint, the midpoint about 100 ms ago and now.
    virtual void OnShove(double /*value*/, pz::Vec2<int> /*downMidpoint*/, pz::Vec2<int> /*previousMidpoint*/,
                         pz::Vec2<int> /*currentMidpoint*/)
    {
    }
    // An undecided two-finger step after a double-tap press.
    virtual void OnTouchPinch(pz::Vec2<int> /*previousL*/, pz::Vec2<int> /*previousH*/, pz::Vec2<int> /*currentL*/,
                              pz::Vec2<int> /*currentH*/)
    {
    }
};
