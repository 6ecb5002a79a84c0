#pragma once
// The shared bidi parser pool exists while a software text renderer has loaded fonts: this scope
// loads one over the installed faces, so that label code finds a parser.
#include <Platform/Graphics/FontRenderer.h>
#include <Platform/IO/BinFile.h>

#include "support/FontFolder.h"

#include <memory>
#include <string>

namespace qortest {

class ScopedBidiParserPool {
public:
    ScopedBidiParserPool() : m_folder("bidi")
    {
        m_folder.LinkFaces();
        if (!WriteFontRangeCache(m_folder.Path()))
            return;
        const std::string cache = m_folder.File("Fonts2.chf"), font = m_folder.File("Font.sys");
        pz::BinFile file;
        if (!file.Open(std::u16string(cache.begin(), cache.end()).c_str(), pz::BinFile::eRead))
            return;
        m_renderer.reset(new pz::FontRenderer);
        m_valid = m_renderer->LoadFont(file, std::u16string(font.begin(), font.end()).c_str(), 1, 1.0f);
    }
    ~ScopedBidiParserPool() { m_renderer.reset(); }
    bool IsValid() const { return m_valid; }

private:
    ScopedFolder m_folder;
    std::unique_ptr<pz::FontRenderer> m_renderer;
    bool m_valid = false;
};

} // namespace qortest
