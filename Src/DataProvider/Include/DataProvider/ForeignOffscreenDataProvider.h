#pragma once
// The provider of external raster services (source 11) whose tiles follow another grid than the
// engine's: web mercator or the two-by-one WGS 84 grid. For each engine tile it finds the foreign
// tiles that cover it, takes their images from its cache, pastes them side by side into one image
// and sets the texture coordinates that cut the engine tile's area out of that image.
//
// Loads run on several workers at once. m_componentsSync guards only the lookup and insertion in
// m_components; each component's own lock and condition make every other load that needs the same
// foreign tile wait until the one load that fetches it has set its loaded flag. No load waits for
// a component while holding m_componentsSync.
#include <DataProvider/DataLocation.h>
#include <DataProvider/OffscreenDataProvider.h>
#include <Platform/Graphics/Offscreen.h>
#include <Platform/Math/Envelope.h>
#include <Platform/STL/shared_ptr.h>
#include <Platform/STL/stl_map.h>
#include <Platform/Threads/ThreadSync.h>
#include <Platform/Threads/WaitCondition.h>

namespace dp {

class CForeignOffscreenDataProvider : public COffscreenDataProvider {
public:
    // One foreign tile being loaded or loaded; its image stays empty when the cache had none.
    struct TComponent {
        pz::Offscreen image;
        pz::WaitCondition condition;
        int32 waiters = 0;
        bool loaded = false;
        pz::ThreadSync sync;
    };

    // How much of an engine tile the foreign grid covers: the covered height over the tile's
    // height (in degrees), and whether the covered part ends on the northern edge of the grid's
    // area, the uncovered band then lying on that side.
    struct TDataClip {
        double ratio = 1.0;
        bool atBottom = false;
    };

    // A range of foreign tile columns and rows (left and top inclusive, right and bottom
    // exclusive) at a foreign level.
    struct TGridEnvelope {
        pz::Envelope<int> range;
        uint32 level = 0;
        bool IsEmpty() const { return range.right <= range.left || range.bottom <= range.top; }
    };

    // Composed web-mercator tiles of the coarse levels are keyed by the engine id with this bit.
    static constexpr uint64 kComposedBit = 0x8000000000000000ull;
    // Below this foreign level a web-mercator source serves composed engine tiles.
    static constexpr uint32 kComposedLevels = 6;

    CForeignOffscreenDataProvider(TForeignQtree qtree, unsigned int tileSize, bool highRes);

    void GetDefaultData(pz::vector<TTileId>& ids) const override;
    // True when every foreign tile of the id is loadable; otherwise best is the nearest ancestor
    // whose tiles all are, or 0.
    bool IsTileCached(TTileId id, TTileId& best) override;
    void CheckTileDataValidity(ITile&) override {}
    // The base's clean-up, then every component goes; loads in progress keep theirs.
    void CleanupExpiredData() override;
    void Process(TTilePtr, const pz::BinMem&) const override {}
    // Composes the tile's image from its foreign tiles; the callback hears whether it got an image.
    void SyncLoadTile(TTilePtr tile, LoadFinishCallback loaded) override;

    // The foreign tiles that cover an engine envelope; the outputs (either may be null) are left
    // untouched when the grid's area misses the envelope.
    TGridEnvelope GetGridEnvelope(const pz::Envelope<int>& tileEnvelope, pz::Envelope<double>* coveredArea,
                                  TDataClip* clip) const;
    // A foreign tile's envelope in the grid's units (web-mercator metres, degrees).
    pz::Envelope<double> GetTileEnvelope(unsigned int x, unsigned int y, unsigned int level) const;
    // The key of a foreign tile in the cache and in m_components: the engine's 64-bit packing.
    static uint64 GetForeignTileId(uint32 x, uint32 y, uint32 level);

    TForeignQtree GetQtree() const { return m_qtree; }
    bool IsHighRes() const { return m_highRes; }
    uint32 GetTileSize() const { return m_tileSize; }
    const pz::Envelope<double>& GetMapRect() const { return m_mapRect; }
    // The components held now.
    size_t GetComponentsCount() const;

private:
    using TComponentPtr = pz::shared_ptr<TComponent>;

    // Fetches and decodes one foreign tile into the component, then wakes its waiters; a failed
    // decode is logged under function, the load it belongs to.
    void FetchComponent(TComponent& component, uint64 id, uint32 x, uint32 y, uint32 level, const char* function) const;
    // The coarse web-mercator case: the composed tile as it is stored; false when none is.
    bool LoadComposedTile(COffscreenTile& tile) const;
    // Makes the image width x height pixels in the provider's depth; false when it cannot be had.
    bool CreateImage(pz::Offscreen& image, int32 width, int32 height) const;

    mutable pz::ThreadSync m_componentsSync;
    pz::map<uint64, TComponentPtr> m_components;
    uint32 m_tileSize;
    pz::Envelope<double> m_mapRect;
    TForeignQtree m_qtree;
    bool m_highRes;
};

} // namespace dp
