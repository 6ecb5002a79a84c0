#pragma once
// The GPU text renderer's font resources for tests: a temporary application root whose resource
// folder "Data/Res/Renderer" holds the installed DejaVu and Noto faces linked under the slot
// names and the range cache "Fonts2.chf" made by CreateFontRanges. Install sets the root as the
// running platform's application paths, so that the renderer finds the fonts as it does in the
// product. The faces come from scripts/bootstrap; nothing is checked in.
#include "support/FontFixtureFiles.h"

#include <Platform/Graphics/FontRenderer.h>
#include <Renderer/FontRenderer.h>
#include <Platform/Utils/Platform.h>
#include <Platform/Utils/System.h>

#include <unistd.h>

#include <algorithm>
#include <filesystem>
#include <string>
#include <vector>

namespace qortest {

class RendererFontFolder {
public:
    // skip lists the slots left out; withCache false leaves "Fonts2.chf" out.
    explicit RendererFontFolder(const std::vector<int>& skip = {}, bool withCache = true)
    {
        static int counter = 0;
        m_Root = std::filesystem::temp_directory_path() /
                 ("qor-renderer-fonts-" + std::to_string(::getpid()) + "-" + std::to_string(counter++));
        std::error_code ec;
        std::filesystem::remove_all(m_Root, ec);
        if (!std::filesystem::create_directories(m_Root / "res/Data/Res/Renderer", ec) ||
            !std::filesystem::create_directories(m_Root / "data", ec))
            return;
        for (int i = 0; i < 7; ++i)
            if (std::find(skip.begin(), skip.end(), i) == skip.end()) {
                std::filesystem::create_symlink(kFontFixtureFiles[i][1], File(kFontFixtureFiles[i][0]), ec);
                if (ec)
                    return;
            }
        if (withCache) {
            pz::FontRenderer maker;
            if (!maker.CreateFontRanges(pz::StringW(Wide(Folder()).c_str())))
                return;
        }
        m_bValid = true;
    }
    // Sets the root as the application's resource and data paths; false when it could not be made.
    bool Install() const
    {
        const std::u16string res = Wide((m_Root / "res").string()), data = Wide((m_Root / "data").string());
        return m_bValid && pz::Platform::GetPlatformData()->m_pSystem->SetAppPaths(res.c_str(), false, data.c_str(), true);
    }
    ~RendererFontFolder()
    {
        std::error_code ec;
        std::filesystem::remove_all(m_Root, ec);
    }
    RendererFontFolder(const RendererFontFolder&) = delete;
    RendererFontFolder& operator=(const RendererFontFolder&) = delete;
    // The resource folder with a trailing '/', and a file in it.
    std::string Folder() const { return (m_Root / "res/Data/Res/Renderer").string() + "/"; }
    std::string File(const std::string& name) const { return Folder() + name; }

private:
    // Temporary paths are ASCII.
    static std::u16string Wide(const std::string& s) { return std::u16string(s.begin(), s.end()); }

    std::filesystem::path m_Root;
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
