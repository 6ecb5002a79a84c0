// The scene's frame steps, change notices and spatial queries: neutral answers (nothing drawn,
// nothing hit, no notice) until they are built here. They are declared already so that the
// scene's table keeps its order.
#include <Sphere/CSceneNew.h>

bool CSceneNew::Update(C3DCameraView*, Camera*, NCLabeller*) { return false; }
bool CSceneNew::Render(renderer::IRenderer*, C3DCameraView*, Camera*) { return false; }
bool CSceneNew::RenderLateObjects(renderer::IRenderer*, C3DCameraView*, Camera*) { return false; }
void CSceneNew::RenderCamerasPositions(renderer::IRenderer*, Camera*) {}
void CSceneNew::UpdateLabels(C3DCameraView*, Camera*, NCLabeller*) {}
bool CSceneNew::CalcIntersection(const pz::Vec3<double>&, const pz::Vec3<double>&, pz::Vec3<double>&,
                                 IGraphicObject*&, C3DCameraView*)
{
    return false;
}
void CSceneNew::InitGraphics(renderer::IRenderer*, renderer::IFontRenderer*, C3DCameraView*) {}
void CSceneNew::InitStyle(C3DCameraView*, IStyleContainer*) {}
bool CSceneNew::EraseOldVisibleObjects(C3DCameraView*, Camera*) { return false; }
IGraphicObject* CSceneNew::GetNearestSceneObject(pz::Vec3<double>) { return nullptr; }
bool CSceneNew::UploadDataToGPU(C3DCameraView*, Camera*) { return false; }
void CSceneNew::RemoveCameraView(C3DCameraView*) {}
void CSceneNew::SetUpdateScene() {}
void CSceneNew::SetUpdateDataProvider() {}
void CSceneNew::SetUpdateDataSet(unsigned long, unsigned long) {}
void CSceneNew::SetRedrawScene() {}
float CSceneNew::GetLastFrameTime() { return 0.0f; }
void CSceneNew::NotifyObjectHasChanged(IGraphicObject*) {}
bool CSceneNew::ProjectLongLatToObjectSurface(C3DCameraView*, const pz::Vec2<double>&, pz::Vec3<double>&, int)
{
    return false;
}
bool CSceneNew::GetDepthTest(Camera*, pz::Vec3<double>&, int) { return false; }
