#pragma once
// The sixteen built-in shaders: eight vertex shaders, one per vertex layout (position alone or
// with any mix of texture coordinates, colour and normal), and eight fragment shaders, one per
// colour mode. A pair whose fragment varyings the vertex shader writes makes a program; one
// source serves OpenGL ES and desktop GL through the precision preamble.
#include <Platform/Strings/String.h>
#include <Platform/Types.h>
#include <Renderer/IShader.h>
#include <Renderer/IVertexShader.h>

namespace renderer {

enum TDefaultVertexShader : uint32 {
    EDefVS_P = 0,
    EDefVS_PT = 1,
    EDefVS_PC = 2,
    EDefVS_PN = 3,
    EDefVS_PTC = 4,
    EDefVS_PTN = 5,
    EDefVS_PCN = 6,
    EDefVS_PTCN = 7,
};

enum TDefaultFragmentShader : uint32 {
    EDefFS_EnvColor = 0,
    EDefFS_C = 1,
    EDefFS_T_EnvColor = 2,
    EDefFS_T_EnvColorA = 3,
    EDefFS_TC = 4,
    EDefFS_TCA = 5,
    EDefFS_Ta_EnvColor = 6,
    EDefFS_TaC = 7,
};

// The shaders' names, which are their class names, in the order of the kinds.
extern const char* const pszDefaultVSNames[8];
extern const char* const pszDefaultFSNames[8];

// The vertex shader for a mask of TVertexAttributeKind bits; CVSBasic_P for any mask that is not
// position with some of texture coordinates, colour and normal.
TDefaultVertexShader GetDefaultVertexShader(uint32 attributes);
// The kind must be 0 to 7.
const char* GetDefaultVertexShaderName(TDefaultVertexShader kind);
const char* GetDefaultFragmentShaderName(TDefaultFragmentShader kind);
// The precision macros lp, mp and hp (lowp, mediump, highp under GL ES, nothing elsewhere) that
// every shader source of the engine starts with.
const char* GetPrecisionPreamble();
// Whether programName is the name the shader manager gives the program of that pair: the vertex
// shader's name immediately followed by the fragment shader's.
bool SameProgram(const char* programName, TDefaultVertexShader vs, TDefaultFragmentShader fs);

// A built-in vertex shader with N attribute declarations (position first).
template <uint8 N> class CBasicVertexShader : public IVertexShader {
public:
    const char* GetSource() const override { return m_Source.GetPtr(); }
    const char* GetName() const override { return m_Name.GetPtr(); }
    const TShaderAttribute* GetAttribute(uint8 index) const override
    {
        return index < N ? &m_Attributes[index] : nullptr;
    }
    uint8 GetAttributeCount() const override { return N; }

protected:
    struct TDeclaration {
        const char* name;
        uint8 kind;
    };
    // The source is the precision preamble followed by the body.
    CBasicVertexShader(const char* name, const char* body, const TDeclaration (&declarations)[N]);

private:
    pz::StringA m_Source;
    pz::StringA m_Name;
    TShaderAttribute m_Attributes[N];
};

class CVSBasic_P : public CBasicVertexShader<1> {
public:
    CVSBasic_P();
};
class CVSBasic_PT : public CBasicVertexShader<2> {
public:
    CVSBasic_PT();
};
class CVSBasic_PC : public CBasicVertexShader<2> {
public:
    CVSBasic_PC();
};
class CVSBasic_PN : public CBasicVertexShader<2> {
public:
    CVSBasic_PN();
};
class CVSBasic_PTC : public CBasicVertexShader<3> {
public:
    CVSBasic_PTC();
};
class CVSBasic_PTN : public CBasicVertexShader<3> {
public:
    CVSBasic_PTN();
};
class CVSBasic_PCN : public CBasicVertexShader<3> {
public:
    CVSBasic_PCN();
};
class CVSBasic_PTCN : public CBasicVertexShader<4> {
public:
    CVSBasic_PTCN();
};

// A built-in fragment shader: the precision preamble followed by its body.
class CBasicFragmentShader : public IFragmentShader {
public:
    // The name stays empty.
    explicit CBasicFragmentShader(const char* body);

    const char* GetSource() const override { return m_Source.GetPtr(); }
    const char* GetName() const override { return m_Name.GetPtr(); }

protected:
    CBasicFragmentShader(const char* name, const char* body);

private:
    pz::StringA m_Source;
    pz::StringA m_Name;
};

class CFSBasic_EnvColor : public CBasicFragmentShader {
public:
    CFSBasic_EnvColor();
};
class CFSBasic_C : public CBasicFragmentShader {
public:
    CFSBasic_C();
};
class CFSBasic_T_EnvColor : public CBasicFragmentShader {
public:
    CFSBasic_T_EnvColor();
};
class CFSBasic_T_EnvColorA : public CBasicFragmentShader {
public:
    CFSBasic_T_EnvColorA();
};
class CFSBasic_TC : public CBasicFragmentShader {
public:
    CFSBasic_TC();
};
class CFSBasic_TCA : public CBasicFragmentShader {
public:
    CFSBasic_TCA();
};
class CFSBasic_Ta_EnvColor : public CBasicFragmentShader {
public:
    CFSBasic_Ta_EnvColor();
};
class CFSBasic_TaC : public CBasicFragmentShader {
public:
    CFSBasic_TaC();
};

} // namespace renderer
