#pragma once
// CVBOPolyLine: the polyline component of one tile, its one line buffer and the window through
// which it draws, and CStashPolyline, its stash. Private to the polyline layer.
#include <Platform/Math/Envelope.h>
#include <Platform/STL/shared_ptr.h>
#include <Renderer/RenderingListener.h>

#include <Sphere/Layers/CGraphicStash.h>
#include <Sphere/Layers/GraphicComponent.h>
#include <Sphere/Layers/PrimitiveBufferPolyLine.h>

#include <atomic>
#include <cstdint>

class CMapTexture;
class CMarginPointsCreator;

class CVBOPolyLine : public IGraphicComponent, public renderer::IRenderingListener {
public:
    // Registers with the renderer's listeners.
    CVBOPolyLine(renderer::IRenderer* renderer, const pz::Envelope<int>& tileEnvelope);
    ~CVBOPolyLine() override;

    void Upload() override { (void)UploadBuffer(); }
    // With tile data: loads the buffer, window (0, 0, 1, 1), the load's result (false without a
    // buffer). Through a fallback: only the window of this tile in the fallback's tile, false.
    bool UploadBuffer();
    void Release(bool releaseGpu) override;
    void CreateBuffers() override { (void)Build(); }
    // Builds the tile's one buffer (worker thread); false without a tile or when the buffer
    // already exists.
    bool Build();
    // One pass (low 16 bits 0: outer) of the fallback's buffer when drawing through it, else the own.
    void Render(int pass) override;
    // The buffer's GL objects died with the context: forget them and build again.
    void ContextReset() override { Release(false); }

    pz::Envelope<float> m_textureWindow; // all 0 until the first upload
    CMarginPointsCreator* m_pMarginPointsCreator = nullptr; // not owned; set by the stash
    CMapTexture* m_pMapTexture = nullptr;                   // not owned; set by the stash
    pz::shared_ptr<PrimitiveBufferPolyLine> m_pLineBuffer;
};

// Its Preprocess hands each component the map operations' margin points creator and line-pattern
// atlas. A tile texture also shows the lines of its four edge neighbours as far as their width
// reaches across the edge, so new data in a zone reaches the tiles within that reach too.
class CStashPolyline : public CLineStash<CVBOPolyLine> {
public:
    using CLineStash<CVBOPolyLine>::CLineStash;

    // One tile's lines are drawn up to reach map units beyond their centre lines (worker threads).
    void NoteReach(int64_t reach, const pz::Envelope<int>& tile);
    // The widest reach noted, in 1/kReachUnit of the width of the tile drawn.
    uint32_t GetReach() const { return m_reach.load(std::memory_order_relaxed); }

    static constexpr uint32_t kReachUnit = 4096;

protected:
    // The tile's envelope grown by the widest reach noted touches the zone.
    bool ZoneReaches(const pz::Envelope<int>& tile, const pz::Envelope<int>& zone) const override;

private:
    // Relative to the tile width, which follows the zoom as the widths in map units do. At most
    // one tile: only the edge neighbours draw a tile's lines.
    std::atomic<uint32_t> m_reach{0};
};
