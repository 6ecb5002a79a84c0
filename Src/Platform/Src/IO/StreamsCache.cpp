// The streams cache over its id width: the index, the LRU list, streams, commits and iteration.
// Only the two instances at the end exist.
#include <Platform/IO/StreamsCache.h>

#include <Platform/Utils/System.h>

#include <new>

namespace pz {

namespace streamscache_detail {
// GetId's answer at the end, in both widths.
constexpr unsigned long kEndId = 0xFFFFFFFFul;
} // namespace streamscache_detail

// ---- entries ----

template <class TIdType> CStreamsCache<TIdType>::TCacheEntry::~TCacheEntry()
{
    // A chain of an older open is not in today's table.
    if (entry.size != 0 && m_Generation == m_Cache->m_Generation)
        m_Cache->ReleaseChunkList(entry.firstChunkId, entry.lastChunkId);
    // The chain was given back above only when the entry held data and the cache has not been
    // reopened since. An entry with size 0 owns no chunks, so its ids are not looked at.
    prev.reset();
    next.reset();
}

// ---- cache: life cycle ----

template <class TIdType>
CStreamsCache<TIdType>::CStreamsCache(function<bool, Stream&> loadUserData, function<bool, Stream&> saveUserData)
    : CStreamsCacheFile(std::move(loadUserData), std::move(saveUserData))
{
}

template <class TIdType> CStreamsCache<TIdType>::~CStreamsCache()
{
    // Closing has to happen here and not in the base destructor, because saving walks the index,
    // which is gone by the time the base is destroyed.
    Close();
    m_DirtyMarker.reset();
    DropSentinels();
}

// The LRU sentinel points to itself through shared pointers, and a pending entry and its sentinel
// hold each other. Without cutting these links by hand such cycles would never be freed.
template <class TIdType> void CStreamsCache<TIdType>::DropSentinels()
{
    if (m_LruMru) {
        m_LruMru->prev.reset();
        m_LruMru->next.reset();
    }
    if (m_NewItems) {
        m_NewItems->prev.reset();
        m_NewItems->next.reset();
    }
}

// A persistent file whose saved index is missing or bad does not make this fail: the cache then
// starts empty. False means already open, out of memory, or a file that could not be opened and
// locked.
template <class TIdType>
bool CStreamsCache<TIdType>::Init(uint16 chunkCount, uint32 chunkSize, const StringW& path, bool persistent)
{
    if (m_IsInit)
        return false;
    // Made first so that a failure later has nothing but the file to undo.
    TCacheEntryPtr lru = make_shared<TCacheEntry>(this);
    TCacheEntryPtr newItems = make_shared<TCacheEntry>(this);
    shared_ptr<TCacheDirtyMarker> marker = make_shared<TCacheDirtyMarker>(this);
    if (!lru || !newItems || !marker)
        return false;
    // If this fails, the local marker is destroyed while the file is closed, and MarkCacheInUse
    // then writes nothing.
    if (!OpenFile(chunkCount, chunkSize, path, persistent))
        return false;
    DropSentinels();
    m_LruMru = lru;
    // The ring starts with the sentinel linked to itself, which means empty. From the sentinel,
    // next is the least recently used entry and prev the most recently used.
    m_LruMru->next = m_LruMru;
    m_LruMru->prev = m_LruMru;
    m_NewItems = newItems;
    // Set before the load, because Reset returns at once on a cache that is not initialised and
    // could not clean up after a failed one.
    m_IsInit = true;

    if (persistent) {
        const uint32 offset = ValidStreamsInfoOffset();
        if (offset != 0 && !LoadStreamsInfo(offset)) {
            // Reset comes before ResetChunks: the entries it destroys splice their chains into the
            // free list, and doing that after the rebuild would damage the fresh list.
            Reset();
            // Links read from a file that failed to load are not trusted.
            ResetChunks();
        }
    }
    // Installed only after the load. Destroying the marker is what marks the file in use, so until
    // the first write the header on disk still points to a good index.
    m_DirtyMarker = marker;
    return true;
}

// Reads the chunk table, then the records, then the user data, in the order SaveStreamsInfo writes
// them. Up to CommitChunkTable a failure leaves the cache untouched; after it the index may be
// half filled, and Init clears it.
template <class TIdType> bool CStreamsCache<TIdType>::LoadStreamsInfo(uint32 offset)
{
    vector<uint16> links;
    uint16 freeChunkId = KInvalidChunkId;
    uint32 recordCount = 0;
    if (!LoadChunkTable(offset, links, freeChunkId, recordCount))
        return false;
    // Records come first into a list: nothing goes into the index before all of them are checked.
    vector<TStreamRecord> records;
    records.resize(recordCount);
    if (records.size() != recordCount)
        return false;
    // Chunks that lie wholly before the streams info. With a 12-byte header, chunks of 4096 and an
    // offset of 12300 this is (12300 - 12) / 4096 = 3, so records may use chunks 0 to 2.
    const uint32 reserved = ReservedCountFor(offset);
    TChainCheck check(links, m_ChunkSize, reserved);
    for (uint32 i = 0; i < recordCount; ++i) {
        TStreamRecord& r = records[i];
        int64 stamp = 0;
        if (!m_File.Read(r.id) || !m_File.Read(r.size) || !m_File.Read(r.firstChunkId) ||
            !m_File.Read(r.lastChunkId) || !m_File.Read(stamp))
            return false;
        r.timestamp.SetTime(stamp);
        // Written in ascending id order, each id once.
        if (i > 0 && !(records[i - 1].id < r.id))
            return false;
        // Claims every chunk of the record, so a chunk shared by two streams or a looped chain is
        // refused here.
        if (!check.ClaimStream(r))
            return false;
    }
    if (!check.ClaimFreeListAndFinish(freeChunkId))
        return false;
    const long userDataAt = m_File.Tell();

    // The table must be in place before any entry exists, since the destructor of an entry gives
    // its chain back through it.
    CommitChunkTable(links, freeChunkId, reserved);
    for (uint32 i = 0; i < recordCount; ++i) {
        TCacheEntryPtr e = make_shared<TCacheEntry>(this);
        if (!e)
            return false;
        e->entry = records[i];
        // Ids were checked to ascend, so the end is the right hint for each insert.
        typename TIndex::iterator at = m_StreamId2Entry.insert(m_StreamId2Entry.end(), typename TIndex::value_type(e->entry.id, e));
        if (!at._M_node || at->second != e) {
            // Not in the index: the entry must not give its chain back while others hold it.
            e->entry.size = 0;
            return false;
        }
        // The order of use is not stored in the file. After a load the entries are linked by id,
        // so the smallest id is the first to be evicted.
        LinkMru(e);
    }
    if (m_LoadUserData) {
        // User data starts right behind the last record, and the callback is started exactly
        // there. If it returns false the whole load counts as failed.
        if (!SeekExact(static_cast<uint64>(userDataAt)))
            return false;
        return m_LoadUserData(m_File);
    }
    return true;
}

template <class TIdType> bool CStreamsCache<TIdType>::SaveStreamsInfo(uint32* offset)
{
    uint32 at = 0;
    if (!SaveChunkTable(&at))
        return false;
    // The number of records is not known yet because empty streams are skipped. A zero holds the
    // place and is overwritten at the end: three streams, one of them empty, give 0 first and 2
    // later.
    const long countAt = m_File.Tell();
    if (!m_File.Write(static_cast<uint32>(0)))
        return false;
    uint32 count = 0;
    for (typename TIndex::iterator it = m_StreamId2Entry.begin(); it != m_StreamId2Entry.end(); ++it) {
        const TStreamRecord& r = it->second->entry;
        // Empty streams are lost on saving. ClaimStream refuses a record of size 0, so writing one
        // would make the next load fail.
        if (r.size == 0)
            continue;
        if (!m_File.Write(r.id) || !m_File.Write(r.size) || !m_File.Write(r.firstChunkId) ||
            !m_File.Write(r.lastChunkId) || !m_File.Write(static_cast<long>(r.timestamp.GetTime())))
            return false;
        ++count;
    }
    if (m_SaveUserData && !m_SaveUserData(m_File))
        return false;
    // Goes back to fill in the count. The file position is then just behind the count and no
    // longer at the end of the index.
    if (!SeekExact(static_cast<uint64>(countAt)) || !m_File.Write(count))
        return false;
    *offset = at;
    return true;
}

template <class TIdType> void CStreamsCache<TIdType>::Close()
{
    CloseCache(false);
}

// Closes without keeping the file, or, when the cache is already closed, deletes the file of the
// last successful Init if nobody has it locked.
template <class TIdType> void CStreamsCache<TIdType>::Dismiss()
{
    if (m_IsInit)
        CloseCache(true);
    else
        DeleteClosedFile();
}

template <class TIdType> void CStreamsCache<TIdType>::CloseCache(bool dismiss)
{
    if (!m_IsInit)
        return;
    bool saved = false;
    if (m_IsPersistent) {
        // Mark the file in use first: the index is rewritten in place, and a valid header must
        // never point at a half-written one.
        m_DirtyMarker.reset();
        uint32 offset = 0;
        // The index is flushed before the header that points to it is written, so a valid offset
        // follows a complete index.
        if (m_File.Flush() && SaveStreamsInfo(&offset) && m_File.Flush()) {
            TFileHeader_1_0 header;
            header.streamsInfoOffset = offset;
            saved = SaveFileHeader(header) && m_File.Flush();
        }
    }
    // The file is kept only when it is persistent, not dismissed, and every step of the save
    // succeeded.
    CloseFile(dismiss || !m_IsPersistent || !saved);
    // Dropped only now that the file is closed: its release must not write to a file of a later Init.
    m_DirtyMarker.reset();

    // An idle stream with data is held three times: by the index and by the links of its two
    // neighbours, which may both be the sentinel. An empty one is held by the index alone. A
    // stream still open for reading breaks this, so release readers before closing.
    for (typename TIndex::iterator it = m_StreamId2Entry.begin(); it != m_StreamId2Entry.end(); ++it) {
        if (it->second->entry.size != 0)
            PZ_ASSERT(it->second.use_count() == 3);
        else
            PZ_ASSERT(it->second.use_count() == 1);
    }
    m_StreamId2Entry.clear();
    while (m_LruMru->next && m_LruMru->next != m_LruMru) {
        PZ_ASSERT(m_LruMru->next.use_count() == 2);
        // Each entry dies at the end of its pass and returns its chain to the table in memory. The
        // index has already been written, so the saved file does not change.
        TCacheEntryPtr e = m_LruMru->next;
        Unlink(e);
    }
    m_LruMru->prev.reset();
    m_LruMru->next.reset();
    // Output streams must be released before closing. Their chunks would be in no record and not
    // in the free list, and ClaimFreeListAndFinish would refuse the saved table.
    PZ_ASSERT(m_NewItems->next.get() == nullptr);
    m_IsInit = false;
}

// Empties the index but keeps the file open. Idle entries die here; one that is being read lives
// until its reader is released, and the removed flag keeps it from being linked again.
template <class TIdType> void CStreamsCache<TIdType>::Reset()
{
    if (!m_IsInit)
        return;
    for (typename TIndex::iterator it = m_StreamId2Entry.begin(); it != m_StreamId2Entry.end(); ++it)
        it->second->removed = true;
    m_StreamId2Entry.clear();
    while (m_LruMru->next && m_LruMru->next != m_LruMru) {
        TCacheEntryPtr e = m_LruMru->next;
        Unlink(e);
    }
}

// ---- LRU primitives ----

template <class TIdType> bool CStreamsCache<TIdType>::IsLinked(const TCacheEntryPtr& e) const
{
    // Either link is enough, because the last entry of the new-items list has a prev but no next.
    return e->prev || e->next;
}

template <class TIdType> void CStreamsCache<TIdType>::LinkMru(const TCacheEntryPtr& e)
{
    // Empty streams stay out of the list: evicting one would free no chunk, and EvictLru relies on
    // getting some.
    if (e->entry.size == 0)
        return;
    e->next = m_LruMru;
    // Inserts between the newest entry and the sentinel. In an empty ring prev is the sentinel
    // itself, so its next becomes e as well. The entry must not be in a list already, or its old
    // neighbours would keep pointing to it.
    e->prev = m_LruMru->prev;
    e->prev->next = e;
    m_LruMru->prev = e;
}

// Works for the LRU ring and for the new-items list, which ends in null, and does nothing to an
// entry that is in neither.
template <class TIdType> void CStreamsCache<TIdType>::Unlink(const TCacheEntryPtr& e) const
{
    // Hold e: the neighbours' links may be its last references.
    TCacheEntryPtr self = e;
    if (self->prev)
        self->prev->next = self->next;
    if (self->next)
        self->next->prev = self->prev;
    self->prev.reset();
    self->next.reset();
}

template <class TIdType> typename CStreamsCache<TIdType>::TCacheEntryPtr CStreamsCache<TIdType>::UnlinkLru()
{
    // A null next means the sentinel is unlinked, as it is after Close; pointing to itself means
    // there is nothing to evict.
    if (!m_LruMru || m_LruMru->next == m_LruMru || !m_LruMru->next)
        return TCacheEntryPtr();
    TCacheEntryPtr e = m_LruMru->next;
    Unlink(e);
    return e;
}

// Puts the entry at the front of a list that ends in null. Entries here are still being written:
// lookups do not find them and eviction cannot take them.
template <class TIdType> void CStreamsCache<TIdType>::LinkNew(const TCacheEntryPtr& e)
{
    e->next = m_NewItems->next;
    e->prev = m_NewItems;
    if (e->next)
        e->next->prev = e;
    m_NewItems->next = e;
}

template <class TIdType> void CStreamsCache<TIdType>::ReleaseEntry(const TCacheEntryPtr& e)
{
    Unlink(e);
}

// Makes a finished entry the current version of its id, and the most recently used one if it has
// data. A reader of the old version can go on, because it holds its own reference.
template <class TIdType> bool CStreamsCache<TIdType>::UpdateEntry(const TCacheEntryPtr& e)
{
    if (!e->IsCurrent())
        return false;
    // One search serves both cases. With ids 3 and 7 in the index, id 7 finds 7 and replaces it,
    // while id 5 also finds 7 but is smaller and goes in before it.
    typename TIndex::iterator at = m_StreamId2Entry.lower_bound(e->entry.id);
    if (at != m_StreamId2Entry.end() && !(e->entry.id < at->first)) {
        TCacheEntryPtr old = at->second;
        at->second = e;
        Unlink(old);
        // Without the flag, a reader still open on the old version would link it into the LRU list
        // on release, and evicting it would then erase the new version by id.
        old->removed = true;
    } else {
        at = m_StreamId2Entry.insert(at, typename TIndex::value_type(e->entry.id, e));
        // Without memory the new version is dropped and the index keeps what it had.
        if (!at._M_node)
            return false;
    }
    LinkMru(e);
    return true;
}

template <class TIdType> void CStreamsCache<TIdType>::InputStreamSessionClosed(const TCacheEntryPtr& e)
{
    // A finished read makes the stream the most recently used. An entry removed or replaced
    // meanwhile stays unlinked and is freed when the reader drops its reference.
    if (!e->removed && e->IsCurrent())
        LinkMru(e);
}

template <class TIdType> bool CStreamsCache<TIdType>::EvictLru()
{
    TCacheEntryPtr lru = UnlinkLru();
    if (!lru)
        return false;
    PZ_ASSERT(lru->entry.size != 0);
    // Erasing by id hits this very entry, because replaced and removed entries are taken out of
    // the list and flagged against coming back.
    const std::size_t removedCount = m_StreamId2Entry.erase(lru->entry.id);
    PZ_ASSERT(removedCount == 1);
    // The last reference: the chain goes to the front of the free list here.
    lru.reset();
    return true;
}

// ---- cache: streams and lookups ----

template <class TIdType>
uint32 CStreamsCache<TIdType>::Read(const TCacheEntryPtr& e, uint32 offset, byte* buffer, uint32 count, TChainCursor* cursor)
{
    // A null buffer has to be stopped here, since ReadChain takes it as a request to skip.
    if (!buffer || !e->IsCurrent())
        return 0;
    return ReadChain(e->entry, offset, buffer, count, cursor);
}

template <class TIdType>
uint32 CStreamsCache<TIdType>::Skip(const TCacheEntryPtr& e, uint32 offset, uint32 count, TChainCursor* cursor)
{
    if (!e->IsCurrent())
        return 0;
    // The null buffer makes ReadChain follow the chain and check the file length without copying
    // data.
    return ReadChain(e->entry, offset, nullptr, count, cursor);
}

template <class TIdType> uint32 CStreamsCache<TIdType>::Write(const TCacheEntryPtr& e, const byte* data, uint32 size)
{
    if (!e->IsCurrent())
        return 0;
    return WriteChain(e->entry, data, size);
}

// The new stream stays invisible until it is released with commit. Until then an existing stream
// with the same id can still be read, and both take up chunks.
template <class TIdType>
typename CStreamsCache<TIdType>::COutputStream* CStreamsCache<TIdType>::CreateOutputStream(TIdType id, const Time& timestamp)
{
    if (!m_IsInit)
        return nullptr;
    TCacheEntryPtr e = make_shared<TCacheEntry>(this);
    if (!e)
        return nullptr;
    e->entry.id = id;
    e->entry.timestamp = timestamp;
    COutputStream* stream = new COutputStream(e);
    if (!stream)
        return nullptr;
    // Linked only once the stream object exists, so a failure above leaves nothing in the list.
    LinkNew(e);
    return stream;
}

template <class TIdType>
typename CStreamsCache<TIdType>::CInputStream* CStreamsCache<TIdType>::OpenReader(const TCacheEntryPtr& e)
{
    // A stream with data has one reader at a time: an idle one is linked, a read one is not.
    if (!IsLinked(e) && e->entry.size != 0)
        return nullptr;
    CInputStream* stream = new CInputStream(e);
    if (!stream)
        return nullptr;
    // Taking the entry out of the LRU list protects its chunks from eviction during the read and
    // marks it as being read.
    Unlink(e);
    return stream;
}

template <class TIdType>
typename CStreamsCache<TIdType>::CInputStream* CStreamsCache<TIdType>::CreateInputStream(TIdType id) const
{
    if (!m_IsInit)
        return nullptr;
    typename TIndex::iterator it = m_StreamId2Entry.find(id);
    // Null comes back for an unknown id, and from OpenReader for a stream with data that already
    // has a reader.
    if (it == m_StreamId2Entry.end())
        return nullptr;
    // Opening changes the LRU list only, which the owner's serialisation covers.
    return const_cast<CStreamsCache*>(this)->OpenReader(it->second);
}

template <class TIdType> bool CStreamsCache<TIdType>::ExistStream(TIdType id) const
{
    return m_IsInit && m_StreamId2Entry.find(id) != m_StreamId2Entry.end();
}

template <class TIdType> Time CStreamsCache<TIdType>::GetTimestamp(TIdType id) const
{
    if (!m_IsInit)
        return Time();
    typename TIndex::iterator it = m_StreamId2Entry.find(id);
    return it == m_StreamId2Entry.end() ? Time() : it->second->entry.timestamp;
}

// A result of 0 stands for an unknown id as well as for an empty stream; ExistStream tells them
// apart.
template <class TIdType> uint32 CStreamsCache<TIdType>::GetSizeAndStamp(TIdType id, Time& stamp) const
{
    stamp = Time();
    if (!m_IsInit)
        return 0;
    typename TIndex::iterator it = m_StreamId2Entry.find(id);
    if (it == m_StreamId2Entry.end())
        return 0;
    stamp = it->second->entry.timestamp;
    return it->second->entry.size;
}

template <class TIdType> bool CStreamsCache<TIdType>::SetTimestamp(TIdType id, const Time& timestamp)
{
    if (!m_IsInit)
        return false;
    typename TIndex::iterator it = m_StreamId2Entry.find(id);
    if (it == m_StreamId2Entry.end())
        return false;
    const TCacheEntryPtr& e = it->second;
    e->entry.timestamp = timestamp;
    // Setting the time counts as a use and moves an idle stream to the newest end. One being read
    // is not linked and gets there when its reader is released.
    if (IsLinked(e)) {
        Unlink(e);
        LinkMru(e);
    }
    return true;
}

template <class TIdType> bool CStreamsCache<TIdType>::RemoveStream(TIdType id)
{
    if (!m_IsInit)
        return false;
    typename TIndex::iterator it = m_StreamId2Entry.find(id);
    if (it == m_StreamId2Entry.end())
        return false;
    // This reference keeps the entry alive past the erase. An idle stream gives its chunks back
    // when the function returns, one being read when its reader is released.
    TCacheEntryPtr e = it->second;
    if (IsLinked(e))
        Unlink(e);
    else
        e->removed = true;
    m_StreamId2Entry.erase(it);
    return true;
}

template <class TIdType> typename CStreamsCache<TIdType>::TIterator CStreamsCache<TIdType>::GetIterator()
{
    return TIterator(this);
}

// ---- input and output streams ----

template <class TIdType> uint32 CStreamsCache<TIdType>::CInputStream::Read(byte* buffer, uint32 count)
{
    // The cursor remembers the chunk last touched, so reading on does not walk the chain from its
    // head again. The position moves only by what was delivered.
    const uint32 done = m_Entry->m_Cache->Read(m_Entry, m_Position, buffer, count, &m_Cursor);
    m_Position += done;
    return done;
}

template <class TIdType> uint32 CStreamsCache<TIdType>::CInputStream::Skip(uint32 count)
{
    const uint32 done = m_Entry->m_Cache->Skip(m_Entry, m_Position, count, &m_Cursor);
    m_Position += done;
    return done;
}

template <class TIdType> void CStreamsCache<TIdType>::CInputStream::Release()
{
    // The entry is offered back to the LRU list before the reference is dropped. If it was removed
    // meanwhile, that reference may be the last and the chain is freed here. The cache must still
    // exist at this point.
    m_Entry->m_Cache->InputStreamSessionClosed(m_Entry);
    m_Entry.reset();
    delete this;
}

template <class TIdType> CStreamsCache<TIdType>::COutputStream::COutputStream(const TCacheEntryPtr& pEntry) : m_Entry(pEntry)
{
    PZ_ASSERT(pEntry.get() != nullptr);
}

template <class TIdType> uint32 CStreamsCache<TIdType>::COutputStream::Write(const byte* data, uint32 count)
{
    return m_Entry->m_Cache->Write(m_Entry, data, count);
}

template <class TIdType> void CStreamsCache<TIdType>::COutputStream::Release(bool commit)
{
    CStreamsCache* cache = m_Entry->m_Cache;
    // The entry leaves the new-items list first, because it has only one pair of links and
    // UpdateEntry needs them for the LRU list.
    cache->ReleaseEntry(m_Entry);
    if (commit)
        cache->UpdateEntry(m_Entry);
    // Without a commit this is the last reference held by the stream, and the destructor of the
    // entry returns the written chunks to the free list.
    m_Entry.reset();
    delete this;
}

// ---- iterator ----

template <class TIdType> CStreamsCache<TIdType>::TIterator::TIterator(CStreamsCache* cache)
    : m_Cache(cache), m_Pos(cache ? cache->m_StreamId2Entry.begin() : typename TIndex::iterator(nullptr))
{
}

template <class TIdType>
typename CStreamsCache<TIdType>::TIterator& CStreamsCache<TIdType>::TIterator::operator=(const TIterator& o)
{
    if (this != &o) {
        // The stream opened by this iterator is released before the position changes. The one held
        // by the other iterator is not taken over, so it has a single owner.
        ReleaseStream();
        m_Cache = o.m_Cache;
        m_Pos = o.m_Pos;
    }
    return *this;
}

template <class TIdType> bool CStreamsCache<TIdType>::TIterator::IsEnd() const
{
    return !m_Cache || !m_Cache->m_IsInit || m_Pos == m_Cache->m_StreamId2Entry.end();
}

template <class TIdType> TIdType CStreamsCache<TIdType>::TIterator::GetId() const
{
    // A stream may carry this same id, so a loop should test IsEnd and not compare ids.
    return IsEnd() ? static_cast<TIdType>(streamscache_detail::kEndId) : m_Pos->first;
}

template <class TIdType> const Time& CStreamsCache<TIdType>::TIterator::GetTimestamp() const
{
    return IsEnd() ? kEmptyTime : m_Pos->second->entry.timestamp;
}

template <class TIdType> Time& CStreamsCache<TIdType>::TIterator::GetTimestamp()
{
    if (IsEnd()) {
        // Cleared on each call, so a value written through an earlier reference does not show up
        // again.
        m_Scratch = Time();
        return m_Scratch;
    }
    // Writing through this reference changes the time without the move in the LRU list that
    // SetTimestamp makes.
    return m_Pos->second->entry.timestamp;
}

template <class TIdType>
typename CStreamsCache<TIdType>::CInputStream* CStreamsCache<TIdType>::TIterator::GetStream()
{
    // The stream belongs to the iterator, which releases it when it moves. A caller that released
    // it too would leave a dangling pointer here.
    if (m_Stream)
        return m_Stream;
    if (IsEnd())
        return nullptr;
    m_Stream = m_Cache->OpenReader(m_Pos->second);
    return m_Stream;
}

template <class TIdType> void CStreamsCache<TIdType>::TIterator::ReleaseStream()
{
    if (m_Stream) {
        m_Stream->Release();
        m_Stream = nullptr;
    }
}

template <class TIdType> typename CStreamsCache<TIdType>::TIterator& CStreamsCache<TIdType>::TIterator::operator++()
{
    // Releasing first links the entry as most recently used again; only then does the position
    // leave it.
    ReleaseStream();
    if (!IsEnd())
        ++m_Pos;
    return *this;
}

template <class TIdType> typename CStreamsCache<TIdType>::TIterator& CStreamsCache<TIdType>::TIterator::operator--()
{
    ReleaseStream();
    // From the end to the largest id; not before the smallest.
    if (m_Cache && m_Cache->m_IsInit && m_Pos != m_Cache->m_StreamId2Entry.begin())
        --m_Pos;
    return *this;
}

template <class TIdType> typename CStreamsCache<TIdType>::TIterator CStreamsCache<TIdType>::TIterator::operator++(int)
{
    TIterator old(*this);
    ++*this;
    return old;
}

template <class TIdType> typename CStreamsCache<TIdType>::TIterator CStreamsCache<TIdType>::TIterator::operator--(int)
{
    TIterator old(*this);
    --*this;
    return old;
}

// The member bodies are in this file only, so another id width would fail to link without a line
// of its own here.
template class CStreamsCache<unsigned int>;
template class CStreamsCache<unsigned long>;

} // namespace pz
