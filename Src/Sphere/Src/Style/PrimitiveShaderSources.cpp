// The primitive programs' sources. Every source opens with the lp/mp/hp preamble so that one text
// serves GLSL ES and desktop GLSL; precision statements exist only under GL_ES, where a fragment
// stage has no default float precision.
#include "PrimitiveShaderSources.h"

namespace primitive_shaders {

// Adjacent string literals join into one, so this text has to stand first in a source, ahead of
// any use of lp, mp or hp. Each directive needs its own line, which is why every piece ends in a
// newline. On desktop the three words expand to nothing, so "attribute hp vec4 a_position" is read
// as "attribute vec4 a_position".
#define QOR_PRIMITIVE_PREAMBLE                                                                      \
    "#ifdef GL_ES\n"                                                                               \
    "#define lp lowp\n"                                                                            \
    "#define mp mediump\n"                                                                         \
    "#define hp highp\n"                                                                           \
    "#else\n"                                                                                      \
    "#define lp\n"                                                                                 \
    "#define mp\n"                                                                                 \
    "#define hp\n"                                                                                 \
    "#endif\n"

// The argument must be a string literal, since it is joined to its neighbours:
// QOR_PRECISION("highp") yields "precision highp float;". It sets the precision of floats declared
// without a qualifier and has to come before them.
#define QOR_PRECISION(p)                                                                           \
    "#ifdef GL_ES\n"                                                                               \
    "precision " p " float;\n"                                                                     \
    "#endif\n"

// The whole clip-space vector is scaled by 8: the drawn position stays, the texture coordinates
// taken from it grow eightfold.
const char* const kPolygonVertex = QOR_PRIMITIVE_PREAMBLE
    "attribute hp vec4 a_position;\n"
    "attribute mp vec2 a_texCoord;\n"
    "attribute mp vec4 a_color;\n"
    "attribute mp float a_opacity;\n"
    "uniform hp mat4 u_mvp;\n"
    "varying mp vec4 v_color;\n"
    "varying mp vec2 v_texCoord;\n"
    "void main()\n"
    "{\n"
    "    hp vec4 position = u_mvp * a_position * 8.0;\n"
    "    gl_Position = position;\n"
    "    v_texCoord = vec2(position.x, -position.y);\n"
    "    v_color = a_color;\n"
    "}\n";

// Every float here carries its own mp qualifier, which is why no precision statement is needed; an
// unqualified float added to this source would fail to compile under GL_ES.
const char* const kPolygonFragment = QOR_PRIMITIVE_PREAMBLE
    "varying mp vec4 v_color;\n"
    "varying mp vec2 v_texCoord;\n"
    "void main()\n"
    "{\n"
    "    gl_FragColor = v_color;\n"
    "}\n";

// The colour comes from the texture alone and the vertex colour adds only its alpha: a texel alpha
// of 0.5 with a vertex alpha of 0.5 gives 0.25. With kPolygonVertex the coordinates come from clip
// space, so the pattern stays fixed to the screen, not to the polygon. Where w is 1 before
// scaling, x from -1 to 1 gives coordinates from -8 to 8, so the texture has to repeat.
const char* const kTexturedPolygonFragment = QOR_PRIMITIVE_PREAMBLE
    "uniform sampler2D s_texture;\n"
    "varying mp vec4 v_color;\n"
    "varying mp vec2 v_texCoord;\n"
    "void main()\n"
    "{\n"
    "    lp vec4 texel = texture2D(s_texture, v_texCoord);\n"
    "    gl_FragColor = vec4(texel.rgb, texel.a * v_color.a);\n"
    "}\n";

// PrimitiveShader::Init looks up position, texture coordinate, colour and both blur attributes by
// these exact names. A rename on one side only raises no error: the index is then kept as 255 and
// the attribute gets no mesh slot.
#define QOR_POLYLINE_ATTRIBUTES                                                                    \
    "attribute hp vec4 a_position;\n"                                                              \
    "attribute mp vec2 a_texCoord;\n"                                                              \
    "attribute mp vec4 a_color;\n"                                                                 \
    "attribute mp vec2 a_distance;\n"                                                              \
    "attribute float a_blurValue;\n"                                                               \
    "attribute float a_blurCoordinate;\n"

// The vertical texture coordinate is flipped here, so 0.25 in the mesh samples at 0.75;
// kBlurPolyLineVertex passes it on unflipped. The blur attributes are not read, so a linker may
// drop them and their lookup then reports them as absent.
const char* const kPatternPolyLineVertex = QOR_PRIMITIVE_PREAMBLE QOR_PRECISION("highp") QOR_POLYLINE_ATTRIBUTES
    "uniform hp mat4 u_mvp;\n"
    "varying mp vec4 v_color;\n"
    "varying mp vec2 v_texCoord;\n"
    "void main()\n"
    "{\n"
    "    gl_Position = u_mvp * a_position;\n"
    "    v_texCoord = vec2(a_texCoord.x, 1.0 - a_texCoord.y);\n"
    "    v_color = a_color;\n"
    "}\n";

// All four channels are multiplied, so a white opaque vertex colour shows the texture as it is,
// and an alpha of 0.5 over a texel alpha of 0.8 gives 0.4.
const char* const kPatternPolyLineFragment = QOR_PRIMITIVE_PREAMBLE QOR_PRECISION("mediump")
    "uniform sampler2D s_texture;\n"
    "varying mp vec4 v_color;\n"
    "varying mp vec2 v_texCoord;\n"
    "void main()\n"
    "{\n"
    "    gl_FragColor = v_color * texture2D(s_texture, v_texCoord);\n"
    "}\n";

// Both stages take their varyings from this one list, because a varying the fragment stage reads
// must be declared with the same type in the vertex stage or the program does not link. In the
// blur program, coordinate 0.1 with blur value 0.5 gives (1 - 0.8) / 0.5 = 0.4 of the alpha, and
// coordinate 0.25 already gives 1. In the dash path, a vertical coordinate of 2.5 with blur value
// 0.25 samples at 0.5 * 0.25 = 0.125.
#define QOR_POLYLINE_VARYINGS                                                                      \
    "varying mp vec4 v_color;\n"                                                                   \
    "varying mp vec2 v_texCoord;\n"                                                                \
    "varying hp float v_blurValue;\n"                                                              \
    "varying hp float v_blurCoordinate;\n"

// Shared by the blurred and the default polyline programs.
const char* const kBlurPolyLineVertex = QOR_PRIMITIVE_PREAMBLE QOR_PRECISION("highp") QOR_POLYLINE_ATTRIBUTES
    "uniform hp mat4 u_mvp;\n"
    QOR_POLYLINE_VARYINGS
    "void main()\n"
    "{\n"
    "    gl_Position = u_mvp * a_position * 8.0;\n"
    "    v_texCoord = a_texCoord;\n"
    "    v_color = a_color;\n"
    "    v_blurValue = a_blurValue;\n"
    "    v_blurCoordinate = a_blurCoordinate;\n"
    "}\n";

// The blur value is the fraction of the half-width over which the line fades towards its edges;
// end-cap vertices (blur coordinate 10) are drawn at 0.3 alpha.
const char* const kBlurPolyLineFragment = QOR_PRIMITIVE_PREAMBLE QOR_PRECISION("highp")
    "uniform sampler2D s_texture;\n"
    QOR_POLYLINE_VARYINGS
    "void main()\n"
    "{\n"
    "    mp vec4 colour = v_color * texture2D(s_texture, v_texCoord);\n"
    "    hp float f = 0.3;\n"
    "    if (v_blurCoordinate <= 1.0)\n"
    "        f = (1.0 - abs(0.5 - v_blurCoordinate) * 2.0) / v_blurValue;\n"
    "    gl_FragColor = vec4(colour.rgb, colour.a * f);\n"
    "}\n";

// In the dash path the blur value is the pattern's height in the atlas: the pattern repeats
// within that height.
const char* const kDefaultPolyLineFragment = QOR_PRIMITIVE_PREAMBLE QOR_PRECISION("highp")
    "uniform sampler2D s_texture;\n"
    QOR_POLYLINE_VARYINGS
    "void main()\n"
    "{\n"
    "    if (v_blurValue > 0.0)\n"
    "        gl_FragColor = v_color * texture2D(s_texture, vec2(v_texCoord.x, fract(v_texCoord.y) * v_blurValue));\n"
    "    else\n"
    "        gl_FragColor = v_color * texture2D(s_texture, v_texCoord);\n"
    "}\n";

// Init falls back to this source and kDefaultStyleFragment together whenever it gets no vertex
// source, even if a fragment source was passed, so the varyings of the two must keep matching.
const char* const kDefaultStyleVertex = QOR_PRIMITIVE_PREAMBLE
    "attribute hp vec4 a_position;\n"
    "attribute mp vec2 a_texCoord;\n"
    "attribute mp vec4 a_color;\n"
    "uniform hp mat4 u_mvp;\n"
    "varying mp vec4 v_color;\n"
    "varying mp vec2 v_texCoord;\n"
    "void main()\n"
    "{\n"
    "    gl_Position = u_mvp * a_position;\n"
    "    v_texCoord = a_texCoord;\n"
    "    v_color = a_color;\n"
    "}\n";

// The opacity is a uniform, so a whole buffer can be faded without rewriting its vertex colours: a
// vertex alpha of 0.8 at opacity 0.5 is drawn at 0.4. The name must stay the one Init binds, since
// a uniform with no location is skipped on upload.
const char* const kDefaultStyleFragment = QOR_PRIMITIVE_PREAMBLE
    "uniform mp float u_opacity;\n"
    "varying mp vec4 v_color;\n"
    "varying mp vec2 v_texCoord;\n"
    "void main()\n"
    "{\n"
    "    gl_FragColor = vec4(v_color.rgb, v_color.a * u_opacity);\n"
    "}\n";

#undef QOR_POLYLINE_VARYINGS
#undef QOR_POLYLINE_ATTRIBUTES
#undef QOR_PRECISION
#undef QOR_PRIMITIVE_PREAMBLE

} // namespace primitive_shaders
