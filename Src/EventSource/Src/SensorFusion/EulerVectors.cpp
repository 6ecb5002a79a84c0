/*
 * Learns how the device sits in the vehicle by blending weighted direction candidates into three
 * axes in device coordinates: forward F, lateral L and down D. D has to come first, since F and L
 * are built from it. The confidences m_fwdNum and m_downNum divide each new weight, so a frame
 * that has gathered more evidence moves more slowly. Once D is trusted, the axes are turned into
 * roll, pitch and yaw and smoothed through angle histories into the attitude. A saved matrix is
 * held aside and adopted only if its down row agrees with the measured D.
 */
#include <EventSource/SensorFusion/EulerVectors.h>

#include <Platform/IO/StreamBase.h>
#include <Platform/Math/Trig.h>

#include <algorithm>
#include <cmath>
#include <cstring>

namespace esm {
namespace sf {

namespace {
using Vec = pz::Vec3<float>;
using FrameTrig = pz::Trig<double>;
constexpr double kFrameDegrees = 180.0 / M_PI;
// Confidences: the caps of the grown weights, and where they jump when the saved attitude is
// adopted.
constexpr float kFwdNumStart = 25.0f, kFwdNumMax = 500.0f, kFwdNumGrowth = 2.5f;
constexpr float kDownNumStart = 3.0f, kDownNumMax = 100.0f;
// Set directly on adoption. The down value lies above kDownNumMax, so the first growing update
// afterwards brings it back to 100.
constexpr float kFwdNumSaved = 150.0f, kDownNumSaved = 120.0f;
// nD above this lets the angles into the histories and the saved attitude be offered.
constexpr float kDownNumTrusted = 12.0f;
// The largest per-component difference (rad) of a saved down row from the measured one.
constexpr double kSavedDownMatch = 0.175;

bool AllNearZero(const float* v, float limit) { return std::fabs(v[0]) < limit && std::fabs(v[1]) < limit && std::fabs(v[2]) < limit; }

// Expects nine floats, row by row, and checks that each row and column has unit length. The
// comparisons are negated so that a NaN fails as well.
bool IsRotationMatrix(const float* m)
{
    for (int i = 0; i < 9; ++i)
        if (!(std::fabs(m[i]) - 0.00001f <= 1.00001f))
            return false;
    for (int i = 0; i < 3; ++i) {
        const float row = m[i * 3] * m[i * 3] + m[i * 3 + 1] * m[i * 3 + 1] + m[i * 3 + 2] * m[i * 3 + 2];
        const float col = m[i] * m[i] + m[3 + i] * m[3 + i] + m[6 + i] * m[6 + i];
        if (!(std::fabs(row - 1.0f) <= 0.00001f) || !(std::fabs(col - 1.0f) <= 0.00001f))
            return false;
    }
    return true;
}
} // namespace

bool EulerVectors::IsValid() const { return !AllNearZero(&m_fwd.x, 1e-5f); }

void EulerVectorsExt::ResetDeviceAngles(bool smartphone)
{
    if (smartphone) {
        // The defaults obey the same rule as measured axes, L = D x F.
        m_fwd(0.0f, 0.0f, 1.0f);
        m_lat(0.0f, 1.0f, 0.0f);
        m_down(-1.0f, 0.0f, 0.0f);
        m_fwdAcc(0.0f, 0.0f, 1.0f);
    } else {
        m_fwd = m_lat = m_down = m_fwdAcc = Vec();
    }
    // Allows one more saved attitude to be offered; m_saved itself is kept.
    m_savedUsed = false;
    m_roll.ResetAngleData();
    m_pitch.ResetAngleData();
    m_yaw.ResetAngleData();
}

// The axes keep their values; only their standing as measured is withdrawn.
void EulerVectorsExt::ResetAsessmentVector()
{
    m_fwdInit = m_downInit = false;
    m_fwdNum = kFwdNumStart;
    m_downNum = kDownNumStart;
}

void EulerVectorsExt::NormalizeEulerVectors()
{
    m_fwd.FastNormalize();
    m_lat.FastNormalize();
    m_down.FastNormalize();
}

// At the start value of 25 a candidate of weight 1 moves the accumulator by 4 percent, at the cap
// of 500 by 0.2 percent. Without grow the value returns to 25 each time, so F stays quick to
// follow.
void EulerVectorsExt::LimitFwdVectorNum(bool grow, float w)
{
    m_fwdNum = grow ? std::min(kFwdNumMax, m_fwdNum + kFwdNumGrowth * w) : kFwdNumStart;
}

void EulerVectorsExt::LimitDnVectorNum(bool grow, float w)
{
    m_downNum = grow ? std::min(kDownNumMax, m_downNum + w) : kDownNumStart;
}

void EulerVectorsExt::TransformToVehicleFrame(float x, float y, float z, bool absolute, float& fwd, float& lat,
                                              float& down) const
{
    // For the axis (0.6, -0.8, 0) and the input (1, 1, 0) the signed sum is -0.2, the absolute one
    // 1.4.
    const auto project = [&](const Vec& axis) {
        if (absolute)
            return std::fabs(axis.x * x) + std::fabs(axis.y * y) + std::fabs(axis.z * z);
        return axis.x * x + axis.y * y + axis.z * z;
    };
    fwd = project(m_fwd);
    lat = project(m_lat);
    down = project(m_down);
}

void EulerVectorsExt::CheckSavedAttitude()
{
    if (m_savedUsed)
        return;
    if (UseSavedAttitude()) {
        m_fwdNum = kFwdNumSaved;
        m_downNum = kDownNumSaved;
    }
    // Set whether or not the rows matched: one offer for each ResetDeviceAngles.
    m_savedUsed = true;
}

bool EulerVectorsExt::UpdateEulerVectors(double time, bool smartphone, bool grow, Vec fwdCandidate, float fwdWeight,
                                         Vec downCandidate, float downWeight, TSFDeviceAttitude& attitude)
{
    // Gives an attitude without a time its first one, even if no candidate carries weight.
    if (attitude.time < 1e-5)
        attitude.time = time;
    if (smartphone && AllNearZero(&m_fwd.x, 1e-5f))
        m_fwd(0.0f, 0.0f, 1.0f);
    if (fwdWeight < 1e-5f && downWeight < 1e-5f)
        return false;

    // Forward candidates only mean something once D is known: F is Fa made perpendicular to D.
    if (fwdWeight > 1e-5f && m_downInit) {
        const float r = fwdWeight / m_fwdNum;
        m_fwdAcc = m_fwdAcc * (1.0f - r) + fwdCandidate * r;
        // The double cross product removes the part along D: with D = (0, 0, 1), an accumulator
        // (0.6, 0, 0.8) gives (0.6, 0, 0), which is normalised below. The accumulator keeps its
        // full value, so the next forward blend can use a newer D.
        m_fwd = m_down.CrossProduct(m_fwdAcc.CrossProduct(m_down));
        m_lat = m_down.CrossProduct(m_fwd);
        m_fwdInit = true;
        LimitFwdVectorNum(grow, fwdWeight);
    }
    if (downWeight > 1e-5f) {
        if (m_downInit) {
            const float r = downWeight / m_downNum;
            m_down = m_down * (1.0f - r) + downCandidate * r;
            LimitDnVectorNum(grow, downWeight);
            if (grow && m_downNum > kDownNumTrusted)
                CheckSavedAttitude();
        } else {
            // Until now D held a default or an outdated axis, so it is replaced, not averaged.
            m_down = downCandidate;
            m_downInit = true;
            if (m_downNum > kDownNumTrusted)
                CheckSavedAttitude();
        }
    }
    // A weighted mean of unit vectors is shorter than 1, and the angles below need unit length.
    NormalizeEulerVectors();

    // Taken after blending. From a start of 3, D needs more than 9 units of weight with grow set
    // before angles are reported.
    const bool trusted = m_downNum > kDownNumTrusted && m_downInit;
    bool refreshed = false;
    if (fwdWeight > 1e-5f) {
        double c = FrameTrig::atan(m_fwd.z, m_lat.z, FrameTrig::eStandard) * kFrameDegrees;
        // Folded into -90 to 90, so a reversed forward axis gives the same yaw: 120 becomes -60.
        if (c > 90.0)
            c -= 180.0;
        else if (c < -90.0)
            c += 180.0;
        if (trusted) {
            m_yaw.PushAngleData(static_cast<float>(c), fwdWeight, true);
            if (m_yaw.GetAngleData(attitude.yaw, attitude.yawNoise)) {
                attitude.time = time;
                refreshed = true;
            }
        }
    }
    if (downWeight > 1e-5f) {
        double a = FrameTrig::atan(m_down.y, m_down.x, FrameTrig::eStandard) * kFrameDegrees;
        // Folded into -45 to 45, so quarter turns of the device in its holder share one roll: 100
        // becomes 10.
        while (a > 45.0)
            a -= 90.0;
        while (a < -45.0)
            a += 90.0;
        const double horizontal = std::sqrt(double(m_down.x) * m_down.x + double(m_down.y) * m_down.y);
        double b = FrameTrig::asin(horizontal, FrameTrig::eStandard) * kFrameDegrees;
        // The arcsine stops at 90, so the sign of z picks the half. D = (0.6, 0, -0.8) gives 36.9,
        // then 143.1, and a pitch of 53.1.
        if (m_down.z < -1e-5f)
            b = 180.0 - b;
        if (trusted) {
            m_roll.PushAngleData(static_cast<float>(a), downWeight, true);
            m_pitch.PushAngleData(static_cast<float>(b - 90.0), downWeight, true);
            // Two separate calls, because joining them with || would skip the pitch whenever the
            // roll succeeds.
            const bool roll = m_roll.GetAngleData(attitude.roll, attitude.rollNoise);
            const bool pitch = m_pitch.GetAngleData(attitude.pitch, attitude.pitchNoise);
            if (roll || pitch) {
                // Only roll or pitch makes the attitude valid; yaw alone just renews its time.
                attitude.valid = true;
                attitude.time = time;
                refreshed = true;
            }
        }
    }
    return refreshed;
}

bool EulerVectorsExt::UseSavedAttitude()
{
    // The first row is enough to tell an empty store, since an accepted matrix has rows of unit
    // length.
    if (AllNearZero(m_saved, 1e-5f))
        return false;
    const float* s = m_saved + 6;
    const float* d = &m_down.x;
    // Angles from each device axis are compared, not components: 0 against 0.17 differs by 0.171
    // and matches, 1 against 0.98 differs by 0.200 and does not.
    bool match = true;
    // A component beyond 1 gives NaN, which fails the comparison: no match.
    for (int i = 0; i < 3; ++i)
        if (!(std::fabs(std::acos(double(s[i])) - std::acos(double(d[i]))) < kSavedDownMatch))
            match = false;
    if (match) {
        m_fwd(m_saved[0], m_saved[1], m_saved[2]);
        m_lat(m_saved[3], m_saved[4], m_saved[5]);
        m_down(m_saved[6], m_saved[7], m_saved[8]);
        // F is rebuilt from the accumulator on every forward blend: without it the adopted
        // forward row would give way to the old accumulator at the first candidate.
        m_fwdAcc = m_fwd;
        m_fwdInit = m_downInit = true;
    }
    // Used up either way, so a refused attitude is not tried again unless it is loaded anew.
    std::fill(m_saved, m_saved + 9, 0.0f);
    return match;
}

// Only stores the matrix; the axes change later, when CheckSavedAttitude offers it. A refused
// matrix leaves the stored one as it was.
bool EulerVectorsExt::LoadFromDCM(const float* m)
{
    if (!IsRotationMatrix(m))
        return false;
    std::copy(m, m + 9, m_saved);
    return true;
}

bool EulerVectorsExt::SaveSFData(pz::Stream* stream) const
{
    // The row order F, L, D must match the one UseSavedAttitude reads back. Axes that are still
    // zero can be written, but LoadFromDCM will refuse them.
    float m[9] = {m_fwd.x, m_fwd.y, m_fwd.z, m_lat.x, m_lat.y, m_lat.z, m_down.x, m_down.y, m_down.z};
    return stream->Write(m, sizeof m) == sizeof m;
}

bool EulerVectorsExt::LoadSFData(pz::Stream* stream)
{
    // One raw block; a stream cut short leaves the rest 0, which no rotation matrix has.
    float m[9] = {};
    stream->Read(m, sizeof m);
    return LoadFromDCM(m);
}

} // namespace sf
} // namespace esm
