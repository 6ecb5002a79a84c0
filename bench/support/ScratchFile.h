#pragma once
// A file of given bytes under /tmp for the length of a benchmark program, removed at the end.
#include <cstdio>
#include <fstream>
#include <string>
#include <unistd.h>

namespace qorbench {

class ScratchFile {
public:
    ScratchFile() = default;
    ScratchFile(const ScratchFile&) = delete;
    ScratchFile& operator=(const ScratchFile&) = delete;
    ~ScratchFile()
    {
        if (!m_Path.empty())
            std::remove(m_Path.c_str());
    }
    // Writes bytes into a new file named after prefix; false (no path) when that fails.
    bool Write(const std::string& prefix, const std::string& bytes)
    {
        std::string name = "/tmp/" + prefix + "-XXXXXX";
        const int fd = mkstemp(&name[0]);
        if (fd < 0)
            return false;
        close(fd);
        if (!std::ofstream(name, std::ios::binary).write(bytes.data(), std::streamsize(bytes.size()))) {
            std::remove(name.c_str());
            return false;
        }
        m_Path = name;
        return true;
    }
    const std::string& path() const { return m_Path; }

private:
    std::string m_Path;
};

} // namespace qorbench
