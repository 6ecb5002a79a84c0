#include <EventSource/SensorFusion/EulerVectors.h>

#include <Platform/IO/MemStream.h>

#include <gtest/gtest.h>

#include <support/PlatformFixture.h>

#include <cmath>
#include <cstring>

namespace {
namespace EulerVectors_test {

class DeviceFrame : public qortest::PlatformTest {};

using esm::sf::EulerVectorsExt;
using esm::sf::TSFDeviceAttitude;
using Vec = pz::Vec3<float>;

void ExpectVec(const Vec& v, float x, float y, float z, float tolerance, const char* what)
{
    EXPECT_NEAR(v.x, x, tolerance) << what;
    EXPECT_NEAR(v.y, y, tolerance) << what;
    EXPECT_NEAR(v.z, z, tolerance) << what;
}

Vec Unit(Vec v)
{
    v.FastNormalize();
    return v;
}

// A frame after ResetDeviceAngles and ResetAsessmentVector, as the device leaves it.
EulerVectorsExt Fresh(bool smartphone)
{
    EulerVectorsExt f;
    f.ResetDeviceAngles(smartphone);
    f.ResetAsessmentVector();
    return f;
}

// n down blends of weight 1 with the mounted (grow) rule.
void BlendDown(EulerVectorsExt& f, TSFDeviceAttitude& att, const Vec& down, int n, bool grow = true)
{
    for (int i = 0; i < n; ++i)
        f.UpdateEulerVectors(1.0 + i, false, grow, Vec(), 0.0f, down, 1.0f, att);
}

TEST_F(DeviceFrame, ResetDeviceAnglesSetsVectorsAndLeavesConfidences)
{
    for (bool smartphone : {true, false}) {
        EulerVectorsExt f = Fresh(false);
        TSFDeviceAttitude att;
        BlendDown(f, att, Vec(0, 0, 1), 16);
        ASSERT_TRUE(f.OriDnInit());
        ASSERT_GT(f.GetRollHistory().GetSize(), 0u);
        f.ResetDeviceAngles(smartphone);
        if (smartphone) {
            ExpectVec(f.GetFwdVector(), 0, 0, 1, 0, "F");
            ExpectVec(f.GetLatVector(), 0, 1, 0, 0, "L");
            ExpectVec(f.GetDownVector(), -1, 0, 0, 0, "D");
            ExpectVec(f.GetFwdAccumulator(), 0, 0, 1, 0, "Fa");
            EXPECT_TRUE(f.IsValid());
        } else {
            ExpectVec(f.GetFwdVector(), 0, 0, 0, 0, "F");
            ExpectVec(f.GetLatVector(), 0, 0, 0, 0, "L");
            ExpectVec(f.GetDownVector(), 0, 0, 0, 0, "D");
            ExpectVec(f.GetFwdAccumulator(), 0, 0, 0, 0, "Fa");
            EXPECT_FALSE(f.IsValid());
        }
        // Flags and confidences are the assessment's to reset.
        EXPECT_TRUE(f.OriDnInit());
        EXPECT_EQ(f.GetDnVectorNum(), 3.0f + 15.0f);
        for (const auto* h : {&f.GetRollHistory(), &f.GetPitchHistory(), &f.GetYawHistory()}) {
            float angle, noise;
            EXPECT_EQ(h->GetSize(), 0u);
            EXPECT_FALSE(h->GetAngleData(angle, noise));
            EXPECT_EQ(noise, 2000.0f);
        }
        f.ResetAsessmentVector();
        EXPECT_FALSE(f.OriDnInit());
        EXPECT_FALSE(f.GetDownInit());
        EXPECT_FALSE(f.OriFwdInit());
        EXPECT_EQ(f.GetFwdVectorNum(), 25.0f);
        EXPECT_EQ(f.GetDnVectorNum(), 3.0f);
    }
}

TEST_F(DeviceFrame, ConfidenceLimitsAndDerivedStates)
{
    EulerVectorsExt f = Fresh(true);
    TSFDeviceAttitude att;
    struct Step {
        bool forward; // which confidence
        bool grow;
        float weight;
        float expected;
        bool good; // OriFwdGood / OriDnInit / OriDnGood after the step (see below)
    };
    // Forward: nF > 50 is good.
    const Step forward[] = {{true, true, 10.0f, 50.0f, false},   {true, true, 0.01f, 50.025f, true},
                            {true, true, 1000.0f, 500.0f, true}, {true, false, 3.0f, 25.0f, false}};
    for (const Step& s : forward) {
        f.LimitFwdVectorNum(s.grow, s.weight);
        EXPECT_FLOAT_EQ(f.GetFwdVectorNum(), s.expected);
        EXPECT_EQ(f.OriFwdGood(), s.good) << s.expected;
    }
    // Down: without the initialised flag nothing counts.
    f.LimitDnVectorNum(true, 50.0f);
    EXPECT_FALSE(f.OriDnInit());
    EXPECT_FALSE(f.OriDnGood());
    f.ResetAsessmentVector();
    BlendDown(f, att, Vec(0, 0, 1), 1); // sets the flag, nD stays 3
    ASSERT_TRUE(f.GetDownInit());
    struct DownStep {
        bool grow;
        float weight, expected;
        bool init, good;
    };
    const DownStep down[] = {{true, 9.0f, 12.0f, false, false}, {true, 0.5f, 12.5f, true, false},
                             {true, 13.5f, 26.0f, true, true},  {true, 200.0f, 100.0f, true, true},
                             {false, 5.0f, 3.0f, false, false}};
    for (const DownStep& s : down) {
        f.LimitDnVectorNum(s.grow, s.weight);
        EXPECT_FLOAT_EQ(f.GetDnVectorNum(), s.expected);
        EXPECT_EQ(f.OriDnInit(), s.init) << s.expected;
        EXPECT_EQ(f.OriDnGood(), s.good) << s.expected;
    }
}

TEST_F(DeviceFrame, ForwardCandidatesWaitForTheDownVector)
{
    EulerVectorsExt f = Fresh(true);
    TSFDeviceAttitude att;
    EXPECT_FALSE(f.UpdateEulerVectors(3.0, true, true, Vec(1, 0, 0), 1.0f, Vec(), 0.0f, att));
    ExpectVec(f.GetFwdAccumulator(), 0, 0, 1, 0, "Fa");
    EXPECT_FALSE(f.OriFwdInit());
    EXPECT_EQ(f.GetFwdVectorNum(), 25.0f);
    EXPECT_EQ(att.time, 3.0); // a fresh attitude takes the first time

    // A zero forward vector comes back as the hand-held forward axis in smartphone mode.
    EulerVectorsExt zero = Fresh(false);
    EXPECT_FALSE(zero.UpdateEulerVectors(4.0, true, false, Vec(), 0.0f, Vec(), 0.0f, att));
    ExpectVec(zero.GetFwdVector(), 0, 0, 1, 0, "F");
    EXPECT_EQ(att.time, 3.0);
}

TEST_F(DeviceFrame, DownInitialisesFromTheFirstCandidateAndGrowsOnlyWhenMounted)
{
    const Vec candidate = Unit(Vec(0.3f, -0.2f, 0.9f));
    // Mounted: the first candidate sets D and the flag, nD stays 3; the tenth blend after it
    // reaches 13 and the frame counts as initialised there.
    {
        EulerVectorsExt f = Fresh(false);
        TSFDeviceAttitude att;
        EXPECT_FALSE(f.UpdateEulerVectors(1.0, false, true, Vec(), 0.0f, candidate, 1.0f, att));
        EXPECT_EQ(f.GetDownVector(), Unit(candidate));
        EXPECT_TRUE(f.GetDownInit());
        EXPECT_EQ(f.GetDnVectorNum(), 3.0f);
        EXPECT_EQ(f.GetRollHistory().GetSize(), 0u);
        for (int blend = 1; blend <= 9; ++blend) {
            f.UpdateEulerVectors(1.0 + blend, false, true, Vec(), 0.0f, candidate, 1.0f, att);
            EXPECT_FALSE(f.OriDnInit()) << blend;
        }
        EXPECT_EQ(f.GetRollHistory().GetSize(), 0u);
        f.UpdateEulerVectors(11.0, false, true, Vec(), 0.0f, candidate, 1.0f, att);
        EXPECT_EQ(f.GetDnVectorNum(), 13.0f);
        EXPECT_TRUE(f.OriDnInit());
        EXPECT_EQ(f.GetRollHistory().GetSize(), 1u);
        BlendDown(f, att, candidate, 200);
        EXPECT_EQ(f.GetDnVectorNum(), 100.0f);
        // Forward blends grow nF by 2.5 w up to 500.
        f.UpdateEulerVectors(300.0, false, true, Vec(1, 0, 0), 0.4f, candidate, 0.0f, att);
        EXPECT_FLOAT_EQ(f.GetFwdVectorNum(), 26.0f);
        EXPECT_TRUE(f.OriFwdInit());
        for (int i = 0; i < 300; ++i)
            f.UpdateEulerVectors(301.0 + i, false, true, Vec(1, 0, 0), 1.0f, candidate, 0.0f, att);
        EXPECT_EQ(f.GetFwdVectorNum(), 500.0f);
    }
    // Not mounted: every blend restarts the confidences, so the frame never counts as initialised.
    {
        EulerVectorsExt f = Fresh(false);
        TSFDeviceAttitude att;
        for (int i = 0; i < 50; ++i) {
            f.UpdateEulerVectors(1.0 + i, false, false, Vec(1, 0, 0), 1.0f, candidate, 1.0f, att);
            EXPECT_EQ(f.GetDnVectorNum(), 3.0f);
            EXPECT_FALSE(f.OriDnInit());
        }
        EXPECT_EQ(f.GetFwdVectorNum(), 25.0f);
        EXPECT_TRUE(f.OriFwdInit());
        EXPECT_EQ(f.GetYawHistory().GetSize(), 0u);
        EXPECT_FALSE(att.valid);
    }
}

// r = w / n: the accumulator and D move by that share; F is Fa made perpendicular to D, L = D x F.
TEST_F(DeviceFrame, BlendsByWeightOverConfidence)
{
    EulerVectorsExt f = Fresh(true); // F (0, 0, 1), D (-1, 0, 0)
    TSFDeviceAttitude att;
    f.UpdateEulerVectors(1.0, true, false, Vec(), 0.0f, Vec(-1, 0, 0), 1.0f, att);
    // nF 25: r = 0.04 for a forward weight of 1.
    f.UpdateEulerVectors(2.0, true, false, Vec(0, 1, 0), 1.0f, Vec(0, 1, 0), 1.5f, att);
    ExpectVec(f.GetFwdAccumulator(), 0, 0.04f, 0.96f, 1e-6f, "Fa");
    // The forward blend used the old D: F = (0, 0.04, 0.96) normalised; D then moved by r = 1.5 / 3.
    const float n = 1.0f / std::sqrt(0.04f * 0.04f + 0.96f * 0.96f);
    ExpectVec(f.GetFwdVector(), 0, 0.04f * n, 0.96f * n, 1e-4f, "F");
    ExpectVec(f.GetDownVector(), -0.5f / std::sqrt(0.5f), 0.5f / std::sqrt(0.5f), 0, 1e-4f, "D");
    // L = D x F with the old D.
    ExpectVec(f.GetLatVector(), 0, 0.96f * n, -0.04f * n, 1e-4f, "L");
}

// Angles: yaw C = atan2(L.z, F.z) folded into [-90, 90], roll A = atan2(D.x, D.y) folded into
// [-45, 45], pitch B - 90 with B = asin(|D.xy|), 180 - B when D.z < 0. Frames set through the saved
// attitude, then held by candidates equal to their own rows.
TEST_F(DeviceFrame, AttitudeAnglesFromTheFrame)
{
    struct Case {
        const char* name;
        float m[9];
        float yaw, roll, pitch;
    };
    const float s = std::sqrt(0.5f);
    const Case cases[] = {
        {"hand-held default", {0, 0, 1, 0, 1, 0, -1, 0, 0}, 0, 0, 0},
        {"flat, face up", {1, 0, 0, 0, 1, 0, 0, 0, 1}, 0, 0, -90},
        {"flat, face down", {1, 0, 0, 0, -1, 0, 0, 0, -1}, 0, 0, 90},
        {"forward reversed folds", {0, 0, -1, 0, -1, 0, -1, 0, 0}, 0, 0, 0},
        {"yaw 45", {0, s, s, 0, s, -s, -1, 0, 0}, -45, 0, 0},
        {"roll folds to 45", {0, 0, 1, -s, -s, 0, s, -s, 0}, 0, 45, 0},
    };
    for (const Case& c : cases) {
        EulerVectorsExt f = Fresh(false);
        TSFDeviceAttitude att;
        ASSERT_TRUE(f.LoadFromDCM(c.m)) << c.name;
        const Vec F(c.m[0], c.m[1], c.m[2]), D(c.m[6], c.m[7], c.m[8]);
        BlendDown(f, att, D, 11);
        ASSERT_EQ(f.GetFwdVectorNum(), 150.0f) << c.name;
        for (int i = 0; i < 6; ++i)
            f.UpdateEulerVectors(20.0 + i, false, true, F, 1.0f, D, 1.0f, att);
        EXPECT_TRUE(att.valid) << c.name;
        EXPECT_EQ(att.time, 25.0) << c.name;
        // The fast normalisation leaves unit vectors up to 1e-5 short, which asin near 1 turns
        // into up to 0.2 degrees.
        EXPECT_NEAR(att.yaw, c.yaw, 0.01) << c.name;
        EXPECT_NEAR(att.roll, c.roll, 0.01) << c.name;
        EXPECT_NEAR(att.pitch, c.pitch, 0.2) << c.name;
        EXPECT_LT(att.rollNoise, 0.01f) << c.name;
    }
}

TEST_F(DeviceFrame, SavesTheFrameAsNineFloats)
{
    EulerVectorsExt f = Fresh(true);
    pz::BinMem stream;
    ASSERT_TRUE(f.SaveSFData(&stream));
    ASSERT_EQ(stream.GetSize(), 36);
    const float expected[9] = {0, 0, 1, 0, 1, 0, -1, 0, 0};
    float written[9];
    stream.SeekStart();
    ASSERT_EQ(stream.Read(written, 36), 36u);
    EXPECT_EQ(std::memcmp(written, expected, 36), 0);
}

TEST_F(DeviceFrame, LoadsOnlyRotationMatrices)
{
    // The largest component above 1 whose square still passes the row test.
    const float over = 1.000004f;
    struct Case {
        const char* name;
        float m[9];
        unsigned long bytes;
        bool accepted;
    };
    const Case cases[] = {
        {"identity", {1, 0, 0, 0, 1, 0, 0, 0, 1}, 36, true},
        {"permuted rows", {0, 1, 0, 0, 0, 1, 1, 0, 0}, 36, true},
        {"one element 1.1", {1.1f, 0, 0, 0, 1, 0, 0, 0, 1}, 36, false},
        {"equal rows", {1, 0, 0, 1, 0, 0, 0, 0, 1}, 36, false},
        {"scaled", {0.99f, 0, 0, 0, 0.99f, 0, 0, 0, 0.99f}, 36, false},
        {"cut short", {1, 0, 0, 0, 1, 0, 0, 0, 1}, 32, false},
        {"component just above 1", {1, 0, 0, 0, 1, 0, 0, 0, over}, 36, true},
    };
    for (const Case& c : cases) {
        EulerVectorsExt f = Fresh(true);
        pz::BinMem stream;
        stream.Write(c.m, c.bytes);
        stream.SeekStart();
        EXPECT_EQ(f.LoadSFData(&stream), c.accepted) << c.name;
        const float* saved = f.GetSavedAttitude();
        for (int i = 0; i < 9; ++i)
            EXPECT_EQ(saved[i], c.accepted ? c.m[i] : 0.0f) << c.name << i;
        ExpectVec(f.GetFwdVector(), 0, 0, 1, 0, c.name);
        ExpectVec(f.GetDownVector(), -1, 0, 0, 0, c.name);
    }
}

// Offered once after each reset, when nD first exceeds 12: adopted when the down rows agree within
// 0.175 rad per component, dropped otherwise.
TEST_F(DeviceFrame, SavedAttitudeAdoptedOnlyWhenGravityAgrees)
{
    struct Case {
        const char* name;
        float tilt; // rad, of the measured down vector about x against the saved one
        bool adopted;
    };
    const Case cases[] = {{"same", 0.0f, true}, {"0.17 rad", 0.17f, true}, {"0.18 rad", 0.18f, false}};
    const float saved[9] = {1, 0, 0, 0, 1, 0, 0, 0, 1};
    for (const Case& c : cases) {
        EulerVectorsExt f = Fresh(false);
        TSFDeviceAttitude att;
        ASSERT_TRUE(f.LoadFromDCM(saved));
        const Vec down(0, std::sin(c.tilt), std::cos(c.tilt));
        BlendDown(f, att, down, 10);
        EXPECT_EQ(f.GetSavedAttitude()[0], 1.0f) << c.name << ": not offered before nD exceeds 12";
        BlendDown(f, att, down, 1);
        EXPECT_TRUE(f.GetSavedAttitudeUsed()) << c.name;
        EXPECT_EQ(f.GetSavedAttitude()[0], 0.0f) << c.name << ": cleared either way";
        if (c.adopted) {
            EXPECT_EQ(f.GetFwdVectorNum(), 150.0f) << c.name;
            EXPECT_EQ(f.GetDnVectorNum(), 120.0f) << c.name;
            EXPECT_TRUE(f.OriFwdInit()) << c.name;
            ExpectVec(f.GetDownVector(), 0, 0, 1, 1e-4f, c.name);
            ExpectVec(f.GetFwdVector(), 1, 0, 0, 1e-4f, c.name);
        } else {
            EXPECT_EQ(f.GetDnVectorNum(), 13.0f) << c.name;
            EXPECT_FALSE(f.OriFwdInit()) << c.name;
            ExpectVec(f.GetDownVector(), down.x, down.y, down.z, 1e-4f, c.name);
        }
        // Not offered again until the next reset.
        ASSERT_TRUE(f.LoadFromDCM(saved));
        BlendDown(f, att, down, 3);
        EXPECT_EQ(f.GetSavedAttitude()[0], 1.0f) << c.name;
        f.ResetDeviceAngles(false);
        f.ResetAsessmentVector();
        BlendDown(f, att, down, 11);
        EXPECT_EQ(f.GetSavedAttitude()[0], 0.0f) << c.name;
        EXPECT_EQ(f.GetDnVectorNum(), c.adopted ? 120.0f : 13.0f) << c.name;
    }
}

// An adopted forward row is a confident one: the next forward candidate moves it by its share
// only, and does not replace it with the accumulator left from before.
TEST_F(DeviceFrame, AdoptedForwardRowSurvivesTheNextBlend)
{
    EulerVectorsExt f = Fresh(false);
    TSFDeviceAttitude att;
    const float saved[9] = {0, 1, 0, -1, 0, 0, 0, 0, 1};
    ASSERT_TRUE(f.LoadFromDCM(saved));
    BlendDown(f, att, Vec(0, 0, 1), 11);
    ASSERT_EQ(f.GetFwdVectorNum(), 150.0f);
    f.UpdateEulerVectors(20.0, false, true, Vec(1, 0, 0), 1.0f, Vec(0, 0, 1), 0.0f, att);
    // r = 1 / 150 of the candidate (1, 0, 0) on the saved forward (0, 1, 0).
    ExpectVec(f.GetFwdVector(), 1.0f / 149.0f, 1.0f, 0, 1e-3f, "F");
}

// A saved component just above 1 passes the load test; its arc-cosine is NaN, which must neither
// adopt the matrix nor reach the live vectors.
TEST_F(DeviceFrame, SavedComponentAboveOneIsNotAdopted)
{
    EulerVectorsExt f = Fresh(false);
    TSFDeviceAttitude att;
    const float saved[9] = {1, 0, 0, 0, 1, 0, 0, 0, 1.000004f};
    ASSERT_TRUE(f.LoadFromDCM(saved));
    BlendDown(f, att, Vec(0, 0, 1), 11);
    EXPECT_TRUE(f.GetSavedAttitudeUsed());
    EXPECT_EQ(f.GetDnVectorNum(), 13.0f);
    EXPECT_FALSE(f.OriFwdInit());
    for (float v : {f.GetDownVector().x, f.GetDownVector().y, f.GetDownVector().z})
        EXPECT_FALSE(std::isnan(v));
    EXPECT_FALSE(f.UseSavedAttitude()); // nothing left
}

TEST_F(DeviceFrame, TransformsIntoTheVehicleFrame)
{
    EulerVectorsExt f = Fresh(true); // F (0, 0, 1), L (0, 1, 0), D (-1, 0, 0)
    float fwd, lat, down;
    f.TransformToVehicleFrame(2, -3, 5, false, fwd, lat, down);
    EXPECT_EQ(fwd, 5.0f);
    EXPECT_EQ(lat, -3.0f);
    EXPECT_EQ(down, -2.0f);
    f.TransformToVehicleFrame(2, -3, 5, true, fwd, lat, down);
    EXPECT_EQ(lat, 3.0f);
    EXPECT_EQ(down, 2.0f);
}

} // namespace EulerVectors_test
} // namespace
