// The id-independent half of the streams cache: file, lock, header, chunk table and chain I/O.
#include <Platform/IO/StreamsCache.h>

#include <Platform/IO/FileUtils.h>
#include <Platform/IO/Log.h>
#include <Platform/Utils/Exception.h>
#include <Platform/Utils/System.h>

#include <cerrno>
#include <fcntl.h>
#include <sys/file.h>
#include <unistd.h>

namespace pz {

namespace streamscachefile_detail {

const char* const kStreamsCacheSrc = "Src/Platform/Src/IO/StreamsCache";
// Offsets in the file are 32-bit.
constexpr uint64 kMaxFileOffset = 0xFFFFFFFFull;

// The line is given by the caller, so the log entry and the error for one failure can carry the
// same number.
void SetCacheError(Exception::PTypes type, int sysErr, unsigned line)
{
    PZ_SET_LAST_ERROR_AT(type, sysErr, line, kStreamsCacheSrc, nullptr);
}

} // namespace streamscachefile_detail

// Returned by reference when a const iterator is at its end, so it has to outlive every iterator.
const Time CStreamsCacheFile::kEmptyTime;

// The destruction itself is the action: dropping the marker writes the in-use header, and a marker
// already dropped cannot do it twice.
TCacheDirtyMarker::~TCacheDirtyMarker()
{
    if (m_Cache)
        m_Cache->MarkCacheInUse();
}

CStreamsCacheFile::CStreamsCacheFile(function<bool, Stream&> loadUserData, function<bool, Stream&> saveUserData)
    : m_LoadUserData(std::move(loadUserData)), m_SaveUserData(std::move(saveUserData))
{
}

CStreamsCacheFile::~CStreamsCacheFile()
{
    // The derived destructor closed the cache; the marker must not write to a file opened later.
    m_DirtyMarker.reset();
    // Usually there is nothing left to close. The file is not deleted here, because whether to
    // keep it was decided when the cache closed.
    CloseFile(false);
}

// Walks the free list, so the cost grows with its length. The count limit ends the walk even if
// the links form a loop. Chunks that eviction could free are not included.
uint32 CStreamsCacheFile::GetFreeChunkCount() const
{
    uint32 n = 0;
    for (uint16 c = m_FreeChunkId; c != KInvalidChunkId && c < m_ChunkTable.size() && n < m_ChunkTable.size();
         c = m_ChunkTable[c])
        ++n;
    return n;
}

bool CStreamsCacheFile::OpenFile(uint16 chunkCount, uint32 chunkSize, const StringW& path, bool persistent)
{
    using namespace streamscachefile_detail;
    // KInvalidChunkId marks the end of a chain, so it cannot serve as a count. The size is
    // computed in 64 bits: 4096 chunks of 1 MiB come to 4 GiB plus the header and are refused,
    // while 4095 fit.
    if (chunkCount == 0 || chunkCount == KInvalidChunkId || chunkSize == 0 ||
        KHeaderSize + static_cast<uint64>(chunkCount) * chunkSize > kMaxFileOffset || path.IsEmpty()) {
        SetCacheError(Exception::eInvalidValue, 0, 301);
        return false;
    }
    m_ChunkSize = chunkSize;
    m_IsPersistent = persistent;

    m_ChunkTable.clear();
    m_ChunkReserved.clear();
    m_ChunkTable.resize(chunkCount);
    m_ChunkReserved.resize(chunkCount);
    // A table shorter than asked for is how a failed allocation shows.
    if (m_ChunkTable.size() != chunkCount || m_ChunkReserved.size() != chunkCount) {
        SetCacheError(Exception::eAllocMemory, 0, 315);
        return false;
    }

    // Lock before the file is opened: opening a cache of another process in mode 5 would
    // truncate it. The lock is on the file, not on this descriptor's path.
    const StringA narrow(path.GetString());
    // The file is created if missing so that there is something to lock. The descriptor is kept
    // open for as long as the cache is, since closing it gives up the lock. A second cache on the
    // same file is refused at once, even within the same process.
    m_LockFd = ::open(narrow.GetString(), O_RDWR | O_CREAT | O_CLOEXEC, 0666);
    if (m_LockFd < 0 || ::flock(m_LockFd, LOCK_EX | LOCK_NB) != 0) {
        // Saved first, because the logging and closing below may change errno.
        const int err = errno;
        LogHelper(Log::eError, kStreamsCacheSrc, 335, "E")
            .LogA("<%s><%s> Fail to open cache file %s: sys err %d", "Platform", PZ_FUNC_NAME, path.GetString(), err);
        SetCacheError(Exception::eFileAccess, err, 335);
        CloseFile(false);
        return false;
    }

    // Only a persistent cache tries to keep existing content. If that fails, or the cache is not
    // persistent, the file is started anew.
    bool opened = persistent && m_File.Open(path.GetString(), BinFile::eReadWrite);
    if (!opened)
        opened = m_File.Open(path.GetString(), BinFile::eReadWriteNew);
    if (!opened) {
        CloseFile(false);
        return false;
    }
    // Every chunk starts out free. For a persistent file Init then puts the saved table over this
    // one.
    ResetChunks();
    m_FilePath = path;
    // Entries left from an earlier open no longer match, so their destructors leave the new table
    // alone.
    ++m_Generation;
    return true;
}

void CStreamsCacheFile::CloseFile(bool deleteFile)
{
    if (m_File.IsOpen())
        m_File.Close();
    // Deleted while the lock is still held. If the lock went first, another process could open the
    // file and then have it deleted under it.
    if (deleteFile)
        Files::DeleteFile(m_FilePath.GetString());
    if (m_LockFd >= 0) {
        ::close(m_LockFd);
        m_LockFd = -1;
    }
}

// The path is that of the last successful open. The file is deleted only if the lock can be taken,
// so a cache that another process has open on it is left alone.
void CStreamsCacheFile::DeleteClosedFile()
{
    if (m_IsInit || m_FilePath.IsEmpty())
        return;
    const StringA narrow(m_FilePath.GetString());
    const int fd = ::open(narrow.GetString(), O_RDWR | O_CLOEXEC);
    if (fd < 0)
        return;
    if (::flock(fd, LOCK_EX | LOCK_NB) == 0)
        Files::DeleteFile(m_FilePath.GetString());
    ::close(fd);
}

void CStreamsCacheFile::ResetChunks()
{
    const uint32 n = GetChunkCount();
    for (uint32 c = 0; c < n; ++c) {
        // Links the chunks in ascending order: three chunks give 1, 2 and the end mark, with 0 as
        // head. AcquireFreeChunk needs this order to grow the file one chunk at a time.
        m_ChunkTable[c] = c + 1 < n ? static_cast<uint16>(c + 1) : KInvalidChunkId;
        m_ChunkReserved[c] = 0;
    }
    m_FreeChunkId = n ? 0 : KInvalidChunkId;
}

bool CStreamsCacheFile::SeekExact(uint64 pos)
{
    // The end of the file itself is allowed, which is what appending needs; anything beyond is
    // refused. The position is checked afterwards, so an offset changed by the cast to long is
    // caught.
    if (pos > static_cast<uint64>(m_File.GetSize()))
        return false;
    return m_File.Seek(static_cast<long>(pos), Stream::eSeekStart) && static_cast<uint64>(m_File.Tell()) == pos;
}

bool CStreamsCacheFile::LoadFileHeader(TFileHeader_1_0* fileHeader)
{
    PZ_ASSERT(fileHeader);
    if (!fileHeader || !m_File.IsOpen() || !SeekExact(0))
        return false;
    // Fields are read one by one in the order SaveFileHeader writes them. On failure the struct
    // may be partly filled, so use it only when the result is true.
    if (!m_File.Read(fileHeader->signature) || !m_File.Read(fileHeader->version) ||
        !m_File.Read(fileHeader->streamsInfoOffset))
        return false;
    // Below 12 the streams info would overlap the header.
    return fileHeader->signature == KHeaderSignature && fileHeader->version == KHeaderVersion &&
           fileHeader->streamsInfoOffset >= KHeaderSize &&
           static_cast<long>(fileHeader->streamsInfoOffset) < m_File.GetSize();
}

bool CStreamsCacheFile::SaveFileHeader(const TFileHeader_1_0& header)
{
    if (!m_File.IsOpen())
        return false;
    // A new file is first extended to the header size, by 12 bytes when it is empty.
    if (m_File.GetSize() < static_cast<long>(KHeaderSize) && !m_File.Reserve(KHeaderSize - m_File.GetSize()))
        return false;
    return SeekExact(0) && m_File.Write(header.signature) && m_File.Write(header.version) &&
           m_File.Write(header.streamsInfoOffset);
}

// With no open file there is nothing to mark, which counts as success. The header written here
// differs from the one CloseCache saves only in its streams info offset.
bool CStreamsCacheFile::MarkCacheInUse()
{
    if (!m_File.IsOpen())
        return true;
    // Flushed at once: the window would otherwise reach the disk after the chunks it guards.
    return SaveFileHeader(TFileHeader_1_0()) && m_File.Flush();
}

uint32 CStreamsCacheFile::ValidStreamsInfoOffset()
{
    TFileHeader_1_0 header;
    // 0 can stand for no index, because a valid offset is never smaller than the header.
    return LoadFileHeader(&header) ? header.streamsInfoOffset : 0;
}

uint32 CStreamsCacheFile::ReservedCountFor(uint32 streamsInfoOffset) const
{
    // A partly covered chunk does not count: with chunks of 4096, offset 10000 gives 9988 / 4096 =
    // 2. The offset must not be below the header size, or the subtraction would wrap;
    // ValidStreamsInfoOffset sees to that.
    const uint64 k = (static_cast<uint64>(streamsInfoOffset) - KHeaderSize) / m_ChunkSize;
    return static_cast<uint32>(k < GetChunkCount() ? k : GetChunkCount());
}

bool CStreamsCacheFile::ReleaseChunkList(uint16 firstChunkId, uint16 lastChunkId)
{
    // An entry that outlived a re-Init with fewer chunks must not write past the table.
    if (firstChunkId == KInvalidChunkId || lastChunkId == KInvalidChunkId || firstChunkId >= m_ChunkTable.size() ||
        lastChunkId >= m_ChunkTable.size())
        return false;
    // The inner links of the chain are reused as they are, so the cost does not depend on its
    // length. With free head 7 and a chain 2, 5, chunk 5 is linked to 7 and the head becomes 2.
    // Used chunks thus go in front of those the file does not hold yet.
    m_ChunkTable[lastChunkId] = m_FreeChunkId;
    m_FreeChunkId = firstChunkId;
    return true;
}

// Takes the head of the free list, growing the file if that chunk has no space in it yet. If that
// fails, or the list is empty, one stream is evicted and the second pass uses its chunks, which
// already lie inside the file.
uint16 CStreamsCacheFile::AcquireFreeChunk()
{
    for (int attempt = 0; attempt < 2; ++attempt) {
        if (m_FreeChunkId != KInvalidChunkId && !m_ChunkReserved[m_FreeChunkId]) {
            // Fresh chunks come in ascending order, so one chunk at the end keeps each inside.
            const uint64 need = KHeaderSize + (static_cast<uint64>(m_FreeChunkId) + 1) * m_ChunkSize;
            if (m_File.Reserve(m_ChunkSize) && static_cast<uint64>(m_File.GetSize()) >= need)
                m_ChunkReserved[m_FreeChunkId] = 1;
        }
        if (m_FreeChunkId != KInvalidChunkId && m_ChunkReserved[m_FreeChunkId]) {
            const uint16 c = m_FreeChunkId;
            m_FreeChunkId = m_ChunkTable[c];
            // A taken chunk is the end of its chain until WriteChain links another behind it.
            m_ChunkTable[c] = KInvalidChunkId;
            return c;
        }
        // At most one stream is evicted per chunk taken.
        if (attempt == 0 && !EvictLru())
            break;
    }
    return KInvalidChunkId;
}

uint32 CStreamsCacheFile::ReadChain(const TChain& chain, uint32 offset, byte* buffer, uint32 count, TChainCursor* cursor)
{
    // Refusing an offset at or past the end also keeps the subtraction for the remaining size from
    // wrapping.
    if (count == 0 || offset >= chain.size || !m_File.IsOpen())
        return 0;
    // One hold of the file's lock for all the seeks and reads below.
    BinFile::TOpGuard hold(m_File);
    const uint32 n = GetChunkCount();
    uint16 currentChunkId = chain.firstChunkId;
    uint32 currentOffset = 0;
    // From the reader's cursor when it is not past offset, else from the head; either way one
    // link step per chunk between the start and offset.
    if (cursor && cursor->chunkId < n && cursor->chunkStart <= offset) {
        currentChunkId = cursor->chunkId;
        currentOffset = cursor->chunkStart;
    }
    uint32 steps = 0;
    // With chunks of 100 and offset 250, two steps from the head reach the chunk that starts at
    // 200. The step limit stops the walk if the links form a loop.
    while (currentChunkId < n && offset - currentOffset >= m_ChunkSize && steps++ < n) {
        currentChunkId = m_ChunkTable[currentChunkId];
        currentOffset += m_ChunkSize;
    }
    if (currentChunkId >= n || offset - currentOffset >= m_ChunkSize) {
        PZ_ASSERT(currentOffset == offset && currentChunkId != CStreamsCacheFile::KInvalidChunkId);
        return 0;
    }
    uint32 chunkStart = currentOffset;
    currentOffset = offset;
    const uint32 left = chain.size - offset;
    // The request is cut to the end of the stream: size 260, offset 250 and count 50 give 10
    // bytes.
    const uint32 total = count < left ? count : left;
    uint32 done = 0;
    while (done < total) {
        // Not zero only for the first piece at most; later pieces start at the beginning of a
        // chunk.
        const uint32 p = currentOffset % m_ChunkSize;
        const uint32 rest = total - done;
        const uint32 bytesToReadFromCurrentChunk = m_ChunkSize - p < rest ? m_ChunkSize - p : rest;
        if (!(currentOffset < chain.size && currentChunkId < n)) {
            PZ_ASSERT(currentOffset < chain.size && currentChunkId != CStreamsCacheFile::KInvalidChunkId);
            break;
        }
        if (!(currentOffset + bytesToReadFromCurrentChunk <= chain.size)) {
            PZ_ASSERT(currentOffset + bytesToReadFromCurrentChunk <= chain.size);
            break;
        }
        // Stored before the read, so after a failure the cursor is still not past the position and
        // the next call can use it.
        if (cursor) {
            cursor->chunkId = currentChunkId;
            cursor->chunkStart = chunkStart;
        }
        if (!SeekExact(KHeaderSize + static_cast<uint64>(currentChunkId) * m_ChunkSize + p))
            break;
        if (buffer) {
            // A piece that comes up short is not counted at all, though its bytes may already be
            // in the buffer.
            if (m_File.Read(buffer + done, bytesToReadFromCurrentChunk) != bytesToReadFromCurrentChunk)
                break;
        } else if (static_cast<uint64>(m_File.GetSize()) < static_cast<uint64>(m_File.Tell()) + bytesToReadFromCurrentChunk) {
            // A skip also stops where the file is too short to hold the data, as a read would.
            break;
        }
        done += bytesToReadFromCurrentChunk;
        currentOffset += bytesToReadFromCurrentChunk;
        // The cursor stays on the chunk just done: the chain may end after it.
        currentChunkId = m_ChunkTable[currentChunkId];
        chunkStart += m_ChunkSize;
    }
    return done;
}

// Appends to the chain and returns how much was stored. That is less than asked when no chunk can
// be had, when the size limit is reached, or when the file fails.
uint32 CStreamsCacheFile::WriteChain(TChain& chain, const byte* data, uint32 size)
{
    if (size == 0 || !data || !m_File.IsOpen())
        return 0;
    BinFile::TOpGuard hold(m_File);
    // The first write after Init marks the file in use before any chunk changes.
    m_DirtyMarker.reset();
    const uint32 n = GetChunkCount();
    uint32 writtenSize = 0;
    while (writtenSize < size) {
        // A stream is at most 4 GiB - 1: its size is 32-bit.
        if (chain.size == 0xFFFFFFFFu)
            break;
        const uint32 p = chain.size % m_ChunkSize;
        uint16 chunk = chain.lastChunkId;
        // Zero means that there is no chunk yet or that the last one is full. With chunks of 100,
        // size 200 needs a new chunk, while size 250 goes on at byte 50 of the last.
        if (p == 0) {
            // This may evict an idle stream, but not the one being written, which is not in the
            // LRU list before its commit.
            chunk = AcquireFreeChunk();
            if (chunk == KInvalidChunkId)
                return writtenSize;
            if (chain.size != 0) {
                m_ChunkTable[chain.lastChunkId] = chunk;
            } else {
                chain.firstChunkId = chunk;
            }
            chain.lastChunkId = chunk;
            PZ_ASSERT(m_ChunkTable[chain.lastChunkId] == CStreamsCacheFile::KInvalidChunkId);
        }
        if (chunk >= n)
            break;
        uint32 k = size - writtenSize < m_ChunkSize - p ? size - writtenSize : m_ChunkSize - p;
        // Keeps the size from wrapping: at 0xFFFFFFF0 at most 15 more bytes are taken.
        if (k > 0xFFFFFFFFu - chain.size)
            k = 0xFFFFFFFFu - chain.size;
        if (!SeekExact(KHeaderSize + static_cast<uint64>(chunk) * m_ChunkSize + p) ||
            m_File.Write(data + writtenSize, k) != k)
            break;
        // The size grows only after the whole piece is written, so readers are not led to bytes
        // that failed.
        chain.size += k;
        writtenSize += k;
    }
    PZ_ASSERT(writtenSize == size);
    return writtenSize;
}

// Reads into the variables of the caller and changes nothing in the cache. A tag, chunk size or
// chunk count that differs from the current settings makes the saved index unusable.
bool CStreamsCacheFile::LoadChunkTable(uint32 offset, vector<uint16>& links, uint16& freeChunkId, uint32& recordCount)
{
    uint32 tag = 0, chunkSize = 0;
    uint16 chunkCount = 0;
    if (!SeekExact(offset) || !m_File.Read(tag) || tag != KIndexTag || !m_File.Read(chunkSize) ||
        chunkSize != m_ChunkSize || !m_File.Read(chunkCount) || chunkCount != GetChunkCount())
        return false;
    links.resize(chunkCount);
    if (links.size() != chunkCount)
        return false;
    const unsigned long bytes = static_cast<unsigned long>(chunkCount) * sizeof(uint16);
    if (m_File.Read(links.data(), bytes) != bytes)
        return false;
    // Each saved stream holds at least one chunk, so more records than chunks cannot be right.
    // This also bounds the record list that the caller allocates.
    return m_File.Read(freeChunkId) && m_File.Read(recordCount) && recordCount <= chunkCount;
}

// Shows that each chunk belongs to exactly one stream or to the free list. Claim all streams first
// and the free list last; after one failure every later claim fails too.
CStreamsCacheFile::TChainCheck::TChainCheck(const vector<uint16>& links, uint32 chunkSize, uint32 reservedCount)
    : m_Links(links), m_ChunkSize(chunkSize), m_Reserved(reservedCount)
{
    m_Seen.resize(links.size());
    m_Ok = m_Seen.size() == links.size();
}

bool CStreamsCacheFile::TChainCheck::ClaimStream(const TChain& chain)
{
    if (!m_Ok)
        return false;
    // Rounded up: with chunks of 100, size 250 needs 3 chunks and size 200 needs 2.
    const uint64 chunks = (static_cast<uint64>(chain.size) + m_ChunkSize - 1) / m_ChunkSize;
    m_Ok = chain.size != 0 && chunks <= m_Links.size();
    uint16 c = chain.firstChunkId;
    for (uint64 i = 0; m_Ok && i < chunks; ++i) {
        // Stream data must lie before the streams info, inside the file as loaded.
        if (c >= m_Reserved || m_Seen[c]) {
            m_Ok = false;
            break;
        }
        m_Seen[c] = 1;
        ++m_Claimed;
        if (i + 1 < chunks)
            c = m_Links[c];
        else
            m_Ok = c == chain.lastChunkId && m_Links[c] == KInvalidChunkId;
    }
    return m_Ok;
}

bool CStreamsCacheFile::TChainCheck::ClaimFreeListAndFinish(uint16 freeChunkId)
{
    const uint32 n = static_cast<uint32>(m_Links.size());
    // Chunks past the streams info were never taken: they must close the list as k, k+1, ...
    // so that extending the file by one chunk per fresh chunk keeps each one inside it.
    uint32 expectFresh = m_Reserved;
    bool inFresh = false;
    // Each pass marks a chunk not seen before or fails, so a loop in the links cannot keep this
    // running.
    for (uint16 c = freeChunkId; m_Ok && c != KInvalidChunkId; c = m_Links[c]) {
        if (c >= n || m_Seen[c]) {
            m_Ok = false;
            break;
        }
        if (c >= m_Reserved || inFresh) {
            inFresh = true;
            // With 6 chunks, 3 of them before the streams info, the list 1, 3, 4, 5 passes. The
            // list 1, 4 fails because 3 has to come first, and 3, 1 fails because a used chunk
            // follows a fresh one.
            if (c != expectFresh++) {
                m_Ok = false;
                break;
            }
        }
        m_Seen[c] = 1;
        ++m_Claimed;
    }
    // A chunk that is in no stream and not in the free list would be lost for good, so the total
    // has to match.
    m_Ok = m_Ok && m_Claimed == n;
    return m_Ok;
}

// Call it only after the checks have passed, with one link per chunk. The saved index starts where
// the first fresh chunk does, so taking that chunk overwrites it; WriteChain marks the file in use
// before that can happen.
void CStreamsCacheFile::CommitChunkTable(vector<uint16>& links, uint16 freeChunkId, uint32 reservedCount)
{
    const uint32 n = GetChunkCount();
    for (uint32 c = 0; c < n; ++c) {
        m_ChunkTable[c] = links[c];
        m_ChunkReserved[c] = c < reservedCount ? 1 : 0;
    }
    m_FreeChunkId = freeChunkId;
}

bool CStreamsCacheFile::SaveChunkTable(uint32* offset)
{
    PZ_ASSERT(offset != nullptr);
    if (!offset || !m_File.IsOpen())
        return false;
    const uint32 n = GetChunkCount();
    uint32 r = n;
    // Finds the end of the highest chunk that has space in the file; the index goes right behind
    // it. With the first 3 chunks of 4096 reserved that is offset 12300.
    while (r > 0 && !m_ChunkReserved[r - 1])
        --r;
    const uint64 at = KHeaderSize + static_cast<uint64>(r) * m_ChunkSize;
    // With no chunk written yet the file may be empty, and the seek to the end of the header would
    // be refused.
    if (m_File.GetSize() < static_cast<long>(KHeaderSize) && !m_File.Reserve(KHeaderSize - m_File.GetSize()))
        return false;
    if (!SeekExact(at))
        return false;
    const unsigned long bytes = static_cast<unsigned long>(n) * sizeof(uint16);
    // LoadChunkTable reads these fields in the same order. The file is left just behind them,
    // where SaveStreamsInfo puts the record count.
    if (!m_File.Write(KIndexTag) || !m_File.Write(m_ChunkSize) || !m_File.Write(static_cast<uint16>(n)) ||
        m_File.Write(m_ChunkTable.data(), bytes) != bytes || !m_File.Write(m_FreeChunkId))
        return false;
    *offset = static_cast<uint32>(at);
    return true;
}

} // namespace pz
