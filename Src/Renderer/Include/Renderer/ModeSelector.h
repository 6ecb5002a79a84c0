#pragma once
// renderer::Helper::ModeSelector: switches draw-call batching and shader autoselection for its
// lifetime and then puts back only what it changed. Ending a scope that switched batching off
// flushes the main batcher, so what was batched inside is drawn then.

namespace renderer {

class IRenderer;

namespace Helper {

class ModeSelector {
public:
    // A null renderer: nothing happens now or at destruction.
    ModeSelector(IRenderer* renderer, bool batching, bool autoselect);
    ~ModeSelector();
    ModeSelector(const ModeSelector&) = delete;
    ModeSelector& operator=(const ModeSelector&) = delete;

private:
    IRenderer* m_renderer = nullptr; // not owned
    bool m_prevBatching = false;
    bool m_prevAutoselect = false;
    bool m_batchingChanged = false;
    bool m_autoselectChanged = false;
};

} // namespace Helper
} // namespace renderer
