// The nodes section of a tile record: the counts header, then the records of groups 0 to 3 back
// to back. A record:
//
//   head (type << 3 | poi value 4 | attribute 2 | modifier 1) | x offset | y offset
//   [modifier] [attribute] [poi value] | names 1..3 | admin value [second position]
//   with the search developments: [wiki] [extra pairs] [importance] [contour]
//
// all base-128 numbers. The reads are bounded by the section's end, so that a damaged count or
// number cannot send a loader past the bytes it was given.
#include <DBReader/DrawNode.h>
#include <DBReader/MapDBReader.h>
#include <DBReader/NodesProvider.h>
#include <DBReader/Storage/Header/MapBaseValues.h>

#include "NodeVarInts.h"
#include "ReaderLog.h"

#include <Platform/IO/Log.h>
#include <QTreeTools/QTreeIdOps.h>

namespace DBReader {

namespace {

// The shortest record: head, x, y, one name and the admin value, a byte each.
constexpr uint32 kMinNodeRecord = 5;

// Types that carry a wiki string and extra-information pairs: 0-6, 11, 12 and 18.
bool IsWikiType(uint32 type)
{
    // The bound keeps the shift below the width of the mask, beyond which it would be undefined.
    // Type 12 shifts the mask to 0x41, whose low bit is set; type 7 shifts it to 0x830, whose low
    // bit is clear.
    return type < 32 && ((0x4187Fu >> type) & 1u);
}

bool IsPoiType(uint32 type)
{
    return type == 11 || type == 12;
}

// What a tile's level means for its nodes: whether records have the detailed layout, and how far
// their offsets are scaled up to detailed map units.
struct TNodeLevels {
    bool detailed;
    uint32 shift;
};

TNodeLevels LevelsOf(const CMapBaseValues* values, uint32 level)
{
    TNodeLevels l = {false, 0};
    if (values) {
        l.detailed = level == values->DATA_TYPES[eMapDataNodes].TOP_LEVEL;
        // A tile four levels above the detailed one gets shift 4, so a stored offset of 5 means 80
        // units. A level below the detailed one gets 0, as the unsigned difference would wrap.
        l.shift = values->MAP_DETAILED_LEVEL >= level ? values->MAP_DETAILED_LEVEL - level : 0;
    }
    return l;
}

void LogNodesError(uint32 tileId)
{
    pz::LogHelper(pz::Log::eError, __FILE__, __LINE__, "DBReader")
        .LogA("<%s><%s> Error parsing nodes for tile : %d", "DBReader", "LoadTileNodes", tileId);
}

// Whether the section after the counts can hold that many records at all (counts are outside
// input: checked before they size anything).
bool RoomFor(uint64 nodes, const uint8* cursor, const uint8* end)
{
    // Three nodes need at least 15 bytes. The product is taken in 64 bits, so large counts cannot
    // wrap into a small one.
    return nodes * kMinNodeRecord <= uint64(end - cursor);
}

} // namespace

// The tile whose strings the nodes refer to. Where the dependency table maps this level to another
// one, it is the parent tile at that level; with no table, no entry or the same level, it is the
// tile itself.
uint32 CDBReader::GetStringTileId(const TTileData& tile) const
{
    if (!m_pMapBaseValues)
        return tile.m_uiID;
    const pz::map<uint32, uint32>& levels = m_pMapBaseValues->DRAW_RES_DEPENDENCY[eMapDataStrings];
    const auto found = levels.find(tile.m_Level);
    if (found == levels.end() || found->second == tile.m_Level)
        return tile.m_uiID;
    return qttools::TTileIdOps::BuildParentId(tile.m_uiID, found->second);
}

// Decodes the counts header and leaves cursor on the first record. Counts the header does not
// mention are not written, so the caller has to zero them first.
bool CDBReader::ReadNodesCount(const uint8*& cursor, uint32& count0, uint32& count1, uint32& count2, uint32& count3,
                               uint32& fifth, bool detailed, const uint8* end)
{
    uint32 h = 0;
    if (!nodevar::Read(cursor, end, h))
        return false;
    if (detailed) {
        // The low three bits announce the counts of groups 1 to 3. A head of 43 means 5 nodes in
        // group 0, with counts for groups 1 and 2 following and none for group 3.
        count0 = h >> 3;
        if ((h & 1) && !nodevar::Read(cursor, end, count1))
            return false;
        if ((h & 2) && !nodevar::Read(cursor, end, count2))
            return false;
        if ((h & 4) && !nodevar::Read(cursor, end, count3))
            return false;
        // The fifth number has to be read to bring cursor to the records, even though the loaders
        // below make no use of it.
        if (m_pMapBaseValues && m_pMapBaseValues->CheckExtendedMapCapability(EMC_SearchDevelopments))
            return nodevar::Read(cursor, end, fifth);
        return true;
    }
    // Outside the detailed level there is a single flag, so groups 2 and 3 keep the caller's
    // values.
    count0 = h >> 1;
    return !(h & 1) || nodevar::Read(cursor, end, count1);
}

// Decodes the part that every record has. Modifier, attribute, poi value and chain id are written
// only if the record carries them; otherwise body keeps what it held, which the TNode form of
// ReadNode relies on.
bool CDBReader::ReadNodeBody(const uint8*& cursor, const pz::Envelope<int>& env, uint32 shift, bool detailed,
                             TNodeBody& body, const uint8* end)
{
    if (cursor >= end)
        return false;
    const uint8 head = *cursor++;
    // A head of 0x5C is type 11 with a poi value and neither attribute nor modifier.
    body.m_uiType = uint8(head >> 3);
    uint16 dx = 0, dy = 0;
    if (!nodevar::Read16(cursor, end, dx) || !nodevar::Read16(cursor, end, dy))
        return false;
    // Offsets are counted from the left and the bottom edge; the far edges lie outside the tile.
    const int64 width = int64(env.right) - int64(env.left);
    int64 ox = int64(dx) << shift;
    // Pulls a node on the right edge one unit inside. In a tile 1024 wide, offset 1024 becomes
    // 1023.
    if (ox == width)
        --ox;
    int64 oy = int64(dy) << shift;
    // The same for the bottom edge: offset 0 becomes 1, so y ends one above env.bottom.
    if (oy == 0)
        oy = 1;
    body.m_Pos.x = int(int64(env.left) + ox);
    body.m_Pos.y = int(int64(env.bottom) - oy);
    if ((head & 1) && !nodevar::Read16(cursor, end, body.m_uiModifier))
        return false;
    if ((head & 2) && !nodevar::Read16(cursor, end, body.m_uiAttribute))
        return false;
    if (head & 4) {
        // Read for any type whose head has the bit, to keep cursor in step, but stored for poi
        // types only.
        uint32 v = 0;
        if (!nodevar::Read(cursor, end, v))
            return false;
        if (IsPoiType(body.m_uiType)) {
            // The low 16 bits hold the value above a flag, the high 16 the chain id the flag
            // announces: 0x0007000B gives value 5 and chain 7.
            body.m_uiPoiValue = uint16((v & 0xFFFF) >> 1);
            if (v & 1)
                body.m_uiChainID = uint16(v >> 16);
        }
    }
    body.m_uiOffsetCount = 0;
    uint32 v = 0;
    if (!nodevar::Read(cursor, end, v))
        return false;
    // The low bit of the first and of the second number says that another follows, so m_Offsets
    // gets one to three entries.
    body.m_Offsets[body.m_uiOffsetCount++] = int32(v >> 1);
    if (v & 1) {
        if (!nodevar::Read(cursor, end, v))
            return false;
        body.m_Offsets[body.m_uiOffsetCount++] = int32(v >> 1);
        if (v & 1) {
            // The third is stored whole.
            if (!nodevar::Read(cursor, end, v))
                return false;
            body.m_Offsets[body.m_uiOffsetCount++] = int32(v);
        }
    }
    uint32 c = 0;
    if (!nodevar::Read(cursor, end, c))
        return false;
    const bool poi = IsPoiType(body.m_uiType);
    // Bit 0 of the result tells a detailed reference from another. For c = 6 the three cases give
    // 12, 7 and 13. In a detailed poi record bit 0 of c is itself the flag for a second position,
    // so 6 and 7 both give 7; the flag is tested on c below, not on the result.
    body.m_nAdminRef = int32(!detailed ? c << 1 : poi ? c | 1 : (c << 1) | 1);
    // Without a second position in the record, both positions are equal.
    body.m_Pos2 = body.m_Pos;
    if (detailed && poi && (c & 1)) {
        uint32 sx = 0, sy = 0;
        if (!nodevar::Read(cursor, end, sx) || !nodevar::Read(cursor, end, sy))
            return false;
        // A set sign bit moves towards larger offsets: right in x, up (smaller y) in y.
        const int64 mx = int64(sx >> 1), my = int64(sy >> 1);
        body.m_Pos2.x = int(int64(body.m_Pos.x) + ((sx & 1) ? mx : -mx));
        body.m_Pos2.y = int(int64(body.m_Pos.y) + ((sy & 1) ? -my : my));
    }
    return true;
}

// For a type or level without a wiki string nothing is read and wikiOffset keeps its value, so the
// caller supplies the default.
bool CDBReader::ReadNodeWiki(const uint8*& cursor, uint8 type, uint32& wikiOffset, bool detailed, const uint8* end)
{
    if (!detailed || !IsWikiType(type))
        return true;
    uint32 w = 0;
    if (!nodevar::Read(cursor, end, w))
        return false;
    // Stored plus one: 0 wraps to 0xFFFFFFFF, the value ReadNode uses for no wiki string.
    wikiOffset = w - 1;
    return true;
}

// Reads the count and that many pairs, appending them to pairs. With a null pairs they are still
// decoded, so that cursor reaches the importance that follows.
bool CDBReader::ReadNode_ExtraInfo(const uint8*& cursor, uint8 type, uint16& count,
                                   pz::vector<pz::pair<uint32, uint32>>* pairs, bool detailed, const uint8* end)
{
    if (!detailed || !IsWikiType(type))
        return true;
    if (!nodevar::Read16(cursor, end, count))
        return false;
    // Two bytes a pair at least: a count the section cannot hold is refused before it sizes anything.
    if (uint64(count) * 2 > uint64(end - cursor))
        return false;
    if (pairs) {
        // Reserving up front and then testing the capacity turns a reservation that fell short
        // into a failure before the first push_back.
        pairs->reserve(pairs->size() + count);
        if (pairs->capacity() < pairs->size() + count)
            return false;
    }
    for (uint32 i = 0; i < count; ++i) {
        uint32 key = 0, value = 0;
        if (!nodevar::Read(cursor, end, key) || !nodevar::Read(cursor, end, value))
            return false;
        if (pairs)
            pairs->push_back(pz::pair<uint32, uint32>(key, value));
    }
    return true;
}

// Takes no bytes when present is false, and importance is then left as the caller set it.
bool CDBReader::ReadNodeImportance(const uint8*& cursor, uint32& importance, bool present, const uint8* end)
{
    return !present || nodevar::Read(cursor, end, importance);
}

// Decodes a contour of partCount lengths followed by pointCount coordinate pairs, starting from
// the node's position. partEnds and points may each be null; if given, they need room for
// partCount and pointCount entries. With both null it only walks and checks the bytes.
bool CDBReader::ReadNode_Contour(pz::Vec2<int> origin, uint32 partCount, uint32 pointCount, uint32* partEnds,
                                 pz::Vec2<int>* points, const uint8*& cursor, const uint8* end)
{
    // The wrap envelope is built from the map's left and top as they are, not reordered.
    int64 left = 0, top = 0;
    if (m_pMapBaseValues) {
        left = m_pMapBaseValues->MAP_ENVELOPE[0];
        top = m_pMapBaseValues->MAP_ENVELOPE[1];
    }
    const int64 right = -left, bottom = -top;
    // The + 1 counts both edges. With left -100 and right 100 the width is 201, so x = 101 comes
    // back as -100 and x = -101 as 100.
    const int64 w = (right > left ? right - left : left - right) + 1;
    const int64 h = (bottom > top ? bottom - top : top - bottom) + 1;
    // One byte a varint at least.
    if (uint64(partCount) + uint64(pointCount) * 2 > uint64(end - cursor))
        return false;
    uint32 sum = 0;
    for (uint32 i = 0; i < partCount; ++i) {
        uint32 v = 0;
        if (!nodevar::Read(cursor, end, v))
            return false;
        // Lengths become running ends: parts of 4, 3 and 5 points are stored as 4, 7 and 12.
        sum += v;
        if (partEnds)
            partEnds[i] = sum;
    }
    int64 x = origin.x, y = origin.y;
    for (uint32 j = 0; j < pointCount; ++j) {
        uint32 zx = 0, zy = 0;
        if (!nodevar::Read(cursor, end, zx) || !nodevar::Read(cursor, end, zy))
            return false;
        // The two numbers are decoded before this test, because cursor has to pass them even when
        // no points are wanted.
        if (!points)
            continue;
        // Each point is a signed step from the one before it, as wrapped and stored, and the first
        // is a step from origin.
        x += nodevar::Unzigzag(zx);
        y += nodevar::Unzigzag(zy);
        if (x < left)
            x += x > right ? -w : w;
        else if (x > right)
            x -= w;
        if (y < top)
            y += y > bottom ? -h : h;
        else if (y > bottom)
            y -= h;
        // Keeps the low 32 bits, so the running position stays in int range for the next step
        // whatever the steps were.
        x = int32(uint32(uint64(x)));
        y = int32(uint32(uint64(y)));
        points[j] = pz::Vec2<int>(int(x), int(y));
    }
    return true;
}

// Stores the contour's counts and surface numbers in the node. With skipGeometry the geometry is
// walked too; without it cursor stops at the first part length, where ReadNode_Contour can go on
// with the node's counts.
bool CDBReader::SkipNodeContour(const uint8*& cursor, TNode& node, bool skipGeometry, const uint8* end)
{
    if (!nodevar::Read(cursor, end, node.m_uiContourParts))
        return false;
    // A count of 0 is the whole contour: the other three numbers are absent from the record and
    // must not be read.
    if (node.m_uiContourParts == 0) {
        node.m_uiContourPoints = node.m_uiContourSurface1 = node.m_uiContourSurface2 = 0;
        return true;
    }
    if (!nodevar::Read(cursor, end, node.m_uiContourPoints) || !nodevar::Read(cursor, end, node.m_uiContourSurface1) ||
        !nodevar::Read(cursor, end, node.m_uiContourSurface2))
        return false;
    return !skipGeometry ||
           ReadNode_Contour(node.m_Pos, node.m_uiContourParts, node.m_uiContourPoints, nullptr, nullptr, cursor, end);
}

// Walks the same layout without keeping it and reports only whether there is a contour. Both
// surface numbers go into one variable, since they are read just to get past them.
bool CDBReader::SkipNodeContour(const uint8*& cursor, const pz::Vec2<int>& origin, bool& hasContour, bool detailed,
                                const uint8* end)
{
    hasContour = false;
    if (!detailed)
        return true;
    uint32 parts = 0, points = 0, surface = 0;
    if (!nodevar::Read(cursor, end, parts))
        return false;
    if (parts == 0)
        return true;
    if (!nodevar::Read(cursor, end, points) || !nodevar::Read(cursor, end, surface) ||
        !nodevar::Read(cursor, end, surface))
        return false;
    hasContour = true;
    return ReadNode_Contour(origin, parts, points, nullptr, nullptr, cursor, end);
}

// Decodes one record for drawing and moves cursor past it. A null node means walk and check only,
// with nothing stored.
bool CDBReader::ReadNode(const uint8*& cursor, const pz::Envelope<int>& env, uint32 shift, uint32 recordOffset,
                         uint32 tileId, bool detailed, TDrawNode* node, const TReaderCustomization& custom,
                         const uint8* end)
{
    TNodeBody body;
    if (!ReadNodeBody(cursor, env, shift, detailed, body, end))
        return false;
    uint32 wiki = 0xFFFFFFFF, importance = 0, contourOffset = 0xFFFFFFFF, contourTile = 0;
    uint16 extraCount = 0;
    // The pairs are decoded straight into the node, which Init then keeps.
    TNodeExtraInfo* pairs = node ? &node->m_ExtraInfo : nullptr;
    if (pairs)
        pairs->clear();
    // These fields carry no tags: which of them exist follows from the capabilities, the type and
    // the level alone. The order of the reads therefore has to match the record exactly.
    if (m_pMapBaseValues && m_pMapBaseValues->CheckExtendedMapCapability(EMC_SearchDevelopments)) {
        if (!ReadNodeWiki(cursor, body.m_uiType, wiki, detailed, end))
            return false;
        if (m_pMapBaseValues->CheckExtendedMapCapability(EMC_SpeedsAndExtraInfo) &&
            !ReadNode_ExtraInfo(cursor, body.m_uiType, extraCount, pairs, detailed, end))
            return false;
        if (!ReadNodeImportance(cursor, importance, detailed, end))
            return false;
        bool hasContour = false;
        if (!SkipNodeContour(cursor, body.m_Pos, hasContour, detailed, end))
            return false;
        if (hasContour) {
            // Points at the head of the record, not at the contour itself, so whoever wants the
            // contour has to decode the record again from there.
            contourOffset = recordOffset;
            contourTile = tileId;
        }
    }
    if (!node)
        return true;
    // Type and level are not among the arguments of Init, so they are set on the node before it
    // runs.
    node->m_uiType = body.m_uiType;
    node->m_bDetailed = detailed;
    return node->Init(body.m_Pos, body.m_uiAttribute, body.m_uiModifier, body.m_uiOffsetCount, body.m_Offsets,
                      body.m_nAdminRef, body.m_uiPoiValue, body.m_uiChainID, wiki, contourOffset, contourTile,
                      importance, body.m_Pos2, custom, extraCount, node->m_ExtraInfo);
}

// Decodes a single detailed record, unscaled, into a full TNode. Optional fields the record lacks
// keep the values node came in with.
bool CDBReader::ReadNode(const uint8*& cursor, const pz::Envelope<int>& env, bool skipContour, TNode& node,
                         const uint8* end)
{
    TNodeBody body;
    // ReadNodeBody leaves these four alone when the head lacks their bits, so they are handed in
    // from the node and copied back afterwards.
    body.m_uiModifier = node.m_uiModifier;
    body.m_uiAttribute = node.m_uiAttribute;
    body.m_uiPoiValue = node.m_uiPoiValue;
    body.m_uiChainID = node.m_uiChainID;
    if (!ReadNodeBody(cursor, env, 0, true, body, end))
        return false;
    node.m_uiType = body.m_uiType;
    node.m_uiModifier = body.m_uiModifier;
    node.m_uiAttribute = body.m_uiAttribute;
    node.m_uiPoiValue = body.m_uiPoiValue;
    node.m_uiChainID = body.m_uiChainID;
    node.m_uiOffsetCount = body.m_uiOffsetCount;
    for (uint32 i = 0; i < body.m_uiOffsetCount; ++i)
        node.m_Offsets[i] = body.m_Offsets[i];
    node.m_nAdminRef = body.m_nAdminRef;
    node.m_Pos = body.m_Pos;
    node.m_Pos2 = body.m_Pos2;
    if (!m_pMapBaseValues || !m_pMapBaseValues->CheckExtendedMapCapability(EMC_SearchDevelopments))
        return true;
    uint32 wiki = uint32(node.m_nWikiOffset);
    if (!ReadNodeWiki(cursor, node.m_uiType, wiki, true, end))
        return false;
    node.m_nWikiOffset = int32(wiki);
    if (m_pMapBaseValues->CheckExtendedMapCapability(EMC_SpeedsAndExtraInfo) &&
        !ReadNode_ExtraInfo(cursor, node.m_uiType, node.m_uiExtraInfoCount, &node.m_ExtraInfo, true, end))
        return false;
    // skipContour true leaves cursor after the record; false leaves it at the contour's geometry,
    // if there is one.
    return ReadNodeImportance(cursor, node.m_uiImportance, true, end) && SkipNodeContour(cursor, node, skipContour, end);
}

// Reads count records in a row, each into a node taken from the provider. Stops with false when
// the provider has no node to give or a record cannot be read or kept.
bool CDBReader::LoadNodeGroup(uint32 count, INodesProvider& provider, const uint8*& cursor, const uint8* nodes,
                              uint32 tileId, const pz::Envelope<int>& env, uint32 shift, bool detailed,
                              const TReaderCustomization& custom, uint32 stringTileId, const uint8* end)
{
    for (uint32 i = 0; i < count; ++i) {
        TDrawNode* node = provider.GetNextNode();
        if (!node)
            return false;
        node->m_uiTileID = stringTileId;
        const uint8* start = cursor;
        if (!ReadNode(cursor, env, shift, uint32(cursor - nodes), tileId, detailed, node, custom, end)) {
            // Walked again without storing: a record that decodes but could not be kept is the
            // consumer's failure, not the section's.
            const uint8* again = start;
            // The offset 0 does not matter here, as nothing is stored without a node.
            if (!ReadNode(again, env, shift, 0, tileId, detailed, nullptr, custom, end))
                LogNodesError(tileId);
            return false;
        }
        // Reached only by a node that was read in full; the one that fails is not reported as
        // finished.
        provider.Finished(node);
    }
    return true;
}

// Loads all four groups through the provider. nodes must point at the start of the section,
// because the end and the record offsets are both counted from it.
bool CDBReader::LoadTileNodes(const TTileData& tile, const uint8* nodes, const TReaderCustomization& custom,
                              INodesProvider& provider)
{
    const TNodeLevels levels = LevelsOf(m_pMapBaseValues, tile.m_Level);
    const uint8* end = nodes + tile.m_SectionSize[eTileSectionNodes];
    const uint8* cursor = nodes;
    uint32 counts[4] = {}, fifth = 0;
    // The counts are added in 64 bits, so four large ones cannot wrap past the check.
    if (!ReadNodesCount(cursor, counts[0], counts[1], counts[2], counts[3], fifth, levels.detailed, end) ||
        !RoomFor(uint64(counts[0]) + counts[1] + counts[2] + counts[3], cursor, end)) {
        LogNodesError(tile.m_uiID);
        return false;
    }
    // RoomFor has already limited the sum to a fifth of the bytes left, so a damaged header cannot
    // demand a huge array.
    if (!provider.Resize(counts[0] + counts[1] + counts[2] + counts[3] + 2))
        return false;
    const uint32 stringTile = GetStringTileId(tile);
    // The groups must be read in this order: they lie back to back, and only reading one leads to
    // the next.
    for (uint32 count : counts)
        if (!LoadNodeGroup(count, provider, cursor, nodes, tile.m_uiID, tile.m_Envelope, levels.shift, levels.detailed,
                           custom, stringTile, end))
            return false;
    return true;
}

// Hands the nodes of the groups in groupMask to callback, with the group's bit as second argument;
// mask 5 selects groups 0 and 2. Nothing is sized from the counts, so too large a count simply
// ends in a failed read at the section's end.
bool CDBReader::LoadTileNodes(const TTileData& tile, const uint8* nodes, const TReaderCustomization& custom,
                              pz::function<bool, TDrawNode&, uint32> callback, uint32 groupMask)
{
    const TNodeLevels levels = LevelsOf(m_pMapBaseValues, tile.m_Level);
    const uint8* end = nodes + tile.m_SectionSize[eTileSectionNodes];
    const uint8* cursor = nodes;
    uint32 counts[4] = {}, fifth = 0;
    if (!ReadNodesCount(cursor, counts[0], counts[1], counts[2], counts[3], fifth, levels.detailed, end))
        return false;
    const uint32 stringTile = GetStringTileId(tile);
    // One node is reused throughout, so a callback must copy what it wants to keep before it
    // returns.
    TDrawNode scratch;
    for (uint32 group = 0; group < 4; ++group) {
        const uint32 bit = 1u << group;
        // The nodes of a group not asked for are walked and checked as fully, but not unpacked
        // into the scratch node: no packed block is allocated for a node nobody sees.
        TDrawNode* into = (groupMask & bit) ? &scratch : nullptr;
        for (uint32 i = 0; i < counts[group]; ++i) {
            scratch.m_uiTileID = stringTile;
            if (!ReadNode(cursor, tile.m_Envelope, levels.shift, uint32(cursor - nodes), tile.m_uiID, levels.detailed,
                          into, custom, end))
                return false;
            // A false from callback ends the load, and the caller cannot tell it from a damaged
            // record.
            if (into && !callback(scratch, bit))
                return false;
        }
    }
    return true;
}

// Loads group 0 only, replacing the contents of cities. If a record fails, the vector keeps its
// full size with the later nodes unread, so its contents count only when the result is true.
bool CDBReader::LoadTileCities(TTileData& tile, const uint8* nodes, const TReaderCustomization& custom,
                               pz::vector<TDrawNode>& cities)
{
    const TNodeLevels levels = LevelsOf(m_pMapBaseValues, tile.m_Level);
    const uint8* end = nodes + tile.m_SectionSize[eTileSectionNodes];
    const uint8* cursor = nodes;
    uint32 counts[4] = {}, fifth = 0;
    // The result is tested only after cities has been emptied, so a bad header does not leave the
    // previous tile's nodes behind.
    const bool counted = ReadNodesCount(cursor, counts[0], counts[1], counts[2], counts[3], fifth, levels.detailed, end);
    // The old nodes give back their pairs; their packed blocks stay with their allocator.
    for (TDrawNode& city : cities) {
        TNodeExtraInfo released;
        city.m_ExtraInfo.swap(released);
    }
    cities.clear();
    if (!counted)
        return false;
    if (counts[0] == 0)
        return true;
    if (!RoomFor(counts[0], cursor, end))
        return false;
    cities.resize(counts[0]);
    // A resize that fell short is treated as a failure before any record is read.
    if (cities.size() != counts[0])
        return false;
    const uint32 stringTile = GetStringTileId(tile);
    for (TDrawNode& city : cities) {
        city.m_uiTileID = stringTile;
        if (!ReadNode(cursor, tile.m_Envelope, levels.shift, uint32(cursor - nodes), tile.m_uiID, levels.detailed,
                      &city, custom, end))
            return false;
    }
    return true;
}

} // namespace DBReader
