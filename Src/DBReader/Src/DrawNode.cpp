// TDrawNode: the packed block that keeps a node fixed in size.
#include <DBReader/DrawNode.h>

#include "NodeVarInts.h"

#include <Platform/Utils/System.h>

namespace DBReader {

namespace {

// The packed block after the admin reference.
const uint8* AfterAdmin(const TDrawNode& node)
{
    // Bit 0 of the flags marks the two-byte admin reference; without it the reference takes four
    // bytes.
    return node.m_pPacked + ((node.m_uiPackFlags & 1) ? 2 : 4);
}

// The packed block after the name offsets.
const uint8* AfterOffsets(const TDrawNode& node)
{
    const uint8* p = AfterAdmin(node);
    // The offsets vary in length, so each one has to be read to find where the next field starts.
    for (uint32 i = 0; i < node.GetOffsetCount(); ++i)
        nodevar::ReadOwn(p);
    return p;
}

} // namespace

// Works in two passes: it sums the encoded lengths, allocates that many bytes, then writes the
// fields in the same order. The getters walk the block in this order too, so a change to the
// layout must be made in the sizing, the writing and the readers together.
bool TDrawNode::Init(const pz::Vec2<int>& pos, uint16 attribute, uint16 modifier, uint8 offsetCount,
                     const int32* pOffsets, int32 adminRef, uint16 poiValue, uint16 chainId, uint32 wikiOffset,
                     uint32 contourOffset, uint32 contourTile, uint32 importance, const pz::Vec2<int>& pos2,
                     const TReaderCustomization& custom, uint16 extraInfoCount, const TNodeExtraInfo& extraInfo)
{
    // Reset before the first early return: after a failed Init the getters find no block and give
    // their defaults.
    m_uiPackFlags = 0;
    m_pPacked = nullptr;
    if (!custom.allocator)
        return false;
    m_Pos = pos;
    m_uiAttribute = attribute;
    m_uiModifier = modifier;
    m_uiPoiValue = poiValue;
    m_uiChainID = chainId;
    m_uiImportance = importance;
    m_Pos2 = pos2;
    // When the caller passes the node's own list, clear() would empty the source before it is
    // copied.
    if (&extraInfo != &m_ExtraInfo) {
        m_ExtraInfo.clear();
        m_ExtraInfo.reserve(extraInfo.size());
        if (m_ExtraInfo.capacity() < extraInfo.size())
            return false;
        for (const auto& pair : extraInfo)
            m_ExtraInfo.push_back(pair);
    }

    // At most three offsets are kept; a count of 5, for example, is stored as 3.
    const uint32 count = offsetCount > 2 ? 3 : offsetCount;
    if (count > 0)
        PZ_ASSERT(pOffsets[ 0 ] >= 0);
    // The unsigned comparison sends negative references to the four-byte form: -1 becomes
    // 0xFFFFFFFF and reads back as that.
    const bool narrow = uint32(adminRef) <= 0xFFFF;
    const uint16 flags = uint16((narrow ? 1u : 0u) | (count << 12));

    uint32 values[3] = {};
    // Later offsets are stored as signed differences from the first, not from their neighbour:
    // 100, 90, 130 become 100, -10, 30. The subtraction is unsigned so that it wraps instead of
    // overflowing.
    for (uint32 i = 0; i < count; ++i)
        values[i] = i == 0 ? uint32(pOffsets[0]) : nodevar::Zigzag(int32(uint32(pOffsets[i]) - uint32(pOffsets[0])));
    // 0xFFFFFFFF, which stands for no offset, wraps to 0 here, and the getters subtract the one
    // again. A contour of 0 also means that no tile is stored after it.
    const uint32 wiki = wikiOffset + 1, contour = contourOffset + 1;
    // The block's count is the number of pairs that follow it, even when the caller's count is larger.
    const uint32 pairs = extraInfoCount < m_ExtraInfo.size() ? extraInfoCount : uint32(m_ExtraInfo.size());
    m_uiExtraInfoCount = uint16(pairs);

    uint32 size = narrow ? 2 : 4;
    for (uint32 i = 0; i < count; ++i)
        size += nodevar::Length(values[i]);
    size += nodevar::Length(wiki) + nodevar::Length(contour) + (contour ? nodevar::Length(contourTile) : 0);
    size += nodevar::Length(pairs);
    for (uint32 i = 0; i < pairs; ++i)
        size += nodevar::Length(m_ExtraInfo[i].first) + nodevar::Length(m_ExtraInfo[i].second);

    uint8* block = static_cast<uint8*>(custom.allocator->Alloc(size));
    if (!block)
        return false;
    uint8* p = block;
    const uint32 admin = uint32(adminRef);
    *p++ = uint8(admin);
    *p++ = uint8(admin >> 8);
    if (!narrow) {
        *p++ = uint8(admin >> 16);
        *p++ = uint8(admin >> 24);
    }
    for (uint32 i = 0; i < count; ++i)
        p = nodevar::Write(p, values[i]);
    p = nodevar::Write(p, wiki);
    p = nodevar::Write(p, contour);
    if (contour)
        p = nodevar::Write(p, contourTile);
    p = nodevar::Write(p, pairs);
    for (uint32 i = 0; i < pairs; ++i) {
        p = nodevar::Write(p, m_ExtraInfo[i].first);
        p = nodevar::Write(p, m_ExtraInfo[i].second);
    }
    // Pointer and flags are set together once the block is complete, as the readers need the flags
    // to interpret its bytes.
    m_pPacked = block;
    m_uiPackFlags = flags;
    return true;
}

uint32 TDrawNode::GetOffset(uint32 index) const
{
    if (!m_pPacked || index > 2 || index >= GetOffsetCount())
        return 0;
    const uint8* p = AfterAdmin(*this);
    const uint32 first = nodevar::ReadOwn(p);
    if (index == 0)
        return first;
    // The second difference is skipped, not added: with 100, -10, 30 in the block, index 2 gives
    // 100 + 30 = 130.
    if (index == 2)
        nodevar::ReadOwn(p);
    return first + uint32(nodevar::Unzigzag(nodevar::ReadOwn(p)));
}

uint32 TDrawNode::GetAdminOffset() const
{
    const uint8* p = m_pPacked;
    if (!p)
        return 0xFFFFFFFF;
    if (m_uiPackFlags & 1)
        return uint32(p[0]) | uint32(p[1]) << 8;
    return uint32(p[0]) | uint32(p[1]) << 8 | uint32(p[2]) << 16 | uint32(p[3]) << 24;
}

uint32 TDrawNode::GetWikiOffset() const
{
    if (!m_pPacked)
        return 0xFFFFFFFF;
    const uint8* p = AfterOffsets(*this);
    return nodevar::ReadOwn(p) - 1;
}

void TDrawNode::GetContourInfo(uint32& contourOffset, uint32& contourTile) const
{
    contourOffset = 0xFFFFFFFF;
    contourTile = 0;
    if (!m_pPacked)
        return;
    const uint8* p = AfterOffsets(*this);
    // Steps over the wiki value, which comes before the contour.
    nodevar::ReadOwn(p);
    const uint32 contour = nodevar::ReadOwn(p);
    contourOffset = contour - 1;
    // The tile is in the block only for a nonzero contour; reading it otherwise would take the
    // pair count instead.
    if (contour)
        contourTile = nodevar::ReadOwn(p);
}

} // namespace DBReader
