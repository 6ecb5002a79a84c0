/*
 * Keeps one picture and uploads it as a texture once for each renderer that asks for it. The
 * picture comes from a path, a ready image or encoded bytes, depending on the constructor.
 * GetTexture looks in a map keyed by renderer and calls LoadTexture on a miss; a failed load
 * stores nothing, so the next request tries again.
 */
#include <Sphere/TextureContainer.h>

#include <Platform/Graphics/Offscreen.h>
#include <Platform/Utils/System.h>
#include <Renderer/IRenderer.h>

#include <memory>

TextureContainer::TextureContainer(const char16_t* path) : m_path(path) {}

TextureContainer::TextureContainer(pz::Offscreen* image) : m_image(image) {}

TextureContainer::TextureContainer(pz::BinMem bytes) : m_bytes(bytes) {}

bool TextureContainer::LoadTexture(renderer::IRenderer* renderer)
{
    // False also means that this renderer already has its texture, which is why GetTexture
    // searches the map first.
    if (!renderer || m_textures.find(renderer) != m_textures.end())
        return false;
    const pz::Offscreen* image = m_image;
    // Owns a picture decoded here until the upload has returned; an image given to the constructor
    // is not freed by this.
    std::unique_ptr<pz::Offscreen> decoded;
    if (!image) {
        decoded.reset(new pz::Offscreen());
        if (m_path.IsEmpty()) {
            // Encoded bytes decode to 32 bits: they may carry alpha.
            pz::BinMem stream(m_bytes);
            if (!stream.SeekStart() ||
                !decoded->Load(stream, pz::Offscreen::otMemory, pz::Offscreen::clrDepthRGBA, pz::Offscreen::PColorTypes(0), 1))
                return false;
        } else {
            // Pictures are looked up under the application's folders only: a path found in
            // neither is no texture, rather than a file opened wherever the path points.
            pz::StringW resolved;
            if (!pz::System::GetAppropriateFilePath(m_path.GetPtr(), resolved) || resolved.IsEmpty())
                return false;
            if (decoded->Load(resolved.GetPtr(), pz::Offscreen::otMemory, pz::Offscreen::clrDepthRGB,
                              pz::Offscreen::PColorTypes(0), 1) == 0)
                return false;
        }
        image = decoded.get();
    }
    renderer::IRenderer::TTextureParam param;
    param.type = renderer::IRenderer::ETex_2D;
    param.width = image->GetWidth();
    param.height = image->GetHeight();
    param.format = image->GetColorDepth() == pz::Offscreen::clrDepthRGB ? renderer::IRenderer::EClr_RGBA32_8_8_8_8
                                                                         : renderer::IRenderer::EClr_A8;
    param.minFilter = renderer::IRenderer::EFilter_Linear;
    param.magFilter = renderer::IRenderer::EFilter_Linear;
    param.wrapS = renderer::IRenderer::EWrap_ClampToEdge;
    param.wrapT = renderer::IRenderer::EWrap_ClampToEdge;
    const uint32 id = renderer->LoadTexture(param, image);
    if (id == kNoTexture)
        return false;
    m_textures[renderer] = id;
    // Clears the 2D binding after the upload, so users must bind the returned id themselves.
    renderer->ResetActiveTexture(renderer::IRenderer::ETex_2D);
    return true;
}

uint32 TextureContainer::GetTexture(renderer::IRenderer* renderer)
{
    auto it = m_textures.find(renderer);
    if (it != m_textures.end())
        return it->second;
    if (!LoadTexture(renderer))
        return kNoTexture;
    return m_textures[renderer];
}

bool TextureContainer::DeleteTexture(renderer::IRenderer* renderer)
{
    auto it = m_textures.find(renderer);
    if (it == m_textures.end())
        return false;
    // LoadTexture refuses a null renderer and so stores no entry under it; the search above has
    // already returned for null.
    renderer->DeleteTexture(it->second);
    m_textures.erase(it);
    return true;
}

void TextureContainer::RemoveRenderer(renderer::IRenderer* renderer)
{
    // Forgets the id without calling the renderer, unlike DeleteTexture.
    m_textures.erase(renderer);
}
