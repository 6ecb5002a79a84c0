#pragma once
// qortest::GlobeRenderRecorder: a renderer that draws nothing and writes down, in order, the
// object, binding, flag and observer calls the globe's drawing code makes ("LoadTexture(256x256
// 0x3180 1) -> 7", "CreateFramebuffer(7) -> 8", "DeleteTexture(7)", "ResetFlag(4)", ...). It hands
// out increasing ids from 1 and can be told to refuse textures or framebuffers.
#include <support/FakeRenderer.h>

#include <cstdio>
#include <string>
#include <vector>

namespace qortest {

class GlobeRenderRecorder : public FakeRenderer {
public:
    std::vector<std::string> log;
    bool refuseTextures = false;
    bool refuseFramebuffers = false;
    uint32 activeTexture = 0;
    std::vector<renderer::IRenderingListener*> observers;

    // The entries of log that begin with prefix.
    std::vector<std::string> Of(const std::string& prefix) const
    {
        std::vector<std::string> out;
        for (const std::string& line : log)
            if (line.compare(0, prefix.size(), prefix) == 0)
                out.push_back(line);
        return out;
    }

    uint32 LoadTexture(const TTextureParam& p, const void** layers) override
    {
        const uint32 id = refuseTextures || layers == nullptr ? kNone : m_next++;
        Note("LoadTexture(%dx%d 0x%x %d) -> %d", p.width, p.height, unsigned(p.format), int(p.minFilter), int(id));
        if (id != kNone)
            activeTexture = id; // creating a texture binds it, as in GL
        return id;
    }
    uint32 CreateFramebuffer(const TFramebufferParam& p) override
    {
        const uint32 id = refuseFramebuffers ? kNone : m_next++;
        Note("CreateFramebuffer(%d) -> %d", int(p.colorTexture), int(id));
        return id;
    }
    bool DeleteTexture(uint32 id) override
    {
        Note("DeleteTexture(%d)", int(id));
        return true;
    }
    bool DeleteFramebuffer(uint32 id) override
    {
        Note("DeleteFramebuffer(%d)", int(id));
        return true;
    }
    void SetActiveTexture(uint32 id) override
    {
        activeTexture = id;
        Note("SetActiveTexture(%d)", int(id));
    }
    uint32 GetActiveTexture(TTextureType) const override { return activeTexture; }
    void SetFlag(int mask) override
    {
        FakeRenderer::SetFlag(mask);
        Note("SetFlag(%d)", mask);
    }
    void ResetFlag(int mask) override
    {
        FakeRenderer::ResetFlag(mask);
        Note("ResetFlag(%d)", mask);
    }
    void RegisterObserver(renderer::IRenderingListener* l) override
    {
        observers.push_back(l);
        Note("RegisterObserver");
    }
    void UnregisterObserver(renderer::IRenderingListener* l) override
    {
        for (auto it = observers.begin(); it != observers.end(); ++it)
            if (*it == l) {
                observers.erase(it);
                break;
            }
        Note("UnregisterObserver");
    }

protected:
    template <class... A> void Note(const char* format, A... args)
    {
        char line[160];
        std::snprintf(line, sizeof line, format, args...);
        log.push_back(line);
    }

    uint32 m_next = 1;
};

} // namespace qortest
