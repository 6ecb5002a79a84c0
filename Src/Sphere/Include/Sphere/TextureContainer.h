#pragma once
// The source of one texture (an image file path, encoded image bytes or a borrowed decoded image)
// and the texture id made from it for each renderer. Uploads happen lazily on the render thread;
// the destructor issues no GL call.
#include <Platform/Alloc/MemMgr.h>
#include <Platform/IO/MemStream.h>
#include <Platform/STL/map.h>
#include <Platform/Strings/DString.h>
#include <Platform/Types.h>

namespace pz {
class Offscreen;
}
namespace renderer {
class IRenderer;
}

class TextureContainer : public pzAlloc {
public:
    static constexpr uint32 kNoTexture = 0xFFFFFFFF;

    // Looked up under the application's folders only.
    explicit TextureContainer(const char16_t* path);
    // Borrowed: the image must outlive every upload; it is never freed here.
    explicit TextureContainer(pz::Offscreen* image);
    // The bytes are copied.
    explicit TextureContainer(pz::BinMem bytes);
    TextureContainer(const TextureContainer&) = delete;
    TextureContainer& operator=(const TextureContainer&) = delete;

    // True after a successful upload; false when the renderer already has an id (nothing is
    // reloaded) or when decoding or the upload fails.
    bool LoadTexture(renderer::IRenderer* renderer);
    // The renderer's id, uploaded first when absent; kNoTexture when it cannot be loaded.
    uint32 GetTexture(renderer::IRenderer* renderer);
    // Deletes the renderer's GL texture and forgets it; false when it had none.
    bool DeleteTexture(renderer::IRenderer* renderer);
    // Forgets the renderer's id without a GL call.
    void RemoveRenderer(renderer::IRenderer* renderer);
    // Whether this texture is made from that borrowed image.
    bool IsImage(const pz::Offscreen* image) const { return image && m_image == image; }

private:
    pz::map<renderer::IRenderer*, uint32> m_textures;
    pz::StringW m_path;
    pz::BinMem m_bytes;
    pz::Offscreen* m_image = nullptr;
};
