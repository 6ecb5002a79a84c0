// Browse sessions of the landmark storage on stores of tile level 5 and 12: numbers, settings,
// the orders and filters SQLite builds into the session table, pages and positions, failures
// with their log lines, and invalidation by the storage's writes.
#include "support/LandmarkSearchStore.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <set>
#include <sqlite3.h>
#include <string>
#include <vector>

namespace {
namespace LandmarkBrowseSession_test {

using qortest::LandmarkIds;
using List = CLandmarkStorage::TLandmarkList;
using Settings = qor::LandmarkBrowseSessionSettings;

constexpr int kDeg = 3200000;

Settings Make(int ordering, bool descending = false, int category = -2, const char16_t* filter = u"")
{
    Settings s;
    s.ordering = ordering;
    s.descending = descending;
    s.categoryId = category;
    s.nameFilter = qor::String(filter);
    return s;
}

class BrowseSession : public qortest::LandmarkSearchStoreTest, public ::testing::WithParamInterface<int> {
protected:
    void SetUp() override
    {
        LandmarkSearchStoreTest::SetUp();
        MakeStore(GetParam());
    }
    // Six landmarks: ids, names and positions (degrees north of (0, 0)) in three orders.
    void AddSix()
    {
        struct Row {
            int id;
            const char16_t* name;
            double north;
            int category;
        } rows[] = {
            {30, u"Main Street", 3, 10001}, {10, u"mainly", 5, 10002},      {20, u"Café Zoë", 1, 10001},
            {60, u"x \"quoted\" y", 6, 10001}, {50, u"O'Brien", 2, 10002}, {40, u"other 12", 4, 10001},
        };
        for (const Row& r : rows)
            ASSERT_EQ(Add(r.id, {0, int(r.north * kDeg)}, r.category, r.name), 0);
    }
    int Register(const Settings& s, std::vector<unsigned>* calls = nullptr)
    {
        return m_pStorage->RegisterBrowseSession(kStoreId, s, pz::function<void, unsigned int>([calls](unsigned n) {
                                                     if (calls)
                                                         calls->push_back(n);
                                                 }));
    }
    std::vector<int> Page(int session, unsigned start, unsigned end, int* result = nullptr)
    {
        List list;
        const int r = m_pStorage->GetBrowseSessionLandmarks(unsigned(session), start, end, list);
        if (result)
            *result = r;
        for (int i = 0; r == 0 && i < list.GetCount(); ++i)
            EXPECT_EQ(list.GetItem(i)->GetLandmarkStoreId(), kStoreId);
        return LandmarkIds(list);
    }
    std::vector<int> All(int session) { return Page(session, 0, 1000); }
    // Whether the statements of a script ran in order (SQLite traces each on its own, without
    // the blanks that lead it; other statements may come between).
    bool RanScript(const std::string& script) const
    {
        std::vector<std::string> pieces;
        size_t start = 0;
        while (start < script.size()) {
            size_t end = script.find(';', start);
            end = end == std::string::npos ? script.size() : end + 1;
            std::string piece = script.substr(start, end - start);
            piece.erase(0, piece.find_first_not_of(' '));
            if (!piece.empty())
                pieces.push_back(piece);
            start = end;
        }
        return !pieces.empty() && RanInOrder(pieces);
    }
    // Whether these texts were traced in this order (with others between).
    bool RanInOrder(const std::vector<std::string>& texts) const
    {
        size_t next = 0;
        for (const std::string& t : m_pTrace->texts())
            if (next < texts.size() && t == texts[next])
                ++next;
        return next == texts.size();
    }
    std::vector<std::string> TempTables() { return Column("SELECT name FROM sqlite_temp_master ORDER BY name"); }
};

INSTANTIATE_TEST_SUITE_P(Levels, BrowseSession, ::testing::Values(5, 12));

TEST(LandmarkBrowseFts, SqliteHasFts5) { EXPECT_EQ(sqlite3_compileoption_used("ENABLE_FTS5"), 1); }

TEST_P(BrowseSession, NumbersAreTheSmallestFree)
{
    EXPECT_EQ(Register(Make(1)), 1);
    EXPECT_EQ(Register(Make(1)), 2);
    m_pStorage->UnregisterBrowseSession(1);
    m_pStorage->UnregisterBrowseSession(77); // unknown: nothing
    EXPECT_EQ(Register(Make(1)), 1);
    EXPECT_EQ(Register(Make(1)), 3);
    // Unregistering drops the session's tables.
    for (int n : {1, 2, 3})
        m_pStorage->UnregisterBrowseSession(unsigned(n));
    EXPECT_TRUE(TempTables().empty());
}

TEST_P(BrowseSession, SettingsAreCopied)
{
    Settings s = Make(2, true, 10001, u"ma");
    s.referencePosition = qor::Coordinates(45.5, -7.25);
    const int n = Register(s);
    ASSERT_EQ(n, 1);
    s.nameFilter = qor::String(u"changed");
    const Settings got = m_pStorage->GetBrowseSessionSettings(1);
    EXPECT_TRUE(got.descending);
    EXPECT_EQ(got.ordering, 2);
    EXPECT_EQ(got.nameFilter->ConvertToString(0, -1), "ma");
    EXPECT_EQ(got.categoryId, 10001);
    EXPECT_DOUBLE_EQ(got.referencePosition->GetLatitude(), 45.5);
    EXPECT_DOUBLE_EQ(got.referencePosition->GetLongitude(), -7.25);

    const Settings none = m_pStorage->GetBrowseSessionSettings(9);
    EXPECT_FALSE(none.descending);
    EXPECT_EQ(none.ordering, 0);
    EXPECT_EQ(none.nameFilter->GetData()[0], 0);
    EXPECT_EQ(none.categoryId, -2);
    EXPECT_TRUE(none.referencePosition.isDefault());
}

TEST_P(BrowseSession, DistanceOrderNeedsAReferencePosition)
{
    AddSix();
    EXPECT_EQ(Register(Make(2)), -15);
    EXPECT_EQ(Register(Make(2, false, -2, u"ma")), -15);
    EXPECT_TRUE(TempTables().empty());
    EXPECT_EQ(m_pStorage->GetBrowseSessionLmkCount(1), 0);
    EXPECT_EQ(Register(Make(1)), 1); // nothing was kept
}

// Every order, direction, category and filter against the statements SQLite ran.
TEST_P(BrowseSession, OrdersFiltersAndTheirStatements)
{
    AddSix();
    // Distances from (0, 0): the landmark's degrees north.
    const Settings fromOrigin = [] {
        Settings s = Make(2);
        s.referencePosition = qor::Coordinates(0.0, 0.0);
        return s;
    }();
    struct Case {
        Settings settings;
        std::vector<int> ids;
        const char* statement;
    } cases[] = {
        {Make(0), {20, 30, 50, 10, 40, 60},
         "DROP TABLE IF EXISTS temp.BROWSE1; CREATE TEMP TABLE BROWSE1 as  SELECT id  FROM LMK  ORDER BY  name "},
        {Make(0, true), {60, 40, 10, 50, 30, 20}, nullptr},
        {Make(1), {10, 20, 30, 40, 50, 60}, nullptr},
        {Make(7, true), {60, 50, 40, 30, 20, 10},
         "DROP TABLE IF EXISTS temp.BROWSE1; CREATE TEMP TABLE BROWSE1 as  SELECT id  FROM LMK  ORDER BY  id  DESC "},
        {Make(1, false, 10002), {10, 50},
         "DROP TABLE IF EXISTS temp.BROWSE1; CREATE TEMP TABLE BROWSE1 as  SELECT id  FROM LMK  WHERE categ = 10002 "
         " ORDER BY  id "},
        {fromOrigin, {20, 50, 30, 40, 10, 60},
         "DROP TABLE IF EXISTS temp.BROWSE1; CREATE TEMP TABLE BROWSE1 as  SELECT id , distance FROM  ( SELECT id, "
         "qor_distance(0,0,coord) AS distance  FROM LMK  )  ORDER BY  distance "},
        // FTS5: a phrase whose last word is a prefix, either case, in the name only.
        {Make(0, false, -2, u"main"), {30, 10}, nullptr},
        {Make(1, false, -2, u"Main St"), {30}, nullptr},
        {Make(1, false, -2, u"caf"), {20}, nullptr},
        {Make(1, false, 10001, u"ma"), {30}, nullptr},
        {Make(1, false, -2, u"1"), {40}, nullptr}, // a word of the name, not the id 10
        {Make(1, false, -2, u"\"quoted"), {60}, nullptr},
        {Make(1, false, -2, u"x \"q"), {60}, nullptr},
        {Make(1, false, -2, u"O'Br"), {50}, nullptr},
        {Make(1, false, -2, u"'); DROP TABLE LMK; --"), {}, nullptr},
        {Make(1, false, -2, u"zzz"), {}, nullptr},
    };
    for (const Case& c : cases) {
        ClearTrace();
        ASSERT_EQ(Register(c.settings), 1) << c.settings.ordering;
        EXPECT_EQ(All(1), c.ids) << c.settings.ordering << " " << c.settings.nameFilter->ConvertToString(0, -1);
        EXPECT_EQ(m_pStorage->GetBrowseSessionLmkCount(1), int(c.ids.size()));
        if (c.statement) {
            EXPECT_TRUE(RanScript(c.statement)) << c.statement;
        }
        // The name table is gone once the session table is made, and the filter is bound.
        EXPECT_EQ(TempTables(), (std::vector<std::string>{"BROWSE1"}));
        for (const std::string& t : Traced("MATCH"))
            EXPECT_NE(t.find("MATCH ?"), std::string::npos) << t;
        m_pStorage->UnregisterBrowseSession(1);
    }
    EXPECT_EQ(Column("SELECT COUNT(*) FROM LMK"), (std::vector<std::string>{"6"}));
}

TEST_P(BrowseSession, FilteredDistanceOrderAndTheNameTableScript)
{
    AddSix();
    Settings s = Make(2, true, 10001, u"o");
    s.referencePosition = qor::Coordinates(0.0, 0.0);
    ASSERT_EQ(Register(s), 1);
    // "other 12", then no other 10001 name with a word beginning with "o".
    EXPECT_EQ(All(1), (std::vector<int>{40}));
    // The name table's script, then the drop and the creation of the session table on their own
    // (the match expression bound), then the name table's drop.
    EXPECT_TRUE(RanInOrder({
        "DROP TABLE IF EXISTS temp.BROWSE_FTS1;",
        "CREATE VIRTUAL TABLE temp.BROWSE_FTS1  USING FTS5(id, name);",
        "INSERT INTO temp.BROWSE_FTS1(id, name) SELECT id, name FROM LMK;",
        "DROP TABLE IF EXISTS temp.BROWSE1",
        " CREATE TEMP TABLE BROWSE1 as  SELECT id , distance FROM  ( SELECT L.id AS id, L.distance AS distance FROM  ( "
        "SELECT id, qor_distance(0,0,coord) AS distance  FROM LMK  WHERE categ = 10001  ) AS L INNER JOIN "
        "temp.BROWSE_FTS1 AS F ON L.id = F.id WHERE F.name MATCH ? )  ORDER BY  distance  DESC ",
        "; DROP TABLE IF EXISTS temp.BROWSE_FTS1",
        "SELECT COUNT(*) FROM BROWSE1",
        "SELECT * FROM LMK  INNER JOIN temp.BROWSE1 on LMK.id = temp.BROWSE1.id  WHERE temp.BROWSE1.ROWID >= ?1 and "
        "temp.BROWSE1.ROWID < ?2  ORDER BY temp.BROWSE1.ROWID;",
    }));
    m_pStorage->UnregisterBrowseSession(1);

    s = Make(2, false, -2, u"m");
    s.referencePosition = qor::Coordinates(5.0, 0.0);
    ASSERT_EQ(Register(s), 1);
    EXPECT_EQ(All(1), (std::vector<int>{10, 30})); // 0 and 2 degrees away
}

// The reference in engine units rounds half away from zero: 1.00000015625 degrees is
// 3,200,000.5 units.
TEST_P(BrowseSession, ReferenceRoundsHalfAwayFromZero)
{
    Settings s = Make(2);
    s.referencePosition = qor::Coordinates(1.00000015625, -2.50000015625);
    ASSERT_EQ(Register(s), 1);
    EXPECT_EQ(Traced("qor_distance(3200001,-8000001,coord)").size(), 1u);
}

TEST_P(BrowseSession, PagesAndPositions)
{
    ASSERT_TRUE(m_pStorage->StartBulkMode());
    for (int i = 0; i < 25; ++i) {
        qorImpl::CLandmark lm;
        lm.SetPosition({i, i});
        ASSERT_EQ(m_pStorage->AddLandmark(lm, -1), 0);
    }
    ASSERT_TRUE(m_pStorage->StopBulkMode(false));
    // Pages must follow the session table even where SQLite's order of an unordered join differs.
    ASSERT_TRUE(Exec("PRAGMA reverse_unordered_selects = 1"));
    ASSERT_EQ(Register(Make(1, true)), 1); // ids 25 down to 1
    EXPECT_EQ(m_pStorage->GetBrowseSessionLmkCount(1), 25);
    EXPECT_EQ(Page(1, 0, 10), (std::vector<int>{25, 24, 23, 22, 21, 20, 19, 18, 17, 16}));
    EXPECT_EQ(Page(1, 20, 30), (std::vector<int>{5, 4, 3, 2, 1}));
    int result = -1;
    EXPECT_TRUE(Page(1, 25, 40, &result).empty());
    EXPECT_EQ(result, 0);
    EXPECT_TRUE(Page(1, 7, 7, &result).empty());
    EXPECT_EQ(result, 0);
    EXPECT_TRUE(Page(1, 4000000000u, 0xFFFFFFFFu, &result).empty());
    EXPECT_EQ(result, 0);
    // The list is appended to.
    List list;
    ASSERT_EQ(m_pStorage->GetBrowseSessionLandmarks(1, 0, 2, list), 0);
    ASSERT_EQ(m_pStorage->GetBrowseSessionLandmarks(1, 0, 1, list), 0);
    EXPECT_EQ(LandmarkIds(list), (std::vector<int>{25, 24, 25}));

    EXPECT_EQ(m_pStorage->GetBrowseSessionLandmarkPos(1, 25), 0);
    EXPECT_TRUE(RanInOrder({"SELECT ROWID FROM temp.BROWSE1 WHERE temp.BROWSE1.id = ?1;"}));
    EXPECT_EQ(m_pStorage->GetBrowseSessionLandmarkPos(1, 1), 24);
    EXPECT_EQ(m_pStorage->GetBrowseSessionLandmarkPos(1, 99), -11);
    EXPECT_EQ(m_pStorage->GetBrowseSessionLandmarkPos(1, -1), -11);
    // Unknown sessions.
    EXPECT_EQ(m_pStorage->GetBrowseSessionLandmarkPos(2, 25), -11);
    EXPECT_TRUE(Page(2, 0, 10, &result).empty());
    EXPECT_EQ(result, -11);
    EXPECT_EQ(m_pStorage->GetBrowseSessionLmkCount(2), 0);
}

TEST_P(BrowseSession, FailuresAreLogged)
{
    AddSix();
    qortest::ScopedCaptureLog log;
    // Names the session's tables need, taken by views.
    ASSERT_TRUE(Exec("CREATE TEMP VIEW BROWSE1 AS SELECT 1"));
    EXPECT_EQ(Register(Make(1)), -1);
    EXPECT_EQ(log.Matching("<SDK><Prepare> ").size(), 1u);
    ASSERT_TRUE(Exec("DROP VIEW temp.BROWSE1; CREATE TEMP VIEW BROWSE_FTS1 AS SELECT 1"));
    EXPECT_EQ(Register(Make(1, false, -2, u"ma")), -1);
    EXPECT_EQ(log.Matching("<SDK><Prepare> ").size(), 2u);
    ASSERT_TRUE(Exec("DROP VIEW temp.BROWSE_FTS1"));
    EXPECT_TRUE(TempTables().empty());

    // A body that cannot be read stops the page; what came before stays.
    ASSERT_EQ(Register(Make(1)), 1);
    ASSERT_TRUE(Exec("UPDATE LMK SET body = x'ff' WHERE id = 30"));
    int result = 0;
    const std::vector<int> page = Page(1, 0, 6, &result);
    EXPECT_EQ(result, -1);
    ASSERT_GE(page.size(), 2u);
    EXPECT_EQ(page[0], 10);
    EXPECT_EQ(page[1], 20);
    EXPECT_EQ(log.Matching("<SDK><GetLandmarks> ").size(), 1u);
    // The session table taken away under the position statement.
    ASSERT_TRUE(Exec("DROP TABLE temp.BROWSE1"));
    EXPECT_EQ(m_pStorage->GetBrowseSessionLandmarkPos(1, 10), -1);
    EXPECT_EQ(log.Matching("<SDK><GetLandmarkPos> ").size(), 1u);
}

// Which writes make a session of one category, and one of all categories, dirty.
TEST_P(BrowseSession, WritesInvalidateTheSessionsTheyTouch)
{
    AddSix();
    for (const char16_t* name : {u"first", u"second"}) {
        qorImpl::CLandmarkCategory c;
        c.SetName(qorImpl::CString(name, -1));
        ASSERT_EQ(m_pStorage->AddCategory(c), 0);
    }
    struct Case {
        const char* write;
        bool category10001, all;
    } cases[] = {
        {"add to 10001", true, true}, {"add to 10002", false, true}, {"update", true, true},
        {"delete", true, true},       {"delete 10002", false, true}, {"delete 10001", true, true},
    };
    for (const Case& c : cases) {
        std::vector<unsigned> calls;
        ASSERT_EQ(Register(Make(1, false, 10001), &calls), 1);
        ASSERT_EQ(Register(Make(1), &calls), 2);
        const int position = m_pStorage->GetBrowseSessionLandmarkPos(1, 20);
        ASSERT_GE(position, 0);
        const int count = m_pStorage->GetBrowseSessionLmkCount(1);
        const std::string w = c.write;
        qorImpl::CLandmark lm;
        int category = 0;
        if (w == "add to 10001") {
            ASSERT_EQ(Add(-1, {1, 1}, 10001), 0);
        } else if (w == "add to 10002") {
            ASSERT_EQ(Add(-1, {1, 1}, 10002), 0);
        } else if (w == "update") {
            ASSERT_EQ(m_pStorage->GetLandmark(lm, category, 50), 0); // of 10002
            EXPECT_EQ(m_pStorage->UpdLandmark(lm) & 0xFFFFFFFFu, 0u);
        } else if (w == "delete") {
            EXPECT_EQ(m_pStorage->DelLandmark(10) & 0xFFFFFFFFu, 0u); // of 10002
        } else {
            EXPECT_EQ(m_pStorage->DelCategory(w == "delete 10001" ? 10001 : 10002, false, nullptr), 0);
        }
        std::set<unsigned> told(calls.begin(), calls.end()), expected;
        if (c.category10001)
            expected.insert(1);
        if (c.all)
            expected.insert(2);
        EXPECT_EQ(told, expected) << w;
        int result = 0;
        Page(1, 0, 1, &result);
        EXPECT_EQ(result, c.category10001 ? -13 : 0) << w;
        EXPECT_EQ(m_pStorage->GetBrowseSessionLandmarkPos(1, 20), c.category10001 ? -13 : position) << w;
        Page(2, 0, 1, &result);
        EXPECT_EQ(result, -13) << w;
        // The count of the last Prepare, dirty or not.
        EXPECT_EQ(m_pStorage->GetBrowseSessionLmkCount(1), count) << w;
        m_pStorage->UnregisterBrowseSession(1);
        m_pStorage->UnregisterBrowseSession(2);
    }
    EXPECT_TRUE(TempTables().empty());
}

// The callbacks run over a copy of the sessions in ascending number: one that unregisters its
// own session, and the next one, are both safe.
TEST_P(BrowseSession, CallbacksMayUnregisterTheirSessions)
{
    std::vector<unsigned> calls;
    auto drop = pz::function<void, unsigned int>([&](unsigned n) {
        calls.push_back(n);
        m_pStorage->UnregisterBrowseSession(n);
        m_pStorage->UnregisterBrowseSession(n + 1);
    });
    for (int i = 0; i < 3; ++i)
        ASSERT_EQ(m_pStorage->RegisterBrowseSession(kStoreId, Make(1), drop), i + 1);
    m_pStorage->MarkDirtyBrowseSessions();
    EXPECT_EQ(calls, (std::vector<unsigned>{1, 2, 3}));
    EXPECT_EQ(m_pStorage->GetBrowseSessionLmkCount(1), 0);
    EXPECT_TRUE(TempTables().empty());
}

// Re-creation empties the store on the one connection and prepares every session again; dirty
// ones stay dirty.
TEST_P(BrowseSession, RecreationPreparesSessionsAgain)
{
    AddSix();
    ASSERT_EQ(Register(Make(1, false, 10002)), 1);
    ASSERT_EQ(Register(Make(0)), 2);
    ASSERT_EQ(Add(-1, {1, 1}, 10001), 0); // session 2 dirty, 1 clean
    EXPECT_EQ(m_pStorage->Recreate(), 0);
    EXPECT_EQ(m_pStorage->GetBrowseSessionLmkCount(1), 0);
    int result = -1;
    EXPECT_TRUE(Page(1, 0, 10, &result).empty());
    EXPECT_EQ(result, 0);
    EXPECT_TRUE(Page(2, 0, 10, &result).empty());
    EXPECT_EQ(result, -13);
    ASSERT_EQ(Add(70, {2, 2}, 10002), 0);
    EXPECT_EQ(m_pStorage->GetBrowseSessionLmkCount(1), 0);
    EXPECT_TRUE(Page(1, 0, 10, &result).empty());
    EXPECT_EQ(result, -13);
}

} // namespace LandmarkBrowseSession_test
} // namespace
