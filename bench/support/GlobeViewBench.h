#pragma once
// The camera view benchmarks' common ground: a globe with one camera view drawn by a recording
// renderer on a settable clock, so that the view's animations step through the globe's state of
// the view.
#include <Sphere/C3DCameraView.h>
#include <Sphere/CCamera.h>
#include <Sphere/CSphere.h>
#include <support/FakeCameraClock.h>
#include <support/FakeLayerFactory.h>
#include <support/GlobeRenderRecorder.h>
#include <support/RecordingGL.h>

#include <memory>

namespace qorbench {

// The globe and one view of CameraT (a probe of the camera's record, say), 1280 x 720.
template <class CameraT> struct GlobeViewScene {
    qortest::ScopedFakeCameraClock clock;
    qortest::RecordingGL gl;
    qortest::ScopedFakeLayerFactory factory;
    qortest::GlobeRenderRecorder renderer;
    CSphere globe{0};
    pz::shared_ptr<CameraT> camera = pz::make_shared<CameraT>();
    std::unique_ptr<C3DCameraView> view;

    GlobeViewScene()
    {
        globe.Init();
        camera->SetFocusObject(&globe);
        view.reset(new C3DCameraView(pz::shared_ptr<Camera>(camera)));
        view->Init(1280, 720);
        globe.InitGraphics(&renderer, nullptr, view.get());
    }
    ~GlobeViewScene() { globe.DeleteCameraSphereObject(view.get()); }
};

} // namespace qorbench
