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

    // Settling's shortcut steps. This form takes no link for a shortcut (no reverse check, no
    // verification) and leads no link into one.
    bool IsShortcut(const SEdgeDirID&) const { return false; }
    bool EntersShortcut(const DBReader::TLinkRoutingData&, bool /*enteredAtFirst*/, SEdgeDirID& /*shortcut*/,
                        uint8& /*level*/) const
    {
        return false;
    }

    // Reader, scratch record and component buffer.
    CUFUtils m_utils;
    uint32 m_ufLevel = kNoLevel;
    // The directed components of the last expansion.
    pz::vector<SEdgeDirID> m_result;
};
