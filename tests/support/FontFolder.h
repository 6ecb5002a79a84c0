#pragma once
// Temporary folders of font faces for the text renderers' tests: the installed DejaVu and Noto
// faces linked under the slot file names, and the range cache "Fonts2.chf" that CreateFontRanges
// makes over all seven, made once per program and copied into every folder that asks for it.
// The faces come from scripts/bootstrap; nothing is checked in.
#include "support/FontFixtureFiles.h"

#include <Platform/Graphics/FontRenderer.h>
#include <Platform/IO/BinFile.h>

#include <unistd.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <memory>
#include <string>
#include <vector>

namespace qortest {

// Links the installed faces under their slot names into folder (ending in '/'); skip lists the
// slots left out. False when a link cannot be made.
inline bool LinkFontFaces(const std::string& folder, const std::vector<int>& skip = {})
{
    for (int i = 0; i < 7; ++i)
        if (std::find(skip.begin(), skip.end(), i) == skip.end()) {
            std::error_code ec;
            std::filesystem::create_symlink(kFontFixtureFiles[i][1], folder + kFontFixtureFiles[i][0], ec);
            if (ec)
                return false;
        }
    return true;
}

// Makes "Fonts2.chf" in folder (ending in '/') from the faces it holds.
inline bool CreateFontRangeCache(const std::string& folder)
{
    pz::FontRenderer maker;
    // Temporary paths are ASCII.
    return maker.CreateFontRanges(pz::StringW(std::u16string(folder.begin(), folder.end()).c_str()));
}

// A fresh temporary folder (with a trailing '/'), removed at the end of the test.
class ScopedFolder {
public:
    explicit ScopedFolder(const std::string& tag)
    {
        m_Path = std::filesystem::temp_directory_path() /
                 ("qor-font-" + tag + "-" + std::to_string(::getpid()) + "-" + std::to_string(Counter()++));
        std::filesystem::remove_all(m_Path);
        std::filesystem::create_directories(m_Path);
    }
    ~ScopedFolder()
    {
        std::error_code ec;
        std::filesystem::remove_all(m_Path, ec);
    }
    std::string Path() const { return m_Path.string() + "/"; }
    std::string File(const std::string& name) const { return (m_Path / name).string(); }
    void Write(const std::string& name, const std::vector<unsigned char>& bytes) const
    {
        std::ofstream(File(name), std::ios::binary).write(reinterpret_cast<const char*>(bytes.data()), bytes.size());
    }
    // The installed faces under their slot names; skip lists the slots left out.
    void LinkFaces(const std::vector<int>& skip = {}) const { LinkFontFaces(Path(), skip); }

private:
    static int& Counter()
    {
        static int n = 0;
        return n;
    }
    std::filesystem::path m_Path;
};

// Writes the range cache of all seven faces into folder (ending in '/') as "Fonts2.chf". The
// bytes are made once per program, in a folder of their own that holds every face, so that they
// do not depend on which folder asked first. False when they cannot be made or written.
inline bool WriteFontRangeCache(const std::string& folder)
{
    static const std::vector<unsigned char> bytes = [] {
        std::vector<unsigned char> made;
        ScopedFolder maker("ranges");
        if (!LinkFontFaces(maker.Path()) || !CreateFontRangeCache(maker.Path()))
            return made;
        std::ifstream in(maker.File("Fonts2.chf"), std::ios::binary);
        made.assign(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
        return made;
    }();
    if (bytes.empty())
        return false;
    std::ofstream out(folder + "Fonts2.chf", std::ios::binary);
    out.write(reinterpret_cast<const char*>(bytes.data()), std::streamsize(bytes.size()));
    return bool(out);
}

// A renderer over every face linked into folder and a range cache written there, its current
// font regular at size; null when they cannot be made or loaded.
inline std::unique_ptr<pz::FontRenderer> LoadLinkedRenderer(const ScopedFolder& folder, unsigned size)
{
    folder.LinkFaces();
    if (!WriteFontRangeCache(folder.Path()))
        return nullptr;
    pz::BinFile file;
    const std::string cache = folder.File("Fonts2.chf"), face = folder.File("Font.sys");
    if (!file.Open(std::u16string(cache.begin(), cache.end()).c_str(), pz::BinFile::eRead))
        return nullptr;
    auto renderer = std::make_unique<pz::FontRenderer>();
    if (!renderer->LoadFont(file, std::u16string(face.begin(), face.end()).c_str(), 1, 1.0f) ||
        !renderer->SetFont(renderer->m_pCurFont, size, pz::FontRenderer::fsRegular))
        return nullptr;
    return renderer;
}

} // namespace qortest
