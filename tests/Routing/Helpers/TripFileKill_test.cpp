// The trip file under a writer that saves trip after trip over one file and is killed: at random
// moments, and before each of its changes to the folder in turn. Every reopen loads the last trip
// whose save returned, or the one whose save was under way.
#include <Routing/WaypointsList.h>

#include "support/KilledWriter.h"
#include "support/NeutralRoutePreferences.h"
#include "support/PlatformFixture.h"

#include <gtest/gtest.h>

#include <chrono>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <random>
#include <string>

namespace {
namespace TripFileKill_test {

namespace fs = std::filesystem;
using qortest::KilledWriter;

// Trip n: named "trip n", 1 + n % 4 waypoints, waypoint k at (n, k).
CWaypointsList Trip(int n)
{
    CWaypointsList list;
    const std::string name = "trip " + std::to_string(n);
    list.GetTripName() = pz::StringW(name.c_str());
    for (int k = 0; k < 1 + n % 4; ++k) {
        TWayPoint w;
        w.SetCoordinate(pz::Vec2<int>(n, k));
        w.SetName(pz::StringW(name.c_str()));
        list.InsertWaypoint(w, k, false);
    }
    return list;
}

class TripFileKillTest : public qortest::PlatformTest {
protected:
    void SetUp() override
    {
        qortest::PlatformTest::SetUp();
        m_Dir = KilledWriter::NewFolder("qor-trip-kill");
        ASSERT_FALSE(m_Dir.empty());
        const std::string path = (m_Dir / "trip.wpt").string();
        m_Path.assign(path.begin(), path.end());
        ASSERT_TRUE(Save(0));
    }
    void TearDown() override
    {
        std::error_code ec;
        if (!m_Dir.empty())
            fs::remove_all(m_Dir, ec);
        qortest::PlatformTest::TearDown();
    }
    bool Save(int n) const
    {
        qortest::NeutralRoutePreferences preferences;
        return Trip(n).Save(pz::StringW(m_Path.c_str()), true, &preferences) == CWaypointsList::eSaved;
    }
    // The number of the trip the file holds whole; -1 when it does not load or holds none of them.
    int Held() const
    {
        qortest::NeutralRoutePreferences preferences;
        CWaypointsList list;
        if (!list.Load(pz::StringW(m_Path.c_str()), &preferences))
            return -1;
        const pz::StringA name(list.GetTripName().GetString());
        const char* text = name.GetString();
        if (std::strncmp(text, "trip ", 5) != 0)
            return -1;
        const int n = std::atoi(text + 5);
        return list == Trip(n) ? n : -1;
    }

    fs::path m_Dir;
    // Outside the platform's heap: the fixture outlives the platform.
    std::u16string m_Path;
};

// Killed before each change it makes to the folder in turn, across three saves: the file holds
// the last saved trip, or the next.
TEST_F(TripFileKillTest, AWriterKilledBeforeAnyOfItsChangesLeavesTheLastSavedTripOrTheNext)
{
    const int last = 4;
    const long changes = KilledWriter::CountChanges(m_Dir.string(), [&] {
        for (int n = 1; n < last; ++n)
            ASSERT_TRUE(Save(n));
    });
    ASSERT_GT(changes, last - 1);
    int lost = 0;
    std::string first;
    for (long at = 1; at <= changes; ++at) {
        ASSERT_TRUE(Save(0));
        KilledWriter writer(m_Dir.string(), at, 1, last, [&](int n) { return Save(n); });
        ASSERT_TRUE(writer.Started());
        const int done = writer.Reap();
        ASSERT_TRUE(writer.Killed()) << "change " << at << ", status " << writer.Status();
        const int held = Held();
        if (held != done - 1 && held != done) {
            if (lost++ == 0)
                first = "killed before change " + std::to_string(at) + " of " + std::to_string(changes) +
                        ": trip " + std::to_string(done - 1) + " saved, the file holds " + std::to_string(held);
        }
    }
    EXPECT_EQ(lost, 0) << lost << " lost data of " << changes << " kills; first: " << first;
}

// 150 writers killed at random moments, each saving on from the trip the last one left.
TEST_F(TripFileKillTest, AWriterKilledAtRandomMomentsLeavesTheLastSavedTripOrTheNext)
{
    // A while of up to three saves after the first, however fast this build and machine save.
    const auto t0 = std::chrono::steady_clock::now();
    for (int n = 1; n <= 3; ++n)
        ASSERT_TRUE(Save(n));
    const auto perSave = std::chrono::duration_cast<std::chrono::microseconds>(std::chrono::steady_clock::now() - t0) / 3;
    const unsigned window = static_cast<unsigned>(3 * perSave.count()) + 100;
    int next = 4, lost = 0;
    std::string first;
    std::mt19937 random(389);
    for (int round = 0; round < 150; ++round) {
        KilledWriter writer(m_Dir.string(), 0, next, -1, [&](int n) { return Save(n); });
        ASSERT_TRUE(writer.Started());
        ASSERT_TRUE(writer.KillSoonAfterItsFirstStep(random, window)) << "round " << round;
        const int done = writer.Reap();
        ASSERT_TRUE(writer.Killed()) << "round " << round << ", status " << writer.Status();
        const int held = Held();
        if (held != done - 1 && held != done) {
            if (lost++ == 0)
                first = "round " + std::to_string(round) + ": trip " + std::to_string(done - 1) +
                        " saved, the file holds " + std::to_string(held);
            // The next writer starts over from a file that holds a trip again.
            ASSERT_TRUE(Save(done - 1));
        }
        next = done + 1;
    }
    EXPECT_EQ(lost, 0) << lost << " lost data of 150 kills; first: " << first;
}

} // namespace TripFileKill_test
} // namespace
