#pragma once
// Frames of a Qt Quick scene graph for GL benchmarks: a framebuffer object of the bench context
// to draw into, and the render loop of QQuickRenderControl over one item that fills the target.
// Programs that include this link Qt5::Quick.
#include "support/GLBench.h"

#include <QOpenGLFramebufferObject>
#include <QtQuick/QQuickItem>
#include <QtQuick/QQuickRenderControl>
#include <QtQuick/QQuickWindow>
#include <benchmark/benchmark.h>

#include <memory>

namespace qorbench {

// A width x height framebuffer object with a combined depth-stencil buffer; empty without the
// bench context or when GL refuses it.
struct GLBenchTarget {
    std::unique_ptr<QOpenGLFramebufferObject> fbo;
    bool Make(int width, int height)
    {
        if (!TheGL())
            return false;
        fbo.reset(new QOpenGLFramebufferObject(width, height, QOpenGLFramebufferObject::CombinedDepthStencil));
        return fbo->isValid();
    }
    static QOpenGLContext* TheGL() { return TheGLBenchContext().context.get(); }
};

// One frame a benchmark iteration: beforeFrame(), then polish, sync and render of the item's
// window into a new target, and glFinish. The item is owned here and deleted after its window's
// nodes are gone.
template <class F>
void RunQuickFrames(benchmark::State& state, int width, int height, QQuickItem* item, F beforeFrame)
{
    std::unique_ptr<QQuickItem> owned(item);
    GLBenchTarget target;
    if (!target.Make(width, height)) {
        state.SkipWithError("no GL");
        return;
    }
    QQuickRenderControl control;
    QQuickWindow window(&control);
    window.setGeometry(0, 0, width, height);
    window.setColor(Qt::black);
    item->setParentItem(window.contentItem());
    item->setSize(QSizeF(width, height));
    window.setRenderTarget(target.fbo.get());
    control.initialize(GLBenchTarget::TheGL());
    QOpenGLFunctions* gl = GLBenchTarget::TheGL()->functions();
    for (auto _ : state) {
        beforeFrame();
        item->update();
        control.polishItems();
        control.sync();
        control.render();
        gl->glFinish();
    }
    control.invalidate();
    item->setParentItem(nullptr);
}

} // namespace qorbench
