#pragma once
// What the text renderer's fuzz targets share: the installed faces under the renderer's slot
// names in the scratch folder, a range cache made from them, and a font file served as an
// application resource from memory (so that the renderer reads it whole, as it reads resources).
#include "support/FontFixtureFiles.h"
#include "support/FuzzPlatform.h"

#include <Platform/Graphics/FontRenderer.h>
#include <Platform/IO/BinFile.h>

#include <QResource>
#include <QString>

#include <filesystem>
#include <string>
#include <vector>

namespace qorfuzz {

// The scratch folder with the seven faces and "Fonts2.chf" made by CreateFontRanges; its path
// ends in '/'.
inline const std::string& FontFolder()
{
    static std::string folder;
    if (folder.empty()) {
        const std::string dir = ScratchPath("fonts");
        std::filesystem::create_directories(dir);
        for (const auto& f : qortest::kFontFixtureFiles) {
            std::error_code ignored;
            std::filesystem::create_symlink(f[1], dir + "/" + f[0], ignored);
        }
        folder = dir + "/";
        pz::FontRenderer maker;
        maker.CreateFontRanges(pz::StringW(ToU16(folder).c_str()));
    }
    return folder;
}

// Loads a renderer from a cache file path and the path of "Font.sys".
inline bool LoadRenderer(pz::FontRenderer& r, const std::string& cachePath, const std::u16string& fontPath)
{
    pz::BinFile file;
    if (!file.Open(ToU16(cachePath).c_str(), pz::BinFile::eRead))
        return false;
    return r.LoadFont(file, fontPath.c_str(), 1, 1.0f);
}

// One file, ":/pzfuzz/<name>", served from memory through Qt's resource system: a resource
// image (format 1) of a root folder holding the file, rebuilt for every input.
//   header: "qres" | version | tree offset | data offset | names offset   (big-endian uint32)
//   tree:   root { name, flags 2 (folder), 1 child, first child 1 } | file { name, flags 0,
//           territory, language, data offset }                          (14 bytes each)
//   data:   uint32 size | bytes          names: uint16 length | uint32 hash | UTF-16BE
class MemoryResource {
public:
    ~MemoryResource() { Drop(); }
    void Serve(const std::string& name, const uint8_t* data, size_t size)
    {
        Drop();
        m_Image.clear();
        const QString qname = QString::fromStdString(name);
        const uint32_t tree = 20, dataAt = tree + 28, names = dataAt + 4 + uint32_t(size);
        Put("qres", 4);
        U32(1), U32(tree), U32(dataAt), U32(names);
        U32(0), U16(2), U32(1), U32(1);      // root
        U32(0), U16(0), U16(0), U16(1), U32(0); // the file: any territory, language C
        U32(uint32_t(size));
        Put(data, size);
        U16(uint16_t(qname.size()));
        U32(qt_hash(qname));
        for (QChar c : qname)
            U16(c.unicode());
        m_bServed = QResource::registerResource(m_Image.data(), QStringLiteral("/pzfuzz"));
    }
    bool Served() const { return m_bServed; }

private:
    void Drop()
    {
        if (m_bServed)
            QResource::unregisterResource(m_Image.data(), QStringLiteral("/pzfuzz"));
        m_bServed = false;
    }
    void Put(const void* p, size_t n)
    {
        const uint8_t* b = static_cast<const uint8_t*>(p);
        m_Image.insert(m_Image.end(), b, b + n);
    }
    void U16(uint16_t v)
    {
        m_Image.push_back(uint8_t(v >> 8));
        m_Image.push_back(uint8_t(v));
    }
    void U32(uint32_t v)
    {
        U16(uint16_t(v >> 16));
        U16(uint16_t(v));
    }
    std::vector<uint8_t> m_Image;
    bool m_bServed = false;
};

} // namespace qorfuzz
