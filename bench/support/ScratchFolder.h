#pragma once
// A folder under the temporary folder for the length of a benchmark program, removed with all
// it holds at the end.
#include <filesystem>
#include <string>
#include <system_error>
#include <unistd.h>

namespace qorbench {

class ScratchFolder {
public:
    // Named after prefix and the process.
    explicit ScratchFolder(const std::string& prefix)
        : m_Path(std::filesystem::temp_directory_path() / (prefix + "-" + std::to_string(::getpid())))
    {
        std::filesystem::create_directories(m_Path);
    }
    ScratchFolder(const ScratchFolder&) = delete;
    ScratchFolder& operator=(const ScratchFolder&) = delete;
    ~ScratchFolder()
    {
        std::error_code ec;
        std::filesystem::remove_all(m_Path, ec);
    }
    const std::filesystem::path& path() const { return m_Path; }

private:
    std::filesystem::path m_Path;
};

} // namespace qorbench
