// Disk figures, processes and the host's names.
#include <Platform/IO/FileUtils.h>
#include <Platform/Strings/StrOps.h>
#include <Platform/Utils/Platform.h>
#include <Platform/Utils/System.h>
#include <cerrno>
#include <cstring>
#include <climits>
#include <csignal>
#include <pwd.h>
#include <sys/stat.h>
#include <sys/statvfs.h>
#include <sys/wait.h>
#include <unistd.h>

namespace pz {

int64 System::GetDiskInfo(const wchar* path, EDiskInfo kind)
{
    if (kind != eDiskFree && kind != eDiskSize)
        return -1;
    StringW probe(path ? path : u"");
    // A missing path is measured on its nearest existing ancestor: "/" or "." at worst.
    while (Files::GetFileLength(probe.GetString()) == -1) {
        const StringW before(probe);
        if (Files::EqualPaths(Files::RemoveLastName(probe).GetString(), before.GetString()))
            return -1; // nothing left to drop
    }
    struct statvfs vfs;
    if (statvfs(StringA(probe).GetString(), &vfs) != 0)
        return -1;
    const uint64 blocks = kind == eDiskFree ? vfs.f_bavail : vfs.f_blocks;
    return static_cast<int64>(blocks * vfs.f_frsize);
}

int System::CreateProcess(const wchar* program, const wchar*, const wchar*, bool, bool)
{
    if (!program || !*program)
        return 0;
    // Everything the child needs is made before fork: after it only exec and _exit are safe.
    StringA path(program);
    const char* name = std::strrchr(path.GetString(), '/');
    name = name ? name + 1 : path.GetString();
    char* argv[2] = {const_cast<char*>(name), nullptr};
    const pid_t pid = fork();
    if (pid == 0) {
        execv(path.GetString(), argv);
        _exit(127);
    }
    return pid > 0 ? static_cast<int>(pid) : 0;
}

void System::TerminateProcess(int pid)
{
    if (pid <= 0)
        return; // 0 and negative ids would signal whole process groups
    kill(pid, SIGTERM);
    int status = 0;
    waitpid(pid, &status, WNOHANG);
}

bool System::GetProcessPath(StringW& out, bool withFileName)
{
    out.Empty();
    char buf[4096];
    const ssize_t n = readlink("/proc/self/exe", buf, sizeof(buf) - 1);
    if (n <= 0)
        return false;
    buf[n] = 0;
    if (!out.SetString(buf))
        return false;
    if (!withFileName)
        Files::RemoveFileName(out);
    return true;
}

bool System::GetApplicationName(StringW& out)
{
    StringW full;
    if (!GetProcessPath(full, true))
        return false;
    return out.SetString(Files::ExtractFile(full).GetString());
}

bool System::GetHostName(StringW& out)
{
    out.Empty();
    char buf[512];
    if (gethostname(buf, sizeof(buf)) != 0)
        return false;
    buf[sizeof(buf) - 1] = 0;
    return out.SetString(buf);
}

bool System::GetUserName(StringW& out)
{
    out.Empty();
    passwd entry;
    passwd* found = nullptr;
    char buf[4096];
    if (getpwuid_r(getuid(), &entry, buf, sizeof(buf), &found) != 0 || !found)
        return true;
    return out.SetString(found->pw_name);
}

bool System::GetCurrentPath(StringW& out)
{
    out.Empty();
    char buf[PATH_MAX];
    if (!getcwd(buf, sizeof(buf)))
        return false;
    return out.SetString(buf);
}

} // namespace pz
