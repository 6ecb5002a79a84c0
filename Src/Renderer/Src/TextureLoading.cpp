// The GPU object manager's creation side: textures from image files, streams, images and raw
// layers, buffer objects and framebuffers, each counted and registered under its GL name.
#include <Platform/Strings/DString.h>
#include <Renderer/Renderer.h>
#include <Renderer/TextureManager.h>

#include <algorithm>

namespace renderer {

namespace {

using R = IRenderer;

// The loaders are never asked for a palette: a texture cannot take one.
pz::Offscreen::PColorDepth LoadDepth(pz::Offscreen::PColorDepth depth)
{
    return depth == pz::Offscreen::clrDepth256 ? pz::Offscreen::clrDepthRGB : depth;
}

// Maps a decoded image's depth to the texture format with the same bits. A palette or any other
// depth answers false and leaves the format as it was, and the image overload of LoadTextureLayer
// then fails the layer.
bool ImageFormat(pz::Offscreen::PColorDepth depth, R::TColorFormat& format)
{
    switch (depth) {
    case pz::Offscreen::clrDepth64k: format = R::EClr_RGB16_5_6_5; return true;
    case pz::Offscreen::clrDepthRGB: format = R::EClr_RGB24_8_8_8; return true;
    case pz::Offscreen::clrDepthRGBA: format = R::EClr_RGBA32_8_8_8_8; return true;
    default: return false;
    }
}

// Array and 3D textures are refused by the overloads that take a path, a stream or an image. The
// raw overload makes no such test, so these two types load from raw layers.
bool TakesNoImage(R::TTextureType type)
{
    return type == R::ETex_2DArray || type == R::ETex_3D;
}

} // namespace

// Counts rows rounded up to whole 32-bit words, whatever alignment the upload itself uses. A layer
// 3 wide and 2 high at 24 bits gives (72 + 31) / 32 = 3 words, so 12 bytes a row and 24 in all.
// The width is widened before the multiplication so that large sizes do not overflow 32 bits.
uint64 CGPUObjectManager::LayerBytes(int32 width, int32 height, uint32 bitsPerPixel)
{
    if (width <= 0 || height <= 0)
        return 0;
    return (uint64(width) * bitsPerPixel + 31) / 32 * 4 * uint64(height);
}

uint32 CGPUObjectManager::CreateTexture(const TTextureParam& param)
{
    if (m_renderer == nullptr)
        return kNoGLObject;
    // The new texture is noted below as bound on the active unit, so GL has to be switched to that
    // unit before the texture is created.
    if (m_activeTextureUnit != m_glTextureUnit) {
        m_renderer->UpdateActiveTextureUnit(m_activeTextureUnit);
        m_glTextureUnit = m_activeTextureUnit;
    }
    const uint32 id = m_renderer->CreateTexture(param);
    TTextureUnit* unit = ActiveUnit();
    // Both entries get the same name, so a later update pass finds nothing left to bind for this
    // type.
    if (unit != nullptr && uint32(param.type) < 4)
        unit->m_requested[param.type] = unit->m_bound[param.type] = id;
    return id;
}

// Shared path of the four LoadTexture overloads: create the GL texture, hand each layer number to
// the upload callback, then register the result. The first layer that fails ends the loop, and the
// texture is released instead of registered.
template <class TUpload>
uint32 CGPUObjectManager::LoadTextureLayers(const TTextureParam& param, bool streamOrder, TUpload upload)
{
    const uint32 id = CreateTexture(param);
    if (id == kNoGLObject)
        return kNoGLObject;
    // The LoadTextureLayer overloads add to this member as layers go in, so it starts from zero
    // for each texture and becomes the size of the record below.
    m_loadedLayerBytes = 0;
    int32 layers = 0;
    bool ok = true;
    switch (param.type) {
    case R::ETex_2D:
    case R::ETex_3D: layers = 1; break;
    case R::ETex_CubeMap: layers = 6; break;
    case R::ETex_2DArray:
        // Of the low 16 bits: the stream takes them as signed, and any count below 1 as no layers.
        layers = streamOrder ? std::max<int32>(0, int16(uint16(param.layers))) : int32(uint16(param.layers));
        break;
    default: ok = false; break;
    }
    // A stream holds its layers one after another, so they are read in ascending order. Arrays can
    // be indexed freely and go from the last layer to the first: 5 down to 0 for a cube map.
    for (int32 i = 0; ok && i < layers; ++i)
        ok = upload(uint32(streamOrder ? i : layers - 1 - i));
    if (!ok) {
        // Released directly, because the texture was never registered and so has no record that a
        // deletion list could take.
        m_renderer->ReleaseTexture(id);
        // The bound entry keeps the released name, as GL does until the next bind.
        TTextureUnit* unit = ActiveUnit();
        // Requested and bound now differ, so the next update of this unit binds name 0 for the
        // type.
        if (unit != nullptr && uint32(param.type) < 4)
            unit->m_requested[param.type] = kNoGLObject;
        return kNoGLObject;
    }
    TTexture texture;
    texture.m_id = id;
    texture.m_size = m_loadedLayerBytes;
    texture.m_textureType = uint32(param.type);
    // The caller gets kNoGLObject if this name is already registered.
    return AddObjectToMap(texture);
}

uint32 CGPUObjectManager::LoadTexture(const TTextureParam& param, const pz::StringW* paths, TImageFileFormat format,
                                      pz::Offscreen::PColorDepth depth)
{
    // The layer overloads use m_renderer without a test of their own, so each LoadTexture checks
    // it before any layer is tried.
    if (paths == nullptr || m_renderer == nullptr)
        return kNoGLObject;
    // The array needs one path for each layer: a 2D texture reads paths[0], a cube map paths[0] to
    // paths[5].
    return LoadTextureLayers(param, false, [&](uint32 layer) {
        return LoadTextureLayer(param, layer, paths[layer], format, depth);
    });
}

uint32 CGPUObjectManager::LoadTexture(const TTextureParam& param, pz::Stream* stream, TImageFileFormat format,
                                      pz::Offscreen::PColorDepth depth)
{
    if (stream == nullptr || m_renderer == nullptr)
        return kNoGLObject;
    return LoadTextureLayers(param, true,
                             [&](uint32 layer) { return LoadTextureLayer(param, layer, stream, format, depth); });
}

uint32 CGPUObjectManager::LoadTexture(const TTextureParam& param, const pz::Offscreen* images)
{
    if (images == nullptr || m_renderer == nullptr)
        return kNoGLObject;
    return LoadTextureLayers(param, false, [&](uint32 layer) { return LoadTextureLayer(param, layer, images[layer]); });
}

uint32 CGPUObjectManager::LoadTexture(const TTextureParam& param, const void** layers)
{
    if (layers == nullptr || m_renderer == nullptr)
        return kNoGLObject;
    return LoadTextureLayers(param, false, [&](uint32 layer) { return LoadTextureLayer(param, layer, layers[layer]); });
}

bool CGPUObjectManager::LoadTextureLayer(const TTextureParam& param, uint32 layer, const pz::Offscreen& image)
{
    // Works on a copy because format, size and alignment come from the image, not from the caller;
    // the remaining parameters pass through unchanged.
    TTextureParam copy = param;
    if (TakesNoImage(param.type) || !ImageFormat(image.GetColorDepth(), copy.format))
        return false;
    copy.width = image.GetWidth();
    copy.height = image.GetHeight();
    // The image's own rows: loaders give them unpadded, which GL must not read at 4 bytes.
    const int32 padding = image.GetInfo().GetPadding();
    copy.alignment = padding > 1 ? padding : 1;
    if (!m_renderer->LoadTextureLayer(copy, layer, image.GetImage()))
        return false;
    // Counted only after a successful upload, with the image's own size.
    m_loadedLayerBytes += LayerBytes(copy.width, copy.height, R::GetColorBits(copy.format));
    return true;
}

bool CGPUObjectManager::LoadTextureLayer(const TTextureParam& param, uint32 layer, const pz::StringW& path,
                                         TImageFileFormat format, pz::Offscreen::PColorDepth depth)
{
    // Checked before the file is opened, so no image is decoded in vain. The cast turns a negative
    // format into a large number, so one comparison covers both ends.
    if (TakesNoImage(param.type) || uint32(format) > EImg_TGA)
        return false;
    pz::Offscreen image;
    const char16_t* file = path.GetString();
    const pz::Offscreen::PColorDepth loadDepth = LoadDepth(depth);
    const pz::Offscreen::PTypes memory = pz::Offscreen::otMemory;
    const pz::Offscreen::PColorTypes rgb = pz::Offscreen::ctRGB;
    bool loaded = false;
    switch (format) {
    case EImg_BMP: loaded = image.LoadBMP(file, memory, loadDepth, rgb, 1); break;
    case EImg_JPG: loaded = image.LoadJPG(file, memory, loadDepth, rgb, 1); break;
    case EImg_GIF: loaded = image.LoadGIF(file, memory, loadDepth, rgb, 1); break;
    case EImg_PNG: loaded = image.LoadPNG(file, memory, loadDepth, rgb, 1); break;
    case EImg_TGA: loaded = image.LoadTGA(file, memory, loadDepth, rgb, 1); break;
    }
    // The image is local and its pixels go away on return, so the upload has to happen here.
    return loaded && LoadTextureLayer(param, layer, image);
}

bool CGPUObjectManager::LoadTextureLayer(const TTextureParam& param, uint32 layer, pz::Stream* stream,
                                         TImageFileFormat format, pz::Offscreen::PColorDepth depth)
{
    if (stream == nullptr || TakesNoImage(param.type))
        return false;
    pz::Offscreen image;
    const pz::Offscreen::PColorDepth loadDepth = LoadDepth(depth);
    bool loaded = false;
    // Only BMP and JPG are read from a stream; any other format leaves loaded false and fails the
    // layer.
    if (format == EImg_BMP)
        loaded = image.LoadBMP(*stream, pz::Offscreen::otMemory, loadDepth, pz::Offscreen::ctRGB, 1);
    else if (format == EImg_JPG)
        loaded = image.LoadJPG(*stream, pz::Offscreen::otMemory, loadDepth, pz::Offscreen::ctRGB, 1);
    return loaded && LoadTextureLayer(param, layer, image);
}

// Raw data carries no description of itself, so the caller's size, format and alignment are passed
// on as they are and have to match the bytes.
bool CGPUObjectManager::LoadTextureLayer(const TTextureParam& param, uint32 layer, const void* data)
{
    if (!m_renderer->LoadTextureLayer(param, layer, data))
        return false;
    m_loadedLayerBytes += LayerBytes(param.width, param.height, R::GetColorBits(param.format));
    return true;
}

uint32 CGPUObjectManager::LoadBufferObject(EVBOType type, const void* data, uint32 size)
{
    if (m_renderer == nullptr)
        return kNoGLObject;
    const uint32 id = m_renderer->CreateVBO(type, data, size);
    if (id == kNoGLObject)
        return kNoGLObject;
    TBufferObject buffer;
    buffer.m_id = id;
    // UpdateBuffer later clips its writes to this size.
    buffer.m_size = size;
    // Any type other than EVBO_Vertex is recorded as an index buffer. BindBuffer compares this
    // flag, so a buffer cannot be made active as the other kind.
    buffer.m_isIndexBuffer = type != EVBO_Vertex ? 1 : 0;
    return AddObjectToMap(buffer);
}

uint32 CGPUObjectManager::LoadFramebuffer(const IRenderer::TFramebufferParam& param)
{
    if (m_renderer == nullptr)
        return kNoGLObject;
    // The back end leaves the screen framebuffer bound, so the active one is bound again after
    // it; what is batched for the active one is drawn first, while it is still bound.
    const bool rebind = m_activeFramebuffer != kNoGLObject;
    if (rebind)
        m_renderer->FlushDrawCallBatcher();
    const uint32 id = m_renderer->LoadFramebuffer(param);
    // Comes before the test of the id so that a failed load also gets the active framebuffer back.
    // With none active the screen is the right target already.
    if (rebind)
        m_renderer->BindFramebuffer(m_activeFramebuffer);
    if (id == kNoGLObject)
        return kNoGLObject;
    TFramebuffer framebuffer;
    framebuffer.m_id = id;
    return AddObjectToMap(framebuffer);
}

} // namespace renderer
