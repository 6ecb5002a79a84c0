// The hillshade programs: their uniforms, their creation through the shader manager and their
// GLSL sources.
#include <Sphere/Layers/ElevationShaders.h>

#include <Platform/IO/Log.h>
#include <Platform/Utils/System.h>
#include <Renderer/DefaultShaders.h>
#include <Renderer/IRenderer.h>
#include <Renderer/IShaderManager.h>
#include <Renderer/IShaderProgram.h>
#include <Renderer/RendererTypes.h>
#include <Sphere/Layers/ShaderListenerRelease.h>

namespace {

// Shades terrain in two steps: one fragment shader turns packed height textures into a texture of
// surface normals, and the other lights those normals with a fixed direction to give a grey image.
// Both programs share one vertex shader and the CProgram base, which holds the transform and the
// texture factor. Init comes first, then Set, which builds the program on first use and makes it
// active, then UploadUniforms, which writes to the active program. Locations are looked up by
// name, so the names have to be in place before UpdateUniformLocations runs. Each program object
// is registered as listener of its shader program until Delete or the destructor detaches it.
const char kElevationTextureVS[] =
    "attribute hp vec3 g_Position;\n"
    "attribute hp vec2 g_Texture;\n"
    "uniform hp mat4 g_muTransfMatrix;\n"
    "uniform hp float g_TextureFactor;\n"
    "varying mp vec2 g_vTexCoord;\n"
    "void main()\n"
    "{\n"
    "    g_vTexCoord = g_Texture * g_TextureFactor;\n"
    "    gl_Position = g_muTransfMatrix * vec4(g_Position, 1.0);\n"
    "}\n";

// A texel read at mediump carries about 11 bits, and the high byte's error times 256 would shift a
// height by most of a metre: both bytes are rounded to their 8 bits before they are combined.
// Heights are metres above kMinElevation; the vertical component grows with the height between
// 0.7 and 1.0 of the resolution so that high relief reads flatter. A missing neighbour's height
// is extrapolated from the opposite side, which keeps the slope of a plane at the tile's edge.
const char kElevationNormalsFS[] =
    "uniform hp sampler2D g_HeightSampler_0;\n"
    "uniform hp sampler2D g_HeightSampler_1;\n"
    "uniform hp sampler2D g_HeightSampler_2;\n"
    "uniform hp sampler2D g_HeightSampler_3;\n"
    "uniform hp sampler2D g_HeightSampler_4;\n"
    "uniform int g_SamplerFlags[4];\n"
    "uniform hp float g_fResolution;\n"
    "uniform mp float g_fTexelWidth;\n"
    "uniform mp float g_fHitelWidth;\n"
    "uniform mp float g_fBitPrecision;\n"
    "uniform mp float g_fHalfHitelWidth;\n"
    "varying mp vec2 g_vTexCoord;\n"
    "const hp float kMinElevation = -432.0;\n"
    "const hp float kMaxElevation = 8912.0;\n"
    "const hp float kPercentageMinMax = 0.00010702054795;\n"
    "hp float Height(hp sampler2D s, hp vec2 uv)\n"
    "{\n"
    "    hp vec2 b = floor(texture2D(s, uv).rg * 255.0 + 0.5) / 255.0;\n"
    "    return (b.x + 256.0 * b.y) * g_fBitPrecision;\n"
    "}\n"
    "void main()\n"
    "{\n"
    "    hp float w = g_fTexelWidth;\n"
    "    hp float W = g_fHitelWidth;\n"
    "    hp float hw = g_fHalfHitelWidth;\n"
    "    hp vec2 st = g_vTexCoord;\n"
    "    hp float h = Height(g_HeightSampler_0, st);\n"
    "    hp float hL;\n"
    "    hp float hT;\n"
    "    hp float hR;\n"
    "    hp float hB;\n"
    "    hp float s1 = st.x - w;\n"
    "    if (s1 < hw) {\n"
    "        if (g_SamplerFlags[0] == 0) hL = 0.0;\n"
    "        else hL = Height(g_HeightSampler_1, vec2(s1 + 1.0 - W, st.y));\n"
    "    } else hL = Height(g_HeightSampler_0, vec2(s1, st.y));\n"
    "    hp float t1 = st.y + w;\n"
    "    if (t1 > 1.0 - hw) {\n"
    "        if (g_SamplerFlags[1] == 0) hT = 0.0;\n"
    "        else hT = Height(g_HeightSampler_2, vec2(st.x, t1 - 1.0 + W));\n"
    "    } else hT = Height(g_HeightSampler_0, vec2(st.x, t1));\n"
    "    hp float s2 = st.x + w;\n"
    "    if (s2 > 1.0 - hw) {\n"
    "        if (g_SamplerFlags[2] == 0) hR = 2.0 * h - hL;\n"
    "        else hR = Height(g_HeightSampler_3, vec2(s2 - 1.0 + W, st.y));\n"
    "    } else hR = Height(g_HeightSampler_0, vec2(s2, st.y));\n"
    "    hp float t2 = st.y - w;\n"
    "    if (t2 < hw) {\n"
    "        if (g_SamplerFlags[3] == 0) hB = 2.0 * h - hT;\n"
    "        else hB = Height(g_HeightSampler_4, vec2(st.x, t2 + 1.0 - W));\n"
    "    } else hB = Height(g_HeightSampler_0, vec2(st.x, t2));\n"
    "    if (hL == 0.0) hL = 2.0 * h - hR;\n"
    "    if (hT == 0.0) hT = 2.0 * h - hB;\n"
    "    hp float e = clamp(5.0 * h * kPercentageMinMax, 0.7, 1.0);\n"
    "    gl_FragColor = vec4(normalize(vec3(hL - hR, g_fResolution * e, hB - hT)), 1.0);\n"
    "}\n";

// The normal is used as stored: its negative components were clamped to 0 by the target.
const char kElevationShadowFS[] =
    "uniform sampler2D g_TexSampler;\n"
    "uniform mp vec3 g_vLightDir;\n"
    "varying mp vec2 g_vTexCoord;\n"
    "void main()\n"
    "{\n"
    "    mp vec3 n = texture2D(g_TexSampler, g_vTexCoord).rgb;\n"
    "    mp float d = max(dot(n, g_vLightDir), 0.0) * (1.0 - 0.1) + 0.1;\n"
    "    mp float i = 0.1 + d;\n"
    "    gl_FragColor = vec4(i, i, i, 1.0);\n"
    "}\n";

// The preamble has to come first: the bodies use hp and mp, which are not GLSL keywords and must
// be defined before their first use.
pz::StringA WithPreamble(const char* body)
{
    pz::StringA source;
    source = renderer::GetPrecisionPreamble();
    source += body;
    return source;
}

// Take decides whether the value goes out. GL keeps uniform values in the program object, so an
// unchanged value need not be sent for each draw; force is passed on to Take to override that.
template <class T> void UploadFloat(renderer::IShaderManager* manager, TElevationUniform<T>& u, bool force)
{
    if (u.Take(force))
        manager->UploadUniform1f(u.location, u.value);
}

template <class T> void UploadInt(renderer::IShaderManager* manager, TElevationUniform<T>& u, bool force)
{
    if (u.Take(force))
        manager->UploadUniform1i(u.location, u.value);
}

} // namespace

CElevationTextureVS::CElevationTextureVS()
{
    m_Name = "ElevationTextureVS";
    m_Source = WithPreamble(kElevationTextureVS);
    // Both names must match the attribute declarations in the vertex source, letter for letter.
    m_Attributes[0].name = "g_Position";
    m_Attributes[0].kind = renderer::EAttr_Other;
    m_Attributes[1].name = "g_Texture";
    m_Attributes[1].kind = renderer::EAttr_Other;
}

// The shader takes the slope from four neighbouring heights one step away. A step over the tile's
// edge reads the adjacent texture, shifted by 1 - W instead of 1, so adjoining tiles are treated
// as sharing a strip W wide. A missing left or top height is first marked 0.0 and extrapolated at
// the end, once the opposite height is known. The vertical factor is 5 times the height's share of
// the 9344 m range, clamped: 0.7 up to about 1308 m above the minimum, about 0.8 at 1500 m, and
// 1.0 from about 1869 m.
CElevationNormalsFS::CElevationNormalsFS()
{
    m_Name = "ElevationNormalsFS";
    m_Source = WithPreamble(kElevationNormalsFS);
}

CElevationShadowFS::CElevationShadowFS()
{
    m_Name = "ElevationShadowFS";
    m_Source = WithPreamble(kElevationShadowFS);
}

CProgram::CProgram(renderer::IRenderer* renderer, const char* programName)
    : m_pszProgramName(programName), m_pRenderer(renderer)
{
    std::memset(m_transfMatrix.value.m, 0, sizeof(m_transfMatrix.value.m));
}

// The shader program holds this object as its listener, so it has to be detached before the object
// is gone.
CProgram::~CProgram() { Delete(m_pRenderer); }

// Reads the name stored in the uniform itself, so Name must have been called on it before.
template <class T> void CProgram::Look(uint32 program, TElevationUniform<T>& uniform)
{
    uniform.location = renderer::IShaderManager::GetUniformLocation(program, uniform.name.GetPtr());
}

void CProgram::UpdateUniformLocations(unsigned int program)
{
    Look(program, m_transfMatrix);
    Look(program, m_textureFactor);
    Look(program, m_altFactor);
}

void CProgram::UploadUniforms(renderer::IShaderManager* manager, bool force)
{
    // Without a renderer the matrix keeps its last value, which is all zero after construction.
    if (m_pRenderer) {
        using R = renderer::IRenderer;
        // The factor order, model first, and the untransposed upload below belong together with
        // the shader's matrix * vector product; changing one of them alone would break the
        // transform.
        const pz::Mat4<float> m = m_pRenderer->TopMatrix(R::EMatrix_Model) * m_pRenderer->TopMatrix(R::EMatrix_View) *
                                  m_pRenderer->TopMatrix(R::EMatrix_Projection);
        m_transfMatrix.Set(m);
    }
    if (manager == nullptr)
        return;
    if (m_transfMatrix.Take(force))
        manager->UploadUniformMatrix4fv(m_transfMatrix.location, 1, 0, m_transfMatrix.value.m);
    UploadFloat(manager, m_textureFactor, force);
    UploadFloat(manager, m_altFactor, force);
}

void CProgram::Init()
{
    m_transfMatrix.Name("g_muTransfMatrix");
    m_textureFactor.Name("g_TextureFactor");
    m_altFactor.Name("g_AltFactor");
    // A factor of 1 passes the texture coordinates through unscaled.
    m_textureFactor.Set(1.0f);
}

// Builds the program on the first call only; later calls just make the stored id active again.
// False means that no program was activated, so the caller must not draw with it.
template <class VERTEX, class FRAGMENT> bool CProgram::Set(renderer::IRenderer* renderer)
{
    // Nothing here turns automatic selection back on, not even on the failure paths below.
    renderer->DisableShaderAutoselect();
    renderer::IShaderManager* manager = renderer->GetShaderManager();
    if (manager == nullptr)
        return false;
    if (m_nProgramId == kNoProgram) {
        // The shader objects and the description end with this block, so they serve only the
        // CreateProgram call; the listener, this object, has to live on.
        VERTEX vs;
        FRAGMENT fs;
        renderer::IShaderManager::TShaderProgramDesc desc;
        desc.name = m_pszProgramName;
        desc.listener = this;
        desc.vertexShader = &vs;
        desc.fragmentShader = &fs;
        renderer::IShaderProgram* program = manager->CreateProgram(desc);
        // On failure the id stays kNoProgram, so the next Set tries the creation again.
        if (program == nullptr) {
            char error[1024];
            manager->GetLastError(error, int32(sizeof(error) - 1));
            pz::LogHelper(pz::Log::eError, __FILE__, __LINE__, "Sphere")
                .LogA("<%s><%s> Failed creating program %s : %s", "Sphere", PZ_FUNC_NAME, m_pszProgramName, error);
            PZ_ASSERT(0);
            return false;
        }
        m_nProgramId = program->GetHandle();
    }
    manager->SetActiveProgramId(m_nProgramId);
    return true;
}

// Resetting the id makes a second call, such as the destructor's, do nothing, and lets a later Set
// build the program anew.
void CProgram::Delete(renderer::IRenderer* renderer)
{
    if (m_nProgramId == kNoProgram)
        return;
    LeaveShaderProgram(renderer, m_nProgramId, this);
    m_nProgramId = kNoProgram;
}

void CProgram_NormalShader::Init()
{
    CProgram::Init();
    static const char* const kSamplerNames[kTextures] = {"g_HeightSampler_0", "g_HeightSampler_1", "g_HeightSampler_2",
                                                         "g_HeightSampler_3", "g_HeightSampler_4"};
    // Sampler k reads texture unit k. Unit 0 is the tile itself; 1 to 4 are its neighbours at
    // lower x, higher y, higher x and lower y in texture space, the order the shader expects.
    for (int k = 0; k < kTextures; ++k) {
        m_heightSamplers[k].Set(k);
        m_heightSamplers[k].Name(kSamplerNames[k]);
    }
    m_samplerFlagsName = "g_SamplerFlags";
    m_samplerFlagsLocation = -1;
    m_resolution.Name("g_fResolution");
    m_texelWidth.Name("g_fTexelWidth");
    m_hitelWidth.Name("g_fHitelWidth");
    m_halfHitelWidth.Name("g_fHalfHitelWidth");
    m_bitPrecision.Name("g_fBitPrecision");
}

void CProgram_NormalShader::UpdateUniformLocations(unsigned int program)
{
    CProgram::UpdateUniformLocations(program);
    for (TElevationUniform<int32>& sampler : m_heightSamplers)
        Look(program, sampler);
    // For an array, GL accepts the bare name and returns the location of its first element, which
    // is what the four-value upload needs.
    m_samplerFlagsLocation = renderer::IShaderManager::GetUniformLocation(program, m_samplerFlagsName.GetPtr());
    Look(program, m_resolution);
    Look(program, m_texelWidth);
    Look(program, m_hitelWidth);
    Look(program, m_halfHitelWidth);
    Look(program, m_bitPrecision);
}

// Flag k stands for height texture k + 1, since the tile's own texture has no flag. kNoProgram
// also marks an empty texture slot. With only neighbours 1 and 3 present the flags are 1, 0, 1, 0,
// and the shader extrapolates the other two sides.
void CProgram_NormalShader::GetSamplerFlags(int32 flags[4]) const
{
    for (int k = 0; k < 4; ++k)
        flags[k] = m_heightTextures[k + 1] != kNoProgram ? 1 : 0;
}

void CProgram_NormalShader::UploadUniforms(renderer::IShaderManager* manager, bool force)
{
    CProgram::UploadUniforms(manager, force);
    // The base method returns on a null manager without telling its caller, so the test is
    // repeated here.
    if (manager == nullptr)
        return;
    for (int k = kTextures - 1; k >= 0; --k)
        UploadInt(manager, m_heightSamplers[k], force);
    // The flags follow the textures bound for this draw, which no dirty flag tracks.
    int32 flags[4];
    GetSamplerFlags(flags);
    manager->UploadUniform1iv(m_samplerFlagsLocation, 4, flags);
    UploadFloat(manager, m_resolution, force);
    UploadFloat(manager, m_texelWidth, force);
    UploadFloat(manager, m_hitelWidth, force);
    UploadFloat(manager, m_bitPrecision, force);
    UploadFloat(manager, m_halfHitelWidth, force);
}

bool CProgram_NormalShader::Set(renderer::IRenderer* renderer)
{
    return CProgram::Set<CElevationTextureVS, CElevationNormalsFS>(renderer);
}

// The sampler and light names are not set here but in Set, before the program is created.
void CProgram_ShadowShader::Init() { CProgram::Init(); }

void CProgram_ShadowShader::UpdateUniformLocations(unsigned int program)
{
    CProgram::UpdateUniformLocations(program);
    Look(program, m_texSampler);
    Look(program, m_lightDir);
}

void CProgram_ShadowShader::UploadUniforms(renderer::IShaderManager* manager, bool force)
{
    CProgram::UploadUniforms(manager, force);
    if (manager == nullptr)
        return;
    UploadInt(manager, m_texSampler, force);
    // The upload reads three floats starting at x, so y and z must follow it directly in memory.
    if (m_lightDir.Take(force))
        manager->UploadUniform3fv(m_lightDir.location, 1, &m_lightDir.value.x);
}

// Values and names are set on each call and must precede CProgram::Set, because creating the
// program may need the names for the location lookup.
bool CProgram_ShadowShader::Set(renderer::IRenderer* renderer)
{
    m_texSampler.Set(0);
    // The y axis is the vertical one, as in the stored normals. The squares sum to 0.125 + 0.75 +
    // 0.125 = 1, so the light stands 60 degrees above the horizon and Normalize only removes
    // rounding. Flat ground, normal (0, 1, 0), gets 0.866 * 0.9 + 0.1 + 0.1, about 0.98; a slope
    // turned away from the light gets the floor of 0.2.
    pz::Vec3<float> light(-0.35355338f, 0.8660254f, 0.35355338f);
    light.Normalize();
    m_lightDir.Set(light);
    m_texSampler.Name("g_TexSampler");
    m_lightDir.Name("g_vLightDir");
    return CProgram::Set<CElevationTextureVS, CElevationShadowFS>(renderer);
}
