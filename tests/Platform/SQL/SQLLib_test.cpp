/*
 * Exercises the library-wide state of the SQL layer: the temp folder SQLite reads from its global
 * sqlite3_temp_directory, and the teardown done by SQLDestroyLib. The folder is set either
 * directly or through SetAppPaths, and the teardown clears it again. Because that state belongs to
 * the process and not to a connection, the tests inspect the globals themselves.
 */
#include <Platform/SQL/SQLDatabase.h>
#include <Platform/SQL/SQLLib.h>
#include <Platform/SQL/SQLMemAllocTracker.h>
#include <Platform/Utils/System.h>

#include "support/CaptureLog.h"
#include "support/SqlFixture.h"
#include <gtest/gtest.h>
#include <sqlite3.h>

namespace {
namespace SQLLib_test {

namespace {

class SqlLib : public qortest::SqlTest {};

TEST_F(SqlLib, TmpFolderIsSetOnceAndCleared)
{
    pz::SQLSetTmpFolder(u"/tmp/\u20ac-a");
    ASSERT_NE(sqlite3_temp_directory, nullptr);
    EXPECT_STREQ(sqlite3_temp_directory, "/tmp/\xe2\x82\xac-a") << "UTF-8, three bytes for the euro sign";
    // Keeping the address tells an untouched string from one that was freed and rebuilt with equal
    // text, which a text comparison would miss.
    char* first = sqlite3_temp_directory;
    pz::SQLSetTmpFolder(u"/tmp/\u20ac-a");
    EXPECT_EQ(sqlite3_temp_directory, first) << "the same path again keeps the text";
    pz::SQLSetTmpFolder(u"/tmp/b");
    EXPECT_STREQ(sqlite3_temp_directory, "/tmp/b");
    pz::SQLSetTmpFolder(u"");
    EXPECT_EQ(sqlite3_temp_directory, nullptr);
    pz::SQLSetTmpFolder(nullptr);
    EXPECT_EQ(sqlite3_temp_directory, nullptr);
}

TEST_F(SqlLib, AppPathsGiveTheWritableFolder)
{
    pz::System* sys = pz::Platform::GetPlatformData()->m_pSystem;
    const std::string res = m_Folder + "/res", data = m_Folder + "/data";
    ASSERT_TRUE(sys->SetAppPaths(std::u16string(res.begin(), res.end()).c_str(), false,
                                 std::u16string(data.begin(), data.end()).c_str(), true));
    ASSERT_NE(sqlite3_temp_directory, nullptr);
    // The folder was passed without a trailing slash and comes back with one.
    EXPECT_EQ(std::string(sqlite3_temp_directory), data + "/");
    pz::SQLDestroyLib();
    EXPECT_EQ(sqlite3_temp_directory, nullptr);
}

// Shutting the layer down with a connection open reports SQLite's bytes and leaves the
// connection working.
TEST_F(SqlLib, DestroyReportsMemoryStillHeld)
{
    pz::shared_ptr<pz::SQLDatabase> db = Open("a.db");
    ASSERT_TRUE(db);
    {
        qortest::ScopedCaptureLog log;
        pz::SQLDestroyLib();
        const auto lines = log.Matching("SQLite mem leaks: ");
        ASSERT_EQ(lines.size(), 1u);
        EXPECT_NE(lines[0].text.find("<Platform><"), std::string::npos) << lines[0].text;
        // "leaks: " is seven characters long, so the number starts seven after its position; stoul
        // stops at the first non-digit.
        const unsigned long bytes = std::stoul(lines[0].text.substr(lines[0].text.find("leaks: ") + 7));
        EXPECT_GT(bytes, 0u);
        EXPECT_EQ(lines[0].level, pz::Log::eInfo);
    }
    // The free lists are emptied although the connection's own blocks are still out.
    EXPECT_EQ(pz::_SqlAlloc.GetCachedBytes(), 0);
    EXPECT_TRUE(db->Execute("CREATE TABLE t(a); INSERT INTO t VALUES(1);"));
}

} // namespace

} // namespace SQLLib_test
} // namespace
