#pragma once
// A scene object that a camera tracks: its track method answers the request codes 0 to 23 from
// settable values, as a position marker does, records every request, and refuses the codes it is
// told to. Beside it, a tracking observer that records what the camera tells it.
#include <Sphere/ICamera.h>
#include <Sphere/ICameraTrackingObserver.h>
#include <Sphere/SceneNode.h>

#include <functional>
#include <set>
#include <string>
#include <vector>

namespace qortest {

class FakeTrackedObject : public SceneNode {
public:
    // One request as the camera sent it.
    struct Request {
        int code = 0, cameraId = 0, value = 0;
        pz::Vec2<double> headingPitch;
        double distance = 0.0;
        pz::Vec2<double> groundHeight;
        bool easingSet = false;
    };

    // The track method to hand to the camera; the object must outlive every call.
    ICamera::TTrackedTargetFunction TrackMethod()
    {
        return ICamera::TTrackedTargetFunction(
            [this](pz::Vec2<double>& a, double& b, pz::Vec2<double>& g, pz::Vec3<int>& r, ICamera::TTrackingEasing easing) {
                return Answer(a, b, g, r, easing);
            });
    }
    // The codes of the requests so far, in order.
    std::vector<int> Codes() const
    {
        std::vector<int> codes;
        for (const Request& r : requests)
            codes.push_back(r.code);
        return codes;
    }

    // What the object answers.
    bool hasPosition = true;
    double heading = 0.0, pitch = 45.0, distance = 1000.0, groundDistance = 707.0, height = 707.0;
    int fixedHeight = 0, turnDistance = 200, turnTime = 3000, easing = 1, autoZoom = 1, autoRotation = 1;
    bool demo[3] = {false, false, false};
    int active = 0;
    // Codes answered 21 (refused), with -1 for the value.
    std::set<int> refuse;
    // The answer of the on/off changes 20 and 23 (24 confirms).
    int onOffAnswer = 24;
    std::vector<Request> requests;

private:
    pz::pair<pz::Vec3<double>, pz::Quat<double>> Answer(pz::Vec2<double>& a, double& b, pz::Vec2<double>& g, pz::Vec3<int>& r,
                                                        const ICamera::TTrackingEasing& easingCallback)
    {
        Request sent;
        sent.code = r.x;
        sent.cameraId = r.y;
        sent.value = r.z;
        sent.headingPitch = a;
        sent.distance = b;
        sent.groundHeight = g;
        sent.easingSet = static_cast<bool>(easingCallback);
        requests.push_back(sent);
        const pz::pair<pz::Vec3<double>, pz::Quat<double>> pose(GetPosition(), GetOrientation());
        const int code = r.x;
        r.x = 0;
        if (refuse.count(code) || (code == 6 && !hasPosition)) {
            r.x = 21;
            r.z = -1;
            return pose;
        }
        switch (code) {
        case 0:
            a = pz::Vec2<double>(heading, pitch);
            b = distance;
            g = pz::Vec2<double>(groundDistance, height);
            r.z = autoZoom;
            break;
        case 1: pitch = a.y; break;
        case 2: heading = a.x; break;
        case 3: distance = b; break;
        case 4: height = g.y; break;
        case 5: groundDistance = g.x; break;
        case 6:
            a = pz::Vec2<double>(heading, pitch);
            b = distance;
            break;
        case 7: r.z = fixedHeight; break;
        case 8: fixedHeight = r.z; break;
        case 9: r.z = turnDistance; break;
        case 10: turnDistance = r.z; break;
        case 11: r.z = turnTime; break;
        case 12: turnTime = r.z; break;
        case 13: r.z = easing; break;
        case 14: easing = r.z; break;
        case 15: r.z = autoZoom; break;
        case 16: autoZoom = r.z; break;
        case 17: r.z = autoRotation; break;
        case 18: autoRotation = r.z; break;
        case 19:
            a = pz::Vec2<double>(demo[0] ? 1.0 : 0.0, demo[1] ? 1.0 : 0.0);
            b = demo[2] ? 1.0 : 0.0;
            r.z = 0;
            r.x = 24;
            break;
        case 20:
            r.x = onOffAnswer;
            if (onOffAnswer == 24) {
                demo[0] = a.x > 0.0;
                demo[1] = a.y > 0.0;
                demo[2] = b > 0.0;
            }
            break;
        case 22: r.z = active; break;
        case 23:
            r.x = onOffAnswer;
            if (onOffAnswer == 24)
                active = r.z;
            break;
        default:
            r.x = 21;
            r.z = -1;
            break;
        }
        return pose;
    }
};

class RecordingTrackingObserver : public ICameraTrackingObserver {
public:
    // Every request asked, in order; each is answered allow[request], and with writeLimits set
    // the limits[request] are written (requests 1 to 3); otherwise the pair is left as it came.
    std::vector<int> requests;
    bool allow[4] = {true, true, true, true};
    bool writeLimits = false;
    pz::pair<double, double> limits[4] = {{0.0, 0.0}, {-360.0, 360.0}, {0.0, 90.0}, {0.0, 1e9}};

    bool OnTrackingModeRequest(ERequest request, pz::pair<double, double>& l) override
    {
        requests.push_back(int(request));
        if (request < 0 || request > 3)
            return false;
        if (writeLimits && request > 0)
            l = limits[request];
        return allow[request];
    }
    void OnEnterManuallyAdjustedTracking() override { told.push_back("enterManual"); }
    void OnExitManuallyAdjustedTracking() override { told.push_back("exitManual"); }
    void OnEnterTracking() override { told.push_back("enterTracking"); }
    void OnExitTracking() override { told.push_back("exitTracking"); }
    std::vector<std::string> told;
};

} // namespace qortest
