#pragma once
// A touch controller under test: a view at a fixed density, an observer that writes every
// gesture as a line of text, and camera time with the main timer stepped by the test.
#include "support/CameraTimeline.h"
#include "support/FixedDpiTouchView.h"
#include "support/PlatformFixture.h"

#include <Sphere/TouchHandler.h>

#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <memory>
#include <string>
#include <vector>

namespace qortest {

// Each notification as one line: its name, then its points as "x,y" and its numbers, e.g.
// "Move 0,0 0,0 15,0". Lines go to the shared list when one is given, prefixed with the tag.
class TouchGestureLog : public ITouchControllerObserver {
public:
    explicit TouchGestureLog(std::vector<std::string>* shared = nullptr, std::string tag = std::string())
        : m_pLines(shared ? shared : &m_Own), m_Tag(std::move(tag))
    {
    }
    std::vector<std::string>& Lines() { return *m_pLines; }
    // The lines so far, emptying the log.
    std::vector<std::string> Take()
    {
        std::vector<std::string> taken;
        taken.swap(*m_pLines);
        return taken;
    }
    // The lines whose first word is name.
    std::vector<std::string> Named(const std::string& name) const
    {
        std::vector<std::string> found;
        for (const std::string& l : *m_pLines)
            if (l.compare(0, name.size() + m_Tag.size(), m_Tag + name) == 0 &&
                (l.size() == name.size() + m_Tag.size() || l[name.size() + m_Tag.size()] == ' '))
                found.push_back(l);
        return found;
    }
    // Speeds of the swipes, in order.
    std::vector<double> m_SwipeSpeeds;

    void OnTouch(pz::Vec2<int> p) override { Add("Touch", {p}); }
    void OnLongDown(pz::Vec2<int> p) override { Add("LongDown", {p}); }
    void OnDoubleTouch(pz::Vec2<int> p) override { Add("DoubleTouch", {p}); }
    void OnTwoPointersTouch(pz::Vec2<int> p) override { Add("TwoTouch", {p}); }
    void OnTwoPointersDoubleTouch(pz::Vec2<int> p) override { Add("TwoDoubleTouch", {p}); }
    void OnMove(pz::Vec2<int> d, pz::Vec2<int> p, pz::Vec2<int> c) override { Add("Move", {d, p, c}); }
    void OnTouchMove(pz::Vec2<int> p, pz::Vec2<int> c) override { Add("TouchMove", {p, c}); }
    void OnSwipe(int dx, int dy, double speed) override
    {
        m_SwipeSpeeds.push_back(speed);
        Add("Swipe", {pz::Vec2<int>(dx, dy)});
    }
    void StopSwipe() override { Add("StopSwipe", {}); }
    void OnPinchSwipe(pz::Vec2<int> c, double zoom, double rotation) override
    {
        Add("PinchSwipe", {c}, Number(zoom) + (rotation == 0.0 ? " 0" : rotation < 0 ? " -" : " +"));
    }
    void OnPinch(pz::Vec2<int> dl, pz::Vec2<int> dh, pz::Vec2<int> pl, pz::Vec2<int> ph, pz::Vec2<int> cl,
                 pz::Vec2<int> ch, pz::Vec2<int> pivot) override
    {
        Add("Pinch", {dl, dh, pl, ph, cl, ch, pivot});
    }
    void OnShove(double v, pz::Vec2<int> d, pz::Vec2<int> p, pz::Vec2<int> c) override
    {
        Add("Shove", {d, p, c}, Number(v));
    }
    void OnTouchPinch(pz::Vec2<int> pl, pz::Vec2<int> ph, pz::Vec2<int> cl, pz::Vec2<int> ch) override
    {
        Add("TouchPinch", {pl, ph, cl, ch});
    }

private:
    static std::string Number(double v)
    {
        char text[32];
        std::snprintf(text, sizeof(text), " %g", v);
        return text;
    }
    void Add(const char* name, std::initializer_list<pz::Vec2<int>> points, const std::string& tail = std::string())
    {
        std::string line = m_Tag + name;
        for (const pz::Vec2<int>& p : points)
            line += " " + std::to_string(p.x) + "," + std::to_string(p.y);
        m_pLines->push_back(line + tail);
    }

    std::vector<std::string> m_Own;
    std::vector<std::string>* m_pLines;
    std::string m_Tag;
};

// A running platform, the timeline, the view and a controller whose first observer is m_Log.
class TouchControllerTest : public PlatformTest {
protected:
    void SetUp() override
    {
        PlatformTest::SetUp();
        m_pTimeline.reset(new ScopedCameraTimeline());
        ASSERT_NE(m_pTimeline->Timer(), nullptr);
        m_pController.reset(new CTouchController(&m_View, &m_Log));
    }
    void TearDown() override
    {
        m_pController.reset();
        m_pTimeline.reset();
        PlatformTest::TearDown();
    }
    void Down(long id, int x, int y) { m_pController->OnNewInputEvent(eTchDown, id, x, y); }
    void Move(long id, int x, int y) { m_pController->OnNewInputEvent(eTchMove, id, x, y); }
    void Up(long id, int x, int y) { m_pController->OnNewInputEvent(eTchUp, id, x, y); }
    void Cancel(long id) { m_pController->OnNewInputEvent(eTchCancel, id, 0, 0); }
    // Time passes ms by ms, each timer firing when it is due.
    void Wait(int64 ms) { m_pTimeline->AdvanceByMs(ms); }
    uint64 Now() const { return m_pTimeline->Now(); }
    // The record of a live pointer, or null.
    pz::shared_ptr<CTouchController::CPtr> Live(long id) const
    {
        const CTouchController::TPtrTable& t = m_pController->GetPointerTable();
        auto found = t.find(2 * id);
        return found != t.end() ? found->second : pz::shared_ptr<CTouchController::CPtr>();
    }
    // A straight stroke of pointer id from its current place by (dx, dy) per step, one step every
    // stepMs, steps times.
    void Stroke(long id, pz::Vec2<int>& at, int dx, int dy, int steps, int stepMs)
    {
        for (int i = 0; i < steps; ++i) {
            Wait(stepMs);
            at += pz::Vec2<int>(dx, dy);
            Move(id, at.x, at.y);
        }
    }

    FixedDpiTouchView m_View;
    TouchGestureLog m_Log;
    std::unique_ptr<ScopedCameraTimeline> m_pTimeline;
    std::unique_ptr<CTouchController> m_pController;
};

} // namespace qortest
