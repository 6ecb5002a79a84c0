#pragma once
// Seam for the tile culler of one camera view: which quadtree tiles the view shows, at which level
// of detail, as render targets sorted by descending tile id. Only what the per-view state needs so
// far; the culling issue adds the pass and the quadtrees, and the callers do not change. Until
// then the list stays as its users leave it and the zoom level is 0.
#include <Platform/STL/shared_ptr.h>
#include <Platform/STL/stl_vector.h>

class CSphere;
class CSphereDataCameraSpecific;
class CTileRender;

class CCuller {
public:
    // Neither is owned.
    CCuller(CSphere* sphere, CSphereDataCameraSpecific* viewState) : m_pSphere(sphere), m_pViewState(viewState) {}
    CCuller(const CCuller&) = delete;
    CCuller& operator=(const CCuller&) = delete;

    void Init();
    // The visible tiles of the last pass.
    pz::vector<pz::shared_ptr<CTileRender>>& GetVisTiles() { return m_visTiles; }
    // The deepest level of the tiles of the last pass.
    int GetZoomLevel() const { return m_zoomLevel; }

private:
    int m_lastRowLevel3 = 0;
    CSphere* m_pSphere;
    CSphereDataCameraSpecific* m_pViewState;
    int m_zoomLevel = 0;
    pz::vector<pz::shared_ptr<CTileRender>> m_visTiles;
};
