// The atmosphere renderer: the dome, the scattering constants, the four programs and the ramp.
#include <Sphere/GLESAtmosphereRenderer.h>

#include "AtmosphereShaders.h"

#include <Platform/Graphics/Offscreen.h>
#include <Platform/Math/Quaternion.h>
#include <Platform/Strings/String.h>
#include <Platform/Utils/System.h>
#include <Renderer/GenericShaders.h>
#include <Renderer/IShaderManager.h>
#include <Renderer/IShaderProgram.h>
#include <Sphere/C3DCameraView.h>
#include <Sphere/CCamera.h>

#include <cmath>

namespace {

using R = renderer::IRenderer;

constexpr uint32 kNoAtmosObject = 0xFFFFFFFF;
// x, y, z, u, v per vertex, so the stride is 5 x 4 = 20 bytes. DrawDome binds only the first three
// floats, yet the stride has to step over all five.
constexpr int kFloatsPerVertex = 5;
constexpr int32 kStride = kFloatsPerVertex * 4;
// The texture unit of the ramp. The sampler uniform set at creation and the binding in
// SetValuesForGroundFromSpaceShader both use it and have to agree.
constexpr int kRampUnit = 5;
// The top of the atmosphere in globe radii; held as a float for the shaders.
constexpr double kOuterRadius = 1.1;

// Indexed by EProgram, so the order has to follow that enum. The names are also the keys under
// which the shader manager shares programs between atmospheres.
const char* const kProgramNames[] = {"skyfromAtmos", "skyFromSpace", "groundfromSpace", "groundFog"};

// Indexed by EUniform. The assert below catches a missing name but not a swapped one. The first
// two differ only in the case of one letter, and since GLSL names are case-sensitive both are
// needed.
const char* const kUniformNames[] = {
    "u_modelViewProjection", "u_modelviewProjection", "u_view",      "u_CameraPos",     "u_CameraHeight",
    "u_LightPos",            "u_InvWavelength",       "u_fInnerRadius", "u_fOuterRadius", "u_fKrKm",
    "u_fScale",              "u_nSamples",            "u_fSamples",  "u_centerPos",     "u_pos",
    "s_atmos",               "s_earthday",            "u_altitudeFactor", "u_fogColor",
};
static_assert(sizeof(kUniformNames) / sizeof(kUniformNames[0]) == GLESAtmosphereRenderer::eUniformCount,
              "one name per uniform");

// GL never hands out 0; -1 marks an object not made.
bool IsLiveObject(uint32 id)
{
    return id != 0 && id != kNoAtmosObject;
}

pz::Mat4<float> Scaling(float s)
{
    return pz::Mat4<float>(s, 0, 0, 0, 0, s, 0, 0, 0, 0, s, 0, 0, 0, 0, 1);
}

} // namespace

GLESAtmosphereRenderer::GLESAtmosphereRenderer(renderer::IRenderer* renderer) : m_pRenderer(renderer)
{
    // From here on the renderer knows this object, which is why the destructor has to unregister
    // it.
    m_pRenderer->RegisterObserver(this);
    Init();
}

GLESAtmosphereRenderer::~GLESAtmosphereRenderer()
{
    m_pRenderer->UnregisterObserver(this);
    // Programs are found by name: a later atmosphere on this renderer joins the same ones, whose
    // next draw must not reach this object.
    LeavePrograms();
}

const char* GLESAtmosphereRenderer::GetProgramName(EProgram program) const
{
    return kProgramNames[program];
}

const char* GLESAtmosphereRenderer::UniformName(EUniform uniform)
{
    return kUniformNames[uniform];
}

void GLESAtmosphereRenderer::Init()
{
    BuildDomeBuffer();
    // Has to come before CreatePrograms, which may upload these constants at once when the program
    // can be made current.
    BuildConstants();
    CreatePrograms();
}

void GLESAtmosphereRenderer::ContextReset()
{
    // This mark is also what makes the next Render call Init again. Nothing is deleted here,
    // because the ids no longer belong to a live context.
    m_domeBuffer = kNoAtmosObject;
    m_rampTexture = kNoAtmosObject; // went with the context: the rebuild must not delete its id
    for (TProgram& program : m_programs) {
        program.handle = kNoAtmosObject;
        program.program = nullptr; // the program objects went with the context
        // CreateProgram raises the mark again once the new program exists.
        program.constantsPending = false;
        program.ForgetLocations();
    }
}

void GLESAtmosphereRenderer::LeavePrograms()
{
    for (TProgram& program : m_programs) {
        if (program.program != nullptr)
            program.program->RemoveListener(this);
        program.program = nullptr;
    }
}

void GLESAtmosphereRenderer::BuildDome(float* out)
{
    // Builds a unit sphere as one triangle strip, band by band from the pole at z = 1 to the pole
    // at z = -1. It writes kBands x kColumns x 2 vertices of five floats, so out and kDomeVertices
    // have to match that product.
    const double pi = 3.14159265358979323846;
    for (int i = 0; i < kBands; ++i) {
        // The polar angles in single precision, their sines and cosines in double.
        const float theta1 = float(pi * i / kBands);
        // The same expression gives the next band its theta1, so neighbouring bands share exactly
        // equal edge positions and no gap opens between them.
        const float theta2 = float(pi * (i + 1) / kBands);
        const double s1 = std::sin(double(theta1)), c1 = std::cos(double(theta1));
        const double s2 = std::sin(double(theta2)), c2 = std::cos(double(theta2));
        for (int j = 0; j < kColumns; ++j) {
            // Divided by kBands, not kColumns: a full turn takes kBands steps. The added quarter
            // turn puts column 0 at x = 0 (up to rounding) and y = sin(theta).
            const double phi = 2 * pi * j / kBands + pi / 2;
            const double cp = std::cos(phi), sp = std::sin(phi);
            const float u = float(j) / kBands;
            // One vertex on the band's upper edge, then one on its lower edge. This alternation is
            // what the triangle strip in DrawDome needs.
            const float row[2][5] = {{float(s1 * cp), float(s1 * sp), float(c1), u, float(i) / kBands},
                                     {float(s2 * cp), float(s2 * sp), float(c2), u, float(i + 1) / kBands}};
            for (int k = 0; k < 2; ++k)
                for (int c = 0; c < kFloatsPerVertex; ++c)
                    *out++ = row[k][c];
        }
    }
}

void GLESAtmosphereRenderer::BuildDomeBuffer()
{
    // Init on a live context replaces the dome rather than losing it.
    if (IsLiveObject(m_domeBuffer))
        m_pRenderer->DeleteBuffer(m_domeBuffer);
    // Cleared before the allocation, so that a failure leaves the "not made" mark and the next
    // Render tries again.
    m_domeBuffer = kNoAtmosObject;
    m_domeVertexCount = kDomeVertices;
    float* dome = static_cast<float*>(pzAlloc::operator new(sizeof(float) * kDomeVertices * kFloatsPerVertex));
    if (dome == nullptr)
        return;
    BuildDome(dome);
    m_domeBuffer = m_pRenderer->CreateVertexBuffer(dome, uint32(sizeof(float) * kDomeVertices * kFloatsPerVertex));
    pzAlloc::operator delete(dome);
}

void GLESAtmosphereRenderer::BuildConstants()
{
    m_invWavelength[0] = 2.80102276802063f;
    m_invWavelength[1] = 4.736642837524414f;
    m_invWavelength[2] = 9.821901f;
    m_innerRadius = 1.0f;
    m_outerRadius = float(kOuterRadius);
    m_krKm[0] = 0.0375f;
    m_krKm[1] = 0.0225f;
    m_krKm[2] = 0.0314159020781517f;
    m_krKm[3] = 0.018849540501832962f;
    // Needs both radii set above. With 1.0 and 1.1 it is about 10, so m_scale starts with about
    // 10, 0.25 and 40. The third is the first divided by the second, hence the factor 4.
    const float depthScale = 1.0f / (m_outerRadius - m_innerRadius);
    m_scale[0] = depthScale;
    m_scale[1] = 0.25f;
    m_scale[2] = 4.0f * depthScale;
    m_scale[3] = 0.018315639346837997f; // e^-4
}

void GLESAtmosphereRenderer::CreatePrograms()
{
    // A failure stops the chain: the renderer stays disabled.
    for (int p = 0; p < eProgramCount; ++p)
        if (!CreateProgram(EProgram(p)))
            return;
}

bool GLESAtmosphereRenderer::CreateProgram(EProgram which)
{
    renderer::IShaderManager* manager = m_pRenderer->GetShaderManager();
    TProgram& slot = m_programs[which];
    if (manager == nullptr) {
        // Makes Render return early from now on. Init does not raise the flag again, so a later
        // rebuild does not bring the sky back by itself.
        m_bEnabled = false;
        return false;
    }
    const atmosphere_shaders::TSources& sources = atmosphere_shaders::Sources(which);
    // Both shader objects live on the stack and desc only points to them, so desc is good for the
    // CreateProgram call below and no longer.
    CGenericVertexShader vs(sources.vertex);
    CGenericFragmentShader fs(sources.fragment);
    renderer::IShaderManager::TShaderProgramDesc desc;
    desc.name = kProgramNames[which];
    desc.listener = this;
    desc.vertexShader = &vs;
    desc.fragmentShader = &fs;
    renderer::IShaderProgram* program = manager->CreateProgram(desc);
    if (program == nullptr) {
        m_bEnabled = false;
        return false;
    }
    // Only this program samples the ramp. A ramp that cannot be loaded does not count as a failure
    // of the program.
    if (which == eGroundFromSpace)
        LoadRampTexture();
    slot.program = program;
    slot.handle = program->GetHandle();
    manager->SetActiveProgramId(slot.handle);
    slot.aPosition = uint8(program->GetAttributeIndex("a_position"));
    slot.aTexture = uint8(program->GetAttributeIndex("a_texture"));
    // One name table serves all four programs: GL gives location -1 for a name that a program does
    // not use, and ignores uploads to -1.
    for (int u = 0; u < eUniformCount; ++u)
        slot.uniforms[u] = renderer::IShaderManager::GetUniformLocation(slot.handle, kUniformNames[u]);
    // Off the render thread (a view attached before the screen's first frame) the manager makes no
    // program current: the constants would reach no program and stay unset for good, so they wait
    // for the first draw.
    slot.constantsPending = true;
    // Does the upload now if the program really became current; otherwise the mark stays and
    // Activate tries again before a draw.
    UploadPendingConstants(slot);
    // Lies above the 0.1 limit, so the ground starts with the from-space program. A rebuild after
    // a context loss sets it back to this value.
    if (which == eGroundFromSpace)
        m_groundMultiplier = 0.2f;
    return true;
}

void GLESAtmosphereRenderer::UploadCreationUniforms(EProgram which)
{
    // Uniform uploads go to the active program, so which must be active already;
    // UploadPendingConstants checks that. The other two programs have no branch because their
    // constants are sent with every use.
    renderer::IShaderManager* m = m_pRenderer->GetShaderManager();
    const int32* u = m_programs[which].uniforms;
    if (which == eSkyFromSpace) {
        // Two values in one uniform: the reciprocal, about 0.909, and the square, about 1.21, for
        // a radius of 1.1.
        m->UploadUniform2f(u[uOuterRadius], 1.0f / m_outerRadius, m_outerRadius * m_outerRadius);
        m->UploadUniform1f(u[uInnerRadius], m_innerRadius);
        m->UploadUniform3f(u[uInvWavelength], m_invWavelength[0], m_invWavelength[1], m_invWavelength[2]);
        m->UploadUniform4f(u[uKrKm], m_krKm[0], m_krKm[1], m_krKm[2], m_krKm[3]);
        m->UploadUniform4f(u[uScale], m_scale[0], m_scale[1], m_scale[2], m_scale[3]);
        // The sample count goes up as an integer and as a float, and both have to stay equal. From
        // space it is 2, inside the atmosphere 4.
        m->UploadUniform1i(u[uNSamples], 2);
        m->UploadUniform1f(u[uFSamples], 2.0f);
    } else if (which == eGroundFromSpace) {
        m->UploadUniform3f(u[uInvWavelength], m_invWavelength[0], m_invWavelength[1], m_invWavelength[2]);
        // Samplers take unit numbers, not texture ids: the ramp is read from unit 5 and the day
        // texture from unit 0.
        m->UploadUniform1i(u[uAtmos], kRampUnit);
        m->UploadUniform1i(u[uEarthDay], 0);
    }
}

void GLESAtmosphereRenderer::LoadRampTexture()
{
    // A dome that could not be made has every frame rebuild, each with a ramp of its own: the
    // last one goes first.
    if (IsLiveObject(m_rampTexture))
        m_pRenderer->DeleteTexture(m_rampTexture);
    m_rampTexture = kNoAtmosObject;
    pz::StringW path;
    if (!pz::System::GetAppropriateFilePath(u"Data\\Res\\Weather\\atmos.bmp", path))
        return;
    pz::Offscreen image;
    // Load gives 0 on failure. m_rampTexture then keeps the "not made" mark, so nothing stale is
    // deleted next time.
    if (image.Load(path.GetString(), pz::Offscreen::otMemory, pz::Offscreen::clrDepthRGB, pz::Offscreen::ctRGB, 0) == 0)
        return;
    R::TTextureParam param;
    param.format = image.GetColorDepth() == pz::Offscreen::clrDepthRGB ? R::EClr_RGBA32_8_8_8_8 : R::EClr_A8;
    param.minFilter = R::EFilter_Linear;
    param.magFilter = R::EFilter_Linear;
    param.noMipmaps = 1;
    // With linear filtering, a repeating texture would mix the two opposite ends of the ramp at
    // its borders; clamping prevents that.
    param.wrapS = R::EWrap_ClampToEdge;
    param.wrapT = R::EWrap_ClampToEdge;
    m_rampTexture = m_pRenderer->LoadTexture(param, &image);
}

void GLESAtmosphereRenderer::Render(C3DCameraView* view, Camera* camera)
{
    if (m_domeBuffer == kNoAtmosObject)
        Init(); // after a context loss
    // Tested after Init, because Init itself may have switched the renderer off.
    if (!m_bEnabled)
        return;
    // The sky is drawn without a depth test. The flag is set again at the end regardless of its
    // state on entry, so callers get depth testing switched on.
    m_pRenderer->ResetFlag(R::EFlg_DepthTest);
    m_pRenderer->PushMatrix(R::EMatrix_View);
    m_pRenderer->PushMatrix(R::EMatrix_Projection);
    m_pRenderer->LoadMatrix(R::EMatrix_Projection, view->GetPerspective());
    // The sky program is chosen by hand in DrawSky, so automatic selection stays off until the
    // dome has been drawn.
    m_pRenderer->DisableShaderAutoselect();
    SetValuesForSkyFromSpaceShader(camera);
    m_pRenderer->EnableShaderAutoselect();
    m_pRenderer->SetFlag(R::EFlg_DepthTest);
    m_pRenderer->PopMatrix(R::EMatrix_View);
    m_pRenderer->PopMatrix(R::EMatrix_Projection);
}

pz::Mat4<float> GLESAtmosphereRenderer::ModelViewProjection(float scale) const
{
    // The scale goes between model and view. The sky passes the outer radius to blow the unit dome
    // up to the top of the atmosphere; the ground passes 1 and keeps its size.
    const pz::Mat4<float> model = m_pRenderer->TopMatrix(R::EMatrix_Model) * Scaling(scale);
    return model * m_pRenderer->TopMatrix(R::EMatrix_View) * m_pRenderer->TopMatrix(R::EMatrix_Projection);
}

void GLESAtmosphereRenderer::Activate(const TProgram& program)
{
    // The order matters: UploadPendingConstants does nothing unless this program is already the
    // active one.
    m_pRenderer->GetShaderManager()->SetActiveProgramId(program.handle);
    UploadPendingConstants(program);
}

void GLESAtmosphereRenderer::UploadPendingConstants(const TProgram& program)
{
    if (!program.constantsPending || program.program == nullptr ||
        m_pRenderer->GetShaderManager()->GetActiveProgramId() != program.handle)
        return;
    // The index comes from the address, so program has to be an element of m_programs itself; a
    // copy would give a meaningless number.
    const EProgram which = EProgram(&program - m_programs);
    // Written through m_programs because the parameter is const. It is cleared once per created
    // program, so the constants go up a single time.
    m_programs[which].constantsPending = false;
    UploadCreationUniforms(which);
}

void GLESAtmosphereRenderer::UploadSkyUniforms(const TProgram& program, Camera* camera, bool fromSpace)
{
    renderer::IShaderManager* m = m_pRenderer->GetShaderManager();
    const int32* u = program.uniforms;
    const pz::Vec3<double>& p = camera->GetPosition();
    const pz::Mat4<float> mvp = ModelViewProjection(m_outerRadius);
    // u_view gets the plain scaling by the outer radius here, not the renderer's view matrix; that
    // one is already part of mvp.
    const pz::Mat4<float> viewScale = Scaling(m_outerRadius);
    m->UploadUniformMatrix4fv(u[uMVP], 1, 0, mvp.GetData());
    m->UploadUniformMatrix4fv(u[uView], 1, 0, viewScale.GetData());
    m->UploadUniform3f(u[uCameraPos], float(p.x), float(p.y), float(p.z));
    // The distance from the globe's centre, in globe radii: 1.0 is the surface and 1.1 the top of
    // the atmosphere.
    m->UploadUniform1f(u[uCameraHeight], float(p.Length()));
    m->UploadUniform3f(u[uLightPos], m_lightLoc.x, m_lightLoc.y, m_lightLoc.z);
    // The from-space program got the remaining values once at creation. The other one has no
    // creation upload and gets them on every draw.
    if (fromSpace)
        return;
    m->UploadUniform3f(u[uInvWavelength], m_invWavelength[0], m_invWavelength[1], m_invWavelength[2]);
    m->UploadUniform1f(u[uInnerRadius], m_innerRadius);
    m->UploadUniform4f(u[uKrKm], m_krKm[0], m_krKm[1], m_krKm[2], m_krKm[3]);
    // Three numbers here, four in the from-space program. GL demands that the call fits the
    // declared size of the uniform, so the two uploads are not interchangeable.
    m->UploadUniform3f(u[uScale], m_scale[0], m_scale[1], m_scale[2]);
    m->UploadUniform1i(u[uNSamples], 4);
    m->UploadUniform1f(u[uFSamples], 4.0f);
}

void GLESAtmosphereRenderer::DrawDome(const TProgram& program)
{
    R::TMeshDesc mesh;
    mesh.Reset();
    mesh.primitive = R::EPrim_TriangleStrip;
    mesh.vertexCount = m_domeVertexCount;
    R::TAttributeDesc position;
    position.kind = renderer::EAttr_Other;
    position.upload.size = 3;
    position.upload.type = renderer::ESto_Float;
    position.upload.stride = kStride;
    position.upload.data = nullptr; // offset 0 into the dome buffer
    position.buffer = m_domeBuffer;
    // The attribute index was asked from this very program, so mesh and program have to come from
    // the same slot.
    mesh.SetAttribute(program.aPosition, position);
    m_pRenderer->Draw(mesh);
}

void GLESAtmosphereRenderer::DrawSky(const TProgram& program, Camera* camera, bool fromSpace)
{
    // Blending is switched on here and left on; both callers switch it off after the draw. Face
    // culling is switched off again before returning.
    m_pRenderer->SetFlag(R::EFlg_Blend);
    m_pRenderer->SetBlendOperation(R::EBlendOp_Add, R::EBlendOp_Add);
    m_pRenderer->SetBlendFactorMode(R::EBlend_SrcAlpha, R::EBlend_OneMinusSrcAlpha, R::EBlend_SrcAlpha,
                                    R::EBlend_OneMinusSrcAlpha);
    // Has to come before UploadSkyUniforms, whose values go to whichever program is active.
    Activate(program);
    m_pRenderer->SetFlag(R::EFlg_CullFace);
    m_pRenderer->SetFrontFaceOrientation(R::EFace_CW);
    UploadSkyUniforms(program, camera, fromSpace);
    DrawDome(program);
    m_pRenderer->ResetFlag(R::EFlg_CullFace);
}

void GLESAtmosphereRenderer::SetValuesForSkyFromSpaceShader(Camera* camera)
{
    // In double against 1.1 itself: the float radius (1.1000000238) would put a camera at 1.1
    // inside, and rounding the distance to float would put one 0.4 m below the top outside.
    const double h = camera->GetPosition().Length();
    // The comparison is strict: a camera at exactly 1.1 is drawn from space, one at 1.0999 from
    // inside.
    if (kOuterRadius > h) {
        SetValuesForSkyFromAtmosphereShader(camera);
        return;
    }
    DrawSky(m_programs[eSkyFromSpace], camera, true);
    // The colour factors stay as DrawSky set them. The alpha factors become one and zero, so
    // source alpha simply replaces the stored alpha in later blended draws that keep this mode.
    m_pRenderer->SetBlendFactorMode(R::EBlend_SrcAlpha, R::EBlend_OneMinusSrcAlpha, R::EBlend_One, R::EBlend_Zero);
    m_pRenderer->ResetFlag(R::EFlg_Blend);
}

void GLESAtmosphereRenderer::SetValuesForSkyFromAtmosphereShader(Camera* camera)
{
    DrawSky(m_programs[eSkyFromAtmos], camera, false);
    m_pRenderer->ResetFlag(R::EFlg_Blend);
}

void GLESAtmosphereRenderer::SetValuesForGroundFromSpaceShader(Camera* camera, C3DCameraView* view,
                                                                const pz::Vec3<double>& centre)
{
    // The same test decides in GetAttributePositionGround and GetAttributeTextureGround and has to
    // stay identical there. It is done in double: a float 0.1 widens to 0.10000000149 and still
    // takes the from-space program.
    if (double(m_groundMultiplier) < 0.1) {
        SetValuesForGroundFog(camera, view, centre);
        return;
    }
    const TProgram& program = m_programs[eGroundFromSpace];
    renderer::IShaderManager* m = m_pRenderer->GetShaderManager();
    const int32* u = program.uniforms;
    // This method only prepares program, uniforms and ramp. It draws nothing, so the program has
    // to stay active until the ground mesh is drawn.
    Activate(program);
    const pz::Mat4<float> mvp = ModelViewProjection(1.0f);
    const pz::Mat4<float> identity = pz::Mat4<float>::Ident();
    pz::Vec3<float> axes[3];
    camera->GetOrientationQuatf().ToAxes(axes, false);
    m->UploadUniformMatrix4fv(u[uGroundMVP], 1, 0, mvp.GetData());
    m->UploadUniformMatrix4fv(u[uView], 1, 0, identity.GetData());
    m->UploadUniform3f(u[uLightPos], m_lightLoc.x, m_lightLoc.y, m_lightLoc.z);
    m->UploadUniform4f(u[uCenterPos], float(centre.x), float(centre.y), float(centre.z), 1.0f);
    // Replaces the unscaled values from creation. With the multiplier 0.2 the three become about
    // 0.560, 0.947 and 1.964.
    m->UploadUniform3f(u[uInvWavelength], m_invWavelength[0] * m_groundMultiplier,
                       m_invWavelength[1] * m_groundMultiplier, m_invWavelength[2] * m_groundMultiplier);
    // u_pos carries the third axis of the camera's orientation, a direction, not the camera's
    // position.
    m->UploadUniform3f(u[uPos], axes[2].x, axes[2].y, axes[2].z);
    m_pRenderer->SetActiveTextureUnit(kRampUnit);
    m_pRenderer->SetActiveTexture(m_rampTexture);
    // Back to unit 0, so that textures bound afterwards land where the day sampler reads and do
    // not displace the ramp.
    m_pRenderer->SetActiveTextureUnit(0);
}

void GLESAtmosphereRenderer::SetValuesForGroundFog(Camera*, C3DCameraView* view, const pz::Vec3<double>& centre)
{
    const TProgram& program = m_programs[eGroundFog];
    renderer::IShaderManager* m = m_pRenderer->GetShaderManager();
    const int32* u = program.uniforms;
    Activate(program);
    const pz::Mat4<float> mvp = ModelViewProjection(1.0f);
    m->UploadUniformMatrix4fv(u[uGroundMVP], 1, 0, mvp.GetData());
    // The altitude goes in as metres above the surface and is the only thing taken from view; the
    // camera argument is not used.
    m->UploadUniform1f(u[uAltitudeFactor], float(AltitudeFactor(view->GetAltitudeMetersToSphereSurface())));
    m->UploadUniform4f(u[uCenterPos], float(centre.x), float(centre.y), float(centre.z), 1.0f);
    m->UploadUniform4f(u[uFogColor], 0.64705f, 0.823529f, 1.0f, 1.0f);
    m_pRenderer->SetActiveTextureUnit(0);
}

uint8 GLESAtmosphereRenderer::GetAttributePositionGround() const
{
    // Repeats the choice made in SetValuesForGroundFromSpaceShader, so the index fits the program
    // that is active for the ground. Asked after a change of the multiplier, it would describe the
    // other program.
    return m_programs[double(m_groundMultiplier) < 0.1 ? eGroundFog : eGroundFromSpace].aPosition;
}

uint8 GLESAtmosphereRenderer::GetAttributeTextureGround() const
{
    return m_programs[double(m_groundMultiplier) < 0.1 ? eGroundFog : eGroundFromSpace].aTexture;
}
