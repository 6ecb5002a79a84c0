#pragma once
// The GLSL sources of one program and the program built from them for each renderer (every GL
// object belongs to one renderer's context). Programs are built lazily on the render thread; the
// destructor issues no GL call.
#include <Platform/Alloc/MemMgr.h>
#include <Platform/STL/map.h>
#include <Platform/Strings/String.h>

namespace renderer {
class IRenderer;
class IShaderProgram;
} // namespace renderer

class ShaderContainer : public pzAlloc {
public:
    // Copies the three texts; the name is the program's key in the renderer's shader manager.
    ShaderContainer(const char* vertexSource, const char* fragmentSource, const char* name);
    ShaderContainer(const ShaderContainer&) = delete;
    ShaderContainer& operator=(const ShaderContainer&) = delete;

    // True when the renderer has a program, building it first when absent; a failed build is not
    // recorded, so the next call tries again.
    bool LoadShader(renderer::IRenderer* renderer);
    // The renderer's program, built first when absent; null when it cannot be built.
    renderer::IShaderProgram* GetShaderProgram(renderer::IRenderer* renderer);
    // Unloads the renderer's program through its shader manager and forgets it; contextLost keeps
    // the GL program (already gone with the context) and drops only the bookkeeping.
    void DeleteShader(renderer::IRenderer* renderer, bool contextLost);

private:
    pz::map<renderer::IRenderer*, renderer::IShaderProgram*> m_programs;
    pz::StringA m_vertexSource;
    pz::StringA m_fragmentSource;
    pz::StringA m_name;
};
