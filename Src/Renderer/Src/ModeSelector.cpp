// Batching first, then autoselection, both ways: batching switched off flushes with the shader
// choice of the scope still in force.
#include <Renderer/IRenderer.h>
#include <Renderer/ModeSelector.h>

namespace renderer {
namespace Helper {

namespace {

void SetBatching(IRenderer* renderer, bool on)
{
    if (on)
        renderer->EnableDrawCallBatching();
    else
        renderer->DisableDrawCallBatching();
}

void SetAutoselect(IRenderer* renderer, bool on)
{
    if (on)
        renderer->EnableShaderAutoselect();
    else
        renderer->DisableShaderAutoselect();
}

} // namespace

ModeSelector::ModeSelector(IRenderer* renderer, bool batching, bool autoselect)
{
    if (renderer == nullptr)
        return;
    m_renderer = renderer;
    m_prevBatching = renderer->DrawCallBatching();
    m_prevAutoselect = renderer->ShaderAutoselect();
    m_batchingChanged = m_prevBatching != batching;
    m_autoselectChanged = m_prevAutoselect != autoselect;
    if (m_batchingChanged)
        SetBatching(renderer, batching);
    if (m_autoselectChanged)
        SetAutoselect(renderer, autoselect);
}

ModeSelector::~ModeSelector()
{
    if (m_renderer == nullptr)
        return;
    if (m_batchingChanged)
        SetBatching(m_renderer, m_prevBatching);
    if (m_autoselectChanged)
        SetAutoselect(m_renderer, m_prevAutoselect);
}

} // namespace Helper
} // namespace renderer
