// The landmark store file: its schema as created and as the shell writes it, the encodings of its
// columns, the two SQL functions on every connection, what opening refuses and what a failed
// creation leaves, the statements prepared per connection and the journal.
#include "LandmarkStoreFileSupport.h"

#include "support/CaptureLog.h"
#include "support/SqlFixture.h"

#include <QTreeTools/QTreeDef.h>

#include <cmath>

namespace {
namespace LandmarkStoreFile_test {

using qortest::Packed;
namespace fs = std::filesystem;

// Drives the store from two sides. What the storage writes is read back through Rows and Value,
// and what Shell writes is opened by the storage, so an encoding error made alike in its reading
// and its writing still shows. The file, the header and the storage come from the base fixture; a
// test that needs a fresh connection resets m_Storage and calls OpenStore again.
class LandmarkStoreFile : public qortest::StoreFileTest {
protected:
    // Logged messages of the level-4 lines that contain needle.
    static std::vector<std::string> Messages(const qortest::ScopedCaptureLog& log, const std::string& needle)
    {
        // The needle is matched by the log and chooses the method whose lines count: "<SDK><Open>
        // Sql error: " leaves out whatever else was logged meanwhile.
        std::vector<std::string> out;
        for (const qortest::LogLine& l : log.Matching(needle))
            out.push_back(qortest::LoggedMessage(l));
        return out;
    }
    // A file of the storage's schema written by the shell, with a HEAD row of valid.
    void ShellStore(int valid, const std::string& extra = "")
    {
        // The row fills name, qt, uid, access and valid in that order, so a test can expect tile
        // level 12, uid 77 and access 3. The text of extra is appended after a semicolon and must
        // hold complete statements. A failing ASSERT here ends only this helper, not the test that
        // called it.
        ASSERT_EQ(Shell(std::string(qortest::kStoreSchema) + "INSERT INTO HEAD VALUES('Shell store', 12, 77, 3, " +
                        std::to_string(valid) + ");" + extra),
                  "");
    }
};

TEST_F(LandmarkStoreFile, CreatesTheThreeTablesAndTheIndexInOrderAsTheShellWouldDeclareThem)
{
    {
        // The trace begins before the store is made, so it holds the whole creation, and it ends
        // with this block, before the queries below.
        qortest::ScopedSqlTrace trace;
        NewStore();
        // One transaction holds the tables and the header row.
        std::vector<std::string> writes;
        // Each text is cut at its first parenthesis. One without any, such as COMMIT, has find
        // give npos and is kept whole.
        for (const std::string& t : trace.texts())
            if (t.rfind("PRAGMA", 0) != 0 && t.find("pz_schema") == std::string::npos) // the layer's own
                writes.push_back(t.substr(0, t.find('(')));
        // The header row goes in after the tables and before the commit, so a creation that stops
        // halfway commits no HEAD that claims to be valid. The two spaces before VALUES belong to
        // the compared text.
        EXPECT_EQ(writes, (std::vector<std::string>{"BEGIN DEFERRED TRANSACTION;", "CREATE TABLE IF NOT EXISTS HEAD",
                                                    "CREATE TABLE IF NOT EXISTS LMK", "CREATE INDEX IF NOT EXISTS LMK_1 ON LMK",
                                                    "CREATE TABLE IF NOT EXISTS CTG",
                                                    "INSERT INTO HEAD  VALUES", "COMMIT TRANSACTION;"}));
    }
    // Ordering by rowid gives the order of creation. SQLite keeps the statement without IF NOT
    // EXISTS, and the index it makes by itself for the UNIQUE name has no SQL, hence the NULL. The
    // INTEGER PRIMARY KEY is the rowid itself and gets no such index.
    EXPECT_EQ(Rows("SELECT type, name, sql FROM sqlite_master ORDER BY rowid"),
              (std::vector<std::string>{
                  "table|HEAD|CREATE TABLE HEAD(name TEXT NOT NULL,qt INTEGER NOT NULL,uid INTEGER NOT NULL,"
                  "access INTEGER NOT NULL,valid INTEGER NOT NULL)",
                  "table|LMK|CREATE TABLE LMK(id INTEGER PRIMARY KEY NOT NULL,tile INTEGER NOT NULL,name TEXT,"
                  "desc TEXT,coord WGS_PT_INT NOT NULL,icon INTEGER,categ INTEGER,upd TIME_INT NOT NULL,"
                  "body BLOB NOT NULL)",
                  "index|LMK_1|CREATE INDEX LMK_1 ON LMK(tile)",
                  "table|CTG|CREATE TABLE CTG(id INTEGER PRIMARY KEY NOT NULL,name TEXT UNIQUE NOT NULL,"
                  "body BLOB NOT NULL)",
                  "index|sqlite_autoindex_CTG_1|NULL",
              }));
    // cid, name, type, notnull, default, pk
    EXPECT_EQ(Rows("PRAGMA table_info(HEAD)"),
              (std::vector<std::string>{"0|name|TEXT|1|NULL|0", "1|qt|INTEGER|1|NULL|0", "2|uid|INTEGER|1|NULL|0",
                                        "3|access|INTEGER|1|NULL|0", "4|valid|INTEGER|1|NULL|0"}));
    // WGS_PT_INT and TIME_INT are no types of SQLite's own; they contain INT and so give their
    // columns integer affinity. Respelling them could change how values are stored.
    EXPECT_EQ(Rows("PRAGMA table_info(LMK)"),
              (std::vector<std::string>{"0|id|INTEGER|1|NULL|1", "1|tile|INTEGER|1|NULL|0", "2|name|TEXT|0|NULL|0",
                                        "3|desc|TEXT|0|NULL|0", "4|coord|WGS_PT_INT|1|NULL|0",
                                        "5|icon|INTEGER|0|NULL|0", "6|categ|INTEGER|0|NULL|0",
                                        "7|upd|TIME_INT|1|NULL|0", "8|body|BLOB|1|NULL|0"}));
    EXPECT_EQ(Rows("PRAGMA table_info(CTG)"),
              (std::vector<std::string>{"0|id|INTEGER|1|NULL|1", "1|name|TEXT|1|NULL|0", "2|body|BLOB|1|NULL|0"}));
    EXPECT_EQ(Rows("SELECT * FROM HEAD"), (std::vector<std::string>{"Places|5|-1|0|1"}));
    // The fields are the position in the index, the column number in the table and the name: the
    // index has one column, which is column 1 of LMK.
    EXPECT_EQ(Rows("PRAGMA index_info(LMK_1)"), (std::vector<std::string>{"0|1|tile"}));
}

TEST_F(LandmarkStoreFile, AFileTheShellWroteOpensWithItsHeaderAndCounts)
{
    const std::string hex = BodyHex(qorImpl::CLandmark());
    // The LMK values follow the column order: id 4, tile 0, name, desc, coord 0, icon -1, categ
    // -1, upd 0 and the body, which BodyHex takes from a default landmark.
    ShellStore(1, "INSERT INTO LMK VALUES(4, 0, 'a', 'b', 0, -1, -1, 0, X'" + hex +
                      "'); INSERT INTO CTG VALUES(3, 'c', X'00FFFFFFFF'); INSERT INTO CTG VALUES(7, 'd', X'00FFFFFFFF');");
    ASSERT_TRUE(OpenStore());
    EXPECT_EQ(Utf8(Header().m_Name), "Shell store");
    EXPECT_EQ(Header().m_nStorageTileLevel, 12);
    EXPECT_EQ(Header().m_nUid, 77);
    EXPECT_EQ(Header().m_nAccess, 3);
    // The only landmark has categ -1 and is still counted, so -2 asks for landmarks whatever their
    // category.
    EXPECT_EQ(m_Storage->GetLmkCount(-2), 1);
    EXPECT_EQ(m_Storage->GetCategoryCount(), 2);
    EXPECT_EQ(std::u16string(m_Storage->GetPath().GetPtr()), WFile());
}

TEST_F(LandmarkStoreFile, OpeningRefusesFilesThatAreNoConsistentStoreAndLogsWhy)
{
    // Each script breaks one condition only. The two with a missing table carry a HEAD row with
    // valid 1, so the refusal can come from nothing but the table.
    const struct {
        const char* what;
        std::string script; // empty: no file
    } cases[] = {
        {"no file", ""},
        {"no LMK", "CREATE TABLE HEAD(name TEXT NOT NULL,qt INTEGER NOT NULL,uid INTEGER NOT NULL,access INTEGER NOT "
                   "NULL,valid INTEGER NOT NULL); INSERT INTO HEAD VALUES('x', 5, 0, 0, 1);"
                   "CREATE TABLE CTG(id INTEGER PRIMARY KEY NOT NULL,name TEXT UNIQUE NOT NULL,body BLOB NOT NULL);"},
        {"no CTG", "CREATE TABLE HEAD(name TEXT NOT NULL,qt INTEGER NOT NULL,uid INTEGER NOT NULL,access INTEGER NOT "
                   "NULL,valid INTEGER NOT NULL); INSERT INTO HEAD VALUES('x', 5, 0, 0, 1);"
                   "CREATE TABLE LMK(id INTEGER PRIMARY KEY NOT NULL,tile INTEGER NOT NULL,name TEXT,desc TEXT,"
                   "coord WGS_PT_INT NOT NULL,icon INTEGER,categ INTEGER,upd TIME_INT NOT NULL,body BLOB NOT NULL);"},
        {"no HEAD", std::string(qortest::kStoreSchema) + "DROP TABLE HEAD;"},
        {"no HEAD row", qortest::kStoreSchema},
        {"valid 0", std::string(qortest::kStoreSchema) + "INSERT INTO HEAD VALUES('x', 5, 0, 0, 0);"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        // The file of the previous case has to go first, or the CREATE TABLE statements of the
        // next script would meet existing tables. Removing a file that is not there is no error.
        fs::remove(File());
        if (!c.script.empty()) {
            ASSERT_EQ(Shell(c.script), "");
        }
        // Every script leaves at least one table, so front() has a row; the case without a file
        // must not ask.
        const std::string before = c.script.empty() ? "" : Rows("SELECT sql FROM sqlite_master").front();
        qortest::ScopedCaptureLog log;
        EXPECT_FALSE(OpenStore());
        EXPECT_EQ(Messages(log, "<SDK><Open> Sql error: ").size(), 1u);
        EXPECT_EQ(fs::exists(File()), !c.script.empty()) << "opening never creates the file";
        if (!c.script.empty()) {
            EXPECT_EQ(Rows("SELECT sql FROM sqlite_master").front(), before);
        }
    }
}

TEST_F(LandmarkStoreFile, AFailedCreationLogsAndDeletesTheJournalAndTheFile)
{
    {
        // SQLite makes a missing file but not a missing folder, so this fails before any statement
        // runs.
        SCOPED_TRACE("no connection");
        qortest::ScopedCaptureLog log;
        m_Storage = std::make_unique<CLandmarkStorage>(Header());
        EXPECT_FALSE(m_Storage->Create(WFile("missing/folder.lmk").c_str()));
        EXPECT_EQ(Messages(log, "<SDK><Create>"),
                  (std::vector<std::string>{"<SDK><Create> Sql error: fail to create db"}));
    }
    {
        SCOPED_TRACE("a HEAD of another shape takes no header row");
        // CREATE TABLE IF NOT EXISTS accepts the one-column HEAD as it is, and only the insert of
        // five values fails. By then the other tables have been created within the open
        // transaction.
        ASSERT_EQ(Shell("CREATE TABLE HEAD(x);"), "");
        qortest::ScopedCaptureLog log;
        m_Storage = std::make_unique<CLandmarkStorage>(Header());
        EXPECT_FALSE(m_Storage->Create(WFile().c_str()));
        const std::vector<std::string> lines = Messages(log, "<SDK><Create> Sql error: ");
        ASSERT_EQ(lines.size(), 1u);
        EXPECT_NE(lines[0].find("HEAD"), std::string::npos) << lines[0];
        // The shell made this file, not Create: a failed creation deletes a file it found as well
        // as one it made.
        EXPECT_FALSE(fs::exists(File()));
        EXPECT_FALSE(fs::exists(File() + "-journal"));
    }
}

TEST_F(LandmarkStoreFile, PositionsTilesTimesAndCategoriesAsTheColumnsHoldThem)
{
    for (int level : {5, 12}) {
        SCOPED_TRACE(level);
        CLandmarkStorage& s = NewStore(level, "level" + std::to_string(level) + ".lmk");
        const std::string file = "level" + std::to_string(level) + ".lmk";
        // Latitude comes first here and x is the longitude. One engine unit is 1/3200000 of a
        // degree, which gives x = -1 and y = 1.
        qorImpl::CLandmark l = Landmark("p", 1.0 / 3200000.0, -1.0 / 3200000.0); // engine (-1, 1)
        l.SetTimeStamp(qorImpl::CTime(pz::Time(2020, 5, 6, 7, 8, 9, 10)));
        ASSERT_EQ(s.AddLandmark(l, 10004), 0);
        const uint32 tile = qttools::CQTOps::m_QTDefs.GetTileId(pz::Vec2<int>(-1, 1), level);
        // The position is packed with y in the high 32 bits and x in the low ones: 1 * 2^32 +
        // 0xFFFFFFFF = 8589934591 = 2^33 - 1. The negative x must not borrow from y.
        EXPECT_EQ(Value("SELECT coord, tile, upd, categ FROM LMK", file),
                  std::to_string((1LL << 33) - 1) + "|" + std::to_string(static_cast<int32>(tile)) + "|" +
                      std::to_string(pz::Time(2020, 5, 6, 7, 8, 9, 10).GetTime()) + "|10004");
        if (level == 12) {
            EXPECT_LT(static_cast<int32>(tile), 0) << "the marker bit is the sign bit at level 12";
        }
        // SQLite compares 64-bit integers. Were the id stored as an unsigned 32-bit value, one
        // with the top bit set would be a large positive number and the signed literal would not
        // find it.
        EXPECT_EQ(Value("SELECT count(*) FROM LMK WHERE tile = " + std::to_string(static_cast<int32>(tile)), file), "1");
        qorImpl::CLandmark read;
        int categ = 0;
        ASSERT_EQ(s.GetLandmark(read, categ, l.m_nLandmarkId), 0);
        EXPECT_EQ(read.GetPosition(), pz::Vec2<int>(-1, 1));
        EXPECT_EQ(categ, 10004);
        EXPECT_EQ(read.GetTimeStamp().GetTime().GetTime(), pz::Time(2020, 5, 6, 7, 8, 9, 10).GetTime());
    }
}

TEST_F(LandmarkStoreFile, TheSqlFunctionsMeasureAndTestPositionsOnEveryConnection)
{
    CLandmarkStorage& s = NewStore();
    const double degree = 3200000.0;
    // The functions take latitude before longitude, while Packed takes x before y. The meridian
    // case goes from 1 to 2 degrees of latitude, and 111189.58 m means an earth radius of about
    // 6370.7 km. The rectangle holds its low edges and not its high ones, so adjoining rectangles
    // share no point. For (-3, -3) the low half is 0xFFFFFFFD: read without its sign it would be
    // 4294967293, outside the rectangle.
    const struct {
        const char* what;
        std::string sql;
        std::string want;
    } cases[] = {
        {"a position and itself", "SELECT qor_distance(123456, -654321, " + std::to_string(Packed(-654321, 123456)) + ")",
         "0.0"},
        {"one degree on a meridian", "SELECT round(qor_distance(" + std::to_string(static_cast<int>(degree)) + ", 0, " +
                                         std::to_string(Packed(0, 2 * static_cast<int>(degree))) + "), 2)",
         "111189.58"},
        // sin sin + cos cos cos rounds to 1.0000000000000002 here: acos of it would be NaN, a NULL.
        {"two near points", "SELECT qor_distance(255537488, 219596224, " + std::to_string(Packed(219596225, 255537488)) +
                                ") BETWEEN 0 AND 1",
         "1"},
        {"(0, 0) inside", "SELECT qor_pt_in_area(0, 10, 0, 10, " + std::to_string(Packed(0, 0)) + ")", "1"},
        {"(9, 9) inside", "SELECT qor_pt_in_area(0, 10, 0, 10, " + std::to_string(Packed(9, 9)) + ")", "1"},
        {"(10, 5) on the right edge", "SELECT qor_pt_in_area(0, 10, 0, 10, " + std::to_string(Packed(10, 5)) + ")", "0"},
        {"(5, 10) on the bottom edge", "SELECT qor_pt_in_area(0, 10, 0, 10, " + std::to_string(Packed(5, 10)) + ")", "0"},
        {"(-3, -3) in a signed rectangle",
         "SELECT qor_pt_in_area(-4, -2, -4, -2, " + std::to_string(Packed(-3, -3)) + ")", "1"},
    };
    // SQL functions belong to a connection, so the queries run inside the store's own one and not
    // in the shell.
    for (const auto& c : cases)
        EXPECT_EQ(Inside(s, c.sql), c.want) << c.what;
    // Only deterministic functions may index.
    EXPECT_TRUE(s.GetDatabase()->Execute("CREATE TEMP TABLE t(coord); CREATE INDEX temp.t_in ON "
                                         "t(qor_pt_in_area(0, 10, 0, 10, coord), qor_distance(0, 0, coord));"));
    // A reopened store's connection has them too.
    m_Storage.reset();
    ASSERT_TRUE(OpenStore());
    EXPECT_EQ(Inside(*m_Storage, "SELECT qor_pt_in_area(0, 10, 0, 10, 0)"), "1");
}

TEST_F(LandmarkStoreFile, TheSevenStatementsArePreparedInOrderAndValuesAreOnlyBound)
{
    NewStore();
    // The store is closed and opened again so that the statements listed below belong to a
    // connection made by Open alone.
    m_Storage.reset();
    ASSERT_TRUE(OpenStore());
    // SQLite lists a connection's statements newest first.
    std::vector<std::string> prepared;
    for (sqlite3_stmt* st = sqlite3_next_stmt(m_Storage->GetDatabase()->GetHandle(), nullptr); st;
         st = sqlite3_next_stmt(m_Storage->GetDatabase()->GetHandle(), st))
        prepared.insert(prepared.begin(), sqlite3_sql(st));
    // There are two inserts because an id is either given, with nine values, or left for SQLite to
    // assign, with eight. The order is compared too, so a new statement belongs after these seven.
    const std::vector<std::string> seven = {
        "SELECT * FROM LMK WHERE id = ?1",
        "SELECT * FROM LMK",
        "SELECT id, name, coord, icon, categ FROM LMK WHERE tile = ?1",
        "SELECT id, coord, name, desc FROM LMK WHERE tile = ?1",
        "SELECT id FROM LMK WHERE id = ?1",
        "INSERT INTO LMK  VALUES(?1,?2,?3,?4,?5,?6,?7,?8,?9);",
        "INSERT INTO LMK (tile,name,desc,coord,icon,categ,upd,body) VALUES(?1,?2,?3,?4,?5,?6,?7,?8);",
    };
    // Without this check the range of seven below could run past the end of a shorter list.
    ASSERT_GE(prepared.size(), seven.size());
    EXPECT_EQ(std::vector<std::string>(prepared.begin(), prepared.begin() + 7), seven);

    // Texts from outside reach SQLite as parameters only.
    qortest::ScopedSqlTrace trace;
    m_Storage.reset();
    ASSERT_TRUE(OpenStore());
    // The apostrophe would end a string literal, the double quote a quoted identifier, and the
    // rest is a statement of its own, so text spliced into SQL by either kind of quoting would
    // show.
    const char* quoted = "O'Brien \"; DROP TABLE LMK; --";
    qorImpl::CLandmark l = Landmark(quoted, 1.0, 2.0);
    l.SetDescription(qorImpl::CString("it's", -1));
    ASSERT_EQ(m_Storage->AddLandmark(l, -1), 0);
    qorImpl::CLandmarkCategory c = Category(quoted);
    ASSERT_EQ(m_Storage->AddCategory(c), 0);
    EXPECT_EQ(m_Storage->ExistName(qorImpl::CString(quoted, -1).GetData()), l.m_nLandmarkId);
    // The storage works with the very header object it was built on, so a change made after
    // opening is what UpdHeader writes.
    Header().m_Name.Assign(u"Mc'Store", -1);
    EXPECT_EQ(m_Storage->UpdHeader(), 0);
    for (const std::string& text : trace.texts()) {
        EXPECT_EQ(text.find("O'Brien"), std::string::npos) << text;
        EXPECT_EQ(text.find("Mc'Store"), std::string::npos) << text;
    }
    qorImpl::CLandmark read;
    int categ = 0;
    ASSERT_EQ(m_Storage->GetLandmark(read, categ, l.m_nLandmarkId), 0);
    EXPECT_EQ(Utf8(read.GetName()), quoted);
    EXPECT_EQ(Utf8(read.GetDescription()), "it's");
    EXPECT_EQ(Value("SELECT name FROM HEAD"), "Mc'Store");
}

TEST_F(LandmarkStoreFile, TheHeaderRewriteKeepsTheTileLevel)
{
    NewStore(7);
    Header().m_Name.Assign(u"Renamed", -1);
    Header().m_nUid = 42;
    Header().m_nAccess = 2;
    // The tile ids in LMK depend on the level they were computed at. A new level in HEAD would no
    // longer fit the stored rows, so UpdHeader leaves qt at 7 and writes the other fields.
    Header().m_nStorageTileLevel = 11;
    EXPECT_EQ(m_Storage->UpdHeader(), 0);
    EXPECT_EQ(Value("SELECT * FROM HEAD"), "Renamed|7|42|2|1");
}

// The persistent journal is deleted once the connection is closed, not under a session that
// still holds it.
TEST_F(LandmarkStoreFile, TheJournalGoesAfterTheLastHolderOfTheConnection)
{
    NewStore();
    qorImpl::CLandmark l = Landmark("a", 1.0, 1.0);
    // A write is needed before there is a journal; in persistent mode SQLite leaves the file in
    // place after the commit.
    ASSERT_EQ(m_Storage->AddLandmark(l, -1), 0);
    ASSERT_TRUE(fs::exists(File() + "-journal")) << "persistent";
    {
        // This second handle keeps the connection open after the storage is gone, as a session
        // that outlives its store would.
        pz::shared_ptr<pz::SQLDatabase> holder = m_Storage->GetLandmarkTable()->GetDatabase();
        m_Storage.reset();
        EXPECT_TRUE(fs::exists(File() + "-journal")) << "the connection is still open";
        // The rolled back update needs the journal, which shows the connection still works. The
        // uid read afterwards is the -1 it was created with.
        EXPECT_TRUE(holder->Execute("BEGIN; UPDATE HEAD SET uid = 5; ROLLBACK;"));
    }
    EXPECT_EQ(Value("SELECT uid FROM HEAD"), "-1");
    ASSERT_TRUE(OpenStore());
    // This time the storage is the last holder, so its end closes the connection and the journal
    // goes, while the store file stays.
    m_Storage.reset();
    EXPECT_FALSE(fs::exists(File() + "-journal"));
    EXPECT_TRUE(fs::exists(File()));
}

} // namespace LandmarkStoreFile_test
} // namespace
