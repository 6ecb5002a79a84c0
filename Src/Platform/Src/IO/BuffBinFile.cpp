// The windowed file stream: small requests are served from a block of the file held in memory.
#include <Platform/IO/BuffBinFile.h>

#include <Platform/IO/FileUtils.h>
#include <Platform/IO/MemStream.h>
#include <Platform/Utils/Platform.h>
#include <Platform/Utils/System.h>
#include <Platform/Utils/auto_thread_buff_ptr.h>

#include <cstring>
#include <utility>

namespace pz {

namespace buffbinfile_detail {

const char* const kBuffFileSrc = "Src/Platform/Src/IO/FileStream";
constexpr unsigned long kZeroChunk = 131072;

void SetError(Exception::PTypes type, unsigned line)
{
    PZ_SET_LAST_ERROR_AT(type, 0, line, kBuffFileSrc, nullptr);
}

} // namespace buffbinfile_detail

BuffBinFile::BuffBinFile() = default;

BuffBinFile::BuffBinFile(BuffBinFile&& other) : BinFile(std::move(other))
{
    ExchangeWindow(other);
}

BuffBinFile& BuffBinFile::operator=(BuffBinFile&& other)
{
    TOpGuard guard(*this);
    if (this != &other) {
        Close();
        ExchangeFile(other);
        ExchangeWindow(other);
    }
    return *this;
}

void BuffBinFile::MoveInstance(BuffBinFile&& other)
{
    TOpGuard guard(*this);
    if (this != &other) {
        ExchangeFile(other);
        ExchangeWindow(other);
    }
}

BuffBinFile::~BuffBinFile() { BuffBinFile::Close(); }

void BuffBinFile::ExchangeWindow(BuffBinFile& other)
{
    TOpGuard guard(*this), otherGuard(other);
    std::swap(m_nSize, other.m_nSize);
    std::swap(m_nWinStart, other.m_nWinStart);
    std::swap(m_nWinEnd, other.m_nWinEnd);
    std::swap(m_nCapacity, other.m_nCapacity);
    std::swap(m_nPos, other.m_nPos);
    std::swap(m_pWindow, other.m_pWindow);
    std::swap(m_bDirty, other.m_bDirty);
    std::swap(m_bWriteLent, other.m_bWriteLent);
}

void BuffBinFile::Init()
{
    TOpGuard guard(*this);
    m_nSize = m_nWinStart = m_nWinEnd = m_nPos = 0;
    m_nCapacity = 0;
    m_bDirty = m_bWriteLent = false;
}

bool BuffBinFile::MakeWindow()
{
    if (!m_pWindow)
        m_pWindow = new BinMem(BinMem::kDefaultGranularity);
    return m_pWindow && m_pWindow->Open(m_nCapacity, true) && m_pWindow->GetMemSize() >= m_nCapacity;
}

bool BuffBinFile::StartWindow()
{
    using buffbinfile_detail::SetError;
    const int64 length = Files::GetFileLength(GetPath());
    if (length < 0) {
        SetError(Exception::eFileAccess, 1162);
        Close();
        return false;
    }
    m_nSize = static_cast<long>(length);
    if (!MakeWindow()) {
        SetError(Exception::eAllocMemory, 1172);
        Close();
        return false;
    }
    m_nWinStart = m_nWinEnd = m_nPos = 0;
    m_bDirty = m_bWriteLent = false;
    return true;
}

bool BuffBinFile::Open(const char16_t* path, POpenModes mode, unsigned long windowSize, POffsetType offsetType)
{
    TOpGuard guard(*this);
    using buffbinfile_detail::SetError;
    if (mode == eWrite)
        mode = eReadWriteNew;
    if (IsSuspended() && path && mode == m_nSavedMode && Files::EqualPaths(path, GetPath()))
        return ReopenWindowed(path, mode, offsetType);

    if (!BinFile::Open(path, mode, 0, offsetType)) {
        SetError(Exception::eFileOpenClose, 1151);
        Close();
        return false;
    }
    const unsigned long minimum = 2 * System::GetStorageUnitSize();
    m_nCapacity = windowSize > minimum ? windowSize : minimum;
    return StartWindow();
}

bool BuffBinFile::ReopenWindowed(const char16_t* path, POpenModes mode, POffsetType offsetType)
{
    using buffbinfile_detail::SetError;
    // Hold the window aside: the Close inside the file stream's Open must neither write it (the
    // file is not back yet) nor destroy it.
    BinMem* kept = m_pWindow;
    m_pWindow = nullptr;
    const long size = m_nSize, w0 = m_nWinStart, w1 = m_nWinEnd, pos = m_nPos;
    const unsigned long capacity = m_nCapacity;
    const bool dirty = m_bDirty, lent = m_bWriteLent;
    auto restore = [&]() {
        m_pWindow = kept;
        m_nSize = size;
        m_nWinStart = w0;
        m_nWinEnd = w1;
        m_nPos = pos;
        m_nCapacity = capacity;
        m_bDirty = dirty;
    };

    if (!BinFile::Open(path, mode, 0, offsetType)) {
        if (!IsSuspended()) { // refused outright: nothing to come back to
            delete kept;
            Init();
            return false;
        }
        restore(); // still suspended: a later operation tries again
        return false;
    }
    if (dirty && kept) {
        const unsigned long bytes = static_cast<unsigned long>(kept->GetSize());
        // Flushed and checked on disk: the fresh window below takes the size from the file's length
        // by path, which does not see bytes still in Qt's buffer.
        if (!BinFile::Seek(w0, eSeekStart) || BinFile::Write(kept->GetBuffer(), bytes) != bytes || !BinFile::Flush() ||
            Files::GetFileLength(GetPath()) < static_cast<int64>(w0) + static_cast<int64>(bytes)) {
            // The file is back but took not all of it: keep the window dirty, nothing is lost.
            restore();
            m_nSavedPos = pos;
            return true;
        }
    }
    if (lent && kept) {
        // The writer still holds bytes of this window (the platform resumed the stream between
        // two of its operations): the window stays, dirty, until the writer moves on or the
        // stream closes, so that the fill lands in memory that still exists and reaches the file.
        restore();
        m_bDirty = m_bWriteLent = true;
        m_nSavedPos = -1; // the position is restored; a seek would end the lend
        return true;
    }
    delete kept;

    m_nCapacity = 2 * System::GetStorageUnitSize();
    if (!StartWindow())
        return false;
    // The position moved while requests were served from the window: that is where to resume.
    m_nSavedPos = pos;
    return true;
}

void BuffBinFile::Close()
{
    TOpGuard guard(*this);
    if (m_pWindow && m_bDirty) {
        // A suspended stream writes back while it reopens; a failure here drops the content.
        if (IsSuspended())
            Resume();
        else
            WriteBackWindow();
    }
    delete m_pWindow;
    m_pWindow = nullptr;
    BinFile::Close();
    Init();
}

bool BuffBinFile::WriteBackWindow()
{
    const unsigned long bytes = static_cast<unsigned long>(m_pWindow->GetSize());
    if (!BinFile::Seek(m_nWinStart, eSeekStart) || BinFile::Write(m_pWindow->GetBuffer(), bytes) != bytes)
        return false;
    m_bDirty = false;
    return true;
}

bool BuffBinFile::FlushWindow()
{
    TOpGuard guard(*this);
    m_bWriteLent = false;
    if (!m_bDirty || !m_pWindow)
        return true;
    if (IsSuspended())
        return Resume() && !m_bDirty;
    return WriteBackWindow();
}

bool BuffBinFile::Flush()
{
    TOpGuard guard(*this);
    const bool written = FlushWindow();
    return BinFile::Flush() && written;
}

bool BuffBinFile::SuspendFile()
{
    TOpGuard guard(*this);
    // Accepted bytes must survive the handle going away; should the write fail, the window stays
    // dirty and goes to the file when it is back. So does a window lent for writing: its writer
    // may fill it only now (the platform suspends from another thread, between two operations).
    if (!IsSuspended() && m_bDirty && m_pFile && WriteBackWindow())
        m_bDirty = m_bWriteLent;
    return BinFile::SuspendFile();
}

bool BuffBinFile::FillWindow(long w0, unsigned char* at, unsigned long bytes)
{
    // A stream that keeps its position itself serves forward refills from its own window. Through
    // Qt, a seek drops Qt's read buffer and the read refills all of it (16 KiB) for a window of a
    // few units: a positional read takes only the window's bytes, after the same flush of pending
    // writes that Qt's read makes. Every direct transfer seeks first, so the file's position is
    // left where it was.
    if (m_bOwnPos)
        return BinFile::Seek(w0, eSeekStart) && BinFile::Read(at, bytes) == bytes;
    return BinFile::ReadAt(static_cast<unsigned long>(w0), at, bytes) == bytes;
}

long BuffBinFile::KeepOverlap(long w0, long bytes)
{
    // The centred window starts before the position, where the file stream's own read window
    // stands: reading those bytes again would seek it back, which drops its window (bytes before
    // the position may have changed through another handle) and refills all of it. The clean
    // window was read from the file and is what a read in it answers, so the new window takes
    // the part they share from it and reads only what lies beyond, going on forward.
    if (!m_bOwnPos || m_bDirty || !m_nWinEnd || w0 < m_nWinStart)
        return 0;
    const long held = m_pWindow->GetSize();
    const long from = w0 - m_nWinStart;
    if (from >= held || !m_pWindow->GetBuffer())
        return 0;
    const long kept = held - from < bytes ? held - from : bytes;
    std::memmove(m_pWindow->GetBuffer(), m_pWindow->GetBuffer() + from, static_cast<size_t>(kept));
    return kept;
}

bool BuffBinFile::PrepareReadWrite(unsigned long& n, bool forRead, bool& direct)
{
    TOpGuard guard(*this);
    m_bWriteLent = false;
    if (!m_pWindow)
        return false;
    const long P = m_nPos;
    direct = n > m_nCapacity;
    if (direct) {
        if (IsSuspended())
            return Resume() && PrepareReadWrite(n, forRead, direct);
        const long end = P + static_cast<long>(n);
        if (m_nWinStart > end || m_nWinEnd < P)
            return true;
        if (m_bDirty && !WriteBackWindow())
            return false;
        // A direct write may change bytes the window holds.
        if (!forRead)
            m_nWinStart = m_nWinEnd = 0;
        return true;
    }

    if (forRead && P + static_cast<long>(n) > m_nSize) {
        if (P >= m_nSize) {
            n = 0;
            return true;
        }
        n = static_cast<unsigned long>(m_nSize - P);
    }
    const long end = P + static_cast<long>(n);
    if (m_nWinStart <= P && end <= m_nWinEnd) {
        // The window's own position may be stale after a direct transfer or a seek elsewhere.
        if (!m_pWindow->Seek(P - m_nWinStart, eSeekStart))
            return false;
    } else {
        if (IsSuspended())
            return Resume() && PrepareReadWrite(n, forRead, direct);
        if (m_bDirty && !WriteBackWindow())
            return false;
        const long C = static_cast<long>(m_nCapacity);
        const long half = C / 2;
        long w0 = end <= P + half ? P - half : end - C;
        if (w0 < 0)
            w0 = 0;
        // Aligned to the storage unit, as long as the aligned window still covers the request.
        const long unit = static_cast<long>(System::GetStorageUnitSize());
        const long aligned = w0 / unit * unit;
        if (aligned + C >= end)
            w0 = aligned;
        const long w1 = w0 + C;
        long bytes = m_nSize >= w1 ? C : m_nSize - w0;
        if (bytes < 0)
            bytes = 0;
        long kept = KeepOverlap(w0, bytes);
        const unsigned char* const held = m_pWindow->GetBuffer();
        m_pWindow->SetSize(0);
        m_pWindow->SeekStart();
        if (bytes) {
            unsigned char* at = m_pWindow->AdvanceWrite(static_cast<unsigned long>(bytes), true);
            if (at != held) // a buffer that moved kept nothing
                kept = 0;
            if (!at || (bytes > kept &&
                        !FillWindow(w0 + kept, at + kept, static_cast<unsigned long>(bytes - kept)))) {
                m_pWindow->SetSize(0);
                m_nWinStart = m_nWinEnd = 0;
                return false;
            }
        }
        m_nWinStart = w0;
        m_nWinEnd = w1;
        if (!m_pWindow->Seek(P - w0, eSeekStart))
            return false;
    }
    if (end > m_nSize)
        m_nSize = end;
    return true;
}

unsigned long BuffBinFile::Read(void* dst, unsigned long n)
{
    TOpGuard guard(*this);
    bool direct = false;
    if (!n || !PrepareReadWrite(n, true, direct) || !n)
        return 0;
    if (!direct) {
        const unsigned long got = m_pWindow->Read(dst, n);
        m_nPos += static_cast<long>(got);
        return got;
    }
    // Never past the logical size, which SetSize may have put before the file's end.
    if (m_nPos >= m_nSize)
        return 0;
    if (static_cast<unsigned long>(m_nSize - m_nPos) < n)
        n = static_cast<unsigned long>(m_nSize - m_nPos);
    if (!BinFile::Seek(m_nPos, eSeekStart))
        return 0;
    const unsigned long got = BinFile::Read(dst, n);
    m_nPos += static_cast<long>(got);
    return got;
}

unsigned long BuffBinFile::Write(const void* src, unsigned long n)
{
    TOpGuard guard(*this);
    bool direct = false;
    if (!n || !PrepareReadWrite(n, false, direct))
        return 0;
    if (!direct) {
        m_bDirty = true;
        const unsigned long put = m_pWindow->Write(src, n);
        m_nPos += static_cast<long>(put);
        return put;
    }
    if (!BinFile::Seek(m_nPos, eSeekStart))
        return 0;
    const unsigned long put = BinFile::Write(src, n);
    m_nPos += static_cast<long>(put);
    if (m_nPos > m_nSize)
        m_nSize = m_nPos;
    return put;
}

unsigned long BuffBinFile::GetReadBuff(unsigned char** out, unsigned long n)
{
    TOpGuard guard(*this);
    if (!m_pWindow)
        return 0;
    if (!n || n > m_nCapacity)
        n = m_nCapacity;
    bool direct = false;
    if (!PrepareReadWrite(n, true, direct))
        return 0;
    if (direct) { // a reopening gave a smaller window: ask again within it
        n = m_nCapacity;
        if (!PrepareReadWrite(n, true, direct) || direct)
            return 0;
    }
    if (!n)
        return 0;
    *out = m_pWindow->GetBuffer() + (m_nPos - m_nWinStart);
    m_nPos += static_cast<long>(n);
    m_pWindow->Seek(static_cast<long>(n), eSeekCurrent);
    return n;
}

unsigned long BuffBinFile::GetWriteBuff(unsigned char** out, unsigned long n)
{
    TOpGuard guard(*this);
    if (!m_pWindow)
        return 0;
    if (n)
        n = n < m_nCapacity ? n : m_nCapacity;
    else {
        n = m_nWinStart <= m_nPos && m_nPos < m_nWinEnd ? static_cast<unsigned long>(m_nWinEnd - m_nPos) : m_nCapacity;
        // A bounded window: the seek below clears what the window adds to the buffer's content.
        if (n > kAnyRoomWindow)
            n = kAnyRoomWindow;
    }
    bool direct = false;
    if (!PrepareReadWrite(n, false, direct))
        return 0;
    if (direct) {
        n = m_nCapacity;
        if (!PrepareReadWrite(n, false, direct) || direct)
            return 0;
    }
    const long offset = m_nPos - m_nWinStart;
    // Seeking past the window's content extends it over the lent bytes.
    if (!m_pWindow->Seek(static_cast<long>(n), eSeekCurrent))
        return 0;
    m_bDirty = m_bWriteLent = true;
    m_nPos += static_cast<long>(n);
    *out = m_pWindow->GetBuffer() + offset;
    return n;
}

long BuffBinFile::GetSize() const
{
    TOpGuard guard(*this);
    return m_nSize;
}

long BuffBinFile::Tell() const
{
    TOpGuard guard(*this);
    return m_nPos;
}

bool BuffBinFile::IsEOF() const
{
    TOpGuard guard(*this);
    return m_nPos == m_nSize;
}

bool BuffBinFile::Seek(long offset, PSeekPos origin)
{
    TOpGuard guard(*this);
    m_bWriteLent = false;
    if (!m_pWindow)
        return false;
    long target;
    switch (origin) {
    case eSeekStart: target = offset; break;
    case eSeekCurrent: target = m_nPos + offset; break;
    case eSeekEnd: target = m_nSize + offset; break;
    default: target = -1; break;
    }
    if (target < 0) {
        buffbinfile_detail::SetError(Exception::eFileSeek, 1370);
        return false;
    }
    if (m_nWinStart <= target && target < m_nWinEnd) {
        // Not clamped: the window may reach past the size.
        m_nPos = target;
        return m_pWindow->Seek(target - m_nWinStart, eSeekStart);
    }
    m_nPos = target > m_nSize ? m_nSize : target;
    return true;
}

bool BuffBinFile::SetSize(long size)
{
    TOpGuard guard(*this);
    m_bWriteLent = false;
    if (!m_pWindow || size < 0)
        return false;
    // Only ever cuts: a window content shorter than the new size is left as it is.
    if (m_nWinStart <= size && size <= m_nWinEnd && size - m_nWinStart < m_pWindow->GetSize())
        m_pWindow->SetSize(size - m_nWinStart);
    if (m_nPos > size)
        m_nPos = size;
    if (m_nSize > size)
        m_nSize = size;
    return true;
}

bool BuffBinFile::Reserve(long n)
{
    TOpGuard guard(*this);
    using buffbinfile_detail::kZeroChunk;
    m_bWriteLent = false;
    if (!m_pWindow)
        return false;
    // Reopen first: a reopening would replace the window while the capacity is borrowed below.
    if (IsSuspended() && !Resume())
        return false;
    m_nPos = m_nSize;
    if (n <= 0)
        return true;
    auto_thread_buff_ptr<unsigned char> zeros(kZeroChunk);
    if (!zeros.get())
        return false;
    std::memset(zeros.get(), 0, kZeroChunk);
    // With no capacity every chunk is a large request that goes straight to the file.
    const unsigned long capacity = m_nCapacity;
    m_nCapacity = 0;
    bool ok = true;
    for (unsigned long left = static_cast<unsigned long>(n); ok && left;) {
        const unsigned long h = left < kZeroChunk ? left : kZeroChunk;
        ok = Write(zeros.get(), h) == h;
        left -= h;
    }
    m_nCapacity = capacity;
    return ok;
}

} // namespace pz
