#pragma once
// The renderer's shader manager: it builds, keeps and activates the GLSL programs and uploads
// uniforms for their listeners. Its operations are declared with the shader manager itself.

namespace renderer {

class IShaderManager {
public:
    virtual ~IShaderManager() = default;
};

} // namespace renderer
