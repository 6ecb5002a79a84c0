#pragma once
// The GPU text renderer's font resources for tests: a temporary application root whose resource
// folder "Data/Res/Renderer" holds the installed DejaVu and Noto faces linked under the slot
// names and the range cache "Fonts2.chf" (see FontFolder.h). Install sets the root as the
// running platform's application paths, so that the renderer finds the fonts as it does in the
// product.
#include "support/FontFolder.h"

#include <Renderer/FontRenderer.h>
#include <Platform/Utils/Platform.h>
#include <Platform/Utils/System.h>

#include <filesystem>
#include <string>
#include <vector>

namespace qortest {

class RendererFontFolder {
public:
    // skip lists the slots left out; withCache false leaves "Fonts2.chf" out. The cache is that
    // of all seven faces, or with slots left out one made over the faces that are there.
    explicit RendererFontFolder(const std::vector<int>& skip = {}, bool withCache = true) : m_Root("renderer")
    {
        std::error_code ec;
        if (!std::filesystem::create_directories(Folder(), ec) ||
            !std::filesystem::create_directories(m_Root.File("data"), ec) || !LinkFontFaces(Folder(), skip))
            return;
        if (withCache && !(skip.empty() ? WriteFontRangeCache(Folder()) : CreateFontRangeCache(Folder())))
            return;
        m_bValid = true;
    }
    // Sets the root as the application's resource and data paths; false when it could not be made.
    bool Install() const
    {
        const std::u16string res = Wide(m_Root.File("res")), data = Wide(m_Root.File("data"));
        return m_bValid && pz::Platform::GetPlatformData()->m_pSystem->SetAppPaths(res.c_str(), false, data.c_str(), true);
    }
    RendererFontFolder(const RendererFontFolder&) = delete;
    RendererFontFolder& operator=(const RendererFontFolder&) = delete;
    // The resource folder with a trailing '/', and a file in it.
    std::string Folder() const { return m_Root.Path() + "res/Data/Res/Renderer/"; }
    std::string File(const std::string& name) const { return Folder() + name; }

private:
    // Temporary paths are ASCII.
    static std::u16string Wide(const std::string& s) { return std::u16string(s.begin(), s.end()); }

    ScopedFolder m_Root;
    bool m_bValid = false;
};

// The GPU text renderer's font loading answered by a stand-in for the scope: for tests of the
// font renderer's owners that need no faces.
class ScopedFontInit {
public:
    explicit ScopedFontInit(bool result = true)
    {
        renderer::CFontRenderer::SetInitCallback([result](pz::FontRenderer&) { return result; });
    }
    ~ScopedFontInit() { renderer::CFontRenderer::RemoveInitCallback(); }
    ScopedFontInit(const ScopedFontInit&) = delete;
    ScopedFontInit& operator=(const ScopedFontInit&) = delete;
};

} // namespace qortest
