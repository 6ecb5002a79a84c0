#pragma once
// Seam for the render target of one visible tile of a camera view: its tile id, envelope and, once
// the tile render issues land, its components, texture, mesh and picking copy. Only what the
// per-view state needs so far; the callers do not change. Until then a tile has no mesh: its box
// is empty and no ray meets its terrain.
#include <Platform/Alloc/MemMgr.h>
#include <Platform/Math/Envelope.h>
#include <Platform/Math/Vectors/Vector3.h>
#include <Platform/Types.h>

class CSphere;
class CSphereDataCameraSpecific;
class NCFBOPoolMgr;
namespace renderer {
class IRenderer;
}

class CTileRender : public pzAlloc {
public:
    // None is owned.
    CTileRender(CSphere* sphere, renderer::IRenderer* renderer, CSphereDataCameraSpecific* viewState,
                NCFBOPoolMgr* pool);
    virtual ~CTileRender();
    CTileRender(const CTileRender&) = delete;
    CTileRender& operator=(const CTileRender&) = delete;

    // Stores the tile's envelope in shifted units.
    void Init(pz::Envelope<int>& envelope) { m_envelope = envelope; }
    void SetId(uint64 id) { m_id = id; }
    // All ones until set.
    uint64 GetId() const { return m_id; }
    pz::Envelope<int>& GetRectEnclosing() { return m_envelope; }
    // The box around the tile's terrain mesh; empty (minimum above maximum) without one.
    void GetAABox(pz::Vec3<double>& minimum, pz::Vec3<double>& maximum) const;
    // The nearest hit of the ray with the tile's terrain mesh; false without one.
    bool GetMeshRayIntersection(pz::Vec3<double>& origin, pz::Vec3<double>& direction, pz::Vec3<double>& hit);

private:
    uint64 m_id = ~uint64(0);
    pz::Envelope<int> m_envelope;
    renderer::IRenderer* m_pRenderer;
    CSphere* m_pSphere;
    CSphereDataCameraSpecific* m_pViewState;
    NCFBOPoolMgr* m_pPool;
    float m_boxMin[3] = {10.0f, 10.0f, 10.0f};
    float m_boxMax[3] = {-10.0f, -10.0f, -10.0f};
};
