#pragma once
// The heads of the location index that every installed region file carries in its section 4:
// where each block of the index starts and how long it is, and for blocks split into parts where
// each part starts. The search engine and the data tools use the offsets directly; the reader's
// raw data access adds a block start to the region's section 4 offset.
//
// Three head layouts exist (versions 1 to 3); in each the blocks follow the head back to back.
#include <DBReader/DBReaderTypes.h>
#include <Platform/Alloc/MemMgr.h>
#include <Platform/IO/StreamBase.h>
#include <Platform/Math/Envelope.h>
#include <Platform/STL/stl_list.h>
#include <Platform/STL/stl_vector.h>
#include <Platform/Types.h>

namespace DBReader {

class CInstalledMapsList;

// The most parts a parted block has.
constexpr uint32 kLocMaxParts = 60;

// A parted block: part offsets are relative to the block start, the start to section 4's.
struct TLocBlock {
    uint32 m_PartOffsets[kLocMaxParts] = {};
    uint32 m_PartSizes[kLocMaxParts] = {};
    uint32 m_Start = 0;
    uint32 m_Size = 0; // the sum of the part sizes
};

// A parted block whose sizes need 64 bits (part offsets stay 32-bit).
struct TLocBlock64 {
    uint32 m_PartOffsets[kLocMaxParts] = {};
    uint64 m_PartSizes[kLocMaxParts] = {};
    uint64 m_Start = 0;
    uint64 m_Size = 0;
};

struct TLocationHead {
    TLocationHead() = default;
    // Heads live in a growing vector; the country list moves along, never copied.
    TLocationHead(TLocationHead&& other) noexcept { MoveFrom(other); }
    TLocationHead& operator=(TLocationHead&& other) noexcept
    {
        MoveFrom(other);
        return *this;
    }

    uint32 m_Index = 0; // the region's position in the installed maps list
    uint32 m_PartCount = 0;
    TLocBlock m_Block1, m_Block2, m_Block3, m_Block4;
    uint32 m_PartValues[kLocMaxParts] = {};
    uint32 m_Block5Start = 0, m_Block5Size = 0, m_Block5Value = 0;
    TLocBlock m_Block6;
    TLocBlock64 m_Block7;
    uint64 m_Block8Start = 0, m_Block8Size = 0;
    uint32 m_Block8End = 0; // start + size, in 32 bits
    uint32 m_TailValue = 0;
    uint32 m_TailValues[9] = {};
    pz::Envelope<int> m_Envelope;
    pz::list<uint16> m_Countries; // the region's country positions
    uint32 m_TailByte1 = 0, m_TailByte2 = 0;

private:
    void MoveFrom(TLocationHead& other);
};

// Version 1 (52 bytes), one part per block. False on a short read.
bool ReadLocOffsets_1(pz::Stream& stream, TLocationHead& head);
// Version 2 (24n + 56 bytes, 4 more with 64-bit offsets): parts 0..8 stored, later ones counted.
// False on a short read or more than 60 parts.
bool ReadLocOffsets_2(pz::Stream& stream, TLocationHead& head, bool offsets64);
// Version 3 (32n + 58 bytes, 4 more with 64-bit offsets): all parts stored. False on a short read
// or more than 60 parts.
bool ReadLocOffsets_3(pz::Stream& stream, TLocationHead& head, bool offsets64);

// Whether a data type addresses location data (6-8 and 16-21).
inline bool IsLocationDataType(uint32 type)
{
    return (type >= 6 && type <= 8) || (type >= 16 && type <= 21);
}
// Where location data of a type starts in section 4; false for a type that is not location data.
bool GetLocationDataStart(const TLocationHead& head, uint32 type, uint64& start);

class TLocHeadMgr : public pzAlloc {
public:
    // Over the installed maps: the old heads go, then a head is read per region with LoadHead in
    // list order (after the country refresh, whose lists the heads copy). False for a version
    // other than 1 to 3, or at the first region whose head fails; the heads read so far stay.
    bool Load(CInstalledMapsList& maps, uint32 version, bool offsets64);
    void Clear() { m_Heads.clear(); }
    // Reads the head of version 1, 2 or 3 at locOffset of a region file and appends it, with the
    // region's envelope and a copy of its countries. False, appending nothing, when the head
    // cannot be read, the version is unknown or memory is short.
    bool LoadHead(pz::Stream& file, uint32 locOffset, uint32 version, bool offsets64, const pz::Envelope<int>& envelope,
                  const pz::list<uint16>& countries);

    uint32 GetCount() const { return uint32(m_Heads.size()); }
    // Null at or past the count.
    const TLocationHead* GetHead(uint32 index) const { return index < m_Heads.size() ? &m_Heads[index] : nullptr; }

private:
    pz::vector<TLocationHead> m_Heads;
};

} // namespace DBReader
