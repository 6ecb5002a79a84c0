#pragma once
// How a shader object of the layers leaves its program: the program is made active to be found,
// the listener removed, and the program unloaded only when no other listener is left on it.
#include <Renderer/IRenderer.h>
#include <Renderer/IShaderManager.h>
#include <Renderer/IShaderProgram.h>

// Nothing without a renderer or a shader manager (render thread).
inline void LeaveShaderProgram(renderer::IRenderer* renderer, uint32 program, renderer::IShaderListener* listener)
{
    renderer::IShaderManager* manager = renderer ? renderer->GetShaderManager() : nullptr;
    if (!manager)
        return;
    manager->SetActiveProgramId(program);
    renderer::IShaderProgram* active = manager->GetActiveProgram();
    if (active && active->RemoveListener(listener))
        manager->UnloadProgram(program, false);
}
