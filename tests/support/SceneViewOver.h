#pragma once
// A real scene view, 64 x 48 at ratio 1, of a scene of class S (a recording one, say) through a
// new camera of it, drawn by the fake renderer. The scene is made before the view and goes after
// it, since the view unregisters from its scene as it goes.
#include <Sphere/CCamera.h>
#include <Sphere/SceneView.h>
#include <support/FakeRenderer.h>

namespace qortest {

template <class S> struct SceneViewParts {
    S scene;
    FakeRenderer renderer;
};

template <class S> class SceneViewOver : private SceneViewParts<S>, public SceneView {
public:
    SceneViewOver() : SceneView(0, 0, 0, 64, 48, &this->scene, &this->renderer, nullptr, 96, 1.0, nullptr, false)
    {
        pz::shared_ptr<ICamera> c =
            this->scene.CreateCamera(pz::Vec3<double>(1.5, 0, 0), pz::Quat<float>(0, 0, 0, 1), u"c").first;
        Init(&this->renderer, nullptr, pz::shared_ptr<Camera>(c, dynamic_cast<Camera*>(c.get())), 96);
    }
    S& Scene() { return this->scene; }
};

} // namespace qortest
