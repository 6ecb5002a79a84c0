// The palette programs: their GLSL, their creation through the shader manager and their uniforms.
#include <Sphere/Layers/PaletteShaders.h>

#include <Renderer/GenericShaders.h>
#include <Renderer/IRenderer.h>
#include <Renderer/IShaderManager.h>
#include <Renderer/IShaderProgram.h>
#include <Sphere/Layers/ShaderListenerRelease.h>

namespace {

using R = renderer::IRenderer;

// The channels are read blue, green: blue is the high byte of the code, green the low one.
const char kOffsetsBody[] =
    "uniform vec2 u_offsets;\n"
    "float decode(vec4 t) { return ((t.b * 256.0 + t.g) * 255.0 - u_offsets.x) * u_offsets.y; }\n"
    "void main()\n"
    "{\n"
    "    float a = decode(texture2D(s_texture1, v_texCoord));\n"
    "    float c = decode(texture2D(s_texture2, v_texCoord));\n"
    "    float value = mix(a, c, u_alpha);\n"
    "    gl_FragColor = vec4(texture2D(s_colorPalette, vec2(value, 0.0)).rgb, u_opacity);\n"
    "}\n";

// The height texture holds the height in three bytes, red lowest.
const char kTemperatureBody[] =
    "uniform float g_fBitPrecision;\n"
    "uniform vec2 u_offsets;\n"
    "uniform float u_scalarFactorAddition;\n"
    "float decode(vec4 t) { return ((t.b * 256.0 + t.g) * 255.0 - u_offsets.x) * u_offsets.y; }\n"
    "void main()\n"
    "{\n"
    "    float a = decode(texture2D(s_texture1, v_texCoord));\n"
    "    float c = decode(texture2D(s_texture2, v_texCoord));\n"
    "    vec4 e = texture2D(s_texture3, v_origTexCoord);\n"
    "    float height = (e.r + e.g * 256.0 + e.b * 65536.0) * g_fBitPrecision;\n"
    "    float value = mix(a, c, u_alpha) - height / 400.0;\n"
    "    gl_FragColor = vec4(texture2D(s_colorPalette, vec2(value, 0.0)).rgb, 1.0);\n"
    "}\n";

// The channels arrive in [0, 1], so the factors must also contain the scale from channel to code.
// The alpha follows the palette colour's brightness: black vanishes, and white reaches 0.99 of
// u_opacity.
const char kBlendingBody[] =
    "uniform vec2 u_unpackFactors;\n"
    "float decode(vec4 t) { return t.b * u_unpackFactors.x + t.g * u_unpackFactors.y; }\n"
    "void main()\n"
    "{\n"
    "    float value = mix(decode(texture2D(s_texture1, v_texCoord)), decode(texture2D(s_texture2, v_texCoord)), u_alpha);\n"
    "    vec3 p = texture2D(s_colorPalette, vec2(value, 0.0)).rgb;\n"
    "    gl_FragColor = vec4(p, (p.r + p.g + p.b) * 0.33 * u_opacity);\n"
    "}\n";

// Rounds the value down to a step before the palette lookup. The decoding weights are 255 * 256
// for blue and 255 for green, which restores the 16-bit code. With the default offsets and a step
// factor of 10, code 13500 gives about 0.5, times 25.5 is 12.75, cut to 12, times 10 is 120, and
// 120 / 255 is the palette coordinate 0.47.
const char kStepsBody[] =
    "uniform float u_StepFactorDif;\n"
    "uniform int u_StepFactorInt;\n"
    "uniform vec2 u_offsets;\n"
    "float decode(vec4 t) { return (t.b * 65280.0 + t.g * 255.0) * u_offsets.x; }\n"
    "void main()\n"
    "{\n"
    "    float value = mix(decode(texture2D(s_texture1, v_texCoord)), decode(texture2D(s_texture2, v_texCoord)), u_alpha);\n"
    "    int k = int(value * u_StepFactorDif) * u_StepFactorInt;\n"
    "    float stepped = float(k) * u_offsets.y;\n"
    "    gl_FragColor = vec4(texture2D(s_colorPalette, vec2(stepped, 0.0)).rgb, 1.0);\n"
    "}\n";

// An edge lies on the lower side of a step: a grey level below one of its four neighbours.
const char kContourBody[] =
    "uniform vec4 u_minmax;\n"
    "void main()\n"
    "{\n"
    "    float c = texture2D(s_texture1, v_texCoord).r;\n"
    "    if (c == 0.0) {\n"
    "        gl_FragColor = vec4(0.0);\n"
    "        return;\n"
    "    }\n"
    "    float l = texture2D(s_texture1, v_texCoord - vec2(u_minmax.z, 0.0)).r;\n"
    "    float r = texture2D(s_texture1, v_texCoord + vec2(u_minmax.z, 0.0)).r;\n"
    "    float b = texture2D(s_texture1, v_texCoord - vec2(0.0, u_minmax.w)).r;\n"
    "    float t = texture2D(s_texture1, v_texCoord + vec2(0.0, u_minmax.w)).r;\n"
    "    if (c < l || c < r || c < b || c < t) {\n"
    "        float value = (c * 255.0 - u_minmax.x) / u_minmax.y;\n"
    "        gl_FragColor = vec4(texture2D(s_colorPalette, vec2(value, 0.0)).rgb, 1.0);\n"
    "    } else {\n"
    "        gl_FragColor = vec4(0.0);\n"
    "    }\n"
    "}\n";

} // namespace

// The texture attribute carries two coordinate pairs: xy for the two code textures and zw for
// s_texture3, so the latter can use a window of its own.
const char* const GenericShaderWithPalletAndAlpha::defaultVertexShader =
    "attribute vec3 a_position;\n"
    "attribute vec4 a_texCoord;\n"
    "uniform mat4 u_mvp;\n"
    "varying vec2 v_texCoord;\n"
    "varying vec2 v_origTexCoord;\n"
    "void main()\n"
    "{\n"
    "    gl_Position = u_mvp * vec4(a_position, 1.0);\n"
    "    v_texCoord = a_texCoord.xy;\n"
    "    v_origTexCoord = a_texCoord.zw;\n"
    "}\n";

// Codes reach 65535 and are multiplied back from [0, 1]: medium precision would lose the low byte.
// Samplers default to low precision under GL ES, whose filtered texels then shift a code by a
// dozen units: enough to move a pressure band across a step.
const char* const GenericShaderWithPalletAndAlpha::frag_shader_default_header =
    "#ifdef GL_ES\n"
    "precision highp float;\n"
    "precision highp sampler2D;\n"
    "#endif\n"
    "uniform sampler2D s_texture1;\n"
    "uniform sampler2D s_texture2;\n"
    "uniform sampler2D s_colorPalette;\n"
    "uniform sampler2D s_texture3;\n"
    "uniform float u_alpha;\n"
    "uniform float u_opacity;\n"
    "varying vec2 v_texCoord;\n"
    "varying vec2 v_origTexCoord;\n";

// The matrices start as zeros; m_mvp gets its real value in UploadUniforms.
GenericShaderWithPalletAndAlpha::GenericShaderWithPalletAndAlpha()
{
    std::memset(m_mvp.value.m, 0, sizeof(m_mvp.value.m));
    std::memset(m_secondMatrix.value.m, 0, sizeof(m_secondMatrix.value.m));
}

// Init registered this object as the program's listener, so it has to leave the program before its
// memory goes. With no program there is nothing to leave.
GenericShaderWithPalletAndAlpha::~GenericShaderWithPalletAndAlpha()
{
    if (m_nProgramId == kNoProgram)
        return;
    LeaveShaderProgram(m_pRenderer, m_nProgramId, this);
    m_nProgramId = kNoProgram;
}

// Drops the handle without a call to the renderer. Afterwards the destructor has nothing to
// release, and the next Init creates the program anew.
void GenericShaderWithPalletAndAlpha::ForgetProgram()
{
    m_nProgramId = kNoProgram;
    m_pProgram = nullptr;
}

// Gives an empty string, not null, before creation, after a failed one and after ForgetProgram.
const char* GenericShaderWithPalletAndAlpha::GetProgramName() const
{
    return m_pProgram ? m_pProgram->GetName() : "";
}

// Builds the program once; later calls return at the first test. A null vertex source selects the
// shared vertex shader and puts the common header before the fragment. With a vertex source of its
// own both texts are used unchanged, and the attribute and uniform setup below is skipped.
void GenericShaderWithPalletAndAlpha::Init(const char* fragment, const char* vertex, renderer::IRenderer* renderer,
                                           const char* name)
{
    if (m_nProgramId != kNoProgram)
        return;
    m_pRenderer = renderer;
    renderer::IShaderManager* manager = renderer ? renderer->GetShaderManager() : nullptr;
    if (!manager)
        return;
    const bool shared = vertex == nullptr;
    pz::StringA fragmentSource;
    if (shared) {
        fragmentSource = frag_shader_default_header;
        fragmentSource += fragment;
        vertex = defaultVertexShader;
    } else {
        fragmentSource = fragment;
    }
    // Both shader objects are locals that desc merely points to, so they are valid for the manager
    // only until this function returns.
    CGenericVertexShader vs(vertex);
    CGenericFragmentShader fs(fragmentSource.GetPtr());
    renderer::IShaderManager::TShaderProgramDesc desc;
    desc.name = name;
    desc.listener = this;
    desc.vertexShader = &vs;
    desc.fragmentShader = &fs;
    m_pProgram = manager->CreateProgram(desc);
    // The id is still kNoProgram here, so the next Init tries again.
    if (!m_pProgram)
        return; // the manager keeps the reason
    m_nProgramId = m_pProgram->GetHandle();
    if (!shared)
        return;
    const int32 position = m_pProgram->GetAttributeIndex("a_position");
    const int32 texCoord = m_pProgram->GetAttributeIndex("a_texCoord");
    // An attribute that is not found has a negative index, which would turn into a large number as
    // uint8. Position then falls back to 0 and the texture coordinates to 1.
    m_positionAttribute = uint8(position < 0 ? 0 : position);
    m_texCoordAttribute = uint8(texCoord < 0 ? 1 : texCoord);
    m_mvp.Name("u_mvp");
    m_texture1.Name("s_texture1");
    m_texture2.Name("s_texture2");
    m_colorPalette.Name("s_colorPalette");
    m_texture3.Name("s_texture3");
    m_alpha.Name("u_alpha");
    m_opacity.Name("u_opacity");
    // The samplers hold texture unit numbers, not texture ids. The callers must bind the two code
    // textures to units 1 and 2, the palette to 3 and the third texture to 4.
    m_texture1.Set(1);
    m_texture2.Set(2);
    m_colorPalette.Set(3);
    m_texture3.Set(4);
    // A blend of 0 shows the first texture alone, and 1 would show the second alone.
    m_alpha.Set(0.0f);
    m_opacity.Set(1.0f);
}

// True means that creation was attempted, not that it succeeded. False means the program already
// exists, which tells the derived Init to leave its uniforms alone, so values set by callers
// survive repeated activation.
bool GenericShaderWithPalletAndAlpha::InitProgram(renderer::IRenderer* renderer, const char* body, const char* name)
{
    if (m_nProgramId != kNoProgram)
        return false;
    Init(body, nullptr, renderer, name);
    return true;
}

// Makes the program current on the renderer remembered by Init. Without a program it returns
// before touching the renderer, so autoselection stays as it was.
void GenericShaderWithPalletAndAlpha::Set()
{
    if (m_nProgramId == kNoProgram || !m_pRenderer)
        return;
    m_pRenderer->DisableShaderAutoselect();
    if (renderer::IShaderManager* manager = m_pRenderer->GetShaderManager())
        manager->SetActiveProgramId(m_nProgramId);
}

// Finds a uniform by the name given in Init. In OpenGL a name the linked program does not use has
// location -1, and uploads to that location are ignored, so a shader may list more uniforms than
// its GLSL reads.
template <class T> void GenericShaderWithPalletAndAlpha::Look(uint32 program, TPaletteUniform<T>& uniform)
{
    uniform.location = renderer::IShaderManager::GetUniformLocation(program, uniform.name.GetPtr());
}

// Locations belong to one linked program, so all of them are looked up again for the program
// passed in. Overrides must call this version too, or the shared uniforms keep stale locations.
void GenericShaderWithPalletAndAlpha::UpdateUniformLocations(unsigned int program)
{
    Look(program, m_mvp);
    Look(program, m_texture1);
    Look(program, m_texture2);
    Look(program, m_texture3);
    Look(program, m_colorPalette);
    Look(program, m_alpha);
    Look(program, m_opacity);
}

// Take decides, given force, whether the value has to be sent; the location must have been looked
// up before.
void GenericShaderWithPalletAndAlpha::Upload1f(renderer::IShaderManager* manager, TPaletteUniform<float>& u, bool force)
{
    if (u.Take(force))
        manager->UploadUniform1f(u.location, u.value);
}

void GenericShaderWithPalletAndAlpha::Upload1i(renderer::IShaderManager* manager, TPaletteUniform<int32>& u, bool force)
{
    if (u.Take(force))
        manager->UploadUniform1i(u.location, u.value);
}

void GenericShaderWithPalletAndAlpha::Upload2f(renderer::IShaderManager* manager, TPaletteUniform<pz::Vec2<float>>& u,
                                               bool force)
{
    if (u.Take(force))
        manager->UploadUniform2f(u.location, u.value.x, u.value.y);
}

// Sends the shared uniforms. Overrides call this first and then add their own.
void GenericShaderWithPalletAndAlpha::UploadUniforms(renderer::IShaderManager* manager, bool force)
{
    // The matrix is rebuilt from the renderer's current stacks on each call, so a moved camera
    // needs no setter. The order of the factors belongs together with the untransposed upload
    // below and with u_mvp * position in the vertex shader: changing one means changing the
    // others.
    if (m_pRenderer)
        m_mvp.Set(m_pRenderer->TopMatrix(R::EMatrix_Model) * m_pRenderer->TopMatrix(R::EMatrix_View) *
                  m_pRenderer->TopMatrix(R::EMatrix_Projection));
    if (!manager)
        return;
    if (m_mvp.Take(force))
        manager->UploadUniformMatrix4fv(m_mvp.location, 1, 0, m_mvp.value.m);
    Upload1f(manager, m_alpha, force);
    Upload1i(manager, m_texture1, force);
    Upload1i(manager, m_texture2, force);
    Upload1i(manager, m_texture3, force);
    Upload1i(manager, m_colorPalette, force);
    Upload1f(manager, m_opacity, force);
}

// ---- ColorPalletShaderWithOffsets

void ColorPalletShaderWithOffsets::Init(renderer::IRenderer* renderer)
{
    // The defaults below are set only on a call that tried to create the program, so they do not
    // overwrite a range chosen later.
    if (!InitProgram(renderer, kOffsetsBody, "ColorPalletShaderWithOffsetsShader"))
        return;
    m_offsets.Name("u_offsets");
    m_size.Name("u_size");
    // x is subtracted from the code and y scales the result. These values pass the raw code
    // through, so a caller has to set the real range to land within the palette's 0 to 1.
    m_offsets.Set(pz::Vec2<float>(0.0f, 1.0f));
    m_size.Set(pz::Vec2<float>(512.0f, 512.0f));
}

// Can be called before every draw: Init does its work until a program exists, and Set then
// activates it. From then on the renderer argument has no effect, as Set uses the stored one.
void ColorPalletShaderWithOffsets::SetShaderActive(renderer::IRenderer* renderer)
{
    Init(renderer);
    Set();
}

void ColorPalletShaderWithOffsets::UpdateUniformLocations(unsigned int program)
{
    GenericShaderWithPalletAndAlpha::UpdateUniformLocations(program);
    Look(program, m_offsets);
    Look(program, m_size);
}

void ColorPalletShaderWithOffsets::UploadUniforms(renderer::IShaderManager* manager, bool force)
{
    GenericShaderWithPalletAndAlpha::UploadUniforms(manager, force);
    if (!manager)
        return;
    Upload2f(manager, m_offsets, force);
    Upload2f(manager, m_size, force);
}

// ---- ColorPalletShaderWithOffsetsAndComposedWithScalarTexture

void ColorPalletShaderWithOffsetsAndComposedWithScalarTexture::Init(renderer::IRenderer* renderer)
{
    // Like the offsets shader, but it also lowers the palette coordinate by height / 400, with the
    // height read from s_texture3.
    if (!InitProgram(renderer, kTemperatureBody, "TemperatureShader"))
        return;
    m_bitPrecision.Name("g_fBitPrecision");
    m_offsets.Name("u_offsets");
    m_scalarFactorAddition.Name("u_scalarFactorAddition");
    // Scales the height read from the texture. A texel with full red and no green or blue gives a
    // height of 10, which lowers the coordinate by 10 / 400 = 0.025.
    m_bitPrecision.Set(10.0f);
    // Maps codes 6000 to 15000 onto the palette's 0 to 1, as y is 1 / 9000: code 10500 gives 0.5
    // before the height is taken off.
    m_offsets.Set(pz::Vec2<float>(6000.0f, 0.00011111111f));
    m_scalarFactorAddition.Set(-6.4705884e-5f);
}

void ColorPalletShaderWithOffsetsAndComposedWithScalarTexture::SetShaderActive(renderer::IRenderer* renderer)
{
    Init(renderer);
    Set();
}

void ColorPalletShaderWithOffsetsAndComposedWithScalarTexture::UpdateUniformLocations(unsigned int program)
{
    GenericShaderWithPalletAndAlpha::UpdateUniformLocations(program);
    Look(program, m_offsets);
    Look(program, m_bitPrecision);
    Look(program, m_scalarFactorAddition);
}

void ColorPalletShaderWithOffsetsAndComposedWithScalarTexture::UploadUniforms(renderer::IShaderManager* manager,
                                                                              bool force)
{
    GenericShaderWithPalletAndAlpha::UploadUniforms(manager, force);
    if (!manager)
        return;
    Upload2f(manager, m_offsets, force);
    Upload1f(manager, m_bitPrecision, force);
    Upload1f(manager, m_scalarFactorAddition, force);
}

// ---- ColorPalletShaderWithWithBlending

void ColorPalletShaderWithWithBlending::Init(renderer::IRenderer* renderer)
{
    if (!InitProgram(renderer, kBlendingBody, "ColorPalletShaderWithWithBlending"))
        return;
    // No default is set for the factors, so the caller has to supply them before the first draw.
    m_unpackFactors.Name("u_unpackFactors");
}

void ColorPalletShaderWithWithBlending::SetShaderActive(renderer::IRenderer* renderer)
{
    Init(renderer);
    Set();
}

void ColorPalletShaderWithWithBlending::UpdateUniformLocations(unsigned int program)
{
    GenericShaderWithPalletAndAlpha::UpdateUniformLocations(program);
    Look(program, m_unpackFactors);
}

void ColorPalletShaderWithWithBlending::UploadUniforms(renderer::IShaderManager* manager, bool force)
{
    GenericShaderWithPalletAndAlpha::UploadUniforms(manager, force);
    if (!manager)
        return;
    Upload2f(manager, m_unpackFactors, force);
}

// ---- ColorPalletShaderWithSteps

void ColorPalletShaderWithSteps::Init(renderer::IRenderer* renderer)
{
    // The flag changes only the program's name; the GLSL is the same for both. It has to be set
    // before the first activation, since the name is not read again once the program exists.
    if (!InitProgram(renderer, kStepsBody, m_bAlpha ? "ColorPalletShaderWithStepsAlpha" : "ColorPalletShaderWithSteps"))
        return;
    m_stepFactorDif.Name("u_StepFactorDif");
    m_stepFactorInt.Name("u_StepFactorInt");
    m_offsets.Name("u_offsets");
    m_size.Name("u_size");
    // These match a step factor of 1, which leaves 255 steps across the palette.
    m_stepFactorDif.Set(255.0f);
    m_stepFactorInt.Set(1);
    // x is 1 / 27000 and brings the code to a fraction; y is 1 / 255 and turns the stepped level
    // back into a palette coordinate.
    m_offsets.Set(pz::Vec2<float>(3.703703e-5f, 0.0039215684f));
    m_size.Set(pz::Vec2<float>(512.0f, 512.0f));
}

void ColorPalletShaderWithSteps::SetShaderActive(renderer::IRenderer* renderer)
{
    Init(renderer);
    Set();
}

// Sets how many of the 255 levels form one step. The two uniforms are a pair: the shader divides
// into steps with the first and multiplies back with the second. With s = 51 a value of 0.5 gives
// 2.5, cut to 2, then 102, or 0.4 of the palette. s must be above 0, as it is a divisor. Call this
// after the first SetShaderActive, because creating the program resets both to a factor of 1.
void ColorPalletShaderWithSteps::SetStepFactor(int s)
{
    m_stepFactorDif.Set(255.0f / float(s));
    m_stepFactorInt.Set(s);
}

void ColorPalletShaderWithSteps::UpdateUniformLocations(unsigned int program)
{
    GenericShaderWithPalletAndAlpha::UpdateUniformLocations(program);
    Look(program, m_stepFactorDif);
    Look(program, m_stepFactorInt);
    Look(program, m_offsets);
    Look(program, m_size);
}

void ColorPalletShaderWithSteps::UploadUniforms(renderer::IShaderManager* manager, bool force)
{
    GenericShaderWithPalletAndAlpha::UploadUniforms(manager, force);
    if (!manager)
        return;
    Upload1f(manager, m_stepFactorDif, force);
    Upload1i(manager, m_stepFactorInt, force);
    Upload2f(manager, m_offsets, force);
    Upload2f(manager, m_size, force);
}

// ---- ColorPalletShaderWithContourIdentifier

void ColorPalletShaderWithContourIdentifier::Init(renderer::IRenderer* renderer)
{
    if (!InitProgram(renderer, kContourBody, "ColorPalletShaderWithContourIdentifier"))
        return;
    m_minmax.Name("u_minmax");
    // x and y are the lowest grey level and the range that spans the palette; z and w are the
    // distances to the neighbouring texels. With x = 10 and y = 100, level 60 lands at 0.5. While
    // all are 0, each neighbour is the texel itself, so no edge is found and the output stays
    // transparent.
    m_minmax.Set(pz::Vec4<float>(0.0f, 0.0f, 0.0f, 0.0f));
}

void ColorPalletShaderWithContourIdentifier::SetShaderActive(renderer::IRenderer* renderer)
{
    Init(renderer);
    Set();
}

void ColorPalletShaderWithContourIdentifier::UpdateUniformLocations(unsigned int program)
{
    GenericShaderWithPalletAndAlpha::UpdateUniformLocations(program);
    Look(program, m_minmax);
}

void ColorPalletShaderWithContourIdentifier::UploadUniforms(renderer::IShaderManager* manager, bool force)
{
    GenericShaderWithPalletAndAlpha::UploadUniforms(manager, force);
    if (!manager)
        return;
    // Passes the address of x for four floats, so x, y, z and w must lie next to each other in
    // that order.
    if (m_minmax.Take(force))
        manager->UploadUniform4fv(m_minmax.location, 1, &m_minmax.value.x);
}
