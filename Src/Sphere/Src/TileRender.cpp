// A tile's render target: so far its identity and its (empty) terrain box.
#include <Sphere/TileRender.h>

CTileRender::CTileRender(CSphere* sphere, renderer::IRenderer* renderer, CSphereDataCameraSpecific* viewState,
                         NCFBOPoolMgr* pool)
    : m_pRenderer(renderer), m_pSphere(sphere), m_pViewState(viewState), m_pPool(pool)
{
    (void)m_pRenderer;
    (void)m_pSphere;
    (void)m_pViewState;
    (void)m_pPool;
}

CTileRender::~CTileRender() = default;

void CTileRender::GetAABox(pz::Vec3<double>& minimum, pz::Vec3<double>& maximum) const
{
    minimum = pz::Vec3<double>(m_boxMin[0], m_boxMin[1], m_boxMin[2]);
    maximum = pz::Vec3<double>(m_boxMax[0], m_boxMax[1], m_boxMax[2]);
}

bool CTileRender::GetMeshRayIntersection(pz::Vec3<double>&, pz::Vec3<double>&, pz::Vec3<double>&)
{
    return false;
}
