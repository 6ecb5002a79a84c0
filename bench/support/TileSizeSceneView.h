#pragma once
// A scene view that only tells its tile size (256 pixels), so that a detached map view's marker
// point tiles group as on a screen.
#include <Sphere/SceneView.h>

namespace qorbench {

class TileSizeSceneView : public SceneView {
public:
    TileSizeSceneView() : SceneView(9, 0, 0, 400, 300, nullptr, nullptr, nullptr, 96, 1.0, nullptr, false) {}
    int getOptimalTextureQuadSize() override { return 256; }
};

} // namespace qorbench
