#pragma once
// A running platform and a temporary folder for database files, removed after the test.
#include "support/PlatformFixture.h"
#include <Platform/SQL/SQLDatabase.h>
#include <cstdlib>
#include <filesystem>
#include <string>

namespace qortest {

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
