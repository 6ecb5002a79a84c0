// The device model's attitude step and orientation code.
#include <EventSource/SensorFusion/Device.h>

#include <algorithm>
#include <cmath>

namespace esm {
namespace sf {

namespace {
using Vec = pz::Vec3<float>;
constexpr float kAttitudeGravity = 9.8067f;

float ClampWeight(float v) { return std::min(1.0f, std::max(0.0f, v)); }
float DotOf(const Vec& a, const Vec& b) { return a.DotProduct(b); }
} // namespace

Device::Device()
{
    // A negative time and heading stand for no compass heading yet: GetMagneticAzimuth and
    // CompareMagneticAndGPSAzimuth turn down a heading below -1e-5.
    m_latestHeading.time = -0.05;
    m_latestHeading.heading = -0.05;
}

// Forgets the mounting altogether: axes, angle histories, confidences and the reported attitude.
// With m_mfcuMode cleared too, later blends run with grow false, which holds the confidences at
// their start values until it is set again.
void Device::ResetDeviceAngles()
{
    m_deviceAttitude.Reset();
    m_frame.ResetDeviceAngles(m_smartphoneMode);
    m_frame.ResetAsessmentVector();
    m_mfcuMode = false;
}

// Clears the init flags and confidences but keeps the axes, so the next down candidate replaces D
// outright while F is blended on from its old accumulator.
void Device::ResetDeviceMatrixPersistence() { m_frame.ResetAsessmentVector(); }

void Device::GetNavFrameVectors(float, Vec& fwd, Vec& down) const
{
    fwd = m_frame.GetFwdVector();
    down = m_frame.GetDownVector();
}

bool Device::UpdateEulerVectors(Vec fwdCandidate, float fwdWeight, Vec downCandidate, float downWeight)
{
    return m_frame.UpdateEulerVectors(m_latestSensorTimestamp, m_smartphoneMode, m_mfcuMode, fwdCandidate, fwdWeight,
                                      downCandidate, downWeight, m_deviceAttitude);
}

// Derives a forward and a down candidate from the current readings, each with a weight from 0 to
// 1, and lets UpdateEulerVectors blend them in. True means the reported attitude was refreshed; a
// reading that is dropped or causes a reset gives false.
bool Device::UpdateAngles(float speed, float)
{
    if (!IsAccOperational())
        return false;
    const Vec a = GetAccDelayedWithoutBias();
    if (std::fabs(a.x) + std::fabs(a.y) + std::fabs(a.z) < 1e-5f)
        return false;
    const bool both = IsGyroOperational();
    const Vec w = both ? GetRotDelayedWithoutBias() : Vec();

    float aG = 0.0f, lateral = 0.0f, rG = 0.0f;
    const bool ok = m_positionSensorData.GetEstimatedAccRot(m_latestSensorTimestamp, aG, lateral, rG);
    if (!ok)
        aG = rG = 0.0f;

    const EulerVectorsExt& frame = m_frame;
    const Vec& F = frame.GetFwdVector();
    const Vec& L = frame.GetLatVector();
    const Vec& D = frame.GetDownVector();
    // T: the rotation rate about the measured gravity axis.
    const float T = DotOf(a, w) / kAttitudeGravity;
    const float fa = frame.OriDnGood() ? DotOf(a - D * kAttitudeGravity, F) : a.z;
    const float hp = m_accelerometer.GetSignalHiPass().z;

    // Forward: what is left after gravity and the turning acceleration; down: gravity after the
    // vehicle's own acceleration.
    Vec G = a - D * kAttitudeGravity - L * (T * speed);
    // From here on G and Dc are unit vectors, so limits on their components are cosines: 0.866 is
    // 30 degrees from an axis, 0.5 is 60.
    G.FastNormalize();
    Vec Dc = a - F * aG - L * (T * speed);
    Dc.FastNormalize();

    const auto reset = [this]() {
        ResetDeviceAngles();
        return false;
    };
    // Shaken or turned by hand at walking pace.
    const float w2 = DotOf(w, w);
    // Squares are compared: 196 is 14 m/s2 squared and 0.617 is about 0.785 rad/s squared, or 45
    // degrees per second.
    if (speed < 2.0f && (DotOf(a, a) > 196.0f || w2 > 0.617f))
        return reset();
    // The dominant horizontal axis of gravity swapped: the device was turned over in the holder.
    if (frame.OriDnInit() && (std::fabs(D.y) > std::fabs(D.x)) != (std::fabs(Dc.y) > std::fabs(Dc.x)) && Dc.z < 0.5f)
        return reset();
    // Tumbling: the rotation is mostly about an axis other than gravity.
    if (3.0f * std::fabs(DotOf(w, a)) - std::max(std::fabs(w.x), std::max(std::fabs(w.y), std::fabs(w.z))) < -0.5f)
        return reset();
    if (frame.OriDnInit() && std::fabs(Dc.z) / kAttitudeGravity > 0.08f && std::fabs(Dc.z - D.z) / kAttitudeGravity > 0.025f)
        return false;

    // Acceleration can move F, Turn can move F and D, and None can move only D. Idle leaves both
    // weights at 0, so UpdateEulerVectors returns before blending.
    enum class EPath { None, Acceleration, Turn, Idle };
    EPath path = EPath::None;
    // Set when the reading is calm enough for Dc to count as gravity; without it downWeight gives
    // 0.
    bool q = false;
    if (ok) {
        const bool quiet = std::fabs(rG) < 0.04f && std::fabs(T) < (frame.OriFwdGood() ? 0.1f : 0.35f);
        if (quiet) {
            // With |aG| between 0.6 and 1.0 neither this test nor the next one passes, so the
            // reading moves no axis.
            q = std::fabs(aG) < 0.6f && std::fabs(hp) < 0.4f;
            path = std::fabs(aG) > 1.0f ? EPath::Acceleration : EPath::None;
        } else {
            path = std::fabs(aG) < 1.0f && std::fabs(speed) > 5.0f && std::fabs(rG) > 0.061f ? EPath::Turn : EPath::Idle;
        }
    } else if (!both) {
        // With neither a position estimate nor a gyroscope, turning cannot be told from driving
        // straight, so nothing is learned.
        path = EPath::Idle;
    } else {
        const bool quiet = std::fabs(T) < (frame.OriFwdGood() ? 0.025f : 0.08f);
        // The second arm lets through a larger fa if the high-pass signal is almost still. Beyond
        // |fa| of 0.3 that matters only for the first D, because downWeight has dropped to 0 by
        // then once D is set.
        q = quiet && ((std::fabs(fa) < 0.5f && std::fabs(hp) < 0.5f) || (std::fabs(fa) < 1.5f && std::fabs(hp) < 0.05f));
        if (std::fabs(fa) > 0.6f)
            path = std::fabs(hp) > 0.5f && quiet ? EPath::Acceleration : EPath::None;
        else
            path = std::fabs(fa) < 0.3f && std::fabs(speed) > 5.0f && std::fabs(T) > 0.061f ? EPath::Turn : EPath::None;
    }

    float wF = 0.0f, wD = 0.0f;
    const auto downWeight = [&]() {
        if (!q)
            return 0.0f;
        // The first D is taken over whole, so there is nothing to weigh it against.
        if (!frame.OriDnInit())
            return 1.0f;
        // The calmer the reading, the higher the weight: aG 0.3 gives about 0.5, and without
        // positions fa 0.1 gives 0.7.
        return ok ? ClampWeight((0.6f - std::fabs(aG)) * 1.67f) : ClampWeight((0.3f - std::fabs(fa)) * 3.5f);
    };
    switch (path) {
    case EPath::Idle:
        break;
    case EPath::Acceleration:
        // Braking: the acceleration points backwards.
        if (aG < -1e-5f)
            G = -G;
        // F is built perpendicular to D, so D must exist first. In smartphone mode G must also lie
        // within 30 degrees of the device's z axis, where the default F points. An aG of 2 weighs
        // 0.5, and 3 or more weighs 1.
        if (frame.OriDnInit() && (!m_smartphoneMode || std::fabs(G.z) > 0.866f))
            wF = ok ? ClampWeight((std::fabs(aG) - 1.0f) * 0.5f) : ClampWeight((std::fabs(fa) - 0.5f) * 1.5f);
        wD = downWeight();
        break;
    case EPath::None:
        wD = downWeight();
        break;
    case EPath::Turn: {
        // Turning about gravity: the turn axis is the down axis, and the forward axis lies
        // perpendicular to it and to the turning acceleration.
        const bool aboutGravity = both && std::fabs(T * T - w2) < 0.1f * T * T;
        // For T = 0.5, aboutGravity needs w2 between 0.225 and 0.275. At T = 0 its strict
        // comparison fails, which also keeps the division by T below from being reached.
        if (aboutGravity && frame.OriDnInit() && !(m_smartphoneMode && std::fabs(G.y) <= 0.866f)) {
            const Vec g = G.y < -1e-5f ? -G : G;
            // This needs the Dc derived from gravity, so it has to come before Dc is replaced by
            // the turn axis.
            G = Dc.CrossProduct(g);
            if (G.z < -1e-5f)
                G = -G;
            wF = std::min(1.0f, 0.28f * std::fabs(T));
        }
        wD = downWeight();
        if (aboutGravity) {
            // Dividing by the signed T makes left and right turns agree: at -0.5 about D, w is
            // -0.5 D and the quotient is D again.
            Dc = w / T;
            Dc.FastNormalize();
            wD = frame.OriDnInit() ? std::min(1.0f, 0.28f * std::fabs(T)) : 1.0f;
        }
        break;
    }
    }
    return UpdateEulerVectors(G, wF, Dc, wD);
}

// Keeps the last orientation until gravity has clearly moved, so a device held near a diagonal
// does not flicker. The ratio limits are tangents of tilt angles: 0.466 is 25 degrees, 0.577 is
// 30, 0.649 is 33, 0.839 is 40 and 1.732 is 60.
void Device::UpdateOrientation()
{
    const Vec& s = m_accelerometer.GetSignalLoPass();
    const float x = std::fabs(s.x), y = std::fabs(s.y), z = std::fabs(s.z);
    int32_t& o = m_deviceOrientation.orientation;
    int32_t& f = m_deviceOrientation.face;
    const int32_t alongY = s.y > 0.0f ? 2 : 1;
    const int32_t alongX = s.x > 0.0f ? 3 : 4;
    bool kept = true;
    // Flat enough (gravity mostly along z) to tell the face.
    const auto flat = [&](float limit) {
        if (z > 1e-5f && std::max(x, y) / z < limit) {
            f = s.z < 0.0f ? 1 : 2;
            return true;
        }
        return false;
    };
    if (f == 1 || f == 2) {
        if (y > x) {
            if (!(z > 1e-5f && y / z <= 0.649f)) {
                o = alongY;
                kept = false;
            }
        } else if (!(z > 1e-5f && x / z <= 0.839f)) {
            o = alongX;
            kept = false;
        }
    } else if (o == 1 || o == 2) {
        // Gravity has to swing 60 degrees away from y before the x axis takes over: x = 8, y = 5
        // gives 1.6 and keeps o, x = 9 gives 1.8 and changes it.
        if (!flat(0.466f) && !(y > 1e-5f && x / y <= 1.732f)) {
            o = alongX;
            kept = false;
        }
    } else if (o == 3 || o == 4) {
        if (!flat(0.466f) && !(x > 1e-5f && y / x <= 1.732f)) {
            o = alongY;
            kept = false;
        }
    } else if (!flat(0.577f)) {
        o = y > x ? alongY : alongX;
        kept = false;
    }
    // A device lying flat can get a face while o is still 0; that alone does not make the
    // orientation valid.
    m_deviceOrientation.valid = kept ? o != 0 : true;
    m_deviceOrientation.time = m_presentTimestamp;
}

} // namespace sf
} // namespace esm
