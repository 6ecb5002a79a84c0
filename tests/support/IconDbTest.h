#pragma once
// A test over the SDK object whose icon service reads an icon database written for the test into
// a temporary folder.
#include "support/SdkObjectTest.h"
#include <IconDbWriter/IconDbWriter.h>
#include <Icon/IconService.h>

#include <filesystem>
#include <memory>
#include <string>
#include <unistd.h>
#include <vector>

#include <gtest/gtest.h>

namespace qortest {

class IconDbTest : public SdkObjectTest {
protected:
    // Writes icons as the read-only database and lends the SDK a service over it; tag names the
    // folder. A second call replaces the first database.
    void OpenIconDb(const std::string& tag, const std::vector<icondbwriter::IconRecord>& icons)
    {
        CloseIconDb();
        m_Dir = std::filesystem::temp_directory_path() / ("qor-" + tag + "-" + std::to_string(::getpid()));
        std::filesystem::create_directories(m_Dir);
        std::string error;
        const std::string path = (m_Dir / "ro.db").string();
        ASSERT_TRUE(icondbwriter::WriteIconDb(path, icons, error)) << error;
        m_pService = std::make_unique<icon::Service>();
        ASSERT_EQ(m_pService->Open(std::filesystem::path(path).u16string().c_str(), false, true), 0);
        Registry().Lend(Registry().m_pIconService, m_pService.get());
    }
    void TearDown() override
    {
        CloseIconDb();
        SdkObjectTest::TearDown();
    }

    std::filesystem::path m_Dir;
    std::unique_ptr<icon::Service> m_pService;

private:
    void CloseIconDb()
    {
        // The service goes while the platform it was made under still stands.
        if (m_pService) {
            Registry().m_pIconService.release();
            m_pService.reset();
        }
        if (!m_Dir.empty())
            std::filesystem::remove_all(m_Dir);
        m_Dir.clear();
    }
};

} // namespace qortest
