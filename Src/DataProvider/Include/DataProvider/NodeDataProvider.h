#pragma once
// The provider of the map database's nodes (settlements, points of interest, address points,
// annotations; source 1, parameter 3). Its tile is filled on a worker by the map database reader,
// which hands the nodes over one by one through the tile's INodesProvider side and takes their
// packed blocks from the tile's arena through its IAllocator side. The tile keeps one item per
// node in record order, the positions of the nodes of each type and, for the two point-of-interest
// types, of each metacategory; each node decodes its six name forms on first request and keeps
// them.
//
//   m_allocator (arena)         <- node array, packed blocks, name slots and their characters
//   m_nodesByType (heap)        :  type -> ascending positions in m_nodes
//   m_nodesByMetacategory[0|1]  :  (type 11 | type 12) metacategory -> ascending positions
#include <DBReader/DBReaderTypes.h>
#include <DBReader/DrawNode.h>
#include <DBReader/NodesProvider.h>
#include <DataProvider/DataProvider.h>
#include <DataProvider/Tile.h>
#include <Platform/Alloc/BlockAlloc.h>
#include <Platform/Math/Vectors/Vector2.h>
#include <Platform/STL/stl_allocator_block.h>
#include <Platform/STL/stl_map.h>
#include <Platform/STL/stl_vector.h>
#include <Platform/Strings/DString.h>

#include <atomic>

namespace dp {

class CNodeDataProvider : public CDataProvider {
public:
    using CDataProvider::CDataProvider;

    class CNodeTile : public ITile, public DBReader::IAllocator, public DBReader::INodesProvider {
    public:
        // Storage from the tile's arena: nothing is given back before the tile goes.
        using TArena = pz::allocator<pz::_ptr_provider_block_p>;

        class CNodeData : public ITileObject {
        public:
            // One cached name form: a view over characters in the tile's arena (capacity the
            // length plus one), empty until the form is decoded.
            struct TNameSlot {
                TNameSlot();
                TNameSlot(const wchar* text, uint32 capacity) : m_text(text, capacity) {}
                // The view moves over the same characters.
                TNameSlot(TNameSlot&& other) noexcept;
                TNameSlot& operator=(TNameSlot&&) = delete;

                pz::StringWS m_text;
            };
            using TNames = pz::vector<TNameSlot, TArena>;
            // Slots 0-3 GetName(native, full), 4-5 GetDualName(nativeFirst).
            static constexpr uint32 kNameSlots = 6;

            // A node as GetNextNode makes it: every field 0 but the modifier (255) and the string
            // tile (0xFFFFFFFF), six empty names.
            explicit CNodeData(CNodeTile* tile);
            // The array's relocation: the record's own heap storage is duplicated, the names are
            // views over the same arena characters.
            CNodeData(const CNodeData& other);
            CNodeData& operator=(const CNodeData&) = delete;
            ~CNodeData() override = default;

            uint16 GetType() const { return m_drawNode.m_uiType; }
            uint16 GetChainID() const { return m_drawNode.m_uiChainID; }
            uint16 GetModifier() const { return m_drawNode.m_uiModifier; }
            uint16 GetAttribute() const { return m_drawNode.m_uiAttribute; }
            const pz::Vec2<int>& GetPosition() const { return m_drawNode.m_Pos; }
            // Capitals and federal states are places (types up to 7); the other marks any node.
            bool IsCapital() const { return IsPlace() && GetModifier() == 1; }
            bool IsFederalState() const { return IsPlace() && GetModifier() == 10; }
            bool IsImportantAnnotation() const { return GetModifier() == 5; }
            bool IsImportantIsland() const { return GetModifier() == 6; }
            bool IsRegionCapital() const { return GetModifier() == 7; }
            bool IsSeaAnnotation() const { return GetModifier() == 8; }

            // The name in the map's native language (native) or the map language, its first part
            // alone or all parts (full); decoded on first request and kept, any thread. An empty
            // result is a shared view that stays empty; it is not kept, the next call reads again.
            pz::StringWS& GetName(bool native, bool full);
            // The first name part in the native language and the interface language (the order
            // nativeFirst tells), joined by U+0008 when they differ; empty for a node without names.
            pz::StringWS& GetDualName(bool nativeFirst);

            DBReader::TDrawNode m_drawNode;
            CNodeTile* m_tile;
            TNames m_names;

        private:
            bool IsPlace() const { return GetType() <= 7; }
            // Stores text in slot and publishes it; the caller holds the strings lock.
            pz::StringWS& Keep(uint32 slot, const wchar* text, uint32 length);

            // Bit s set once slot s holds its decoded name: later calls read it without the lock.
            std::atomic<uint32> m_filled{0};
        };

        explicit CNodeTile(TTileId id);
        // The nodes first (their record storage), then the arena with all item memory at once.
        ~CNodeTile() override;

        const pz::vector<CNodeData, TArena>& GetNodes() const { return m_nodes; }
        // No range check: callers stay below GetNodes().size().
        CNodeData& GetNodeAt(int i) { return m_nodes[i]; }
        const CNodeData& GetNodeAt(int i) const { return m_nodes[i]; }
        // Null when the tile holds no node of the type.
        const pz::vector<uint32>* GetPositionsVectorOfNodesWithId(int type) const;
        // 0 for type 11, 1 for type 12, -1 for any other type.
        int GetMetacategoryMap(int type) const;
        // Null for a type other than 11 and 12 or a metacategory without nodes.
        const pz::vector<uint32>* GetPositionsVectorOfNodesWithMetacategory(int type, int metacategory) const;
        pz::BlockAllocMgr::PAllocator& GetAllocator() { return m_allocator; }

        // The reader's side. Null when the arena is exhausted.
        void* Alloc(uint32 size) override { return m_allocator.Malloc(size); }
        // Room for count nodes: max(count, old + min(old, 1000)); false (nodes unchanged) when
        // the arena cannot give it.
        bool Resize(uint32 count) override;
        // Not supported here: asserted, null.
        DBReader::TDrawNode* GetNode(uint32 index) override;
        DBReader::TDrawNode* GetStartNode() override;
        // A new node at the end; null when the room of the last Resize is used up or the arena
        // cannot give its name slots.
        DBReader::TDrawNode* GetNextNode() override;
        // Files the newest node's position under its type and, for points of interest, under
        // the metacategory of its category (when the SDK supplies render parameters).
        void Finished(DBReader::TDrawNode* node) override;

    private:
        // First: it outlives every member that holds its memory.
        pz::BlockAllocMgr::PAllocator m_allocator;
        pz::vector<CNodeData, TArena> m_nodes;
        pz::map<int, pz::vector<uint32>> m_nodesByType;
        pz::map<int, pz::vector<uint32>> m_nodesByMetacategory[2];
    };

    // An empty node tile for the id.
    TTilePtr CreateTile(TTileId id) override;
    // Fills the tile from its nodes section; a record that fails halfway keeps the nodes
    // delivered before.
    void Process(TTilePtr tile, const pz::BinMem& data) const override;
};

} // namespace dp
