#pragma once
// The search's view of shortcut ("unified") links: the tile level at which they lie and the
// check that a shortcut's components are loaded. This form takes every shortcut as complete.
#include <Platform/Alloc/MemMgr.h>
#include <Platform/Types.h>

class CDBTools;
struct SEdgeDirID;
namespace DBReader {
struct TLinkRoutingData;
}

class CRoutingUFUtil : public pzAlloc {
public:
    // Reads the unified level of the toolbox's map; always true.
    bool SetInfo(CDBTools* tools);
    // The tile level of shortcut links (detailed level less the level shift); -1 without a map.
    int GetUnifiedLevel() const { return m_unifiedLevel; }
    bool VerifyUFLinkComponents(const DBReader::TLinkRoutingData& record);
    // Settling's shortcut steps. This form takes no link for a shortcut (no reverse check, no
    // verification) and leads no link into one.
    bool IsShortcut(const SEdgeDirID&) const { return false; }
    bool EntersShortcut(const DBReader::TLinkRoutingData&, bool /*enteredAtFirst*/, SEdgeDirID& /*shortcut*/,
                        uint8& /*level*/) const
    {
        return false;
    }

private:
    CDBTools* m_pTools = nullptr;
    int m_unifiedLevel = -1;
};
