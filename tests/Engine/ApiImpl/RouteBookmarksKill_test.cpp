// The route bookmarks store under a writer that adds trips and removes them all, killed at random
// moments and before each of its changes to the folder in turn: every reopen holds the trips it
// committed, each with its own waypoints, the step under way done or not, and no waypoint row
// without its trip.
#include <Engine/ApiImpl/RouteBookmarksImpl.h>

#include "support/EngineStatics.h"
#include "support/FakeSdk.h"
#include "support/KilledWriter.h"
#include "support/SqlFixture.h"

#include <Engine/ApiImpl/CoordinatesImpl.h>

#include <gtest/gtest.h>

#include <chrono>
#include <cmath>
#include <filesystem>
#include <map>
#include <memory>
#include <random>
#include <string>
#include <vector>

namespace {
namespace RouteBookmarksKill_test {

namespace fs = std::filesystem;
using qorImpl::CRoutesBookmarks;
using qorImpl::CString;
using qortest::KilledWriter;

// Trip name to the latitudes of its waypoints.
using THeld = std::map<std::string, std::vector<int>>;

// Step i: every fifth removes all trips; the others add trip "t<i>", of five waypoints or two
// (so that a trip that took up another's stale rows reads more than it has).
bool IsRemoval(int i) { return i % 5 == 4; }
std::vector<int> Latitudes(int i) { return i % 2 ? std::vector<int>{i % 80, 1} : std::vector<int>{i % 80, 1, 2, 3, 4}; }

void Apply(THeld& held, int i)
{
    if (IsRemoval(i))
        held.clear();
    else
        held["t" + std::to_string(i)] = Latitudes(i);
}

bool Step(CRoutesBookmarks& store, int i)
{
    if (IsRemoval(i)) {
        store.RemoveAll();
        return store.GetCount() == 0;
    }
    CRoutesBookmarks::TWaypoints list;
    for (int lat : Latitudes(i))
        list.AppendItem()->SetCoordinates(qorImpl::CCoordinates(lat, 11.0, 0.0));
    const std::string name = "t" + std::to_string(i);
    return store.Add(CString(name.c_str(), -1), list, nullptr, false) == 0;
}

class RouteBookmarksKillTest : public qortest::SqlTest {
protected:
    void SetUp() override
    {
        qortest::SqlTest::SetUp();
        fs::remove_all(m_Folder);
        m_Folder = KilledWriter::NewFolder("qor-bookmarks-kill");
        ASSERT_FALSE(m_Folder.empty());
        m_Base = m_Folder + "/base.db";
        // Two trips to start from.
        THeld held;
        {
            std::unique_ptr<CRoutesBookmarks> store = Open();
            ASSERT_TRUE(store);
            for (int i : {0, 1}) {
                ASSERT_TRUE(Step(*store, i));
                Apply(m_BaseHeld, i);
            }
        }
        fs::copy_file(m_Folder + "/trips.db", m_Base);
    }
    void TearDown() override
    {
        m_Sdk.reset();
        qortest::SqlTest::TearDown();
    }

    std::unique_ptr<CRoutesBookmarks> Open() const
    {
        auto store = std::make_unique<CRoutesBookmarks>();
        if (store->Init(CString("trips", -1), CString(m_Folder.c_str(), -1)) != 0)
            return nullptr;
        return store;
    }
    void FromBase() const
    {
        fs::remove(m_Folder + "/trips.db-journal");
        fs::copy_file(m_Base, m_Folder + "/trips.db", fs::copy_options::overwrite_existing);
    }
    // The writer's steps, each on the store the writer opened at its first.
    KilledWriter::TStep Writer()
    {
        return [this](int i) {
            if (!m_Writing)
                m_Writing = Open();
            return m_Writing && Step(*m_Writing, i);
        };
    }
    // What a reopen reads: the trips with their waypoints' latitudes, and the waypoint rows whose
    // trip is gone (a trip added later under a reused row id would read them as its own).
    std::pair<THeld, std::string> Read() const
    {
        THeld found;
        {
            std::unique_ptr<CRoutesBookmarks> store = Open();
            if (!store)
                return {found, "the store does not open"};
            for (int t = 0; t < store->GetCount(); ++t) {
                const qor::IString* name = store->GetName(t);
                const qor::IList<qor::ILandmark>* points = store->GetWaypoints(t);
                std::vector<int>& lats = found[name ? name->ConvertToString(0, -1) : "<no name>"];
                for (int k = 0; points && k < points->GetCount(); ++k) {
                    const qorImpl::CCoordinates c(points->GetItem(k)->GetCoordinates());
                    lats.push_back(static_cast<int>(std::lround(c.GetLatitude())));
                }
            }
        }
        const std::string orphans =
            Count("SELECT COUNT(*) FROM Wpts WHERE TripId NOT IN (SELECT ROWID FROM Trips)");
        return {found, orphans == "0" ? std::string() : orphans + " waypoint rows without a trip"};
    }
    std::string Count(const char* sql) const
    {
        sqlite3* db = nullptr;
        std::string answer = "?";
        if (sqlite3_open_v2((m_Folder + "/trips.db").c_str(), &db, SQLITE_OPEN_READONLY, nullptr) == SQLITE_OK) {
            sqlite3_stmt* st = nullptr;
            if (sqlite3_prepare_v2(db, sql, -1, &st, nullptr) == SQLITE_OK && sqlite3_step(st) == SQLITE_ROW)
                answer = reinterpret_cast<const char*>(sqlite3_column_text(st, 0));
            sqlite3_finalize(st);
        }
        sqlite3_close(db);
        return answer;
    }
    static std::string Show(const THeld& held)
    {
        std::string text;
        for (const auto& h : held) {
            text += " " + h.first + ":";
            for (int lat : h.second)
                text += std::to_string(lat) + ",";
        }
        return text.empty() ? " none" : text;
    }
    // Checks a reopen against held, or held with step open applied; answers what it found
    // (sets problem when it is neither).
    THeld Verify(const THeld& held, int open, std::string& problem) const
    {
        THeld next = held;
        Apply(next, open);
        const auto [found, damage] = Read();
        if (!damage.empty())
            problem = damage;
        else if (found != held && found != next)
            problem = "committed" + Show(held) + "; read" + Show(found);
        return found;
    }

    std::unique_ptr<qortest::ScopedFakeSdk> m_Sdk = std::make_unique<qortest::ScopedFakeSdk>();
    std::string m_Base;
    THeld m_BaseHeld;
    // The writer child's store; never opened in the test's own process.
    std::unique_ptr<CRoutesBookmarks> m_Writing;
};

// Killed before each change it makes to the folder in turn, over adds and a removal of all.
TEST_F(RouteBookmarksKillTest, AWriterKilledBeforeAnyOfItsChangesLeavesWhatItCommitted)
{
    const int from = 2, to = 7; // adds 2, 3, removes all at 4, adds 5, 6
    FromBase();
    const long changes = KilledWriter::CountChanges(m_Folder, [&] {
        std::unique_ptr<CRoutesBookmarks> store = Open();
        ASSERT_TRUE(store);
        for (int i = from; i < to; ++i)
            ASSERT_TRUE(Step(*store, i));
    });
    ASSERT_GT(changes, to - from);
    int lost = 0;
    std::string first;
    for (long at = 1; at <= changes; ++at) {
        FromBase();
        KilledWriter writer(m_Folder, at, from, to, Writer());
        ASSERT_TRUE(writer.Started());
        const int done = writer.Reap();
        ASSERT_TRUE(writer.Killed()) << "change " << at << ", status " << writer.Status();
        THeld held = m_BaseHeld;
        for (int i = from; i < done; ++i)
            Apply(held, i);
        std::string problem;
        Verify(held, done, problem);
        if (!problem.empty() && lost++ == 0)
            first = "killed before change " + std::to_string(at) + " of " + std::to_string(changes) + ": " + problem;
    }
    EXPECT_EQ(lost, 0) << lost << " lost data of " << changes << " kills; first: " << first;
}

// 150 writers killed at random moments, each going on from what the last one left.
TEST_F(RouteBookmarksKillTest, AWriterKilledAtRandomMomentsLeavesWhatItCommitted)
{
    FromBase();
    // A while of up to three steps after the first, however fast this build and machine go.
    long long perStep = 0;
    {
        std::unique_ptr<CRoutesBookmarks> store = Open();
        ASSERT_TRUE(store);
        const auto t0 = std::chrono::steady_clock::now();
        for (int i = 2; i < 7; ++i)
            ASSERT_TRUE(Step(*store, i));
        perStep = std::chrono::duration_cast<std::chrono::microseconds>(std::chrono::steady_clock::now() - t0).count() / 5;
    }
    FromBase();
    const unsigned window = static_cast<unsigned>(3 * perStep) + 100;
    THeld held = m_BaseHeld;
    std::string first;
    const int lost = KilledWriter::KillAtRandom(
        m_Folder, 150, 2, window, 389, Writer(),
        [&](int next, int done) {
            for (int i = next; i < done; ++i)
                Apply(held, i);
            std::string problem;
            const THeld found = Verify(held, done, problem);
            // The next writer goes on from what the file holds.
            held = found;
            return problem;
        },
        [&] {
            FromBase();
            held = m_BaseHeld;
        },
        first);
    EXPECT_EQ(lost, 0) << lost << " lost data of 150 kills; first: " << first;
}

} // namespace RouteBookmarksKill_test
} // namespace
