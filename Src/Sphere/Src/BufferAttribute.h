#pragma once
// Mesh attributes of floats: read from a vertex buffer at a byte offset, as the globe's tiles
// and the model nodes describe their draws, or from client memory.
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

// Floats of a client array, stride bytes apart, for attributes not taken from a buffer.
inline renderer::IRenderer::TAttributeDesc ClientFloats(int32 size, int32 stride, const float* data)
{
    renderer::IRenderer::TAttributeDesc attribute;
    attribute.kind = renderer::EAttr_Other;
    attribute.upload.size = size;
    attribute.upload.type = renderer::ESto_Float;
    attribute.upload.stride = stride;
    attribute.upload.data = data;
    attribute.buffer = 0xFFFFFFFF;
    return attribute;
}

} // namespace sphere_mesh
