#pragma once
// The vertex shader of a GLSL program: a shader that may declare its vertex attributes. One that
// declares none leaves the program to ask GL for its active attributes.
#include <Platform/Types.h>
#include <Renderer/IShader.h>
#include <Renderer/RendererTypes.h>

namespace renderer {

class IVertexShader : public IShader {
public:
    // One attribute pointer as glVertexAttribPointer takes it.
    struct TAttributeUpload {
        int32 size;          // components per vertex, 1 to 4
        uint8 type;          // a TStorageType
        bool normalized = false;
        int32 stride;        // bytes from one vertex to the next
        const void* data;    // first component of vertex 0, or a byte offset into the bound buffer
    };

    int32 GetType() const override { return 0; }
    // Declaration index; the caller keeps index below the count.
    virtual const TShaderAttribute* GetAttribute(uint8 index) const
    {
        (void)index;
        return nullptr;
    }
    // The number of declared attributes; 0 tells the program to ask GL instead.
    virtual uint8 GetAttributeCount() const { return 0; }
};

} // namespace renderer
