/*
 * Calls that a map view makes on its scene view, camera view, camera or globe end up as text
 * entries or records in public vectors for a test to compare, while public fields set the answers
 * it gets back. FollowingViewTest builds the chain in order: the camera, the camera view over it,
 * then the scene view that hands both out; AttachDoubles afterwards attaches the scene view to the
 * map view. The scene view and the camera view journal separately, so the order between an entry
 * of one and an entry of the other cannot be read back. The globe is not part of this chain: a
 * test has to put one into the camera's sphere field.
 */
#pragma once
// Doubles for following the position on a map view: a camera that journals its flights to a
// moving target, a camera view with a settable pitch and heading, a globe with a settable zoom
// answer, and a scene view over them that journals what the view's preferences ask of it.
#include "support/MapViewFixture.h"
#include <Engine/ApiImpl/MapSceneObjectImpl.h>
#include <Sphere/C3DCameraView.h>
#include <Sphere/CCamera.h>
#include <Sphere/CSphere.h>
#include <Sphere/SceneView.h>

#include <cstdio>
#include <map>
#include <optional>
#include <string>
#include <vector>

namespace qortest {

using Journal = std::vector<std::string>;

inline std::string Num(double v)
{
    char text[32];
    std::snprintf(text, sizeof text, "%g", v);
    return text;
}

// Answers altitude / 1000 as the zoom level for any altitude.
class ZoomSphere : public CSphere {
public:
    ZoomSphere() : CSphere(1) {}
    // Journals the altitude before choosing an answer. A set answer wins whatever table21 says;
    // otherwise 2500 m gives 2.5 with table21 and -1 without it, so a caller's choice of table
    // shows in the result.
    float GetZoomLevelForAltitude(double meters, bool table21) override
    {
        asked.push_back(meters);
        if (answer)
            return *answer;
        return table21 ? float(meters / 1000.0) : -1.f;
    }
    std::vector<double> asked;
    // When set, the level answered for any altitude.
    std::optional<float> answer;
};

// One flight to a moving target, as the camera got it.
struct MovingTargetFlight {
    // Receives the offsets argument of the flight call.
    pz::Vec3<double> start;
    double durationMs;
    // A bare pointer for comparing only: it does not keep the node alive, and it is null when the
    // target had already expired.
    ISceneNode* target;
    // Set from the targetFunction argument; the next field is set from easingCallback.
    bool hasTrackMethod;
    bool hasPositionFunction;
    ICameraMovementEventCompletedCallback* callback;
    int easing;
};

class MovingTargetCamera : public Camera {
public:
    bool GlobeFlyToMovingTarget(const pz::Vec3<double>& offsets, double durationMs, pz::weak_ptr<ISceneNode> target,
                                TTrackedTargetFunction targetFunction, TTrackingEasing easingCallback,
                                ICameraMovementEventCompletedCallback* callback, ICameraView::easingType easing) override
    {
        const pz::shared_ptr<ISceneNode> node = target.lock();
        // The braces fill MovingTargetFlight in the order of its declaration, so the fields there
        // and the values here must be reordered together.
        flights.push_back({offsets, durationMs, node.get(), bool(targetFunction), bool(easingCallback), callback,
                           int(easing)});
        // Runs the callback once on the known position (1, 2, 3) and keeps what it leaves there.
        // Without a callback, adjusted stays as it was, (0, 0, 0) at first.
        if (easingCallback) {
            double unused = 0;
            std::tuple<double, double, double> position{1, 2, 3};
            easingCallback(unused, position);
            adjusted = position;
        }
        // Reports a started flight though nothing moves. The completion callback is only recorded,
        // so a test that needs the flight to end must call it from the record.
        return true;
    }
    bool IsTrackingMode(bool includeMovingTargetFlight) const override
    {
        // The flag can only force a yes; while it is false the base camera still decides.
        return tracking || Camera::IsTrackingMode(includeMovingTargetFlight);
    }
    CSphere* GetSphere() const override { return sphere; }
    std::vector<MovingTargetFlight> flights;
    std::tuple<double, double, double> adjusted{0, 0, 0};
    bool tracking = false;
    // Not owned, and null until a test sets it; the globe must outlive its use through GetSphere.
    CSphere* sphere = nullptr;
};

class PitchCameraView : public C3DCameraView {
public:
    using C3DCameraView::C3DCameraView;
    void Clear2DScreenRectangle() override { asked.push_back("clear rect"); }
    bool Set2DScreenPos(const pz::Vec2<double>& p, bool animate) override
    {
        asked.push_back("screen pos " + Num(p.x) + "," + Num(p.y) + (animate ? " animated" : ""));
        return true;
    }
    double GetPitchDeg() const override { return pitch; }
    // With the default of -30 the full form gives 330 and the other gives -30; headings from 0 up
    // are the same in both.
    double GetHeadingDeg(bool full) const override { return full && heading < 0 ? heading + 360 : heading; }
    void AdjustDistanceToTrackingObject(double& distance, double pitchDeg, bool inverse) override
    {
        // The entry is written before the doubling, so it holds the distance as passed in: 500 is
        // journalled as 500 and goes back as 1000, which shows whether the caller used the
        // adjusted value.
        asked.push_back("adjust " + Num(distance) + " at " + Num(pitchDeg) + (inverse ? " inverse" : ""));
        distance *= 2;
    }
    void FlyToCancelJumpToDestination(bool) override {}
    // Reports success but leaves no entry, so cancelled flights cannot be checked through the
    // journal.
    bool FlyToCancel() override { return true; }
    Journal asked;
    double pitch = 20.0;
    double heading = -30.0;
};

// A scene view over the doubles; zoom altitudes 1000 m per engine level.
class PreferencesSceneView : public SceneView {
public:
    // The 800 and 600 handed to the base agree with what GetViewSizes answers; change them
    // together. Nothing checks that cameraView was made over camera, so the caller must pass a
    // matching pair.
    PreferencesSceneView(pz::shared_ptr<MovingTargetCamera> camera, pz::shared_ptr<PitchCameraView> cameraView)
        : SceneView(9, 0, 0, 800, 600, nullptr, nullptr, nullptr, 96, 1.0, nullptr, false),
          m_camera(std::move(camera)), m_cameraView(std::move(cameraView))
    {
    }
    pz::shared_ptr<C3DCameraView> GetCameraView() const override { return m_cameraView; }
    pz::shared_ptr<::ICamera> GetCamera() const override { return m_camera; }
    // Level 17 gives 17000 m when directional is set; otherwise the answer is -1, though the level
    // is journalled either way.
    float GetAltitudeForZoomLevel(float level, bool directional) const override
    {
        altitudesAsked.push_back(level);
        return directional ? level * 1000.f : -1.f;
    }
    float GetCurrentZoomLevel(bool) const override { return zoomLevel; }
    float GetCurrentDirectionalZoomLevel() const override { return zoomLevel; }
    float GetTrackingZoomAspect() const override { return aspect; }
    pz::Vec2<int> GetViewSizes() const override { return {800, 600}; }
    void SetForceUpdateFlag() override { asked.push_back("force update"); }
    void SetForceRedrawFlag() override { asked.push_back("force redraw"); }
    void HideObjectFromView(ISceneNode* node, bool hide) override
    {
        // The map keeps the last state for each node, while the journal text does not tell which
        // node was meant; check hidden when that matters.
        hidden[node] = hide;
        asked.push_back(std::string(hide ? "hide" : "show") + " node");
    }
    bool IsObjectFromViewHidden(ISceneNode* node) const override
    {
        // A lookup by find adds no entry, and a node that was not hidden or shown before counts as
        // visible.
        const auto found = hidden.find(node);
        return found != hidden.end() && found->second;
    }
    // Knows layers 7 and 9 of type "buildings" on object 0 and refuses other requests, leaving out
    // untouched. The ids are appended, so earlier content of out stays. Hiding both through
    // HideElementFromObject journals "hide 7" and "hide 9".
    bool GetLayersByTypeFromObject(char16_t const* type, pz::vector<unsigned long>& out, unsigned int object) override
    {
        if (std::u16string(type) != u"buildings" || object != 0)
            return false;
        out.push_back(7);
        out.push_back(9);
        return true;
    }
    bool HideElementFromObject(bool hide, unsigned long element, unsigned int) override
    {
        asked.push_back(std::string(hide ? "hide " : "show ") + std::to_string(element));
        return true;
    }
    void Set2DBuildings(bool flat) override { asked.push_back(flat ? "2D buildings" : "3D buildings"); }
    bool AutoTilt(pz::Vec2<float> centre, bool level, double angleRad, int durationMs, ICameraView::easingType easing,
                  ICameraMovementEventCompletedCallback* callback) override
    {
        // A level tilt about (0.5, 0.5) by 0.785398 over 500 ms with easing 2 and a callback reads
        // "tilt 0.5,0.5 level 0.785398 500 e2 cb"; without level and callback those two words are
        // missing.
        asked.push_back("tilt " + Num(centre.x) + "," + Num(centre.y) + (level ? " level " : " ") + Num(angleRad) +
                        " " + std::to_string(durationMs) + " e" + std::to_string(int(easing)) + (callback ? " cb" : ""));
        return true;
    }
    void SetTouchGestureEnabledState(int gestures, bool enable) override
    {
        asked.push_back("gestures " + std::to_string(gestures) + (enable ? " on" : " off"));
    }
    int GetTouchGesturesStates() const override { return gestureStates; }
    void SetTouchGesturesStates(int states) override
    {
        asked.push_back("gesture states " + std::to_string(states));
        // Kept so that a later GetTouchGesturesStates reads it back; SetTouchGestureEnabledState
        // only journals and leaves this value alone.
        gestureStates = states;
    }
    void SetFocusViewport(pz::Envelope<int> v) override
    {
        asked.push_back("focus " + std::to_string(v.left) + "," + std::to_string(v.top) + "," + std::to_string(v.right) +
                        "," + std::to_string(v.bottom));
    }
    void SetCullerDetail(eViewDetail detail) override { asked.push_back("culler " + std::to_string(int(detail))); }
    void SetVerticalFOVDetail(eViewDetail detail) override { asked.push_back("fov " + std::to_string(int(detail))); }

    // Mutable because the const GetAltitudeForZoomLevel appends to it.
    mutable std::vector<float> altitudesAsked;
    float zoomLevel = 10.f;
    float aspect = 1.5f;
    Journal asked;
    std::map<ISceneNode*, bool> hidden;
    // A caller that reads the states first and restores them later journals "gesture states 77".
    int gestureStates = 77;

private:
    pz::shared_ptr<MovingTargetCamera> m_camera;
    pz::shared_ptr<PitchCameraView> m_cameraView;
};

// A followed object that is no tracker, with a node of its own; its track method journals the
// commands (operation, camera id, value, pitch) and answers answer0 to command 0.
class JournalledModel : public qorImpl::CMapSceneObject {
public:
    // Without a node, m_pObject is left as the base constructor made it.
    explicit JournalledModel(bool withNode = true)
    {
        if (withNode)
            m_pObject = pz::make_shared<SceneNode>();
    }
    // Does nothing, so the object's lifetime stays with the test that made it.
    void Release() override {}
    pz::pair<pz::Vec3<double>, pz::Quat<double>> TrackMethod(pz::Vec2<double>& angles, double&, pz::Vec2<double>&,
                                                              pz::Vec3<int>& command, ::ICamera::TTrackingEasing) override
    {
        // Written before command.x is replaced below, or the entry would show the answer instead
        // of the operation. Operation 1 with z 5 and angles.y 30 gives "1/5 pitch 30"; other
        // operations give just "0/5" and the like. The y of the command is not journalled.
        commands.push_back(std::to_string(command.x) + "/" + std::to_string(command.z) +
                           (command.x == 1 ? " pitch " + Num(angles.y) : ""));
        // The answer travels back in the field that carried the operation; commands other than 0
        // come back unchanged.
        if (command.x == 0)
            command.x = answer0;
        return {};
    }
    Journal commands;
    int answer0 = 24;
};

// A position tracker standing in a scene: a node the camera can follow.
class PlacedTracker : public qorImpl::CPositionTrackerSceneObject {
public:
    PlacedTracker() { m_pObject = pz::make_shared<SceneNode>(); }
};

// A map view attached over the doubles, its API camera standing for the engine camera.
class FollowingViewTest : public MapViewTest {
protected:
    void SetUp() override
    {
        MapViewTest::SetUp();
        m_sphereCamera = pz::make_shared<MovingTargetCamera>();
        m_cameraView = pz::make_shared<PitchCameraView>(m_sphereCamera);
        m_sceneView = pz::make_shared<PreferencesSceneView>(m_sphereCamera, m_cameraView);
    }
    void TearDown() override
    {
        // Dropped in the reverse order of making, before the base fixture is torn down. Each reset
        // gives up only the fixture's own reference: the scene view shares the other two doubles,
        // so they cannot go before it does.
        m_sceneView.reset();
        m_cameraView.reset();
        m_sphereCamera.reset();
        MapViewTest::TearDown();
    }
    // Call it after SetUp, which makes the doubles; settings on their public fields can be changed
    // before or after.
    PreferencesSceneView& AttachDoubles()
    {
        AttachOver(m_sceneView, {0.f, 0.f, 1.f, 1.f});
        m_sphereCamera->SetCustomData(m_camera.get());
        return *m_sceneView;
    }
    // An int like the elements of the command vector, so it can be compared with what
    // JournalledModel journals.
    int CameraId() const { return int(m_camera->GetId()); }

    pz::shared_ptr<MovingTargetCamera> m_sphereCamera;
    pz::shared_ptr<PitchCameraView> m_cameraView;
    pz::shared_ptr<PreferencesSceneView> m_sceneView;
};

} // namespace qortest
