#pragma once
// Shortcut ("unified") links on the search's side: the tile level at which they lie, the check
// that a shortcut's components are loaded, and the expansion of one directed shortcut into its
// directed components, oriented link by link through the map's connection lists.
#include <DBTools/UFUtils.h>
#include <Platform/Alloc/MemMgr.h>
#include <Platform/STL/stl_vector.h>
#include <Platform/Types.h>
#include <Routing/Dijkstra/RutSearchRecords.h>

class CDBTools;

class CRoutingUFUtil : public pzAlloc {
public:
    // No map bound.
    static constexpr uint32 kNoLevel = 0xFFFFFFFFu;

    // Binds the toolbox (not owned), takes the component buffer and reads the shortcut level of
    // the toolbox's map; always true. A refused buffer is logged and leaves every expansion and
    // check failing.
    bool SetInfo(CDBTools* tools);
    // The tile level of shortcut links (detailed level less the level distance); -1 without a map.
    int GetUnifiedLevel() const { return m_ufLevel == kNoLevel ? -1 : int(m_ufLevel); }
    // true when every component tile of the decoded shortcut record is loaded; false at the
    // first that is not, and for a list that cannot be read or is empty.
    bool VerifyUFLinkComponents(const DBReader::TLinkRoutingData& shortcut);
    // The directed components of a directed shortcut in travel order, each flagged by the end at
    // which the one before it joins; prev is the link travelled before the shortcut (an id of 0:
    // none). Null when a record or the list cannot be read, the list is empty or a component
    // does not join its predecessor. The result stays valid until the next call.
    const pz::vector<SEdgeDirID>* DecomposeUFLink(const SEdgeDirID& prev, const SEdgeDirID& shortcut);
    // Orients and appends component index of m_utils.m_components, entered from the undirected
    // link prev (0: none); false when it cannot be read or does not join prev. The caller moves
    // prev on.
    bool DecomposeUFLink_HandleComponent(uint64& prev, unsigned index);

    // Whether a directed id lies at the shortcut level (never without a map).
    bool IsUnifiedLevel(const SEdgeDirID& id) const
    {
        return m_ufLevel != kNoLevel && id.GetTileLevel() == int(m_ufLevel);
    }
    // The shortcut a decoded link leads into when entered at its first node (enteredAtFirst) or
    // its second: true when the link is the shortcut's first or last component and the next
    // component joins where the link is left. shortcut then carries the direction flag of the
    // end it is entered by (its first component: set), level the shortcut record's level byte.
    bool GetShortcutEntry(DBReader::TLinkRoutingData& link, bool enteredAtFirst, SEdgeDirID& shortcut, uint8& level);

    // Reader, scratch record and component buffer.
    CUFUtils m_utils;
    // The answers GetShortcutEntry read from the map during this search, by link and entry end:
    // a major road's links are settled again and again (each turn into them is a queue entry),
    // and every time the shortcut's record and component list were read afresh. Only answers
    // the map gave are kept; a read that failed is asked again. Emptied by SetInfo.
    struct TShortcutEntry {
        uint64 key = ~uint64(0); // link id with kDirBit set when entered at its first node
        SEdgeDirID shortcut;
        uint8 level = 0;
        bool leads = false;
    };
    pz::vector<TShortcutEntry> m_entries;
    uint32 m_entryCount = 0;
    TShortcutEntry* EntrySlot(uint64 key);
    uint32 m_ufLevel = kNoLevel;
    // The directed components of the last expansion.
    pz::vector<SEdgeDirID> m_result;
};
