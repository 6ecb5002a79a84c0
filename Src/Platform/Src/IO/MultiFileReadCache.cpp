// Members of pz::MultiFileReadCache<K>, its chunk table, and its one instance (K = unsigned int).
#include <Platform/IO/MultiFileReadCache.h>

#include <Platform/IO/BinFile.h>
#include <Platform/IO/StreamBase.h>
#include <Platform/Utils/Exception.h>
#include <Platform/Utils/System.h>

#include <cstring>

namespace pz {

namespace multi_file_read_cache {

const char* const kMultiFileReadCacheSrc = "Src/Platform/Src/IO/MultiFileReadCache";

// Whether the table's nodes can hold chunkSize bytes; an owner that sized the table for smaller
// chunks must not make a load write past a node.
bool NodesFit(const MultiFileReadCacheChunks& cache, uint32 chunkSize)
{
    return chunkSize > 0 && cache.m_Stride >= sizeof(MultiFileReadCacheChunks::_chunk_data_head) + chunkSize;
}

// GetChunk once the chunk key is known.
bool FetchChunk(MultiFileReadCacheChunks& cache, uint32 chunkSize, BinFile* file, uint32 size, int64 key64,
                uint32 chunkIndex, unsigned char*& chunk, bool pin, uint32& hits, uint32& loads)
{
    chunk = nullptr;
    if (!file || !NodesFit(cache, chunkSize))
        return false;
    const uint64 start = static_cast<uint64>(chunkIndex) * chunkSize;
    MultiFileReadCacheChunks::iterator it = cache.end();
    if (cache.cache(key64, it, true)) {
        ++hits;
        if (pin)
            it->m_Flags |= MultiFileReadCacheChunks::kPinned;
        chunk = it->data();
        return true;
    }
    // No node: the key table is full, or every node is pinned.
    if (!it)
        return false;
    const uint64 avail = start < size ? size - start : 0;
    const unsigned long n = static_cast<unsigned long>(avail < chunkSize ? avail : chunkSize);
    if (n == 0 || !file->Seek(static_cast<long>(start), Stream::eSeekStart) || file->Read(it->data(), n) != n) {
        cache.erase(it);
        return false;
    }
    // A short last chunk: no bytes of the node's earlier chunk (maybe another file's) stay behind.
    if (n < chunkSize)
        std::memset(it->data() + n, 0, chunkSize - n);
    it->m_Flags = 0;
    ++loads;
    if (pin)
        it->m_Flags |= MultiFileReadCacheChunks::kPinned;
    chunk = it->data();
    return true;
}

} // namespace multi_file_read_cache

MultiFileReadCacheChunks::~MultiFileReadCacheChunks() = default;

bool MultiFileReadCacheChunks::can_dismiss(const iterator& it)
{
    return (it->m_Flags & kPinned) == 0;
}

template <class K> MultiFileReadCache<K>::~MultiFileReadCache() = default;

template <class K>
unsigned int MultiFileReadCache<K>::Read(const K& key, unsigned int location, unsigned int position, void* dst,
                                         unsigned int length)
{
    return ReadChunks(key, location, position, dst, length, nullptr);
}

template <class K>
unsigned int MultiFileReadCache<K>::Read(const K& key, unsigned int location, unsigned int position, void* dst,
                                         unsigned int length, MultiFileReadCacheWindow& window)
{
    window.m_pNode = nullptr;
    return ReadChunks(key, location, position, dst, length, &window);
}

template <class K>
unsigned int MultiFileReadCache<K>::ReadChunks(const K& key, unsigned int location, unsigned int position, void* dst,
                                               unsigned int length, MultiFileReadCacheWindow* window)
{
    if (length == 0)
        return 0;
    if (!dst) {
        PZ_SET_LAST_ERROR(Exception::eBadPointer, 0, multi_file_read_cache::kMultiFileReadCacheSrc, nullptr);
        return 0;
    }
    unsigned int keyLocation = 0;
    unsigned int size = 0;
    const unsigned int relative = position;
    BinFile* file = GetFileData(key, location, position, keyLocation, size);
    if (!file)
        return 0;
    // 64 bits: position + length may pass 2^32.
    uint64 end = static_cast<uint64>(position) + length;
    if (end > size) {
        if (position >= size)
            return 0;
        end = size;
    }
    const uint32 c = m_nChunkSize;
    unsigned char* out = static_cast<unsigned char*>(dst);
    unsigned int copied = 0;
    uint64 at = position;
    unsigned char* chunk = nullptr;
    uint64 chunkStart = 0;
    // Chunk by chunk: the end part of the first, whole middle ones, the head of the last.
    while (at < end) {
        if (c == 0 || !GetChunk(file, size, key, keyLocation, static_cast<unsigned int>(at / c), chunk, false)) {
            PZ_SET_LAST_ERROR(Exception::eFileAccess, 0, multi_file_read_cache::kMultiFileReadCacheSrc, nullptr);
            return copied;
        }
        chunkStart = at - at % c;
        const uint32 off = static_cast<uint32>(at % c);
        const uint64 room = c - off;
        const uint32 n = static_cast<uint32>(end - at < room ? end - at : room);
        std::memcpy(out + copied, chunk + off, n);
        copied += n;
        at += n;
    }
    if (window && copied == length) {
        // The node's head sits just before its bytes.
        window->m_pNode = reinterpret_cast<PCache::iterator>(chunk) - 1;
        window->m_nKey = GetKey(key, keyLocation, static_cast<unsigned int>(chunkStart / c));
        window->m_nGeneration = m_Cache.m_Generation;
        window->m_nBase = position - relative;
        window->m_nFrom = chunkStart;
        window->m_nTo = chunkStart + c < size ? chunkStart + c : size;
        window->m_pFile = file;
    }
    return copied;
}

template <class K>
bool MultiFileReadCache<K>::GetChunk(BinFile* file, unsigned int size, const K& key, unsigned int keyLocation,
                                     unsigned int chunkIndex, unsigned char*& chunk, bool pin)
{
    return multi_file_read_cache::FetchChunk(m_Cache, m_nChunkSize, file, size, GetKey(key, keyLocation, chunkIndex),
                                             chunkIndex, chunk, pin, m_nHitCount, m_nLoadCount);
}

template <class K>
void MultiFileReadCache<K>::Invalidate(const K& key, unsigned int location, unsigned int from, unsigned int to)
{
    const uint32 c = m_nChunkSize;
    if (from >= to || c == 0)
        return;
    // 64-bit index: with C = 1 the last index is 2^32 - 2 and a 32-bit one could not pass it.
    for (uint64 i = from / c, last = (to - 1) / c; i <= last; ++i) {
        PCache::iterator it = m_Cache.get(GetKey(key, location, static_cast<unsigned int>(i)), false);
        if (it)
            m_Cache.erase(it);
    }
}

template <class K> void MultiFileReadCache<K>::FileDelete(const K& key, unsigned int location, unsigned int size)
{
    Invalidate(key, location, 0, size);
}

template class MultiFileReadCache<unsigned int>;

} // namespace pz
