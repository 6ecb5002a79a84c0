#pragma once
// The provider of raster tiles (source 2 with parameters 33 to 37, sources 3, 4 and 5): each tile
// is an image decoded from the bytes of the provider's online cache, with the texture coordinates
// of the part of the image that covers the tile. The raster layers read its tiles.
//
// Process writes only the tile it is given; the two format fields are read-only after Init.
#include <DataProvider/DataProvider.h>
#include <Platform/Graphics/Offscreen.h>
#include <Platform/Math/Envelope.h>

namespace dp {

class COffscreenDataProvider : public CDataProvider {
public:
    class COffscreenTile : public ITile {
    public:
        explicit COffscreenTile(TTileId id) : ITile(id) {}
        const pz::Offscreen& GetOffscreen() const { return m_offscreen; }
        const pz::Envelope<float>& GetTexCoords() const { return m_texCoords; }

        // Empty until processed.
        pz::Offscreen m_offscreen;
        // The tile's area within m_offscreen; the whole image until a load cuts it.
        pz::Envelope<float> m_texCoords{0.f, 0.f, 1.f, 1.f, false};
    };

    COffscreenDataProvider() = default;

    // The base's Init, then the decoding depth and colour type of the pair from the controller:
    // internal format 1, 2, 3 give 16, 24, 32 bits; any other leaves depth 0 and asserts.
    void Init(TSourceId source, TParamId param) override;
    // Decodes the bytes into the tile's image; bytes that are no image leave it empty.
    void Process(TTilePtr tile, const pz::BinMem& data) const override;
    TTilePtr CreateTile(TTileId id) override;
    uint32 GetFullDataCoverageMinLevel() const override { return 11; }

    int32 GetColorDepth() const { return m_colorDepth; }
    int32 GetColorType() const { return m_colorType; }

protected:
    // Decodes the bytes of data from offset from on into image in the provider's depth; the
    // loader reads a stream from its start, so it gets a view of those bytes only.
    bool LoadImage(const pz::BinMem& data, long from, pz::Offscreen& image, int32 colorType) const;

    int32 m_colorDepth = 0;
    int32 m_colorType = 0;
};

} // namespace dp
