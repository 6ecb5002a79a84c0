/*
 * Stands in for the camera, its view and the scene view with doubles that answer from public
 * fields and log requests in vectors instead of moving anything. Flights and tilts stay open until
 * the test ends them: FlightCamera keeps the running flight's callback and End reports the
 * outcome, while the scene view only stores a tilt's callback for the test to call. The camera
 * view cancels flights on the same FlightCamera. Callbacks are raw pointers and must outlive the
 * flight or tilt they belong to.
 */
#pragma once
// A scene for the map view's camera moves that records what it is asked: a camera whose flights
// wait for the caller (a new one cuts the running one short, as the camera does), its camera view
// (focus, pitch, skips) and a scene view of 800 x 600 pixels whose altitude is level x 1000 m, with
// its tilts, keys and attached camera; a degree of longitude or latitude is ten screen pixels.
#include <Sphere/C3DCameraView.h>
#include <Sphere/CCamera.h>
#include <Sphere/ICameraMovementEventCompletedCallback.h>
#include <Sphere/SceneView.h>

#include <cstdio>
#include <string>
#include <utility>
#include <vector>

namespace qortest {

using TCallback = ICameraMovementEventCompletedCallback;

inline std::string FlightNum(double v)
{
    char text[40];
    std::snprintf(text, sizeof text, "%.9g", v);
    return text;
}

class FlightCamera : public Camera {
public:
    struct Flight {
        pz::Vec2<double> lonLat;
        pz::Vec3<double> headingPitchAltitude;
        double durationMs;
        TCallback* callback;
        int easing;
    };
    bool GlobeFlyToCoordinate(const pz::Vec2<double>& lonLat, const pz::Vec3<double>& offsets, double durationMs,
                              TCallback* callback, ICameraView::easingType easing) override
    {
        // The earlier flight is told of its cancellation before the new one is recorded and
        // becomes the running one.
        End(false);
        flights.push_back({lonLat, offsets, durationMs, callback, int(easing)});
        running = callback;
        return true;
    }
    bool IsTrackingMode(bool) const override { return tracking; }
    // Does nothing when no flight with a callback is running, so a second call tells nobody.
    void End(bool arrived)
    {
        // Cleared before the call, so a callback that itself ends or starts a flight is not told
        // twice.
        TCallback* was = running;
        running = nullptr;
        if (was != nullptr)
            arrived ? was->onComplete() : was->onCanceled();
    }
    std::vector<Flight> flights;
    TCallback* running = nullptr;
    bool tracking = false;
};

class FlightCameraView : public C3DCameraView {
public:
    // The base gets a copy of the pointer, so camera is still set when get() is read; moving it
    // would leave m_flights null.
    explicit FlightCameraView(pz::shared_ptr<FlightCamera> camera) : C3DCameraView(camera), m_flights(camera.get()) {}
    bool Set2DScreenPos(const pz::Vec2<double>& position, bool animate) override
    {
        asked.push_back("focus " + FlightNum(position.x) + "," + FlightNum(position.y) + (animate ? " animated" : ""));
        return true;
    }
    double GetPitchDeg() const override { return pitch; }
    void FlyToCancelJumpToDestination(bool jump) override
    {
        // Both forms cancel the flight, even with a jump; only the logged text differs.
        asked.push_back(jump ? "skip jump" : "skip");
        m_flights->End(false);
    }
    // Leaves no entry in asked and returns true even when nothing was flying.
    bool FlyToCancel() override { return m_flights->End(false), true; }
    std::vector<std::string> asked;
    double pitch = 20.0;

private:
    FlightCamera* m_flights;
};

class FlightSceneView : public SceneView {
public:
    struct Tilt {
        pz::Vec2<float> point;
        bool level;
        double angleRad;
        int durationMs;
        int easing;
        TCallback* callback;
    };
    // The parameter hides the member of the same name: the move is from the argument into the
    // public camera field.
    FlightSceneView(pz::shared_ptr<::ICamera> camera, pz::shared_ptr<C3DCameraView> cameraView)
        : SceneView(9, 0, 0, 800, 600, nullptr, nullptr, nullptr, 96, 1.0, nullptr, false), camera(std::move(camera)),
          m_cameraView(std::move(cameraView))
    {
    }
    pz::shared_ptr<C3DCameraView> GetCameraView() const override { return m_cameraView; }
    pz::shared_ptr<::ICamera> GetCamera() const override { return camera; }
    float GetAltitudeForZoomLevel(float level, bool directional) const override
    {
        // Level 12 gives 12000 when directional; otherwise the answer is -1, which no level from 0
        // up gives in the directional case.
        levelsAsked.push_back(level);
        return directional ? level * 1000.f : -1.f;
    }
    pz::Vec2<int> GetViewSizes() const override { return viewSizes; }
    bool AutoTilt(pz::Vec2<float> point, bool level, double angleRad, int durationMs, ICameraView::easingType easing,
                  TCallback* callback) override
    {
        // Recorded even when tiltStarts is false, so a test can see a refused attempt. A later
        // tilt replaces pendingTilt without telling the earlier callback.
        tilts.push_back({point, level, angleRad, durationMs, int(easing), callback});
        if (tiltStarts && callback != nullptr)
            pendingTilt = callback;
        return tiltStarts;
    }
    int AttachCamera(pz::shared_ptr<::ICamera> next) override
    {
        // Only the field changes: GetCamera returns the new camera, while GetCameraView keeps the
        // view given at construction.
        camera = std::move(next);
        return 0;
    }
    bool HandleKeyboardEvent(qor::EKey key, qor::EKeyAction action) override
    {
        // Logged as the two enum values, key first, joined by a slash.
        keys.push_back(std::to_string(int(key)) + "/" + std::to_string(int(action)));
        return true;
    }
    bool IsPointLongLatDegVisibileOnScreen(const pz::Vec2<double>& lonLat, unsigned int) override
    {
        // Latitude plays no part. With the limit at 10, longitude 9.9 is visible and 10 is not.
        return lonLat.x < visibleBelowLongitude;
    }
    pz::Envelope<int> GetVisibleTilesEnvelope() const override { return visibleTiles; }
    pz::Vec2<double> TransformLongLatRadToScreenCoordinates(const pz::Vec3<double>& p) override
    {
        // The input is scaled as it comes, with no unit conversion: (8, 47) gives (80, 470). The
        // third component is ignored and y grows with latitude.
        return pz::Vec2<double>(p.x * 10.0, p.y * 10.0);
    }

    pz::shared_ptr<::ICamera> camera;
    // Mutable because the const altitude query appends to it.
    mutable std::vector<float> levelsAsked;
    // Can be changed on its own; the size handed to the base constructor stays 800 x 600.
    pz::Vec2<int> viewSizes{800, 600};
    std::vector<Tilt> tilts;
    bool tiltStarts = true;
    TCallback* pendingTilt = nullptr;
    std::vector<std::string> keys;
    double visibleBelowLongitude = 1000.0;
    pz::Envelope<int> visibleTiles{10, 20, 30, 40, false};

private:
    pz::shared_ptr<C3DCameraView> m_cameraView;
};

} // namespace qortest
