// Single-file and single-folder operations of pz::Files over Qt's file classes and POSIX calls,
// with the no-space rules that tell a full disk from other failures.
#include "FileUtilsP.h"

#include <Platform/DateTime/Time.h>
#include <Platform/IO/FileUtils.h>
#include <Platform/IO/Log.h>
#include <Platform/Strings/StrOps.h>
#include <Platform/Utils/Platform.h>
#include <Platform/Utils/System.h>

#include <QByteArray>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QString>
#include <QTemporaryFile>
#include <cerrno>
#include <cstdio>
#include <sys/stat.h>
#include <sys/time.h>
#include <unistd.h>

namespace pz {

namespace {

QString UtilsQString(const wchar* path) { return path ? QString::fromUtf16(path) : QString(); }

// The path in UTF-8 for the POSIX calls, cut at 4096 bytes.
TextA<4096> UtilsNarrow(const wchar* path)
{
    TextA<4096> narrow;
    if (path && *path && (!narrow.SetString(path) || narrow.IsEmpty())) {
        // The converting setter refuses a text that does not fit; cut the UTF-8 instead.
        const StringA whole(path);
        narrow.SetString(whole.GetString());
    }
    return narrow;
}

void UtilsSetNoSpace()
{
    Platform::PPlatformData* data = Platform::GetPlatformDataPtr();
    if (data && data->m_pSystem)
        data->m_pSystem->m_bIOError = true;
}

// A creation failed: the disk is full when the storage has no free byte left.
void UtilsCreationFailed(const wchar* path)
{
    if (System::FreeSpace(path) == 0)
        UtilsSetNoSpace();
}

// A copy or move failed: the disk is full when the target lacks the room of the source.
void UtilsTransferFailed(const wchar* source, const wchar* target)
{
    if (System::FreeSpace(target) < Files::GetFileLength(source))
        UtilsSetNoSpace();
}

// The copy goes to a new file beside the target, is synced, and is renamed over it: on one file
// system that replaces the target in one step, so a process killed (or a disk that fills) part way
// leaves the old target whole, where deleting it first would leave nothing. A source that is the
// target itself copies onto itself unchanged.
bool UtilsCopyOver(const QString& from, const QString& to)
{
    QFile in(from);
    if (!in.open(QIODevice::ReadOnly))
        return false;
    QTemporaryFile out(to + QStringLiteral(".XXXXXX"));
    if (!out.open())
        return false;
    char block[16384];
    for (;;) {
        const qint64 n = in.read(block, sizeof block);
        if (n < 0 || (n > 0 && out.write(block, n) != n))
            return false;
        if (n == 0)
            break;
    }
    if (!out.flush() || ::fsync(out.handle()) != 0)
        return false;
    // As QFile::copy leaves them: the source's permissions.
    out.setPermissions(in.permissions());
    const QByteArray fromName = QFile::encodeName(out.fileName()), toName = QFile::encodeName(to);
    if (::rename(fromName.constData(), toName.constData()) != 0)
        return false;
    out.setAutoRemove(false);
    return true;
}

} // namespace

// ---- Folders ----

bool Files::CreateFolder_(const wchar* path) { return QDir(UtilsQString(path)).mkpath(QStringLiteral(".")); }

bool Files::CreateFolder(const wchar* path)
{
    if (CreateFolder_(path))
        return true;
    UtilsCreationFailed(path);
    return false;
}

bool Files::CreateAllFolders_(const wchar* path)
{
    return QDir().mkpath(QFileInfo(UtilsQString(path)).absolutePath());
}

bool Files::CreateAllFolders(const wchar* path)
{
    if (CreateAllFolders_(path))
        return true;
    UtilsCreationFailed(path);
    return false;
}

bool Files::DelFolder(const wchar* path) { return QDir().rmdir(UtilsQString(path)); }

// ---- Files ----

bool Files::DeleteFile(const wchar* path)
{
    if (!path || !*path)
        return false;
    return QFile::remove(UtilsQString(path));
}

bool Files::CopyFile_(const wchar* source, const wchar* target, bool overwrite)
{
    if (!overwrite)
        return QFile::copy(UtilsQString(source), UtilsQString(target));
    return target && *target && UtilsCopyOver(UtilsQString(source), UtilsQString(target));
}

bool Files::CopyFile(const wchar* source, const wchar* target, bool overwrite)
{
    if (CopyFile_(source, target, overwrite))
        return true;
    UtilsTransferFailed(source, target);
    return false;
}

bool Files::MoveFile_(const wchar* source, const wchar* target, bool overwrite)
{
    if (!target || GetFileLength(source) == -1)
        return false;
    if (wcscmp(source, target) == 0)
        return true;
    const QString from = UtilsQString(source), to = UtilsQString(target);
    if (overwrite) {
        // On one file system rename(2) replaces the target in one step, so that the old file or
        // the new one is there at every instant: a process killed between a delete and a move
        // would leave neither. Only across file systems, where no rename can, the target goes
        // first and Qt copies.
        const QByteArray fromName = QFile::encodeName(from), toName = QFile::encodeName(to);
        if (::rename(fromName.constData(), toName.constData()) == 0)
            return true;
        if (errno != EXDEV)
            return false;
        DeleteFile(target);
    }
    return QFile::rename(from, to);
}

bool Files::MoveFile(const wchar* source, const wchar* target, bool overwrite)
{
    if (MoveFile_(source, target, overwrite))
        return true;
    UtilsTransferFailed(source, target);
    return false;
}

int64 Files::GetFileLength(const wchar* path)
{
    const QString name = _RemoveQrcPrefixIfExists(path);
    if (name.isEmpty() || !QFile::exists(name))
        return -1;
    return static_cast<int64>(QFileInfo(name).size());
}

// ---- Attributes and times ----

bool Files::GetFileAttributes(const wchar* path, bool& readOnly, bool& archive, bool& hidden)
{
    const QFileInfo info(_RemoveQrcPrefixIfExists(path));
    readOnly = !info.isWritable();
    archive = true;
    hidden = info.isHidden();
    return true;
}

bool Files::IsFileReadOnly(const wchar* path)
{
    bool readOnly = true, archive = true, hidden = false;
    GetFileAttributes(path, readOnly, archive, hidden);
    return readOnly;
}

bool Files::SetFileReadOnly(const wchar* path, bool readOnly)
{
    const TextA<4096> narrow = UtilsNarrow(path);
    struct stat st;
    if (::stat(narrow.GetString(), &st) != 0)
        return false;
    mode_t mode = st.st_mode & 07777;
    mode = readOnly ? (mode & ~static_cast<mode_t>(S_IWUSR)) : (mode | S_IWUSR);
    return ::chmod(narrow.GetString(), mode) == 0;
}

bool Files::SetFileModifiedTime(const wchar* path, const Time* time)
{
    Time now;
    if (!time) {
        now.SetUniversalTime();
        time = &now;
    }
    const int64 us = time->GetTime();
    // Microseconds kept in [0, 1000000) also before 1970.
    int64 seconds = us / 1000000;
    int64 micro = us % 1000000;
    if (micro < 0) {
        micro += 1000000;
        --seconds;
    }
    struct timeval times[2];
    times[0].tv_sec = static_cast<time_t>(seconds);
    times[0].tv_usec = static_cast<suseconds_t>(micro);
    times[1] = times[0];
    return ::utimes(UtilsNarrow(path).GetString(), times) == 0;
}

uint64 Files::GetFileUniqueId(const wchar* path)
{
    const TextA<4096> narrow = UtilsNarrow(path);
    struct stat st;
    if (::stat(narrow.GetString(), &st) != 0) {
        const int error = errno;
        LogHelper(Log::eError, __FILE__, __LINE__, "E")
            .LogA_("<%s><%s> Cannot stat: %s (%d)", "Platform", ConvertFuncName(__PRETTY_FUNCTION__, __FUNCTION__),
                   narrow.GetString(), error);
        return 0;
    }
    return static_cast<uint64>(st.st_ino);
}

bool Files::CreateSymlink(const wchar* target, const wchar* link)
{
    return ::symlink(UtilsNarrow(target).GetString(), UtilsNarrow(link).GetString()) == 0;
}

} // namespace pz
