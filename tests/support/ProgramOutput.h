#pragma once
// Runs an installed program on bytes (given as its standard input from a temporary file) and
// returns what it writes; empty when the program is missing or fails. For tests that set a
// third-party tool's reading or writing beside ours.
#include <cstdio>
#include <cstdlib>
#include <string>
#include <sys/types.h>
#include <unistd.h>

namespace qortest {

inline std::string ProgramOutput(const std::string& command, const std::string& input)
{
    char path[] = "/tmp/qor_program_input_XXXXXX";
    const int fd = mkstemp(path);
    if (fd < 0)
        return std::string();
    const bool written = write(fd, input.data(), input.size()) == static_cast<ssize_t>(input.size());
    close(fd);
    std::string out;
    if (written) {
        const std::string cmd = command + " < " + path + " 2>/dev/null";
        if (FILE* p = popen(cmd.c_str(), "r")) {
            char buf[4096];
            size_t n;
            while ((n = fread(buf, 1, sizeof buf, p)) > 0)
                out.append(buf, n);
            if (pclose(p) != 0)
                out.clear();
        }
    }
    unlink(path);
    return out;
}

} // namespace qortest
