// The file stream over the QFile layer: open modes, suspension and reopening, in-file editing.
#include <Platform/IO/BinFile.h>
#include <Platform/IO/PReadAll.h>

#include <Platform/IO/File.h>
#include <Platform/IO/FileUtils.h>
#include <Platform/IO/Log.h>
#include <Platform/Strings/DString.h>
#include <Platform/Threads/Thread.h>
#include <Platform/Threads/ThreadSync.h>
#include <Platform/Utils/ActiveFiles.h>
#include <Platform/Utils/Platform.h>
#include <Platform/Utils/System.h>
#include <Platform/Utils/auto_thread_buff_ptr.h>

#include <QFile>
#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <sys/stat.h>
#include <unistd.h>
#include <utility>

namespace pz {

namespace binfile_detail {

const char* const kFileStreamSrc = "Src/Platform/Src/IO/FileStream";
constexpr unsigned long kChunk = 131072;     // in-file copies and zero fills
constexpr unsigned long kCopyChunk = 262144; // stream-to-stream copies

void SetError(Exception::PTypes type, unsigned line)
{
    PZ_SET_LAST_ERROR_AT(type, 0, line, kFileStreamSrc, nullptr);
}

void SetNoSpace()
{
    Platform::PPlatformData* data = Platform::GetPlatformDataPtr();
    if (data && data->m_pSystem)
        data->m_pSystem->m_bIOError = true;
}

// Modes that would truncate come back from a suspension without truncating.
int ReopenMode(int mode)
{
    switch (mode) {
    case BinFile::eWrite: return BinFile::eAppend;
    case BinFile::eReadWriteNew:
    case BinFile::eTemporary: return BinFile::eReadWrite;
    default: return mode;
    }
}

const char* ModeLetters(int mode)
{
    switch (mode) {
    case BinFile::eWrite: return "wb";
    case BinFile::eReadWrite:
    case BinFile::eReadWriteAlways: return "r+b";
    case BinFile::eReadWriteNew:
    case BinFile::eTemporary: return "w+b";
    case BinFile::eAppend: return "ab";
    default: return "rb";
    }
}

bool EndsWithSlash(const char16_t* path)
{
    const char16_t* end = path;
    while (*end)
        ++end;
    return end[-1] == u'/';
}

// The stream may be listed, and the platform reads the paths of listed streams holding the list's
// lock (not the stream's, which it only tries): the path of a listed stream changes under it too.
void SetListedPath(StringW& path, StringW&& newPath)
{
    Platform::PPlatformData* data = Platform::GetPlatformDataPtr();
    PActiveFiles* list = data ? data->m_pActiveFiles : nullptr;
    if (!list) {
        path = std::move(newPath);
        return;
    }
    ThreadSyncLock lock(list->m_Sync);
    path = std::move(newPath);
}

// A stream's thread waits at most this long (rounds x step) for the platform it kept out.
constexpr int kPlatformWaitRounds = 20000;
constexpr int kPlatformWaitStepUs = 50;

} // namespace binfile_detail

BinFile::BinFile() = default;

BinFile::BinFile(const char16_t* path, POpenModes mode) : BinFile()
{
    BinFile::Open(path, mode, 0, eOffsetDefault);
}

BinFile::BinFile(BinFile&& other) : BinFile()
{
    ExchangeFile(other);
}

BinFile& BinFile::operator=(BinFile&& other)
{
    TOpGuard guard(*this);
    if (this != &other) {
        Close();
        ExchangeFile(other);
    }
    return *this;
}

void BinFile::MoveInstance(BinFile&& other)
{
    TOpGuard guard(*this);
    if (this != &other)
        ExchangeFile(other);
}

BinFile::~BinFile() { BinFile::Close(); }

void BinFile::LockOp() const
{
    // A thread already inside an operation goes on, one level deeper: operations call one another
    // several times per small read, and a count kept under the lock costs no mutex call.
    if (m_OpSync.IsHeldByCaller()) {
        ++m_nOpNesting;
        return;
    }
    // The platform found this stream busy and waits to get in: let it, within reason.
    if (m_bPlatformWaits.load()) {
        for (int i = 0; i < binfile_detail::kPlatformWaitRounds && m_bPlatformWaits.load(); ++i)
            Thread::NanoSleep(binfile_detail::kPlatformWaitStepUs * 1000ull);
    }
    m_OpSync.StartSync();
}

void BinFile::UnlockOp() const
{
    // Only the holder unlocks, and while a nested level is counted the lock is held: the levels
    // balance whichever of the two kinds is undone first.
    if (m_nOpNesting) {
        --m_nOpNesting;
        return;
    }
    // Published as the outermost operation ends, so IsOpen never sees the middle of one (a
    // move closes and reopens).
    m_bOpenState.store(m_pFile || m_nMode == eSuspended, std::memory_order_release);
    m_OpSync.StopSync();
}

bool BinFile::TryLockForPlatform() const
{
    if (!m_OpSync.StartSync(false)) {
        m_bPlatformWaits.store(true);
        return false;
    }
    m_bPlatformWaits.store(false);
    return true;
}

void BinFile::ExchangeFile(BinFile& other)
{
    TOpGuard guard(*this), otherGuard(other);
    // The list holds the objects whose Open succeeded; after the exchange the other object holds
    // that file, so the entries follow the files (otherwise a moved stream escapes suspension).
    const bool thisListed = Platform::UnregisterActiveFile(this);
    const bool otherListed = Platform::UnregisterActiveFile(&other);
    std::swap(m_pFile, other.m_pFile);
    StringW path(std::move(m_Path));
    m_Path = std::move(other.m_Path);
    other.m_Path = std::move(path);
    std::swap(m_nMode, other.m_nMode);
    std::swap(m_nSavedMode, other.m_nSavedMode);
    std::swap(m_nSavedPos, other.m_nSavedPos);
    std::swap(m_bTemporary, other.m_bTemporary);
    std::swap(m_nKnownSize, other.m_nKnownSize);
    std::swap(m_bFixedContent, other.m_bFixedContent);
    std::swap(m_bOwnPos, other.m_bOwnPos);
    std::swap(m_nOwnPos, other.m_nOwnPos);
    std::swap(m_pReadWindow, other.m_pReadWindow);
    std::swap(m_nReadWindowPos, other.m_nReadWindowPos);
    std::swap(m_nReadWindowLen, other.m_nReadWindowLen);
    // A lent C library stream stays with the object that made it, and may still write the file
    // that moved: neither side trusts a size it keeps.
    m_bLent = other.m_bLent = m_bLent || other.m_bLent;
    if (otherListed)
        Platform::RegisterActiveFile(this);
    if (thisListed)
        Platform::RegisterActiveFile(&other);
}

bool BinFile::Open(const char16_t* path, POpenModes mode, unsigned long size, POffsetType)
{
    TOpGuard guard(*this);
    using namespace binfile_detail;
    if (!path || !*path || EndsWithSlash(path))
        return false;
    const int oldMode = m_nMode;
    // Reopening a suspended temporary file keeps it temporary; the Close below must not delete it.
    const bool reopening =
        oldMode == eSuspended && mode == m_nSavedMode && Files::EqualPaths(path, m_Path.GetString());
    const bool temporary = reopening ? m_bTemporary : mode == eTemporary;
    if (reopening)
        m_bTemporary = false;
    // The path may be our own (a reopening): copy it before Close or the assignment touch it.
    StringW newPath(path);
    if (IsOpen())
        Close();
    if (mode < eRead || mode > eTemporary) {
        SetError(Exception::eInvalidValue, 118);
        return false;
    }
    m_Path = std::move(newPath);
    m_nMode = mode;
    m_nSavedMode = eClosed;

    const StringA narrow(m_Path.GetString());
    m_pFile = fopen(narrow.GetString(), ModeLetters(mode));
    if (!m_pFile && mode == eReadWriteAlways)
        m_pFile = fopen(narrow.GetString(), "w+b");
    if (m_pFile) {
        m_bTemporary = temporary;
        StartFile();
        if (size)
            SetBufferSize(size);
        Platform::RegisterActiveFile(this);
        return true;
    }

    SetError(Exception::eFileOpenClose, 144);
    if (oldMode == eSuspended) {
        // A failed reopening stays suspended, so that a later operation can still resume it.
        m_nSavedMode = ReopenMode(mode);
        m_nMode = eSuspended;
        m_bTemporary = reopening && temporary;
    } else {
        m_nMode = eClosed;
    }
    if (mode >= eWrite && System::FreeSpace(m_Path.GetString()) == 0)
        SetNoSpace();
    return false;
}

void BinFile::Close()
{
    TOpGuard guard(*this);
    if (m_nMode != eSuspended && m_pFile) {
        // Qt writes its pending bytes when the handle goes; a full disk would lose them unseen.
        if ((m_pFile->openMode() & QIODevice::WriteOnly) && !m_pFile->flush())
            binfile_detail::SetNoSpace();
        fclose(m_pFile);
        m_pFile = nullptr;
        if (m_bTemporary)
            Files::DeleteFile(m_Path.GetString());
    } else if (m_nMode == eSuspended && m_bTemporary) {
        Files::DeleteFile(m_Path.GetString());
    }
    m_bTemporary = false;
    Platform::UnregisterActiveFile(this);
    m_pFile = nullptr;
    m_nMode = eClosed;
    m_SysFile.Close();
    m_bLent = false;
    StartFile();
    std::free(m_pReadWindow);
    m_pReadWindow = nullptr;
    // Unlisted now: a wish of the platform met nobody, and must not hold up a later operation.
    m_bPlatformWaits.store(false);
}

void BinFile::StartFile()
{
    m_nKnownSize = -1;
    m_nReadWindowLen = 0;
    m_nOwnPos = 0;
    m_bOwnPos = false;
    // A file opened for reading only is written by no one through this stream. Only a regular
    // file that states a length is read at positions: an embedded resource has no descriptor, a
    // pipe or a device has no positions, and a file of /proc states 0 bytes whatever it holds.
    struct stat st;
    if (m_pFile && m_nMode == eRead && m_pFile->handle() >= 0 && ::fstat(m_pFile->handle(), &st) == 0 &&
        S_ISREG(st.st_mode) && st.st_size > 0) {
        m_bOwnPos = true;
        if (m_bFixedContent)
            m_nKnownSize = static_cast<long>(st.st_size);
    }
}

bool BinFile::KeepsSize() const
{
    // A stream that writes counts its own changes; a reader knows nothing of other handles'
    // unless its owner vouches there are none. Appends may come from other handles (a log) and
    // land at the end whatever this stream knows.
    return !m_bLent && (m_bFixedContent || (m_nMode != eRead && m_nMode != eAppend));
}

void BinFile::MovedTo(long target)
{
    // Bytes before the position may have been changed by another handle since they were read:
    // a stream going back reads them again, as Qt's buffer did, unless the content is fixed.
    if (target < m_nOwnPos && !m_bFixedContent)
        m_nReadWindowLen = 0;
    m_nOwnPos = target;
}

bool BinFile::WindowHasPos() const
{
    return m_nReadWindowLen && m_nOwnPos >= m_nReadWindowPos &&
           uint64(m_nOwnPos - m_nReadWindowPos) < m_nReadWindowLen;
}

bool BinFile::PutOutHeldBytes()
{
    // Qt flushes before it moves only when its last operation was a write: a refused flush ends
    // that, and the bytes it kept would land wherever the next move takes the position.
    if (!m_pFile || !(m_pFile->openMode() & QIODevice::WriteOnly) || m_pFile->flush())
        return true;
    binfile_detail::SetNoSpace();
    return false;
}

void BinFile::SyncPosition()
{
    if (m_bOwnPos && m_pFile && m_pFile->pos() != m_nOwnPos)
        m_pFile->seek(m_nOwnPos);
}

bool BinFile::Resume()
{
    if (m_nMode != eSuspended)
        return true;
    if (!Open(m_Path.GetString(), static_cast<POpenModes>(m_nSavedMode), 0, eOffsetDefault))
        return false;
    return m_nSavedPos == -1 || Seek(m_nSavedPos, eSeekStart);
}

bool BinFile::SuspendFile()
{
    TOpGuard guard(*this);
    if (m_nMode == eSuspended)
        return true;
    // A closed stream has nothing to reopen: calling it suspended would make it look open.
    if (!IsOpen())
        return true;
    m_nSavedPos = Tell();
    fclose(m_pFile);
    m_pFile = nullptr;
    // The file may change while no handle is open: the reopening asks for its size again.
    StartFile();
    m_nSavedMode = binfile_detail::ReopenMode(m_nMode);
    m_nMode = eSuspended;
    return true;
}

bool BinFile::ResumeFile(const char16_t* newPath)
{
    TOpGuard guard(*this);
    if (newPath) {
        StringW copy(newPath); // newPath may be our own path
        binfile_detail::SetListedPath(m_Path, std::move(copy));
    }
    return Resume();
}

bool BinFile::Flush()
{
    TOpGuard guard(*this);
    if (!Resume())
        return false;
    if (!m_pFile || m_pFile->flush())
        return true;
    // The bytes Qt held back are lost: callers that only flush must still learn of it.
    if (m_pFile->openMode() & QIODevice::WriteOnly)
        binfile_detail::SetNoSpace();
    return false;
}

bool BinFile::SetBufferSize(unsigned long)
{
    TOpGuard guard(*this);
    return Resume();
}

FILE* BinFile::GetSysFile() const
{
    TOpGuard guard(*this);
    if (!m_pFile)
        return nullptr;
    // The C library stream starts at Qt's position and moves it; reads and writes through it
    // pass by the window and the size kept here, so from now on both are asked of the file.
    BinFile* self = const_cast<BinFile*>(this);
    self->SyncPosition();
    self->m_bOwnPos = false;
    self->m_nReadWindowLen = 0;
    m_bLent = true;
    m_nKnownSize = -1;
    return m_SysFile.GetHandler(m_pFile, m_nMode);
}

void BinFile::DeleteFile()
{
    TOpGuard guard(*this);
    Close();
    Files::DeleteFile(m_Path.GetString());
}

bool BinFile::MoveFile(const char16_t* newPath)
{
    TOpGuard guard(*this);
    const bool wasOpen = IsOpen();
    Close();
    const StringW target(newPath);
    const bool ok = Files::MoveFile(m_Path.GetString(), target.GetString(), true);
    if (wasOpen) {
        const StringW reopen(ok ? target : m_Path);
        Open(reopen.GetString(), eRead, 0, eOffsetDefault);
    }
    return ok;
}

bool BinFile::LockFile()
{
    TOpGuard guard(*this);
    GetSize();
    return m_pFile && fflock(m_pFile, 0);
}

bool BinFile::UnlockFile()
{
    TOpGuard guard(*this);
    GetSize();
    return m_pFile && ffunlock(m_pFile, 0);
}

long BinFile::GetSize() const
{
    TOpGuard guard(*this);
    if (!ResumeConst() || !m_pFile)
        return -1;
    if (m_nKnownSize >= 0)
        return m_nKnownSize;
    // QFileDevice::size takes Qt's pending bytes into account and leaves the position alone (but
    // answers 0 when it cannot put them out).
    if (!const_cast<BinFile*>(this)->PutOutHeldBytes())
        return -1;
    const long size = static_cast<long>(m_pFile->size());
    if (KeepsSize())
        m_nKnownSize = size;
    return size;
}

bool BinFile::SetSize(long size)
{
    TOpGuard guard(*this);
    if (size < 0)
        System::Assert(false, "nSize >= 0", PZ_FUNC_NAME, binfile_detail::kFileStreamSrc, 361);
    if (!Resume() || !Seek(size, eSeekStart))
        return false;
    SyncPosition();
    m_nReadWindowLen = 0;
    m_nKnownSize = -1;
    if (!m_pFile->resize(size)) {
        binfile_detail::SetError(Exception::eFileSeek, 368);
        return false;
    }
    if (KeepsSize())
        m_nKnownSize = size;
    return true;
}

bool BinFile::Seek(long offset, PSeekPos origin)
{
    TOpGuard guard(*this);
    if (!Resume())
        return false;
    if (m_bOwnPos) {
        // The same answers as a seek of the QFile: a known origin and a target from 0 on.
        const long base = origin == eSeekStart     ? 0
                          : origin == eSeekCurrent ? m_nOwnPos
                          : origin == eSeekEnd     ? GetSize()
                                                   : -1;
        long target = -1;
        if (base < 0 || __builtin_add_overflow(base, offset, &target) || target < 0) {
            binfile_detail::SetError(Exception::eFileSeek, 393);
            return false;
        }
        MovedTo(target);
        return true;
    }
    if (!PutOutHeldBytes() || lseek64(m_pFile, offset, origin) == -1) {
        binfile_detail::SetError(Exception::eFileSeek, 393);
        return false;
    }
    return true;
}

bool BinFile::SeekStart()
{
    TOpGuard guard(*this);
    if (!Resume())
        return false;
    if (m_bOwnPos) {
        MovedTo(0);
        return true;
    }
    if (!m_pFile || !PutOutHeldBytes() || !m_pFile->seek(0)) {
        binfile_detail::SetError(Exception::eFileSeek, 405);
        return false;
    }
    return true;
}

bool BinFile::SeekEnd()
{
    TOpGuard guard(*this);
    if (!Resume())
        return false;
    const long size = m_pFile ? GetSize() : -1;
    if (size >= 0 && m_bOwnPos) {
        MovedTo(size);
        return true;
    }
    if (size < 0 || !PutOutHeldBytes() || !m_pFile->seek(size)) {
        binfile_detail::SetError(Exception::eFileSeek, 418);
        return false;
    }
    return true;
}

long BinFile::Tell() const
{
    TOpGuard guard(*this);
    if (!ResumeConst())
        return -1;
    if (!m_pFile) {
        binfile_detail::SetError(Exception::eFileSeek, 430);
        return -1;
    }
    return m_bOwnPos ? m_nOwnPos : static_cast<long>(m_pFile->pos());
}

bool BinFile::Skip(long n) { return Seek(n, eSeekCurrent); }

unsigned long BinFile::Read(void* dst, unsigned long n)
{
    TOpGuard guard(*this);
    if (!n || !Resume() || !m_pFile)
        return 0;
    if (m_bOwnPos)
        return ReadOwn(static_cast<unsigned char*>(dst), n);
    if (!PutOutHeldBytes())
        return 0;
    const qint64 got = m_pFile->read(static_cast<char*>(dst), static_cast<qint64>(n));
    return got > 0 ? static_cast<unsigned long>(got) : 0;
}

unsigned long BinFile::ReadOwn(unsigned char* dst, unsigned long n)
{
    const int fd = m_pFile->handle();
    unsigned long done = 0;
    while (done < n) {
        if (WindowHasPos()) {
            const unsigned long at = static_cast<unsigned long>(m_nOwnPos - m_nReadWindowPos);
            const unsigned long h = n - done < m_nReadWindowLen - at ? n - done : m_nReadWindowLen - at;
            std::memcpy(dst + done, m_pReadWindow + at, h);
            done += h;
            m_nOwnPos += static_cast<long>(h);
            continue;
        }
        const unsigned long left = n - done;
        // The window stands in for Qt's read buffer, which this stream no longer fills, and
        // comes from the C heap as that did: a refused block only sends the read past it.
        if (left < kDirectRead && !m_pReadWindow)
            m_pReadWindow = static_cast<unsigned char*>(std::malloc(kReadWindowSize));
        // Large reads, and small ones without a window, go to the caller's memory.
        if (left >= kDirectRead || !m_pReadWindow) {
            const unsigned long got = PReadAll(fd, dst + done, left, uint64(m_nOwnPos));
            done += got;
            m_nOwnPos += static_cast<long>(got);
            break;
        }
        m_nReadWindowPos = m_nOwnPos;
        m_nReadWindowLen = PReadAll(fd, m_pReadWindow, kReadWindowSize, uint64(m_nOwnPos));
        if (!m_nReadWindowLen)
            break;
    }
    return done;
}

unsigned long BinFile::ReadAt(unsigned long offset, void* dst, unsigned long n)
{
    TOpGuard guard(*this);
    if (!n || !Resume() || !m_pFile)
        return 0;
    // Bytes that Qt still holds back are not in the file yet.
    if ((m_pFile->openMode() & QIODevice::WriteOnly) && !m_pFile->flush())
        return 0;
    const int fd = m_pFile->handle();
    if (fd < 0) {
        // An embedded resource has no descriptor: seek, read, and go back (never past the end,
        // which the resource engine does not come back from). The plain read: a buffered stream
        // fills its window through this call.
        const qint64 size = m_pFile->size();
        if (size < 0 || qint64(offset) >= size)
            return 0;
        const qint64 at = m_pFile->pos();
        const unsigned long got = m_pFile->seek(qint64(offset)) ? BinFile::Read(dst, n) : 0;
        m_pFile->seek(at);
        return got;
    }
    return PReadAll(fd, dst, n, offset);
}

unsigned long BinFile::Write(const void* src, unsigned long n)
{
    TOpGuard guard(*this);
    if (!n || !Resume() || !m_pFile)
        return 0;
    SyncPosition();
    const qint64 at = m_pFile->pos();
    const qint64 put = m_pFile->write(static_cast<const char*>(src), static_cast<qint64>(n));
    const unsigned long count = put > 0 ? static_cast<unsigned long>(put) : 0;
    if (count) {
        m_nReadWindowLen = 0;
        if (m_bOwnPos)
            m_nOwnPos = static_cast<long>(m_pFile->pos());
        if (m_nKnownSize >= 0 && at + put > m_nKnownSize)
            m_nKnownSize = static_cast<long>(at + put);
    }
    if (count < n)
        binfile_detail::SetNoSpace();
    return count;
}

bool BinFile::Reserve(long n)
{
    TOpGuard guard(*this);
    using binfile_detail::kChunk;
    if (!Resume() || !SeekEnd())
        return false;
    if (n < 1)
        return true;
    auto_thread_buff_ptr<unsigned char> zeros(kChunk);
    if (!zeros.get())
        return false;
    std::memset(zeros.get(), 0, kChunk);
    unsigned long left = static_cast<unsigned long>(n);
    while (left) {
        const unsigned long h = left < kChunk ? left : kChunk;
        if (Write(zeros.get(), h) != h)
            return false;
        left -= h;
    }
    return true;
}

bool BinFile::CopyBlock(unsigned long dst, unsigned long src, unsigned long n)
{
    TOpGuard guard(*this);
    using binfile_detail::kChunk;
    if (!n)
        return true;
    auto_thread_buff_ptr<unsigned char> buff(kChunk);
    if (!buff.get())
        return false;
    auto move = [&](unsigned long from, unsigned long to, unsigned long h) {
        return Seek(static_cast<long>(from), eSeekStart) && Read(buff.get(), h) == h &&
               Seek(static_cast<long>(to), eSeekStart) && Write(buff.get(), h) == h;
    };
    if (dst < src || dst >= src + n) {
        for (unsigned long done = 0; done < n;) {
            const unsigned long h = n - done < kChunk ? n - done : kChunk;
            if (!move(src + done, dst + done, h))
                return false;
            done += h;
        }
        return true;
    }
    // dst lies inside the source range: copy from the end so that no byte is overwritten unread.
    for (unsigned long left = n; left;) {
        const unsigned long h = left < kChunk ? left : kChunk;
        if (!move(src + left - h, dst + left - h, h))
            return false;
        left -= h;
    }
    return true;
}

bool BinFile::Increase(unsigned long pos, unsigned long n)
{
    TOpGuard guard(*this);
    const long size = GetSize();
    if (size < 0 || static_cast<long>(pos) > size)
        return false;
    return CopyBlock(pos + n, pos, static_cast<unsigned long>(size) - pos);
}

bool BinFile::Decrease(unsigned long pos, unsigned long n)
{
    TOpGuard guard(*this);
    const long size = GetSize();
    if (size < 0 || static_cast<unsigned long>(size) < pos + n)
        return false;
    return CopyBlock(pos, pos + n, static_cast<unsigned long>(size) - pos - n) && SetSize(size - static_cast<long>(n));
}

bool BinFile::Fill(unsigned long pos, unsigned long n, char value)
{
    TOpGuard guard(*this);
    // Half the working buffer, or a heap block of that size.
    const unsigned long cap = Platform::PThreadWorkBuffPtr::WorkBuffPtrSize(true);
    auto_thread_buff_ptr<unsigned char> buff(cap);
    if (!buff.get())
        return false;
    std::memset(buff.get(), static_cast<unsigned char>(value), n < cap ? n : cap);
    if (!Seek(static_cast<long>(pos), eSeekStart))
        return false;
    for (unsigned long left = n; left;) {
        const unsigned long h = left < cap ? left : cap;
        if (Write(buff.get(), h) != h)
            return false;
        left -= h;
    }
    return true;
}

bool BinFile::CopyTo(Stream& dst, unsigned long srcPos, unsigned long dstPos, unsigned long n)
{
    TOpGuard guard(*this);
    using binfile_detail::kCopyChunk;
    Platform::PPlatformData* data = Platform::GetPlatformDataPtr();
    void* block = data ? data->m_pMemMgr->Malloc(kCopyChunk) : nullptr;
    if (!block)
        return false;
    unsigned char* buff = static_cast<unsigned char*>(block);
    bool ok = Seek(static_cast<long>(srcPos), eSeekStart) && dst.Seek(static_cast<long>(dstPos), eSeekStart);
    if (ok && !n) {
        const long size = GetSize();
        // A start past the end is a bad request, not an empty copy.
        ok = size >= 0 && static_cast<unsigned long>(size) >= srcPos;
        n = ok ? static_cast<unsigned long>(size) - srcPos : 0;
    }
    while (ok && n) {
        const unsigned long h = n < kCopyChunk ? n : kCopyChunk;
        ok = Read(buff, h) == h && dst.Write(buff, h) == h;
        n -= h;
    }
    HeapFree(block);
    return ok;
}

bool BinFile::CopyFrom(Stream& src, unsigned long srcPos, unsigned long dstPos, unsigned long n)
{
    return src.CopyTo(*this, srcPos, dstPos, n);
}

bool BinFile::IsOpen() const
{
    // The holder (an operation asking midway) sees the state as it stands. Other threads go
    // without the lock: asked on every read of a map file, and the state published by the last
    // operation that ended is what the lock would have shown before the running one.
    if (m_OpSync.IsHeldByCaller())
        return m_pFile || m_nMode == eSuspended;
    return m_bOpenState.load(std::memory_order_acquire);
}

bool BinFile::IsEOF() const
{
    TOpGuard guard(*this);
    if (m_pFile && m_bOwnPos)
        return !WindowHasPos() && m_nOwnPos >= GetSize();
    return !m_pFile || m_pFile->atEnd();
}

} // namespace pz
