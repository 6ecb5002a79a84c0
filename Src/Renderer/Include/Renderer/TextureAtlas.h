#pragma once
// renderer::CTextureAtlas: the renderer's texture atlas. Images go on shelves (rows) from the
// top-left corner, left to right, a new shelf below the tallest image of the last one; nothing is
// ever moved or freed on its own, a full atlas is emptied as a whole. The texture is made on first
// use from a zero-filled image, so texels no image covers read 0; each placement uploads only its
// own rectangle.
//
//   y 0  +--------+---------  shelf 1: m_rowHeight 4 (the tallest image in it)
//        | 10 x 4 |
//   y 4  +--------+------+--  shelf 2: m_rowTop 4; a 6 x 6 image landed beside the 10 x 6
//        | 10 x 6 | 6x6  |
//   y 10 +--------+------+--  the next shelf starts here once an image overruns m_width
#include <Platform/Alloc/MemMgr.h>
#include <Platform/Graphics/Offscreen.h>
#include <Renderer/ITextureAtlas.h>

namespace renderer {

class CTextureAtlas : public ITextureAtlas, public pzAlloc {
public:
    // Size 0 x 0 and no texture until Construct; the renderer is not owned.
    explicit CTextureAtlas(IRenderer* renderer);
    ~CTextureAtlas() override;
    CTextureAtlas(const CTextureAtlas&) = delete;
    CTextureAtlas& operator=(const CTextureAtlas&) = delete;

    bool Construct(TColorFormat format, uint32 width, uint32 height) override;
    void Release() override;
    // Does nothing: the atlas holds no resource beyond its object.
    void Destroy() {}
    // Also false, with nothing placed, while the atlas has no texture (a format above 32 bits
    // per texel, or a texture the renderer could not make).
    bool AddTexture(const TTextureData& data, pz::Envelope<float>& texCoords, bool& reset,
                    bool allowReset) override;
    void Reset() override;
    TColorFormat GetColorFormat() const override { return m_colorFormat; }
    uint32 GetWidth() const override { return m_width; }
    uint32 GetHeight() const override { return m_height; }
    uint32 GetTextureId() const override { return m_textureId; }
    // Without a texture yet, tries to make it (again) first; then the renderer's
    // SetActiveTexture, also with 0xFFFFFFFF.
    void SetActive() override;

    static constexpr uint32 kNoTexture = 0xFFFFFFFF;
    static constexpr uint32 kDefaultSize = 512;

private:
    // The zero-filled backing image of the atlas's size; false for a format of more than 4 bytes
    // per texel or when the image cannot be had.
    bool CreateOffscreen();
    void DestroyOffscreen();

    TColorFormat m_colorFormat = TColorFormat(0); // none until Construct
    uint32 m_width = 0;
    uint32 m_height = 0;
    uint32 m_cursorX = 0;
    uint32 m_rowTop = 0;
    uint32 m_rowHeight = 0;
    uint32 m_textureCount = 0;
    uint32 m_textureId = kNoTexture;
    bool m_sizeCheckPending = false;
    pz::Offscreen m_image;
    IRenderer* m_renderer;
};

} // namespace renderer
