// The position tracker's saved state: hand-built record bytes restored with a camera (every
// record to that camera), without one (the lowest entry whose record is there), and pending for
// cameras added later; broken buffers, fields missing from a record and the latest pending state.
#include <Engine/ApiImpl/CameraImpl.h>
#include <Engine/ApiImpl/DataBufferImpl.h>
#include <Engine/ApiImpl/MapSceneObjectImpl.h>
#include <Sphere/CSphere.h>

#include <Platform/IO/MemStream.h>
#include <Platform/Serialization/StructEncoder.h>

#include "support/FakeCameraClock.h"
#include "support/TrackerStateVectors.h"
#include "support/SceneTestObjects.h"

#include <gtest/gtest.h>

#include <cmath>
#include <memory>
#include <vector>

namespace {
namespace MapSceneObjectState_test {

using namespace qortest::tracker_state;
using Tracker = qorImpl::CPositionTrackerSceneObject;
using Bytes = std::vector<uint8_t>;

// The fields follow the order of the saved record, with height before ground distance and distance
// last. The tracker's channels are ordered differently, so these must be copied by name and not by
// index.
struct Targets {
    bool zoom;
    double heading, pitch, height, ground, distance;
};
// The numbers do not form a triangle: 150 at 30 degrees would give a height of 129.9, not 120. A
// restore that refitted the manual targets instead of storing them as given would therefore be
// noticed.
const Targets kCamera1 = {false, 10, 30, 120, 50, 150};
const Targets kCamera2 = {true, 20, 40, 130, 60, 160};

class TrackerStateTest : public qortest::SceneTest {
protected:
    void SetUp() override
    {
        qortest::SceneTest::SetUp();
        m_clock.reset(new qortest::ScopedFakeCameraClock());
        m_tracker.reset(new Tracker());
    }
    void TearDown() override
    {
        // The tracker is released before the clock and before the scene that the base fixture
        // takes down.
        m_tracker.reset();
        m_clock.reset();
        qortest::SceneTest::TearDown();
    }
    // An API camera over a scene camera of id.
    std::shared_ptr<qorImpl::CCamera> Camera(unsigned int id)
    {
        pz::shared_ptr<ICamera> camera =
            scene->CreateCamera(id, pz::Vec3<double>(0, 0, 2), pz::Quat<float>(0, 0, 0, 1), u"c").first;
        EXPECT_NE(nullptr, camera.get());
        // The tests pass the raw pointer on, so they keep this shared pointer in a local variable
        // for as long as it is used.
        return std::make_shared<qorImpl::CCamera>(camera);
    }
    // The answers are -15 for bytes that do not decode, 1 when an entry took the state without a
    // camera being given, and 0 otherwise, which covers both a restore onto a given camera and a
    // state left waiting.
    int Restore(const Bytes& bytes, const qor::ICamera* camera)
    {
        qorImpl::CDataBuffer buffer;
        // An empty vector may have a null data pointer, so the buffer is left without data instead
        // of being given one.
        if (!bytes.empty())
            buffer.SetData(bytes.data(), int(bytes.size()));
        return m_tracker->RestoreState(buffer, camera);
    }
    // A tracking entry: the record goes to its manual targets as given (pitch capped).
    Tracker::TRecord& Tracking(int id)
    {
        // Made with true, the quiet form, which does not hand a waiting state to the new entry.
        EXPECT_TRUE(m_tracker->CreateParameters(id, true));
        Tracker::TRecord& r = *m_tracker->GetRecord(id);
        r.m_trackingActive = true;
        return r;
    }
    static void ExpectManual(const Tracker::TRecord& r, const Targets& t, const char* what)
    {
        EXPECT_EQ(t.zoom, r.m_autoZoomActive) << what;
        EXPECT_EQ(t.heading, r.m_manualTarget[Tracker::eHeading]) << what;
        // The cap of 60 is the one change a restore makes on the way to the manual targets;
        // everything else is compared exactly because nothing is computed from it.
        EXPECT_EQ(std::min(t.pitch, 60.0), r.m_manualTarget[Tracker::ePitch]) << what;
        EXPECT_EQ(t.height, r.m_manualTarget[Tracker::eHeight]) << what;
        EXPECT_EQ(t.ground, r.m_manualTarget[Tracker::eGroundDistance]) << what;
        EXPECT_EQ(t.distance, r.m_manualTarget[Tracker::eDistance]) << what;
    }

    std::unique_ptr<qortest::ScopedFakeCameraClock> m_clock;
    std::unique_ptr<Tracker> m_tracker;
};

TEST_F(TrackerStateTest, TheLayoutIsTheStructEncodersGroupRecord)
{
    const pz::shared_ptr<pz::BinMem> out = pz::make_shared<pz::BinMem>();
    {
        pz::StructEncoder enc{pz::shared_ptr<pz::Stream>(out)};
        // The fields are numbered 1 to 7: camera id, auto zoom flag, heading, pitch, height,
        // ground distance, distance. The && chain stops at the first write that fails.
        ASSERT_TRUE(enc.begin() && enc.encode<int>(1, 3) && enc.encode<bool>(2, false) &&
                    enc.encode<double>(3, 90.0) && enc.encode<double>(4, 75.0) && enc.encode<double>(5, 100.0) &&
                    enc.encode<double>(6, 100.0) && enc.encode<double>(7, 200.0) && enc.end());
    }
    // Ties the hand-built bytes to the encoder. The other tests rely on such bytes, so a change of
    // format should fail here first.
    EXPECT_EQ(kCamera3Record, Bytes(out->GetBuffer(), out->GetBuffer() + out->GetSize()));
}

TEST_F(TrackerStateTest, WithACameraEveryRecordAppliesToThatCamera)
{
    const auto camera7 = Camera(7);
    // Camera 3's state on camera 7, whose entry is made for it; not tracking: the current values.
    EXPECT_EQ(0, Restore(kCamera3Record, camera7.get()));
    const Tracker::TRecord* r = m_tracker->GetRecord(7);
    ASSERT_NE(nullptr, r);
    EXPECT_EQ(90, r->m_current[Tracker::eHeading]);
    // The record holds pitch 75. It is capped before the distance is applied, so height and ground
    // distance come from 60 degrees: 200 * cos 60 = 100 and 200 * sin 60 = 173.205.
    EXPECT_EQ(60, r->m_current[Tracker::ePitch]);
    EXPECT_DOUBLE_EQ(200, r->m_current[Tracker::eDistance]);
    EXPECT_NEAR(100.0, r->m_current[Tracker::eHeight], 1e-9) << "200 m at 60 degrees";
    EXPECT_NEAR(173.205, r->m_current[Tracker::eGroundDistance], 1e-3);
    for (int i : {Tracker::eHeading, Tracker::ePitch, Tracker::eDistance, Tracker::eHeight})
        EXPECT_EQ(r->m_current[i], r->m_manualTarget[i]) << i;
    // The ground distance is the exception to the copy from the current values: the manual target
    // keeps the 100 of the record while the current value is the computed 173.205.
    EXPECT_EQ(100, r->m_manualTarget[Tracker::eGroundDistance]) << "the record's ground distance";
    // The record names camera 3, but the given camera decides; no entry 3 appears.
    EXPECT_EQ(1u, m_tracker->GetTrackingMethodIDs().size());

    // Both records go to the tracking camera 7 in turn: the last one wins.
    m_tracker->GetRecord(7)->m_trackingActive = true;
    EXPECT_EQ(0, Restore(Join({kCamera1Record, kCamera2Record}), camera7.get()));
    ExpectManual(*m_tracker->GetRecord(7), kCamera2, "last record");
    // A new entry starts in follow state 1, so the restore onto a tracking entry has changed it to
    // 0.
    EXPECT_EQ(0, m_tracker->GetRecord(7)->m_followState);

    // Pitch 75 in a record on a tracking entry ends as the manual target 60.
    EXPECT_EQ(0, Restore(kCamera3Record, camera7.get()));
    EXPECT_EQ(60, m_tracker->GetRecord(7)->m_manualTarget[Tracker::ePitch]);
}

TEST_F(TrackerStateTest, BuffersThatDoNotDecodeAreRefusedWithACamera)
{
    const auto camera5 = Camera(5);
    Bytes cutInDouble(kCamera2Record.begin(), kCamera2Record.begin() + 20);
    // The last byte closes the record. Without it the fields are complete but the record is not,
    // and that is refused as well.
    Bytes noEnd(kCamera2Record.begin(), kCamera2Record.end() - 1);
    // Without its first byte the data begins with a field instead of a record start.
    Bytes field(kCamera2Record.begin() + 1, kCamera2Record.end());
    struct Case {
        const char* what;
        Bytes bytes;
    };
    const std::vector<Case> cases = {
        {"empty", {}},
        {"not a record start", field},
        {"cut inside a double", cutInDouble},
        {"no record end", noEnd},
        {"a whole record and a cut one", Join({kCamera1Record, noEnd})},
    };
    for (const Case& k : cases)
        EXPECT_EQ(-15, Restore(k.bytes, camera5.get())) << k.what;
    // The records before the break stay applied.
    Tracking(6);
    const auto camera6 = Camera(6);
    EXPECT_EQ(-15, Restore(Join({kCamera1Record, noEnd}), camera6.get()));
    ExpectManual(*m_tracker->GetRecord(6), kCamera1, "applied before the break");
}

TEST_F(TrackerStateTest, WithoutACameraTheLowestEntryWithItsRecordTakesTheState)
{
    const Bytes both = Join({kCamera1Record, kCamera2Record});
    // Entries {2}: camera 2's record only.
    Tracking(2);
    // The 1 is not a camera id: entry 2 took the state here. It only says that some entry did.
    EXPECT_EQ(1, Restore(both, nullptr));
    ExpectManual(*m_tracker->GetRecord(2), kCamera2, "entries {2}");
    EXPECT_FALSE(m_tracker->HasPendingRestore());

    // Entries {1, 2}: camera 1 takes its record, camera 2 is left alone.
    m_tracker.reset(new Tracker());
    // Entry 2 is made before entry 1, so camera 1 being served first shows the order goes by id
    // and not by creation. The reference is still used after entry 1 is added, which needs records
    // to keep their address.
    Tracker::TRecord& two = Tracking(2);
    Tracking(1);
    const Tracker::TValues before = two.m_manualTarget;
    EXPECT_EQ(1, Restore(both, nullptr));
    ExpectManual(*m_tracker->GetRecord(1), kCamera1, "entries {1, 2}");
    for (int i = 0; i < Tracker::eValueCount; ++i)
        EXPECT_EQ(before[i], two.m_manualTarget[i]) << i;

    // Entries {1, 2} and only camera 2's record: camera 1's pass takes nothing, camera 2 takes it.
    m_tracker.reset(new Tracker());
    Tracking(2);
    Tracker::TRecord& one = Tracking(1);
    // Kept to show that a pass which finds no record for its entry writes nothing, even though a
    // record for another camera was decoded during it.
    const Tracker::TValues oneBefore = one.m_manualTarget;
    EXPECT_EQ(1, Restore(kCamera2Record, nullptr));
    ExpectManual(*m_tracker->GetRecord(2), kCamera2, "only camera 2's record");
    for (int i = 0; i < Tracker::eValueCount; ++i)
        EXPECT_EQ(oneBefore[i], one.m_manualTarget[i]) << i;

    // A record no entry has waits for its camera rather than being answered as taken.
    m_tracker.reset(new Tracker());
    Tracking(1);
    EXPECT_EQ(0, Restore(kCamera2Record, nullptr));
    EXPECT_TRUE(m_tracker->HasPendingRestore());
    // Made with false, the entry collects the waiting record. It is not tracking, so the heading
    // 20 goes to the current values.
    ASSERT_TRUE(m_tracker->CreateParameters(2, false));
    EXPECT_EQ(20, m_tracker->GetRecord(2)->m_current[Tracker::eHeading]);
}

TEST_F(TrackerStateTest, WithoutEntriesTheStateWaitsForTheCamerasAddedLater)
{
    EXPECT_EQ(0, Restore(Join({kCamera1Record, kCamera2Record}), nullptr));
    EXPECT_TRUE(m_tracker->HasPendingRestore());
    // A quiet entry is not given it.
    ASSERT_TRUE(m_tracker->CreateParameters(2, true));
    // 56 is the starting pitch; had the waiting record been applied, this would be 40.
    EXPECT_EQ(56, m_tracker->GetRecord(2)->m_manualTarget[Tracker::ePitch]);
    // Camera 1 added by its first tracking command receives camera 1's record.
    m_tracker->SetCoordinates(qorImpl::CCoordinates(1.0, 2.0, 0.0));
    pz::Vec2<double> angles(0, 0), groundHeight(0, 0);
    double distance = 0;
    pz::Vec3<int> command(22, 1, 0);
    m_tracker->DispatchTrackCommand(true, angles, distance, groundHeight, command, nullptr);
    const Tracker::TRecord* one = m_tracker->GetRecord(1);
    ASSERT_NE(nullptr, one);
    EXPECT_EQ(10, one->m_current[Tracker::eHeading]);
    EXPECT_EQ(30, one->m_current[Tracker::ePitch]);
    EXPECT_DOUBLE_EQ(150, one->m_current[Tracker::eDistance]);
    // The record's own 50, not the 75 that 150 * sin 30 gives for the current ground distance.
    EXPECT_EQ(50, one->m_manualTarget[Tracker::eGroundDistance]);
    // A camera whose record is not there keeps its start.
    ASSERT_NE(nullptr, m_tracker->StartTrackingCamera(9));
    EXPECT_EQ(0, m_tracker->GetRecord(9)->m_current[Tracker::eHeading]);

    // A state no entry takes replaces the one waiting: the latest is what the application means.
    m_tracker.reset(new Tracker());
    EXPECT_EQ(0, Restore(kCamera1Record, nullptr));
    // The added bytes are a record with nothing but an id: 03 opens it, 08 02 is the id 1 (ids are
    // stored doubled) and 04 closes it.
    const Bytes camera1Later = Join({kCamera2Record, {0x03, 0x08, 0x02, 0x04}});
    EXPECT_EQ(0, Restore(camera1Later, nullptr));
    ASSERT_NE(nullptr, m_tracker->StartTrackingCamera(1));
    // If the first state were still waiting, the heading would be 10. The id-only record brings no
    // heading of its own, so the 20 read from the camera 2 record just before it is what gets
    // applied.
    EXPECT_EQ(20, m_tracker->GetRecord(1)->m_current[Tracker::eHeading])
        << "camera 1's second record keeps the values of the record before it in its pass";
}

TEST_F(TrackerStateTest, AFieldMissingFromTheFirstRecordChangesNothing)
{
    // Not tracking: the current values stay.
    const auto camera1 = Camera(1);
    ASSERT_TRUE(m_tracker->CreateParameters(1, true));
    Tracker::TRecord& r = *m_tracker->GetRecord(1);
    // Cleared on purpose: the record has no flag, and a missing flag is restored as true. This is
    // the one setting the id-only record does change.
    r.m_autoZoomActive = false;
    ASSERT_TRUE(m_tracker->SetTrackingHeadingAngle(1, 33, ICamera::eTrackingValueCurrent));
    ASSERT_TRUE(m_tracker->SetTrackingPitchAngle(1, 20, ICamera::eTrackingValueCurrent));
    const Tracker::TValues current = r.m_current;
    EXPECT_EQ(0, Restore(kCamera1IdOnly, camera1.get()));
    EXPECT_TRUE(r.m_autoZoomActive);
    // Compared with a tolerance, because the distances may be refitted through sines and cosines
    // and need not come back bit for bit.
    for (int i = 0; i < Tracker::eValueCount; ++i)
        EXPECT_NEAR(current[i], r.m_current[i], 1e-9) << i;

    // Tracking: the manual targets stay.
    r.m_trackingActive = true;
    // Differs from the current heading of 33, so a manual target overwritten with the current
    // value would show.
    r.m_manualTarget[Tracker::eHeading] = 44;
    const Tracker::TValues manual = r.m_manualTarget;
    EXPECT_EQ(0, Restore(kCamera1IdOnly, camera1.get()));
    for (int i = 0; i < Tracker::eValueCount; ++i)
        EXPECT_NEAR(manual[i], r.m_manualTarget[i], 1e-9) << i;
}

TEST_F(TrackerStateTest, ValuesOutOfRangeLeaveTheTargetsAsTheyWere)
{
    const auto camera2 = Camera(2);
    for (const bool tracking : {false, true}) {
        m_tracker.reset(new Tracker());
        ASSERT_TRUE(m_tracker->CreateParameters(2, true));
        Tracker::TRecord& r = *m_tracker->GetRecord(2);
        r.m_trackingActive = tracking;
        const Tracker::TRecord before = r;
        // Values outside their range are no decoding error: the answer is 0 and each bad value is
        // passed over.
        EXPECT_EQ(0, Restore(kCamera2OutOfRange, camera2.get()));
        // Not tracking, the manual targets other than the ground distance take the current values.
        for (int i = 0; i < Tracker::eValueCount; ++i) {
            // When not tracking, the manual pitch changes from 56 to the current 0, although the
            // record itself contributed nothing. When tracking, all manual targets stay.
            const bool fromCurrent = !tracking && i != Tracker::eGroundDistance;
            EXPECT_EQ(fromCurrent ? before.m_current[i] : before.m_manualTarget[i], r.m_manualTarget[i])
                << "manual " << i << (tracking ? " tracking" : "");
            EXPECT_EQ(before.m_current[i], r.m_current[i]) << "current " << i << (tracking ? " tracking" : "");
        }
        EXPECT_TRUE(r.m_autoZoomActive);
    }
}

// ---- Saving ----

class TrackerSaveTest : public TrackerStateTest {
protected:
    // A record of id with the targets as its manual ones and the flag, written as they are.
    void Record(int id, const Targets& t)
    {
        ASSERT_TRUE(m_tracker->CreateParameters(id, true));
        Tracker::TRecord& r = *m_tracker->GetRecord(id);
        // The fields are written past the setters, so no cap and no refitting takes place. That
        // allows a pitch of 75 to be stored for the saving test.
        r.m_autoZoomActive = t.zoom;
        r.m_manualTarget[Tracker::eHeading] = t.heading;
        r.m_manualTarget[Tracker::ePitch] = t.pitch;
        r.m_manualTarget[Tracker::eHeight] = t.height;
        r.m_manualTarget[Tracker::eGroundDistance] = t.ground;
        r.m_manualTarget[Tracker::eDistance] = t.distance;
    }
    Bytes Save(const qor::ICamera* camera) const
    {
        qorImpl::CDataBuffer buffer;
        EXPECT_EQ(0, m_tracker->SaveState(buffer, camera));
        const uint8_t* bytes = static_cast<const uint8_t*>(buffer.GetBytes());
        // The bytes are copied out before the local buffer ends. An empty buffer gives a null
        // pointer, which becomes an empty vector.
        return bytes ? Bytes(bytes, bytes + buffer.GetSize()) : Bytes();
    }
};

TEST_F(TrackerSaveTest, TheRecordsAreTheHandBuiltBytesByAscendingCameraId)
{
    EXPECT_EQ(Bytes(), Save(nullptr)) << "no records: an empty blob";
    // Made in descending order, so the ascending order of the saved bytes cannot come from the
    // order of creation.
    Record(2, kCamera2);
    Record(1, kCamera1);
    EXPECT_EQ(Join({kCamera1Record, kCamera2Record}), Save(nullptr));

    // Camera 3's id as 08 06 and a pitch beyond the cap written as it stands.
    m_tracker.reset(new Tracker());
    Record(3, {false, 90, 75, 100, 100, 200});
    const Bytes three = Save(nullptr);
    EXPECT_EQ(kCamera3Record, three);
    // Stops the test before the two index accesses if the blob is too short.
    ASSERT_GE(three.size(), 3u);
    EXPECT_EQ(0x08, three[1]);
    EXPECT_EQ(0x06, three[2]);
}

TEST_F(TrackerSaveTest, ACameraWithARecordSavesItsOwnAndAnyOtherSavesAll)
{
    const auto camera2 = Camera(2);
    const auto camera5 = Camera(5);
    const auto camera7 = Camera(7);
    Record(5, kCamera1);
    Record(2, kCamera2);
    const Bytes all = Save(nullptr);
    // Both ids fit in one byte, so the two records have equal length. This must hold before the
    // blob is split at that length below.
    ASSERT_EQ(2 * kCamera2Record.size(), all.size());
    EXPECT_EQ(0x04, all[2]) << "camera 2 first";
    // Stored ids are doubled: camera 2 is 04 and camera 5 is 0A. Each id is the third byte of its
    // record, after the record start and the field key.
    EXPECT_EQ(0x0A, all[kCamera2Record.size() + 2]) << "then camera 5";

    struct Case {
        const char* name;
        const qor::ICamera* camera;
        Bytes expected;
    };
    // A camera without a record is treated like no camera at all and gets the whole blob, not an
    // empty one.
    const Case cases[] = {
        {"camera 5", camera5.get(), Bytes(all.begin() + long(kCamera2Record.size()), all.end())},
        {"camera 2", camera2.get(), kCamera2Record},
        {"camera 7 has no record", camera7.get(), all},
    };
    for (const Case& c : cases)
        EXPECT_EQ(c.expected, Save(c.camera)) << c.name;
    EXPECT_EQ(2u, m_tracker->GetTrackingMethodIDs().size()) << "saving makes no record";
}

TEST_F(TrackerSaveTest, TheSavedStateIsReadBackByRestore)
{
    const auto camera2 = Camera(2);
    Record(1, kCamera1);
    Record(2, kCamera2);
    const Bytes all = Save(nullptr);
    const Bytes two = Save(camera2.get());

    // A new tracker, so whatever is found below can only have come from the saved bytes.
    m_tracker.reset(new Tracker());
    Tracking(1);
    Tracking(2);
    // Without a camera the lowest entry whose record is there takes it.
    EXPECT_EQ(1, Restore(all, nullptr));
    ExpectManual(*m_tracker->GetRecord(1), kCamera1, "camera 1");
    EXPECT_EQ(0, Restore(two, camera2.get()));
    ExpectManual(*m_tracker->GetRecord(2), kCamera2, "camera 2");
    // The round trip is exact because pitches 30 and 40 lie below the cap, and tracking entries
    // store the values as given.
    EXPECT_EQ(all, Save(nullptr));
}

// ---- Tracking values ----

TEST_F(TrackerSaveTest, TheTrackingValuesAreCurrentWithAutoZoomElseTheManualTargets)
{
    const auto camera2 = Camera(2);
    const auto camera4 = Camera(4);
    Record(2, kCamera1);
    Tracker::TRecord& r = *m_tracker->GetRecord(2);
    // The current values differ from the record's manual 10, 30 and 150, so each getter shows
    // which set it read.
    r.m_current[Tracker::eHeading] = 111;
    r.m_current[Tracker::ePitch] = 22;
    r.m_current[Tracker::eDistance] = 333;
    for (const bool zoom : {true, false}) {
        r.m_autoZoomActive = zoom;
        EXPECT_EQ(zoom ? 111 : kCamera1.heading, m_tracker->GetTrackingObjectHeading(camera2.get())) << zoom;
        EXPECT_EQ(zoom ? 22 : kCamera1.pitch, m_tracker->GetTrackingObjectPitch(camera2.get())) << zoom;
        EXPECT_EQ(zoom ? 333 : kCamera1.distance, m_tracker->GetTrackingObjectDistance(camera2.get())) << zoom;
    }
    // No record, no camera: 0.0, and no record is made.
    for (const qor::ICamera* none : {static_cast<const qor::ICamera*>(camera4.get()), static_cast<const qor::ICamera*>(nullptr)}) {
        EXPECT_EQ(0.0, m_tracker->GetTrackingObjectHeading(none));
        EXPECT_EQ(0.0, m_tracker->GetTrackingObjectPitch(none));
        EXPECT_EQ(0.0, m_tracker->GetTrackingObjectDistance(none));
        EXPECT_EQ(0.0, m_tracker->GetTrackingObjectZoomFactor(none));
    }
    // Asking for camera 4's values must not make an entry for it, unlike restoring a state onto a
    // camera.
    EXPECT_EQ(nullptr, m_tracker->GetRecord(4));
}

TEST_F(TrackerSaveTest, TheZoomFactorIsTheGlobesLevelForTheDistanceOnTheApiScale)
{
    struct Case {
        float level;
        double api;
    };
    // In single precision: 10.1 is 49.49, 10.2 is 49.98.
    const Case cases[] = {{10.0f, 49.0}, {10.1f, 49.0}, {10.2f, 50.0}, {0.0f, 0.0}, {20.0f, 98.0}, {0.1f, 0.0}, {0.11f, 1.0}};
    for (const Case& c : cases)
        EXPECT_EQ(c.api, Tracker::ToApiZoom(c.level)) << c.level;

    // Through the globe the camera looks at: 12288 m is level 10 of the 21-level table.
    const auto camera2 = Camera(2);
    // Auto zoom is off, so the zoom factor is taken from the manual distance of 12288 and not from
    // the current one.
    Record(2, {false, 0, 30, 100, 100, 12288});
    EXPECT_EQ(0.0, m_tracker->GetTrackingObjectZoomFactor(camera2.get())) << "no globe";
    CSphere globe(0);
    ASSERT_TRUE(globe.Init());
    camera2->GetSphereCamera()->SetFocusObject(&globe);
    EXPECT_EQ(49.0, m_tracker->GetTrackingObjectZoomFactor(camera2.get()));
    // Level 11 is at 6144 and level 10 at 12288. Eight tenths of the way from the nearer to the
    // farther gives 11 - 0.8 = 10.2, and 10.2 * 4.9 = 49.98 rounds to 50.
    m_tracker->GetRecord(2)->m_manualTarget[Tracker::eDistance] = 6144 + 0.8 * 6144; // level 10.2
    EXPECT_EQ(50.0, m_tracker->GetTrackingObjectZoomFactor(camera2.get()));
    // The globe is a local variable and the camera holds only its address, so the focus is cleared
    // before the globe goes out of scope.
    camera2->GetSphereCamera()->SetFocusObject(nullptr);
}

} // namespace MapSceneObjectState_test
} // namespace
