// The page file: its header, the free page list, and the page chains of the tiles.
#include "GenericTilesCacheLog.h"
#include <DataProvider/GenericTilesCache/GenericTilesCacheImpl.h>
#include <Platform/IO/FileUtils.h>
#include <Platform/IO/PReadAll.h>
#include <Platform/Utils/Exception.h>
#include <Platform/Utils/Platform.h>
#include <Platform/Utils/System.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <optional>
#include <typeinfo>

#include <fcntl.h>
#include <unistd.h>

namespace dp {
namespace cache {

namespace {

// The last-error record of the page operations: the fail point as the system error code.
void SetFailPoint(uint32 failPoint)
{
    PZ_SET_LAST_ERROR(pz::Exception::eResultCode, static_cast<int>(failPoint), __FILE__, nullptr);
}

// Drop reason of a page file whose header cannot be trusted.
constexpr uint32 kUnreadableStorage = 2;

bool SeekTo(pz::BinFile& file, uint64 offset)
{
    return file.Seek(static_cast<long>(offset), pz::Stream::eSeekStart);
}

bool WriteAll(pz::BinFile& file, const void* data, unsigned long n)
{
    return file.Write(data, n) == n;
}

} // namespace

bool CGenericTilesCacheImpl::ReadStorageAt(uint64 offset, void* dst, unsigned long n)
{
    pz::BinFile& file = *m_storage;
    // A seek and a read of the buffered stream refill its whole read buffer under the storage lock
    // to return a few bytes: read exactly what is asked, at its place. The positional read first
    // hands the file the bytes the stream still holds back: a write's last page stays in the
    // stream's buffer until the next seek or flush, and the file alone would show the page's
    // earlier contents. A derived stream keeps its own reads.
    if (typeid(file) != typeid(pz::BinFile))
        return SeekTo(file, offset) && file.Read(dst, n) == n;
    return file.ReadAt(static_cast<unsigned long>(offset), dst, n) == n;
}

namespace {

// The page file stream: raises the flag when the platform suspends it.
class CPageFile : public pz::BinFile {
public:
    explicit CPageFile(std::atomic<bool>& suspended) : m_suspended(suspended) {}
    bool SuspendFile() override
    {
        m_suspended.store(true);
        return pz::BinFile::SuspendFile();
    }

private:
    std::atomic<bool>& m_suspended;
};

} // namespace

pz::BinFile* CGenericTilesCacheImpl::NewPageFile() { return new CPageFile(m_pageFileSuspended); }

bool CGenericTilesCacheImpl::ReadsUnderStorageLock() const
{
    // Another stream (a test's failing one, the out-of-space one) keeps its own reads.
    return m_readFd < 0 || m_pageFileSuspended.load() || typeid(*m_storage) != typeid(CPageFile);
}

bool CGenericTilesCacheImpl::ReadTileBytes(uint64 offset, void* dst, unsigned long n)
{
    if (ReadsUnderStorageLock()) {
        pz::ThreadSyncLock lock(m_storageSync);
        return ReadStorageAt(offset, dst, n);
    }
    return pz::PReadAll(m_readFd, dst, n, offset) == n;
}

void CGenericTilesCacheImpl::OpenReadDescriptor(const pz::StringW& path)
{
    CloseReadDescriptor();
    const pz::StringA narrow(path);
    // Without it the tile reads go through the stream under the storage lock, as derived ones do.
    m_readFd = ::open(narrow.GetString(), O_RDONLY | O_CLOEXEC);
}

void CGenericTilesCacheImpl::CloseReadDescriptor()
{
    if (m_readFd >= 0)
        ::close(m_readFd);
    m_readFd = -1;
}

CGenericTilesCacheImpl::CGenericTilesCacheImpl(const pz::StringW& folder, const pz::StringW& name,
                                               const TCacheParams& params)
    : pz::EmulTimer(pz::Platform::GetBckTimer(false)), m_params(params), m_folder(folder), m_name(name),
      m_storage(NewPageFile())
{
}

pz::StringW CGenericTilesCacheImpl::GetStoragePath(const pz::StringW& folder, const pz::StringW& name,
                                                   const char16_t* extension)
{
    pz::StringW file(name);
    file += extension;
    pz::StringW path(folder);
    pz::Files::MakePath(path, file.GetString());
    return path;
}

bool CGenericTilesCacheImpl::OpenStorageDb(bool exists)
{
    const pz::StringW path = GetStoragePath(m_folder, m_name, u".bin");
    // Cleared before the stream opens: a suspension from then on is seen by the reads.
    m_pageFileSuspended.store(false);
    if (m_storage->Open(path.GetString(), pz::BinFile::eReadWrite)) {
        if (!ReadStorageToc()) {
            SetFailPoint(kUnreadableStorage);
            return false;
        }
        OpenReadDescriptor(path);
        return WriteStorageToc(false);
    }
    if (exists)
        return false;
    m_storageEnd.store(kHeaderSize);
    if (!m_storage->Open(path.GetString(), pz::BinFile::eReadWriteNew) || !WriteStorageToc(true)) {
        GTC_LOG(eError, "<%s><%s> could not create storage for %s.", Name());
        return false;
    }
    OpenReadDescriptor(path);
    return true;
}

bool CGenericTilesCacheImpl::IsPageOffset(int64 offset, uint64 storageEnd) const
{
    if (offset < static_cast<int64>(kHeaderSize) || static_cast<uint64>(offset) >= storageEnd)
        return false;
    return (static_cast<uint64>(offset) - kHeaderSize) % m_params.m_pageSize == 0;
}

bool CGenericTilesCacheImpl::ReadStorageToc()
{
    pz::ThreadSyncLock lock(m_storageSync);
    pz::BinFile& file = *m_storage;
    const long fileSize = file.GetSize();
    unsigned char header[16];
    if (fileSize < static_cast<long>(kHeaderSize) || !file.SeekStart() || file.Read(header, sizeof(header)) != sizeof(header))
        return false;
    uint32 pageSize = 0;
    uint64 storageEnd = 0;
    uint32 count = 0;
    std::memcpy(&pageSize, header, 4);
    std::memcpy(&storageEnd, header + 4, 8);
    std::memcpy(&count, header + 12, 4);
    // A page size the system never writes is damage (and 0 would divide by zero below).
    if (pageSize < kHeaderSize || pageSize > TCacheParams::kMaxPageSize || pageSize % kHeaderSize)
        return false;
    m_params.m_pageSize = pageSize;
    m_freePages.clear();
    const uint64 size = static_cast<uint64>(fileSize);
    // The list lies at the storage end, which must then be a page boundary inside the file;
    // otherwise the header is treated as after a crash.
    const bool listUsable = count > 0 && storageEnd >= kHeaderSize && storageEnd <= size &&
                            (storageEnd - kHeaderSize) % pageSize == 0;
    if (!listUsable) {
        // The last page may be cut short by a crash: only whole pages count.
        m_storageEnd.store(kHeaderSize + (size - kHeaderSize) / pageSize * pageSize);
        return true;
    }
    m_storageEnd.store(storageEnd);
    if (!SeekTo(file, storageEnd))
        return true;
    // The file's bytes bound the count, not the header.
    const uint64 available = (size - storageEnd) / sizeof(int64);
    const uint64 n = std::min<uint64>(count, available);
    for (uint64 i = 0; i < n; ++i) {
        int64 offset = 0;
        if (file.Read(&offset, sizeof(offset)) != sizeof(offset))
            break;
        // A damaged entry must never put a tile over the header or between pages.
        if (IsPageOffset(offset, storageEnd))
            m_freePages.push_back(offset);
    }
    std::sort(m_freePages.begin(), m_freePages.end());
    m_freePages.erase(std::unique(m_freePages.begin(), m_freePages.end()), m_freePages.end());
    return true;
}

bool CGenericTilesCacheImpl::WriteStorageToc(bool withFreeList)
{
    pz::vector<int64> list;
    if (withFreeList) {
        pz::ThreadSyncLock lock(m_freePagesSync);
        list.assign(m_freePages.begin(), m_freePages.end());
    }
    unsigned char header[kHeaderSize] = {};
    const uint64 storageEnd = m_storageEnd.load();
    const uint32 count = static_cast<uint32>(list.size());
    std::memcpy(header, &m_params.m_pageSize, 4);
    std::memcpy(header + 4, &storageEnd, 8);
    std::memcpy(header + 12, &count, 4);

    pz::ThreadSyncLock lock(m_storageSync);
    pz::BinFile& file = *m_storage;
    if (!file.SeekStart() || !WriteAll(file, header, sizeof(header)))
        return false;
    if (!list.empty()) {
        if (!SeekTo(file, storageEnd) || !WriteAll(file, list.data(), list.size() * sizeof(int64)))
            return false;
        return file.Flush();
    }
    // Cuts off a list written at an earlier close.
    return file.SetSize(static_cast<long>(storageEnd)) && file.Flush();
}

int64 CGenericTilesCacheImpl::AllocatePage(bool& isNew)
{
    pz::ThreadSyncLock lock(m_freePagesSync);
    if (m_freePages.empty()) {
        isNew = true;
        ++m_allocations;
        return static_cast<int64>(m_storageEnd.fetch_add(m_params.m_pageSize));
    }
    isNew = false;
    ++m_allocations;
    const int64 page = m_freePages.front();
    m_freePages.erase(m_freePages.begin());
    return page;
}

bool CGenericTilesCacheImpl::WriteFailed(const char* function, uint32 failPoint)
{
    SetFailPoint(failPoint);
    GTC_LOG_AS(function, eError, "<%s><%s> Fail to save tile to storage, fail point: %u", failPoint);
    return false;
}

bool CGenericTilesCacheImpl::WriteTileToStorage(TTileAccess& entry, const pz::BinMem& data, uint32 size)
{
    if (!size) {
        entry.m_size = 0;
        entry.m_firstPage = -1;
        return true;
    }
    if (data.GetSize() < static_cast<long>(size)) {
        GTC_LOG(eInfo, "<%s><%s> Invalid input");
        return false;
    }
    const uint32 pageSize = m_params.m_pageSize;
    const uint32 payload = GetTilePageSize(pageSize);
    const unsigned char* bytes = data.GetBuffer();
    struct TInFlight {
        std::atomic<uint32>& m_count;
        explicit TInFlight(std::atomic<uint32>& count) : m_count(count) { m_count.fetch_add(1); }
        ~TInFlight() { m_count.fetch_sub(1); }
    } inFlight(m_writesInFlight);

    bool isNew = false;
    const int64 firstPage = AllocatePage(isNew);
    TTakenPages taken;
    taken.Add(firstPage, isNew);
    int64 page = firstPage;
    uint32 remaining = size;
    bool ok = true;
    while (ok) {
        int64 next = -1;
        bool nextIsNew = false;
        if (remaining > payload) {
            next = AllocatePage(nextIsNew);
            taken.Add(next, nextIsNew);
        }
        const uint32 chunk = std::min(remaining, payload);
        unsigned char meta[20];
        std::memcpy(meta, &entry.m_crc, 4);
        std::memcpy(meta + 4, &entry.m_tileId, 8);
        std::memcpy(meta + 12, &next, 8);
        {
            pz::ThreadSyncLock lock(m_storageSync);
            pz::BinFile& file = *m_storage;
            if (!SeekTo(file, static_cast<uint64>(page)))
                ok = WriteFailed(PZ_FUNC_NAME, 1);
            else if (!WriteAll(file, bytes, chunk))
                ok = WriteFailed(PZ_FUNC_NAME, next >= 0 ? 2 : 3);
            else if (chunk < payload && isNew) {
                // A new last page is padded so that the file grows by whole pages.
                static const unsigned char kZeros[4096] = {};
                for (uint32 left = payload - chunk; ok && left;) {
                    const uint32 n = std::min<uint32>(left, sizeof(kZeros));
                    if (!WriteAll(file, kZeros, n))
                        ok = WriteFailed(PZ_FUNC_NAME, 4);
                    left -= n;
                }
            } else if (chunk < payload && !file.Skip(static_cast<long>(payload - chunk)))
                ok = WriteFailed(PZ_FUNC_NAME, 5);
            if (ok && !WriteAll(file, meta, sizeof(meta)))
                ok = WriteFailed(PZ_FUNC_NAME, 6);
        }
        if (!ok || next < 0)
            break;
        bytes += chunk;
        remaining -= chunk;
        page = next;
        isNew = nextIsNew;
    }
    if (ok) {
        entry.m_size = size;
        entry.m_firstPage = firstPage;
        pz::ThreadSyncLock lock(m_storageSync);
        ok = m_storage->Flush();
    }
    if (!ok) {
        ReturnPages(taken);
        if (m_params.m_outOfSpace)
            m_params.m_outOfSpace();
    }
    return ok;
}

void CGenericTilesCacheImpl::ReturnPages(const TTakenPages& taken)
{
    const uint64 pageSize = m_params.m_pageSize;
    bool lowered = false;
    {
        pz::ThreadSyncLock lock(m_freePagesSync);
        // The new pages go back to the file only while they are its last ones: a page appended
        // after them is another write's, and the end must never drop below it.
        uint64 end = m_storageEnd.load();
        if (taken.m_newCount && end == static_cast<uint64>(taken.m_lowestNew) + taken.m_newCount * pageSize)
            lowered = m_storageEnd.compare_exchange_strong(end, static_cast<uint64>(taken.m_lowestNew));
        for (const TTakenPages::TPage& page : taken.m_pages) {
            if (lowered && page.m_isNew)
                continue;
            auto at = std::lower_bound(m_freePages.begin(), m_freePages.end(), page.m_offset);
            if (at == m_freePages.end() || *at != page.m_offset)
                m_freePages.insert(at, page.m_offset);
        }
    }
    if (lowered) {
        // The end as it stands now: a page taken since the lock was released is its writer's.
        pz::ThreadSyncLock lock(m_storageSync);
        m_storage->SetSize(static_cast<long>(m_storageEnd.load()));
    }
}

bool CGenericTilesCacheImpl::ReadTileFromStorage(const TTileAccess& entry, pz::BinMem& out, pz::vector<int64>* pages)
{
    out.Close();
    const uint32 pageSize = m_params.m_pageSize;
    const uint64 storageEnd = m_storageEnd.load();
    const uint64 count = GetTilePagesCount(entry.m_size, pageSize);
    // A damaged entry must not reserve more than the file can hold.
    if (!count || !IsPageOffset(entry.m_firstPage, storageEnd) || count > (storageEnd - kHeaderSize) / pageSize)
        return false;
    const unsigned long room = static_cast<unsigned long>(count * pageSize);
    if (!out.Open(room, false))
        return false;
    unsigned char* buffer = out.GetBuffer();
    unsigned long end = 0;
    int64 offset = entry.m_firstPage;
    // Through the stream, the whole chain is read in one hold of the storage lock (the lock is
    // recursive), so no other stream access comes between two of its pages.
    std::optional<pz::ThreadSyncLock> hold;
    if (ReadsUnderStorageLock())
        hold.emplace(m_storageSync);
    while (offset >= 0 && room - end >= pageSize) {
        if (!ReadTileBytes(static_cast<uint64>(offset), buffer + end, pageSize))
            break;
        if (pages)
            pages->push_back(offset);
        std::memcpy(&offset, buffer + end + pageSize - 8, 8);
        // The next page's payload overwrites this page's metadata.
        end += pageSize - GetPageMetadataSize();
    }
    out.SetSize(static_cast<long>(std::min<unsigned long>(end, entry.m_size)));
    out.SeekStart();
    return true;
}

bool CGenericTilesCacheImpl::FreeFailed(const char* function, uint32 failPoint)
{
    SetFailPoint(failPoint);
    GTC_LOG_AS(function, eError, "<%s><%s> Corrupted free pages chain, fail point: %u", failPoint);
    return false;
}

bool CGenericTilesCacheImpl::FreeTilePages(int64 firstPage, uint32 pageCount, int64* watch)
{
    if (firstPage < 0)
        return pageCount == 0 ? true : FreeFailed(PZ_FUNC_NAME, 4);
    if (!pageCount)
        return FreeFailed(PZ_FUNC_NAME, 1);
    const uint32 pageSize = m_params.m_pageSize;
    // Offsets come from zone records and page links, both read from the files: one that names no
    // page must not reach the free list, where a later tile would be written over it.
    if (!IsPageOffset(firstPage, m_storageEnd.load()))
        return FreeFailed(PZ_FUNC_NAME, 2);
    int64 offset = firstPage;
    for (uint32 freed = 0;;) {
        int64 next = -1;
        {
            pz::ThreadSyncLock lock(m_storageSync);
            pz::BinFile& file = *m_storage;
            if (freed == 0) {
                const uint32 zero = 0;
                if (!SeekTo(file, static_cast<uint64>(offset) + pageSize - 20) || !WriteAll(file, &zero, 4) ||
                    !file.Skip(8) || file.Read(&next, 8) != 8)
                    return FreeFailed(PZ_FUNC_NAME, 2);
            } else if (!SeekTo(file, static_cast<uint64>(offset) + pageSize - 8) || file.Read(&next, 8) != 8)
                return FreeFailed(PZ_FUNC_NAME, 3);
        }
        {
            pz::ThreadSyncLock lock(m_freePagesSync);
            auto at = std::lower_bound(m_freePages.begin(), m_freePages.end(), offset);
            if (at == m_freePages.end() || *at != offset)
                m_freePages.insert(at, offset);
            // A live chain never links to a free page: a link back into the chain (or into the free
            // pages) would otherwise be walked round until the count of a damaged entry, which may
            // name millions of pages.
            else if (freed > 0)
                return FreeFailed(PZ_FUNC_NAME, 3);
        }
        if (watch && *watch == offset)
            *watch = 0;
        ++freed;
        if (next < 0)
            return freed == pageCount ? true : FreeFailed(PZ_FUNC_NAME, 4);
        if (freed == pageCount)
            return FreeFailed(PZ_FUNC_NAME, 1);
        if (!IsPageOffset(next, m_storageEnd.load()))
            return FreeFailed(PZ_FUNC_NAME, 3);
        offset = next;
    }
}

bool CGenericTilesCacheImpl::IsHeldPageLocked(int64 offset) const
{
    for (const THeldChain& chain : m_held)
        if (std::find(chain.m_pages.begin(), chain.m_pages.end(), offset) != chain.m_pages.end())
            return true;
    return false;
}

bool CGenericTilesCacheImpl::HasHeldPages()
{
    pz::ThreadSyncLock lock(m_freePagesSync);
    return !m_held.empty();
}

void CGenericTilesCacheImpl::FreeHeldChains(std::size_t count)
{
    // Only a commit frees held chains, and commits run one at a time: the first count are the
    // same ones until they are erased here; chains held meanwhile come after them.
    for (std::size_t i = 0; i < count; ++i) {
        int64 firstPage = 0;
        uint32 pageCount = 0;
        {
            pz::ThreadSyncLock lock(m_freePagesSync);
            firstPage = m_held[i].m_firstPage;
            pageCount = m_held[i].m_pageCount;
        }
        FreeTilePages(firstPage, pageCount, nullptr);
    }
    pz::ThreadSyncLock lock(m_freePagesSync);
    m_held.erase(m_held.begin(), m_held.begin() + static_cast<long>(count));
}

} // namespace cache
} // namespace dp
