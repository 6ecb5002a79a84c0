/*
 * Decodes a tile's bytes into an offscreen image, using the colour type and depth that the
 * controller gives for the source. Init fetches both and has to run before Process, which passes
 * them on through LoadImage. Without a controller Init returns early and leaves both as they were.
 */
#include <DataProvider/DataProviderController.h>
#include <DataProvider/OffscreenDataProvider.h>

#include <Platform/Utils/System.h>

namespace dp {

void COffscreenDataProvider::Init(TSourceId source, TParamId param)
{
    CDataProvider::Init(source, param);
    const pz::shared_ptr<CDataProviderController> controller = CDataProviderController::HoldInstance();
    if (!controller)
        return;
    m_colorType = controller->GetColorFormat(source, param) == 1 ? 0 : 1;
    switch (controller->GetInternalFormat(source, param)) {
    case ITile::eFormat1:
        m_colorDepth = 16;
        break;
    case ITile::eFormat2:
        m_colorDepth = 24;
        break;
    case ITile::eFormat3:
        m_colorDepth = 32;
        break;
    default:
        // An unknown format asserts, and depth 0 is then what LoadImage passes on.
        m_colorDepth = 0;
        PZ_ASSERT(false);
        break;
    }
}

// Skips the first from bytes: 100 bytes with from 8 leave 92. A from at or past the end gives a
// null view of size 0.
bool COffscreenDataProvider::LoadImage(const pz::BinMem& data, long from, pz::Offscreen& image, int32 colorType) const
{
    const long size = data.GetSize() - from;
    pz::BinMem view(size > 0 ? const_cast<unsigned char*>(data.GetBuffer()) + from : nullptr,
                    size > 0 ? static_cast<unsigned long>(size) : 0, false);
    return image.Load(view, pz::Offscreen::otMemory, pz::Offscreen::PColorDepth(m_colorDepth),
                      pz::Offscreen::PColorTypes(colorType), 1);
}

void COffscreenDataProvider::Process(TTilePtr tile, const pz::BinMem& data) const
{
    auto* offscreen = dynamic_cast<COffscreenTile*>(tile.get());
    // Not reported: a tile whose bytes are no image keeps its empty image and counts as processed.
    if (offscreen)
        LoadImage(data, 0, offscreen->m_offscreen, m_colorType);
}

TTilePtr COffscreenDataProvider::CreateTile(TTileId id) { return TTilePtr(pz::make_shared<COffscreenTile>(id)); }

} // namespace dp
