#pragma once
// qortest::ObserverRecordingRenderer: a renderer that draws nothing, hands out empty textures and
// framebuffers under fresh ids (from 100), and records, in order, the rendering listeners
// registered and unregistered and the textures and framebuffers deleted.
#include <support/FakeRenderer.h>

#include <string>
#include <vector>

namespace qortest {

class ObserverRecordingRenderer : public FakeRenderer {
public:
    using FakeRenderer::LoadTexture;
    uint32 LoadTexture(const TTextureParam&, const void**) override { return m_nextId++; }
    uint32 CreateFramebuffer(const TFramebufferParam&) override { return m_nextId++; }
    bool DeleteTexture(uint32 texture) override
    {
        deleted.push_back(texture);
        return true;
    }
    bool DeleteFramebuffer(uint32 framebuffer) override
    {
        deletedFramebuffers.push_back(framebuffer);
        return true;
    }
    void RegisterObserver(renderer::IRenderingListener* listener) override { registered.push_back(listener); }
    void UnregisterObserver(renderer::IRenderingListener* listener) override { unregistered.push_back(listener); }

    std::vector<uint32> deleted;
    std::vector<uint32> deletedFramebuffers;
    std::vector<renderer::IRenderingListener*> registered;
    std::vector<renderer::IRenderingListener*> unregistered;

private:
    uint32 m_nextId = 100;
};

} // namespace qortest
