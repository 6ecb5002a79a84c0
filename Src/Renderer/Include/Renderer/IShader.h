#pragma once
// A GLSL shader as a program is built from it: its type, its complete source and its name, and
// the attribute record that vertex shaders declare and programs report.
#include <Platform/Alloc/MemMgr.h>
#include <Platform/Strings/String.h>
#include <Platform/Types.h>

namespace renderer {

// One vertex attribute: the GLSL name, a TVertexAttributeKind and, in a program, the location
// the linked program gives the name (-1 when GL does not know it). In a vertex shader's own
// declarations the location carries no meaning.
struct TShaderAttribute {
    pz::StringA name;
    uint8 kind = 0;
    int32 location = -1;
};

class IShader : public pzAlloc {
public:
    virtual ~IShader() = default;
    // 0 for a vertex shader, 1 for a fragment shader.
    virtual int32 GetType() const = 0;
    // The complete zero-terminated GLSL source.
    virtual const char* GetSource() const = 0;
    // May be null for shaders that have no name.
    virtual const char* GetName() const = 0;
};

class IFragmentShader : public IShader {
public:
    int32 GetType() const override { return 1; }
};

} // namespace renderer
