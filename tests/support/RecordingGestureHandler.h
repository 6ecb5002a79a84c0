/*
 * Turns gesture calls into lines of text that a test can compare with exact strings. Each override
 * passes its name and arguments to Write, which formats them through the Put overloads and appends
 * one line to calls, so the order of the lines is the order of the calls. Callbacks and float
 * arrays are first made into strings by Cb and Floats. Overrides that return bool answer true,
 * except the two tilt calls, whose answers come from public fields.
 */
#pragma once
// A gesture handler that writes down each call a view makes on it, with its arguments, and acts on
// none of them; AutoTilt and AutoTiltCenterScrPos answer what the test sets.
#include <Sphere/GestureHandler.h>

#include <sstream>
#include <string>
#include <vector>

namespace qortest {

class RecordingGestureHandler : public GestureHandler {
public:
    // Grows by one line per call and is not emptied here; a test that checks one step on its own
    // clears it first.
    std::vector<std::string> calls;
    // Read at the time of the call and not written into the line, so a changed value applies from
    // the next call on.
    bool autoTiltAnswer = false;
    bool autoTiltCentreAnswer = false;

    void OnPointerDown(long id, pz::Vec2<int> p) override { Write("OnPointerDown", id, p); }
    // The comma operator records first and then yields true, so the caller sees the move as
    // handled.
    bool OnPointerMove(long id, pz::Vec2<int> p) override { return Write("OnPointerMove", id, p), true; }
    bool OnPointerUp(long id, pz::Vec2<int> p) override { return Write("OnPointerUp", id, p), true; }
    void OnAllPointersUp() override { Write("OnAllPointersUp"); }
    void OnLongDown(pz::Vec2<int> p) override { Write("OnLongDown", p); }
    void OnePointerOnDoubleTouchZoomIn(pz::Vec2<int> p, double f, double ms, easingType e) override
    {
        Write("OnePointerOnDoubleTouchZoomIn", p, f, ms, int(e));
    }
    void OnTwoPointersTouchZoomOut(pz::Vec2<int> p, double f, double ms, easingType e) override
    {
        Write("OnTwoPointersTouchZoomOut", p, f, ms, int(e));
    }
    void OnTwoPointersDoubleTouchAutoCenterEarth(pz::Vec2<int> p) override
    {
        Write("OnTwoPointersDoubleTouchAutoCenterEarth", p);
    }
    void OneTouchPanOnMove(pz::Vec2<int> a, pz::Vec2<int> b, pz::Vec2<int> c) override
    {
        Write("OneTouchPanOnMove", a, b, c);
    }
    // The callback is noted only as present or null and is not invoked, so nothing that waits for
    // it will proceed.
    void OnSwipe(int dx, int dy, double speed, TCallback* cb) override { Write("OnSwipe", dx, dy, speed, Cb(cb)); }
    void OnPinchSwipe(pz::Vec2<int> c, double a, double b, TCallback* cb) override
    {
        Write("OnPinchSwipe", c, a, b, Cb(cb));
    }
    bool AutoTilt(pz::Vec2<float> p, bool level, bool stepwise, double rad, int ms, easingType e,
                  TCallback* cb) override
    {
        // The point goes in as two plain numbers because Put formats only integer points as (x,y).
        Write("AutoTilt", p.x, p.y, level, stepwise, rad, ms, int(e), Cb(cb));
        return autoTiltAnswer;
    }
    bool AutoTiltCenterScrPos(bool level, double rad, int ms, easingType e, TCallback* cb) override
    {
        Write("AutoTiltCenterScrPos", level, rad, ms, int(e), Cb(cb));
        return autoTiltCentreAnswer;
    }
    void OneTouchMoveZoomInOut(pz::Vec2<int> a, pz::Vec2<int> b) override { Write("OneTouchMoveZoomInOut", a, b); }
    void TranslateRotateScale(pz::Vec2<int> p1, pz::Vec2<int> p2, pz::Vec2<int> p3, pz::Vec2<int> p4,
                              pz::Vec2<int> p5, pz::Vec2<int> p6, bool flag, pz::Vec2<int> p7) override
    {
        Write("TranslateRotateScale", p1, p2, p3, p4, p5, p6, flag, p7);
    }
    void TwoTouchPointOnShove(double d, pz::Vec2<int> a, pz::Vec2<int> b, pz::Vec2<int> c) override
    {
        Write("TwoTouchPointOnShove", d, a, b, c);
    }
    void OneTouchPinch(pz::Vec2<int> a, pz::Vec2<int> b, pz::Vec2<int> c, pz::Vec2<int> d) override
    {
        Write("OneTouchPinch", a, b, c, d);
    }
    // The numbered commands' calls, with the arguments they were given.
    using GestureHandler::Pan;
    void PickSelect(float x, float y) override { Write("PickSelect", x, y); }
    // Declaring Pan here would hide any other base overloads of that name; the using-declaration
    // above keeps them callable on this type.
    void Pan(float* values, int count) override { Write("Pan", Floats(values, count)); }
    void PowerZoomForwardInCursorDirection(int count, float* values) override
    {
        Write("PowerZoomForwardInCursorDirection", count, Floats(values, count));
    }
    void RotatingPowerZoomForwardInCursorDirection(int count, float* values, bool flag) override
    {
        Write("RotatingPowerZoomForwardInCursorDirection", count, Floats(values, count), flag);
    }
    bool HandleKeyboardEvent(qor::EKey key, qor::EKeyAction action) override
    {
        Write("HandleKeyboardEvent", int(key), int(action));
        return true;
    }

    // The name and the arguments, space-separated; points as (x,y), bools as 0/1.
    template <class... A> void Write(const char* name, const A&... args)
    {
        std::ostringstream out;
        // Seventeen significant digits tell any two doubles apart, but also show a float's exact
        // neighbourhood: PickSelect(0.1f, 2) gives "PickSelect 0.10000000149011612 2".
        out.precision(17);
        out << name;
        (Put(out, args), ...);
        calls.push_back(out.str());
    }

private:
    static std::string Cb(TCallback* cb) { return cb ? "cb" : "null"; }
    // The values as [v0,v1,...]; [] for none.
    static std::string Floats(const float* values, int count)
    {
        // This separate stream keeps the default six significant digits, so 0.1f reads 0.1 here,
        // unlike a float passed straight to Write.
        std::ostringstream out;
        out << '[';
        // A null pointer ends the loop at once whatever the count, giving [].
        for (int i = 0; values && i < count; ++i)
            out << (i ? "," : "") << values[i];
        out << ']';
        return out.str();
    }
    // Each Put writes its own leading space, so lines have no trailing one. Integer points and
    // bools pick the non-template overloads below, which win on an exact match.
    template <class T> static void Put(std::ostringstream& out, const T& v) { out << ' ' << v; }
    static void Put(std::ostringstream& out, const pz::Vec2<int>& p) { out << " (" << p.x << ',' << p.y << ')'; }
    static void Put(std::ostringstream& out, bool b) { out << ' ' << (b ? 1 : 0); }
};

} // namespace qortest
