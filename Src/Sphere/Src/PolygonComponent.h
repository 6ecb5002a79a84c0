#pragma once
// CVBOPolygon: all polygons of one tile of a custom polygon layer in one buffer; and
// CStashPolygon, its stash. Private to the polygon layer.
#include <Platform/Math/Envelope.h>
#include <Platform/STL/shared_ptr.h>
#include <Renderer/RenderingListener.h>

#include <Sphere/Layers/CGraphicStash.h>
#include <Sphere/Layers/GraphicComponent.h>
#include <Sphere/Layers/PrimitiveBuffer.h>

class CMapTexture;

class CVBOPolygon : public IGraphicComponent, public renderer::IRenderingListener {
public:
    // Registers with the renderer's listeners.
    CVBOPolygon(renderer::IRenderer* renderer, const pz::Envelope<int>& tileEnvelope);
    // Unregisters and deletes the buffer's GPU objects.
    ~CVBOPolygon() override;

    void Upload() override { (void)UploadBuffer(); }
    // With tile data: loads a set-up buffer, window (0, 0, 1, 1), the load's result. Through a
    // fallback: only the window of this tile in the fallback's tile, false.
    bool UploadBuffer();
    void Release(bool releaseGpu) override;
    void CreateBuffers() override { (void)BuildBuffer(); }
    // False without tile data or when the buffer exists; worker thread.
    bool BuildBuffer();
    // The fallback's buffer when one is attached, else the own; the pass is ignored.
    void Render(int pass) override;
    void ContextReset() override { Release(false); }

    // The part of the drawn buffer's tile that fills this tile; all 0 until the first upload.
    pz::Envelope<float> m_textureWindow;
    CMapTexture* m_pMapTexture = nullptr; // not owned; set by the stash
    pz::shared_ptr<PrimitiveBufferPolygon> m_pBuffer;
};

class CStashPolygon : public CGraphicStash<CVBOPolygon> {
public:
    using CGraphicStash<CVBOPolygon>::CGraphicStash;
    // Hands the component the map operations' line-pattern atlas.
    void Preprocess(pz::shared_ptr<IGraphicComponent>& component) override;
};
