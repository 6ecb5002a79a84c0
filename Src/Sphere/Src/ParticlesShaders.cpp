// The particle programs: their GLSL, their slots and their upload orders.
#include <Sphere/Layers/ParticlesShaders.h>

#include <Renderer/IRenderer.h>
#include <Renderer/IShaderManager.h>
#include <Renderer/IShaderProgram.h>

namespace {

using R = renderer::IRenderer;

// Lifetime and movement passes draw one quad over their target texture.
const char kQuadVertex[] =
    "attribute vec2 a_position;\n"
    "attribute vec2 a_texCoord;\n"
    "varying vec2 v_texCoord;\n"
    "void main()\n"
    "{\n"
    "    gl_Position = vec4(a_position, 0.0, 1.0);\n"
    "    v_texCoord = a_texCoord;\n"
    "}\n";

// A negative remainder starts a new life; above 1 it is stored as 1. Lives are snapped to the
// 8-bit step here: OpenGL ES writes gl_FragColor at medium precision, whose rounding would keep
// some lives (255, 128, 64...) from ever going down.
const char kLifetimeFragment[] =
    "#ifdef GL_ES\n"
    "precision highp float;\n"
    "#endif\n"
    "uniform sampler2D s_particleLifeTimeBuffer;\n"
    "uniform vec2 u_tickUnit;\n"
    "varying vec2 v_texCoord;\n"
    "float step8(float v)\n"
    "{\n"
    "    return floor(clamp(v, 0.0, 1.0) * 255.0 + 0.5) / 255.0;\n"
    "}\n"
    "void main()\n"
    "{\n"
    "    vec4 l = texture2D(s_particleLifeTimeBuffer, v_texCoord);\n"
    "    float t = l.r - u_tickUnit.x;\n"
    "    if (t < 0.0) {\n"
    "        float n = step8(u_tickUnit.y + v_texCoord.x);\n"
    "        gl_FragColor = vec4(n, n, l.b, l.a);\n"
    "    } else {\n"
    "        gl_FragColor = vec4(step8(t), l.g, l.b, l.a);\n"
    "    }\n"
    "}\n";

// 8421504.501960784 * 255 = 2^31: the stored value is v + 2^31, red the lowest byte.
#define QOR_PARTICLE_CODEC                                                                          \
    "float decode(vec4 t)\n"                                                                        \
    "{\n"                                                                                           \
    "    return (t.r + 256.0 * t.g + 65536.0 * t.b + 16777216.0 * t.a - 8421504.501960784) * 255.0;\n" \
    "}\n"                                                                                           \
    "vec4 encode(float value)\n"                                                                    \
    "{\n"                                                                                           \
    "    float v = value + 2147483648.0;\n"                                                         \
    "    vec4 o;\n"                                                                                 \
    "    o.r = mod(v, 256.0);\n"                                                                    \
    "    v = floor(v / 256.0);\n"                                                                   \
    "    o.g = mod(v, 256.0);\n"                                                                    \
    "    v = floor(v / 256.0);\n"                                                                   \
    "    o.b = mod(v, 256.0);\n"                                                                    \
    "    o.a = floor(v / 256.0);\n"                                                                 \
    "    return o / 255.0;\n"                                                                       \
    "}\n"

// SCALE turns a stored coordinate into degrees and 0.017453292519943 is pi / 180; t is the angle
// from the pole, so y acts as latitude and x as longitude. At 1/3200000, y = 288000000 is 90
// degrees, t is 0 and the result is (0, 0, 1); x = y = 0 gives (1, 0, 0). SCALE is pasted between
// string literals, so it has to be a quoted string, bracketed if it is an expression. The two uses
// below spell the same scale; changing one alone would draw particles elsewhere than the movement
// pass puts them.
#define QOR_PARTICLE_SPHERE(SCALE)                                                                  \
    "vec3 sphere(float x, float y)\n"                                                               \
    "{\n"                                                                                           \
    "    float t = (90.0 - y * " SCALE ") * 0.017453292519943;\n"                                  \
    "    float p = x * " SCALE " * 0.017453292519943;\n"                                           \
    "    return vec3(sin(t) * cos(p), sin(t) * sin(p), cos(t));\n"                                  \
    "}\n"

// The target holds each particle twice in one column: x in the half below v = 0.5, y in the half
// above. Both texels compute both coordinates, because the step depends on the whole position, and
// write their own. For v = 0.25 or 0.75, yX is 0.25, yY is 0.75 and the life row is 0.5, so the
// halves restart together. Red at most 0.001 matches just a stored 0 (one 8-bit step is about
// 0.0039) and copies the initial position. In the wind image, blue moves x and green moves y;
// 127/255 means no movement.
const char kMovementFragment[] =
    "#ifdef GL_ES\n"
    "precision highp float;\n"
    "precision highp int;\n"
    "precision highp sampler2D;\n"
    "#endif\n"
    "uniform sampler2D s_windParticles;\n"
    "uniform sampler2D s_backBuffer;\n"
    "uniform sampler2D s_initialBuffer;\n"
    "uniform sampler2D s_particleLifeTimeBuffer;\n"
    "uniform mat4 u_mvp;\n"
    "uniform vec2 u_BackBufferPixelSize;\n"
    "uniform vec2 u_camOffset;\n"
    "uniform vec2 u_speedMultiplier;\n"
    "uniform float u_pixelFactor;\n"
    "uniform vec2 u_randomFactor;\n"
    "varying vec2 v_texCoord;\n" QOR_PARTICLE_CODEC QOR_PARTICLE_SPHERE("0.0000003125")
    "void main()\n"
    "{\n"
    "    float u = v_texCoord.x;\n"
    "    float v = v_texCoord.y;\n"
    "    float yY = v <= 0.5 ? v + 0.5 : v;\n"
    "    float yX = yY - 0.5;\n"
    "    if (texture2D(s_particleLifeTimeBuffer, vec2(u, (yY - 0.5) * 2.0)).r <= 0.001) {\n"
    "        gl_FragColor = texture2D(s_initialBuffer, vec2(u, v >= 0.5 ? yY : yY - 0.5));\n"
    "        return;\n"
    "    }\n"
    "    float x = decode(texture2D(s_windParticles, vec2(u, yX)));\n"
    "    float y = decode(texture2D(s_windParticles, vec2(u, yY)));\n"
    "    vec4 clip = u_mvp * vec4(sphere(x, y), 1.0);\n"
    "    vec2 s = clip.xy / (2.0 * clip.w) + vec2(0.5, 0.5);\n"
    "    vec2 d = texture2D(s_backBuffer, s).bg - vec2(0.4980392156862745, 0.4980392156862745);\n"
    "    x += d.x * u_speedMultiplier.x;\n"
    "    y += d.y * u_speedMultiplier.y;\n"
    "    gl_FragColor = v >= 0.5 ? encode(y) : encode(x);\n"
    "}\n";

// Point size from the wind image's blue: where nothing was drawn the particle is invisible.
const char kRenderVertex[] =
    "attribute vec4 a_position;\n"
    "attribute vec2 a_texCoord;\n"
    "uniform sampler2D s_windinput;\n"
    "uniform sampler2D s_backBuffer;\n"
    "uniform sampler2D s_particleLifeTimeBuffer;\n"
    "uniform sampler2D s_windirection;\n"
    "uniform mat4 u_GlobalMvp;\n"
    "uniform mat4 u_mvp;\n"
    "uniform vec2 u_camOffset;\n"
    "uniform float m_noiseF;\n"
    "uniform float u_alpha;\n"
    "varying vec3 v_windInfo;\n"
    "varying vec4 v_backColor;\n" QOR_PARTICLE_CODEC QOR_PARTICLE_SPHERE("(1.0 / 3200000.0)")
    "void main()\n"
    "{\n"
    "    vec2 uv = a_texCoord;\n"
    "    float x = decode(texture2DLod(s_windinput, uv, 0.0));\n"
    "    float y = decode(texture2DLod(s_windinput, uv + vec2(0.0, 0.5), 0.0));\n"
    "    vec4 life = texture2DLod(s_particleLifeTimeBuffer, vec2(uv.x, 2.0 * uv.y), 0.0);\n"
    "    float remaining = life.r;\n"
    "    float total = life.g;\n"
    "    vec4 clip = u_GlobalMvp * vec4(sphere(x, y), 1.0);\n"
    "    gl_Position = clip;\n"
    "    vec4 c = texture2DLod(s_backBuffer, clip.xy / clip.w * 0.5 + 0.5, 0.0).bgra;\n"
    "    v_backColor = c;\n"
    "    gl_PointSize = clamp(20.0 * c.r, 0.0, 2.0);\n"
    // GL draws a point of size 0 at its smallest size: one where nothing was drawn is clipped.
    "    if (gl_PointSize <= 0.0)\n"
    "        gl_Position = vec4(0.0, 0.0, 2.0, 1.0);\n"
    "    float fade = remaining < total * 0.5 ? remaining * 3.0 : (total - remaining) * 3.0;\n"
    "    v_windInfo = vec3(0.0, fade * u_alpha,\n"
    "                      (length(c.rg - vec2(0.4980392156862745, 0.4980392156862745)) - 0.005) * 20.0);\n"
    "}\n";

// The palette is read at v_windInfo.z, the wind's strength: a deviation of 0.005 from rest gives
// 0, the left end, and 0.055 gives 1, the right end. Alpha is the sum of the three colour channels
// times the fade, so dark palette entries come out fainter and black ones vanish. The fade in
// v_windInfo.y rises and falls over a life: with a total of 0.8 it is 0 at 0.8 remaining, 0.6 at
// 0.6 remaining, 0.6 again at 0.2 and 0 at the end, before u_alpha scales it.
const char kRenderFragment[] =
    "#ifdef GL_ES\n"
    "precision highp float;\n"
    "#endif\n"
    "uniform sampler2D s_windinput;\n"
    "uniform sampler2D s_backBuffer;\n"
    "uniform sampler2D s_particleLifeTimeBuffer;\n"
    "uniform sampler2D s_windirection;\n"
    "uniform sampler2D s_colorPalette;\n"
    "varying vec3 v_windInfo;\n"
    "varying vec4 v_backColor;\n"
    "void main()\n"
    "{\n"
    "    vec3 colour = texture2D(s_colorPalette, vec2(v_windInfo.z, 0.0)).rgb;\n"
    "    gl_FragColor = vec4(colour, (colour.r + colour.g + colour.b) * v_windInfo.y);\n"
    "}\n";

// Uploads the one matrix when Take(force) asks for it. The manager is used without a test, so
// callers have to return on a null manager first, as both UploadUniforms methods that use this do.
void Matrix(renderer::IShaderManager* manager, TPaletteUniform<pz::Mat4<float>>& u, bool force)
{
    if (u.Take(force))
        manager->UploadUniformMatrix4fv(u.location, 1, 0, u.value.m);
}

} // namespace

// True just for the call that creates the program; false when it already exists or could not be
// made. The Init methods rely on this to set names, texture units and locations once, however
// often they are called.
bool ParticlesShaderBase::Build(renderer::IRenderer* renderer, const char* fragment, const char* vertex,
                                const char* name)
{
    // An existing program ends the call before the renderer is touched, which keeps the repeated
    // Init from SetShaderActive cheap.
    if (m_nProgramId != kNoProgram)
        return false;
    GenericShaderWithPalletAndAlpha::Init(fragment, vertex, renderer, name);
    // While the id is still kNoProgram after a failure, the next Init tries the build again.
    if (m_nProgramId == kNoProgram || !m_pProgram)
        return false;
    // The manager is optional here: without one the program is not made current, yet the build
    // still counts as done.
    if (renderer::IShaderManager* manager = renderer->GetShaderManager())
        manager->SetActiveProgramId(m_nProgramId);
    const int32 position = m_pProgram->GetAttributeIndex("a_position");
    const int32 texCoord = m_pProgram->GetAttributeIndex("a_texCoord");
    // A name that is not found gives a negative index, which the cast to uint8 would turn into a
    // large one (-1 into 255). The fallbacks are slot 0 for the position and slot 1 for the
    // texture coordinates.
    m_positionAttribute = uint8(position < 0 ? 0 : position);
    m_texCoordAttribute = uint8(texCoord < 0 ? 1 : texCoord);
    return true;
}

void ParticlesShaderBase::SetShaderActive(renderer::IRenderer* renderer)
{
    // Builds the program on first use, so a caller need not call Init beforehand. Set runs in
    // either case, because Init reports no result.
    Init(renderer);
    Set();
}

// ---- ParticlesShader

void ParticlesShader::Init(renderer::IRenderer* renderer)
{
    if (!Build(renderer, kLifetimeFragment, kQuadVertex, "particlesLifetimeShader"))
        return;
    // Names come before UpdateUniformLocations, which looks the uniforms up in the finished
    // program.
    m_texture1.Name("s_particleLifeTimeBuffer");
    // A sampler's value is the texture unit it reads, so whoever draws with this program has to
    // bind the lifetime texture to unit 1.
    m_texture1.Set(1);
    m_tickUnit.Name("u_tickUnit");
    UpdateUniformLocations(m_nProgramId);
}

void ParticlesShader::UpdateUniformLocations(unsigned int program)
{
    // Locations belong to one linked program: after a new link they have to be looked up again, or
    // uploads would go to the wrong uniforms.
    Look(program, m_texture1);
    Look(program, m_tickUnit);
}

void ParticlesShader::UploadUniforms(renderer::IShaderManager* manager, bool force)
{
    // Returns before any uniform is handled, so without a manager nothing is marked as uploaded.
    if (!manager)
        return;
    // The tick changes what the lifetime pass does: x is taken off each remaining life, y is the
    // base of new lives. With y = 0.5, a particle in the column at 0.25 restarts with 0.75, stored
    // as 191/255.
    Upload2f(manager, m_tickUnit, force);
    Upload1i(manager, m_texture1, force);
}

// ---- ParticlesMovementShader

void ParticlesMovementShader::Init(renderer::IRenderer* renderer)
{
    if (!Build(renderer, kMovementFragment, kQuadVertex, "particleMovementShader"))
        return;
    m_texture1.Name("s_windParticles");
    m_texture2.Name("s_backBuffer");
    m_texture3.Name("s_initialBuffer");
    m_texture4.Name("s_particleLifeTimeBuffer");
    m_mvp.Name("u_mvp");
    // The units are this program's own and differ from those of the render program: the wind image
    // is on unit 6 here and on 2 there, the lifetimes on 4 here and on 3 there. Textures therefore
    // have to be bound for the program about to draw, not once for all passes.
    m_texture1.Set(1);
    m_texture2.Set(6);
    m_texture3.Set(3);
    m_texture4.Set(4);
    m_backBufferPixelSize.Name("u_BackBufferPixelSize");
    m_camOffset.Name("u_camOffset");
    m_speedMultiplier.Name("u_speedMultiplier");
    m_pixelFactor.Name("u_pixelFactor");
    m_randomFactor.Name("u_randomFactor");
    // Has to stay last: the uniforms named above are looked up here, and a uniform named later
    // would miss the lookup.
    UpdateUniformLocations(m_nProgramId);
}

void ParticlesMovementShader::UpdateUniformLocations(unsigned int program)
{
    Look(program, m_mvp);
    Look(program, m_texture1);
    Look(program, m_texture2);
    Look(program, m_texture3);
    Look(program, m_texture4);
    Look(program, m_backBufferPixelSize);
    Look(program, m_camOffset);
    Look(program, m_speedMultiplier);
    Look(program, m_pixelFactor);
    Look(program, m_randomFactor);
}

void ParticlesMovementShader::UploadUniforms(renderer::IShaderManager* manager, bool force)
{
    // The matrix is read from the tops of the three stacks at each upload, so the stacks must
    // already hold this draw's matrices when the uniforms go up. The shader projects a particle
    // with it to find the place in the wind image to sample.
    if (m_pRenderer)
        m_mvp.Set(m_pRenderer->TopMatrix(R::EMatrix_Model) * m_pRenderer->TopMatrix(R::EMatrix_View) *
                  m_pRenderer->TopMatrix(R::EMatrix_Projection));
    // Tested after the matrix is set, so m_mvp stays current even when nothing can be uploaded.
    if (!manager)
        return;
    Matrix(manager, m_mvp, force);
    Upload1i(manager, m_texture1, force);
    Upload1i(manager, m_texture2, force);
    Upload1i(manager, m_texture3, force);
    Upload1i(manager, m_texture4, force);
    Upload2f(manager, m_backBufferPixelSize, force);
    Upload2f(manager, m_camOffset, force);
    Upload2f(manager, m_speedMultiplier, force);
    Upload1f(manager, m_pixelFactor, force);
    Upload2f(manager, m_randomFactor, force);
}

// ---- ParticlesRenderShader

void ParticlesRenderShader::Init(renderer::IRenderer* renderer)
{
    if (!Build(renderer, kRenderFragment, kRenderVertex, "particlesRenderShader"))
        return;
    m_texture1.Name("s_windinput");
    m_texture2.Name("s_backBuffer");
    m_texture3.Name("s_particleLifeTimeBuffer");
    m_texture4.Name("s_windirection");
    m_colorPalette.Name("s_colorPalette");
    // The stack matrix goes to u_GlobalMvp in this program, whereas the movement program has it as
    // u_mvp. Here u_mvp belongs to m_secondMatrix, which UploadUniforms sends but does not
    // compute.
    m_mvp.Name("u_GlobalMvp");
    m_alpha.Name("u_alpha");
    m_secondMatrix.Name("u_mvp");
    // These units have to match the textures bound for the draw; the palette on unit 5 is the one
    // texture the other two programs do not read.
    m_texture1.Set(1);
    m_texture2.Set(2);
    m_texture3.Set(3);
    m_texture4.Set(4);
    m_colorPalette.Set(5);
    m_camPos.Name("u_camPos");
    UpdateUniformLocations(m_nProgramId);
}

void ParticlesRenderShader::UpdateUniformLocations(unsigned int program)
{
    Look(program, m_mvp);
    Look(program, m_texture1);
    Look(program, m_texture2);
    Look(program, m_texture3);
    Look(program, m_texture4);
    Look(program, m_colorPalette);
    Look(program, m_secondMatrix);
    Look(program, m_alpha);
    Look(program, m_camPos);
}

void ParticlesRenderShader::UploadUniforms(renderer::IShaderManager* manager, bool force)
{
    // This matrix both places the point and picks its texel in the wind image, so the image has to
    // cover the same view as the stacks.
    if (m_pRenderer)
        m_mvp.Set(m_pRenderer->TopMatrix(R::EMatrix_Model) * m_pRenderer->TopMatrix(R::EMatrix_View) *
                  m_pRenderer->TopMatrix(R::EMatrix_Projection));
    if (!manager)
        return;
    Matrix(manager, m_mvp, force);
    Upload1i(manager, m_texture1, force);
    Upload1i(manager, m_texture2, force);
    Upload1i(manager, m_texture3, force);
    Upload1i(manager, m_texture4, force);
    Upload1i(manager, m_colorPalette, force);
    Matrix(manager, m_secondMatrix, force);
    Upload1f(manager, m_alpha, force);
    // Same scheme as Matrix above: Take decides whether the value goes up.
    if (m_camPos.Take(force))
        manager->UploadUniform3f(m_camPos.location, m_camPos.value.x, m_camPos.value.y, m_camPos.value.z);
}
