// The landmark storage's operations: landmark writes with their ids, time stamps, icons, tile
// cache entries and dirty sessions; the reads over the file's rows of every kind; categories;
// the bulk and fast-query modes and the re-creation of a store.
#include "LandmarkStoreFileSupport.h"

#include "support/CaptureLog.h"
#include "support/SqlFixture.h"

#include <Platform/DateTime/MultiTimer.h>
#include <QTreeTools/QTreeDef.h>

#include <algorithm>
#include <sys/stat.h>

namespace {
namespace LandmarkStorage_test {

using qorImpl::CLandmark;
using qorImpl::CLandmarkCategory;
using qortest::Packed;

// 2015-01-01 UTC in microseconds: landmark ids count tenths of a second from it.
constexpr int64 kIdEpoch = 1420070400LL * 1000000LL;
// SetNowFunc is given a plain function that takes no argument, so the time it reports has to live
// at namespace scope.
int64 g_Now = 0;
int64 FixedNow() { return g_Now; }

// The level passed in has to be the one the store under test was made with, or the result names a
// different tile from the one the storage files the landmark under.
uint32 Tile(int level, const CLandmark& l) { return qttools::CQTOps::m_QTDefs.GetTileId(l.GetPosition(), level); }
// UpdLandmark and DelLandmark pack two answers into 64 bits: a signed result code in the low half
// and the id of the cached tile that lost the landmark in the high half.
int Code(uint64 pair) { return static_cast<int32>(static_cast<uint32>(pair)); }
uint32 High(uint64 pair) { return static_cast<uint32>(pair >> 32); }
// Builds the whole return value of a failed call: the cast to uint32 keeps the sign from spilling
// into the tile half. Failed(-11) is 4294967285, so comparing with it also checks that no tile is
// named.
uint64 Failed(int code) { return static_cast<uint32>(code); }

// Gives the tests a settable clock, browse sessions that record their invalidations, and short
// helpers for adding landmarks and naming the contents of a list. Files, shell access and the
// storage itself come from the base fixture.
class LandmarkStorageTest : public qortest::StoreFileTest {
protected:
    void TearDown() override
    {
        // The clock hook is global, so it is taken out here; a test that runs later would
        // otherwise still get the fixed time.
        pz::MultiTimer::SetNowFunc(nullptr);
        qortest::StoreFileTest::TearDown();
    }
    // The clock stands at micros since 1970 until the test ends.
    static void Clock(int64 micros)
    {
        g_Now = micros;
        pz::MultiTimer::SetNowFunc(&FixedNow);
    }
    // A browse session of the category whose invalidations land in m_Dirty.
    unsigned Session(int categoryId)
    {
        // Category -2 makes a session over the landmarks of all categories, and -1 one over those
        // without a category.
        qor::LandmarkBrowseSessionSettings settings;
        settings.ordering = 1;
        settings.categoryId = categoryId;
        const int n = m_Storage->RegisterBrowseSession(
            static_cast<unsigned>(Header().m_nId), settings,
            pz::function<void, unsigned int>([this](unsigned int s) { m_Dirty.push_back(s); }));
        EXPECT_GT(n, 0);
        return static_cast<unsigned>(n);
    }
    // Stays true once the session has been reported, because nothing empties m_Dirty. A check that
    // a session is untouched therefore has to stand before the write that dirties it.
    bool Dirty(unsigned session) const { return std::count(m_Dirty.begin(), m_Dirty.end(), session) > 0; }
    // Returns the id that AddLandmark wrote into the landmark. A failed add is reported with the
    // name but does not stop the test, so the caller then goes on with whatever id the landmark
    // has.
    int Add(const char* name, double lat, double lon, int categ = -1)
    {
        CLandmark l = Landmark(name, lat, lon);
        EXPECT_EQ(m_Storage->AddLandmark(l, categ), 0) << name;
        return l.m_nLandmarkId;
    }
    static std::string Names(const CLandmarkStorage::TLandmarkList& list)
    {
        std::string names;
        for (int i = 0; i < list.GetCount(); ++i)
            names += (i ? "," : "") + Utf8(list.GetItem(i)->GetName());
        return names;
    }

    // Session numbers in the order their callbacks ran, repeats included.
    std::vector<unsigned> m_Dirty;
};

// ---------------------------------------------------------------------------------------------
// Adding

TEST_F(LandmarkStorageTest, AddingAnIdTheStoreHoldsMovesOnlyItsCategoryAndTimeStamp)
{
    CLandmarkStorage& s = NewStore();
    CLandmark l = Landmark("first", 10.0, 20.0);
    ASSERT_EQ(s.AddLandmark(l, 10001), 0);
    // These are the columns the second add must leave alone. The body is a blob, so it is compared
    // as hex.
    const std::string before = Value("SELECT name, desc, coord, icon, tile, hex(body) FROM LMK");
    // The test keeps its own pointer to the seeded tile, so that it can later tell a changed tile
    // from a replaced one.
    pz::shared_ptr<TStorageTile> tile = CLandmarkStorageProbe::Seed(s, Tile(5, l), {l.m_nLandmarkId});
    // Registered after the first add, so that its invalidations cannot be mistaken for those of
    // the move.
    const unsigned moved = Session(10002), other = Session(10003);

    // Name and position both differ from the stored row, so either of them leaking into the file
    // would show in the comparison with the earlier values.
    CLandmark again = Landmark("renamed", -30.0, 40.0);
    again.m_nLandmarkId = l.m_nLandmarkId;
    again.SetTimeStamp(qorImpl::CTime(pz::Time(2024, 1, 2, 3, 4, 5, 0)));
    EXPECT_EQ(s.AddLandmark(again, 10002), 0);
    EXPECT_EQ(Value("SELECT name, desc, coord, icon, tile, hex(body) FROM LMK"), before);
    EXPECT_EQ(Value("SELECT categ, upd FROM LMK"),
              "10002|" + std::to_string(pz::Time(2024, 1, 2, 3, 4, 5, 0).GetTime()));
    // The count of all landmarks is kept in memory; a move that was counted as an insert would
    // make it 2.
    EXPECT_EQ(s.GetLmkCount(-2), 1);
    EXPECT_TRUE(Dirty(moved));
    EXPECT_FALSE(Dirty(other));
    // The cache's own copy of the entry moved; the held tile is as it was.
    const pz::shared_ptr<TStorageTile> cached = s.FindCachedTile(Tile(5, l));
    ASSERT_TRUE(cached);
    EXPECT_EQ(cached->m_Landmarks[0].m_nCategory, 10002);
    EXPECT_EQ(tile->m_Landmarks[0].m_nCategory, 0);
}

TEST_F(LandmarkStorageTest, NewIdsAreTenthsOfASecondSince2015OrTheRowIdWhenTheyCannotBe)
{
    CLandmarkStorage& s = NewStore();
    // A tenth of a second is 100000 microseconds. The extra 42 are lost in the id, which is
    // 1234567, but have to survive in the upd column, which holds the full time.
    const int64 at = kIdEpoch + 1234567LL * 100000 + 42; // tenth 1234567
    Clock(at);
    EXPECT_EQ(Add("a", 1.0, 1.0), 1234567);
    // Id 1234567 is taken by the first landmark, so SQLite picks the row id: the largest one in
    // the table plus one.
    EXPECT_EQ(Add("b", 1.0, 1.0), 1234568) << "the same tenth: the row id";
    EXPECT_EQ(Value("SELECT upd FROM LMK WHERE id = 1234568"), std::to_string(at));

    // The clock's -1 (2028-08-11) stands for no landmark: the row id is taken instead.
    Clock(kIdEpoch + 4294967295LL * 100000);
    // 4294967295 tenths fill all 32 bits, which read as a signed number are -1.
    EXPECT_EQ(CLandmarkStorage::TimeId(g_Now), -1);
    EXPECT_EQ(Add("c", 1.0, 1.0), 1234569);
    EXPECT_EQ(Value("SELECT count(*) FROM LMK WHERE id = -1"), "0");
    // Past the wrap ids are negative again.
    EXPECT_EQ(CLandmarkStorage::TimeId(kIdEpoch + 4294967296LL * 100000 + 100000), 1);
    // 3000000000 is above 2147483647, so as a signed id it becomes 3000000000 - 4294967296 =
    // -1294967296.
    EXPECT_EQ(CLandmarkStorage::TimeId(kIdEpoch + 3000000000LL * 100000), static_cast<int32>(3000000000u));
    EXPECT_EQ(s.GetLmkCount(-2), 3);

    // A refused id: the time id falls back to the row id, a landmark's own id fails.
    ASSERT_EQ(Shell("CREATE TRIGGER taken BEFORE INSERT ON LMK WHEN NEW.id = 77 BEGIN SELECT RAISE(ABORT, 'taken'); "
                    "END;"),
              "");
    // Tenth 77 gives the time id 77, the one the trigger refuses.
    Clock(kIdEpoch + 77LL * 100000);
    // The largest id so far is 1234569, from the third add, so the fallback gives 1234570.
    EXPECT_EQ(Add("timed", 1.0, 1.0), 1234570);
    CLandmark own = Landmark("own", 1.0, 1.0);
    own.m_nLandmarkId = 77;
    // An id the landmark brings along is its identity, so no other may be put in its place; the
    // add fails and the count stays at the four landmarks stored above.
    EXPECT_EQ(s.AddLandmark(own, -1), -1);
    EXPECT_EQ(s.GetLmkCount(-2), 4);
}

// A row id past the signed 32-bit ids fails the add; nothing is stored, no id is cut.
TEST_F(LandmarkStorageTest, ARowIdBeyondTheIdRangeStoresNothing)
{
    // Both passes expect the same outcome. The second one uses a file name of its own, so it does
    // not start from the rows of the first.
    for (bool bulk : {false, true}) {
        SCOPED_TRACE(bulk ? "bulk" : "autocommit");
        CLandmarkStorage& s = NewStore(5, bulk ? "bulk.lmk" : "auto.lmk");
        CLandmark top = Landmark("top", 1.0, 1.0);
        // The largest signed 32-bit value. The next row id would be 2147483648, which cut to 32
        // bits would turn into -2147483648.
        top.m_nLandmarkId = 2147483647;
        ASSERT_EQ(s.AddLandmark(top, -1), 0);
        Clock(kIdEpoch + 2147483647LL * 100000); // the time id collides with it
        if (bulk) {
            ASSERT_TRUE(s.StartBulkMode());
        }
        CLandmark l = Landmark("next", 1.0, 1.0);
        EXPECT_EQ(s.AddLandmark(l, -1), -1);
        // The caller's landmark must not carry an id that no row has.
        EXPECT_EQ(l.m_nLandmarkId, -1);
        EXPECT_EQ(s.GetLmkCount(-2), 1);
        if (bulk) {
            // The failed add must not spoil the bulk transaction: it still commits, and the row
            // stored before it is there afterwards.
            EXPECT_TRUE(s.StopBulkMode(false));
        }
        EXPECT_EQ(Rows("SELECT id FROM LMK", bulk ? "bulk.lmk" : "auto.lmk"), (std::vector<std::string>{"2147483647"}));
    }
}

TEST_F(LandmarkStorageTest, AnInsertCountsStampsTellsTheCategorysSessionsAndFillsACachedTile)
{
    CLandmarkStorage& s = NewStore();
    CLandmark l = Landmark("new", 48.0, 11.0);
    // The tile is cached but empty, so an entry found in it later can only come from the add.
    pz::shared_ptr<TStorageTile> held = CLandmarkStorageProbe::Seed(s, Tile(5, l), {});
    // A second cached tile serves as the control: the add must not touch a tile the landmark does
    // not lie in.
    CLandmarkStorageProbe::Seed(s, Tile(5, l) + 1, {});
    const unsigned mine = Session(10001), all = Session(-2), other = Session(10002);
    // 5000 tenths after the id epoch, so the new id is 5000 and the stamp is this exact time.
    const int64 at = kIdEpoch + 5000LL * 100000;
    Clock(at);
    ASSERT_EQ(s.AddLandmark(l, 10001), 0);
    EXPECT_EQ(l.m_nLandmarkId, 5000);
    // The landmark had no stamp, so the add writes the one it stored back into the caller's
    // object.
    EXPECT_EQ(l.GetTimeStamp().GetTime().GetTime(), at);
    EXPECT_EQ(s.GetLmkCount(-2), 1);
    EXPECT_TRUE(Dirty(mine));
    EXPECT_TRUE(Dirty(all));
    EXPECT_FALSE(Dirty(other));
    // Fetched again after the add, because the map now holds a new tile in place of the one seeded
    // above.
    const pz::shared_ptr<TStorageTile> cached = s.FindCachedTile(Tile(5, l));
    ASSERT_EQ(cached->m_Landmarks.size(), 1u);
    const TLmkBaseData& e = cached->m_Landmarks[0];
    EXPECT_EQ(e.m_nId, 5000);
    EXPECT_EQ(e.m_nCategory, 10001);
    EXPECT_EQ(e.m_Position, l.GetPosition());
    EXPECT_EQ(std::u16string(e.m_Name.GetPtr()), u"new");
    EXPECT_TRUE(held->m_Landmarks.empty()) << "a tile the map holds is not changed under it";
    EXPECT_TRUE(s.FindCachedTile(Tile(5, l) + 1)->m_Landmarks.empty());
}

TEST_F(LandmarkStorageTest, NamesAndDescriptionsAreStoredAsTheirUtf8)
{
    CLandmarkStorage& s = NewStore();
    const std::string room(256, 'y'), beyond(300, 'x');
    // The order of the cases matters, as they all go through the same storage one after another:
    // short texts, then long ones, then short ones again. The emoji literal is split before the b,
    // because b is a hex digit and would be read as part of the escape.
    const struct {
        std::string name, desc;
    } cases[] = {
        {"plain", ""},
        {"Caf\xC3\xA9 Zo\xC3\xAB", "\xC3\xA9t\xC3\xA9"},
        {"a\xF0\x9F\x98\x80" "b", "tab\tand\nline"},
        {room, beyond},
        {beyond + "\xC3\xA9", room + "\xC3\xA9"},
        // Shorter than the texts before: nothing of theirs is left behind.
        {"short", "x"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name.substr(0, 12));
        CLandmark l = Landmark(c.name.c_str(), 48.0, 11.0);
        l.SetDescription(qorImpl::CString(c.desc.c_str(), -1));
        ASSERT_EQ(s.AddLandmark(l, -1), 0);
        const std::string id = std::to_string(l.m_nLandmarkId);
        EXPECT_EQ(Value("SELECT name FROM LMK WHERE id = " + id), c.name);
        EXPECT_EQ(Value("SELECT desc FROM LMK WHERE id = " + id), c.desc);
        // An empty description has to be stored as an empty text; typeof tells that apart from
        // NULL, for which it would return "null".
        EXPECT_EQ(Value("SELECT typeof(desc) FROM LMK WHERE id = " + id), "text");
    }
}

TEST_F(LandmarkStorageTest, IconsAreStoredByTheirIdOr6008AndABodyThatCannotBeWrittenStoresNothing)
{
    CLandmarkStorage& s = NewStore();
    CLandmark plain = Landmark("plain", 1.0, 1.0);
    ASSERT_EQ(s.AddLandmark(plain, -1), 0);
    CLandmark known = Landmark("known", 1.0, 1.0);
    known.SetIcon(icon::IconImpl(5));
    ASSERT_EQ(s.AddLandmark(known, -1), 0);
    // The landmark without an icon gets 6008 in its row, and the one with an icon gets that icon's
    // id.
    EXPECT_EQ(Rows("SELECT name, icon FROM LMK ORDER BY name"), (std::vector<std::string>{"known|5", "plain|6008"}));

    CLandmark crowded = Landmark("crowded", 1.0, 1.0);
    // With 256 entrances the body can no longer be written.
    for (int i = 0; i < 256; ++i)
        crowded.GetEntrancesAccess()->AddEntranceLocation(qor::EEntranceLocationType(1),
                                                          qorImpl::CCoordinates(0.0, 0.0, 0.0));
    // Started after the landmark is complete, so the trace covers the add alone.
    qortest::ScopedSqlTrace trace;
    EXPECT_EQ(s.AddLandmark(crowded, -1), -1);
    // The body has to be built before the first statement runs; an empty trace proves that there
    // is nothing to roll back. The call to front() is evaluated only when the check fails, when
    // the list has at least one text.
    EXPECT_TRUE(trace.texts().empty()) << trace.texts().front();
    EXPECT_EQ(crowded.m_nLandmarkId, -1);
    EXPECT_EQ(s.GetLmkCount(-2), 2);
    EXPECT_EQ(Value("SELECT count(*) FROM LMK"), "2");
}

TEST_F(LandmarkStorageTest, InBulkModeEveryNewLandmarkTakesTheRowIdAndEmptiesTheCache)
{
    CLandmarkStorage& s = NewStore();
    // The clock stands still for the whole test, so the ids that grow below cannot come from it.
    Clock(kIdEpoch + 900000LL * 100000);
    EXPECT_EQ(Add("timed", 1.0, 1.0), 900000);
    ASSERT_TRUE(s.StartBulkMode());
    for (int i = 1; i <= 3; ++i) {
        // Seeded again on each pass, so that every add has something to clear. The key 77 is not
        // computed from the landmark: a bulk add drops the whole cache, not just the tile it
        // writes to.
        CLandmarkStorageProbe::Seed(s, 77, {});
        EXPECT_EQ(Add("bulk", 1.0, 1.0), 900000 + i);
        EXPECT_TRUE(s.GetTileCache().empty());
    }
    EXPECT_TRUE(s.StopBulkMode(false));
    EXPECT_EQ(Value("SELECT count(*) FROM LMK"), "4");
}

// ---------------------------------------------------------------------------------------------
// Reading

class StoredRows : public LandmarkStorageTest {
protected:
    // A store of rows written by the shell: bodies of each leading pair, a cut one, an area kind
    // no area has, an icon with and one without an icon, and one without.
    void SetUp() override
    {
        LandmarkStorageTest::SetUp();
        NewStore();
        CLandmark full = Landmark("", 0.0, 0.0);
        full.GetExtraInfo().AddItem(-1)->Assign(u"kept", -1);
        // The body of a real landmark, as hex. Row 1 stores it whole; row 4 stores its first 12
        // digits, which are 6 bytes, and so cannot be read to the end.
        const std::string body = BodyHex(full);
        const std::string rect = "80BCBA1CC0C2DA0600000000C0F58C1C4047F90600000000";
        const std::string tail = std::string(38, '0') + "00000000";
        // The storage is closed while the shell writes. It keeps its count of landmarks in memory,
        // so it has to open the file afterwards to know of these five rows.
        m_Storage.reset();
        ASSERT_EQ(Shell("INSERT INTO LMK VALUES(1, 0, 'pair 2 1', 'd1', " + std::to_string(Packed(-1, 1)) +
                        ", 5, 10001, 7, X'" + body +
                        "');"
                        "INSERT INTO LMK VALUES(2, 0, 'pair 0 1', NULL, 0, -1, 10001, 7, X'0001" + rect + tail +
                        "');"
                        "INSERT INTO LMK VALUES(3, 0, 'pair 1 1', 'd3', 0, 1234, 10002, 7, X'0101A0EFC03B02" + rect +
                        tail +
                        "');"
                        "INSERT INTO LMK VALUES(4, 0, 'cut', 'd4', 0, -1, 10003, 7, X'" + body.substr(0, 12) +
                        "');"
                        "INSERT INTO LMK VALUES(5, 0, 'odd area', 'd5', 0, -1, 10004, 7, X'0101A0EFC03B09" + tail +
                        "');"),
                  "");
        ASSERT_TRUE(OpenStore());
    }
};

TEST_F(StoredRows, ALandmarkReadsItsColumnsBodyAndIconWithoutAStoreId)
{
    CLandmark l;
    int categ = 0;
    ASSERT_EQ(m_Storage->GetLandmark(l, categ, 1), 0);
    EXPECT_EQ(categ, 10001);
    EXPECT_EQ(Utf8(l.GetName()), "pair 2 1");
    EXPECT_EQ(Utf8(l.GetDescription()), "d1");
    // The shell stored the position as one packed number; the negative half has to come back with
    // its sign.
    EXPECT_EQ(l.GetPosition(), pz::Vec2<int>(-1, 1));
    EXPECT_EQ(l.GetTimeStamp().GetTime().GetTime(), 7);
    EXPECT_EQ(l.GetIcon().GetUid(), 5);
    ASSERT_EQ(l.GetExtraInfo().GetCount(), 1);
    EXPECT_EQ(Utf8(*l.GetExtraInfo().GetItem(0)), "kept");
    // A read by id leaves the store id unset, unlike the list reads, which stamp it.
    EXPECT_EQ(l.m_nLandmarkStoreId, -1);

    // Rows 2 and 3 are readable: a NULL description does no harm, and an icon id that no icon has
    // is kept as an extra info text. Row 4 exists but its body fails, giving -1, while id 6 is not
    // in the file, giving -11.
    const struct {
        int id;
        int result;
        std::vector<std::string> extra;
    } cases[] = {
        {2, 0, {}},
        {3, 0, {"__invalid_icon_id:1234"}},
        {4, -1, {}}, // the cut body
        {6, -11, {}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.id);
        CLandmark r;
        EXPECT_EQ(m_Storage->GetLandmark(r, categ, c.id), c.result);
        if (c.result != 0)
            continue;
        // Two values are accepted for a landmark without an icon.
        const uint32 uid = static_cast<uint32>(r.GetIcon().GetUid());
        EXPECT_TRUE(uid == 0 || uid == icon::kNoIconUid) << "no icon: " << uid;
        std::vector<std::string> extra;
        for (int i = 0; i < r.GetExtraInfo().GetCount(); ++i)
            extra.push_back(Utf8(*r.GetExtraInfo().GetItem(i)));
        EXPECT_EQ(extra, c.extra);
    }
    // The unknown area kind reads as the body reader reads it over a reset landmark.
    CLandmark odd, direct;
    pz::BinMem mem;
    const std::string hex = "0101A0EFC03B09" + std::string(38, '0') + "00000000";
    for (size_t i = 0; i < hex.size(); i += 2) {
        const unsigned char b = static_cast<unsigned char>(std::stoi(hex.substr(i, 2), nullptr, 16));
        mem.Write(&b, 1);
    }
    // Writing leaves the position at the end, so the reader has to be put back to the first byte.
    mem.SeekStart();
    // The test does not fix whether this body is readable. It asks that the storage and the body
    // reader agree on it.
    EXPECT_EQ(m_Storage->GetLandmark(odd, categ, 5) == 0, direct.ReadBody(mem));
}

TEST_F(StoredRows, ListReadsAppendInRowOrderAndStopAtABodyThatCannotBeRead)
{
    CLandmarkStorage& s = *m_Storage;
    CLandmarkStorage::TLandmarkList list;
    // An item placed in the list beforehand shows that a read adds to the list and does not
    // replace it.
    list.AddItem(-1)->SetName(qorImpl::CString("already", -1));
    EXPECT_EQ(s.GetLandmarks(list, 10001), 0);
    EXPECT_EQ(Names(list), "already,pair 2 1,pair 0 1");
    EXPECT_EQ(list.GetItem(1)->GetLandmarkStoreId(), Header().m_nId);

    qortest::ScopedCaptureLog log;
    list.RemoveAll();
    // Reading all categories runs through rows 1, 2 and 3 and fails at row 4, whose body is cut.
    EXPECT_EQ(s.GetLandmarks(list, -2), -1);
    // The three names and two commas make 26 characters. Comparing just that prefix leaves open
    // whether the landmark that failed is still in the list.
    EXPECT_EQ(Names(list).substr(0, 26), "pair 2 1,pair 0 1,pair 1 1") << "what was read stays";
    ASSERT_EQ(log.Matching("<SDK><GetLandmarks> ").size(), 1u);

    // The visitor sees one landmark at a time, stamped with the store id it is given.
    std::vector<std::string> seen;
    // The store id passed in is 134266607 in decimal, the number expected after each name.
    EXPECT_EQ(s.GetLandmarks(10001, 0x0800BEEFu,
                             [&](CLandmark& l) {
                                 seen.push_back(Utf8(l.GetName()) + "@" + std::to_string(l.m_nLandmarkStoreId));
                                 return true;
                             }),
              0);
    EXPECT_EQ(seen, (std::vector<std::string>{"pair 2 1@134266607", "pair 0 1@134266607"}));
    int visits = 0;
    // The visitor returns true for the first landmark and false for the second. Stopping early
    // gives -1, the same result as a read error, so a caller that needs to tell them apart has to
    // remember that it stopped.
    EXPECT_EQ(s.GetLandmarks(-2, 1u, [&](CLandmark&) { return ++visits < 2; }), -1) << "stopped";
    EXPECT_EQ(visits, 2);
    EXPECT_EQ(s.GetLandmarks(10003, 1u, [&](CLandmark&) { return true; }), -1) << "the cut body";
}

TEST_F(StoredRows, CountsOfAllComeFromMemoryAndNamesMatchExactly)
{
    CLandmarkStorage& s = *m_Storage;
    EXPECT_EQ(s.GetLmkCount(-2), 5);
    EXPECT_EQ(s.GetLmkCount(10001), 2);
    // The row is deleted behind the storage's back. The count of all landmarks still says 5, while
    // the count of one category asks the file and drops from 2 to 1.
    EXPECT_EQ(Shell("DELETE FROM LMK WHERE id = 1;"), "");
    EXPECT_EQ(s.GetLmkCount(-2), 5) << "kept in memory";
    EXPECT_EQ(s.GetLmkCount(10001), 1);
    // The result is the id of the landmark with that name, or -1 if there is none. Case, a missing
    // ending and a trailing space each prevent a match.
    EXPECT_EQ(s.ExistName(u"pair 0 1"), 2);
    EXPECT_EQ(s.ExistName(u"Pair 0 1"), -1);
    EXPECT_EQ(s.ExistName(u"pair 0"), -1);
    EXPECT_EQ(s.ExistName(u"pair 0 1 "), -1);
    EXPECT_TRUE(s.ExistLandmark(3));
    EXPECT_FALSE(s.ExistLandmark(1));
}

// ---------------------------------------------------------------------------------------------
// Updating and deleting

TEST_F(LandmarkStorageTest, UpdatesRewriteTheRowTellEverySessionAndMoveTheCachedEntry)
{
    // Made at level 12, so the tiles below are computed at that level as well.
    CLandmarkStorage& s = NewStore(12);
    // All three share one position and so one tile, which lets each update take its own path:
    // stay, move to a cached tile, move to an uncached one.
    CLandmark a = Landmark("a", 10.0, 10.0), b = Landmark("b", 10.0, 10.0), c = Landmark("c", 10.0, 10.0);
    for (CLandmark* l : {&a, &b, &c})
        ASSERT_EQ(s.AddLandmark(*l, 10001), 0);
    const uint32 home = Tile(12, a);
    CLandmark far = Landmark("far", -20.0, -20.0);
    const uint32 away = Tile(12, far);
    CLandmarkStorageProbe::Seed(s, home, {a.m_nLandmarkId, b.m_nLandmarkId, c.m_nLandmarkId});
    CLandmarkStorageProbe::Seed(s, away, {});
    // None of the landmarks is in this category, so an invalidation here shows that an update
    // tells sessions regardless of their category.
    const unsigned other = Session(10002);

    CLandmark unknown = Landmark("u", 1.0, 1.0);
    unknown.m_nLandmarkId = 424242;
    // An unknown id fails before any session is told, which is why the session is still untouched
    // on the next line.
    EXPECT_EQ(s.UpdLandmark(unknown), Failed(-11));
    EXPECT_FALSE(Dirty(other));

    a.SetName(qorImpl::CString("a2", -1));
    // The whole value is 0: success in the low half, and no tile named in the high half because
    // the entry did not leave its tile.
    EXPECT_EQ(s.UpdLandmark(a), 0u) << "same tile";
    EXPECT_TRUE(Dirty(other));
    EXPECT_EQ(std::u16string(s.FindCachedTile(home)->m_Landmarks[0].m_Name.GetPtr()), u"a2");

    b.SetCoordinates(qorImpl::CCoordinates(-20.0, -20.0, 0.0));
    // The high half names the tile that lost the landmark, not the one that received it.
    const uint64 moved = s.UpdLandmark(b);
    EXPECT_EQ(Code(moved), 0);
    EXPECT_EQ(High(moved), home);
    EXPECT_EQ(s.FindCachedTile(home)->m_Landmarks.size(), 2u);
    ASSERT_EQ(s.FindCachedTile(away)->m_Landmarks.size(), 1u);
    EXPECT_EQ(s.FindCachedTile(away)->m_Landmarks[0].m_nId, b.m_nLandmarkId);
    EXPECT_EQ(s.FindCachedTile(away)->m_Landmarks[0].m_Position, b.GetPosition());

    c.SetCoordinates(qorImpl::CCoordinates(30.0, 30.0, 0.0)); // a tile not cached
    // There is no cached tile to put the entry in, so it just leaves the old one; the home tile
    // goes from two entries to one.
    EXPECT_EQ(High(s.UpdLandmark(c)), home);
    EXPECT_EQ(s.FindCachedTile(home)->m_Landmarks.size(), 1u);
    // The update keeps the category, and the tile column follows the new position. SQLite returns
    // that column as a signed number, hence the cast of the expected id.
    EXPECT_EQ(Value("SELECT name, categ, tile FROM LMK WHERE id = " + std::to_string(c.m_nLandmarkId), "store.lmk"),
              "c|10001|" + std::to_string(static_cast<int32>(Tile(12, c))));
    EXPECT_EQ(Value("SELECT name FROM LMK WHERE id = " + std::to_string(a.m_nLandmarkId)), "a2");
}

TEST_F(LandmarkStorageTest, DeletionsCountTellEverySessionAndNameTheTileThatHeldTheLandmark)
{
    CLandmarkStorage& s = NewStore();
    CLandmark a = Landmark("a", 10.0, 10.0);
    ASSERT_EQ(s.AddLandmark(a, -1), 0);
    const int other = Add("other", 1.0, 1.0);
    pz::shared_ptr<TStorageTile> held = CLandmarkStorageProbe::Seed(s, Tile(5, a), {a.m_nLandmarkId});
    // No landmark is in this category, so being told means that a deletion reaches sessions of
    // other categories too.
    const unsigned session = Session(10009);
    // Deleting an unknown id changes neither the count nor the sessions.
    EXPECT_EQ(s.DelLandmark(31337), Failed(-11));
    EXPECT_EQ(s.GetLmkCount(-2), 2);
    EXPECT_FALSE(Dirty(session));
    const uint64 gone = s.DelLandmark(static_cast<unsigned>(a.m_nLandmarkId));
    EXPECT_EQ(Code(gone), 0);
    // The tile id comes from the cache entry that was removed; a landmark in no cached tile gives
    // 0, as at the end of this test.
    EXPECT_EQ(High(gone), Tile(5, a));
    EXPECT_EQ(s.GetLmkCount(-2), 1);
    EXPECT_TRUE(Dirty(session));
    EXPECT_TRUE(s.FindCachedTile(Tile(5, a))->m_Landmarks.empty());
    EXPECT_EQ(held->m_Landmarks.size(), 1u) << "the held tile keeps its entry";
    EXPECT_EQ(s.DelLandmark(static_cast<unsigned>(other)), 0u) << "no cached tile held it";
}

// ---------------------------------------------------------------------------------------------
// Categories

TEST_F(LandmarkStorageTest, CategoriesTakeRowIdsAbove10000AndUniqueNames)
{
    CLandmarkStorage& s = NewStore();
    CLandmarkCategory home = Category("Home"), work = Category("Work"), twin = Category("Home");
    ASSERT_EQ(s.AddCategory(home), 0);
    ASSERT_EQ(s.AddCategory(work), 0);
    // A category's id is its row id plus 10000: rows 1 and 2 become 10001 and 10002.
    EXPECT_EQ(home.m_nId, 10001);
    EXPECT_EQ(work.m_nId, 10002);
    EXPECT_EQ(work.GetLandmarkStoreId(), Header().m_nId);
    // Adding a name that exists has a code of its own, -5; renaming to one, further down, gives
    // the general -1.
    EXPECT_EQ(s.AddCategory(twin), -5);
    EXPECT_EQ(s.GetCategoryCount(), 2);

    CLandmarkCategory read;
    // 9999 is too low to be a category id and gives -15. 10000 passes that check but stands for
    // row 0, which does not exist, so it gives -11. Negative ids do not count as too low and end
    // in -11 as well. The last case succeeds and leaves category 10002 renamed.
    const struct {
        int id;
        int get, upd;
    } cases[] = {{9999, -15, -15}, {10000, -11, -11}, {-1, -11, -11}, {INT32_MIN, -11, -11}, {10002, 0, 0}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.id);
        EXPECT_EQ(s.GetCategory(read, c.id), c.get);
        CLandmarkCategory renamed = Category("Office");
        renamed.m_nId = c.id;
        EXPECT_EQ(s.UpdCategory(renamed), c.upd);
    }
    EXPECT_EQ(s.GetCategory(read, 10002), 0);
    EXPECT_EQ(Utf8(read.GetName()), "Office");
    EXPECT_EQ(read.GetLandmarkStoreId(), Header().m_nId);
    CLandmarkCategory taken = Category("Home");
    taken.m_nId = 10002;
    EXPECT_EQ(s.UpdCategory(taken), -1) << "a name another category has";
    EXPECT_TRUE(s.ExistCategory(10001));
    EXPECT_FALSE(s.ExistCategory(10003));
    CLandmarkStorage::TCategoryList list;
    EXPECT_EQ(s.GetCategories(list), 0);
    ASSERT_EQ(list.GetCount(), 2);
    EXPECT_EQ(list.GetItem(1)->GetId(), 10002);
}

TEST_F(LandmarkStorageTest, DeletingACategoryMovesOrDeletesItsLandmarksInOneTransaction)
{
    CLandmarkStorage& s = NewStore();
    CLandmarkCategory a = Category("A"), b = Category("B");
    ASSERT_EQ(s.AddCategory(a), 0);
    ASSERT_EQ(s.AddCategory(b), 0);
    const int a1 = Add("a1", 1.0, 1.0, a.m_nId), a2 = Add("a2", 1.0, 1.0, a.m_nId);
    Add("b1", 1.0, 1.0, b.m_nId);
    Add("none", 1.0, 1.0, -1);
    const unsigned none = Session(-1), ofA = Session(a.m_nId), ofB = Session(b.m_nId);
    // Some cached tile, so that the check for an empty cache further down has something to prove.
    CLandmarkStorageProbe::Seed(s, 9, {});

    std::vector<int> removed;
    // With false the landmarks stay and lose their category. Their ids are still reported in the
    // list, in the order they were added.
    EXPECT_EQ(s.DelCategory(static_cast<unsigned>(a.m_nId), false, &removed), 0);
    EXPECT_EQ(removed, (std::vector<int>{a1, a2}));
    EXPECT_EQ(Rows("SELECT name FROM LMK WHERE categ = -1 ORDER BY name"),
              (std::vector<std::string>{"a1", "a2", "none"}));
    EXPECT_TRUE(Dirty(none) && Dirty(ofA));
    EXPECT_FALSE(Dirty(ofB));
    EXPECT_TRUE(s.GetTileCache().empty());
    EXPECT_EQ(s.GetCategoryCount(), 1);
    // Two landmarks moved and none was deleted, so all four are still counted.
    EXPECT_EQ(s.GetLmkCount(-2), 4);

    // Here the landmarks without a category are deleted: the one added as such and the two moved
    // above. That leaves b1, and the null list shows that the ids need not be collected.
    EXPECT_EQ(s.DelCategory(static_cast<unsigned>(-1), true, nullptr), 0) << "the landmarks of no category";
    EXPECT_EQ(Value("SELECT count(*) FROM CTG"), "1") << "-1 leaves the categories";
    EXPECT_EQ(s.GetLmkCount(-2), 1);
    EXPECT_EQ(s.DelCategory(10077, true, nullptr), -11);
    EXPECT_EQ(s.DelCategory(0x80000005u, true, nullptr), -11) << "row ids wrap as 32-bit values";

    // A failure after the category row is gone rolls it back.
    ASSERT_EQ(Shell("CREATE TRIGGER refuse BEFORE DELETE ON LMK BEGIN SELECT RAISE(ABORT, 'refused'); END;"), "");
    // The category still has b1, so deleting that landmark fires the trigger. The rollback has to
    // bring back the category row, and the counts in memory must not have changed either.
    EXPECT_EQ(s.DelCategory(static_cast<unsigned>(b.m_nId), true, nullptr), -1);
    EXPECT_EQ(Value("SELECT name FROM CTG"), "B");
    EXPECT_EQ(s.GetCategoryCount(), 1);
    EXPECT_EQ(s.GetLmkCount(-2), 1);

    // In bulk mode an unknown category leaves the bulk transaction open.
    ASSERT_TRUE(s.StartBulkMode());
    EXPECT_EQ(s.DelCategory(10077, false, nullptr), -11);
    // Inside asks through the storage's own connection. The 0 is the mark set when the bulk update
    // began, so seeing it means that transaction is still open.
    EXPECT_EQ(Inside(s, "SELECT valid FROM HEAD"), "0");
    EXPECT_TRUE(s.StopBulkMode(false));
    EXPECT_EQ(Value("SELECT valid FROM HEAD"), "1");
}

// ---------------------------------------------------------------------------------------------
// Modes

TEST_F(LandmarkStorageTest, ABulkUpdateMarksTheFileInsideItsTransactionAndKeepsTheSafeJournal)
{
    CLandmarkStorage& s = NewStore();
    Add("before", 1.0, 1.0);
    // The two modes exclude each other at the start of a bulk update: with fast-query mode on, it
    // is refused.
    s.SetFastQueryMode(true);
    EXPECT_FALSE(s.StartBulkMode()) << "fast-query mode is on";
    s.SetFastQueryMode(false);
    {
        qortest::ScopedSqlTrace trace;
        // Without a bulk update there is nothing to commit or to cancel; both calls return false
        // and send no SQL.
        EXPECT_FALSE(s.StopBulkMode(false));
        EXPECT_FALSE(s.StopBulkMode(true));
        EXPECT_TRUE(trace.texts().empty());
    }
    ASSERT_TRUE(s.StartBulkMode());
    EXPECT_TRUE(s.IsBulkState());
    EXPECT_EQ(Inside(s, "SELECT valid FROM HEAD"), "0");
    // Value reads through a connection of its own and so sees the last committed state, while
    // Inside sees the uncommitted change.
    EXPECT_EQ(Value("SELECT valid FROM HEAD"), "1") << "the file keeps its 1 until the commit";
    EXPECT_EQ(Inside(s, "PRAGMA journal_mode"), "persist");
    EXPECT_EQ(Inside(s, "PRAGMA synchronous"), "1");
    Add("during", 1.0, 1.0);
    // Reads inside the bulk update share its transaction.
    s.SetFastQueryMode(true);
    // Leaving fast-query mode must not end the transaction it found open, or the rows written so
    // far would be committed early.
    s.SetFastQueryMode(false);
    EXPECT_EQ(Inside(s, "SELECT valid FROM HEAD"), "0") << "still inside the bulk transaction";
    // A reader outside the transaction still counts just the landmark added before the bulk
    // update.
    EXPECT_EQ(Value("SELECT count(*) FROM LMK"), "1");
    EXPECT_TRUE(s.StopBulkMode(false));
    EXPECT_FALSE(s.IsBulkState());
    // The commit makes the new landmark and the restored mark visible together.
    EXPECT_EQ(Value("SELECT count(*), (SELECT valid FROM HEAD) FROM LMK"), "2|1");
}

TEST_F(LandmarkStorageTest, ACancelledBulkUpdateLeavesTheStoreAsItWasAndOpenable)
{
    CLandmarkStorage& s = NewStore();
    Add("kept", 1.0, 1.0);
    CLandmarkCategory c = Category("C");
    ASSERT_EQ(s.AddCategory(c), 0);
    ASSERT_TRUE(s.StartBulkMode());
    // These adds raise the counts in memory as well as the rows in the transaction, and cancelling
    // has to undo both.
    for (int i = 0; i < 20; ++i)
        Add("imported", 2.0, 2.0);
    CLandmarkCategory d = Category("D");
    ASSERT_EQ(s.AddCategory(d), 0);
    // True cancels and rolls back; false would commit. The return value says that a bulk update
    // was ended, not that its data was kept.
    EXPECT_TRUE(s.StopBulkMode(true));
    EXPECT_EQ(s.GetLmkCount(-2), 1);
    EXPECT_EQ(s.GetCategoryCount(), 1);
    EXPECT_EQ(Value("SELECT count(*), (SELECT valid FROM HEAD), (SELECT count(*) FROM CTG) FROM LMK"), "1|1|1");
    // Opening the file again reads its state from disk, which shows that the cancelled update left
    // no mark that would keep the store from opening.
    m_Storage.reset();
    ASSERT_TRUE(OpenStore());
    EXPECT_EQ(m_Storage->GetLmkCount(-2), 1);
}

TEST_F(LandmarkStorageTest, RecreationEmptiesTheFileInPlaceAndNumbersTheCategoriesFromOne)
{
    NewStore();
    // Row ids 3 and 7 leave gaps on purpose, so that the renumbering to 1 and 2 can be seen.
    ASSERT_EQ(Shell("INSERT INTO CTG VALUES(3, 'three', X'00FFFFFFFF'); INSERT INTO CTG VALUES(7, 'seven', "
                    "X'00FFFFFFFF');"),
              "");
    m_Storage.reset();
    ASSERT_TRUE(OpenStore());
    CLandmarkStorage& r = *m_Storage;
    // 10003 is the category in row 3.
    Add("gone", 1.0, 1.0, 10003);
    // A value that differs from a new store's header is saved, so the test can tell that the
    // re-creation keeps the header.
    Header().m_nUid = 99;
    ASSERT_EQ(r.UpdHeader(), 0);
    // The re-creation has to cope with an open bulk update: it must end it, and the landmark added
    // inside it must be gone.
    ASSERT_TRUE(r.StartBulkMode());
    Add("bulk", 1.0, 1.0);
    CLandmarkStorageProbe::Seed(r, 4, {});
    // The struct keyword is needed, because a function of the same name hides the type.
    struct stat before {};
    ASSERT_EQ(stat(File().c_str(), &before), 0);

    EXPECT_EQ(r.Recreate(), 0);
    struct stat after {};
    ASSERT_EQ(stat(File().c_str(), &after), 0);
    // The inode number identifies the file itself, so a file deleted and made again under the same
    // name would most likely show a different one.
    EXPECT_EQ(after.st_ino, before.st_ino) << "emptied in place, never deleted";
    EXPECT_FALSE(r.IsBulkState());
    EXPECT_EQ(Rows("SELECT id + 10000, name FROM CTG ORDER BY id"),
              (std::vector<std::string>{"10001|three", "10002|seven"}));
    EXPECT_EQ(Value("SELECT count(*) FROM LMK"), "0");
    // The 99 is the value saved before the re-creation.
    EXPECT_EQ(Value("SELECT * FROM HEAD"), "Places|5|99|0|1");
    EXPECT_EQ(r.GetLmkCount(-2), 0);
    EXPECT_EQ(r.GetCategoryCount(), 2);
    EXPECT_TRUE(r.GetTileCache().empty());
    // Category 10001 is now the one named three, which was 10003 before.
    Add("after", 1.0, 1.0, 10001);
    m_Storage.reset();
    ASSERT_TRUE(OpenStore());
    EXPECT_EQ(m_Storage->GetLmkCount(10001), 1);

    // A failure part way leaves everything as it was.
    ASSERT_EQ(Shell("CREATE TRIGGER refuse BEFORE INSERT ON CTG BEGIN SELECT RAISE(ABORT, 'refused'); END;"), "");
    // The trigger strikes when the categories are written back, after the re-creation has begun.
    // The landmark, both categories and the counts in memory have to survive.
    EXPECT_EQ(m_Storage->Recreate(), -1);
    EXPECT_EQ(Value("SELECT count(*), (SELECT count(*) FROM CTG) FROM LMK"), "1|2");
    EXPECT_EQ(m_Storage->GetLmkCount(-2), 1);
    EXPECT_EQ(m_Storage->GetCategoryCount(), 2);
}


// A write keeps a stamp of its own only when its milliseconds are not 0: a stamp below one
// millisecond counts as none and takes the clock, in the file and on the landmark alike.
TEST_F(LandmarkStorageTest, AWriteTakesTheLandmarksStampOrTheClock)
{
    const int64 now = kIdEpoch + 5000LL * 100000;
    // A stamp of the landmark's own, well above one millisecond, so it must be stored unchanged.
    const int64 own = pz::Time(2024, 1, 2, 3, 4, 5, 6).GetTime();
    // A stamp of 500 is in microseconds, half a millisecond, so its milliseconds are 0 and the
    // clock is used just as for 0.
    const struct {
        const char* write;
        int64 stamp, expected;
    } cases[] = {
        {"insert", 0, now},  {"insert", 500, now},  {"insert", own, own},
        {"move", 0, now},    {"move", 500, now},    {"move", own, own},
        {"update", 0, now},  {"update", 500, now},  {"update", own, own},
    };
    int n = 0;
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string(c.write) + " with stamp " + std::to_string(c.stamp));
        const std::string file = "stamp" + std::to_string(n++) + ".lmk";
        CLandmarkStorage& s = NewStore(5, file);
        CLandmark l = Landmark("stamped", 10.0, 20.0);
        // A move and an update need a row to work on, so the landmark is added first. That add
        // gives it an id, which the later write relies on.
        if (std::string(c.write) != "insert") {
            // The first write happens 100 seconds earlier, so a stamp left over from it cannot
            // pass for the expected one.
            Clock(now - 100000000); // the first write's time, which the second must replace
            ASSERT_EQ(s.AddLandmark(l, 10001), 0);
        }
        Clock(now);
        // Set after the first add, because that add has put its own time on the landmark.
        l.SetTimeStamp(qorImpl::CTime(pz::Time(c.stamp)));
        if (std::string(c.write) == "update") {
            ASSERT_EQ(s.UpdLandmark(l), 0u);
        } else {
            // Covers both insert and move: a landmark that already has an id in the store is moved
            // to category 10002, one without is inserted there.
            ASSERT_EQ(s.AddLandmark(l, 10002), 0);
        }
        // The landmark in memory and its row have to end up with the same time.
        EXPECT_EQ(l.GetTimeStamp().GetTime().GetTime(), c.expected);
        EXPECT_EQ(Value("SELECT upd FROM LMK", file), std::to_string(c.expected));
    }
}

} // namespace LandmarkStorage_test
} // namespace
