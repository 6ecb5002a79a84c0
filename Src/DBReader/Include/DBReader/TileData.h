#pragma once
// A tile record's decoded header: which sections the record holds, how long each is and where it
// starts. Region map files, the world map file and the online tile cache store it in front of the
// sections:
//
//   u32 grid id | varint flags | varint size per flag 0x01..0x08 |
//   0x10: region form varint size, cache form u32 offset + u32 size |
//   0x20: varint size | 0x40: u8 records offset + varint size || sections ...
//
// The sections follow back to back in flag order from the header's end; in the cache form the
// buildings (0x10) lie outside that sequence, at their stored offset, so that the storage can
// rewrite their fixed-width location in place.
#include <Platform/Math/Envelope.h>
#include <Platform/Types.h>

namespace DBReader {

// A byte offset, relative as each data type defines.
typedef uint32 TOffset;

// The sections of a tile record, by flag bit.
enum TTileSection : uint32 {
    eTileSectionNames = 0,
    eTileSectionAreas = 1,
    eTileSectionUpperLinks = 2,
    eTileSectionNodes = 3,
    eTileSectionBuildings = 4,
    eTileSectionAdmin = 5,
    eTileSectionLinks = 6,
    eTileSectionCount = 7,
};

struct TTileData {
    // Set by the caller before decoding; the header must name the same tile.
    uint32 m_uiID;
    pz::Envelope<int> m_Envelope;
    uint32 m_SectionSize[eTileSectionCount];
    // Length of the leading block of the detailed links section (the link records follow it).
    uint32 m_RecordsOffset;
    // From the record's first byte.
    uint32 m_SectionOffset[eTileSectionCount];
    uint32 m_Flags;
    uint8 m_Level;

    bool HasSection(TTileSection section) const { return (m_Flags >> section) & 1u; }
};

// Moves a tile grid id to a neighbour on its own level, by one of the link records' connection
// codings: mode 1, dx and dy bit 0 one step forwards, else bit 1 one step back; mode 2, a distance
// in bits 1..3 going back when bit 0 is set. Other modes leave the id. Column and row stay inside
// their bit fields (a move off the grid's west or north edge wraps within the level rather than
// naming a tile of another level).
void AdjustTileGridID(uint8 mode, uint8 dx, uint8 dy, uint32& tileId);

} // namespace DBReader
