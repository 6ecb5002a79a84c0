/*
 * Each override hands its arguments unchanged to m_target and returns that table's answer, so
 * object names, bindings and errors are those of the table behind it. A test double derives from
 * ForwardingGL, overrides a call, asks m_target where it wants the real result and then alters it,
 * as NarrowLineRangeGL does. Tables can be stacked, each forwarding to the one in use before it,
 * and must then be destroyed in the reverse order of their making.
 */
#pragma once
// A GL table that passes every call on to another one (by default the table in use when it was
// made), so that a test can override the one answer it fakes and keep real GL for the rest.
// Constructing one installs it; destroying it puts the previous table back.
#include <Renderer/GLFunctions.h>

namespace qortest {

// Holds no GL state of its own. A function added to renderer::IGLFunctions needs a forwarding
// override here too, or the doubles built on this class lack it.
class ForwardingGL : public renderer::IGLFunctions {
public:
    // The order matters: m_target must take the current table before SetGLFunctions installs this
    // one, or it would refer to this object and each forwarded call would recurse without end.
    // Members are initialised in the order of declaration, not of this list, so m_target has to
    // stay declared above m_previous. The table is in use before a derived constructor has run;
    // until then calls reach the forwarding versions.
    ForwardingGL() : m_target(renderer::GL()), m_previous(renderer::SetGLFunctions(this)) {}
    // Puts the saved table back whatever is installed at that moment. With A made before B,
    // destroying A first would take B out of use, and B's destructor would then install the
    // destroyed A.
    ~ForwardingGL() override { renderer::SetGLFunctions(m_previous); }
    // A copy would not be installed itself, yet its destructor would put the previous table back
    // while the first object is still in use.
    ForwardingGL(const ForwardingGL&) = delete;
    ForwardingGL& operator=(const ForwardingGL&) = delete;

    // The name comes from the target. An override that invents names must also catch the later
    // calls that take them, since these would otherwise reach real GL with a name it does not
    // know.
    GLuint glCreateShader(GLenum type) override { return m_target.glCreateShader(type); }
    void glShaderSource(GLuint shader, GLsizei count, const GLchar* const* strings, const GLint* lengths) override
    {
        // The lengths may be null, which means null-terminated strings, so an override that reads
        // the sources has to handle both forms.
        m_target.glShaderSource(shader, count, strings, lengths);
    }
    void glCompileShader(GLuint shader) override { m_target.glCompileShader(shader); }
    // The place to fake a failed compilation: forward first, then overwrite params when pname is
    // GL_COMPILE_STATUS. The info log comes from its own call and keeps the real text unless that
    // is overridden too.
    void glGetShaderiv(GLuint shader, GLenum pname, GLint* params) override
    {
        m_target.glGetShaderiv(shader, pname, params);
    }
    void glGetShaderInfoLog(GLuint shader, GLsizei bufSize, GLsizei* length, GLchar* infoLog) override
    {
        m_target.glGetShaderInfoLog(shader, bufSize, length, infoLog);
    }
    void glDeleteShader(GLuint shader) override { m_target.glDeleteShader(shader); }
    GLuint glCreateProgram() override { return m_target.glCreateProgram(); }
    void glAttachShader(GLuint program, GLuint shader) override { m_target.glAttachShader(program, shader); }
    void glLinkProgram(GLuint program) override { m_target.glLinkProgram(program); }
    void glGetProgramiv(GLuint program, GLenum pname, GLint* params) override
    {
        m_target.glGetProgramiv(program, pname, params);
    }
    void glGetProgramInfoLog(GLuint program, GLsizei bufSize, GLsizei* length, GLchar* infoLog) override
    {
        m_target.glGetProgramInfoLog(program, bufSize, length, infoLog);
    }
    void glDeleteProgram(GLuint program) override { m_target.glDeleteProgram(program); }
    void glUseProgram(GLuint program) override { m_target.glUseProgram(program); }
    void glGetActiveAttrib(GLuint program, GLuint index, GLsizei bufSize, GLsizei* length, GLint* size, GLenum* type,
                           GLchar* name) override
    {
        // Here length and size are both pointers to int-sized integers, so swapping them would
        // compile without a word; keep the order of the parameters.
        m_target.glGetActiveAttrib(program, index, bufSize, length, size, type, name);
    }
    GLint glGetAttribLocation(GLuint program, const GLchar* name) override
    {
        // An answer of -1 means no active attribute of that name, also when the linker dropped an
        // unused one; it is passed on as it is.
        return m_target.glGetAttribLocation(program, name);
    }
    void glEnableVertexAttribArray(GLuint index) override { m_target.glEnableVertexAttribArray(index); }
    void glDisableVertexAttribArray(GLuint index) override { m_target.glDisableVertexAttribArray(index); }
    void glVertexAttribPointer(GLuint index, GLint size, GLenum type, GLboolean normalized, GLsizei stride,
                               const void* pointer) override
    {
        // With a buffer bound to GL_ARRAY_BUFFER the pointer is a byte offset into it, not an
        // address, so an override must not read through it.
        m_target.glVertexAttribPointer(index, size, type, normalized, stride, pointer);
    }
    void glDrawArrays(GLenum mode, GLint first, GLsizei count) override { m_target.glDrawArrays(mode, first, count); }
    void glDrawElements(GLenum mode, GLsizei count, GLenum type, const void* indices) override
    {
        // Likewise an offset when an element array buffer is bound: 12 with GL_UNSIGNED_SHORT
        // starts at the seventh index.
        m_target.glDrawElements(mode, count, type, indices);
    }
    GLint glGetUniformLocation(GLuint program, const GLchar* name) override
    {
        // The glUniform calls ignore location -1, so a faked -1 here silently switches a uniform
        // off instead of raising an error.
        return m_target.glGetUniformLocation(program, name);
    }
    void glUniform1f(GLint location, GLfloat x) override { m_target.glUniform1f(location, x); }
    void glUniform1fv(GLint location, GLsizei count, const GLfloat* v) override
    {
        m_target.glUniform1fv(location, count, v);
    }
    void glUniform1i(GLint location, GLint x) override { m_target.glUniform1i(location, x); }
    void glUniform1iv(GLint location, GLsizei count, const GLint* v) override
    {
        m_target.glUniform1iv(location, count, v);
    }
    void glUniform2f(GLint location, GLfloat x, GLfloat y) override { m_target.glUniform2f(location, x, y); }
    void glUniform2fv(GLint location, GLsizei count, const GLfloat* v) override
    {
        m_target.glUniform2fv(location, count, v);
    }
    void glUniform2i(GLint location, GLint x, GLint y) override { m_target.glUniform2i(location, x, y); }
    void glUniform2iv(GLint location, GLsizei count, const GLint* v) override
    {
        m_target.glUniform2iv(location, count, v);
    }
    void glUniform3f(GLint location, GLfloat x, GLfloat y, GLfloat z) override
    {
        m_target.glUniform3f(location, x, y, z);
    }
    void glUniform3fv(GLint location, GLsizei count, const GLfloat* v) override
    {
        m_target.glUniform3fv(location, count, v);
    }
    void glUniform3i(GLint location, GLint x, GLint y, GLint z) override { m_target.glUniform3i(location, x, y, z); }
    void glUniform3iv(GLint location, GLsizei count, const GLint* v) override
    {
        m_target.glUniform3iv(location, count, v);
    }
    void glUniform4f(GLint location, GLfloat x, GLfloat y, GLfloat z, GLfloat w) override
    {
        m_target.glUniform4f(location, x, y, z, w);
    }
    void glUniform4fv(GLint location, GLsizei count, const GLfloat* v) override
    {
        // The count is in vectors, not floats: a count of 2 reads 8 floats from v, which matters
        // to an override that records the values.
        m_target.glUniform4fv(location, count, v);
    }
    void glUniform4i(GLint location, GLint x, GLint y, GLint z, GLint w) override
    {
        m_target.glUniform4i(location, x, y, z, w);
    }
    void glUniform4iv(GLint location, GLsizei count, const GLint* v) override
    {
        m_target.glUniform4iv(location, count, v);
    }
    void glUniformMatrix2fv(GLint location, GLsizei count, GLboolean transpose, const GLfloat* value) override
    {
        m_target.glUniformMatrix2fv(location, count, transpose, value);
    }
    void glUniformMatrix3fv(GLint location, GLsizei count, GLboolean transpose, const GLfloat* value) override
    {
        m_target.glUniformMatrix3fv(location, count, transpose, value);
    }
    void glUniformMatrix4fv(GLint location, GLsizei count, GLboolean transpose, const GLfloat* value) override
    {
        // Counted in matrices, so a count of 2 reads 32 floats. The transpose flag goes through as
        // given, though OpenGL ES 2.0 accepts only GL_FALSE.
        m_target.glUniformMatrix4fv(location, count, transpose, value);
    }
    void glFinish() override { m_target.glFinish(); }
    void glEnable(GLenum cap) override { m_target.glEnable(cap); }
    void glDisable(GLenum cap) override { m_target.glDisable(cap); }
    void glCullFace(GLenum mode) override { m_target.glCullFace(mode); }
    void glFrontFace(GLenum mode) override { m_target.glFrontFace(mode); }
    void glPolygonOffset(GLfloat factor, GLfloat units) override { m_target.glPolygonOffset(factor, units); }
    void glScissor(GLint x, GLint y, GLsizei width, GLsizei height) override
    {
        m_target.glScissor(x, y, width, height);
    }
    void glDepthMask(GLboolean flag) override { m_target.glDepthMask(flag); }
    void glDepthFunc(GLenum func) override { m_target.glDepthFunc(func); }
    void glStencilFunc(GLenum func, GLint ref, GLuint mask) override { m_target.glStencilFunc(func, ref, mask); }
    void glStencilMask(GLuint mask) override { m_target.glStencilMask(mask); }
    void glStencilOp(GLenum fail, GLenum zfail, GLenum zpass) override { m_target.glStencilOp(fail, zfail, zpass); }
    void glColorMask(GLboolean red, GLboolean green, GLboolean blue, GLboolean alpha) override
    {
        m_target.glColorMask(red, green, blue, alpha);
    }
    void glBlendFuncSeparate(GLenum srcRGB, GLenum dstRGB, GLenum srcAlpha, GLenum dstAlpha) override
    {
        m_target.glBlendFuncSeparate(srcRGB, dstRGB, srcAlpha, dstAlpha);
    }
    void glBlendEquationSeparate(GLenum modeRGB, GLenum modeAlpha) override
    {
        m_target.glBlendEquationSeparate(modeRGB, modeAlpha);
    }
    void glBlendColor(GLfloat red, GLfloat green, GLfloat blue, GLfloat alpha) override
    {
        m_target.glBlendColor(red, green, blue, alpha);
    }
    void glLineWidth(GLfloat width) override { m_target.glLineWidth(width); }
    void glViewport(GLint x, GLint y, GLsizei width, GLsizei height) override
    {
        m_target.glViewport(x, y, width, height);
    }
    void glClearColor(GLfloat red, GLfloat green, GLfloat blue, GLfloat alpha) override
    {
        m_target.glClearColor(red, green, blue, alpha);
    }
    void glClearDepthf(GLfloat depth) override { m_target.glClearDepthf(depth); }
    void glClearStencil(GLint s) override { m_target.glClearStencil(s); }
    // Clearing obeys the scissor box and the colour, depth and stencil masks set through the calls
    // above, so an override that swallows one of those also changes what gets cleared.
    void glClear(GLbitfield mask) override { m_target.glClear(mask); }
    // How many values are written depends on pname, GL_VIEWPORT for one filling four; an override
    // must write as many as the real query would.
    void glGetIntegerv(GLenum pname, GLint* params) override { m_target.glGetIntegerv(pname, params); }
    void glGetFloatv(GLenum pname, GLfloat* params) override { m_target.glGetFloatv(pname, params); }
    // The caller gets a pointer it does not own, so an override must return text that outlives the
    // call, such as a literal.
    const GLubyte* glGetString(GLenum name) override { return m_target.glGetString(name); }
    void glBindFramebuffer(GLenum target, GLuint framebuffer) override
    {
        // Framebuffer 0 goes through as 0; it is not replaced by the answer of
        // DefaultFramebufferObject.
        m_target.glBindFramebuffer(target, framebuffer);
    }
    void glDeleteRenderbuffers(GLsizei n, const GLuint* renderbuffers) override
    {
        m_target.glDeleteRenderbuffers(n, renderbuffers);
    }
    // Selects the unit that later glBindTexture calls act on, so a double that drops this call
    // sends those bindings to the wrong unit.
    void glActiveTexture(GLenum texture) override { m_target.glActiveTexture(texture); }
    void glGenTextures(GLsizei n, GLuint* textures) override { m_target.glGenTextures(n, textures); }
    void glBindTexture(GLenum target, GLuint texture) override { m_target.glBindTexture(target, texture); }
    void glTexParameteri(GLenum target, GLenum pname, GLint param) override { m_target.glTexParameteri(target, pname, param); }
    // The pixels may be null, which reserves storage without filling it; an override that inspects
    // the image must check for that.
    void glTexImage2D(GLenum target, GLint level, GLint internalformat, GLsizei width, GLsizei height, GLint border, GLenum format, GLenum type, const void* pixels) override { m_target.glTexImage2D(target, level, internalformat, width, height, border, format, type, pixels); }
    void glTexSubImage2D(GLenum target, GLint level, GLint xoffset, GLint yoffset, GLsizei width, GLsizei height, GLenum format, GLenum type, const void* pixels) override { m_target.glTexSubImage2D(target, level, xoffset, yoffset, width, height, format, type, pixels); }
    void glCopyTexSubImage2D(GLenum target, GLint level, GLint xoffset, GLint yoffset, GLint x, GLint y, GLsizei width, GLsizei height) override { m_target.glCopyTexSubImage2D(target, level, xoffset, yoffset, x, y, width, height); }
    void glGenerateMipmap(GLenum target) override { m_target.glGenerateMipmap(target); }
    void glDeleteTextures(GLsizei n, const GLuint* textures) override { m_target.glDeleteTextures(n, textures); }
    // Affects how glTexImage2D, glTexSubImage2D and glReadPixels lay out rows: at the default
    // alignment of 4 a row of three RGB byte pixels takes 12 bytes, not 9. Dropping this call
    // would shift the rows of such images.
    void glPixelStorei(GLenum pname, GLint param) override { m_target.glPixelStorei(pname, param); }
    void glReadPixels(GLint x, GLint y, GLsizei width, GLsizei height, GLenum format, GLenum type, void* pixels) override { m_target.glReadPixels(x, y, width, height, format, type, pixels); }
    void glGenBuffers(GLsizei n, GLuint* buffers) override { m_target.glGenBuffers(n, buffers); }
    void glBindBuffer(GLenum target, GLuint buffer) override { m_target.glBindBuffer(target, buffer); }
    // Null data reserves size bytes with undefined contents, to be filled by glBufferSubData
    // later.
    void glBufferData(GLenum target, GLsizeiptr size, const void* data, GLenum usage) override { m_target.glBufferData(target, size, data, usage); }
    void glBufferSubData(GLenum target, GLintptr offset, GLsizeiptr size, const void* data) override { m_target.glBufferSubData(target, offset, size, data); }
    void glDeleteBuffers(GLsizei n, const GLuint* buffers) override { m_target.glDeleteBuffers(n, buffers); }
    void glGenFramebuffers(GLsizei n, GLuint* framebuffers) override { m_target.glGenFramebuffers(n, framebuffers); }
    void glFramebufferTexture2D(GLenum target, GLenum attachment, GLenum textarget, GLuint texture, GLint level) override { m_target.glFramebufferTexture2D(target, attachment, textarget, texture, level); }
    void glFramebufferRenderbuffer(GLenum target, GLenum attachment, GLenum renderbuffertarget, GLuint renderbuffer) override { m_target.glFramebufferRenderbuffer(target, attachment, renderbuffertarget, renderbuffer); }
    void glDeleteFramebuffers(GLsizei n, const GLuint* framebuffers) override { m_target.glDeleteFramebuffers(n, framebuffers); }
    void glGenRenderbuffers(GLsizei n, GLuint* renderbuffers) override { m_target.glGenRenderbuffers(n, renderbuffers); }
    void glBindRenderbuffer(GLenum target, GLuint renderbuffer) override { m_target.glBindRenderbuffer(target, renderbuffer); }
    void glRenderbufferStorage(GLenum target, GLenum internalformat, GLsizei width, GLsizei height) override { m_target.glRenderbufferStorage(target, internalformat, width, height); }
    // This and IsOpenGLES are questions to the table rather than GL entry points; they are
    // forwarded so that code choosing its path by them acts as it would with the target alone.
    GLuint DefaultFramebufferObject() override { return m_target.DefaultFramebufferObject(); }
    bool IsOpenGLES() override { return m_target.IsOpenGLES(); }

protected:
    // Protected so that an override can ask the table behind it; calling its own function there
    // instead would recurse. Not owned, so that table must outlive this object.
    renderer::IGLFunctions& m_target;

private:
    // What SetGLFunctions returned on installing, kept apart from m_target because it serves only
    // the destructor.
    renderer::IGLFunctions* m_previous;
};

// Real GL with a line width range that ends at 10, so that wider pens are beyond it.
class NarrowLineRangeGL : public ForwardingGL {
public:
    // The top of the reported range, for tests to choose widths around: 10 is still within it, 12
    // is beyond.
    static constexpr float kWidest = 10.0f;
    void glGetFloatv(GLenum pname, GLfloat* params) override
    {
        // Asked first for any pname, so other queries keep their real answers and only the line
        // width range is overwritten afterwards.
        m_target.glGetFloatv(pname, params);
        // Both ends are replaced, so the range is 1 to 10 on any driver and params must have room
        // for two floats. Only the reported range changes: glLineWidth is still forwarded, and a
        // width of 12 would reach real GL as 12.
        if (pname == GL_ALIASED_LINE_WIDTH_RANGE) {
            params[0] = 1.0f;
            params[1] = kWidest;
        }
    }
};

} // namespace qortest
