#pragma once
// pz::MultiFileReadCache<K>: one LRU cache of fixed-size chunks shared by reads from many files.
// A derived class tells which open file and byte range a (key, location) pair means and how a
// chunk key is built; reads are served in whole chunks, each read from its file once.
//
//   file bytes:  | chunk 0: 0 .. C-1 | chunk 1: C .. 2C-1 | ... | last chunk (may be short) |
//
// No lock: the owner serialises every call. Built for K = unsigned int only (see the .cpp).
#include <Platform/Alloc/MemMgr.h>
#include <Platform/Containers/data_cachev.h>
#include <Platform/Types.h>

namespace pz {

class BinFile;

// The chunk table of every multi-file read cache; it does not depend on the file key type.
class MultiFileReadCacheChunks : public data_cachev<unsigned char, unsigned char, long, _cache_hfnct<long>> {
public:
    // Flags bit of a chunk that is never chosen as a victim.
    static constexpr unsigned char kPinned = 2;

    ~MultiFileReadCacheChunks() override;
    // False for a pinned chunk.
    bool can_dismiss(const iterator& it) override;
};

// The chunk a read copied its last bytes from, kept by a caller that holds the owner's lock across
// several reads: Revisit answers a later read inside it without the key table, as long as the
// node still holds that chunk. m_pNode null: nothing kept.
struct MultiFileReadCacheWindow {
    MultiFileReadCacheChunks::iterator m_pNode = nullptr;
    int64 m_nKey = -1;
    uint32 m_nGeneration = 0; // the table's, when the node was taken
    uint32 m_nBase = 0;       // absolute file position minus the caller's position
    uint64 m_nFrom = 0;       // the chunk's first absolute position
    uint64 m_nTo = 0;         // past its last readable one (the data's end may cut it)
    BinFile* m_pFile = nullptr;

    // Whether [position, position + length) of the caller lies inside the kept chunk.
    bool Covers(unsigned int position, unsigned int length) const
    {
        const uint64 at = uint64(position) + m_nBase;
        return m_pNode && at >= m_nFrom && at + length <= m_nTo;
    }
};

template <class K> class MultiFileReadCache : public pzAlloc {
public:
    using PCache = MultiFileReadCacheChunks;

    MultiFileReadCache() = default;
    // The chunk ring points into its own buffer: a copy would share it.
    MultiFileReadCache(const MultiFileReadCache&) = delete;
    MultiFileReadCache& operator=(const MultiFileReadCache&) = delete;
    virtual ~MultiFileReadCache();

    // The open file holding the data of (key, location), or null. position comes in relative to
    // that data and goes out absolute in the file; keyLocation is the location to build chunk keys
    // with; size is the absolute end of the readable data.
    virtual BinFile* GetFileData(const K& key, unsigned int location, unsigned int& position,
                                 unsigned int& keyLocation, unsigned int& size) = 0;
    // The chunk key of chunk chunkIndex of (key, location): distinct per triple, never -1 (the
    // table's free-slot marker).
    virtual int64 GetKey(const K& key, unsigned int location, unsigned int chunkIndex) const = 0;

    // Copies up to length bytes at position of (key, location) into dst; returns the count copied:
    // 0 for an unknown file or a position at or past the end, fewer than asked at the end of the
    // data or when a chunk cannot be had (last error type 7 then).
    unsigned int Read(const K& key, unsigned int location, unsigned int position, void* dst, unsigned int length);
    // As Read; window then keeps the chunk of the read's last byte when every byte was copied,
    // and is emptied otherwise.
    unsigned int Read(const K& key, unsigned int location, unsigned int position, void* dst, unsigned int length,
                      MultiFileReadCacheWindow& window);
    // The bytes at the caller's position in window's chunk, counted and made most recent as a
    // lookup of it would be; null, changing nothing, when the node no longer holds the chunk (evicted,
    // dropped, or the table resized). The caller checked Covers and holds the owner's lock.
    const unsigned char* Revisit(const MultiFileReadCacheWindow& window, unsigned int position)
    {
        if (window.m_nGeneration != m_Cache.m_Generation)
            return nullptr;
        PCache::iterator node = window.m_pNode;
        const int32 slot = node->m_Slot;
        if (slot < 0 || m_Cache.m_Index.m_Slots[static_cast<std::size_t>(slot)].first != window.m_nKey)
            return nullptr;
        PCache::_ring::to_head(m_Cache.m_Head, node);
        ++m_nHitCount;
        return node->data() + (uint64(position) + window.m_nBase - window.m_nFrom);
    }
    // Makes chunk chunkIndex of file present and points chunk at it (valid until the node is
    // reused); pin keeps it from being evicted. size is the end of the readable data. False when
    // the key table is full, every node is pinned, or the file cannot be positioned or read.
    bool GetChunk(BinFile* file, unsigned int size, const K& key, unsigned int keyLocation, unsigned int chunkIndex,
                  unsigned char*& chunk, bool pin);
    // Drops the cached chunks holding any byte of [from, to) of (key, location).
    void Invalidate(const K& key, unsigned int location, unsigned int from, unsigned int to);
    // Drops every cached chunk of a file of size bytes.
    void FileDelete(const K& key, unsigned int location, unsigned int size);

    // Set by the owner together with the table's capacity (m_Cache.resize(n, true, C, load)); a
    // table whose nodes cannot hold C bytes serves nothing.
    uint32 m_nChunkSize = 0;
    PCache m_Cache;
    // Chunk lookups served from memory, and chunks read from a file. They only grow.
    uint32 m_nHitCount = 0;
    uint32 m_nLoadCount = 0;

private:
    // Read, keeping the chunk of the last byte in window when it is not null.
    unsigned int ReadChunks(const K& key, unsigned int location, unsigned int position, void* dst, unsigned int length,
                            MultiFileReadCacheWindow* window);
};

extern template class MultiFileReadCache<unsigned int>;

} // namespace pz
