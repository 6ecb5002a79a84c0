// Palette and data textures from image files.
#include <Sphere/Layers/ShaderTools.h>

#include <Platform/IO/Log.h>
#include <Platform/Strings/DString.h>
#include <Platform/Utils/System.h>
#include <Renderer/IRenderer.h>

#include <set>
#include <string>

namespace {

using R = renderer::IRenderer;

// Compares the last four characters with ASCII capitals folded, so "MAP.TGA" matches.
bool IsTga(const char16_t* path)
{
    std::u16string p(path);
    if (p.size() < 4)
        return false;
    std::u16string ext = p.substr(p.size() - 4);
    for (char16_t& c : ext)
        if (c >= u'A' && c <= u'Z')
            c = char16_t(c - u'A' + u'a');
    return ext == u".tga";
}

// Lossy, for the log only: characters beyond ASCII become '?', and a null path gives an empty
// string.
std::string Narrow(const char16_t* path)
{
    std::string out;
    for (; path && *path; ++path)
        out += *path < 0x80 ? char(*path) : '?';
    return out;
}

} // namespace

uint32 ShaderTools::LoadTexture(const char16_t* path, renderer::IRenderer* renderer, bool repeatS, bool repeatT,
                                pz::Offscreen::PColorDepth depth, bool mipmaps)
{
    if (!path || !renderer)
        return kNoTexture;
    pz::Offscreen image;
    // Load answers 0 on failure; only then is the TGA reader tried, and only for a .tga name.
    if (image.Load(path, pz::Offscreen::otMemory, depth, pz::Offscreen::ctRGB, 1) == 0) {
        // The host framework's TGA reader takes true-colour images only.
        if (!IsTga(path) || !pz::LoadTGA(path, image, pz::Offscreen::otMemory, depth, pz::Offscreen::ctRGB, 1))
            return kNoTexture;
    }
    R::TTextureParam param;
    param.type = R::ETex_2D;
    // The renderer's flag is the inverse of the argument.
    param.noMipmaps = mipmaps ? 0 : 1;
    param.minFilter = R::EFilter_Linear;
    param.magFilter = R::EFilter_Linear;
    param.wrapS = repeatS ? R::EWrap_Repeat : R::EWrap_ClampToEdge;
    param.wrapT = repeatT ? R::EWrap_Repeat : R::EWrap_ClampToEdge;
    return renderer->LoadTexture(param, &image);
}

// An unreadable palette yields a 1 by 1 transparent texture, so drawing can go on. kNoTexture is
// returned for a null renderer or when creating that substitute fails too.
uint32 ShaderTools::LoadPalette(const char16_t* path, renderer::IRenderer* renderer)
{
    if (!renderer)
        return kNoTexture;
    pz::StringW found;
    // The resolved path points into found, which must therefore outlive the load.
    const char16_t* resolved = pz::System::GetAppropriateFilePath(path, found) ? found.GetString() : path;
    const uint32 texture = LoadTexture(resolved, renderer, false, false, pz::Offscreen::clrDepthRGB, false);
    if (texture != kNoTexture)
        return texture;
    static std::set<std::u16string> s_reported; // render thread only
    // Insertion succeeds once per path, so a palette requested again and again is logged a single
    // time.
    if (path && s_reported.insert(path).second)
        pz::LogHelper(pz::Log::eError, __FILE__, __LINE__, "Sphere")
            .LogA("<%s><%s> Palette %s cannot be read; drawn transparent", "Sphere", PZ_FUNC_NAME, Narrow(path).c_str());
    R::TTextureParam param;
    param.width = 1;
    param.height = 1;
    param.format = R::EClr_RGBA32_8_8_8_8;
    static const unsigned char kClear[4] = {0, 0, 0, 0};
    // One pointer per layer; this texture has one.
    const void* layers[1] = {kClear};
    return renderer->LoadTexture(param, layers);
}
