#pragma once
// NCFBOPoolMgr: the one registry of the offscreen colour textures and texture-backed framebuffers
// that the globe's tiles and layers render into. Callers ask by size, colour format and filter,
// and give each object back by its GL ids; a lost GL context makes the pool forget everything.
#include <Platform/Alloc/MemMgr.h>
#include <Platform/Math/Vectors/Vector2.h>
#include <Platform/STL/stl_vector.h>
#include <Platform/Types.h>
#include <Renderer/IRenderer.h>
#include <Renderer/RenderingListener.h>

class NCFBOPoolMgr : public pzAlloc, public renderer::IRenderingListener {
public:
    using TColorFormat = renderer::IRenderer::TColorFormat;
    using TFilterType = renderer::IRenderer::TFilterType;

    struct TTexItem {
        uint32 textureId = 0xFFFFFFFF;
        uint16 key = 0;
        bool bLocked = false; // handed out
    };

    struct TFBOItem {
        uint32 textureId = 0xFFFFFFFF; // the colour attachment
        uint16 key = 0;
        bool bLocked = false;
        uint32 framebufferId = 0xFFFFFFFF;
    };

    static constexpr int kDepthStencilSlots = 10;

    NCFBOPoolMgr();
    ~NCFBOPoolMgr() override;
    NCFBOPoolMgr(const NCFBOPoolMgr&) = delete;
    NCFBOPoolMgr& operator=(const NCFBOPoolMgr&) = delete;

    // The GL objects died with the context: forget every entry without deleting anything.
    void ContextReset() override;
    void Reset() { ContextReset(); }

    // Set before Create; not owned.
    void SetRenderer(renderer::IRenderer* renderer) { m_pRenderer = renderer; }
    renderer::IRenderer* GetRenderer() const { return m_pRenderer; }

    // Registers with the renderer and reserves the lists; always true.
    bool Create();
    // Unregisters, deletes every GL object held and empties both lists.
    void Dispose();

    // A locked texture or framebuffer of that kind. Ids of objects the renderer refused are
    // 0xFFFFFFFF; an entry holding one object of two is recorded all the same, one whose objects
    // were all refused is not (nothing could release it). When the list cannot grow the entry
    // comes back with its objects but unrecorded: releasing it deletes nothing.
    TTexItem GetTexture(const pz::Vec2<int>& size, TColorFormat format, TFilterType filter);
    // A framebuffer comes cleared to zero (no data), the caller's framebuffer active again.
    TFBOItem GetFramebuffer(const pz::Vec2<int>& size, TColorFormat format, TFilterType filter);
    // Delete the objects and drop the entry; ids the pool does not hold, and all -1, change nothing.
    void ReleaseTexture(uint32 texture);
    void ReleaseFramebuffer(uint32 texture, uint32 framebuffer);

    // (Re)create the entry's objects and key; true when every object was made.
    bool CreateTexture(TTexItem& item, const pz::Vec2<int>& size, TColorFormat format, TFilterType filter);
    bool CreateFramebuffer(TFBOItem& item, const pz::Vec2<int>& size, TColorFormat format, TFilterType filter);
    // Delete the entry's valid objects and mark them absent.
    void DestroyTexture(TTexItem& item);
    void DestroyFramebuffer(TFBOItem& item);

    // At most once per 5000 ms of the wall clock: 4 framebuffers and 8 textures kept per key.
    void CompactPool();
    // Keep the locked entries and the first n unlocked ones of each key, in their order.
    void CompactFramebufferPool(int keptPerKey);
    void CompactTexturePool(int keptPerKey);
    void ResetDepthStencilBuffers();

    // Bits 12-15 log2 width, 8-11 log2 height, 4-7 colour class, 0-3 the filter. Sizes are
    // powers of two up to 32,768; any other size gives a meaningless key.
    static uint16 MakeKey(const pz::Vec2<int>& size, TColorFormat format, TFilterType filter);
    static bool IsValidId(uint32 id) { return id != 0 && id != 0xFFFFFFFF; }

    const pz::vector<TTexItem>& Textures() const { return m_Textures; }
    const pz::vector<TFBOItem>& Framebuffers() const { return m_Framebuffers; }
    int64 GetDepthStencilSlot(int i) const { return m_DepthStencil[i]; }
    int64 GetLastCompactionTime() const { return m_nLastCompaction; }

private:
    // Creates one texture through the renderer without pixels; 0xFFFFFFFF when refused.
    uint32 LoadPoolTexture(const pz::Vec2<int>& size, TColorFormat format, TFilterType filter);

    pz::vector<TTexItem> m_Textures;     // in creation order
    pz::vector<TFBOItem> m_Framebuffers; // in creation order
    // Never filled; kept at -1 for the day a depth or stencil attachment is pooled.
    int64 m_DepthStencil[kDepthStencilSlots];
    int64 m_nLastCompaction = 0; // wall-clock milliseconds
    renderer::IRenderer* m_pRenderer = nullptr;
};
