#pragma once
// qortest::ModelRenderRecorder: the globe's recording renderer with a shader manager that also
// writes down program unloads ("UnloadProgram(100,1)"), for the scene objects that keep programs,
// textures and mesh buffers per renderer.
#include <support/GlobeRenderRecorder.h>

#include <cstdio>

namespace qortest {

class ModelShaderRecorder : public GlobeShaderRecorder {
public:
    explicit ModelShaderRecorder(std::vector<std::string>& log) : GlobeShaderRecorder(log), m_log(log) {}
    void UnloadProgram(uint32 program, bool keepGLProgram) override
    {
        char line[48];
        std::snprintf(line, sizeof line, "UnloadProgram(%u,%d)", unsigned(program), int(keepGLProgram));
        m_log.push_back(line);
    }

private:
    std::vector<std::string>& m_log;
};

class ModelRenderRecorder : public GlobeRenderRecorder {
public:
    ModelShaderRecorder modelShaders{log};
    renderer::IShaderManager* GetShaderManager() const override
    {
        return const_cast<ModelShaderRecorder*>(&modelShaders);
    }
    // The last matrix loaded into each stack (projection, view, model).
    pz::Mat4<float> loaded[3];
    void LoadMatrix(TMatrixType type, const pz::Mat4<float>& m) override
    {
        if (unsigned(type) < 3)
            loaded[type] = m;
        GlobeRenderRecorder::LoadMatrix(type, m);
    }
    // The number of log entries that begin with prefix.
    std::size_t Count(const std::string& prefix) const { return Of(prefix).size(); }
};

} // namespace qortest
