#pragma once
// The foreign offscreen provider as the controller makes it for source 11 over fake raster
// caches, with the grid of the parameter: 1 web mercator (high resolution), 2 WGS 2x1, 3 never
// registered (the engine's grid), 4 web mercator without high resolution; and the foreign tiles'
// images the test stores.
#include <DataProvider/DataLocation.h>
#include <DataProvider/DataProviderController.h>
#include <DataProvider/ForeignOffscreenDataProvider.h>

#include "support/DataProviderTestSupport.h"
#include "support/RasterTileTestSupport.h"

#include <string>

namespace qortest {

class ScopedForeignOffscreen {
public:
    ScopedForeignOffscreen() = default;
    // Makes the controller (the platform must be up) and registers the foreign grids.
    bool Start()
    {
        m_pController = dp::CDataProviderController::Produce();
        if (!m_pController)
            return false;
        m_pController->GetDataLocation()->AddExternalServiceUrl(11, 1, pz::StringW(u"https://mercator/"), pz::StringW(),
                                                                dp::eForeignQtreeWebMercator, true);
        m_pController->GetDataLocation()->AddExternalServiceUrl(11, 2, pz::StringW(u"https://wgs/"), pz::StringW(),
                                                                dp::eForeignQtreeWgs2x1, true);
        m_pController->GetDataLocation()->AddExternalServiceUrl(11, 4, pz::StringW(u"https://mercator-low/"),
                                                                pz::StringW(), dp::eForeignQtreeWebMercator, false);
        return true;
    }
    void Stop() { m_pController.reset(); }
    ~ScopedForeignOffscreen() { Stop(); }
    ScopedForeignOffscreen(const ScopedForeignOffscreen&) = delete;
    ScopedForeignOffscreen& operator=(const ScopedForeignOffscreen&) = delete;

    pz::shared_ptr<dp::CForeignOffscreenDataProvider> Provider(dp::TParamId param) const
    {
        pz::shared_ptr<dp::CDataProvider> made = m_pController ? m_pController->GetDataProvider(11, param)
                                                               : pz::shared_ptr<dp::CDataProvider>();
        return pz::shared_ptr<dp::CForeignOffscreenDataProvider>(made,
                                                                 dynamic_cast<dp::CForeignOffscreenDataProvider*>(made.get()));
    }
    RasterCacheState& State() { return m_Caches.State(); }
    void Store(uint64 id, const std::string& bytes)
    {
        std::lock_guard<std::mutex> lock(State().mutex);
        State().tiles[id] = bytes;
    }
    // A side x side PNG whose fill tells the foreign tile.
    static std::string TileImage(uint64 id, int side = 256)
    {
        return RasterImageBytes("PNG", side, side, qRgb(int(id * 37 % 200) + 20, int(id * 11 % 200) + 20, int(id % 200) + 20));
    }

private:
    ScopedFakeMapCache m_MapCache;
    ScopedRasterCaches m_Caches;
    pz::shared_ptr<dp::CDataProviderController> m_pController;
};

// Whether square (c, r) of a mosaic of side x side squares, rows shifted down by offset, holds
// the foreign image.
inline bool MosaicSquareHolds(const pz::Offscreen& mosaic, int c, int r, int offset, const std::string& bytes,
                              int side = 256)
{
    const pz::Offscreen source = DecodeRaster(bytes, int(mosaic.GetColorDepth()), int(mosaic.GetColorType()));
    if (!source.IsValid())
        return false;
    for (const int x : {0, 7, side / 2, side - 8, side - 1})
        for (const int y : {0, 7, side / 2, side - 8, side - 1})
            if (RasterPixel(mosaic, c * side + x, r * side + offset + y) != RasterPixel(source, x, y))
                return false;
    return true;
}

// Whether square (c, r) is all 0xFF bytes.
inline bool MosaicSquareIsWhite(const pz::Offscreen& mosaic, int c, int r, int offset)
{
    const int bpp = (int(mosaic.GetColorDepth()) + 7) / 8;
    for (int y = 0; y < 256; ++y) {
        const unsigned char* row = mosaic.GetImage() + size_t(r * 256 + offset + y) * size_t(mosaic.GetStride());
        for (int i = c * 256 * bpp; i < (c + 1) * 256 * bpp; ++i)
            if (row[i] != 0xFF)
                return false;
    }
    return true;
}

} // namespace qortest
