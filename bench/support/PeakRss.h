#pragma once
// Peak resident-set growth of one run, measured in a child process of its own so that the runs
// before it do not count.
#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <functional>

namespace qorbench {

// A "Name:" field of /proc/self/status in kB; -1 when it cannot be read.
inline long StatusKb(const char* field)
{
    FILE* f = std::fopen("/proc/self/status", "r");
    if (!f)
        return -1;
    char line[256];
    long kb = -1;
    const size_t n = std::strlen(field);
    while (std::fgets(line, sizeof line, f))
        if (std::strncmp(line, field, n) == 0)
            kb = std::atol(line + n + 1);
    std::fclose(f);
    return kb;
}

// The growth of the peak resident set over the child's start, in MB; -1 when it failed. The child
// is stopped after alarmSeconds.
inline double PeakGrowthMB(const std::function<void()>& run, unsigned alarmSeconds = 120)
{
    int fds[2];
    if (pipe(fds) != 0)
        return -1;
    const pid_t pid = fork();
    if (pid == 0) {
        alarm(alarmSeconds);
        const long start = StatusKb("VmRSS:");
        run();
        const long peak = StatusKb("VmHWM:");
        const double mb = (peak - start) / 1024.0;
        (void)!write(fds[1], &mb, sizeof mb);
        _exit(0);
    }
    close(fds[1]);
    double mb = -1;
    if (pid < 0 || read(fds[0], &mb, sizeof mb) != sizeof mb)
        mb = -1;
    close(fds[0]);
    if (pid > 0)
        waitpid(pid, nullptr, 0);
    return mb;
}

} // namespace qorbench
