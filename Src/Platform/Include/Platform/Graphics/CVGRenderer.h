#pragma once
// pz::CCVGRenderer: the process's one vector-graphics renderer (made and Init-ed by platform
// start-up). It holds the image being rendered in its image stream, lays a cairo surface
// directly over a 32-bit target's pixels, runs the operation loop over the elements and turns
// cairo's premultiplied pixels into straight alpha. pz::CCVGMgr drives it under its load lock.
#include <Platform/Alloc/MemMgr.h>
#include <Platform/Graphics/CVGElements.h>
#include <Platform/Graphics/CVGImageStream.h>
#include <Platform/Graphics/CVGMgr.h>
#include <Platform/Graphics/CairoMgr.h>
#include <Platform/Graphics/Offscreen.h>
#include <Platform/Threads/ThreadSync.h>

#include <cstdint>

namespace pz {

class CCVGRenderer : public pzAlloc {
public:
    enum ECairoMgr : int32 { cmStandard = 0, cmReplacing = 1 };
    static constexpr uint32 kBackground = 0xFFFFFF;
    // The RGB under a fresh surface, taken back out by post-processing. It is the calling
    // thread's own: a caller sets it around its loads (and restores it) without changing what
    // loads on other threads draw.
    static uint32 GetBackground();
    static void SetBackground(uint32 rgb);

    CCVGRenderer();
    virtual ~CCVGRenderer();
    CCVGRenderer(const CCVGRenderer&) = delete;
    CCVGRenderer& operator=(const CCVGRenderer&) = delete;

    // Prepares the element table and a kind-2 image stream; false when the table cannot be had.
    bool Init();
    // A new stream only when kind differs from the current one; other kinds than 0-2 leave none.
    void SetImgStream(std::int8_t kind);
    ICVGImageStream* GetImgStream() const { return m_pImgStream; }
    std::int8_t GetImgStreamKind() const { return m_nStreamKind; }
    void SetCairoMgr(ECairoMgr which, uint32 fromColour, uint32 toColour);
    CCairoMgr& GetCairoMgr() const { return *m_pCairoMgr; }
    void SetSysImage(bool sysImage) { m_bSysImage = sysImage; }
    CElementsMgr& GetElements() { return m_Elements; }
    // Held by every load from start to end: one renderer serves the whole process.
    ThreadSync& GetLoadLock() { return m_LoadLock; }

    // The image header and nominal size from the image stream.
    bool ReadHeader(float& width, float& height) const;
    // The header, then a surface for the scaled and rotated picture, centred.
    template <class TImage>
    bool ReadHeader(TImage& target, const CCVGMgr::TScale& scale, const CCVGMgr::TRotate& rotate) const;
    // The nominal size of the image in source, in the coding its header names; the image
    // stream is not touched.
    bool ReadSize(BinMem& source, float& width, float& height) const;
    // (Re)creates the target, fills it with the background at alpha 0 and lays the current
    // manager's surface over it; false for targets that are not 32 bits deep.
    bool CreateRenderSurface(Offscreen& target, int32 width, int32 height) const;
    // Releases the current manager's surface and context.
    void ReleaseRenderSurface() const { m_pCairoMgr->UnloadResources(); }
    // The operation loop over the image stream, positioned after the nominal size.
    bool Render();
    bool PostProcess(Offscreen& target, const CCVGMgr::TSize& size) const;
    // Rows of exactly width x 4 bytes.
    bool PostProcess(byte* pixels, const CCVGMgr::TSize& size) const;

    static CCairoMgr::EImageFormat OffscreenColorDepthToCVGImageFormat(Offscreen::PColorDepth depth);
    static CCairoMgr::EImageColor OffscreenColorTypeToCVGImageColor(Offscreen::PColorTypes type);
    // Half away from zero.
    static int32 Round(float v);

private:
    void PostProcessRows(byte* pixels, int32 width, int32 height, int32 stride, CCairoMgr::EImageColor colour) const;

    CElementsMgr m_Elements;
    CCairoMgr* m_pCairoMgr;
    mutable CCairoMgr m_StdCairoMgr;
    mutable CCairoMgrEx m_ExCairoMgr;
    ICVGImageStream* m_pImgStream = nullptr;
    bool m_bSysImage = false;
    std::int8_t m_nStreamKind = -1;
    ThreadSync m_LoadLock;
};

} // namespace pz
