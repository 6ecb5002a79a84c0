/*
 * Turns each overridden set-up call into one text entry at the end of a shared log, so that a test
 * can compare both the calls and their order. Plain values go into the entry's text, while shared
 * pointers and the scale function are kept in members instead. No override forwards to the base
 * class.
 */
#pragma once
// qortest::RecordingSceneObject: a factory object that writes down, in order, the set-up calls a
// scene object receives from the main controller and the API's scene objects ("SetMeshSource",
// "AddTexture 3 0", "SetColor 0.2 0.6 1 1", "Hide true", ...), and keeps what they gave it.
#include <Sphere/IGraphicObject.h>
#include <Sphere/ObjLoaderFromFileToGPU.h>
#include <Sphere/ShaderContainer.h>
#include <Sphere/TextureContainer.h>

#include <sstream>
#include <string>
#include <vector>

namespace qortest {

class RecordingSceneObject : public IGraphicObject {
public:
    explicit RecordingSceneObject(long id) : IGraphicObject(id) {}
    bool Init() override
    {
        m_log.push_back("Init");
        return true;
    }
    void SetShaderContainer(pz::shared_ptr<ShaderContainer> s) override
    {
        m_log.push_back("SetShaderContainer");
        // The log entry does not show the pointer, so a null container can be told only from this
        // member.
        m_shader = s;
    }
    void SetShaderContainerWithTexture(pz::shared_ptr<ShaderContainer> s) override
    {
        m_log.push_back("SetShaderContainerWithTexture");
        m_texturedShader = s;
    }
    void SetMeshSource(pz::shared_ptr<ObjLoaderFromFileToGPU> loader) override
    {
        m_log.push_back("SetMeshSource");
        m_loader = loader;
    }
    void AddTexture(unsigned int index, pz::shared_ptr<TextureContainer> texture, int last) override
    {
        m_log.push_back("AddTexture " + std::to_string(index) + " " + std::to_string(last));
        // A later call replaces the texture of an earlier one, whatever the index; the log still
        // has both indices.
        m_texture = texture;
    }
    void SetObjectAutomaticallyVisibleInAllViews(bool visible) override
    {
        m_log.push_back(std::string("SetObjectAutomaticallyVisibleInAllViews ") + (visible ? "true" : "false"));
    }
    void SetColor(const pz::Vec4<double>& c) override
    {
        std::ostringstream s;
        // Streaming drops trailing zeros, so 0.2 and 1.0 give "0.2" and "1", where std::to_string
        // would give "0.200000" and "1.000000".
        s << "SetColor " << c.x << " " << c.y << " " << c.z << " " << c.w;
        m_log.push_back(s.str());
    }
    bool RegisterAutoScaleFunction(TAutoScaleFunction f) override
    {
        m_log.push_back("RegisterAutoScaleFunction");
        // Kept but not called here.
        m_scale = f;
        return true;
    }
    void Hide(bool hide) override { m_log.push_back(std::string("Hide ") + (hide ? "true" : "false")); }

    std::vector<std::string> m_log;
    pz::shared_ptr<ShaderContainer> m_shader;
    pz::shared_ptr<ShaderContainer> m_texturedShader;
    pz::shared_ptr<ObjLoaderFromFileToGPU> m_loader;
    pz::shared_ptr<TextureContainer> m_texture;
    TAutoScaleFunction m_scale;
};

} // namespace qortest
