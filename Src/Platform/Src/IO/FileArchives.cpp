// Archives and single-file compression through the system's tar and gzip. The programs are run by
// absolute path with fork and execv: no shell, no search path, every name one argument, and "--"
// before the names so that none is taken as an option.
#include <Platform/Containers/mbuffer.h>
#include <Platform/IO/FileUtils.h>
#include <Platform/STL/stl_deque.h>
#include <Platform/Strings/DString.h>
#include <Platform/Strings/StrOps.h>
#include <Platform/Threads/Thread.h>
#include <Platform/Utils/Platform.h>
#include <Platform/Utils/System.h>

#include <QFile>
#include <QString>
#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

namespace pz {

namespace filearchive_detail {

using TArgs = deque<StringA>;

const char* const kTarPaths[] = {"/bin/tar", "/usr/bin/tar"};
const char* const kGzipPaths[] = {"/bin/gzip", "/usr/bin/gzip"};

// A removal that keeps failing is given up after this many tries.
constexpr int kRemoveTries = 100;
// A listed member name longer than this is refused rather than buffered.
constexpr std::size_t kMaxMemberLine = 65536;

template <std::size_t N> const char* FindProgram(const char* const (&candidates)[N])
{
    for (const char* path : candidates)
        if (::access(path, X_OK) == 0)
            return path;
    return nullptr;
}

void ArchiveSetNoSpace()
{
    Platform::PPlatformData* data = Platform::GetPlatformDataPtr();
    if (data && data->m_pSystem)
        data->m_pSystem->m_bIOError = true;
}

// Runs program with args (args[0] is its name), in folder when given, its standard output to
// outFd when not -1. The exit status, or -1 when it could not start or did not exit normally.
int RunProgram(const char* program, TArgs& args, const char* folder, int outFd)
{
    if (!program)
        return -1;
    // Everything the child needs is made before fork: after it only async-signal-safe calls.
    mbuffer<char*> argv;
    if (!argv.set(args.size() + 1))
        return -1;
    for (std::size_t i = 0; i < args.size(); ++i)
        argv[i] = const_cast<char*>(args[i].GetString());
    argv[args.size()] = nullptr;
    const pid_t pid = ::fork();
    if (pid < 0)
        return -1;
    if (pid == 0) {
        if (folder && ::chdir(folder) != 0)
            _exit(127);
        if (outFd != -1 && ::dup2(outFd, STDOUT_FILENO) == -1)
            _exit(127);
        ::execv(program, argv.data());
        _exit(127);
    }
    int status = 0;
    while (::waitpid(pid, &status, 0) == -1)
        if (errno != EINTR)
            return -1;
    return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

bool AddArg(TArgs& args, const char* text)
{
    const std::size_t before = args.size();
    args.push_back(StringA(text));
    return args.size() == before + 1 && (!*text || !args.back().IsEmpty());
}

bool AddArg(TArgs& args, const wchar* text)
{
    StringA narrow;
    if (text && *text && !narrow.SetString(text))
        return false;
    const std::size_t before = args.size();
    args.push_back(std::move(narrow));
    return args.size() == before + 1;
}

// A member that would land outside the target folder: absolute, or with a ".." component.
bool UnsafeMember(const char* name, std::size_t len)
{
    if (len == 0)
        return false;
    if (name[0] == '/')
        return true;
    std::size_t start = 0;
    for (std::size_t i = 0; i <= len; ++i) {
        if (i == len || name[i] == '/') {
            if (i - start == 2 && name[start] == '.' && name[start + 1] == '.')
                return true;
            start = i + 1;
        }
    }
    return false;
}

// Lists the archive with tar and checks every member; false when one is unsafe or the listing
// fails. Lines are checked as they come, so a huge listing needs no more than one line of memory.
bool ArchiveMembersSafe(const char* tar, const StringA& archive)
{
    int fds[2];
    if (::pipe2(fds, O_CLOEXEC) != 0)
        return false;
    TArgs args;
    if (!AddArg(args, "tar") || !AddArg(args, "-tPf") || !AddArg(args, archive.GetString())) {
        ::close(fds[0]);
        ::close(fds[1]);
        return false;
    }
    mbuffer<char*> argv;
    if (!argv.set(args.size() + 1)) {
        ::close(fds[0]);
        ::close(fds[1]);
        return false;
    }
    for (std::size_t i = 0; i < args.size(); ++i)
        argv[i] = const_cast<char*>(args[i].GetString());
    argv[args.size()] = nullptr;
    const pid_t pid = ::fork();
    if (pid < 0) {
        ::close(fds[0]);
        ::close(fds[1]);
        return false;
    }
    if (pid == 0) {
        if (::dup2(fds[1], STDOUT_FILENO) == -1)
            _exit(127);
        ::execv(tar, argv.data());
        _exit(127);
    }
    ::close(fds[1]);
    bool safe = true;
    mbuffer<char> line;
    std::size_t used = 0;
    if (!line.set(kMaxMemberLine))
        safe = false;
    char chunk[4096];
    for (;;) {
        const ssize_t got = ::read(fds[0], chunk, sizeof(chunk));
        if (got < 0 && errno == EINTR)
            continue;
        if (got <= 0)
            break;
        // Keep draining after a refusal so that tar is never left blocked on a full pipe.
        for (ssize_t i = 0; i < got && safe; ++i) {
            if (chunk[i] == '\n') {
                safe = !UnsafeMember(line.data(), used);
                used = 0;
            } else if (used < line.size()) {
                line[used++] = chunk[i];
            } else {
                safe = false;
            }
        }
    }
    if (safe && used)
        safe = !UnsafeMember(line.data(), used);
    ::close(fds[0]);
    int status = 0;
    while (::waitpid(pid, &status, 0) == -1)
        if (errno != EINTR)
            return false;
    return safe && WIFEXITED(status) && WEXITSTATUS(status) == 0;
}

bool Exists(const wchar* path) { return Files::GetFileLength(path) != -1; }

// The type of the file part alone: a '.' in a folder name is not the file's type.
int32 FileTypeDot(const StringW& path)
{
    const int32 dot = path.ReverseFind(u'.');
    const int32 slash = path.ReverseFind(u'/');
    return dot > slash ? dot : -1;
}

} // namespace filearchive_detail

using namespace filearchive_detail;

bool Files::ShellArchiveFiles(const wchar* folder, const wchar* members, const wchar* archive, bool compress,
                              bool removeFiles)
{
    const char* tar = FindProgram(kTarPaths);
    if (!tar || !folder || !*folder || !archive || !*archive)
        return false;
    StringA where;
    if (!where.SetString(folder))
        return false;
    TArgs args;
    bool ok = AddArg(args, "tar") && AddArg(args, compress ? "czf" : "cf") && AddArg(args, archive);
    // Options before "--": after it every word is a member name.
    if (removeFiles)
        ok = ok && AddArg(args, "--remove-files");
    ok = ok && AddArg(args, "--");
    // One member per line: names may hold spaces.
    const StringW list(members ? members : u"");
    uint32 start = 0;
    const uint32 len = list.GetLength();
    for (uint32 i = 0; ok && i <= len; ++i) {
        if (i == len || list.GetString()[i] == u'\n') {
            if (i > start)
                ok = AddArg(args, StringW(list.GetString() + start, i - start).GetString());
            start = i + 1;
        }
    }
    return ok && RunProgram(tar, args, where.GetString(), -1) == 0;
}

bool Files::ShellUnarchiveFiles(const wchar* archive, const wchar* folder)
{
    const char* tar = FindProgram(kTarPaths);
    if (!tar || !archive || !*archive || !folder || !*folder)
        return false;
    TArgs args;
    if (!AddArg(args, "tar") || !AddArg(args, "-C") || !AddArg(args, folder) || !AddArg(args, "-xf") ||
        !AddArg(args, archive))
        return false;
    if (!ArchiveMembersSafe(tar, args[4]))
        return false;
    return RunProgram(tar, args, nullptr, -1) == 0;
}

bool Files::ShellCompressFile(const wchar* source, const wchar* target, bool best, bool removeSource)
{
    const char* gzip = FindProgram(kGzipPaths);
    if (!gzip || !source || !*source || !target || !*target || !Exists(source))
        return false;
    StringA out;
    if (!out.SetString(target))
        return false;
    // Opening the target empties it: never when it is the source itself.
    struct stat ss, ts;
    const StringA in(source);
    if (::stat(in.GetString(), &ss) == 0 && ::stat(out.GetString(), &ts) == 0 && ss.st_dev == ts.st_dev &&
        ss.st_ino == ts.st_ino)
        return false;
    TArgs args;
    if (!AddArg(args, "gzip") || !AddArg(args, "-n") || !AddArg(args, "-f") || !AddArg(args, "-c") ||
        !AddArg(args, best ? "-9" : "-5") || !AddArg(args, "--") || !AddArg(args, source))
        return false;
    const int fd = ::open(out.GetString(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0666);
    if (fd == -1)
        return false;
    const int status = RunProgram(gzip, args, nullptr, fd);
    ::close(fd);
    if (status != 0) {
        ::unlink(out.GetString()); // a half-written target is no result
        return false;
    }
    if (removeSource) {
        const QString name = QString::fromUtf16(source);
        for (int tries = 0; QFile::exists(name); ++tries) {
            if (tries == kRemoveTries)
                return false;
            if (!QFile::remove(name))
                Thread::Sleep(0);
        }
    }
    return true;
}

bool Files::ShellUncompressFile(const wchar* source, const wchar* target)
{
    const char* gzip = FindProgram(kGzipPaths);
    if (!gzip || !source || !*source || !target || !*target)
        return false;
    StringW packed(source);
    const int32 dot = FileTypeDot(packed);
    if (dot < 0 || wcscmp_nocase(packed.GetString() + dot + 1, u"gz") != 0) {
        if (dot >= 0)
            packed.Truncate(static_cast<uint32>(dot));
        packed += u".gz";
        if (!MoveFile_(source, packed.GetString(), true) &&
            System::FreeSpace(packed.GetString()) < GetFileLength(source))
            ArchiveSetNoSpace();
    }
    TArgs args;
    if (!AddArg(args, "gzip") || !AddArg(args, "-d") || !AddArg(args, "-f") || !AddArg(args, "--") ||
        !AddArg(args, packed.GetString()))
        return false;
    if (RunProgram(gzip, args, nullptr, -1) != 0)
        return false;
    // gzip drops the ".gz".
    StringW unpacked(packed);
    unpacked.Truncate(packed.GetLength() - 3);
    if (MoveFile_(unpacked.GetString(), target, true))
        return true;
    if (System::FreeSpace(target) < GetFileLength(unpacked.GetString()))
        ArchiveSetNoSpace();
    return false;
}

} // namespace pz
