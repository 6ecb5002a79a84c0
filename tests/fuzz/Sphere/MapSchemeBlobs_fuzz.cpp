// The icons and texture images of a loaded map scheme resource over outside bytes: the input is
// the blob section of a one-scheme file whose textures point at its first bytes. Icons are read
// at every offset of the section's start and beyond its end, textures at two sizes. Every read
// ends, and no blob holds more bytes than the file has after its reference (the allocation
// limit and the leak check cover the rest).
#include "support/FuzzPlatform.h"
#include <Platform/Graphics/Offscreen.h>
#include <Sphere/MapSchemeData.h>

#include <cstdint>
#include <string>

using qorfuzz::Check;
using mapcustomization::CMapSchemeResource;
using TData = CMapSchemeResource::TData;

namespace {

constexpr unsigned kTextures = 4;
constexpr uint32_t kIconOffsets = 48;

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    static const std::string path = qorfuzz::ScratchPath("MapSchemeBlobs.proto");
    // "xq_mapscheme" 03 | 1: scheme "d" | 4: texture "tK" -> blob offset K ... | 6: input | 04
    std::string file = "xq_mapscheme\x03\x0A\x03\x0A\x01\x64";
    for (unsigned k = 0; k < kTextures; ++k) {
        file += "\x22\x06\x0A\x02t";
        file += char('0' + k);
        file += '\x10';
        file += char(k);
    }
    file += '\x32';
    qorfuzz::AppendVarint(file, size);
    const uint32_t base = uint32_t(file.size());
    file.append(reinterpret_cast<const char*>(data), size);
    file += '\x04';
    if (!qorfuzz::WriteFile(path, file.data(), file.size()))
        return 0;
    const std::u16string wide = qorfuzz::ToU16(path);
    pz::shared_ptr<CMapSchemeResource> resource = CMapSchemeResource::Instance(wide.c_str());
    Check(bool(resource));
    if (!resource)
        return 0;
    const TData& loaded = *resource->GetData();
    for (uint32_t k = 0; k < kIconOffsets && k <= size + 2; ++k) {
        const uint32_t reference = base + k;
        const pz::shared_ptr<pz::BlobData> blob = TData::TIconBlobDataSource(reference, loaded.m_file).GetData();
        if (blob)
            Check(blob->GetSize() < file.size() - reference);
    }
    Check(!resource->GetDefScheme().GetChainInfo(1).GetIcon().IsValid());
    for (unsigned k = 0; k < kTextures; ++k) {
        const char id[] = {'t', char('0' + k), 0};
        const mapcustomization::CTexture* texture = resource->GetTexture(id);
        Check(texture != nullptr);
        for (unsigned side : {0u, 100u}) {
            pz::Offscreen image;
            if (texture->GetImage(image, side) && side != 0)
                Check(image.GetWidth() > 0 && image.GetHeight() > 0);
        }
    }
    return 0;
}
