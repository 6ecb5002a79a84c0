#include <Sphere/Layers/PatternTexture.h>

#include <Icon/IconImpl.h>
#include <Platform/Graphics/Offscreen.h>
#include <Platform/IO/MemStream.h>
#include <Platform/Utils/System.h>
#include <Renderer/IRenderer.h>
#include <Sphere/IconData.h>
#include <Sphere/Labels/CustomIconData.h>
#include <Sphere/Layers/RenderLayer.h>
#include <Sphere/SphereViewState.h>

namespace {

bool IsPowerOfTwo(int32 n) { return n > 0 && (n & (n - 1)) == 0; }

} // namespace

EPatternTexture MakePatternTexture(renderer::IRenderer* renderer, CSphereDataCameraSpecific* view, uint32 iconId,
                                   uint32& texture)
{
    if (!renderer || !view)
        return EPatternTexture::eNoBytes;
    const pz::shared_ptr<IconData>& icons = view->GetIconDataContainer();
    auto bytes = pz::make_shared<pz::BinMem>();
    if (!icons || !bytes || !icons->GetIconData(iconId, *bytes) || bytes->GetSize() == 0)
        return EPatternTexture::eNoBytes;
    const icon::CProtofileIcon icon(pz::Icon(pz::shared_ptr<pz::IconBlobDataSource>(pz::make_shared<CustomIconData>(
                                        pz::shared_ptr<pz::Stream>(bytes), iconId))),
                                    31, 0, 0);
    // An image that does not decode has no size: it cannot be opened either.
    qor::SizeType<int> size{};
    if (icon.IsValid())
        size = icon.GetSize();
    if (size.width <= 0 || size.height <= 0)
        return EPatternTexture::eInvalid;
    int32 width = size.width;
    int32 height = size.height;
    // The pattern repeats, which needs power-of-two sides.
    if (!IsPowerOfTwo(width))
        width = int32(IRenderLayerWithTexture::GetNearestPowerOfTwo(uint64(width > 0 ? width : 0)));
    if (!IsPowerOfTwo(height))
        height = int32(IRenderLayerWithTexture::GetNearestPowerOfTwo(uint64(height > 0 ? height : 0)));
    pz::Offscreen pixels;
    if (!pixels.Create(width, height, pz::Offscreen::clrDepthRGBA, pz::Offscreen::ctRGB, 1))
        return EPatternTexture::eNotLoaded;
    icon.Render(pixels);
    renderer::IRenderer::TTextureParam param;
    param.width = pixels.GetWidth();
    param.height = pixels.GetHeight();
    param.wrapS = renderer::IRenderer::TWrapType(0);
    param.wrapT = renderer::IRenderer::TWrapType(0);
    const uint32 made = renderer->LoadTexture(param, &pixels);
    if (made == 0xFFFFFFFFu)
        return EPatternTexture::eNotLoaded;
    texture = made;
    return EPatternTexture::eMade;
}
