#pragma once
// A mesh attribute of floats read from a vertex buffer at a byte offset, as the globe's tiles
// and the model nodes describe their draws.
#include <Renderer/IRenderer.h>

#include <cstdint>

namespace sphere_mesh {

inline renderer::IRenderer::TAttributeDesc BufferFloats(uint8 kind, int32 size, int32 stride, uintptr_t offset,
                                                        uint32 buffer)
{
    renderer::IRenderer::TAttributeDesc attribute;
    attribute.kind = kind;
    attribute.upload.size = size;
    attribute.upload.type = renderer::ESto_Float;
    attribute.upload.stride = stride;
    attribute.upload.data = reinterpret_cast<const void*>(offset);
    attribute.buffer = buffer;
    return attribute;
}

} // namespace sphere_mesh
