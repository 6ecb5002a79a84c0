#pragma once
// The raw-GL peers of a globe frame: two pass-through programs (the sky dome in one flat colour,
// the tiles with their texture, both placed by one matrix; a_position at 0, a_texture at 1), the
// dome's buffer, a tile texture, and the frame's start: cleared, the dome drawn blended and culled.
#include <QMatrix4x4>
#include <QOpenGLFunctions>
#include <QOpenGLShaderProgram>

#include <vector>

namespace qorbench {

inline const char* const kSkyVertex = "attribute highp vec4 a_position; uniform highp mat4 u_mvp;\n"
                                      "void main() { gl_Position = u_mvp * a_position; }";
inline const char* const kSkyFragment = "void main() { gl_FragColor = vec4(0.3, 0.5, 0.9, 1.0); }";
inline const char* const kTileVertex = "attribute highp vec4 a_position; attribute highp vec2 a_texture;\n"
                                       "uniform highp mat4 u_mvp; varying mediump vec2 v_texture;\n"
                                       "void main() { gl_Position = u_mvp * a_position; v_texture = a_texture; }";
inline const char* const kTileFragment = "uniform sampler2D s_tex; varying mediump vec2 v_texture;\n"
                                         "void main() { gl_FragColor = texture2D(s_tex, v_texture); }";

inline bool MakeSkyTileProgram(QOpenGLShaderProgram& program, const char* vertex, const char* fragment)
{
    program.addShaderFromSourceCode(QOpenGLShader::Vertex, vertex);
    program.addShaderFromSourceCode(QOpenGLShader::Fragment, fragment);
    program.bindAttributeLocation("a_position", 0);
    program.bindAttributeLocation("a_texture", 1);
    return program.link();
}

// Both programs; false when either does not link.
inline bool MakeSkyTilePrograms(QOpenGLShaderProgram& sky, QOpenGLShaderProgram& tile)
{
    return MakeSkyTileProgram(sky, kSkyVertex, kSkyFragment) && MakeSkyTileProgram(tile, kTileVertex, kTileFragment);
}

// A static buffer of the floats.
inline GLuint MakeSkyTileBuffer(QOpenGLFunctions& gl, GLenum target, const void* data, GLsizeiptr bytes)
{
    GLuint buffer = 0;
    gl.glGenBuffers(1, &buffer);
    gl.glBindBuffer(target, buffer);
    gl.glBufferData(target, bytes, data, GL_STATIC_DRAW);
    return buffer;
}

// A linear, edge-clamped RGBA-sourced texture of the given internal format.
inline GLuint MakeSkyTileTexture(QOpenGLFunctions& gl, int width, int height, GLint format, const void* rgba)
{
    GLuint texture = 0;
    gl.glGenTextures(1, &texture);
    gl.glBindTexture(GL_TEXTURE_2D, texture);
    gl.glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_LINEAR);
    gl.glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_LINEAR);
    gl.glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_S, GL_CLAMP_TO_EDGE);
    gl.glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_T, GL_CLAMP_TO_EDGE);
    gl.glTexImage2D(GL_TEXTURE_2D, 0, format, width, height, 0, GL_RGBA, GL_UNSIGNED_BYTE, rgba);
    return texture;
}

// Clears colour and depth, then draws the dome strip (x, y, z, u, v per vertex) without depth,
// blended and culled as the atmosphere draws it. Leaves attribute 0 enabled, blending off.
inline void StartSkyTileFrame(QOpenGLFunctions& gl, QOpenGLShaderProgram& sky, const QMatrix4x4& mvp, GLuint dome,
                              int domeVertices, int width, int height)
{
    gl.glViewport(0, 0, width, height);
    gl.glClearColor(0, 0, 0, 1);
    gl.glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
    gl.glDisable(GL_DEPTH_TEST);
    gl.glEnable(GL_BLEND);
    gl.glBlendFunc(GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA);
    gl.glEnable(GL_CULL_FACE);
    gl.glFrontFace(GL_CW);
    sky.bind();
    sky.setUniformValue("u_mvp", mvp);
    gl.glBindBuffer(GL_ARRAY_BUFFER, dome);
    gl.glEnableVertexAttribArray(0);
    gl.glVertexAttribPointer(0, 3, GL_FLOAT, GL_FALSE, 20, nullptr);
    gl.glDrawArrays(GL_TRIANGLE_STRIP, 0, domeVertices);
    gl.glDisable(GL_BLEND);
}

} // namespace qorbench
