#pragma once
// The provider of the map database's areas (source 1, parameters 2 and 7): polygons and, for
// linear area features, polylines. Its tile is filled on a worker by the map database reader,
// which hands the areas over one by one through the tile's IAreasProvider side and takes their
// arrays from the tile's arena through its IAllocator side. The tile keeps one item per area in
// reader order and the positions of the areas of each draw type; an area reads its name on first
// request and keeps it.
//
//   m_allocator (arena)   <- area array, border vertices, triangle indexes, name characters
//   m_areasByDrawType     :  draw type -> ascending positions in m_areas (heap)
#include <DBReader/AreasProvider.h>
#include <DBReader/DBReaderTypes.h>
#include <DBReader/DrawArea.h>
#include <DataProvider/PolygonDataProvider.h>
#include <Platform/Alloc/BlockAlloc.h>
#include <Platform/STL/stl_allocator_block.h>
#include <Platform/STL/stl_map.h>
#include <Platform/STL/stl_vector.h>
#include <Platform/Strings/DString.h>

#include <atomic>

namespace dp {

class CAreaDataProvider : public CPolygonDataProvider {
public:
    class CAreaTile : public CPolygonDataProvider::CPolygonTile, public DBReader::IAllocator, public DBReader::IAreasProvider {
    public:
        // Storage from the tile's arena: nothing is given back before the tile goes.
        using TArena = pz::allocator<pz::_ptr_provider_block_p>;

        class CAreaData : public CPolygonDataProvider::CPolygonTile::CPolygon {
        public:
            // An area as GetNextArea makes it: every field 0 but the name id and the string tile
            // (0xFFFFFFFF), no name yet.
            CAreaData(CAreaTile* tile, bool polyline);
            // The array's relocation: the name views the same arena characters.
            CAreaData(const CAreaData& other);
            CAreaData& operator=(const CAreaData&) = delete;
            ~CAreaData() override = default;

            uint32 GetVerticesCount() const override { return m_area.m_uiNumPoints; }
            const pz::Vec2<int>* GetVertices() const override { return m_area.m_pPoints; }
            const pz::Vec2<int>* GetBorVertices() const { return m_area.m_pPoints; }
            uint32 GetIndexesCount() const override { return m_area.m_uiNumIndices; }
            const uint16* GetIndexes() const override { return m_area.m_pIndices; }

            bool IsPolyline() const { return (m_areaFlags & 1u) != 0; }
            uint16 GetDrawType() const { return m_area.m_uiType; }
            const pz::Envelope<int>& GetEnvelope() const { return m_area.m_Envelope; }
            bool HasName() const { return (m_area.m_uiFlags & 1u) != 0; }
            // The name in the map language, read on first request and kept, any thread; empty
            // (asserted, nothing read) for an area without a name, or when it cannot be read.
            const pz::StringWS& GetName();

            DBReader::TDrawArea m_area;
            CAreaTile* m_tile;
            pz::StringWS m_name;
            uint8 m_areaFlags;

        private:
            // Set once m_name holds the name: later calls read it without the lock.
            std::atomic<bool> m_nameKept{false};
        };

        explicit CAreaTile(TTileId id);
        // The areas first, then the arena with all item memory at once.
        ~CAreaTile() override;

        // Hit test over the areas of one draw type: a polyline within the envelope's width of its
        // centre, or a polygon holding the centre.
        bool IsLayerSelected(pz::Envelope<int> envelope, uint32 drawType) override;
        uint32 GetItemsCount(uint32) const override { return uint32(m_areas.size()); }
        // No range check.
        CPolyline* GetItemAt(uint32 index, uint32) override { return &m_areas[index]; }

        const pz::vector<CAreaData, TArena>& GetAreas() const { return m_areas; }
        // No range check.
        CAreaData& GetAreaAt(int i) { return m_areas[i]; }
        // Null when the tile holds no area of the draw type.
        const pz::vector<uint32>* GetPositionsVectorOfAreasWithId(int drawType) const;
        pz::BlockAllocMgr::PAllocator& GetAllocator() { return m_allocator; }

        // The reader's side. Null when the arena is exhausted.
        void* Alloc(uint32 size) override { return m_allocator.Malloc(size); }
        // Room for count areas: max(count, old + min(old, 1000)); false (areas unchanged) when
        // the arena cannot give it.
        bool Resize(uint32 count) override;
        // Not supported here: asserted, null.
        DBReader::TDrawArea* GetArea(uint32 index, bool polyline) override;
        DBReader::TDrawArea* GetStartArea(bool polyline) override;
        // A new area at the end; null when the room of the last Resize is used up.
        DBReader::TDrawArea* GetNextArea(bool polyline) override;
        // Files the newest area's position under its draw type.
        void Finished(DBReader::TDrawArea* area) override;

    private:
        // First: it outlives every member that holds its memory.
        pz::BlockAllocMgr::PAllocator m_allocator;
        pz::vector<CAreaData, TArena> m_areas;
        pz::map<int, pz::vector<uint32>> m_areasByDrawType;
    };

    // An empty area tile for the id.
    TTilePtr CreateTile(TTileId id) override;
    // Fills the tile from its areas section; a section that fails halfway keeps the areas
    // delivered before.
    void Process(TTilePtr tile, const pz::BinMem& data) const override;
};

} // namespace dp
