// The pz::Files operations over whole folders or through the file stream and the folder listing:
// folder removal, matching deletes and copies, the streamed copy, growing a file, probes, times
// and the file-system description.
#include "FileUtilsP.h"

#include <Platform/Containers/mbuffer.h>
#include <Platform/DateTime/Time.h>
#include <Platform/IO/BinFile.h>
#include <Platform/IO/FileUtils.h>
#include <Platform/IO/FolderData.h>
#include <Platform/IO/Log.h>
#include <Platform/STL/shared_ptr.h>
#include <Platform/Strings/StrOps.h>
#include <Platform/Utils/Exception.h>
#include <Platform/Utils/Platform.h>
#include <Platform/Utils/System.h>

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QFileInfoList>
#include <QString>
#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <sys/stat.h>
#include <sys/statfs.h>
#include <unistd.h>

namespace pz {

namespace folderops_detail {

// Does the folder-wide and whole-file work behind pz::Files on top of POSIX calls, Qt, BinFile and
// FolderData. CopyFiles takes its file names from a FolderData listing and hands each one to
// CopyFile or MoveFile, making target folders only when a first try fails. CopyFile streams
// through one heap buffer, keeps its failure in locals and reports it through CopyError once both
// files are closed. Paths come in as UTF-16 and pass through FolderOpsNarrow before the direct
// POSIX calls on them. Results go back as return values, with CopyFile also setting the last error
// and a full disk setting a flag in the platform data.
const char* const kFolderOpsSrc = "Src/Platform/Src/IO/FolderOps";

// Copy buffers tried in turn when the heap is short.
constexpr std::size_t kCopyBufferSizes[] = {2097152, 1048576, 512000, 102400};

void FolderOpsSetNoSpace()
{
    // Without platform data or its system object there is nowhere to keep the flag, and the call
    // does nothing.
    Platform::PPlatformData* data = Platform::GetPlatformDataPtr();
    if (data && data->m_pSystem)
        data->m_pSystem->m_bIOError = true;
}

void CopyError(Exception::PTypes type, int code, unsigned line)
{
    // Records the error instead of throwing it. The line is passed in because CopyFile calls this
    // long after the failing statement has run.
    PZ_SET_LAST_ERROR_AT(type, code, line, kFolderOpsSrc, nullptr);
}

// UTF-8 for the POSIX calls, cut at 4096 bytes.
TextA<4096> FolderOpsNarrow(const wchar* path)
{
    // A null or empty path gives an empty text. A path that does not convert straight into the
    // fixed buffer is converted on the heap first and then set from there.
    TextA<4096> narrow;
    if (path && *path && (!narrow.SetString(path) || narrow.IsEmpty())) {
        const StringA whole(path);
        narrow.SetString(whole.GetString());
    }
    return narrow;
}

bool IsAllZero(const unsigned char* p, std::size_t n)
{
    // Comparing the block with itself shifted by one byte shows that each byte equals the next, so
    // a zero first byte makes them all zero. With n = 4, bytes 0..2 are compared with bytes 1..3.
    // The test for n == 0 must come first, as p[0] may not be read then and n - 1 would wrap.
    return n == 0 || (p[0] == 0 && std::memcmp(p, p + 1, n - 1) == 0);
}

// Both paths name one existing file (a link, a second name or the same text).
bool SameFile(const wchar* a, const wchar* b)
{
    struct stat sa, sb;
    // Device and inode together identify a file, whatever its path text. If either stat fails the
    // answer is false, so a target that does not exist yet is not taken for the source.
    return ::stat(FolderOpsNarrow(a).GetString(), &sa) == 0 && ::stat(FolderOpsNarrow(b).GetString(), &sb) == 0 &&
           sa.st_dev == sb.st_dev && sa.st_ino == sb.st_ino;
}

// Tests access by really opening the file in the given mode, so a mode that empties or creates
// files does so here too.
bool OpenProbe(const wchar* path, BinFile::POpenModes mode)
{
    BinFile file;
    const bool ok = file.Open(path, mode);
    file.Close();
    return ok;
}

struct PKindName {
    const char* name;
    int32 kind;
};
// Names are compared without regard to case, and a type missing from this table gives 0.
const PKindName kFileSystemKinds[] = {{"vfat", 1}, {"exfat", 2}, {"ntfs", 3},    {"ext3", 4},
                                      {"ext4", 5}, {"nfs", 6},   {"sdcardfs", 7}};

int32 FileSystemKind(const char* type)
{
    for (const PKindName& k : kFileSystemKinds)
        if (strcmp_nocase(type, k.name) == 0)
            return k.kind;
    return 0;
}

void LogFsError(const char* format, const char* function, const char* text, int error)
{
    // The format must take three strings and then an int, in this order; the first is filled with
    // "Platform".
    LogHelper(Log::eError, __FILE__, __LINE__, "E").LogA_(format, "Platform", function, text, error);
}

} // namespace folderops_detail

using namespace folderops_detail;

// ---- Folders ----

bool Files::DeleteFolder(const wchar* path)
{
    if (!path || !*path)
        return false;
    // Decide on the entry itself, not on what a link points to: "dir/" would follow a link.
    TextA<4096> self = FolderOpsNarrow(path);
    // Turns "/a//" into "/a", while the length test keeps "/" itself from becoming empty.
    while (self.GetLength() > 1 && self.GetString()[self.GetLength() - 1] == '/')
        self.Truncate(self.GetLength() - 1);
    struct stat st;
    if (::lstat(self.GetString(), &st) != 0 || !S_ISDIR(st.st_mode))
        return false;
    // Hidden entries and dangling links too, or the folder would never become empty.
    QDir dir(QString::fromUtf8(self.GetString()));
    dir.setFilter(QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot);
    dir.setSorting(QDir::NoSort);
    // The entries are gathered in full before the first removal, so deleting does not disturb the
    // walk.
    const QFileInfoList entries = dir.entryInfoList();
    for (const QFileInfo& entry : entries) {
        const QByteArray child = entry.absoluteFilePath().toUtf8();
        struct stat cst;
        // An entry that has vanished since the listing is skipped.
        if (::lstat(child.constData(), &cst) != 0)
            continue;
        if (S_ISDIR(cst.st_mode))
            DeleteFolder(StringW(child.constData()).GetString());
        else
            ::unlink(child.constData()); // a link goes as a link
    }
    // Results of the removals inside the folder are not collected; only this call decides what the
    // caller sees.
    return DelFolder(path);
}

// False means only that no listing object could be had. No match, or a file that could not be
// removed, still gives true.
bool Files::DeleteAllFiles(const wchar* folder, const wchar* pattern)
{
    shared_ptr<FolderData> list = FolderData::New(folder);
    if (!list)
        return false;
    list->OpenFileData(pattern, false);
    for (int i = 0;; ++i) {
        const wchar* file = list->GetFile(i);
        if (!file)
            break;
        if (*file)
            QFile::remove(QString::fromUtf16(file));
    }
    return true;
}

// ---- Files ----

bool Files::CopyFile(PCopyFileListener* listener, const wchar* source, const wchar* target, bool overwrite)
{
    // A length of -1 stands for a file that is not there, so an existing empty file also blocks
    // the copy.
    if (!overwrite && GetFileLength(target) != -1) {
        CopyError(Exception::eFileOpenClose, 1, __LINE__);
        return false;
    }
    // The buffer is taken before either file is opened, so running out of memory leaves the target
    // untouched.
    mbuffer<unsigned char> buffer;
    for (std::size_t size : kCopyBufferSizes)
        if (buffer.set(size))
            break;
    if (buffer.empty()) {
        CopyError(Exception::eAllocMemory, 0, __LINE__);
        return false;
    }
    // Opening the target empties it: never when it is the source itself, and only once the
    // source is known to open, so a failed start leaves an existing target alone.
    if (SameFile(source, target)) {
        CopyError(Exception::eFileOpenClose, 2, __LINE__);
        return false;
    }
    BinFile in;
    if (!in.Open(source, BinFile::eRead)) {
        CopyError(Exception::eFileOpenClose, 3, __LINE__);
        return false;
    }
    BinFile out;
    if (!out.Open(target, BinFile::eWrite)) {
        in.Close();
        CopyError(Exception::eFileOpenClose, 2, __LINE__);
        return false; // nothing was made to clean up
    }
    // 64-bit counts: files of 4 GiB and more copy whole.
    const long size = in.GetSize();
    const uint64 total = size > 0 ? static_cast<uint64>(size) : 0;
    // The listener takes 32-bit numbers, so both counts are shifted by the same amount and their
    // ratio holds. A total of 5 GiB (5368709120) exceeds 4294967295, giving shift 1 and a reported
    // total of 2684354560.
    unsigned shift = 0;
    while ((total >> shift) > 0xFFFFFFFFull)
        ++shift;
    uint64 copied = 0, reported = 0;
    bool holeAtEnd = false;
    int failType = Exception::eNoError, failCode = 0;
    unsigned failLine = 0;
    // A second descriptor only asks where the data lies, so that holes are skipped, not read.
    const int holes = ::open(FolderOpsNarrow(source).GetString(), O_RDONLY | O_CLOEXEC);
    while (copied < total) {
        // Without the second descriptor the copy still works, reading every byte.
        if (holes != -1) {
            const off_t data = ::lseek(holes, static_cast<off_t>(copied), SEEK_DATA);
            // ENXIO means no data follows, so the rest is a hole up to total. Any other error
            // gives next == copied, and the chunk is read as usual.
            const uint64 next = data >= 0 ? static_cast<uint64>(data) : (errno == ENXIO ? total : copied);
            if (next > copied) {
                // Limited to total, since the source may have grown since its size was taken. Both
                // files move by the same distance: with copied at 0 and data starting at 1048576,
                // both go to 1048576 and nothing is read.
                const uint64 skip = (next < total ? next : total) - copied;
                if (!in.Seek(static_cast<long>(copied + skip), Stream::eSeekStart) ||
                    !out.Seek(static_cast<long>(copied + skip), Stream::eSeekStart)) {
                    failType = Exception::eFileWrite, failCode = 5, failLine = __LINE__;
                    break;
                }
                copied += skip;
                holeAtEnd = true;
                if (copied >= total)
                    break;
            }
        }
        const uint64 left = total - copied;
        const unsigned long chunk = static_cast<unsigned long>(left < buffer.size() ? left : buffer.size());
        // A short read is a failure, for instance when the source shrank during the copy.
        if (in.Read(buffer.data(), chunk) != chunk) {
            failType = Exception::eFileRead, failCode = 4, failLine = __LINE__;
            break;
        }
        // Zero chunks become holes, so a sparse file stays sparse.
        holeAtEnd = IsAllZero(buffer.data(), chunk);
        // Seeking by the chunk keeps the target's position equal to copied, which the next plain
        // write relies on.
        if (holeAtEnd ? !out.Seek(static_cast<long>(chunk), Stream::eSeekCurrent) : out.Write(buffer.data(), chunk) != chunk) {
            failType = Exception::eFileWrite, failCode = 5, failLine = __LINE__;
            break;
        }
        copied += chunk;
        // A false return from the listener stops the copy and is handled as a failure with code 6.
        if (listener &&
            !listener->OnProgress(static_cast<uint32>(copied >> shift), static_cast<uint32>(total >> shift))) {
            failType = Exception::eFileRead, failCode = 6, failLine = __LINE__;
            break;
        }
        reported = copied;
    }
    // Seeking past the end does not lengthen a file, so a target that ends in a hole would stay
    // short without this.
    if (failType == Exception::eNoError && holeAtEnd && !out.SetSize(static_cast<long>(total)))
        failType = Exception::eFileWrite, failCode = 5, failLine = __LINE__;
    if (holes != -1)
        ::close(holes);
    // A trailing hole leaves the loop before the listener is called, so the final count is
    // reported here. An empty source has both counts at 0 and makes no call.
    if (failType == Exception::eNoError && listener && reported != copied &&
        !listener->OnProgress(static_cast<uint32>(copied >> shift), static_cast<uint32>(total >> shift)))
        failType = Exception::eFileRead, failCode = 6, failLine = __LINE__;
    in.Close();
    out.Close();
    // All failures after the opening of the target meet here, with both files closed, and the
    // partly written target is deleted. With overwrite, the former content is gone by then too.
    if (failType != Exception::eNoError) {
        CopyError(static_cast<Exception::PTypes>(failType), failCode, failLine);
        DeleteFile(target);
        return false;
    }
    return true;
}

bool Files::CopyFiles(const wchar* sourceFolder, const wchar* targetFolder, bool move, const wchar* pattern,
                      bool overwrite, bool recursive)
{
    shared_ptr<FolderData> list = FolderData::New(sourceFolder);
    if (!list || !list->OpenFolderData(pattern, recursive))
        return false;
    bool ok = true;
    for (int i = 0;; ++i) {
        const wchar* file = list->GetFile(i);
        if (!file)
            break;
        StringW target(targetFolder ? targetFolder : u"");
        const wchar* slash = wcsrchr(file, u'/');
        // A recursive run keeps the path below the source folder, so files of the same name in
        // different subfolders stay apart. Otherwise only the name counts: "/a/c.txt" gives
        // "c.txt".
        MakePath(target, recursive ? GetRelative(sourceFolder ? sourceFolder : u"", file) : (slash ? slash + 1 : file));
        const wchar* to = target.GetString();
        auto run = [&]() { return move ? MoveFile(file, to, overwrite) : CopyFile(file, to, overwrite); };
        if (run())
            continue;
        // The target folders are made only after a failure: most copies go to existing folders.
        if (!CreateAllFolders_(to) && System::FreeSpace(to) == 0)
            FolderOpsSetNoSpace();
        // run() must stand first: with ok in front, one lost file would keep all later ones from
        // their second try. A file that fails twice makes the result false, but the loop goes on.
        ok = run() && ok;
    }
    if (move)
        DelFolder(sourceFolder);
    return ok;
}

bool Files::SetFileSize(const wchar* path, int64 size)
{
    // Only grows a file: a size at or below the present length is refused. A missing file has
    // length -1 and passes.
    if (!path || !*path || size <= 0 || GetFileLength(path) >= size)
        return false;
    BinFile file;
    if (!file.Open(path, BinFile::eReadWriteAlways))
        return false;
    const char zero = 0;
    // Writing the last byte sets the length, and the gap before it reads as zeros. For size 10 the
    // write goes to offset 9.
    const bool ok = file.Seek(static_cast<long>(size - 1), Stream::eSeekStart) && file.Write(&zero, 1) == 1;
    file.Close();
    return ok;
}

bool Files::IsValidPath(const wchar* path, bool& exists)
{
    exists = false;
    if (!path || !*path)
        return false;
    // This must come before the probe below, because opening with eWrite would empty an existing
    // file.
    if (GetFileLength(path) != -1) {
        exists = true;
        return true;
    }
    BinFile probe;
    if (!probe.Open(path, BinFile::eWrite))
        return false;
    probe.Close();
    // Removes the file the probe has just created, so the check leaves nothing behind.
    DeleteFile(path);
    return true;
}

// ---- Times ----

Time Files::GetFileModifiedTime(const wchar* path, bool includeFolders)
{
    // The time comes from listing the parent folder with the last name as the pattern. Time(0) is
    // returned whenever nothing is found.
    const StringW folder = RemoveLastName(path);
    const StringW name = ExtractLastName(path);
    shared_ptr<FolderData> list = FolderData::New(folder.GetString());
    if (!list)
        return Time(0);
    if (includeFolders) {
        if (!list->OpenFolderData(name.GetString(), name.GetString(), false))
            return Time(0);
        // A matching file takes precedence; the folder's time is read only when the listing has no
        // file.
        if (const Time* t = list->GetTime(0))
            return *t;
        list->MoveFirstFolder();
        const Time* t = list->GetFolderTime();
        return t ? *t : Time(0);
    }
    list->OpenFileData(name.GetString(), false);
    const Time* t = list->GetTime(0);
    return t ? *t : Time(0);
}

// ---- Probes ----

bool Files::CanReadPath(const wchar* path) { return OpenProbe(path, BinFile::eRead); }

bool Files::CanReadWritePath(const wchar* path) { return OpenProbe(path, BinFile::eReadWrite); }

// Answered by the read-write open alone, without looking at the file system's type.
bool Files::IsNativeFileSystemPath(const wchar* path) { return CanReadWritePath(path); }

bool Files::IsFastRandomAccessFileSystemPath(const wchar* path) { return CanReadWritePath(path); }

bool Files::CanAccessPath(const wchar* path, BinFile::POpenModes mode)
{
    if (mode == BinFile::eRead)
        return CanReadPath(path);
    // Depends on the order of the enumerators: any mode between eWrite and eAppend counts as
    // writing. The probe opens with eReadWrite instead of the mode asked for, as eWrite would
    // empty the file.
    if (mode >= BinFile::eWrite && mode <= BinFile::eAppend)
        return CanReadWritePath(path);
    return false;
}

// ---- File system ----

Files::PFileSystemInfo Files::GetFileSystemInfo(const wchar* path)
{
    // Filled step by step, so a later failure returns what was found up to then: if /proc/mounts
    // cannot be opened, id and hasNodes are set but kind keeps its initial value.
    PFileSystemInfo info;
    const TextA<4096> narrow = FolderOpsNarrow(path);
    const char* function = "Files::GetFileSystemInfo";
    struct statfs fs;
    if (::statfs(narrow.GetString(), &fs) != 0) {
        LogFsError("<%s><%s> Cannot statfs: %s (%d)", function, narrow.GetString(), errno);
        return info;
    }
    static_assert(sizeof(fs.f_fsid) == sizeof(info.id), "f_fsid is 8 bytes");
    // fsid_t has no portable members, so its bytes are copied as they are.
    std::memcpy(&info.id, &fs.f_fsid, sizeof(info.id));
    info.hasNodes = fs.f_files != 0;
    struct stat st;
    if (::stat(narrow.GetString(), &st) != 0) {
        LogFsError("<%s><%s> Cannot stat: %s (%d)", function, narrow.GetString(), errno);
        return info;
    }
    BinFile mounts;
    if (!mounts.Open(u"/proc/mounts", BinFile::eRead)) {
        LogFsError("<%s><%s> Cannot access: %s (%d)", function, "/proc/mounts", errno);
        return info;
    }
    StringA line;
    while (mounts.ReadLine(line)) {
        // Fields: device, mount point, type, ...; runs of spaces are one separator.
        StringA fields[3];
        int count = 0;
        const char* p = line.GetString();
        // "/dev/sda1 /mnt/sd  vfat rw" gives "/dev/sda1", "/mnt/sd" and "vfat"; the rest of the
        // line is not read.
        while (*p && count < 3) {
            while (*p == ' ')
                ++p;
            const char* start = p;
            while (*p && *p != ' ')
                ++p;
            // Spaces at the end of a line leave p at start and must not count as a field.
            if (p > start)
                fields[count++].SetString(start, static_cast<uint32>(p - start));
        }
        if (count < 3)
            continue;
        StringA mountPoint(fields[1]);
        // The added "/./" makes stat succeed only for a directory, so a mount on a single file is
        // passed over.
        mountPoint += "/./";
        struct stat mst;
        // The mount belongs to the path when both lie on the same device; the first such line
        // decides.
        if (::stat(mountPoint.GetString(), &mst) == 0 && mst.st_dev == st.st_dev) {
            info.kind = FileSystemKind(fields[2].GetString());
            break;
        }
    }
    mounts.Close();
    return info;
}

} // namespace pz
