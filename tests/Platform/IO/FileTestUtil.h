#pragma once
// Helpers of the file tests: a scratch folder removed with everything in it, text conversions and
// small file readers and writers that go around the code under test.
#include "support/PlatformFixture.h"
#include <Platform/Utils/Platform.h>
#include <Platform/Utils/System.h>
#include <QString>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <sys/stat.h>

namespace qortest {

class FileScratch {
public:
    FileScratch()
    {
        std::string tmpl = (std::filesystem::temp_directory_path() / "qor-file-XXXXXX").string();
        if (mkdtemp(tmpl.data()))
            m_Path = std::filesystem::canonical(tmpl).string();
    }
    ~FileScratch()
    {
        std::error_code ec;
        if (m_Path.empty())
            return;
        // Read-only leftovers must not stop the clean-up.
        for (auto it = std::filesystem::recursive_directory_iterator(m_Path, ec);
             !ec && it != std::filesystem::recursive_directory_iterator(); it.increment(ec))
            std::filesystem::permissions(it->path(), std::filesystem::perms::owner_all,
                                         std::filesystem::perm_options::add | std::filesystem::perm_options::nofollow, ec);
        std::filesystem::remove_all(m_Path, ec);
    }
    FileScratch(const FileScratch&) = delete;
    FileScratch& operator=(const FileScratch&) = delete;
    const std::string& path() const { return m_Path; }
    std::string operator/(const std::string& rel) const { return m_Path + "/" + rel; }

private:
    std::string m_Path;
};

inline std::u16string U16(const std::string& s) { return QString::fromStdString(s).toStdU16String(); }
inline std::string U8(const char16_t* s) { return s ? QString::fromUtf16(s).toStdString() : std::string("<null>"); }

inline void WriteText(const std::string& path, const std::string& text)
{
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out << text;
}

inline std::string ReadText(const std::string& path)
{
    std::ifstream in(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

inline bool Exists(const std::string& path)
{
    struct stat st;
    return ::lstat(path.c_str(), &st) == 0;
}

inline unsigned PermBits(const std::string& path)
{
    struct stat st;
    return ::stat(path.c_str(), &st) == 0 ? (st.st_mode & 07777) : 0xFFFFFFFFu;
}

// A running platform whose resource and data folders are "res" and "data" in a scratch folder,
// so that files opened there are the platform's active files.
class AppFoldersTest : public PlatformTest {
protected:
    void SetUp() override
    {
        PlatformTest::SetUp();
        ASSERT_FALSE(m_Dir.path().empty());
        ::mkdir(P("data").c_str(), 0700);
        ::mkdir(P("res").c_str(), 0700);
        ASSERT_TRUE(pz::Platform::GetPlatformData()->m_pSystem->SetAppPaths(W("res").c_str(), false,
                                                                             W("data").c_str(), true));
    }
    std::string P(const std::string& name) const { return m_Dir / name; }
    std::u16string W(const std::string& name) const { return U16(P(name)); }

    FileScratch m_Dir;
};

} // namespace qortest
