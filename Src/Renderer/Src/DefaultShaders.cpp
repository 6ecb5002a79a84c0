// The sources of the built-in shaders, their names and the mapping of a vertex layout to its
// vertex shader.
#include <Renderer/DefaultShaders.h>

#include <Renderer/RendererTypes.h>

#include <cstring>

namespace renderer {

namespace {

// Every declaration of the bodies names its precision through these macros, so no default float
// precision is needed on OpenGL ES, and desktop GLSL, which has no precisions, sees none.
const char kPrecisionPreamble[] =
    "#ifdef GL_ES\n"
    "#define lp lowp\n"
    "#define mp mediump\n"
    "#define hp highp\n"
    "#else\n"
    "#define lp\n"
    "#define mp\n"
    "#define hp\n"
    "#endif\n";

// The position is scaled by 8.0 as a whole vector, w included.
#define QOR_VS_POSITION "    gl_Position = umTransfMatrix * avPosition * 8.0;\n"
// The light position is taken as a direction, not relative to the vertex.
#define QOR_VS_LIGHT                                                                                \
    "    mp vec3 vFragLight = normalize(uvLightPosition);\n"                                       \
    "    mp vec3 vFragNormal = normalize(avNormal);\n"                                             \
    "    vfLightFactor = max(0.0, dot(vFragLight, vFragNormal));\n"

// The division by w cancels the factor 8.0, so a vertex lands where the unscaled product would put
// it. This is the one vertex body that writes gl_PointSize; GL leaves the size undefined for
// points drawn with the others.
const char kBodyP[] =
    "attribute hp vec4 avPosition;\n"
    "uniform hp mat4 umTransfMatrix;\n"
    "uniform hp float pointsize;\n"
    "void main()\n"
    "{\n" QOR_VS_POSITION
    "    gl_PointSize = pointsize;\n"
    "}\n";

// A varying links by name and type, so vvTexCoord must stay spelled and typed here as in the
// textured fragment bodies. An array of two floats per position still feeds the vec4 avPosition,
// since GL completes (x, y) to (x, y, 0, 1).
const char kBodyPT[] =
    "attribute hp vec4 avPosition;\n"
    "attribute mp vec2 avTexCoord;\n"
    "uniform hp mat4 umTransfMatrix;\n"
    "varying mp vec2 vvTexCoord;\n"
    "void main()\n"
    "{\n" QOR_VS_POSITION
    "    vvTexCoord = avTexCoord;\n"
    "}\n";

const char kBodyPC[] =
    "attribute hp vec4 avPosition;\n"
    "attribute mp vec4 avColor;\n"
    "uniform hp mat4 umTransfMatrix;\n"
    "varying mp vec4 vvColor;\n"
    "void main()\n"
    "{\n" QOR_VS_POSITION
    "    vvColor = avColor;\n"
    "}\n";

// The normal is not transformed by umTransfMatrix, so uvLightPosition must be given in the same
// space as the vertex normals. With normal (0, 0, 1), a light at (0, 0, 5) gives the factor 1, and
// one at (0, 0, -5) gives -1, which max raises to 0. Neither vector may be zero, as normalize has
// no defined result for it.
const char kBodyPN[] =
    "attribute hp vec4 avPosition;\n"
    "attribute mp vec3 avNormal;\n"
    "uniform hp mat4 umTransfMatrix;\n"
    "uniform mp vec3 uvLightPosition;\n"
    "varying mp float vfLightFactor;\n"
    "void main()\n"
    "{\n" QOR_VS_POSITION QOR_VS_LIGHT
    "}\n";

const char kBodyPTC[] =
    "attribute hp vec4 avPosition;\n"
    "attribute mp vec2 avTexCoord;\n"
    "attribute mp vec4 avColor;\n"
    "uniform hp mat4 umTransfMatrix;\n"
    "varying mp vec2 vvTexCoord;\n"
    "varying mp vec4 vvColor;\n"
    "void main()\n"
    "{\n" QOR_VS_POSITION
    "    vvTexCoord = avTexCoord;\n"
    "    vvColor = avColor;\n"
    "}\n";

const char kBodyPTN[] =
    "attribute hp vec4 avPosition;\n"
    "attribute mp vec2 avTexCoord;\n"
    "attribute mp vec3 avNormal;\n"
    "uniform hp mat4 umTransfMatrix;\n"
    "uniform mp vec3 uvLightPosition;\n"
    "varying mp vec2 vvTexCoord;\n"
    "varying mp float vfLightFactor;\n"
    "void main()\n"
    "{\n" QOR_VS_POSITION
    "    vvTexCoord = avTexCoord;\n" QOR_VS_LIGHT
    "}\n";

const char kBodyPCN[] =
    "attribute hp vec4 avPosition;\n"
    "attribute mp vec4 avColor;\n"
    "attribute mp vec3 avNormal;\n"
    "uniform hp mat4 umTransfMatrix;\n"
    "uniform mp vec3 uvLightPosition;\n"
    "varying mp vec4 vvColor;\n"
    "varying mp float vfLightFactor;\n"
    "void main()\n"
    "{\n" QOR_VS_POSITION
    "    vvColor = avColor;\n" QOR_VS_LIGHT
    "}\n";

const char kBodyPTCN[] =
    "attribute hp vec4 avPosition;\n"
    "attribute mp vec2 avTexCoord;\n"
    "attribute mp vec4 avColor;\n"
    "attribute mp vec3 avNormal;\n"
    "uniform hp mat4 umTransfMatrix;\n"
    "uniform mp vec3 uvLightPosition;\n"
    "varying mp vec2 vvTexCoord;\n"
    "varying mp vec4 vvColor;\n"
    "varying mp float vfLightFactor;\n"
    "void main()\n"
    "{\n" QOR_VS_POSITION
    "    vvTexCoord = avTexCoord;\n"
    "    vvColor = avColor;\n" QOR_VS_LIGHT
    "}\n";

// The alpha test of the textured modes: only fully opaque texels are drawn.
#define QOR_FS_OPAQUE_TEXEL                                                                         \
    "    mp vec4 vTex = texture2D(usTexSampler, vvTexCoord);\n"                                   \
    "    if (vTex.w != 1.0)\n"                                                                    \
    "        discard;\n"

// Reads no varying, so it links with any of the vertex bodies above.
const char kBodyEnvColor[] =
    "uniform mp vec4 uvEnvColor;\n"
    "void main()\n"
    "{\n"
    "    gl_FragColor = uvEnvColor;\n"
    "}\n";

// Needs a vertex body that writes vvColor: PC, PTC, PCN or PTCN. With another one the program does
// not link.
const char kBodyC[] =
    "varying mp vec4 vvColor;\n"
    "void main()\n"
    "{\n"
    "    gl_FragColor = vvColor;\n"
    "}\n";

// Needs a vertex body that writes vvTexCoord. The sampler carries no precision macro because GLSL
// ES gives sampler2D a default precision, which it does not do for floats in fragment shaders.
const char kBodyT_EnvColor[] =
    "uniform sampler2D usTexSampler;\n"
    "uniform mp vec4 uvEnvColor;\n"
    "varying mp vec2 vvTexCoord;\n"
    "void main()\n"
    "{\n"
    "    gl_FragColor = uvEnvColor * texture2D(usTexSampler, vvTexCoord);\n"
    "}\n";

// The test looks at the texel's own alpha before the tint: an opaque texel under a uvEnvColor of
// alpha 0.5 is drawn with alpha 0.5, while an 8-bit alpha of 254 (about 0.996) is discarded.
// Linear filtering between opaque and transparent texels also yields values below 1.0, so such
// edges are cut away.
const char kBodyT_EnvColorA[] =
    "uniform sampler2D usTexSampler;\n"
    "uniform mp vec4 uvEnvColor;\n"
    "varying mp vec2 vvTexCoord;\n"
    "void main()\n"
    "{\n" QOR_FS_OPAQUE_TEXEL
    "    gl_FragColor = uvEnvColor * vTex;\n"
    "}\n";

// Needs both varyings, hence PTC or PTCN as the vertex body. The product is taken per component:
// colour (1, 0.5, 0, 1) with texel (0.5, 0.5, 1, 1) gives (0.5, 0.25, 0, 1).
const char kBodyTC[] =
    "uniform sampler2D usTexSampler;\n"
    "varying mp vec4 vvColor;\n"
    "varying mp vec2 vvTexCoord;\n"
    "void main()\n"
    "{\n"
    "    gl_FragColor = vvColor * texture2D(usTexSampler, vvTexCoord);\n"
    "}\n";

const char kBodyTCA[] =
    "uniform sampler2D usTexSampler;\n"
    "varying mp vec4 vvColor;\n"
    "varying mp vec2 vvTexCoord;\n"
    "void main()\n"
    "{\n" QOR_FS_OPAQUE_TEXEL
    "    gl_FragColor = vvColor * vTex;\n"
    "}\n";

// The texture gives only the alpha (glyphs, masks).
const char kBodyTa_EnvColor[] =
    "uniform sampler2D usTexSampler;\n"
    "uniform mp vec4 uvEnvColor;\n"
    "varying mp vec2 vvTexCoord;\n"
    "void main()\n"
    "{\n"
    "    gl_FragColor = vec4(uvEnvColor.xyz, uvEnvColor.w * texture2D(usTexSampler, vvTexCoord).w);\n"
    "}\n";

// The texel's rgb is ignored: vertex alpha 0.5 with texel alpha 0.5 gives 0.25, and the vertex rgb
// passes through unchanged.
const char kBodyTaC[] =
    "uniform sampler2D usTexSampler;\n"
    "varying mp vec4 vvColor;\n"
    "varying mp vec2 vvTexCoord;\n"
    "void main()\n"
    "{\n"
    "    gl_FragColor = vec4(vvColor.xyz, vvColor.w * texture2D(usTexSampler, vvTexCoord).w);\n"
    "}\n";

#undef QOR_VS_POSITION
#undef QOR_VS_LIGHT
#undef QOR_FS_OPAQUE_TEXEL

// The preamble has to come first because the bodies use lp, mp and hp from their first declaration
// on. A body therefore cannot carry a #version directive, which GLSL accepts only ahead of all
// other code.
void SetPreambled(pz::StringA& source, const char* body)
{
    source.SetString(kPrecisionPreamble);
    source += body;
}

} // namespace

// Indexed directly by TDefaultVertexShader, so the order must follow that enum. The strings must
// also equal the names the constructors below pass on, because SameProgram recognises a program by
// them.
const char* const pszDefaultVSNames[8] = {
    "CVSBasic_P", "CVSBasic_PT", "CVSBasic_PC", "CVSBasic_PN",
    "CVSBasic_PTC", "CVSBasic_PTN", "CVSBasic_PCN", "CVSBasic_PTCN",
};

// Indexed by TDefaultFragmentShader, under the same two rules as the vertex names.
const char* const pszDefaultFSNames[8] = {
    "CFSBasic_EnvColor", "CFSBasic_C", "CFSBasic_T_EnvColor", "CFSBasic_T_EnvColorA",
    "CFSBasic_TC", "CFSBasic_TCA", "CFSBasic_Ta_EnvColor", "CFSBasic_TaC",
};

TDefaultVertexShader GetDefaultVertexShader(uint32 attributes)
{
    // The whole mask is compared, not single bits, so a layout has to match a case exactly.
    switch (attributes) {
    case EAttr_Position | EAttr_TexCoord:
        return EDefVS_PT;
    case EAttr_Position | EAttr_Color:
        return EDefVS_PC;
    case EAttr_Position | EAttr_TexCoord | EAttr_Color:
        return EDefVS_PTC;
    case EAttr_Position | EAttr_Normal:
        return EDefVS_PN;
    case EAttr_Position | EAttr_TexCoord | EAttr_Normal:
        return EDefVS_PTN;
    case EAttr_Position | EAttr_Color | EAttr_Normal:
        return EDefVS_PCN;
    case EAttr_Position | EAttr_TexCoord | EAttr_Color | EAttr_Normal:
        return EDefVS_PTCN;
    // Besides the position alone, this takes a mask without the position bit or with a bit that no
    // case names; such a layout gets the position-only shader rather than an error.
    default:
        return EDefVS_P;
    }
}

// The index is not checked: kind must be one of the eight table entries. The string is static, so
// the caller must not free it.
const char* GetDefaultVertexShaderName(TDefaultVertexShader kind)
{
    return pszDefaultVSNames[kind];
}

const char* GetDefaultFragmentShaderName(TDefaultFragmentShader kind)
{
    return pszDefaultFSNames[kind];
}

// A source assembled without SetPreambled needs this text in front before it can use lp, mp or hp.
const char* GetPrecisionPreamble()
{
    return kPrecisionPreamble;
}

// Tells whether programName is the vertex shader's name directly followed by the fragment
// shader's, without building the joined string. "CVSBasic_PTCFSBasic_TC" matches PT with TC: 11
// characters agree and "CFSBasic_TC" remains. Tried with P, 10 characters agree, but the rest
// "TCFSBasic_TC" differs, so one vertex name being the prefix of another does no harm.
bool SameProgram(const char* programName, TDefaultVertexShader vs, TDefaultFragmentShader fs)
{
    // The upper bounds keep both table lookups below in range; they rely on PTCN and TaC being the
    // last entries of their enums.
    if (!programName || vs > EDefVS_PTCN || fs > EDefFS_TaC)
        return false;
    const char* vertexName = pszDefaultVSNames[vs];
    const size_t n = std::strlen(vertexName);
    // The second comparison runs only once the first n characters have matched, so programName + n
    // cannot point past the terminator.
    return std::strncmp(programName, vertexName, n) == 0 && std::strcmp(programName + n, pszDefaultFSNames[fs]) == 0;
}

// The array reference ties the list's length to N, so a list longer than the class's attribute
// count does not compile. The array itself is a temporary of the derived constructor's call, so it
// must be read here and not kept by reference.
template <uint8 N>
CBasicVertexShader<N>::CBasicVertexShader(const char* name, const char* body, const TDeclaration (&declarations)[N])
    : m_Name(name)
{
    SetPreambled(m_Source, body);
    // The declaration order becomes the attribute order, and with it the slot numbers that
    // attribute masks and draws refer to.
    for (uint8 i = 0; i < N; ++i) {
        m_Attributes[i].name.SetString(declarations[i].name);
        m_Attributes[i].kind = declarations[i].kind;
    }
}

// The constructor template is defined only in this source file, so other code links against these
// instantiations. A shader with another attribute count needs its own line here.
template class CBasicVertexShader<1>;
template class CBasicVertexShader<2>;
template class CBasicVertexShader<3>;
template class CBasicVertexShader<4>;

CVSBasic_P::CVSBasic_P() : CBasicVertexShader("CVSBasic_P", kBodyP, {{"avPosition", EAttr_Position}}) {}

// The declared names must be spelled as in the body, since locations are looked up by name.
CVSBasic_PT::CVSBasic_PT()
    : CBasicVertexShader("CVSBasic_PT", kBodyPT, {{"avPosition", EAttr_Position}, {"avTexCoord", EAttr_TexCoord}})
{
}

CVSBasic_PC::CVSBasic_PC()
    : CBasicVertexShader("CVSBasic_PC", kBodyPC, {{"avPosition", EAttr_Position}, {"avColor", EAttr_Color}})
{
}

CVSBasic_PN::CVSBasic_PN()
    : CBasicVertexShader("CVSBasic_PN", kBodyPN, {{"avPosition", EAttr_Position}, {"avNormal", EAttr_Normal}})
{
}

CVSBasic_PTC::CVSBasic_PTC()
    : CBasicVertexShader("CVSBasic_PTC", kBodyPTC,
                         {{"avPosition", EAttr_Position}, {"avTexCoord", EAttr_TexCoord}, {"avColor", EAttr_Color}})
{
}

CVSBasic_PTN::CVSBasic_PTN()
    : CBasicVertexShader("CVSBasic_PTN", kBodyPTN,
                         {{"avPosition", EAttr_Position}, {"avTexCoord", EAttr_TexCoord}, {"avNormal", EAttr_Normal}})
{
}

// Slots are counted without gaps: colour is slot 1 and normal slot 2 here, whereas in
// CVSBasic_PTCN they are 2 and 3.
CVSBasic_PCN::CVSBasic_PCN()
    : CBasicVertexShader("CVSBasic_PCN", kBodyPCN,
                         {{"avPosition", EAttr_Position}, {"avColor", EAttr_Color}, {"avNormal", EAttr_Normal}})
{
}

CVSBasic_PTCN::CVSBasic_PTCN()
    : CBasicVertexShader("CVSBasic_PTCN", kBodyPTCN,
                         {{"avPosition", EAttr_Position},
                          {"avTexCoord", EAttr_TexCoord},
                          {"avColor", EAttr_Color},
                          {"avNormal", EAttr_Normal}})
{
}

// Sets no name, but the body still gets the preamble and may use the precision macros.
CBasicFragmentShader::CBasicFragmentShader(const char* body)
{
    SetPreambled(m_Source, body);
}

CBasicFragmentShader::CBasicFragmentShader(const char* name, const char* body) : m_Name(name)
{
    SetPreambled(m_Source, body);
}

// Each name here has to stay equal to its entry in pszDefaultFSNames, or SameProgram no longer
// recognises programs named after it.
CFSBasic_EnvColor::CFSBasic_EnvColor() : CBasicFragmentShader("CFSBasic_EnvColor", kBodyEnvColor) {}
CFSBasic_C::CFSBasic_C() : CBasicFragmentShader("CFSBasic_C", kBodyC) {}
CFSBasic_T_EnvColor::CFSBasic_T_EnvColor() : CBasicFragmentShader("CFSBasic_T_EnvColor", kBodyT_EnvColor) {}
CFSBasic_T_EnvColorA::CFSBasic_T_EnvColorA() : CBasicFragmentShader("CFSBasic_T_EnvColorA", kBodyT_EnvColorA) {}
CFSBasic_TC::CFSBasic_TC() : CBasicFragmentShader("CFSBasic_TC", kBodyTC) {}
CFSBasic_TCA::CFSBasic_TCA() : CBasicFragmentShader("CFSBasic_TCA", kBodyTCA) {}
CFSBasic_Ta_EnvColor::CFSBasic_Ta_EnvColor() : CBasicFragmentShader("CFSBasic_Ta_EnvColor", kBodyTa_EnvColor) {}
CFSBasic_TaC::CFSBasic_TaC() : CBasicFragmentShader("CFSBasic_TaC", kBodyTaC) {}

} // namespace renderer
