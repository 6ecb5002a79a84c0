#pragma once
// A tile component with nothing to build, upload or draw, for tests of what holds components.
#include <Sphere/Layers/GraphicComponent.h>

#include <vector>

namespace qortest {

class BareComponent : public IGraphicComponent {
public:
    using IGraphicComponent::IGraphicComponent;
    void Upload() override {}
    void CreateBuffers() override {}
    void Render(int) override {}
};

// A bare component that records the passes it is asked to draw, for tests of what layers draw.
class PassRecordingComponent : public BareComponent {
public:
    using BareComponent::BareComponent;
    void Render(int pass) override { passes.push_back(pass); }
    std::vector<int> passes;
};

} // namespace qortest
