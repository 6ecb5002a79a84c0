#pragma once
// The vertex shader of a GLSL program. Only the attribute pointer record lives here so far; the
// shader interfaces themselves are completed with the shader programs.
#include <Platform/Types.h>
#include <Renderer/RendererTypes.h>

namespace renderer {

class IVertexShader {
public:
    // One attribute pointer as glVertexAttribPointer takes it.
    struct TAttributeUpload {
        int32 size;          // components per vertex, 1 to 4
        uint8 type;          // a TStorageType
        bool normalized = false;
        int32 stride;        // bytes from one vertex to the next
        const void* data;    // first component of vertex 0, or a byte offset into the bound buffer
    };
};

} // namespace renderer
