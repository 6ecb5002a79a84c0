#pragma once
// Stand-in for the offline search engine core until it lands here: what the node details need of
// it, the detailed-node read, whose decoded items take their storage from the engine's own arena.
// Its owner replaces the bodies in this file.
#include <DBReader/DBReaderTypes.h>
#include <DBReader/MapDBReader.h>
#include <DBReader/NodesProvider.h>
#include <Engine/SDK/NodeDetailsReader.h>
#include <Platform/Alloc/BlockAlloc.h>
#include <Platform/Alloc/MemMgr.h>
#include <Platform/Types.h>

class CSSearchEngine : public pzAlloc {
public:
    explicit CSSearchEngine(DBReader::TDBAccessSlot slot = DBReader::eDBAccessSearch) : m_Slot(slot) {}

    // Every node of the tile's nodes section into provider, read on the engine's slot; the nodes'
    // packed data stays in the engine's arena until the engine goes. False when the read fails.
    bool ExecuteDetailedNodeRead(DBReader::CDBReader& reader, const DBReader::TTileData& tile, const uint8* nodes,
                                 DBReader::INodesProvider& provider)
    {
        CNodeDetailsAllocator alloc(m_Arena);
        const DBReader::TReaderCustomization custom{m_Slot, &alloc, nullptr};
        return reader.LoadTileNodes(tile, nodes, custom, provider);
    }
    const pz::BlockAllocMgr::PAllocator& GetArena() const { return m_Arena; }

private:
    pz::BlockAllocMgr::PAllocator m_Arena{true};
    DBReader::TDBAccessSlot m_Slot;
};
