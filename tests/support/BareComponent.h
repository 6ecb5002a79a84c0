#pragma once
// A tile component with nothing to build, upload or draw, for tests of what holds components.
#include <Sphere/Layers/GraphicComponent.h>

namespace qortest {

class BareComponent : public IGraphicComponent {
public:
    using IGraphicComponent::IGraphicComponent;
    void Upload() override {}
    void CreateBuffers() override {}
    void Render(int) override {}
};

} // namespace qortest
