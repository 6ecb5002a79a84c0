// The stdio-named file functions over QFile, and C library streams made from open QFiles.
#include "FileUtilsP.h"

#include <Platform/IO/File.h>
#include <Platform/Strings/DString.h>

#include <QFile>
#include <QString>
#include <atomic>
#include <sys/file.h>
#include <unistd.h>

namespace pz {

namespace {

std::atomic<uint64> g_FileOpenAttempts{0};

QIODevice::OpenMode FileQtOpenMode(const QString& path, const char16_t* mode)
{
    const char16_t first = mode ? mode[0] : 0;
    const char16_t second = first ? mode[1] : 0;
    switch (first) {
    case u'r':
        // "r+" must not create: a missing file is asked for read-only, which fails.
        if (second == u'+')
            return QFile::exists(path) ? QIODevice::ReadWrite : QIODevice::ReadOnly;
        return QIODevice::ReadOnly;
    case u'w':
        return second == u'+' ? (QIODevice::ReadWrite | QIODevice::Truncate) : QIODevice::OpenMode(QIODevice::WriteOnly);
    case u'a':
        return QIODevice::Append;
    default:
        return QIODevice::ReadOnly;
    }
}

QFile* FileOpenOnce(const QString& path, const char16_t* mode)
{
    QFile* file = new QFile(path);
    g_FileOpenAttempts.fetch_add(1, std::memory_order_relaxed);
    if (file->open(FileQtOpenMode(path, mode)))
        return file;
    delete file;
    return nullptr;
}

// Where a seek from a known origin lands.
qint64 FileSeekTarget(QFile* file, long offset, int whence)
{
    switch (whence) {
    case SEEK_CUR: return file->pos() + offset;
    case SEEK_END: return file->size() + offset;
    default: return offset;
    }
}

} // namespace

uint64 _FileOpenAttempts() { return g_FileOpenAttempts.load(std::memory_order_relaxed); }

QFile* fopen(const char16_t* path, const char16_t* mode)
{
    const QString name = path ? QString::fromUtf16(path) : QString();
    if (QFile* file = FileOpenOnce(name, mode))
        return file;
    // One retry at most: the rewritten path begins with ":/".
    if (!name.startsWith(QLatin1String("qrc:/"), Qt::CaseSensitive))
        return nullptr;
    QString rewritten = name;
    rewritten.replace(_QrcPrefixExpression(), QStringLiteral(":/"));
    return FileOpenOnce(rewritten, mode);
}

QFile* fopen(const char* path, const char* mode)
{
    TextW<4096> widePath;
    TextW<4> wideMode;
    if (path && *path) {
        // The converting setter refuses a text that does not fit; the cut is made on UTF-16.
        if (!widePath.SetString(path) || widePath.IsEmpty())
            widePath.SetString(StringW(path).GetString());
    }
    if (mode && *mode) {
        if (!wideMode.SetString(mode) || wideMode.IsEmpty())
            wideMode.SetString(StringW(mode).GetString());
    }
    return fopen(widePath.GetString(), wideMode.GetString());
}

int setvbuf(QFile*, char*, int, unsigned long) { return 0; }

int fclose(QFile* file)
{
    delete file;
    return 0;
}

int fflush(QFile* file) { return file && file->flush() ? 0 : -1; }

long lseek64(QFile* file, long offset, int whence)
{
    if (!file || whence < SEEK_SET || whence > SEEK_END)
        return -1;
    if (!file->seek(FileSeekTarget(file, offset, whence)))
        return -1;
    return static_cast<long>(file->pos());
}

int fseek(QFile* file, long offset, int whence) { return lseek64(file, offset, whence) == -1 ? -1 : 0; }

long ftell(QFile* file) { return file ? static_cast<long>(file->pos()) : -1; }

QFile* fileno(QFile* file) { return file; }

int _chsize_s(QFile* file, long size) { return file && file->resize(size) ? 0 : -1; }

int ftruncate(QFile* file, long size) { return _chsize_s(file, size); }

unsigned long fread(void* dst, unsigned long size, unsigned long count, QFile* file)
{
    if (!file)
        return 0;
    const qint64 got = file->read(static_cast<char*>(dst), static_cast<qint64>(size * count));
    return got < 0 ? 0 : static_cast<unsigned long>(got);
}

unsigned long fwrite(const void* src, unsigned long size, unsigned long count, QFile* file)
{
    if (!file)
        return 0;
    const qint64 put = file->write(static_cast<const char*>(src), static_cast<qint64>(size * count));
    return put < 0 ? 0 : static_cast<unsigned long>(put);
}

bool feof(QFile* file) { return !file || file->atEnd(); }

int ferror(QFile*) { return 0; }

void clearerr(QFile*) {}

bool fflock(QFile* file, long)
{
    return file && ::flock(file->handle(), LOCK_EX | LOCK_NB) == 0;
}

bool ffunlock(QFile* file, long)
{
    return file && ::flock(file->handle(), LOCK_UN) == 0;
}

FILE* FileSysHandler::GetHandler(QFile* file, int openMode) const
{
    if (m_pFile)
        return m_pFile;
    if (!file || file->handle() < 0)
        return nullptr;
    const char* mode = "r";
    switch (openMode) {
    case 3: mode = "w"; break;
    case 4:
    case 7: mode = "r+"; break;
    case 5:
    case 8: mode = "w+"; break;
    case 6: mode = "a"; break;
    default: break;
    }
    const int fd = ::dup(file->handle());
    if (fd < 0)
        return nullptr;
    m_pFile = ::fdopen(fd, mode);
    if (!m_pFile) {
        ::close(fd);
        return nullptr;
    }
    // The duplicate shares the file position with the QFile's descriptor, but Qt's own buffer
    // may stand ahead of it: the stream starts where the QFile says it is.
    ::fseek(m_pFile, static_cast<long>(file->pos()), SEEK_SET);
    return m_pFile;
}

void FileSysHandler::Close()
{
    if (m_pFile) {
        ::fclose(m_pFile);
        m_pFile = nullptr;
    }
}

} // namespace pz
