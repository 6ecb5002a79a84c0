#pragma once
// The installed maps as one search run sees them: which maps are searched in which order around
// the reference position, the current map, and the access to its location index (main-index
// sections, the hash table from hash index to location record, the kind boundaries of the hash
// indexes and the compression flags). Candidate is the record of one index hit.
#include <DBReader/LocationHeaders.h>
#include <Platform/Alloc/MemMgr.h>
#include <Platform/Math/Envelope.h>
#include <Platform/Math/Vectors/Vector2.h>
#include <Platform/STL/stl_vector.h>
#include <Platform/Strings/DString.h>
#include <Platform/Types.h>

class CDBTools;
class CSSearchEngine;

// The location-index head by what its fields mean to the search; the layout is the reader's.
namespace locindex {
// Map number and tile of every location read of the map.
inline uint32 MapNumber(const DBReader::TLocationHead& h) { return h.m_Index; }
// Main-index sections: the parts of block 7 (data type 8).
inline uint32 SectionCount(const DBReader::TLocationHead& h) { return h.m_PartCount; }
inline uint32 SectionOffset(const DBReader::TLocationHead& h, uint32 s)
{
    return s < DBReader::kLocMaxParts ? h.m_Block7.m_PartOffsets[s] : 0;
}
inline uint64 SectionSize(const DBReader::TLocationHead& h, uint32 s)
{
    return s < DBReader::kLocMaxParts ? h.m_Block7.m_PartSizes[s] : 0;
}
// The hash table: block 5 (data type 21).
inline uint32 HashTableBytes(const DBReader::TLocationHead& h) { return h.m_Block5Size; }
inline uint32 PlaceCount(const DBReader::TLocationHead& h) { return h.m_Block5Value; }
// Ends of kinds 1, 2, 3, 4, 7, 5, 6, 8, then the start of kind 10 (i = 8).
inline uint32 KindBound(const DBReader::TLocationHead& h, uint32 i) { return i < 9 ? h.m_TailValues[i] : 0; }
inline const pz::Envelope<int>& Envelope(const DBReader::TLocationHead& h) { return h.m_Envelope; }
inline uint32 MainDataCompression(const DBReader::TLocationHead& h) { return h.m_TailByte1; }
inline uint32 FuzzyDataCompression(const DBReader::TLocationHead& h) { return h.m_TailByte2; }
// The location records (data type 6).
inline uint64 RecordsStart(const DBReader::TLocationHead& h) { return h.m_Block8Start; }
inline uint64 RecordsSize(const DBReader::TLocationHead& h) { return h.m_Block8Size; }
} // namespace locindex

// One index hit, copied by value through the candidate queues.
struct Candidate {
    uint16 m_mapSlot = 0;   // entry of the map list the hit belongs to
    uint64 m_lsdOffset = 0; // location record offset (data type 6)
    uint8 m_indexKind = 0;  // place kind 1..10
    uint32 m_tokenMask = 0;
    uint32 m_tokenMaskAll = 0;
    uint32 m_hitMask3 = 0;
    uint32 m_hitMask4 = 0;
    uint32 m_extraMask = 0;
    uint8 m_requiredMatched = 0;
    // Four 7-bit ranking keys and a 2-bit field; the bits above them belong to whoever shares
    // the byte and survive Reset.
    uint8 m_rankKey1 : 7;
    uint8 m_rankKey1Kept : 1;
    uint8 m_rankKey2 : 7;
    uint8 m_rankKey2Kept : 1;
    uint8 m_addressKey : 7;
    uint8 m_addressKeyKept : 1;
    uint8 m_rankKey3 : 7;
    uint8 m_rankKey3Kept : 1;
    uint8 m_rankBits : 2;
    uint8 m_rankBitsKept : 6;
    uint8 m_fuzzyMatch = 0;
    uint8 m_flagB = 0;
    uint8 m_ignoreAreaRef = 0;
    uint8 m_splitTokens = 0;
    uint32 m_distance = 0;
    uint32 m_penalty = 0;

    Candidate()
        : m_rankKey1(0), m_rankKey1Kept(0), m_rankKey2(0), m_rankKey2Kept(0), m_addressKey(0), m_addressKeyKept(0),
          m_rankKey3(0), m_rankKey3Kept(0), m_rankBits(0), m_rankBitsKept(0)
    {
    }
    void Reset();
};

class CSSearchMaps : public pzAlloc {
public:
    struct TMapFile {
        uint32 m_locIndex = 0;   // location-index head of the map in the reader
        uint32 m_regionBase = 0; // high part of the region key (shifted by 9)
        uint32 m_sortKey = 0;
        uint8 m_tokensFound = 0;
        uint8 m_wordsFound = 0;
        pz::StringW m_name;
    };

    // The kind boundaries of a head: ends of kinds 1, 2, 3, 4, 7, 5, 6, 8, then the start of kind
    // 10 (0: the map has no kind 10).
    static constexpr uint32 kKindBounds = 9;

    explicit CSSearchMaps(CSSearchEngine* controller);
    virtual ~CSSearchMaps();
    CSSearchMaps(const CSSearchMaps&) = delete;
    CSSearchMaps& operator=(const CSSearchMaps&) = delete;

    void CleanUp();
    // The maps in search order around position: those that hold it first, smallest first, then
    // the others by the distance of their centres. False (error 10) when no map is installed.
    bool CollectFiles(const pz::Vec2<int>& position);
    uint32 GetCount() const { return uint32(m_mapFiles.size()); }
    const TMapFile& GetMapFile(uint32 index) const { return m_mapFiles[index]; }
    // The entry whose found counts and found-word list the keyword tokens write.
    TMapFile& MapFile(uint32 index) { return m_mapFiles[index]; }
    // Makes entry index the current map; false only for an index past the list.
    bool Load(int index);
    // The current entry's head number, and its head (null before the first Load).
    int GetSelected() const;
    int GetSelectedSlot() const { return m_selected; }
    const DBReader::TLocationHead* GetLocTile() const;
    pz::Envelope<int> GetMapEnvelope() const;
    bool IsBitCompressed_MainLocData() const;
    bool IsBitCompressed_FuzzyLocData() const;
    uint32 GetMainHashSizeForCurrentMap() const;
    // Hash entries of the current map plus one.
    uint32 GetLsdHashCount() const { return m_lsdHashCount; }
    const uint32* GetKindBounds() const { return m_kindBounds; }
    // The place kind 1..10 of a hash index of the current map.
    uint8 GetIndexKind(uint32 hashIndex) const;
    // size bytes at offset of main-index section into buffer; false (error 12) when the read
    // fails or leaves the section, false alone for a section the head does not have.
    bool ReadMainIndex(uint32 section, uint64 offset, uint64 size, uint8* buffer);
    // The location record offset of a 0-based hash index; false when it cannot be read.
    bool ReadLsdHashInfo(const uint32& hashIndex, uint64& offset, bool wide);
    // Whether the maps of tools keep the split index (the six-bit groups per location-index type).
    static bool HasSplitIndex(const CDBTools* tools);
    // Bit position of a kind's 6-bit group in the keyword tokens' object-type mask.
    static uint32 LocIndexType(uint8 kind);
    // The ordering key of a map with the stored envelope for position.
    static uint32 MapSortKey(const pz::Envelope<int>& envelope, const pz::Vec2<int>& position);

    // Shared scratch of the record readers.
    pz::StringW m_nameParts[4][2];
    pz::StringW m_workName;
    pz::StringW m_typeName;

private:
    CSSearchEngine* m_pController;
    pz::vector<TMapFile> m_mapFiles;
    int32 m_selected = -1;
    uint32 m_kindBounds[kKindBounds] = {};
    uint32 m_lsdHashCount = 0;
};
