#pragma once
// The provider of the map database's building outlines (source 1, parameter 4) for the 3D
// building layer. Its tile is filled on a worker by the map database reader, which decodes the
// buildings into records the tile supplies (IBuildingsProvider) and takes their arrays from the
// tile's arena (IAllocator); then each building's roof triangles are replaced by one triangle
// strip over its wall vertices that draws the walls, but those the map marks as hidden, and the
// roof.
//
//   wall vertex numbers: outline vertex k is 2k (foot) and 2k + 1 (top); the roof uses the odd ones
#include <DBReader/BuildingsProvider.h>
#include <DBReader/DBReaderTypes.h>
#include <DBReader/DrawBuilding.h>
#include <DataProvider/DataProvider.h>
#include <DataProvider/Tile.h>
#include <Platform/Alloc/BlockAlloc.h>
#include <Platform/STL/stl_allocator_block.h>
#include <Platform/STL/stl_vector.h>

namespace dp {

class CBuildingDataProvider : public CDataProvider {
public:
    using CDataProvider::CDataProvider;

    class CBuildingTile : public ITile, public DBReader::IAllocator, public DBReader::IBuildingsProvider {
    public:
        // Storage from the tile's arena: nothing is given back before the tile goes.
        using TArena = pz::allocator<pz::_ptr_provider_block_p>;

        class CBuildingData : public DBReader::TOutlineDrawBuilding {
        public:
            // The count field's top bit is a mark, not part of the count.
            static constexpr uint16 kVerticesCountMask = 0x7FFF;

            const pz::Envelope<int>& GetBoundingBox() const { return m_rcBoundingBox; }
            uint32 GetAltitude() const { return m_uiAltitude; }
            uint16 GetVerticesCount() const { return m_unVerticesCount; }
            // Relative to the bounding box's (left, top) corner.
            const pz::Vec2<int>* GetVertices() const { return m_pVertices; }
            uint16 GetIndicesCount() const { return m_unIndicesCount; }
            // The roof triangles from the reader; the triangle strip once ComputeIndices succeeded.
            const uint16* GetIndices() const { return m_pIndices; }
            uint16 GetEdgeSkipsCount() const { return m_unEdgeSkipsCount; }
            const uint16* GetEdgeSkips() const { return m_pEdgeSkips; }
            // Every building has the same height.
            uint32 GetHeight() const { return 3; }

            // Replaces the indices by the strip of walls and roof, its storage from allocator.
            // False, the reader's triangles kept, when allocator refuses or the strip would not
            // fit the 16-bit index count.
            bool ComputeIndices(DBReader::IAllocator& allocator);
        };

        explicit CBuildingTile(TTileId id);
        // The buildings first, then the arena with all their arrays at once.
        ~CBuildingTile() override;

        const pz::vector<CBuildingData, TArena>& GetBuildings() const { return m_buildings; }
        pz::vector<CBuildingData, TArena>& GetBuildings() { return m_buildings; }
        // Selected when the envelope's centre lies in a building's box (right and bottom edges
        // outside) and inside its outline; the value is not used.
        bool IsLayerSelected(pz::Envelope<int> envelope, uint32 value) override;
        bool AreBuildingsTileClipped() const override { return m_tileClipped; }

        // The reader's side. Null when the arena is exhausted.
        void* Alloc(uint32 size) override { return m_allocator.Malloc(size); }
        // Room for count buildings: max(count, old + min(old, 1000)); false (buildings
        // unchanged) when the arena cannot give it.
        bool Resize(uint32 count) override;
        // A new building at the end with a zero box; null when the room of the last Resize is
        // used up.
        DBReader::TOutlineDrawBuilding* NewOutlineBuilding() override;
        void SetTileClipFlag(const bool& clipped) override { m_tileClipped = clipped; }

    private:
        // First: it outlives every member that holds its memory.
        pz::BlockAllocMgr::PAllocator m_allocator;
        pz::vector<CBuildingData, TArena> m_buildings;
        bool m_tileClipped = false;
    };

    // An empty building tile for the id.
    TTilePtr CreateTile(TTileId id) override;
    // Fills the tile from its buildings section and builds the strips; a section that fails
    // halfway keeps the buildings delivered before.
    void Process(TTilePtr tile, const pz::BinMem& data) const override;
};

} // namespace dp
