// Finding a node again in the detailed tile of its position: upper-level nodes carry only part
// of their record, so a landmark or a search result reads the full one from the detailed tile.
#include <DBReader/DrawNode.h>
#include <DBReader/MapDBReader.h>
#include <DBReader/Storage/Header/MapBaseValues.h>

#include <Platform/Strings/DString.h>
#include <QTreeTools/QTreeIdOps.h>

#include <cstdlib>

namespace DBReader {

namespace {

// The node's values into target, its packed block from custom's allocator.
bool CopyNode(const TDrawNode& source, TDrawNode& target, const TReaderCustomization& custom)
{
    // Type, detail flag and tile id are set directly and everything else goes through Init. The
    // tile id has to come along because NodeName resolves a node's offsets against the node's own
    // tile.
    target.m_uiType = source.m_uiType;
    target.m_bDetailed = source.m_bDetailed;
    target.m_uiTileID = source.m_uiTileID;
    const uint32 count = source.GetOffsetCount();
    int32 offsets[3] = {};
    for (uint32 i = 0; i < count && i < 3; ++i)
        offsets[i] = int32(source.GetOffset(i));
    uint32 contourOffset = 0, contourTile = 0;
    // Both outputs start at zero, so a node whose contour info leaves them unset hands zeros to
    // Init.
    source.GetContourInfo(contourOffset, contourTile);
    return target.Init(source.m_Pos, source.m_uiAttribute, source.m_uiModifier, uint8(count), offsets,
                       int32(source.GetAdminOffset()), source.m_uiPoiValue, source.m_uiChainID, source.GetWikiOffset(),
                       contourOffset, contourTile, source.m_uiImportance, source.m_Pos2, custom,
                       source.m_uiExtraInfoCount, source.m_ExtraInfo);
}

// A tile is available when the lookup returns one and reports it loaded.
const TTileData* AvailableTile(CDBReader& reader, uint32 tileId, TTileData& local,
                                      const TReaderCustomization& custom)
{
    // A tile access in the customization takes precedence over the reader's own lookup, and local
    // is not used then. The pointer alone is not enough: a tile returned with found still false
    // counts as missing.
    bool found = false;
    const TTileData* tile = custom.tileAccess ? custom.tileAccess->GetTile(tileId, found, custom.slot)
                                              : reader.GetTile(tileId, local, found, custom);
    return tile && found ? tile : nullptr;
}

// The name at the node's first offset; empty without name offsets.
pz::StringW NodeName(CDBReader& reader, const TDrawNode& node, const TReaderCustomization& custom)
{
    if (node.GetOffsetCount() == 0)
        return pz::StringW();
    // The offset has a meaning only together with the tile it came from, so an upper node's name
    // is read from the upper tile and a candidate's from the candidate's tile.
    return pz::StringW(reader.ReadString(node.GetOffset(0), node.m_uiTileID, false, custom, 0, eMapDataStrings));
}

// An exact comparison with no folding of case or accents. The walk stops at the first difference
// or at the end of a, and the last units decide: "Ulm" against "Ulmen" ends with the terminator
// against 'e' and gives false.
bool SameText(const pz::StringW& a, const pz::StringW& b)
{
    const char16_t *p = a.GetString(), *q = b.GetString();
    while (*p && *p == *q) {
        ++p;
        ++q;
    }
    return *p == *q;
}

// The tile's nodes section read whole into buffer; the tile copy's section size becomes the
// bytes that were read, so that a walk stays within them.
bool ReadNodesSection(CDBReader& reader, const TTileData& tile, TTileData& copy, TBufferPtr& buffer,
                             const TReaderCustomization& custom)
{
    copy = tile;
    const uint32 size = tile.m_SectionSize[eTileSectionNodes];
    if (!buffer.Allocate(size) || !buffer.Get())
        return false;
    const int32 read = reader.ReadMapData(tile.m_uiID, 0, buffer.Get(), size, eMapDataNodes, custom, nullptr);
    if (read <= 0)
        return false;
    // If the tile announces 4000 bytes and the read delivers 3500, the copy says 3500, while the
    // caller's tile keeps 4000.
    copy.m_SectionSize[eTileSectionNodes] = uint32(read);
    return true;
}

// Checked before ReadNodesSection, so that no read is started for an absent or zero-sized section.
bool HasNodes(const TTileData& tile)
{
    return tile.HasSection(eTileSectionNodes) && tile.m_SectionSize[eTileSectionNodes] != 0;
}

} // namespace

// The result has to be read together with tileMissing. True with tileMissing set means a needed
// tile is not available and detailed was not filled; true with it cleared means the node was
// found; false means the node cannot be had from this tile.
bool CDBReader::LoadDetailedNodeFromUpperNode(const TDrawNode& upper, TDrawNode& detailed,
                                              const TReaderCustomization& custom, bool& tileMissing)
{
    tileMissing = true;
    if (!m_pMapBaseValues) {
        tileMissing = false;
        return false;
    }
    const uint32 top = m_pMapBaseValues->MAP_DETAILED_LEVEL;
    TTileData local = TTileData();
    const TTileData* tile = AvailableTile(*this, m_pMapBaseValues->GetTileId(upper.m_Pos, int(top)), local, custom);
    if (!tile)
        return true;
    if (!HasNodes(*tile)) {
        tileMissing = false;
        return false;
    }
    // Held by value, so that the lookup of the strings tile below and the later section read do
    // not depend on the pointer from the first lookup.
    const TTileData nodesTile = *tile;
    pz::StringW name;
    if (upper.GetOffsetCount() > 0) {
        TTileData stringsLocal = TTileData();
        // The tile itself is not used here, only the fact that it is available; NodeName then
        // reads by tile id. Without this check a missing strings tile would look like an unnamed
        // node and match the wrong candidates.
        if (!AvailableTile(*this, upper.m_uiTileID, stringsLocal, custom))
            return true;
        name = NodeName(*this, upper, custom);
    }
    tileMissing = false;
    const uint32 level = qttools::TTileIdOps::GetLevel(upper.m_uiTileID);
    // The allowed shift doubles with each level between the node and the detailed level: with top
    // 13 and level 10 it is 1 << 3 = 8 units on each axis. A node already at the detailed level
    // has to match exactly.
    const int64 tolerance = level < top ? int64(1) << (top - level) : 0;
    TBufferPtr buffer(this);
    TTileData section;
    if (!ReadNodesSection(*this, nodesTile, section, buffer, custom))
        return false;

    bool found = false;
    const bool named = !name.IsEmpty();
    // Returning true moves on to the next node, returning false ends the walk. The cheap field
    // checks come first, since comparing names reads a string for each candidate that gets that
    // far.
    auto visit = [&](TDrawNode& candidate, uint32) -> bool {
        if (candidate.m_uiType != upper.m_uiType || candidate.m_uiModifier != upper.m_uiModifier ||
            candidate.m_uiAttribute != upper.m_uiAttribute)
            return true;
        // The differences are taken in 64 bits, so that coordinates far apart cannot overflow. A
        // difference equal to the tolerance still passes.
        if (std::llabs(int64(candidate.m_Pos.x) - upper.m_Pos.x) > tolerance ||
            std::llabs(int64(candidate.m_Pos.y) - upper.m_Pos.y) > tolerance)
            return true;
        if (named) {
            if (candidate.GetOffsetCount() == 0 || !SameText(NodeName(*this, candidate, custom), name))
                return true;
        } else if (candidate.GetOffsetCount() != 0) {
            // An upper node without a name accepts only candidates that have no name offsets
            // either.
            return true;
        }
        // A copy that fails ends the walk without a find.
        found = CopyNode(candidate, detailed, custom);
        return false;
    };
    // The same split as in FindDetailedNode, where types 11 and 12 are walked with mask 2 and the
    // city types with mask 1.
    const uint32 mask = (upper.m_uiType == 11 || upper.m_uiType == 12) ? 2 : 1;
    LoadTileNodes(section, buffer.Get(), custom, pz::function<bool, TDrawNode&, uint32>(visit), mask);
    return found;
}

// Follows the same result convention as LoadDetailedNodeFromUpperNode, but walks on past a match
// to keep the one nearest to position.
bool CDBReader::FindDetailedNode(const pz::StringW& name, const pz::Vec2<int>& position, bool city,
                                 const uint16& modifier, TDrawNode& detailed, const TReaderCustomization& custom,
                                 bool& tileMissing)
{
    tileMissing = true;
    if (!m_pMapBaseValues) {
        tileMissing = false;
        return false;
    }
    TTileData local = TTileData();
    const TTileData* tile =
        AvailableTile(*this, m_pMapBaseValues->GetTileId(position, int(m_pMapBaseValues->MAP_DETAILED_LEVEL)), local,
                      custom);
    if (!tile)
        return true;
    tileMissing = false;
    if (!HasNodes(*tile))
        return false;
    TBufferPtr buffer(this);
    TTileData section;
    if (!ReadNodesSection(*this, *tile, section, buffer, custom))
        return false;

    bool found = false;
    int32 kept = 0;
    const uint16 wanted = modifier;
    const bool named = !name.IsEmpty();
    auto visit = [&](TDrawNode& candidate, uint32) -> bool {
        const bool kind = city ? candidate.m_uiType < 8 : (candidate.m_uiType == 11 || candidate.m_uiType == 12);
        if (!kind || candidate.m_uiModifier != wanted)
            return true;
        // Spares the string read for nodes that cannot carry the wanted name. With an empty name
        // such nodes go on and compare equal to it.
        if (named && candidate.GetOffsetCount() == 0)
            return true;
        if (!SameText(NodeName(*this, candidate, custom), name))
            return true;
        const int32 distance = candidate.m_Pos.Distance(position);
        // On equal distance the later candidate wins.
        if (found && distance > kept)
            return true;
        // The distance to beat moves only with a successful copy. For matches at distances 40, 25,
        // 25 and 30 the third one is kept.
        if (CopyNode(candidate, detailed, custom)) {
            found = true;
            kept = distance;
        }
        return true;
    };
    const bool walked =
        LoadTileNodes(section, buffer.Get(), custom, pz::function<bool, TDrawNode&, uint32>(visit), city ? 1 : 2);
    // A walk that fails gives false even if a candidate was already copied, so detailed counts
    // only when this returns true.
    return walked && found;
}

} // namespace DBReader
