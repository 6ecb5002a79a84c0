// The fusion engine's saved state byte for byte: 56 little-endian bytes of position, heading and
// device attitude, written only with a saved position, and read back with its fall-backs.
#include <EventSource/SensorFusion/SensorFusion.h>

#include <Platform/IO/MemStream.h>

#include <gtest/gtest.h>

#include <support/PlatformFixture.h>
#include <support/SensorFusionProbe.h>

#include <cmath>
#include <cstdint>
#include <cstring>
#include <string>
#include <vector>

namespace {
namespace SensorFusionSavedState_test {

using namespace esm::sf;
using Probe = SensorFusionProbe;
using Bytes = std::vector<uint8_t>;

class SensorFusionSavedState : public qortest::PlatformTest {};

// latitude 0.8, longitude 0.2 (doubles), heading 1.5f, then the hand-held default attitude
// F (0, 0, 1), L (0, 1, 0), D (-1, 0, 0).
const Bytes kBlob = {
    0x9a, 0x99, 0x99, 0x99, 0x99, 0x99, 0xe9, 0x3f, 0x9a, 0x99, 0x99, 0x99, 0x99, 0x99, 0xc9, 0x3f,
    0x00, 0x00, 0xc0, 0x3f, //
    0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x80, 0x3f, //
    0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x80, 0x3f, 0x00, 0x00, 0x00, 0x00, //
    0x00, 0x00, 0x80, 0xbf, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00,
};

Bytes Saved(const SensorFusion& f)
{
    pz::BinMem out;
    f.SaveSFData(&out);
    return Bytes(out.GetBuffer(), out.GetBuffer() + out.GetSize());
}

// Loads the bytes; the number of bytes read.
long Load(SensorFusion& f, Bytes bytes)
{
    pz::BinMem in(bytes.data(), static_cast<unsigned long>(bytes.size()), false);
    f.LoadSFData(&in);
    return in.Tell();
}

Bytes Blob(double lat, double lon, float heading, const float* attitude)
{
    Bytes b(56);
    std::memcpy(&b[0], &lat, 8);
    std::memcpy(&b[8], &lon, 8);
    std::memcpy(&b[16], &heading, 4);
    std::memcpy(&b[20], attitude, 36);
    return b;
}

// A rotation with the default down row, so that a fresh engine can adopt it.
const float kTurned[9] = {0, -1, 0, 0, 0, 1, -1, 0, 0};

TEST_F(SensorFusionSavedState, WritesTheFiftySixBytesOnlyWithASavedPosition)
{
    SensorFusion f;
    EXPECT_TRUE(Saved(f).empty());
    EXPECT_FALSE(f.SaveSFData(nullptr));
    Probe::SetSaved(f, TLatLon(std::nan(""), 0.2), 1.5f);
    EXPECT_TRUE(Saved(f).empty());
    Probe::SetSaved(f, TLatLon(0.8, 0.2), 1.5f);
    EXPECT_EQ(Saved(f), kBlob);
}

TEST_F(SensorFusionSavedState, LoadingStopsAfterAPositionThatIsNone)
{
    struct Case {
        double lat, lon;
        long read;
        double loadedLat;
    } cases[] = {
        {0.0, 0.0, 16, 0.0},     {1.6, 0.2, 16, 0.0},          {-1.6, 0.2, 16, 0.0},
        {0.8, 3.2, 16, 0.0},     {0.8, -3.2, 16, 0.0},         {1.5707, 3.1415, 56, 1.5707},
        {1e-6, 1e-6, 16, 1e-6}, // kept but no position: nothing further
    };
    for (const Case& c : cases) {
        SensorFusion f;
        EXPECT_EQ(Load(f, Blob(c.lat, c.lon, 1.0f, kTurned)), c.read) << c.lat << " " << c.lon;
        EXPECT_EQ(f.GetLoadedPosition().latitude, c.loadedLat);
        EXPECT_EQ(f.GetLoadedHeading(), c.read == 56 ? 1.0f : 0.0f);
        EXPECT_EQ(f.GetDevice().GetFrame().GetSavedAttitude()[0], 0.0f);
    }
}

// Headings outside (0, 2 pi], and every kind of not-a-number a damaged file may hold, fall back
// to 0 instead of seeding the inertial course.
TEST_F(SensorFusionSavedState, LoadedHeadingOutsideItsRangeBecomesZero)
{
    const uint32_t nan[] = {0x7fc00000u, 0xffc00000u, 0x7f800001u, 0x7fffffffu, 0xffffffffu};
    std::vector<std::pair<float, float>> cases = {
        {7.0f, 0.0f},   {0.0f, 0.0f},         {5e-6f, 0.0f},    {-1.0f, 0.0f},
        {1.0f, 1.0f},   {1e-5f, 1e-5f},       {kTwoPiF, kTwoPiF}, {INFINITY, 0.0f},
    };
    for (const uint32_t bits : nan) {
        float v;
        std::memcpy(&v, &bits, 4);
        cases.push_back({v, 0.0f});
    }
    for (const auto& c : cases) {
        SensorFusion f;
        Probe::SetLoaded(f, TLatLon(), 3.0f);
        EXPECT_EQ(Load(f, Blob(0.8, 0.2, c.first, kTurned)), 56);
        EXPECT_EQ(f.GetLoadedHeading(), c.second) << c.first;
        EXPECT_FALSE(std::isnan(f.GetLoadedHeading()));
        EXPECT_EQ(f.GetLoadedPosition().longitude, 0.2);
    }
}

TEST_F(SensorFusionSavedState, AttitudeKeptOnlyWhenItIsARotation)
{
    const float scaled[9] = {0, -2, 0, 0, 0, 2, -2, 0, 0};
    const float skewed[9] = {0, -1, 0, 0, 0, 1, -1, 0, 0.01f};
    const float nan[9] = {NAN, -1, 0, 0, 0, 1, -1, 0, 0};
    for (const float* m : {scaled, skewed, nan}) {
        SensorFusion f;
        EXPECT_EQ(Load(f, Blob(0.8, 0.2, 1.0f, m)), 56);
        EXPECT_EQ(f.GetLoadedHeading(), 1.0f);
        for (int i = 0; i < 9; ++i)
            EXPECT_EQ(f.GetDevice().GetFrame().GetSavedAttitude()[i], 0.0f);
    }
    SensorFusion f;
    Load(f, Blob(0.8, 0.2, 1.0f, kTurned));
    for (int i = 0; i < 9; ++i)
        EXPECT_EQ(f.GetDevice().GetFrame().GetSavedAttitude()[i], kTurned[i]);
}

TEST_F(SensorFusionSavedState, StreamCutShortKeepsWhatWasRead)
{
    const Bytes blob = Blob(0.8, 0.2, 1.0f, kTurned);
    struct Case {
        size_t size;
        double lat, lon;
        float heading;
    } cases[] = {{0, 0.0, 0.0, 0.0f},   {7, 0.0, 0.0, 0.0f},  {8, 0.8, 0.0, 0.0f},
                 {15, 0.8, 0.0, 0.0f},  {19, 0.8, 0.2, 0.0f}, {20, 0.8, 0.2, 1.0f},
                 {40, 0.8, 0.2, 1.0f}};
    for (const Case& c : cases) {
        SensorFusion f;
        Load(f, Bytes(blob.begin(), blob.begin() + c.size));
        EXPECT_EQ(f.GetLoadedPosition().latitude, c.lat) << c.size;
        EXPECT_EQ(f.GetLoadedPosition().longitude, c.lon) << c.size;
        EXPECT_EQ(f.GetLoadedHeading(), c.heading) << c.size;
        // The device's block came short: no rotation.
        EXPECT_EQ(f.GetDevice().GetFrame().GetSavedAttitude()[1], 0.0f) << c.size;
    }
}

// Saved by one engine, loaded by a fresh one that adopts the attitude and saves the same bytes.
TEST_F(SensorFusionSavedState, RoundTrip)
{
    SensorFusion a;
    DeviceProbe::SetFrame(Probe::DeviceOf(a), kTurned, 20.0f);
    Probe::SetSaved(a, TLatLon(-0.6, 2.9), 4.25f);
    const Bytes first = Saved(a);
    ASSERT_EQ(first.size(), 56u);
    // The frame's rows are normalised by a fast approximation: only near the rotation.
    const Bytes blob = Blob(-0.6, 2.9, 4.25f, kTurned);
    EXPECT_EQ(Bytes(first.begin(), first.begin() + 20), Bytes(blob.begin(), blob.begin() + 20));

    SensorFusion b;
    EXPECT_EQ(Load(b, first), 56);
    EXPECT_EQ(b.GetLoadedPosition().latitude, -0.6);
    EXPECT_EQ(b.GetLoadedPosition().longitude, 2.9);
    EXPECT_EQ(b.GetLoadedHeading(), 4.25f);
    ASSERT_TRUE(Probe::DeviceOf(b).GetFrame().UseSavedAttitude());
    Probe::SetSaved(b, b.GetLoadedPosition(), b.GetLoadedHeading());
    EXPECT_EQ(Saved(b), first);

    // A full reset forgets it all; a partial one keeps it.
    b.Reset(false);
    EXPECT_EQ(b.GetLoadedHeading(), 4.25f);
    EXPECT_EQ(Saved(b), first);
    b.Reset(true);
    EXPECT_EQ(b.GetLoadedHeading(), 0.0f);
    EXPECT_TRUE(Saved(b).empty());
}

} // namespace SensorFusionSavedState_test
} // namespace
