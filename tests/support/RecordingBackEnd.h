#pragma once
// qortest::RecordingBackEnd: a renderer core whose back end writes down, in order, the calls the
// GPU object manager makes of it ("BindTexture(0,7)", "UpdateActiveTextureUnit(2)", ...); every
// other operation does nothing, as in StandInRenderer.
#include <support/StandInRenderer.h>

#include <string>
#include <vector>

namespace qortest {

class RecordingBackEnd : public StandInRenderer {
public:
    std::vector<std::string> log;

    void UpdateActiveTextureUnit(uint32 unit) override { Note("UpdateActiveTextureUnit", unit); }
    void BindTexture(TTextureType type, uint32 id) override { Note("BindTexture", uint32(type), id); }
    bool ReleaseTexture(uint32 id) override
    {
        Note("ReleaseTexture", id);
        return true;
    }
    void BindVBO(renderer::EVBOType type, uint32 id) override { Note("BindVBO", uint32(type), id); }
    void UpdateVBO(uint32 id, renderer::EVBOType type, const void*, uint32 offset, uint32 size) override
    {
        Note("UpdateVBO", id, uint32(type), offset, size);
    }
    bool ReleaseVBO(uint32 id) override
    {
        Note("ReleaseVBO", id);
        return true;
    }
    void BindFramebuffer(uint32 id) override { Note("BindFramebuffer", id); }
    bool ReleaseFramebuffer(uint32 id) override
    {
        Note("ReleaseFramebuffer", id);
        return true;
    }
    void ClearOpenGLObjects(bool deleteGLObjects) override { Note("ClearOpenGLObjects", deleteGLObjects ? 1 : 0); }

    // The calls since the last Take, and a fresh start.
    std::vector<std::string> Take()
    {
        std::vector<std::string> taken;
        taken.swap(log);
        return taken;
    }

private:
    // 0xFFFFFFFF is written "none".
    template <class... A> void Note(const char* name, A... values)
    {
        std::string text = std::string(name) + "(";
        const char* separator = "";
        for (uint32 value : {uint32(values)...}) {
            text += separator + (value == 0xFFFFFFFF ? std::string("none") : std::to_string(value));
            separator = ",";
        }
        log.push_back(text + ")");
    }
};

} // namespace qortest
