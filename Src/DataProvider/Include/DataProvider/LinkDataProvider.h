#pragma once
// The provider of the map database's road links (source 1, parameters 1, 5, 6 and 9). Its tile
// is filled on a worker by the map database reader, which hands the links over one by one
// through the tile's ILinksProvider side and takes every piece of their storage from the tile's
// arena through its IAllocator side. The tile keeps one item per link in record order, the
// z-level runs of the links and the positions of the links of each type; names are decoded on
// first request and kept.
//
//   m_allocator (arena)  <- link array, vertices, name texts and lists, z-level runs
//   m_linksByType (heap) :  type -> ascending positions in m_links
#include <DBReader/DBReaderTypes.h>
#include <DBReader/DrawLink.h>
#include <DBReader/LinksProvider.h>
#include <DataProvider/PolylineDataProvider.h>
#include <Platform/Alloc/BlockAlloc.h>
#include <Platform/Math/Envelope.h>
#include <Platform/Math/Vectors/Vector2.h>
#include <Platform/STL/stl_allocator_block.h>
#include <Platform/STL/stl_bind.h>
#include <Platform/STL/stl_map.h>
#include <Platform/STL/stl_vector.h>
#include <Platform/Strings/DString.h>

#include <atomic>

class CWGS84Utils;

namespace dp {

class CDataProviderController;

class CLinkDataProvider : public CPolylineDataProvider {
public:
    class CLinkTile : public CPolylineTile, public DBReader::IAllocator, public DBReader::ILinksProvider {
    public:
        // Storage from the tile's arena: nothing is given back before the tile goes.
        using TArena = pz::allocator<pz::_ptr_provider_block_p>;

        class CLinkData : public CPolyline {
        public:
            struct TName {
                TName(int32 type, wchar* text, uint32 capacity) : m_type(type), m_text(text, capacity) {}
                // The view moves over the same characters.
                TName(TName&& other) noexcept : m_type(other.m_type), m_text(other.m_text.GetPtr(), other.m_text.GetCapacity()) {}
                TName& operator=(TName&&) = delete;

                // The digit that prefixed the name in the map data; 0 without one.
                int32 m_type;
                // Over characters in the tile's arena; capacity the length plus one.
                pz::StringWS m_text;
            };
            using TNames = pz::vector<TName, TArena>;

            explicit CLinkData(CLinkTile* tile);
            // Only for the array's relocation while the reader has not started on the tile.
            CLinkData(CLinkData&& other) noexcept;
            CLinkData& operator=(CLinkData&&) = delete;
            ~CLinkData() override = default;

            // A master stands for its whole chain.
            uint32 GetVerticesCount() const override;
            // A master whose chain starts before its own vertices answers the chain's start.
            const pz::Vec2<int>* GetVertices() const override;

            uint8 GetType() const { return m_drawLink.m_ucType; }
            uint8 GetCountryId() const { return m_drawLink.m_ucCountryId; }
            uint8 GetLanesCount() const { return m_drawLink.m_ucLanesCount; }
            const pz::Envelope<int>& GetEnvelope() const { return m_drawLink.m_rcEnvelope; }
            bool IsMaster() const { return Flag(DBReader::eDrawLinkMaster); }
            bool IsTollway() const { return Flag(DBReader::eDrawLinkTollway); }
            bool IsTunnel() const { return Flag(DBReader::eDrawLinkTunnel); }
            bool IsBridge() const { return Flag(DBReader::eDrawLinkBridge); }
            bool IsOneWayFromTo() const { return Flag(DBReader::eDrawLinkOneWayFromTo); }
            bool IsOneWayToFrom() const { return Flag(DBReader::eDrawLinkOneWayToFrom); }
            bool IsConstruction() const { return Flag(DBReader::eDrawLinkUnderConstruction); }
            bool IsRoundAbout() const { return Flag(DBReader::eDrawLinkRoundabout); }
            bool HasName() const { return m_drawLink.m_uiNameOffset != 0xFFFFFFFFu; }
            bool HasCode() const { return Flag(DBReader::eDrawLinkRoadCode); }
            DBReader::TDrawLink& GetDrawLink() { return m_drawLink; }
            const DBReader::TDrawLink& GetDrawLink() const { return m_drawLink; }
            pz::BlockAllocMgr::PAllocator& GetAllocator();
            // The names, decoded from the tile's string tile on the first call that finds any and
            // kept; any thread (the decode and its read of the reader's buffer are one critical
            // section under the reader's strings lock).
            const TNames& GetNames() const;

            DBReader::TDrawLink m_drawLink;
            CLinkTile* m_tile;
            mutable TNames m_names;

        private:
            bool Flag(uint32 bit) const { return (m_drawLink.m_uiFlags & bit) != 0; }
            // Set once m_names holds the decoded names: later calls read them without the lock.
            mutable std::atomic<bool> m_bNamesRead{false};
        };

        explicit CLinkTile(TTileId id);
        // The links first (their name lists), then the arena with all item memory at once.
        ~CLinkTile() override;

        // The links of the type whose vertices' box meets the envelope, one passing the centre
        // closer than the envelope's width.
        bool IsLayerSelected(pz::Envelope<int> envelope, uint32 type) override;
        uint32 GetItemsCount(uint32) const override { return uint32(m_links.size()); }
        // No range check: callers stay below GetItemsCount.
        CPolyline* GetItemAt(uint32 index, uint32) override { return &m_links[index]; }

        const pz::vector<CLinkData, TArena>& GetLinks() const { return m_links; }
        // Per run: length << 4 | z-level (low 4 bits), in link order.
        const pz::vector<uint32, TArena>& GetZLevels() const { return m_zLevels; }
        uint32 GetStringTileId() const { return m_stringTileId; }
        void SetStringTileId(uint32 id) { m_stringTileId = id; }
        pz::BlockAllocMgr::PAllocator& GetAllocator() { return m_allocator; }
        // Null when the tile holds no link of the type.
        const pz::vector<uint32>* GetPositionsVectorOfLinksWithId(int type) const;
        // The link whose record starts at offset; null when none does.
        const DBReader::TDrawLink* FindLink(uint32 offset) const;

        // The reader's side. Null when the arena is exhausted.
        void* Alloc(uint32 size) override { return m_allocator.Malloc(size); }
        // Room for count links: max(count, old + min(old, 1000)); false (links unchanged) when
        // the arena cannot give it.
        bool Resize(unsigned int count) override;
        // Not supported here: asserted, null.
        DBReader::TDrawLink* GetLink(unsigned int index) override;
        DBReader::TDrawLink* GetStartLink() override;
        // A new link at the end; null when the room of the last Resize is used up.
        DBReader::TDrawLink* GetNextLink() override;
        void AddZLevel(unsigned char zLevel, unsigned int count) override;
        void ResetZ() override;
        // Files the newest link's position under its type.
        void Finished(DBReader::TDrawLink* link) override;

    private:
        // First: it outlives every member that holds its memory.
        pz::BlockAllocMgr::PAllocator m_allocator;
        pz::vector<CLinkData, TArena> m_links;
        pz::vector<uint32, TArena> m_zLevels;
        uint32 m_stringTileId = 0;
        pz::map<int, pz::vector<uint32>> m_linksByType;
    };

    // An empty link tile for the id.
    TTilePtr CreateTile(TTileId id) override;
    // Fills the tile from its record: the detailed links of a level-12 record without an
    // upper-links section, else the upper links. A record that fails halfway keeps the links
    // delivered before.
    void Process(TTilePtr tile, const pz::BinMem& data) const override;
};

// The information tool's walk over the loaded link tiles: for each link of the first link
// provider (source 1, parameter 1) in a tile meeting envelope (and named, with namedOnly) whose
// envelope meets it, the nearest point to reference (in the plane of wgs) of its projected
// segments goes to nearest and its square distance to squareDistance (0xFFFFFFFF and (0, 0)
// when no segment counts), then callback hears of the link. Runs outside the registry's lock.
void GetNearestLinkForInfoTool(const CDataProviderController& controller, const CWGS84Utils& wgs, bool namedOnly,
                               const pz::Envelope<int>& envelope, const pz::Vec2<int>& reference,
                               pz::Vec2<int>& nearest, uint32& squareDistance,
                               const pz::function<void, const CLinkDataProvider::CLinkTile::CLinkData&>& callback);

} // namespace dp
