// The component base: waiting for the work started for a component before it is used.
#include <Sphere/Layers/GraphicComponent.h>

void IGraphicComponent::WaitSessionGPU()
{
    if (m_tile)
        m_tile->WaitForLoad();
    if (m_sessionGPU) {
        pz::ThreadsPool::Instance()->Wait(m_sessionGPU, -1);
        m_sessionGPU = pz::shared_ptr<pz::ThreadsPool::TSession>();
    }
}

void IGraphicComponent::WaitSessionCollectLabels()
{
    if (m_sessionLabels) {
        pz::ThreadsPool::Instance()->Wait(m_sessionLabels, -1);
        m_sessionLabels = pz::shared_ptr<pz::ThreadsPool::TSession>();
    }
}
