#pragma once
// gpsbabel as the benchmarks' peer for position files: it reads a file into positions and writes
// them as unicsv.
#include <sys/wait.h>
#include <unistd.h>

#include <string>

namespace qorbench {

// gpsbabel reading in as format (with -t, its tracks, when tracks) and writing unicsv to out: true
// when it ran and exited with 0.
inline bool GpsbabelToUnicsv(const char* format, const std::string& in, bool tracks, const char* out = "/dev/null")
{
    const pid_t pid = fork();
    if (pid == 0) {
        if (tracks)
            execlp("gpsbabel", "gpsbabel", "-t", "-i", format, "-f", in.c_str(), "-o", "unicsv", "-F", out,
                   static_cast<char*>(nullptr));
        else
            execlp("gpsbabel", "gpsbabel", "-i", format, "-f", in.c_str(), "-o", "unicsv", "-F", out,
                   static_cast<char*>(nullptr));
        _exit(127);
    }
    int status = 0;
    return pid > 0 && waitpid(pid, &status, 0) == pid && WIFEXITED(status) && WEXITSTATUS(status) == 0;
}

} // namespace qorbench
