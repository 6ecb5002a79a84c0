#pragma once
// Decoded map nodes: TDrawNode, the fixed-size form that consumers keep (its variable-length data
// in one packed block from the consumer's allocator), and TNode, the flat form of the
// single-record reader.
//
// Packed block of a TDrawNode:
//   admin reference: u16 (m_uiPackFlags bit 0) or u32, little-endian
//   name offsets (m_uiPackFlags >> 12 of them): first varint, then zigzag (second - first),
//     zigzag (third - first)
//   varint (wiki offset + 1) | varint (contour offset + 1) [varint contour tile when not 0]
//   varint extra-information count, then (key, value) varints per pair
#include <DBReader/DBReaderTypes.h>

#include <Platform/Math/Vectors/Vector2.h>
#include <Platform/STL/stl_pair.h>
#include <Platform/STL/stl_vector.h>
#include <Platform/Types.h>

namespace DBReader {

// A node record up to its contour geometry takes at most this many bytes plus the map's
// MAP_MAX_EXTRA_INFO_BUFF.
constexpr uint32 kNODE_DATA_RECORD_MAX_LEN = 47;

typedef pz::vector<pz::pair<uint32, uint32>> TNodeExtraInfo;

struct TDrawNode {
    uint16 m_uiPackFlags = 0; // bit 0: admin reference in 16 bits; bits 12-13: name offset count
    uint16 m_uiType = 0;
    uint16 m_uiModifier = 255;
    uint16 m_uiAttribute = 0;
    uint16 m_uiPoiValue = 0;
    uint16 m_uiChainID = 0;
    uint32 m_uiImportance = 0;
    uint16 m_uiExtraInfoCount = 0;
    bool m_bDetailed = false;
    TNodeExtraInfo m_ExtraInfo;
    // Owned by the allocator that Init took it from, never by the node.
    uint8* m_pPacked = nullptr;
    pz::Vec2<int> m_Pos;
    pz::Vec2<int> m_Pos2;
    uint32 m_uiTileID = 0xFFFFFFFF; // the string tile of the node's names

    // Sets every field but m_uiType, m_bDetailed and m_uiTileID and builds the packed block from
    // custom's allocator. False, with no packed block, without an allocator or when it gives no
    // memory or the pairs cannot be copied. extraInfo may be m_ExtraInfo itself.
    bool Init(const pz::Vec2<int>& pos, uint16 attribute, uint16 modifier, uint8 offsetCount, const int32* offsets,
              int32 adminRef, uint16 poiValue, uint16 chainId, uint32 wikiOffset, uint32 contourOffset,
              uint32 contourTile, uint32 importance, const pz::Vec2<int>& pos2, const TReaderCustomization& custom,
              uint16 extraInfoCount, const TNodeExtraInfo& extraInfo);
    // Name offset number index; 0 past the stored ones.
    uint32 GetOffset(uint32 index) const;
    uint32 GetOffsetCount() const { return m_uiPackFlags >> 12; }
    // The admin reference at the head of the packed block: 16 bits when bit 0 of m_uiPackFlags is
    // set, else 32; 0xFFFFFFFF without a packed block.
    uint32 GetAdminOffset() const;
    // 0xFFFFFFFF when the node has no wiki string.
    uint32 GetWikiOffset() const;
    // (0xFFFFFFFF, 0) when the node has no contour.
    void GetContourInfo(uint32& contourOffset, uint32& contourTile) const;
};

struct TNode {
    uint8 m_uiType = 0;
    uint16 m_uiModifier = 0xFFFF;
    uint16 m_uiAttribute = 0;
    uint16 m_uiPoiValue = 0;
    uint16 m_uiChainID = 0;
    int32 m_Offsets[3] = {};
    uint8 m_uiOffsetCount = 0;
    int32 m_nAdminRef = -1;
    pz::Vec2<int> m_Pos;
    pz::Vec2<int> m_Pos2;
    uint32 m_uiImportance = 0;
    uint32 m_uiContourParts = 0;
    uint32 m_uiContourPoints = 0;
    uint32 m_uiContourSurface1 = 0;
    uint32 m_uiContourSurface2 = 0;
    int32 m_nWikiOffset = -1;
    uint16 m_uiExtraInfoCount = 0;
    TNodeExtraInfo m_ExtraInfo;
};

// Steps 1 to 9 of a node record (head to second position), as the step reader fills them.
struct TNodeBody {
    uint8 m_uiType = 0;
    uint16 m_uiModifier = 0;
    uint16 m_uiAttribute = 0;
    uint16 m_uiPoiValue = 0;
    uint16 m_uiChainID = 0;
    uint8 m_uiOffsetCount = 0;
    int32 m_Offsets[3] = {};
    int32 m_nAdminRef = 0;
    pz::Vec2<int> m_Pos;
    pz::Vec2<int> m_Pos2;
};

} // namespace DBReader
