/*
 * Builds a shader program from one pair of sources for each renderer that asks, and caches it by
 * renderer. GetShaderProgram loads on demand, so no earlier LoadShader call is needed; after
 * DeleteShader the next request builds the program again.
 */
#include <Sphere/ShaderContainer.h>

#include <Renderer/GenericShaders.h>
#include <Renderer/IRenderer.h>
#include <Renderer/IShaderManager.h>
#include <Renderer/IShaderProgram.h>

ShaderContainer::ShaderContainer(const char* vertexSource, const char* fragmentSource, const char* name)
    : m_vertexSource(vertexSource), m_fragmentSource(fragmentSource), m_name(name)
{
}

// A failure stores nothing, so a later call tries again.
bool ShaderContainer::LoadShader(renderer::IRenderer* renderer)
{
    if (!renderer)
        return false;
    if (m_programs.find(renderer) != m_programs.end())
        return true;
    renderer::IShaderManager* manager = renderer->GetShaderManager();
    if (!manager)
        return false;
    // The description only points at these locals, so they must live until CreateProgram returns.
    const CGenericVertexShader vertex(m_vertexSource.GetPtr());
    const CGenericFragmentShader fragment(m_fragmentSource.GetPtr());
    renderer::IShaderManager::TShaderProgramDesc desc;
    desc.name = m_name;
    desc.listener = nullptr;
    desc.vertexShader = &vertex;
    desc.fragmentShader = &fragment;
    renderer::IShaderProgram* program = manager->CreateProgram(desc);
    if (!program)
        return false;
    m_programs[renderer] = program;
    return true;
}

renderer::IShaderProgram* ShaderContainer::GetShaderProgram(renderer::IRenderer* renderer)
{
    if (!LoadShader(renderer))
        return nullptr;
    return m_programs[renderer];
}

void ShaderContainer::DeleteShader(renderer::IRenderer* renderer, bool contextLost)
{
    auto it = m_programs.find(renderer);
    if (it == m_programs.end())
        return;
    // A null renderer never gets this far, since LoadShader refuses to store one.
    renderer::IShaderManager* manager = renderer->GetShaderManager();
    if (manager && it->second)
        manager->UnloadProgram(it->second->GetHandle(), contextLost);
    m_programs.erase(it);
}
