// The mapped-file stream: a logical size and position over a file grown in large steps, accessed
// through one mapped window that moves to cover every access.
#include <Platform/IO/BinMapFile.h>

#include <Platform/IO/BinFile.h>
#include <Platform/IO/FileUtils.h>
#include <Platform/Utils/Platform.h>
#include <Platform/Utils/System.h>
#include <Platform/Utils/auto_thread_buff_ptr.h>

#include <cstdint>

namespace pz {

namespace binmapfile_detail {

const char* const kBinMapFileSrc = "Src/Platform/Src/IO/MapFileStream";

void SetError(Exception::PTypes type, unsigned line)
{
    PZ_SET_LAST_ERROR_AT(type, 0, line, kBinMapFileSrc, nullptr);
}

int64 GrowthStep(unsigned long growth, int64 capacity)
{
    if (growth == 0)
        return BinMapFile::kDefaultGrowth;
    if (growth & BinMapFile::kGrowthTarget) {
        const int64 step = static_cast<int64>(growth & BinMapFile::kGrowthValueMask) - capacity;
        // A target the file already reaches: keep growing in the smallest step.
        return step > 0 ? step : BinMapFile::kMinGrowth;
    }
    if (growth <= static_cast<unsigned long>(BinMapFile::kMinGrowth))
        return BinMapFile::kMinGrowth;
    // Beyond what a file offset can hold the step is meaningless: cap it there.
    return growth > static_cast<unsigned long>(INT64_MAX) ? INT64_MAX : static_cast<int64>(growth);
}

} // namespace binmapfile_detail

BinMapFile::BinMapFile() = default;

BinMapFile::~BinMapFile() { BinMapFile::Close(); }

void BinMapFile::Init()
{
    m_nSize = m_nWinStart = m_nWinEnd = m_nWinSize = m_nPos = 0;
}

bool BinMapFile::Open(const char16_t* path, POpenModes mode, const unsigned long& windowSize,
                      const unsigned long& growth, PShareModes share)
{
    Close();
    if (!path || !*path) {
        binmapfile_detail::SetError(Exception::eInvalidValue, __LINE__);
        return false;
    }
    int effective = mode;
    if (effective == BinFile::eReadWriteAlways)
        effective = Files::GetFileLength(path) >= 1 ? BinFile::eReadWrite : BinFile::eReadWriteNew;

    if (effective == BinFile::eWrite || effective == BinFile::eReadWriteNew) {
        // A file of one byte, so that the map file can open it read-write and map it.
        BinFile create;
        if (!create.Open(path, BinFile::eWrite))
            return false;
        const bool written = create.Write(" ", 1) == 1;
        create.Close();
        if (!written || !m_Map.CreateMap(path, BinFile::eReadWrite, share, 0, nullptr)) {
            Close();
            return false;
        }
        m_nSize = 0;
        m_nCapacity = 1;
        effective = BinFile::eReadWrite;
    } else {
        if (!m_Map.CreateMap(path, static_cast<POpenModes>(effective), share, 0, nullptr)) {
            m_Map.CloseMap(0);
            return false;
        }
        const int64 length = Files::GetFileLength(path);
        if (length == -1) {
            binmapfile_detail::SetError(Exception::eFileAccess, __LINE__);
            Close();
            return false;
        }
        m_nSize = m_nCapacity = length;
    }

    m_nGrowth = binmapfile_detail::GrowthStep(growth, m_nCapacity);
    const bool readOnly = effective == BinFile::eRead;
    m_bWholeFile = windowSize == 0;
    if (!m_bWholeFile)
        m_nWinSize = windowSize > static_cast<unsigned long>(INT64_MAX) ? INT64_MAX : static_cast<int64>(windowSize);
    else
        m_nWinSize = readOnly ? m_nSize : (m_nGrowth > INT64_MAX - m_nSize ? INT64_MAX : m_nSize + m_nGrowth);
    m_nWinStart = m_nWinEnd = m_nPos = 0;

    if (readOnly) {
        if (m_nWinSize > m_nSize)
            m_nWinSize = m_nSize;
        return true;
    }
    if (m_nCapacity < m_nWinSize) {
        const int64 size = m_nSize;
        if (!GrowFile(static_cast<long>(m_nWinSize - m_nCapacity))) {
            binmapfile_detail::SetError(Exception::eFileAccess, __LINE__);
            Close();
            return false;
        }
        m_nSize = size;
    }
    return true;
}

void BinMapFile::Close()
{
    if (m_Map.GetPath() && !m_Map.IsReadOnly()) {
        if (m_nSize == 0) {
            // CloseMap(0) keeps the length, which would leave the whole growth step on disk for a
            // stream that holds nothing: cut it to empty first.
            m_Map.Close();
            m_Map.SetSize(0);
        }
        m_Map.CloseMap(static_cast<long>(m_nSize));
    } else
        m_Map.CloseMap(0);
    Init();
    m_nCapacity = 0;
    m_nGrowth = 0;
    m_bWholeFile = false;
}

bool BinMapFile::GrowFile(long n)
{
    if (n == 0)
        return true;
    if (n < 0 || n > INT64_MAX - m_nSize)
        return false;
    const int64 needed = m_nSize + n;
    if (needed <= m_nCapacity) {
        m_nSize = needed;
        return true;
    }
    if (!m_Map.GetPath() || m_Map.IsReadOnly())
        return false;
    const int64 step = m_bWholeFile ? m_nGrowth : m_nWinSize;
    const int64 more = step > needed - m_nCapacity ? step : needed - m_nCapacity;
    int64 capacity = more > INT64_MAX - m_nCapacity ? needed : m_nCapacity + more;
    if (!m_Map.SetSize(static_cast<long>(capacity))) {
        capacity = needed;
        if (!m_Map.SetSize(static_cast<long>(capacity)))
            return false;
    }
    m_nCapacity = capacity;
    if (m_bWholeFile)
        m_nWinSize = capacity;
    m_nSize = needed;
    return true;
}

bool BinMapFile::CoverRange(int64 end)
{
    if (m_nWinStart <= m_nPos && end <= m_nWinEnd && m_Map.IsOpen())
        return true;
    const int64 w = m_nWinSize;
    const int64 half = w / 2;
    int64 start;
    if (end > m_nPos + half)
        start = end > w ? end - w : 0;
    else if (m_nPos > half)
        start = m_nPos - half;
    else
        start = 0;
    int64 stop = start + w;
    if (stop > m_nCapacity) {
        stop = m_nCapacity;
        start = m_nCapacity - w;
    }
    if (start < 0 || !m_Map.Map(static_cast<unsigned long>(start), static_cast<unsigned long>(w))) {
        m_nWinStart = m_nWinEnd = 0;
        return false;
    }
    m_nWinStart = start;
    m_nWinEnd = stop;
    return m_Map.Seek(static_cast<long>(m_nPos - m_nWinStart), eSeekStart);
}

bool BinMapFile::PrepareReadWrite(unsigned long& n, bool forRead)
{
    if (n > static_cast<unsigned long>(m_nWinSize) || m_nPos < 0)
        return false;
    // A read-only mapping would fault on the first store.
    if (!forRead && (m_Map.IsReadOnly() || !m_Map.GetPath()))
        return false;
    int64 end = m_nPos + static_cast<int64>(n);
    if (end > m_nSize) {
        if (forRead) {
            if (m_nPos >= m_nSize) {
                n = 0;
                return true;
            }
            n = static_cast<unsigned long>(m_nSize - m_nPos);
            end = m_nSize;
        } else if (!GrowFile(static_cast<long>(end - m_nSize)))
            return false;
    }
    if (n == 0)
        return true;
    return CoverRange(end);
}

unsigned long BinMapFile::Read(void* dst, unsigned long n)
{
    if (!PrepareReadWrite(n, true) || n == 0)
        return 0;
    m_nPos += static_cast<int64>(n);
    return m_Map.Read(dst, n);
}

unsigned long BinMapFile::Write(const void* src, unsigned long n)
{
    if (!PrepareReadWrite(n, false) || n == 0)
        return 0;
    m_nPos += static_cast<int64>(n);
    return m_Map.Write(src, n);
}

template <class T> bool BinMapFile::ReadValue(T& v)
{
    unsigned long n = sizeof(T);
    if (!PrepareReadWrite(n, true) || n != sizeof(T))
        return false;
    m_nPos += static_cast<int64>(sizeof(T));
    return m_Map.Read(v);
}

template <class T> bool BinMapFile::WriteValue(const T& v)
{
    unsigned long n = sizeof(T);
    if (!PrepareReadWrite(n, false))
        return false;
    m_nPos += static_cast<int64>(sizeof(T));
    return m_Map.Write(v);
}

bool BinMapFile::Read(char& v) { return ReadValue(v); }
bool BinMapFile::Read(signed char& v) { return ReadValue(v); }
bool BinMapFile::Read(unsigned char& v) { return ReadValue(v); }
bool BinMapFile::Read(short& v) { return ReadValue(v); }
bool BinMapFile::Read(unsigned short& v) { return ReadValue(v); }
bool BinMapFile::Read(int& v) { return ReadValue(v); }
bool BinMapFile::Read(unsigned int& v) { return ReadValue(v); }
bool BinMapFile::Read(long& v) { return ReadValue(v); }
bool BinMapFile::Read(unsigned long& v) { return ReadValue(v); }
bool BinMapFile::Read(float& v) { return ReadValue(v); }
bool BinMapFile::Read(double& v) { return ReadValue(v); }
bool BinMapFile::Write(char v) { return WriteValue(v); }
bool BinMapFile::Write(signed char v) { return WriteValue(v); }
bool BinMapFile::Write(unsigned char v) { return WriteValue(v); }
bool BinMapFile::Write(short v) { return WriteValue(v); }
bool BinMapFile::Write(unsigned short v) { return WriteValue(v); }
bool BinMapFile::Write(int v) { return WriteValue(v); }
bool BinMapFile::Write(unsigned int v) { return WriteValue(v); }
bool BinMapFile::Write(const long& v) { return WriteValue(v); }
bool BinMapFile::Write(const unsigned long& v) { return WriteValue(v); }
bool BinMapFile::Write(float v) { return WriteValue(v); }
bool BinMapFile::Write(double v) { return WriteValue(v); }

unsigned long BinMapFile::GetReadBuff(unsigned char** out, unsigned long n)
{
    if (n == 0 || n > static_cast<unsigned long>(m_nWinSize))
        n = static_cast<unsigned long>(m_nWinSize);
    if (m_nPos >= m_nSize || m_nPos < 0) {
        *out = m_Map.IsOpen() ? m_Map.GetBuffer() + m_Map.Tell() : nullptr;
        return 0;
    }
    if (n > static_cast<unsigned long>(m_nSize - m_nPos))
        n = static_cast<unsigned long>(m_nSize - m_nPos);
    if (!CoverRange(m_nPos + static_cast<int64>(n)))
        return 0;
    *out = m_Map.GetBuffer() + (m_nPos - m_nWinStart);
    m_nPos += static_cast<int64>(n);
    m_Map.Seek(static_cast<long>(m_nPos - m_nWinStart), eSeekStart);
    return n;
}

unsigned long BinMapFile::GetWriteBuff(unsigned char** out, unsigned long n)
{
    const unsigned long w = static_cast<unsigned long>(m_nWinSize);
    if (n > w)
        n = w;
    if (n == 0) {
        if (m_nPos < m_nWinEnd) {
            const int64 rest = m_nWinEnd - m_nPos;
            if (rest > m_nWinSize)
                return 0;
            n = static_cast<unsigned long>(rest);
        } else
            n = w;
    }
    if (n == 0 || !PrepareReadWrite(n, false))
        return 0;
    *out = m_Map.GetBuffer() + (m_nPos - m_nWinStart);
    m_nPos += static_cast<int64>(n);
    m_Map.Seek(static_cast<long>(m_nPos - m_nWinStart), eSeekStart);
    return n;
}

bool BinMapFile::Seek(long offset, PSeekPos origin)
{
    int64 base;
    switch (origin) {
    case eSeekStart: base = 0; break;
    case eSeekCurrent: base = m_nPos; break;
    case eSeekEnd: base = m_nSize; break;
    default:
        binmapfile_detail::SetError(Exception::eInvalidValue, __LINE__);
        return false;
    }
    if ((offset > 0 && base > INT64_MAX - offset) || (offset < 0 && base < INT64_MIN - offset))
        return false;
    m_nPos = base + offset;
    if (m_Map.IsOpen() && m_nWinStart <= m_nPos && m_nPos <= m_nWinEnd)
        return m_Map.Seek(static_cast<long>(m_nPos - m_nWinStart), eSeekStart);
    return true;
}

bool BinMapFile::SetSize(long size)
{
    if (size < 0)
        return false;
    if (m_nPos > size)
        Seek(size, eSeekStart);
    if (size <= m_nSize || size <= m_nCapacity) {
        m_nSize = size;
        return true;
    }
    return GrowFile(static_cast<long>(size - m_nSize));
}

bool BinMapFile::Reserve(long n)
{
    if (n > 0 && !GrowFile(n))
        return false;
    return SeekEnd();
}

bool BinMapFile::CopyTo(Stream& dst, unsigned long srcPos, unsigned long dstPos, unsigned long n)
{
    if (!Seek(static_cast<long>(srcPos), eSeekStart) || !dst.Seek(static_cast<long>(dstPos), eSeekStart))
        return false;
    if (n == 0) {
        if (static_cast<int64>(srcPos) > m_nSize)
            return false;
        n = static_cast<unsigned long>(m_nSize - static_cast<int64>(srcPos));
    }
    const unsigned long size = Platform::PThreadWorkBuffPtr::WorkBuffPtrSize(true);
    auto_thread_buff_ptr<unsigned char> buff(size);
    if (!buff.get())
        return false;
    while (n) {
        const unsigned long chunk = n < size ? n : size;
        if (Read(buff.get(), chunk) != chunk || dst.Write(buff.get(), chunk) != chunk)
            return false;
        n -= chunk;
    }
    return true;
}

bool BinMapFile::CopyFrom(Stream& src, unsigned long srcPos, unsigned long dstPos, unsigned long n)
{
    return src.CopyTo(*this, srcPos, dstPos, n);
}

bool BinMapFile::Flush()
{
    if (!m_Map.GetPath())
        return false;
    // The map file keeps the range inside the current window's mapping.
    return m_Map.Flush(static_cast<unsigned long>(m_nSize));
}

bool BinMapFile::Lock(unsigned long offset, unsigned long len, bool immediate)
{
    return m_Map.Lock(offset, len, immediate);
}

bool BinMapFile::Unlock(unsigned long offset, unsigned long len)
{
    return m_Map.Unlock(offset, len);
}

} // namespace pz
