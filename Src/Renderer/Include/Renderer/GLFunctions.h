#pragma once
// The renderer's one way into OpenGL: every GL call of the renderer goes through the table that
// GL() answers. The engine's table forwards to the functions of the context current on the
// calling thread; a test installs a table of its own that records the calls and answers them.
// The table holds the entry points the renderer's code calls so far; it grows with that code.
#include <qopengl.h>

namespace renderer {

class IGLFunctions {
public:
    virtual ~IGLFunctions() = default;

    // Shader objects.
    virtual GLuint glCreateShader(GLenum type) = 0;
    virtual void glShaderSource(GLuint shader, GLsizei count, const GLchar* const* strings, const GLint* lengths) = 0;
    virtual void glCompileShader(GLuint shader) = 0;
    virtual void glGetShaderiv(GLuint shader, GLenum pname, GLint* params) = 0;
    virtual void glGetShaderInfoLog(GLuint shader, GLsizei bufSize, GLsizei* length, GLchar* infoLog) = 0;
    virtual void glDeleteShader(GLuint shader) = 0;

    // Programs and their attributes.
    virtual GLuint glCreateProgram() = 0;
    virtual void glAttachShader(GLuint program, GLuint shader) = 0;
    virtual void glLinkProgram(GLuint program) = 0;
    virtual void glGetProgramiv(GLuint program, GLenum pname, GLint* params) = 0;
    virtual void glGetProgramInfoLog(GLuint program, GLsizei bufSize, GLsizei* length, GLchar* infoLog) = 0;
    virtual void glDeleteProgram(GLuint program) = 0;
    virtual void glUseProgram(GLuint program) = 0;
    virtual void glGetActiveAttrib(GLuint program, GLuint index, GLsizei bufSize, GLsizei* length, GLint* size,
                                   GLenum* type, GLchar* name) = 0;
    virtual GLint glGetAttribLocation(GLuint program, const GLchar* name) = 0;

    // Vertex attribute arrays.
    virtual void glEnableVertexAttribArray(GLuint index) = 0;
    virtual void glDisableVertexAttribArray(GLuint index) = 0;
    virtual void glVertexAttribPointer(GLuint index, GLint size, GLenum type, GLboolean normalized, GLsizei stride,
                                       const void* pointer) = 0;

    // Draws.
    virtual void glDrawArrays(GLenum mode, GLint first, GLsizei count) = 0;
    virtual void glDrawElements(GLenum mode, GLsizei count, GLenum type, const void* indices) = 0;

    // Uniforms of the program in use.
    virtual GLint glGetUniformLocation(GLuint program, const GLchar* name) = 0;
    virtual void glUniform1f(GLint location, GLfloat x) = 0;
    virtual void glUniform1fv(GLint location, GLsizei count, const GLfloat* v) = 0;
    virtual void glUniform1i(GLint location, GLint x) = 0;
    virtual void glUniform1iv(GLint location, GLsizei count, const GLint* v) = 0;
    virtual void glUniform2f(GLint location, GLfloat x, GLfloat y) = 0;
    virtual void glUniform2fv(GLint location, GLsizei count, const GLfloat* v) = 0;
    virtual void glUniform2i(GLint location, GLint x, GLint y) = 0;
    virtual void glUniform2iv(GLint location, GLsizei count, const GLint* v) = 0;
    virtual void glUniform3f(GLint location, GLfloat x, GLfloat y, GLfloat z) = 0;
    virtual void glUniform3fv(GLint location, GLsizei count, const GLfloat* v) = 0;
    virtual void glUniform3i(GLint location, GLint x, GLint y, GLint z) = 0;
    virtual void glUniform3iv(GLint location, GLsizei count, const GLint* v) = 0;
    virtual void glUniform4f(GLint location, GLfloat x, GLfloat y, GLfloat z, GLfloat w) = 0;
    virtual void glUniform4fv(GLint location, GLsizei count, const GLfloat* v) = 0;
    virtual void glUniform4i(GLint location, GLint x, GLint y, GLint z, GLint w) = 0;
    virtual void glUniform4iv(GLint location, GLsizei count, const GLint* v) = 0;
    virtual void glUniformMatrix2fv(GLint location, GLsizei count, GLboolean transpose, const GLfloat* value) = 0;
    virtual void glUniformMatrix3fv(GLint location, GLsizei count, GLboolean transpose, const GLfloat* value) = 0;
    virtual void glUniformMatrix4fv(GLint location, GLsizei count, GLboolean transpose, const GLfloat* value) = 0;

    // Waits until GL has finished every command given so far.
    virtual void glFinish() = 0;

    // Pipeline state.
    virtual void glEnable(GLenum cap) = 0;
    virtual void glDisable(GLenum cap) = 0;
    virtual void glCullFace(GLenum mode) = 0;
    virtual void glFrontFace(GLenum mode) = 0;
    virtual void glPolygonOffset(GLfloat factor, GLfloat units) = 0;
    virtual void glScissor(GLint x, GLint y, GLsizei width, GLsizei height) = 0;
    virtual void glDepthMask(GLboolean flag) = 0;
    virtual void glDepthFunc(GLenum func) = 0;
    virtual void glStencilFunc(GLenum func, GLint ref, GLuint mask) = 0;
    virtual void glStencilMask(GLuint mask) = 0;
    virtual void glStencilOp(GLenum fail, GLenum zfail, GLenum zpass) = 0;
    virtual void glColorMask(GLboolean red, GLboolean green, GLboolean blue, GLboolean alpha) = 0;
    virtual void glBlendFuncSeparate(GLenum srcRGB, GLenum dstRGB, GLenum srcAlpha, GLenum dstAlpha) = 0;
    virtual void glBlendEquationSeparate(GLenum modeRGB, GLenum modeAlpha) = 0;
    virtual void glBlendColor(GLfloat red, GLfloat green, GLfloat blue, GLfloat alpha) = 0;
    virtual void glLineWidth(GLfloat width) = 0;
    virtual void glViewport(GLint x, GLint y, GLsizei width, GLsizei height) = 0;

    // Clears.
    virtual void glClearColor(GLfloat red, GLfloat green, GLfloat blue, GLfloat alpha) = 0;
    virtual void glClearDepthf(GLfloat depth) = 0;
    virtual void glClearStencil(GLint s) = 0;
    virtual void glClear(GLbitfield mask) = 0;

    // Queries.
    virtual void glGetIntegerv(GLenum pname, GLint* params) = 0;
    virtual void glGetFloatv(GLenum pname, GLfloat* params) = 0;
    virtual const GLubyte* glGetString(GLenum name) = 0;

    // Framebuffers, render buffers and texture units.
    virtual void glBindFramebuffer(GLenum target, GLuint framebuffer) = 0;
    virtual void glDeleteRenderbuffers(GLsizei n, const GLuint* renderbuffers) = 0;
    virtual void glActiveTexture(GLenum texture) = 0;

    // Textures, pixel transfer, buffer objects, framebuffer attachments and render buffers.
    virtual void glGenTextures(GLsizei n, GLuint* textures) = 0;
    virtual void glBindTexture(GLenum target, GLuint texture) = 0;
    virtual void glTexParameteri(GLenum target, GLenum pname, GLint param) = 0;
    virtual void glTexImage2D(GLenum target, GLint level, GLint internalformat, GLsizei width, GLsizei height, GLint border, GLenum format, GLenum type, const void* pixels) = 0;
    virtual void glTexSubImage2D(GLenum target, GLint level, GLint xoffset, GLint yoffset, GLsizei width, GLsizei height, GLenum format, GLenum type, const void* pixels) = 0;
    virtual void glCopyTexSubImage2D(GLenum target, GLint level, GLint xoffset, GLint yoffset, GLint x, GLint y, GLsizei width, GLsizei height) = 0;
    virtual void glGenerateMipmap(GLenum target) = 0;
    virtual void glDeleteTextures(GLsizei n, const GLuint* textures) = 0;
    virtual void glPixelStorei(GLenum pname, GLint param) = 0;
    virtual void glReadPixels(GLint x, GLint y, GLsizei width, GLsizei height, GLenum format, GLenum type, void* pixels) = 0;
    virtual void glGenBuffers(GLsizei n, GLuint* buffers) = 0;
    virtual void glBindBuffer(GLenum target, GLuint buffer) = 0;
    virtual void glBufferData(GLenum target, GLsizeiptr size, const void* data, GLenum usage) = 0;
    virtual void glBufferSubData(GLenum target, GLintptr offset, GLsizeiptr size, const void* data) = 0;
    virtual void glDeleteBuffers(GLsizei n, const GLuint* buffers) = 0;
    virtual void glGenFramebuffers(GLsizei n, GLuint* framebuffers) = 0;
    virtual void glFramebufferTexture2D(GLenum target, GLenum attachment, GLenum textarget, GLuint texture, GLint level) = 0;
    virtual void glFramebufferRenderbuffer(GLenum target, GLenum attachment, GLenum renderbuffertarget, GLuint renderbuffer) = 0;
    virtual void glDeleteFramebuffers(GLsizei n, const GLuint* framebuffers) = 0;
    virtual void glGenRenderbuffers(GLsizei n, GLuint* renderbuffers) = 0;
    virtual void glBindRenderbuffer(GLenum target, GLuint renderbuffer) = 0;
    virtual void glRenderbufferStorage(GLenum target, GLenum internalformat, GLsizei width, GLsizei height) = 0;

    // Facts of the current context that are not GL calls: the framebuffer object that the host
    // uses as framebuffer 0, and whether the context is OpenGL ES.
    virtual GLuint DefaultFramebufferObject() = 0;
    virtual bool IsOpenGLES() = 0;
};

// The table in use: the one installed last, else the engine's.
IGLFunctions& GL();
// Installs a table (null puts the engine's back) and answers the one installed before, null for
// the engine's. Not locked: a test installs its table before any GL work starts.
IGLFunctions* SetGLFunctions(IGLFunctions* functions);

} // namespace renderer
