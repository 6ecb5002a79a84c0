#pragma once
// Stand-in for the canvas buffer renderer of the screen layer until it lands here: nothing draws
// yet, so no renderer is made (-45) unless a maker is set on its seam. Its owner replaces the body
// in this file.
#include <Engine/ApiImpl/ProducerSeam.h>

#include <memory>

namespace qor {
class Canvas;
class ICanvasBufferRenderer;
} // namespace qor
namespace renderer {
class IRenderer;
}

namespace qorImpl {

// The producer gives the new renderer over the canvas, drawing with renderer (null for a canvas
// on no screen), and 0; null and -14 when it cannot be made.
class CBufferRenderer {
public:
    using TProduceSeam = TProducerSeam<CBufferRenderer, int(qor::ICanvasBufferRenderer*& out,
                                                            std::shared_ptr<qor::Canvas> canvas,
                                                            renderer::IRenderer* renderer)>;
    static int Produce(qor::ICanvasBufferRenderer*& out, std::shared_ptr<qor::Canvas> canvas,
                       renderer::IRenderer* renderer)
    {
        return TProduceSeam::Produce(out, std::move(canvas), renderer);
    }
};

} // namespace qorImpl
