#pragma once
// A running platform and a temporary folder for database files, removed after the test.
#include "support/PlatformFixture.h"
#include <Platform/SQL/SQLDatabase.h>
#include <cstdlib>
#include <filesystem>
#include <sqlite3.h>
#include <string>
#include <vector>

namespace qortest {

// Records the text of every statement that SQLite starts on connections opened while it lives,
// from the first pragma of the open on (an automatic extension hooks each new connection).
class ScopedSqlTrace {
public:
    ScopedSqlTrace()
    {
        s_pCurrent = this;
        sqlite3_auto_extension(reinterpret_cast<void (*)()>(&Hook));
    }
    ~ScopedSqlTrace()
    {
        sqlite3_reset_auto_extension(); // the only one: this frees SQLite's list as well
        s_pCurrent = nullptr;
    }
    const std::vector<std::string>& texts() const { return m_Texts; }
    void Clear() { m_Texts.clear(); }

private:
    static int Hook(sqlite3* db, char**, const sqlite3_api_routines*)
    {
        sqlite3_trace_v2(db, SQLITE_TRACE_STMT, &Trace, nullptr);
        return SQLITE_OK;
    }
    static int Trace(unsigned, void*, void*, void* text)
    {
        if (s_pCurrent && text)
            s_pCurrent->m_Texts.push_back(static_cast<const char*>(text));
        return 0;
    }
    std::vector<std::string> m_Texts;
    static inline ScopedSqlTrace* s_pCurrent = nullptr;
};

class SqlTest : public PlatformTest {
protected:
    void SetUp() override
    {
        PlatformTest::SetUp();
        std::string tmpl = (std::filesystem::temp_directory_path() / "qor-sql-XXXXXX").string();
        ASSERT_NE(mkdtemp(tmpl.data()), nullptr);
        m_Folder = tmpl;
    }
    void TearDown() override
    {
        m_pDB.reset(); // closed while the platform is up
        std::error_code ec;
        std::filesystem::remove_all(m_Folder, ec);
        PlatformTest::TearDown();
    }
    // Full path of a file in the folder, narrow and as UTF-16.
    std::string File(const std::string& name) const { return m_Folder + "/" + name; }
    std::u16string WFile(const std::string& name) const
    {
        const std::string s = File(name);
        return std::u16string(s.begin(), s.end());
    }
    // A database opened with the defaults; the test fails when it cannot be had.
    pz::shared_ptr<pz::SQLDatabase> Open(const std::string& name, const pz::SQLDBOpenParams* params = nullptr)
    {
        pz::shared_ptr<pz::SQLDatabase> db = pz::SQLDatabase::GetDB(WFile(name).c_str(), params);
        EXPECT_TRUE(db) << name;
        return db;
    }

    std::string m_Folder;
    pz::shared_ptr<pz::SQLDatabase> m_pDB; // the test's main database, if it has one
};

} // namespace qortest
