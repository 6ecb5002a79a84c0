// The engine's GL table: each entry forwards to the OpenGL functions of the context current on
// the calling thread. Every caller has made its context current (the renderer does so for the
// frame), so none is checked here.
#include <Renderer/GLFunctions.h>

#include <QOpenGLContext>
#include <QOpenGLFunctions>

namespace renderer {

namespace {

// The function table is looked up anew on each call and not cached, because the current context is
// kept per thread and can change between two calls. The pointer belongs to the context, so it must
// not be deleted or kept past the context's life.
QOpenGLFunctions* Current()
{
    // functions() hands back a table that Qt has already initialised for that context, so no
    // separate initialisation step is needed. The result of currentContext() is dereferenced at
    // once, which makes a current context a hard precondition.
    return QOpenGLContext::currentContext()->functions();
}

// Holds no fields, so one instance can serve several contexts and threads. The methods carry the
// names of the GL functions they forward to, so a call must go through Current(); an unqualified
// glEnable(cap) in here would call itself without end. Names returned by GL, such as shader or
// texture ids, mean something only in the context that made them or in one sharing with it.
class CQtGLFunctions final : public IGLFunctions {
public:
    GLuint glCreateShader(GLenum type) override { return Current()->glCreateShader(type); }
    void glShaderSource(GLuint shader, GLsizei count, const GLchar* const* strings, const GLint* lengths) override
    {
        // Qt declares the string array without the inner const that the interface promises. The
        // cast only bridges that difference, since GL reads the array and copies the text, so the
        // caller may free its strings after the call. Null lengths mean that each string ends in a
        // zero character.
        Current()->glShaderSource(shader, count, const_cast<const GLchar**>(strings), lengths);
    }
    // A failed compile is not reported here; it shows only in GL_COMPILE_STATUS, read through
    // glGetShaderiv.
    void glCompileShader(GLuint shader) override { Current()->glCompileShader(shader); }
    void glGetShaderiv(GLuint shader, GLenum pname, GLint* params) override
    {
        Current()->glGetShaderiv(shader, pname, params);
    }
    // bufSize counts the terminating zero while the value stored in length does not: a 256-byte
    // buffer yields at most 255 characters.
    void glGetShaderInfoLog(GLuint shader, GLsizei bufSize, GLsizei* length, GLchar* infoLog) override
    {
        Current()->glGetShaderInfoLog(shader, bufSize, length, infoLog);
    }
    // A shader still attached to a program is only marked, and goes away once it is detached or
    // the program is deleted.
    void glDeleteShader(GLuint shader) override { Current()->glDeleteShader(shader); }

    GLuint glCreateProgram() override { return Current()->glCreateProgram(); }
    void glAttachShader(GLuint program, GLuint shader) override { Current()->glAttachShader(program, shader); }
    void glLinkProgram(GLuint program) override { Current()->glLinkProgram(program); }
    void glGetProgramiv(GLuint program, GLenum pname, GLint* params) override
    {
        Current()->glGetProgramiv(program, pname, params);
    }
    void glGetProgramInfoLog(GLuint program, GLsizei bufSize, GLsizei* length, GLchar* infoLog) override
    {
        Current()->glGetProgramInfoLog(program, bufSize, length, infoLog);
    }
    void glDeleteProgram(GLuint program) override { Current()->glDeleteProgram(program); }
    void glUseProgram(GLuint program) override { Current()->glUseProgram(program); }
    // index runs from 0 to GL_ACTIVE_ATTRIBUTES minus 1 and is not the attribute's location, which
    // has to be asked for by name.
    void glGetActiveAttrib(GLuint program, GLuint index, GLsizei bufSize, GLsizei* length, GLint* size, GLenum* type,
                           GLchar* name) override
    {
        Current()->glGetActiveAttrib(program, index, bufSize, length, size, type, name);
    }
    // Gives -1 for a name that is not an active attribute. Test for it before enabling the array,
    // because the index there is unsigned and -1 would turn into 4294967295.
    GLint glGetAttribLocation(GLuint program, const GLchar* name) override
    {
        return Current()->glGetAttribLocation(program, name);
    }
    void glEnableVertexAttribArray(GLuint index) override { Current()->glEnableVertexAttribArray(index); }
    void glDisableVertexAttribArray(GLuint index) override { Current()->glDisableVertexAttribArray(index); }
    // With a buffer bound to GL_ARRAY_BUFFER, pointer is a byte offset into it and not an address.
    // A stride of 0 means tightly packed, so size 3 of GL_FLOAT advances 12 bytes per vertex.
    void glVertexAttribPointer(GLuint index, GLint size, GLenum type, GLboolean normalized, GLsizei stride,
                               const void* pointer) override
    {
        Current()->glVertexAttribPointer(index, size, type, normalized, stride, pointer);
    }
    void glDrawArrays(GLenum mode, GLint first, GLsizei count) override { Current()->glDrawArrays(mode, first, count); }
    // With an element buffer bound, indices is a byte offset: skipping the first 6 indices of type
    // GL_UNSIGNED_SHORT takes an offset of 12.
    void glDrawElements(GLenum mode, GLsizei count, GLenum type, const void* indices) override
    {
        Current()->glDrawElements(mode, count, type, indices);
    }

    // Here -1 is harmless, unlike for attributes: the glUniform calls silently ignore that
    // location.
    GLint glGetUniformLocation(GLuint program, const GLchar* name) override
    {
        return Current()->glGetUniformLocation(program, name);
    }
    void glUniform1f(GLint location, GLfloat x) override { Current()->glUniform1f(location, x); }
    void glUniform1fv(GLint location, GLsizei count, const GLfloat* v) override
    {
        Current()->glUniform1fv(location, count, v);
    }
    // A sampler takes the plain unit number, 0 for the first unit, and not GL_TEXTURE0.
    void glUniform1i(GLint location, GLint x) override { Current()->glUniform1i(location, x); }
    void glUniform1iv(GLint location, GLsizei count, const GLint* v) override
    {
        Current()->glUniform1iv(location, count, v);
    }
    void glUniform2f(GLint location, GLfloat x, GLfloat y) override { Current()->glUniform2f(location, x, y); }
    void glUniform2fv(GLint location, GLsizei count, const GLfloat* v) override
    {
        Current()->glUniform2fv(location, count, v);
    }
    void glUniform2i(GLint location, GLint x, GLint y) override { Current()->glUniform2i(location, x, y); }
    void glUniform2iv(GLint location, GLsizei count, const GLint* v) override
    {
        Current()->glUniform2iv(location, count, v);
    }
    void glUniform3f(GLint location, GLfloat x, GLfloat y, GLfloat z) override
    {
        Current()->glUniform3f(location, x, y, z);
    }
    // count is the number of vec3 elements and not of floats, so a count of 2 reads 6 floats from
    // v.
    void glUniform3fv(GLint location, GLsizei count, const GLfloat* v) override
    {
        Current()->glUniform3fv(location, count, v);
    }
    void glUniform3i(GLint location, GLint x, GLint y, GLint z) override { Current()->glUniform3i(location, x, y, z); }
    void glUniform3iv(GLint location, GLsizei count, const GLint* v) override
    {
        Current()->glUniform3iv(location, count, v);
    }
    void glUniform4f(GLint location, GLfloat x, GLfloat y, GLfloat z, GLfloat w) override
    {
        Current()->glUniform4f(location, x, y, z, w);
    }
    void glUniform4fv(GLint location, GLsizei count, const GLfloat* v) override
    {
        Current()->glUniform4fv(location, count, v);
    }
    void glUniform4i(GLint location, GLint x, GLint y, GLint z, GLint w) override
    {
        Current()->glUniform4i(location, x, y, z, w);
    }
    void glUniform4iv(GLint location, GLsizei count, const GLint* v) override
    {
        Current()->glUniform4iv(location, count, v);
    }
    void glUniformMatrix2fv(GLint location, GLsizei count, GLboolean transpose, const GLfloat* value) override
    {
        Current()->glUniformMatrix2fv(location, count, transpose, value);
    }
    void glUniformMatrix3fv(GLint location, GLsizei count, GLboolean transpose, const GLfloat* value) override
    {
        Current()->glUniformMatrix3fv(location, count, transpose, value);
    }
    // Matrices are read column by column, 16 floats each. OpenGL ES 2 accepts only GL_FALSE for
    // transpose, so code meant for both kinds of context must pass its data already in column
    // order.
    void glUniformMatrix4fv(GLint location, GLsizei count, GLboolean transpose, const GLfloat* value) override
    {
        Current()->glUniformMatrix4fv(location, count, transpose, value);
    }

    // Blocks until the GL has completed the commands issued so far, which stalls the calling
    // thread.
    void glFinish() override { Current()->glFinish(); }

    void glEnable(GLenum cap) override { Current()->glEnable(cap); }
    void glDisable(GLenum cap) override { Current()->glDisable(cap); }
    void glCullFace(GLenum mode) override { Current()->glCullFace(mode); }
    void glFrontFace(GLenum mode) override { Current()->glFrontFace(mode); }
    void glPolygonOffset(GLfloat factor, GLfloat units) override { Current()->glPolygonOffset(factor, units); }
    // The origin is the lower left corner. In a target 600 high, a box 100 high whose top lies 50
    // below the upper edge needs y = 600 - 50 - 100 = 450.
    void glScissor(GLint x, GLint y, GLsizei width, GLsizei height) override
    {
        Current()->glScissor(x, y, width, height);
    }
    // The mask also governs glClear: with GL_FALSE set, clearing the depth buffer leaves it
    // unchanged.
    void glDepthMask(GLboolean flag) override { Current()->glDepthMask(flag); }
    void glDepthFunc(GLenum func) override { Current()->glDepthFunc(func); }
    // The mask is applied to both sides of the comparison. With GL_EQUAL, ref 5 and mask 4, a
    // stored 6 passes, since both reduce to 4.
    void glStencilFunc(GLenum func, GLint ref, GLuint mask) override { Current()->glStencilFunc(func, ref, mask); }
    void glStencilMask(GLuint mask) override { Current()->glStencilMask(mask); }
    void glStencilOp(GLenum fail, GLenum zfail, GLenum zpass) override { Current()->glStencilOp(fail, zfail, zpass); }
    void glColorMask(GLboolean red, GLboolean green, GLboolean blue, GLboolean alpha) override
    {
        Current()->glColorMask(red, green, blue, alpha);
    }
    void glBlendFuncSeparate(GLenum srcRGB, GLenum dstRGB, GLenum srcAlpha, GLenum dstAlpha) override
    {
        Current()->glBlendFuncSeparate(srcRGB, dstRGB, srcAlpha, dstAlpha);
    }
    void glBlendEquationSeparate(GLenum modeRGB, GLenum modeAlpha) override
    {
        Current()->glBlendEquationSeparate(modeRGB, modeAlpha);
    }
    void glBlendColor(GLfloat red, GLfloat green, GLfloat blue, GLfloat alpha) override
    {
        Current()->glBlendColor(red, green, blue, alpha);
    }
    void glLineWidth(GLfloat width) override { Current()->glLineWidth(width); }
    void glViewport(GLint x, GLint y, GLsizei width, GLsizei height) override
    {
        Current()->glViewport(x, y, width, height);
    }

    void glClearColor(GLfloat red, GLfloat green, GLfloat blue, GLfloat alpha) override
    {
        Current()->glClearColor(red, green, blue, alpha);
    }
    // The float form comes from OpenGL ES; Qt supplies it on desktop contexts too.
    void glClearDepthf(GLfloat depth) override { Current()->glClearDepthf(depth); }
    void glClearStencil(GLint s) override { Current()->glClearStencil(s); }
    void glClear(GLbitfield mask) override { Current()->glClear(mask); }

    void glGetIntegerv(GLenum pname, GLint* params) override { Current()->glGetIntegerv(pname, params); }
    void glGetFloatv(GLenum pname, GLfloat* params) override { Current()->glGetFloatv(pname, params); }
    // The string belongs to the GL and must not be freed.
    const GLubyte* glGetString(GLenum name) override { return Current()->glGetString(name); }

    void glBindFramebuffer(GLenum target, GLuint framebuffer) override
    {
        Current()->glBindFramebuffer(target, framebuffer);
    }
    void glDeleteRenderbuffers(GLsizei n, const GLuint* renderbuffers) override
    {
        Current()->glDeleteRenderbuffers(n, renderbuffers);
    }
    void glActiveTexture(GLenum texture) override { Current()->glActiveTexture(texture); }
    void glGenTextures(GLsizei n, GLuint* textures) override { Current()->glGenTextures(n, textures); }
    // Binds on the unit last chosen with glActiveTexture, so the unit has to be selected first.
    void glBindTexture(GLenum target, GLuint texture) override { Current()->glBindTexture(target, texture); }
    void glTexParameteri(GLenum target, GLenum pname, GLint param) override { Current()->glTexParameteri(target, pname, param); }
    // Null pixels, with no unpack buffer bound, allocate storage with undefined contents.
    void glTexImage2D(GLenum target, GLint level, GLint internalformat, GLsizei width, GLsizei height, GLint border, GLenum format, GLenum type, const void* pixels) override { Current()->glTexImage2D(target, level, internalformat, width, height, border, format, type, pixels); }
    void glTexSubImage2D(GLenum target, GLint level, GLint xoffset, GLint yoffset, GLsizei width, GLsizei height, GLenum format, GLenum type, const void* pixels) override { Current()->glTexSubImage2D(target, level, xoffset, yoffset, width, height, format, type, pixels); }
    void glCopyTexSubImage2D(GLenum target, GLint level, GLint xoffset, GLint yoffset, GLint x, GLint y, GLsizei width, GLsizei height) override { Current()->glCopyTexSubImage2D(target, level, xoffset, yoffset, x, y, width, height); }
    void glGenerateMipmap(GLenum target) override { Current()->glGenerateMipmap(target); }
    void glDeleteTextures(GLsizei n, const GLuint* textures) override { Current()->glDeleteTextures(n, textures); }
    // Rows are aligned to 4 bytes by default: a row of 5 RGB byte pixels takes 15 bytes but is
    // read as 16 unless GL_UNPACK_ALIGNMENT is lowered.
    void glPixelStorei(GLenum pname, GLint param) override { Current()->glPixelStorei(pname, param); }
    void glReadPixels(GLint x, GLint y, GLsizei width, GLsizei height, GLenum format, GLenum type, void* pixels) override { Current()->glReadPixels(x, y, width, height, format, type, pixels); }
    void glGenBuffers(GLsizei n, GLuint* buffers) override { Current()->glGenBuffers(n, buffers); }
    void glBindBuffer(GLenum target, GLuint buffer) override { Current()->glBindBuffer(target, buffer); }
    void glBufferData(GLenum target, GLsizeiptr size, const void* data, GLenum usage) override { Current()->glBufferData(target, size, data, usage); }
    void glBufferSubData(GLenum target, GLintptr offset, GLsizeiptr size, const void* data) override { Current()->glBufferSubData(target, offset, size, data); }
    void glDeleteBuffers(GLsizei n, const GLuint* buffers) override { Current()->glDeleteBuffers(n, buffers); }
    void glGenFramebuffers(GLsizei n, GLuint* framebuffers) override { Current()->glGenFramebuffers(n, framebuffers); }
    void glFramebufferTexture2D(GLenum target, GLenum attachment, GLenum textarget, GLuint texture, GLint level) override { Current()->glFramebufferTexture2D(target, attachment, textarget, texture, level); }
    void glFramebufferRenderbuffer(GLenum target, GLenum attachment, GLenum renderbuffertarget, GLuint renderbuffer) override { Current()->glFramebufferRenderbuffer(target, attachment, renderbuffertarget, renderbuffer); }
    void glDeleteFramebuffers(GLsizei n, const GLuint* framebuffers) override { Current()->glDeleteFramebuffers(n, framebuffers); }
    void glGenRenderbuffers(GLsizei n, GLuint* renderbuffers) override { Current()->glGenRenderbuffers(n, renderbuffers); }
    void glBindRenderbuffer(GLenum target, GLuint renderbuffer) override { Current()->glBindRenderbuffer(target, renderbuffer); }
    void glRenderbufferStorage(GLenum target, GLenum internalformat, GLsizei width, GLsizei height) override { Current()->glRenderbufferStorage(target, internalformat, width, height); }

    // Asks the context, because the default target need not be framebuffer 0; Qt may render into
    // an object of its own. Bind this value to return to the default target.
    GLuint DefaultFramebufferObject() override { return QOpenGLContext::currentContext()->defaultFramebufferObject(); }
    bool IsOpenGLES() override { return QOpenGLContext::currentContext()->isOpenGLES(); }
};

CQtGLFunctions _qtFunctions;
// Null selects the Qt table. The pointer is not owned, and it is shared by all threads without a
// lock, so swap it only while no other thread is using GL().
IGLFunctions* _installed = nullptr;

} // namespace

// The choice is made on each call, so a reference kept across SetGLFunctions still leads to the
// earlier table.
IGLFunctions& GL()
{
    return _installed ? *_installed : _qtFunctions;
}

// Returns what was installed before, null standing for the Qt table, so handing the result back
// restores the earlier state: installing A returns null, installing B returns A, and passing A
// then null unwinds both. The installed object must outlive its use.
IGLFunctions* SetGLFunctions(IGLFunctions* functions)
{
    IGLFunctions* previous = _installed;
    _installed = functions;
    return previous;
}

} // namespace renderer
