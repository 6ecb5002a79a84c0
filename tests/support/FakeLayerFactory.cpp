/*
 * Replaces the layer factory with one that logs each call and answers from the installed fake's
 * fields. Each member notes its call first, then reads its answer or stores its arguments, so the
 * log has the call even when the answer is a refusal. The two render steps hand control to a
 * test's callback, which is how a test can act in the middle of a frame. With no fake installed
 * the members still return fixed values such as false or 0.
 */
#include "support/FakeLayerFactory.h"

#include <Sphere/Layers/CLayerFactory.h>

namespace {

qortest::ScopedFakeLayerFactory* g_pFake = nullptr;

// The installed fake's log, or nothing when none is installed.
void Note(const std::string& call)
{
    if (g_pFake)
        g_pFake->calls.push_back(call);
}

} // namespace

namespace qortest {

ScopedFakeLayerFactory::ScopedFakeLayerFactory() : m_previous(g_pFake) { g_pFake = this; }

// Restores the fake that was covered at construction, so fakes have to be destroyed in the reverse
// order of their installation.
ScopedFakeLayerFactory::~ScopedFakeLayerFactory() { g_pFake = m_previous; }

ScopedFakeLayerFactory* ScopedFakeLayerFactory::Current() { return g_pFake; }

} // namespace qortest

// Logged only if a fake is installed before the factory is built.
CLayerFactory::CLayerFactory() { Note("CLayerFactory()"); }

void CLayerFactory::Init(CSphere* sphere, CSphereDataCameraSpecific* viewState, renderer::IRenderer* renderer,
                         MapOperations* mapOperations, ISceneUpdateNotifier* notifier)
{
    Note("Init");
    // Each Init overwrites the previous arguments; the number of calls can be read from the log.
    // Only pointers are stored, nothing is owned.
    if (g_pFake)
        g_pFake->lastInit = {sphere, viewState, renderer, mapOperations, notifier};
}

void CLayerFactory::SetStyle(IStyleContainer*) { Note("SetStyle"); }

bool CLayerFactory::Is3DMap() const
{
    Note("Is3DMap");
    return g_pFake && g_pFake->is3DMap;
}

bool CLayerFactory::IsSatelliteMap() const
{
    Note("IsSatelliteMap");
    return g_pFake && g_pFake->isSatelliteMap;
}

bool CLayerFactory::HasAtmosphereLayer() const
{
    Note("HasAtmosphereLayer");
    return g_pFake && g_pFake->hasAtmosphere;
}

bool CLayerFactory::HasWireframeLayer() const
{
    Note("HasWireframeLayer");
    return g_pFake && g_pFake->hasWireframe;
}

pz::vector<pz::shared_ptr<IRenderLayer>>* CLayerFactory::GetVisibleLayers()
{
    Note("GetVisibleLayers");
    // Hands out the factory's own list, never null. No member here fills it.
    return &m_visibleLayers;
}

void CLayerFactory::Load(Camera*, C3DCameraView*, NCLabeller*) { Note("Load"); }

void CLayerFactory::CollectLabels(C3DCameraView*, Camera*, NCLabeller*) { Note("CollectLabels"); }

void CLayerFactory::RenderToTexture(Camera* camera, C3DCameraView* view)
{
    Note("RenderToTexture");
    // The callback runs after the note, so lines it causes follow "RenderToTexture" in the log. An
    // empty std::function would throw if called, hence the check.
    if (g_pFake && g_pFake->onRenderToTexture)
        g_pFake->onRenderToTexture(camera, view);
}

void CLayerFactory::Render(C3DCameraView* view, Camera* camera, GLESAtmosphereRenderer* atmosphere)
{
    // The text tells only whether an atmosphere renderer was passed; the pointer itself goes to
    // onRender.
    Note(atmosphere ? "Render(atmosphere)" : "Render(none)");
    if (g_pFake && g_pFake->onRender)
        g_pFake->onRender(view, camera, atmosphere);
}

void CLayerFactory::RenderLateObjects(C3DCameraView*, Camera*) { Note("RenderLateObjects"); }

void CLayerFactory::ClearComponents() { Note("ClearComponents"); }

int CLayerFactory::GetTileTextureSize(pz::shared_ptr<CTileRender>, C3DCameraView*)
{
    Note("GetTileTextureSize");
    return g_pFake ? g_pFake->tileTextureSize : 0;
}

void CLayerFactory::HandleElevationLayer() { Note("HandleElevationLayer"); }

void CLayerFactory::TriggerTextureRegeneration(unsigned long tile)
{
    Note("TriggerTextureRegeneration(" + std::to_string(tile) + ")");
}

bool CLayerFactory::GetAABox(unsigned long tile, int& min, int& max, unsigned long& tileOut)
{
    Note("GetAABox(" + std::to_string(tile) + ")");
    if (!g_pFake)
        return false;
    // find rather than operator[], so asking about an unlisted tile does not add a box for it.
    auto it = g_pFake->boxes.find(tile);
    if (it == g_pFake->boxes.end())
        return false;
    // The outputs are written only on a hit. With boxes[5] = {-32, 64, 7}, asking for tile 5 gives
    // min -32 and max 64, that is -1 m to 2 m, and tile 7; asking for tile 6 leaves all three as
    // they were.
    min = it->second.min;
    max = it->second.max;
    tileOut = it->second.tile;
    return true;
}

int CLayerFactory::GetElevationOnPoint(const pz::Vec2<int>& point, eElevationOnPointMode mode, bool first,
                                       bool second)
{
    Note("GetElevationOnPoint");
    if (!g_pFake)
        return 0;
    // The log line carries no arguments, so they are kept here, before elevationAt runs: the
    // callback already finds its own question in the list.
    g_pFake->elevationAsks.push_back({point, int(mode), first, second});
    // A set elevationAt wins over the fixed elevation, even when it returns 0.
    return g_pFake->elevationAt ? g_pFake->elevationAt(point) : g_pFake->elevation;
}

int CLayerFactory::GetCollisionOffset(const pz::Vec3<double>& position, const pz::Vec3<double>* axes,
                                      const pz::Vec3<double>* directions, double minimumAltitude)
{
    Note("GetCollisionOffset");
    // axes and directions are stored as bare pointers: a test may compare them later, but may read
    // through them only while the caller's arrays live.
    if (g_pFake)
        g_pFake->collisionAsks.push_back({position, axes, directions, minimumAltitude});
    // The largest 32-bit int, returned with or without a fake; the question never changes it.
    return 2147483647;
}

bool CLayerFactory::RemoveLayer(long layer)
{
    Note("RemoveLayer(" + std::to_string(layer) + ")");
    return false;
}

bool CLayerFactory::MoveLayer(unsigned long layer, unsigned long position)
{
    Note("MoveLayer(" + std::to_string(layer) + "," + std::to_string(position) + ")");
    return false;
}

bool CLayerFactory::HideLayer(bool hide, unsigned long layer)
{
    // The flag prints as a number: hiding layer 4 gives "HideLayer(1,4)", showing it
    // "HideLayer(0,4)".
    Note("HideLayer(" + std::to_string(hide) + "," + std::to_string(layer) + ")");
    return false;
}

bool CLayerFactory::IsLayerHidden(unsigned long layer)
{
    Note("IsLayerHidden(" + std::to_string(layer) + ")");
    return false;
}

long CLayerFactory::CreateCustomLayer(const ILayerCustomization&, long customId)
{
    Note("CreateCustomLayer(" + std::to_string(customId) + ")");
    // The same answer for every customId; the customization is not stored, so the map from
    // GetCustomLayersMap does not grow.
    return -1;
}

pz::map<long, const ILayerCustomization*>* CLayerFactory::GetCustomLayersMap()
{
    Note("GetCustomLayersMap");
    return &m_customLayers;
}

bool CLayerFactory::GetLayersByType(const char16_t*, pz::vector<unsigned long>&)
{
    Note("GetLayersByType");
    // The caller's vector is left as it came, not cleared.
    return false;
}
