/*
 * Expands a shortcut link into the directed links it stands for, and finds which shortcut, if any,
 * a link leads onto when entered from a given end. SetInfo binds the map tools and has to come
 * first; it also drops lookups remembered from an earlier search. Both jobs work through m_utils,
 * whose component list and link record are shared scratch that later reads overwrite. Shortcut
 * lookups are remembered in an open-addressed table, so a repeated question needs no map read.
 */
#include <Routing/Dijkstra/RoutingUFUtil.h>

#include <DBReader/MapDBReader.h>
#include <DBReader/Storage/Header/MapBaseValues.h>
#include <DBTools/DBTools.h>

bool CRoutingUFUtil::SetInfo(CDBTools* tools)
{
    // A refused buffer is logged there; the object stays usable and answers no expansion.
    m_utils.SetInfo(tools);
    DBReader::CDBReader* reader = tools ? tools->GetReader() : nullptr;
    const DBReader::CMapBaseValues* values = reader ? reader->MapBaseValues() : nullptr;
    m_ufLevel = values ? uint32(int(values->MAP_DETAILED_LEVEL) - int(values->UF_LEVEL_SHIFT)) : kNoLevel;
    // Another search, perhaps on another map: nothing it read holds any more.
    if (m_entryCount != 0)
        m_entries.assign(m_entries.size(), TShortcutEntry());
    m_entryCount = 0;
    return true;
}

namespace {

constexpr uint32 kFirstEntrySlots = 1024;

uint64 EntryHash(uint64 key)
{
    // Multiplication carries bits only upwards, while the slot mask keeps the low ones; the shifts
    // bring the tile half of the key down to where it counts.
    key ^= key >> 29;
    key *= 0xBF58476D1CE4E5B9ull;
    return key ^ (key >> 32);
}

} // namespace

CRoutingUFUtil::TShortcutEntry* CRoutingUFUtil::EntrySlot(uint64 key)
{
    // Linear probing in a power-of-two table at most half full.
    if (m_entries.empty())
        m_entries.assign(kFirstEntrySlots, TShortcutEntry());
    const size_t mask = m_entries.size() - 1;
    // The loop ends because growth in GetShortcutEntry keeps empty slots, marked by an all-ones
    // key. The returned pointer holds only until the table is next reassigned.
    for (size_t i = size_t(EntryHash(key)) & mask;; i = (i + 1) & mask)
        if (m_entries[i].key == key || m_entries[i].key == ~uint64(0))
            return &m_entries[i];
}

bool CRoutingUFUtil::VerifyUFLinkComponents(const DBReader::TLinkRoutingData& shortcut)
{
    const uint32 count = m_utils.ReadUFComponents(shortcut);
    if (count == 0xFFFFFFFFu || count == 0)
        return false;
    DBReader::CDBReader* reader = m_utils.m_tools->GetReader();
    // The upper 32 bits of a component id are its tile; one uncached tile is enough to refuse the
    // shortcut.
    for (uint32 i = 0; i < count; ++i)
        if (!reader->IsTileCached(uint32(uint64(m_utils.m_components[i]) >> 32)))
            return false;
    return true;
}

// Returns the links in travel order, or null if any step fails. The vector is the member m_result,
// so the next call overwrites it.
const pz::vector<SEdgeDirID>* CRoutingUFUtil::DecomposeUFLink(const SEdgeDirID& prev, const SEdgeDirID& shortcut)
{
    CDBTools* tools = m_utils.m_tools;
    if (!tools || !m_utils.m_components)
        return nullptr;
    DBReader::TLinkRoutingData& record = m_utils.m_ufLinkData;
    if (!tools->ReadLinkRouteData(&record, int64(shortcut.GetLinkId())) || !DBReader::HasRoutingData(record))
        return nullptr;
    // The list must be read before the loop below, which reuses this same record for each
    // component.
    const uint32 count = m_utils.ReadUFComponents(record);
    if (count == 0xFFFFFFFFu || count == 0)
        return nullptr;
    // The list runs from the shortcut's first node to its second.
    int64* components = m_utils.m_components;
    if (!shortcut.IsFirstToSecond())
        for (uint32 i = 0, j = count - 1; i < j; ++i, --j) {
            const int64 t = components[i];
            components[i] = components[j];
            components[j] = t;
        }

    m_result.clear();
    m_result.reserve(count);
    // A failed reserve shows only as too little capacity.
    if (m_result.capacity() < count)
        return nullptr;
    uint64 prevId = prev.GetLinkId();
    for (uint32 i = 0; i < count; ++i) {
        if (!DecomposeUFLink_HandleComponent(prevId, i))
            return nullptr;
        prevId = uint64(components[i]);
    }
    return &m_result;
}

bool CRoutingUFUtil::DecomposeUFLink_HandleComponent(uint64& prev, unsigned index)
{
    const uint64 id = uint64(m_utils.m_components[index]);
    DBReader::TLinkRoutingData& record = m_utils.m_ufLinkData;
    if (!m_utils.m_tools->ReadLinkRouteData(&record, int64(id)) || !DBReader::HasRoutingData(record))
        return false;
    // With no previous link (id 0) there is nothing to orient by, so the component counts as
    // entered at its first node.
    uint32 dir = SEdgeDirID::kDirBit;
    if (prev != 0) {
        // Found among the first node's connections: entered at the first node.
        const int at = CUFUtils::FindConnection(record, prev);
        if (at < 0)
            return false;
        // Start connections come first in the array: with two of them, index 1 means entry at the
        // first node and index 2 at the second.
        dir = at < int(record.nbConnStartCount) ? SEdgeDirID::kDirBit : 0;
    }
    SEdgeDirID out;
    out.m_tileId = uint32(id >> 32);
    out.m_linkDir = (uint32(id) & ~SEdgeDirID::kDirBit) | dir;
    m_result.push_back(out);
    return m_result.size() == index + 1u;
}

bool CRoutingUFUtil::GetShortcutEntry(DBReader::TLinkRoutingData& link, bool enteredAtFirst, SEdgeDirID& shortcut,
                                      uint8& level)
{
    CDBTools* tools = m_utils.m_tools;
    if (!tools || link.unUFLinkRef == 0xFFFFFFFFu)
        return false;
    // The direction bit gives each end of the link its own entry.
    const uint64 key = link.ullLinkId | (enteredAtFirst ? SEdgeDirID::kDirBit : 0u);
    if (const TShortcutEntry* known = EntrySlot(key); known->key == key) {
        shortcut = known->shortcut;
        level = known->level;
        return known->leads;
    }
    // A unified link's own shortcut lies in its tile; a detailed link's in the unified tile over it.
    const uint32 tile = uint32(link.ullLinkId >> 32);
    int64 ufId = int64(link.unUFLinkRef);
    // For tile 7 and reference 12 the id becomes 0x70000000C.
    if (link.nbRoadClass > 4)
        ufId = int64(uint64(tile) << 32 | link.unUFLinkRef);
    else if (!tools->ComputeUnifiedTileIdFromDetId(tile, ufId))
        return false;
    uint64_t id = uint64_t(ufId);
    bool isFirst = false, connected = false;
    // A failure here is not remembered, so the next call tries again; a link found to have no
    // connection is.
    if (!m_utils.GetLinkUFRelationship(link, enteredAtFirst, id, isFirst, connected))
        return false;
    if (connected) {
        shortcut.m_tileId = uint32(id >> 32);
        shortcut.m_linkDir = (uint32(id) & ~SEdgeDirID::kDirBit) | (isFirst ? SEdgeDirID::kDirBit : 0u);
        level = m_utils.m_ufLinkData.nbRoadClass;
    }
    // With 1024 slots, 512 entries fit; the next one doubles the table first, and every entry is
    // placed anew because the mask changed.
    if (2 * (m_entryCount + 1) > m_entries.size()) {
        pz::vector<TShortcutEntry> old;
        old.swap(m_entries);
        m_entries.assign(old.size() * 2, TShortcutEntry());
        for (const TShortcutEntry& e : old)
            if (e.key != ~uint64(0))
                *EntrySlot(e.key) = e;
    }
    // Looked up again, since growth may have moved the slot found earlier.
    TShortcutEntry* slot = EntrySlot(key);
    slot->key = key;
    slot->leads = connected;
    if (connected) {
        slot->shortcut = shortcut;
        slot->level = level;
    }
    ++m_entryCount;
    return connected;
}
