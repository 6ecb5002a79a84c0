// The atmosphere's shaders. The scattering runs per vertex with two samples along the view ray;
// the fragment stages only add or mix colours. The formulas (the camera distance where its
// square would belong, the positive exponent, two samples whatever u_nSamples holds) give the
// sky its look and are kept as they are.
#include "AtmosphereShaders.h"

namespace atmosphere_shaders {

namespace {

// The precision line sits under GL_ES because desktop GLSL does not need it. The macro is a string
// literal that the compiler joins to the text after it, so its lines must end in newlines for the
// directives to work.
#define QOR_ATMOS_VS_HEAD                                                                          \
    "#ifdef GL_ES\n"                                                                               \
    "precision highp float;\n"                                                                     \
    "#endif\n"

// GLSL ES gives fragment shaders no default float precision, so without this they would not
// compile there. Support for mediump is required in ES 2.0 fragment stages, while highp is
// optional.
#define QOR_ATMOS_FS_HEAD                                                                          \
    "#ifdef GL_ES\n"                                                                               \
    "precision mediump float;\n"                                                                   \
    "#endif\n"

// The shared sky body; SKY_FROM_SPACE moves the ray's start to the atmosphere's top.
#define QOR_ATMOS_SKY_VS(SCALE_TYPE)                                                               \
    QOR_ATMOS_VS_HEAD                                                                              \
    "attribute vec4 a_position;\n"                                                                 \
    "uniform mat4 u_modelViewProjection;\n"                                                        \
    "uniform mat4 u_view;\n"                                                                       \
    "uniform vec3 u_CameraPos;\n"                                                                  \
    "uniform float u_CameraHeight;\n"                                                              \
    "uniform vec3 u_LightPos;\n"                                                                   \
    "uniform vec3 u_InvWavelength;\n"                                                              \
    "uniform vec2 u_fOuterRadius;\n"                                                               \
    "uniform float u_fInnerRadius;\n"                                                              \
    "uniform vec4 u_fKrKm;\n"                                                                      \
    "uniform " SCALE_TYPE " u_fScale;\n"                                                           \
    "uniform int u_nSamples;\n"                                                                    \
    "uniform float u_fSamples;\n"                                                                  \
    "varying vec4 v_primary;\n"                                                                    \
    "varying vec4 v_secondary;\n"                                                                  \
    "void main() {\n"                                                                              \
    "    gl_Position = u_modelViewProjection * a_position * 8.0;\n"                                \
    "    vec3 q = (u_view * a_position).xyz;\n"                                                    \
    "    vec3 ray = q - u_CameraPos;\n"                                                            \
    "    float far = length(ray);\n"                                                               \
    "    ray /= far;\n"                                                                            \
    "    vec3 start = u_CameraPos;\n"                                                              \
    "#ifdef SKY_FROM_SPACE\n"                                                                      \
    "    float b = 2.0 * dot(u_CameraPos, ray);\n"                                                 \
    "    float k = u_CameraHeight - u_fOuterRadius.y;\n"                                           \
    "    float det = max(0.0, b * b - 4.0 * k);\n"                                                 \
    "    float near = 0.5 * (-b - sqrt(det));\n"                                                   \
    "    start = u_CameraPos + ray * near;\n"                                                      \
    "    far -= near;\n"                                                                           \
    "#endif\n"                                                                                     \
    "    float sampleLength = far / u_fSamples;\n"                                                 \
    "    float scaledLength = sampleLength * u_fScale.x;\n"                                        \
    "    vec3 sampleRay = ray * sampleLength;\n"                                                   \
    "    vec3 point = start + sampleRay * 0.5;\n"                                                  \
    "    vec3 g = exp(u_InvWavelength * u_fKrKm.z + u_fKrKm.w);\n"                                 \
    "    vec3 colour = vec3(0.0);\n"                                                               \
    "    float light = 0.0;\n"                                                                     \
    "    for (int i = 0; i < 2; i++) {\n"                                                          \
    "        float h = length(point);\n"                                                           \
    "        float depth = exp(u_fScale.z * (u_fInnerRadius - h));\n"                              \
    "        float a = dot(u_LightPos, point) / h;\n"                                              \
    "        light += a * depth;\n"                                                                \
    "        colour += g * (depth * scaledLength) * a;\n"                                          \
    "        point += sampleRay;\n"                                                                \
    "    }\n"                                                                                      \
    "    v_primary = vec4(clamp(colour * u_InvWavelength * u_fKrKm.x, 0.0, 1.0), light * 2.0);\n"  \
    "    v_secondary = vec4(clamp(colour * u_fKrKm.y * SECONDARY_GAIN, 0.0, 1.0), 1.0);\n"         \
    "}\n"

// Samples sit in the middle of their steps: with far 4 and u_fSamples 2 the step is 2 and the
// points lie 1 and 3 along the ray. With u_fSamples 4 the same two passes stop at 0.5 and 1.5, so
// they cover the whole ray only when it is 2. The loop bound is a constant, as GLSL ES 1.00 need
// not support any other. The factor 8.0 scales the whole clip vector and cancels in the
// perspective divide.
const char kSkyFromAtmosVS[] = "#define SECONDARY_GAIN 12.0\n" QOR_ATMOS_SKY_VS("vec3");
// The start moves to the nearer root of the ray's quadratic: b -10 and k 16 give det 36 and near
// 2, and far shrinks by the same 2 so that the samples do not run past the vertex. The max keeps
// sqrt defined when the ray misses. u_fScale is a vec4 here and a vec3 in the other sky shader, so
// each program needs the matching uniform call; the body reads only x and z, which both types
// have.
const char kSkyFromSpaceVS[] = "#define SKY_FROM_SPACE\n#define SECONDARY_GAIN 1.0\n" QOR_ATMOS_SKY_VS("vec4");

// Alpha is fixed at 1, so this sky is opaque and the light sum in v_primary.a has no effect here.
const char kSkyFromAtmosFS[] = QOR_ATMOS_FS_HEAD "varying vec4 v_primary;\n"
                                                 "varying vec4 v_secondary;\n"
                                                 "void main() {\n"
                                                 "    gl_FragColor = vec4((v_primary + v_secondary).rgb, 1.0);\n"
                                                 "}\n";
// Here alpha comes from the sum: v_secondary.a is 1 and v_primary.a is twice the light sum, so
// light 0 gives 1, -0.25 gives 0.5 and -0.5 gives 0. With alpha blending the sky fades out on the
// side away from the light.
const char kSkyFromSpaceFS[] = QOR_ATMOS_FS_HEAD "varying vec4 v_primary;\n"
                                                 "varying vec4 v_secondary;\n"
                                                 "void main() {\n"
                                                 "    gl_FragColor = v_primary + v_secondary;\n"
                                                 "}\n";

// The position, moved by u_centerPos and transformed by u_view, is normalised and serves as the
// surface normal, so no normal attribute is needed. The max matters because pow is undefined for a
// negative base; s 1 gives a glint of 0.2, s 0.5 about 0.0008. The ground shaders spell the matrix
// u_modelviewProjection, the sky ones u_modelViewProjection, and uniform lookup is case-sensitive.
const char kGroundFromSpaceVS[] = QOR_ATMOS_VS_HEAD "attribute vec4 a_position;\n"
                                                    "attribute vec2 a_texture;\n"
                                                    "uniform mat4 u_modelviewProjection;\n"
                                                    "uniform mat4 u_view;\n"
                                                    "uniform vec4 u_centerPos;\n"
                                                    "uniform vec3 u_LightPos;\n"
                                                    "uniform vec3 u_pos;\n"
                                                    "varying vec2 v_texture;\n"
                                                    "varying float v_light;\n"
                                                    "varying float v_glint;\n"
                                                    "void main() {\n"
                                                    "    gl_Position = u_modelviewProjection * a_position * 8.0;\n"
                                                    "    vec3 n = normalize((u_view * (a_position + u_centerPos)).xyz);\n"
                                                    "    float l = dot(n, u_LightPos);\n"
                                                    "    vec3 r = normalize(2.0 * l * n - u_LightPos);\n"
                                                    "    float s = max(dot(r, u_pos), 0.0);\n"
                                                    "    v_glint = 0.2 * pow(s, 8.0);\n"
                                                    "    v_light = l;\n"
                                                    "    v_texture = a_texture;\n"
                                                    "}\n";
// The ramp maps the s_atmos colour from 0..1 to 0.1..1, so the unlit side does not go fully black.
// It enters twice, as a tint in c and as the final factor: day colour 0.4, u_InvWavelength 1 and
// no glint give 0.8 at ramp 1 but 0.062 at ramp 0.1. v_light can be negative, and the wrap mode of
// s_atmos then decides what is read. The two samplers must be given different texture units, as
// both start at unit 0.
const char kGroundFromSpaceFS[] =
    QOR_ATMOS_FS_HEAD "uniform sampler2D s_atmos;\n"
                      "uniform sampler2D s_earthday;\n"
                      "uniform vec3 u_InvWavelength;\n"
                      "varying vec2 v_texture;\n"
                      "varying float v_light;\n"
                      "varying float v_glint;\n"
                      "void main() {\n"
                      "    vec3 ramp = texture2D(s_atmos, vec2(v_light, 0.5)).rgb * 0.9 + 0.1;\n"
                      "    vec4 c = texture2D(s_earthday, v_texture) * 1.5 + vec4(ramp * u_InvWavelength, 0.0) * 0.2"
                      " + v_glint;\n"
                      "    gl_FragColor = vec4(c.rgb * ramp, 1.0);\n"
                      "}\n";

// Fog is taken from the unscaled clip.z, so the factor 8.0 on gl_Position does not enter it. With
// u_altitudeFactor 0.01 a depth of 50 gives 0.5, while 200 gives 2 and is cut to 1.
const char kGroundFogVS[] = QOR_ATMOS_VS_HEAD "attribute vec4 a_position;\n"
                                              "attribute vec2 a_texture;\n"
                                              "uniform mat4 u_modelviewProjection;\n"
                                              "uniform float u_altitudeFactor;\n"
                                              "uniform vec4 u_centerPos;\n"
                                              "varying vec2 v_texture;\n"
                                              "varying float v_fog;\n"
                                              "void main() {\n"
                                              "    vec4 clip = u_modelviewProjection * a_position;\n"
                                              "    gl_Position = clip * 8.0;\n"
                                              "    v_fog = min(abs(clip.z) * u_altitudeFactor, 1.0);\n"
                                              "    v_texture = a_texture;\n"
                                              "}\n";
// At v_fog 0 the texture shows alone, at 1 the fog colour: texture 0.8 and fog 0.4 at 0.25 give
// 0.7. The alpha of both is ignored.
const char kGroundFogFS[] = QOR_ATMOS_FS_HEAD "uniform sampler2D s_earthday;\n"
                                              "uniform vec4 u_fogColor;\n"
                                              "varying vec2 v_texture;\n"
                                              "varying float v_fog;\n"
                                              "void main() {\n"
                                              "    vec4 t = texture2D(s_earthday, v_texture);\n"
                                              "    gl_FragColor = vec4(mix(t.rgb, u_fogColor.rgb, v_fog), 1.0);\n"
                                              "}\n";

// The row is the program number passed to Sources, so the order must stay. Varyings have to match
// within a row; both sky rows declare the same ones, so swapping their fragment texts would still
// link and show only as different alpha.
const TSources kSources[] = {
    {kSkyFromAtmosVS, kSkyFromAtmosFS},
    {kSkyFromSpaceVS, kSkyFromSpaceFS},
    {kGroundFromSpaceVS, kGroundFromSpaceFS},
    {kGroundFogVS, kGroundFogFS},
};

} // namespace

// The program number must be from 0 to 3, as it indexes the table directly. The reference is to
// static data and stays valid for the whole run.
const TSources& Sources(int program)
{
    return kSources[program];
}

} // namespace atmosphere_shaders
