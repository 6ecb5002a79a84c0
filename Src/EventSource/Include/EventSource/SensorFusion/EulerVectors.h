#pragma once
// The attitude of the device in the vehicle: the vehicle's forward (F), lateral (L) and down (D)
// axes in device coordinates, the rows of the device-to-vehicle rotation. EulerVectorsExt blends
// candidate axes into them with confidences, keeps the roll, pitch and yaw histories and offers a
// saved attitude once after each reset.
#include <EventSource/SensorFusion/DeviceAttitude.h>
#include <EventSource/SensorFusion/OrientationHistory.h>

#include <Platform/Math/Vectors/Vector3.h>

namespace pz {
class Stream;
}

namespace esm {
namespace sf {

class EulerVectors {
public:
    // False only when every component of F is below 1e-5 in magnitude.
    bool IsValid() const;

    const pz::Vec3<float>& GetFwdVector() const { return m_fwd; }
    const pz::Vec3<float>& GetLatVector() const { return m_lat; }
    const pz::Vec3<float>& GetDownVector() const { return m_down; }

protected:
    pz::Vec3<float> m_fwd;
    pz::Vec3<float> m_lat;
    pz::Vec3<float> m_down;
};

class EulerVectorsExt : public EulerVectors {
public:
    EulerVectorsExt() = default;

    // The hand-held default (F (0, 0, 1), L (0, 1, 0), D (-1, 0, 0), Fa = F) or all zero; the
    // histories emptied and the saved attitude offered again. Flags and confidences stay.
    void ResetDeviceAngles(bool smartphone);
    // Both initialised flags cleared, nF 25, nD 3.
    void ResetAsessmentVector();
    void NormalizeEulerVectors();

    bool OriFwdInit() const { return m_fwdInit; }
    bool OriFwdGood() const { return m_fwdNum > 50.0f; }
    bool OriDnInit() const { return m_downInit && m_downNum > 12.0f; }
    bool OriDnGood() const { return m_downInit && m_downNum > 25.0f; }

    void LimitFwdVectorNum(bool grow, float w);
    void LimitDnVectorNum(bool grow, float w);

    // fwd = F.v, lat = L.v, down = D.v; with absolute, each product term in magnitude (how noise
    // vectors are carried into the vehicle frame).
    void TransformToVehicleFrame(float x, float y, float z, bool absolute, float& fwd, float& lat, float& down) const;

    // Blends the weighted candidates into the frame (grow: the confidences build up, else they
    // stay low so the frame follows quickly but never counts as initialised) and pushes the
    // angles once D has enough weight. True when the attitude was refreshed.
    bool UpdateEulerVectors(double time, bool smartphone, bool grow, pz::Vec3<float> fwdCandidate, float fwdWeight,
                            pz::Vec3<float> downCandidate, float downWeight, TSFDeviceAttitude& attitude);

    // Adopts the saved rotation when its down row matches D within 0.175 rad per component
    // (true); the saved rotation is dropped either way. False without one.
    bool UseSavedAttitude();
    // Keeps nine floats (rows F, L, D) as the saved attitude when they form a rotation matrix;
    // returns whether they did.
    bool LoadFromDCM(const float* m);
    // F, L, D: nine floats, 36 bytes. True when every byte was taken.
    bool SaveSFData(pz::Stream* stream) const;
    // Reads 36 bytes (floats not read count 0) and offers them to LoadFromDCM; the live vectors
    // are not touched.
    bool LoadSFData(pz::Stream* stream);

    const pz::Vec3<float>& GetFwdAccumulator() const { return m_fwdAcc; }
    float GetFwdVectorNum() const { return m_fwdNum; }
    float GetDnVectorNum() const { return m_downNum; }
    bool GetDownInit() const { return m_downInit; }
    bool GetSavedAttitudeUsed() const { return m_savedUsed; }
    const float* GetSavedAttitude() const { return m_saved; }
    const OrientationHistory& GetRollHistory() const { return m_roll; }
    const OrientationHistory& GetPitchHistory() const { return m_pitch; }
    const OrientationHistory& GetYawHistory() const { return m_yaw; }

private:
    void CheckSavedAttitude();

    pz::Vec3<float> m_fwdAcc;
    bool m_fwdInit = false;
    bool m_downInit = false;
    bool m_savedUsed = false;
    float m_fwdNum = 25.0f;
    float m_downNum = 3.0f;
    OrientationHistory m_roll;
    OrientationHistory m_pitch;
    OrientationHistory m_yaw;
    float m_saved[9] = {};
};

} // namespace sf
} // namespace esm
