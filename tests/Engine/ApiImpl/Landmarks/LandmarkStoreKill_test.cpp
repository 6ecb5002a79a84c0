// A landmark store under a writer that adds landmarks one by one in autocommit and in bulk
// updates, killed at random moments: every reopen opens, holds every landmark the writer
// committed, and the step under way either whole or not at all (no part of a bulk update).
#include "LandmarkStoreFileSupport.h"

#include "support/KilledWriter.h"

#include <chrono>
#include <set>

namespace {
namespace LandmarkStoreKill_test {

namespace fs = std::filesystem;
using qortest::KilledWriter;
using THeld = std::set<std::string>;

// Step i: every third a bulk update of kBulk landmarks, the others one landmark in autocommit.
constexpr int kBulk = 300;
bool IsBulk(int i) { return i % 3 == 2; }

void Apply(THeld& held, int i)
{
    if (!IsBulk(i)) {
        held.insert("a" + std::to_string(i));
        return;
    }
    for (int k = 0; k < kBulk; ++k)
        held.insert("b" + std::to_string(i) + "_" + std::to_string(k));
}

bool Step(CLandmarkStorage& s, int i)
{
    auto add = [&s](const std::string& name, int k) {
        qorImpl::CLandmark l;
        l.SetName(qorImpl::CString(name.c_str(), -1));
        l.SetCoordinates(qorImpl::CCoordinates(10.0 + k * 0.001, 20.0, 0.0));
        return s.AddLandmark(l, -1) == 0;
    };
    if (!IsBulk(i))
        return add("a" + std::to_string(i), 0);
    if (!s.StartBulkMode())
        return false;
    for (int k = 0; k < kBulk; ++k)
        if (!add("b" + std::to_string(i) + "_" + std::to_string(k), k)) {
            s.StopBulkMode(true);
            return false;
        }
    return s.StopBulkMode(false);
}

class LandmarkStoreKillTest : public qortest::StoreFileTest {
protected:
    void SetUp() override
    {
        qortest::StoreFileTest::SetUp();
        fs::remove_all(m_Folder);
        m_Folder = KilledWriter::NewFolder("qor-landmarks-kill");
        ASSERT_FALSE(m_Folder.empty());
        NewStore();
        for (int i : {0, 1}) {
            ASSERT_TRUE(Step(*m_Storage, i));
            Apply(m_BaseHeld, i);
        }
        m_Storage.reset();
        fs::remove(File() + "-journal");
        fs::copy_file(File(), File("base.lmk"));
    }
    void TearDown() override
    {
        m_Writing.reset();
        qortest::StoreFileTest::TearDown();
    }
    void FromBase()
    {
        fs::remove(File() + "-journal");
        fs::copy_file(File("base.lmk"), File(), fs::copy_options::overwrite_existing);
    }
    KilledWriter::TStep Writer()
    {
        return [this](int i) {
            if (!m_Writing) {
                m_Writing = std::make_unique<CLandmarkStorage>(Header());
                if (!m_Writing->Open(WFile().c_str()))
                    return false;
            }
            return Step(*m_Writing, i);
        };
    }
    // The names a reopen reads; problem set when it does not open.
    THeld Read(std::string& problem)
    {
        THeld found;
        CLandmarkStorage* s = OpenStore();
        if (!s) {
            problem = "the store does not open";
            return found;
        }
        CLandmarkStorage::TLandmarkList list;
        if (s->GetLandmarks(list, -2) != 0)
            problem = "the landmarks do not read";
        for (int k = 0; k < list.GetCount(); ++k)
            found.insert(Utf8(list.GetItem(k)->GetName()));
        if (s->GetLmkCount(-2) != list.GetCount())
            problem = "the count is not the rows'";
        m_Storage.reset();
        return found;
    }

    THeld m_BaseHeld;
    // The writer child's storage; never opened in the test's own process.
    std::unique_ptr<CLandmarkStorage> m_Writing;
};

// 60 writers killed at random moments, each going on from what the last one left.
TEST_F(LandmarkStoreKillTest, AWriterKilledAtRandomMomentsLeavesWhatItCommittedAndNoPartOfABulkUpdate)
{
    FromBase();
    long long perStep = 0;
    {
        CLandmarkStorage* s = OpenStore();
        ASSERT_TRUE(s);
        const auto t0 = std::chrono::steady_clock::now();
        for (int i = 2; i < 8; ++i)
            ASSERT_TRUE(Step(*s, i));
        perStep = std::chrono::duration_cast<std::chrono::microseconds>(std::chrono::steady_clock::now() - t0).count() / 6;
        m_Storage.reset();
    }
    FromBase();
    const unsigned window = static_cast<unsigned>(4 * perStep) + 100;
    THeld held = m_BaseHeld;
    std::string first;
    const int lost = KilledWriter::KillAtRandom(
        m_Folder, 60, 2, window, 418, Writer(),
        [&](int next, int done) {
            for (int i = next; i < done; ++i)
                Apply(held, i);
            THeld withOpen = held;
            Apply(withOpen, done);
            std::string problem;
            const THeld found = Read(problem);
            if (problem.empty() && found != held && found != withOpen)
                problem = "read " + std::to_string(found.size()) + " landmarks, committed " + std::to_string(held.size());
            held = found;
            return problem;
        },
        [&] {
            FromBase();
            held = m_BaseHeld;
        },
        first);
    EXPECT_EQ(lost, 0) << lost << " damaged stores of 60 kills; first: " << first;
}

} // namespace LandmarkStoreKill_test
} // namespace
