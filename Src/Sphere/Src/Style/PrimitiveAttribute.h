#pragma once
// One vertex attribute of a primitive buffer's mesh: an offset into its GPU vertex buffer.
#include <Renderer/IRenderer.h>

#include <cstdint>

namespace primitive_shaders {

inline renderer::IRenderer::TAttributeDesc Attribute(uint8 kind, int32 size, uint8 type, bool normalized,
                                                     int32 stride, uint32 offset, uint32 buffer)
{
    renderer::IRenderer::TAttributeDesc desc;
    desc.kind = kind;
    desc.upload.size = size;
    desc.upload.type = type;
    desc.upload.normalized = normalized;
    desc.upload.stride = stride;
    desc.upload.data = reinterpret_cast<const void*>(std::uintptr_t(offset));
    desc.buffer = buffer;
    return desc;
}

} // namespace primitive_shaders
