#pragma once
// pz::CStreamsCache<TIdType>: many small byte streams, each named by an id, kept in one file of
// fixed-size chunks; when the chunks run out the least recently used idle stream is evicted.
// Two instances exist: 32-bit ids (unsigned int) and 64-bit ids (unsigned long); all bodies are in
// StreamsCache.cpp and StreamsCacheFile.cpp. The cache takes no lock: its owner serialises every
// call, those on open streams and iterators included.
//
// File layout (little-endian):
//   0   u32 signature 83 | u32 version 0x00020000 | u32 streams-info offset (0 while in use)
//   12  chunk 0 | chunk 1 | ... (chunk c at 12 + c * chunkSize)
//   off u32 tag 0x53545249 | u32 chunkSize | u16 N | N x u16 links | u16 free head | u32 M
//       M x { id (u32 or u64) | u32 size | u16 first | u16 last | i64 timestamp } | user data
#include <Platform/IO/BuffBinFile.h>
#include <Platform/DateTime/Time.h>
#include <Platform/STL/map.h>
#include <Platform/STL/shared_ptr.h>
#include <Platform/STL/stl_bind.h>
#include <Platform/STL/stl_vector.h>
#include <Platform/Strings/DString.h>
#include <Platform/Types.h>

namespace pz {

class CStreamsCacheFile;

// The crash marker: dropping it writes the "in use" header, once, at the first stream write.
class TCacheDirtyMarker {
public:
    explicit TCacheDirtyMarker(CStreamsCacheFile* cache) : m_Cache(cache) {}
    ~TCacheDirtyMarker();

private:
    CStreamsCacheFile* m_Cache;
};

// The part of the cache that does not depend on the id width: the file, its lock and header, the
// chunk table with its free list, and the reads and writes along one chunk chain.
class CStreamsCacheFile : public pzAlloc {
public:
    static constexpr uint16 KInvalidChunkId = 0xFFFF;
    static constexpr uint32 KHeaderSignature = 83;
    static constexpr uint32 KHeaderVersion = 0x00020000;
    static constexpr uint32 KIndexTag = 0x53545249;
    static constexpr uint32 KHeaderSize = 12;

    struct TFileHeader_1_0 {
        uint32 signature = KHeaderSignature;
        uint32 version = KHeaderVersion;
        uint32 streamsInfoOffset = 0;
    };
    // Where a stream's bytes are: its size and the ends of its chain.
    struct TChain {
        uint32 size = 0;
        uint16 firstChunkId = KInvalidChunkId;
        uint16 lastChunkId = KInvalidChunkId;
    };
    // A reader's place in its chain: the chunk that starts at chunkStart. Sequential reads go on
    // from it instead of walking the chain from its head, so a read costs the same at any offset.
    struct TChainCursor {
        uint16 chunkId = KInvalidChunkId;
        uint32 chunkStart = 0;
    };

    CStreamsCacheFile(const CStreamsCacheFile&) = delete;
    CStreamsCacheFile& operator=(const CStreamsCacheFile&) = delete;

    bool IsInit() const { return m_IsInit; }
    uint32 GetChunkSize() const { return m_ChunkSize; }
    uint32 GetChunkCount() const { return static_cast<uint32>(m_ChunkTable.size()); }
    // Chunks on the free list (walks it; for diagnostics).
    uint32 GetFreeChunkCount() const;

protected:
    friend class TCacheDirtyMarker;

    CStreamsCacheFile(function<bool, Stream&> loadUserData, function<bool, Stream&> saveUserData);
    virtual ~CStreamsCacheFile();

    // Evicts the least recently used idle stream; false when there is none.
    virtual bool EvictLru() = 0;

    // Checks the arguments, sizes the chunk table, locks and opens the file and chains every chunk
    // into the free list. False (file closed, lock dropped) on any failure.
    bool OpenFile(uint16 chunkCount, uint32 chunkSize, const StringW& path, bool persistent);
    // Closes the file; deletes it when asked (before the lock goes, so no other opener loses it).
    void CloseFile(bool deleteFile);
    // Deletes the file of the last open when no other opener holds it locked.
    void DeleteClosedFile();
    bool LoadFileHeader(TFileHeader_1_0* fileHeader);
    bool SaveFileHeader(const TFileHeader_1_0& header);
    bool MarkCacheInUse();
    bool ReleaseChunkList(uint16 firstChunkId, uint16 lastChunkId);
    // Back to a fresh chain 0, 1, ..., N - 1 with no chunk reserved.
    void ResetChunks();
    uint16 AcquireFreeChunk();

    // Reads (buffer not null) or skips count bytes of chain from offset; the bytes done. A cursor
    // of this chain, when given, is where the walk starts unless it lies past offset; it is left
    // on the chunk of the last byte done.
    uint32 ReadChain(const TChain& chain, uint32 offset, byte* buffer, uint32 count, TChainCursor* cursor = nullptr);
    // Appends size bytes to chain, taking chunks as needed; the bytes written.
    uint32 WriteChain(TChain& chain, const byte* data, uint32 size);

    // Streams info, the part before the records: seeks to offset, checks tag, chunk size and
    // count, reads links, free head and record count into the out values (nothing else changes).
    bool LoadChunkTable(uint32 offset, vector<uint16>& links, uint16& freeChunkId, uint32& recordCount);
    // Checks a loaded table against the records' chains: every chunk in exactly one chain, stream
    // chunks inside the loaded file, fresh chunks last and in order. reservedCount: chunks before
    // the streams info.
    class TChainCheck {
    public:
        TChainCheck(const vector<uint16>& links, uint32 chunkSize, uint32 reservedCount);
        bool Valid() const { return m_Ok; }
        bool ClaimStream(const TChain& chain);
        bool ClaimFreeListAndFinish(uint16 freeChunkId);

    private:
        const vector<uint16>& m_Links;
        vector<uint8> m_Seen;
        uint32 m_ChunkSize;
        uint32 m_Reserved;
        uint32 m_Claimed = 0;
        bool m_Ok;
    };
    // Takes a checked table and marks the chunks before the streams info reserved.
    void CommitChunkTable(vector<uint16>& links, uint16 freeChunkId, uint32 reservedCount);
    // Header check result: the streams-info offset of a valid header, or 0.
    uint32 ValidStreamsInfoOffset();
    uint32 ReservedCountFor(uint32 streamsInfoOffset) const;
    // Writes tag, chunk size, count, links and free head at the streams-info offset into *offset.
    bool SaveChunkTable(uint32* offset);
    // Seeks the file to pos exactly (a buffered file stops at its end instead of failing).
    bool SeekExact(uint64 pos);

    vector<uint16> m_ChunkTable;
    vector<uint8> m_ChunkReserved;
    uint32 m_ChunkSize = 0;
    uint16 m_FreeChunkId = KInvalidChunkId;
    BuffBinFile m_File;
    StringW m_FilePath;
    bool m_IsInit = false;
    bool m_IsPersistent = false;
    function<bool, Stream&> m_LoadUserData;
    function<bool, Stream&> m_SaveUserData;
    shared_ptr<TCacheDirtyMarker> m_DirtyMarker;
    // A descriptor of its own holds the flock, so that suspending m_File cannot drop it.
    int m_LockFd = -1;
    // Counts successful opens: a stream left open across Close and Init belongs to an older
    // chunk table and must not touch the new one.
    uint32 m_Generation = 0;

    static const Time kEmptyTime;
};

template <class TIdType> class CStreamsCache : public CStreamsCacheFile {
public:
    struct TCacheEntry;
    using TCacheEntryPtr = shared_ptr<TCacheEntry>;
    using TIndex = map<TIdType, TCacheEntryPtr>;

    struct TStreamRecord : TChain {
        TIdType id = 0;
        Time timestamp;
    };
    // One stream (or a list sentinel). Dying with data gives its chain back to the free list.
    struct TCacheEntry {
        explicit TCacheEntry(CStreamsCache* cache) : m_Cache(cache), m_Generation(cache->m_Generation) {}
        ~TCacheEntry();
        bool IsCurrent() const { return m_Cache->m_IsInit && m_Generation == m_Cache->m_Generation; }
        CStreamsCache* m_Cache;
        uint32 m_Generation;
        TStreamRecord entry;
        TCacheEntryPtr prev;
        TCacheEntryPtr next;
        bool removed = false;
    };

    // One reader of one stored stream.
    class CInputStream : public pzAlloc {
    public:
        uint32 Read(byte* buffer, uint32 count);
        uint32 Skip(uint32 count);
        uint32 Size() const { return m_Entry->entry.size; }
        const Time& GetTimestamp() const { return m_Entry->entry.timestamp; }
        // Ends the reading (the stream becomes most recently used) and frees this object.
        void Release();

    private:
        friend class CStreamsCache;
        explicit CInputStream(const TCacheEntryPtr& entry) : m_Entry(entry) {}
        ~CInputStream() = default;
        TCacheEntryPtr m_Entry;
        uint32 m_Position = 0;
        // A chain does not change while it is read, so the cursor stays good until the release.
        TChainCursor m_Cursor;
    };

    // One writer of a new version of one stream; it always appends.
    class COutputStream : public pzAlloc {
    public:
        // Fewer bytes than asked when the file is full and nothing can be evicted.
        uint32 Write(const byte* data, uint32 count);
        // Commits (replacing any older version) or discards, then frees this object.
        void Release(bool commit);

    private:
        friend class CStreamsCache;
        explicit COutputStream(const TCacheEntryPtr& pEntry);
        ~COutputStream() = default;
        TCacheEntryPtr m_Entry;
    };

    // Releases the stream it holds when it goes.
    class CInputStreamPtr {
    public:
        explicit CInputStreamPtr(CInputStream* stream = nullptr) : m_Stream(stream) {}
        CInputStreamPtr(CInputStreamPtr&& o) noexcept : m_Stream(o.m_Stream) { o.m_Stream = nullptr; }
        CInputStreamPtr(const CInputStreamPtr&) = delete;
        CInputStreamPtr& operator=(const CInputStreamPtr&) = delete;
        ~CInputStreamPtr()
        {
            if (m_Stream)
                m_Stream->Release();
        }
        CInputStream* get() const { return m_Stream; }
        CInputStream* operator->() const { return m_Stream; }

    private:
        CInputStream* m_Stream;
    };

    // Commits the stream it holds when it goes, unless invalidated.
    class COutputStreamPtr {
    public:
        explicit COutputStreamPtr(COutputStream* stream = nullptr) : m_Stream(stream) {}
        COutputStreamPtr(COutputStreamPtr&& o) noexcept : m_Stream(o.m_Stream), m_Commit(o.m_Commit)
        {
            o.m_Stream = nullptr;
        }
        COutputStreamPtr(const COutputStreamPtr&) = delete;
        COutputStreamPtr& operator=(const COutputStreamPtr&) = delete;
        ~COutputStreamPtr()
        {
            if (m_Stream)
                m_Stream->Release(m_Commit);
        }
        COutputStream* get() const { return m_Stream; }
        COutputStream* operator->() const { return m_Stream; }
        // The release then discards the new version.
        void Invalidate() { m_Commit = false; }

    private:
        COutputStream* m_Stream;
        bool m_Commit = true;
    };

    // A position in the index. Valid while its element exists (a removal, Reset, Close or an
    // eviction during a Write invalidates an iterator standing on that element).
    class TIterator {
    public:
        explicit TIterator(CStreamsCache* cache);
        // Copies the position, not the open stream.
        TIterator(const TIterator& o) : m_Cache(o.m_Cache), m_Pos(o.m_Pos) {}
        TIterator& operator=(const TIterator& o);
        // Releases a stream still open through the iterator, so it is not stranded out of the LRU.
        ~TIterator() { ReleaseStream(); }

        // 0xFFFFFFFF at the end or on a cache not initialised; IsEnd tells a stored id of that
        // value from the end.
        TIdType GetId() const;
        bool IsEnd() const;
        const Time& GetTimestamp() const;
        // At the end: a scratch time of 0 of this iterator (writing to it changes nothing).
        Time& GetTimestamp();
        // The stream at the position, owned by the iterator until it moves; null at the end or
        // when the stream has data and is being read elsewhere.
        CInputStream* GetStream();
        TIterator& operator++();
        TIterator& operator--();
        TIterator operator++(int);
        TIterator operator--(int);

    private:
        void ReleaseStream();
        CStreamsCache* m_Cache;
        typename TIndex::iterator m_Pos;
        CInputStream* m_Stream = nullptr;
        Time m_Scratch;
    };

    // Either callable may be empty; no file is touched.
    CStreamsCache(function<bool, Stream&> loadUserData = function<bool, Stream&>(),
                  function<bool, Stream&> saveUserData = function<bool, Stream&>());
    ~CStreamsCache() override;

    // Opens or creates the cache file and loads its index (persistent). False on bad arguments
    // (chunkCount 0 or 65,535, chunkSize 0, a file past 4 GiB), when already initialised, without
    // memory, or when the file cannot be opened or is locked by another opener.
    bool Init(uint16 chunkCount, uint32 chunkSize, const StringW& path, bool persistent);
    // Saves (persistent) and closes; deletes the file when not persistent or the save failed.
    void Close();
    // Close, then deletes the file (also after a Close, unless another opener has it locked).
    void Dismiss();
    // Discards every stream of the index; streams open for reading live until released.
    void Reset();

    // Null when not initialised or without memory.
    COutputStream* CreateOutputStream(TIdType id, const Time& timestamp);
    // Null when absent, or when the stream has data and already has a reader.
    CInputStream* CreateInputStream(TIdType id) const;
    bool ExistStream(TIdType id) const;
    // 0 when absent.
    Time GetTimestamp(TIdType id) const;
    // 0 (and stamp 0) when absent.
    uint32 GetSizeAndStamp(TIdType id, Time& stamp) const;
    // An idle stream also becomes the most recently used. False when absent.
    bool SetTimestamp(TIdType id, const Time& timestamp);
    bool RemoveStream(TIdType id);
    TIterator GetIterator();

private:
    friend struct TCacheEntry;

    bool EvictLru() override;
    bool LoadStreamsInfo(uint32 offset);
    bool SaveStreamsInfo(uint32* offset);
    void CloseCache(bool dismiss);

    uint32 Read(const TCacheEntryPtr& e, uint32 offset, byte* buffer, uint32 count, TChainCursor* cursor);
    uint32 Skip(const TCacheEntryPtr& e, uint32 offset, uint32 count, TChainCursor* cursor);
    uint32 Write(const TCacheEntryPtr& e, const byte* data, uint32 size);
    CInputStream* OpenReader(const TCacheEntryPtr& e);
    void LinkNew(const TCacheEntryPtr& e);
    TCacheEntryPtr UnlinkLru();
    void ReleaseEntry(const TCacheEntryPtr& e);
    bool UpdateEntry(const TCacheEntryPtr& e);
    void InputStreamSessionClosed(const TCacheEntryPtr& e);
    bool IsLinked(const TCacheEntryPtr& e) const;
    void LinkMru(const TCacheEntryPtr& e);
    void Unlink(const TCacheEntryPtr& e) const;
    // Breaks the sentinels' links (the LRU sentinel refers to itself while the list is empty).
    void DropSentinels();

    TCacheEntryPtr m_LruMru;
    TCacheEntryPtr m_NewItems;
    TIndex m_StreamId2Entry;
};

extern template class CStreamsCache<unsigned int>;
extern template class CStreamsCache<unsigned long>;

} // namespace pz
