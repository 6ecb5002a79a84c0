/*
 * Defines the C library's file-changing calls again, so that a call on a watched folder is
 * counted, and can end the process, before it is passed on to the real function. Arm() picks the
 * folder and the fatal change; CountChanges() runs with no fatal change to learn how many there
 * are. A KilledWriter forks a child that arms itself, runs steps and reports each one down a pipe,
 * while the parent kills it, reaps it and reads the reports. The watched folder and counters are
 * plain globals, so parent and child each have their own after the fork.
 */
#include "support/KilledWriter.h"

#include <cerrno>
#include <chrono>
#include <csignal>
#include <cstring>
#include <dlfcn.h>
#include <fcntl.h>
#include <filesystem>
#include <poll.h>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>

namespace {
namespace killed_writer {

// The folder watched (as given and as the kernel names it, each ending in '/'), the changes
// counted since it was armed, and the change to die before (0: none).
std::string g_Folder, g_Canonical;
long g_Count = 0;
long g_At = 0;

bool Under(const char* path)
{
    if (g_Folder.empty() || !path)
        return false;
    // Both prefixes end in '/', so a folder /dev/shm/a matches /dev/shm/a/x but not /dev/shm/ab/x.
    return std::strncmp(path, g_Folder.c_str(), g_Folder.size()) == 0 ||
           std::strncmp(path, g_Canonical.c_str(), g_Canonical.size()) == 0;
}

bool UnderFd(int fd)
{
    if (g_Folder.empty())
        return false;
    char buffer[4096];
    const std::string link = "/proc/self/fd/" + std::to_string(fd);
    // readlink() adds no terminating zero, hence the byte kept free for it. Pipes and sockets give
    // names such as pipe:[123], which match no folder, so the step reports are not counted.
    const ssize_t n = ::readlink(link.c_str(), buffer, sizeof buffer - 1);
    if (n <= 0)
        return false;
    buffer[n] = 0;
    return Under(buffer);
}

// Called before each change under the folder.
void Change()
{
    // Counting starts at 1, so g_At 0 never matches. With g_At 3 two changes go through and the
    // process dies before the third reaches the kernel.
    if (++g_Count == g_At)
        ::raise(SIGKILL);
}

void Arm(const std::string& folder, long at)
{
    namespace fs = std::filesystem;
    g_Folder = folder + "/";
    std::error_code ec;
    g_Canonical = fs::canonical(folder, ec).string() + "/";
    g_Count = 0;
    g_At = at;
}

template <class F> F Real(const char* name) { return reinterpret_cast<F>(dlsym(RTLD_NEXT, name)); }

} // namespace killed_writer
} // namespace

extern "C" ssize_t write(int fd, const void* data, size_t n)
{
    using TWrite = ssize_t (*)(int, const void*, size_t);
    static const TWrite real = killed_writer::Real<TWrite>("write");
    // A write of no bytes leaves the file as it was and is not counted.
    if (n > 0 && killed_writer::UnderFd(fd))
        killed_writer::Change();
    return real ? real(fd, data, n) : -1;
}

extern "C" ssize_t pwrite64(int fd, const void* data, size_t n, off64_t at)
{
    using TWrite = ssize_t (*)(int, const void*, size_t, off64_t);
    static const TWrite real = killed_writer::Real<TWrite>("pwrite64");
    if (n > 0 && killed_writer::UnderFd(fd))
        killed_writer::Change();
    return real ? real(fd, data, n, at) : -1;
}

extern "C" ssize_t sendfile(int to, int from, off_t* at, size_t n) noexcept
{
    using TSend = ssize_t (*)(int, int, off_t*, size_t);
    static const TSend real = killed_writer::Real<TSend>("sendfile");
    // Only the target counts: copying out of the folder changes nothing in it.
    if (n > 0 && killed_writer::UnderFd(to))
        killed_writer::Change();
    return real ? real(to, from, at, n) : -1;
}

extern "C" int ftruncate(int fd, off_t size) noexcept
{
    using TTruncate = int (*)(int, off_t);
    static const TTruncate real = killed_writer::Real<TTruncate>("ftruncate");
    if (killed_writer::UnderFd(fd))
        killed_writer::Change();
    return real ? real(fd, size) : -1;
}

extern "C" int ftruncate64(int fd, off64_t size) noexcept
{
    using TTruncate = int (*)(int, off64_t);
    static const TTruncate real = killed_writer::Real<TTruncate>("ftruncate64");
    if (killed_writer::UnderFd(fd))
        killed_writer::Change();
    return real ? real(fd, size) : -1;
}

extern "C" int unlink(const char* path) noexcept
{
    using TUnlink = int (*)(const char*);
    static const TUnlink real = killed_writer::Real<TUnlink>("unlink");
    if (killed_writer::Under(path))
        killed_writer::Change();
    return real ? real(path) : -1;
}

extern "C" int rename(const char* from, const char* to) noexcept
{
    using TRename = int (*)(const char*, const char*);
    static const TRename real = killed_writer::Real<TRename>("rename");
    // A move within the folder is one change, and so is one into or out of it.
    if (killed_writer::Under(from) || killed_writer::Under(to))
        killed_writer::Change();
    return real ? real(from, to) : -1;
}

extern "C" int renameat2(int fromDir, const char* from, int toDir, const char* to, unsigned flags) noexcept
{
    using TRename = int (*)(int, const char*, int, const char*, unsigned);
    static const TRename real = killed_writer::Real<TRename>("renameat2");
    if (killed_writer::Under(from) || killed_writer::Under(to))
        killed_writer::Change();
    return real ? real(fromDir, from, toDir, to, flags) : -1;
}

namespace qortest {

std::string KilledWriter::NewFolder(const char* prefix)
{
    namespace fs = std::filesystem;
    std::error_code ec;
    const fs::path base = fs::is_directory("/dev/shm", ec) && ::access("/dev/shm", W_OK) == 0 ? fs::path("/dev/shm")
                                                                                           : fs::temp_directory_path();
    std::string tmpl = (base / (std::string(prefix) + "-XXXXXX")).string();
    // mkdtemp() fills in the X's in place, so tmpl holds the final name; an empty string means
    // failure.
    return ::mkdtemp(tmpl.data()) ? tmpl : std::string();
}

long KilledWriter::CountChanges(const std::string& folder, const std::function<void()>& run)
{
    killed_writer::Arm(folder, 0);
    run();
    const long count = killed_writer::g_Count;
    // An empty folder name switches the watching off, so later file calls in this process are not
    // counted.
    killed_writer::g_Folder.clear();
    return count;
}

KilledWriter::KilledWriter(const std::string& folder, long killAt, int from, int to, const TStep& step) : m_From(from)
{
    int fds[2];
    // On failure m_Pid stays -1 and Started() is false.
    if (::pipe2(fds, O_CLOEXEC) != 0)
        return;
    m_Pid = ::fork();
    if (m_Pid == 0) {
        ::close(fds[0]);
        killed_writer::Arm(folder, killAt);
        // from 3 and to 5 run steps 3 and 4. The report goes out only after the step returned
        // true, so a reported step is a committed one.
        for (int i = from; to < 0 || i < to; ++i)
            if (!step(i) || ::write(fds[1], &i, sizeof i) != static_cast<ssize_t>(sizeof i))
                _exit(2);
        // _exit() skips the exit handlers and static destructors the child inherited from the test
        // program.
        _exit(0);
    }
    ::close(fds[1]);
    if (m_Pid < 0)
        ::close(fds[0]);
    else
        m_Report = fds[0];
}

KilledWriter::~KilledWriter()
{
    // kill() takes 0 and -1 as many processes, so only a real child's pid may pass.
    if (m_Pid > 0) {
        ::kill(m_Pid, SIGKILL);
        Reap();
    }
    if (m_Report >= 0)
        ::close(m_Report);
}

bool KilledWriter::KillSoonAfterItsFirstStep(std::mt19937& random, unsigned maxMicros)
{
    // Needs a started writer that is not yet reaped, since m_Pid goes to kill() unchecked.
    pollfd in{m_Report, POLLIN, 0};
    const bool reported = ::poll(&in, 1, 60000) == 1;
    if (reported)
        std::this_thread::sleep_for(std::chrono::microseconds(random() % (maxMicros + 1)));
    ::kill(m_Pid, SIGKILL);
    return reported;
}

int KilledWriter::Reap()
{
    if (m_Pid > 0) {
        while (::waitpid(m_Pid, &m_Status, 0) < 0 && errno == EINTR) {
        }
        // Marks the child as reaped, so the destructor neither signals nor waits for a pid that
        // may have been reused.
        m_Pid = 0;
    }
    int i = 0, done = m_From;
    // Reports outlive their writer in the pipe, and its death closes the last write end, which
    // ends the loop. With from 5 and reports 5, 6, 7 the result is 8. A second Reap() has no pipe
    // left and returns from.
    while (m_Report >= 0 && ::read(m_Report, &i, sizeof i) == static_cast<ssize_t>(sizeof i))
        done = i + 1;
    if (m_Report >= 0)
        ::close(m_Report);
    m_Report = -1;
    return done;
}

bool KilledWriter::Killed() const { return WIFSIGNALED(m_Status) && WTERMSIG(m_Status) == SIGKILL; }

int KilledWriter::KillAtRandom(const std::string& folder, int rounds, int from, unsigned window, unsigned seed,
                               const TStep& step, const std::function<std::string(int, int)>& check,
                               const std::function<void()>& restart, std::string& first)
{
    std::mt19937 random(seed);
    int next = from, lost = 0;
    for (int round = 0; round < rounds; ++round) {
        KilledWriter writer(folder, 0, next, -1, step);
        std::string problem;
        int done = next;
        if (!writer.Started()) {
            problem = "no writer started";
        } else {
            const bool reported = writer.KillSoonAfterItsFirstStep(random, window);
            done = writer.Reap();
            // A writer that stops on a failed step also wakes the poll, by closing its pipe; its
            // exit status 2 then shows here as not killed.
            if (!reported || !writer.Killed())
                problem = "the writer reported nothing or was not killed, status " + std::to_string(writer.Status());
            else
                problem = check(next, done);
        }
        // If steps 0 to 4 were reported, done is 5 and the next writer begins at 6, because step 5
        // may already be in the store.
        next = done + 1;
        if (problem.empty())
            continue;
        if (lost++ == 0)
            first = "round " + std::to_string(round) + " (step " + std::to_string(done) + "): " + problem;
        // Each damage counts once: the next writer starts from a sound folder.
        restart();
    }
    return lost;
}

} // namespace qortest
