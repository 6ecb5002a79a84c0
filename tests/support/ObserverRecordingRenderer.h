#pragma once
// qortest::ObserverRecordingRenderer: a renderer that draws nothing and records, in order, the
// rendering listeners registered and unregistered and the textures deleted.
#include <support/FakeRenderer.h>

#include <string>
#include <vector>

namespace qortest {

class ObserverRecordingRenderer : public FakeRenderer {
public:
    bool DeleteTexture(uint32 texture) override
    {
        deleted.push_back(texture);
        return true;
    }
    void RegisterObserver(renderer::IRenderingListener* listener) override { registered.push_back(listener); }
    void UnregisterObserver(renderer::IRenderingListener* listener) override { unregistered.push_back(listener); }

    std::vector<uint32> deleted;
    std::vector<renderer::IRenderingListener*> registered;
    std::vector<renderer::IRenderingListener*> unregistered;
};

} // namespace qortest
