#pragma once
// The routing records one search has decoded, kept compactly by link id. A search reads each
// link once per direction and side it reaches and once more for every queue entry that turns out
// stale, and decoding the record is the largest single part of its work; the map does not change
// under one search, so a copy stands in for a fresh read. Only the used parts of the record's
// arrays are kept, which makes a copy cheaper than the decoding it saves.
#include <DBReader/LinkRoutingData.h>
#include <Platform/STL/stl_vector.h>
#include <Platform/Types.h>

class CRutLinkRecordCache {
public:
    // The fields a search reads of a record before it knows whether the record is used at all.
    // Of a kept record they are read where it lies (the connections stay there, valid until the
    // next Clear), so an entry found stale costs no copy.
    struct THead {
        uint64 linkId;
        uint8 roadClass;
        uint8 startCount;
        uint8 endCount;
        const DBReader::TLinkConnectedLinks* connections;
        const uint8* kept; // null: the fields are a full record's
    };
    static THead HeadOf(const DBReader::TLinkRoutingData& record)
    {
        return THead{record.ullLinkId, record.nbRoadClass, record.nbConnStartCount, record.nbConnEndCount,
                     record.arrConnections, nullptr};
    }

    // Records kept at most, and bytes of them (64 MB): a search that reads more links decodes the
    // rest. A one-to-many or long search reads several hundred thousand distinct links, each of
    // them again for its stale entries; fewer kept left most of those reads decoding.
    static constexpr uint32 kMaxRecords = 1u << 18;
    static constexpr uint32 kBlockBytes = 256u << 10;
    static constexpr uint32 kMaxBlocks = 256;

    CRutLinkRecordCache() = default;
    CRutLinkRecordCache(const CRutLinkRecordCache&) = delete;
    CRutLinkRecordCache& operator=(const CRutLinkRecordCache&) = delete;
    ~CRutLinkRecordCache();

    // Forgets every record; the memory stays for the next search. A cache that holds no memory
    // takes what a finished search's cache left with the keeper serving the calling thread
    // (CRutKeptTables).
    void Clear();
    // Gives every block and the slot table back; nothing is kept until the next Clear. With a
    // keeper serving the calling thread that holds none yet, they are left to it (up to
    // kMaxKeptBlocks blocks and a table of kMaxKeptSlots slots) for the next search's cache:
    // each calculation's search is a new object, and its blocks' first writes were page faults.
    void Release();
    static constexpr uint32 kMaxKeptBlocks = 32;
    static constexpr uint32 kMaxKeptSlots = 1u << 17;
    // Bytes of blocks and slots held.
    size_t HeldBytes() const { return m_blocks.size() * size_t(kBlockBytes) + m_slots.size() * sizeof(TSlot); }
    // Writes the record kept for linkId into out, as the map's read wrote it (out keeps its own
    // elevation sample buffer, the samples copied into it); false when none is kept.
    bool Get(uint64 linkId, DBReader::TLinkRoutingData& out) const;
    // The head of the record kept for linkId, read in place; false when none is kept.
    bool Find(uint64 linkId, THead& out) const;
    // Writes the whole record of a head that Find gave into out, as Get does.
    static void CopyOut(const THead& head, DBReader::TLinkRoutingData& out);
    // Keeps a copy of record under linkId. Nothing when full or when memory runs out (the cache
    // then keeps nothing more until the next Clear).
    void Put(uint64 linkId, const DBReader::TLinkRoutingData& record);
    uint32 Size() const { return m_count; }
    // The hash a slot keeps for linkId; its low bits pick where the probe starts.
    static uint32 SlotHash(uint64 linkId);
    // Starts loading the slot where linkId's probe begins: the next queue entry's record is asked
    // for soon after. Never reads the slot, which would wait for the very miss it starts.
    void Prefetch(uint64 linkId) const;

private:
    // Eight bytes, so that the table of a full cache (4 MB) is half what slots holding the id
    // and a pointer took: its probe is the first miss of every look-up. The id itself is in
    // the kept record's first bytes, which a hit reads anyway; the hash lets the table grow
    // without reading the records.
    struct TSlot {
        uint32 hash;
        uint32 ref; // (block + 1) << 16 | offset in the block / 4; 0: empty
    };
    const uint8* Record(uint32 ref) const { return m_blocks[(ref >> 16) - 1] + ((ref & 0xFFFFu) << 2); }
    uint32 Probe(uint64 linkId, uint32 hash) const;
    bool Rehash(uint32 slotCount);
    // Room for bytes more in the current block; null when none can be had.
    uint8* Room(size_t bytes);

    // A power of two, at most half full.
    pz::vector<TSlot> m_slots;
    uint32 m_count = 0;
    // Fixed blocks, so that kept records never move.
    pz::vector<uint8*> m_blocks;
    uint32 m_block = 0; // the block being filled
    size_t m_used = 0;  // bytes of it
    bool m_full = false;
    // Where the last look-up that found nothing stopped: the Put of that id, which mostly comes
    // next, takes the empty slot there without probing again. Void once any slot changes.
    mutable uint64 m_missId = 0;
    mutable uint32 m_missAt = 0;
    mutable bool m_missKept = false;
};
