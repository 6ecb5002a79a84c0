// The layer factory's neutral bodies until the layer framework lands: no layers, no terrain. This
// file holds nothing else and stays out of the unity batches, so that a test program that defines
// these members itself never pulls this object, and with it a second copy of them, from the
// library.
#include <Sphere/Layers/CLayerFactory.h>

CLayerFactory::CLayerFactory() = default;

void CLayerFactory::Init(CSphere*, CSphereDataCameraSpecific*, renderer::IRenderer*, MapOperations*,
                         ISceneUpdateNotifier*)
{
}

void CLayerFactory::SetStyle(IStyleContainer*) {}

bool CLayerFactory::Is3DMap() const { return false; }

bool CLayerFactory::IsSatelliteMap() const { return false; }

bool CLayerFactory::HasAtmosphereLayer() const { return false; }

bool CLayerFactory::HasWireframeLayer() const { return false; }

pz::vector<pz::shared_ptr<IRenderLayer>>* CLayerFactory::GetVisibleLayers() { return &m_visibleLayers; }

void CLayerFactory::Load(Camera*, C3DCameraView*, NCLabeller*) {}

void CLayerFactory::CollectLabels(C3DCameraView*, Camera*, NCLabeller*) {}

void CLayerFactory::RenderToTexture(Camera*, C3DCameraView*) {}

void CLayerFactory::Render(C3DCameraView*, Camera*, GLESAtmosphereRenderer*) {}

void CLayerFactory::RenderLateObjects(C3DCameraView*, Camera*) {}

void CLayerFactory::ClearComponents() {}

int CLayerFactory::GetTileTextureSize(pz::shared_ptr<CTileRender>, C3DCameraView*) { return 0; }

void CLayerFactory::HandleElevationLayer() {}

void CLayerFactory::TriggerTextureRegeneration(unsigned long) {}

bool CLayerFactory::GetAABox(unsigned long, int&, int&, unsigned long&) { return false; }

int CLayerFactory::GetElevationOnPoint(const pz::Vec2<int>&, eElevationOnPointMode, bool, bool) { return 0; }

int CLayerFactory::GetCollisionOffset(const pz::Vec3<double>&, const pz::Vec3<double>*, const pz::Vec3<double>*,
                                      double)
{
    return 2147483647;
}

bool CLayerFactory::RemoveLayer(long) { return false; }

bool CLayerFactory::MoveLayer(unsigned long, unsigned long) { return false; }

bool CLayerFactory::HideLayer(bool, unsigned long) { return false; }

bool CLayerFactory::IsLayerHidden(unsigned long) { return false; }

long CLayerFactory::CreateCustomLayer(const ILayerCustomization&, long) { return -1; }

pz::map<long, const ILayerCustomization*>* CLayerFactory::GetCustomLayersMap() { return &m_customLayers; }

bool CLayerFactory::GetLayersByType(const char16_t*, pz::vector<unsigned long>&) { return false; }
