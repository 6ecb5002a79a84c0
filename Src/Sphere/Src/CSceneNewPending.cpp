// The scene's spatial queries: neutral answers (nothing drawn, nothing hit) until they are built
// here. They are declared already so that the scene's table keeps its order.
#include <Sphere/CSceneNew.h>

void CSceneNew::RenderCamerasPositions(renderer::IRenderer*, Camera*) {}
bool CSceneNew::CalcIntersection(const pz::Vec3<double>&, const pz::Vec3<double>&, pz::Vec3<double>&,
                                 IGraphicObject*&, C3DCameraView*)
{
    return false;
}
IGraphicObject* CSceneNew::GetNearestSceneObject(pz::Vec3<double>) { return nullptr; }
bool CSceneNew::ProjectLongLatToObjectSurface(C3DCameraView*, const pz::Vec2<double>&, pz::Vec3<double>&, int)
{
    return false;
}
bool CSceneNew::GetDepthTest(Camera*, pz::Vec3<double>&, int) { return false; }
