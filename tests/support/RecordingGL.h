#pragma once
// A GL table for tests without a GL context: it writes down every call with its arguments, in
// order, and answers status, info-log, active-attribute and location queries from a script.
// Constructing one installs it as the renderer's table; destroying it puts the previous back.
#include <Renderer/GLFunctions.h>

#include <array>
#include <cstdint>
#include <map>
#include <string>
#include <vector>

namespace qortest {

class RecordingGL : public renderer::IGLFunctions {
public:
    struct Script {
        // Per shader type (GL_VERTEX_SHADER, GL_FRAGMENT_SHADER); a type not named compiles, with no log.
        std::map<GLenum, GLint> compileStatus;
        std::map<GLenum, std::string> shaderLog;
        GLint linkStatus = GL_TRUE;
        std::string programLog;
        // GL_INFO_LOG_LENGTH in place of the log's own length + 1 (0 for no log) when not negative.
        GLint shaderLogLength = -1;
        GLint programLogLength = -1;
        // GL_ACTIVE_ATTRIBUTES and glGetActiveAttrib, in GL's order (any number: GL may report many).
        std::vector<std::string> activeAttributes;
        // glGetAttribLocation; a name not here answers -1.
        std::map<std::string, GLint> locations;
        // glGetUniformLocation; a name not here answers -1.
        std::map<std::string, GLint> uniformLocations;
        // glGetIntegerv; a name not here answers 0.
        std::map<GLenum, GLint> integers;
        // glGetFloatv(GL_ALIASED_LINE_WIDTH_RANGE).
        GLfloat lineWidthRange[2] = {1.0f, 1.0f};
        // glGetString(GL_EXTENSIONS).
        std::string extensions;
        // The context facts.
        GLuint defaultFramebuffer = 0;
        bool openGLES = true;
    };

    RecordingGL();
    ~RecordingGL() override;
    RecordingGL(const RecordingGL&) = delete;
    RecordingGL& operator=(const RecordingGL&) = delete;

    Script script;

    // Every call so far, e.g. `glGetAttribLocation(7, "avPosition") -> 0`; answers follow " -> ".
    const std::vector<std::string>& Calls() const { return m_Calls; }
    // The calls of one entry point, e.g. "glGetAttribLocation".
    std::vector<std::string> CallsOf(const char* function) const;
    void ClearCalls() { m_Calls.clear(); }

    GLuint glCreateShader(GLenum type) override;
    void glShaderSource(GLuint shader, GLsizei count, const GLchar* const* strings, const GLint* lengths) override;
    void glCompileShader(GLuint shader) override;
    void glGetShaderiv(GLuint shader, GLenum pname, GLint* params) override;
    void glGetShaderInfoLog(GLuint shader, GLsizei bufSize, GLsizei* length, GLchar* infoLog) override;
    void glDeleteShader(GLuint shader) override;
    GLuint glCreateProgram() override;
    void glAttachShader(GLuint program, GLuint shader) override;
    void glLinkProgram(GLuint program) override;
    void glGetProgramiv(GLuint program, GLenum pname, GLint* params) override;
    void glGetProgramInfoLog(GLuint program, GLsizei bufSize, GLsizei* length, GLchar* infoLog) override;
    void glDeleteProgram(GLuint program) override;
    void glUseProgram(GLuint program) override;
    void glGetActiveAttrib(GLuint program, GLuint index, GLsizei bufSize, GLsizei* length, GLint* size, GLenum* type,
                           GLchar* name) override;
    GLint glGetAttribLocation(GLuint program, const GLchar* name) override;
    void glEnableVertexAttribArray(GLuint index) override;
    void glDisableVertexAttribArray(GLuint index) override;
    // "glVertexAttribPointer(0, 3, GL_FLOAT, 0, 12, 0x7ff...)"; types and modes by name.
    void glVertexAttribPointer(GLuint index, GLint size, GLenum type, GLboolean normalized, GLsizei stride,
                               const void* pointer) override;
    // "glDrawArrays(GL_TRIANGLES, 0, 3)", "glDrawElements(GL_LINES, 4, GL_UNSIGNED_SHORT, 0x...)".
    void glDrawArrays(GLenum mode, GLint first, GLsizei count) override;
    void glDrawElements(GLenum mode, GLsizei count, GLenum type, const void* indices) override;
    // Answers script.uniformLocations, -1 for a name not there.
    GLint glGetUniformLocation(GLuint program, const GLchar* name) override;
    // The uniform calls record their scalars as numbers and their pointers as addresses, so a
    // test sees that the caller's arguments arrived unchanged: `glUniform2fv(3, 4, 0x7ff...)`.
    void glUniform1f(GLint location, GLfloat x) override;
    void glUniform1fv(GLint location, GLsizei count, const GLfloat* v) override;
    void glUniform1i(GLint location, GLint x) override;
    void glUniform1iv(GLint location, GLsizei count, const GLint* v) override;
    void glUniform2f(GLint location, GLfloat x, GLfloat y) override;
    void glUniform2fv(GLint location, GLsizei count, const GLfloat* v) override;
    void glUniform2i(GLint location, GLint x, GLint y) override;
    void glUniform2iv(GLint location, GLsizei count, const GLint* v) override;
    void glUniform3f(GLint location, GLfloat x, GLfloat y, GLfloat z) override;
    void glUniform3fv(GLint location, GLsizei count, const GLfloat* v) override;
    void glUniform3i(GLint location, GLint x, GLint y, GLint z) override;
    void glUniform3iv(GLint location, GLsizei count, const GLint* v) override;
    void glUniform4f(GLint location, GLfloat x, GLfloat y, GLfloat z, GLfloat w) override;
    void glUniform4fv(GLint location, GLsizei count, const GLfloat* v) override;
    void glUniform4i(GLint location, GLint x, GLint y, GLint z, GLint w) override;
    void glUniform4iv(GLint location, GLsizei count, const GLint* v) override;
    void glUniformMatrix2fv(GLint location, GLsizei count, GLboolean transpose, const GLfloat* value) override;
    void glUniformMatrix3fv(GLint location, GLsizei count, GLboolean transpose, const GLfloat* value) override;
    void glUniformMatrix4fv(GLint location, GLsizei count, GLboolean transpose, const GLfloat* value) override;
    void glFinish() override;
    // The state calls write enumerants by name ("glEnable(GL_BLEND)", "glBlendFuncSeparate(GL_ONE,
    // GL_ZERO, ...)") and floats with 8 significant digits, so 0.99999982 stays apart from 1.
    void glEnable(GLenum cap) override;
    void glDisable(GLenum cap) override;
    void glCullFace(GLenum mode) override;
    void glFrontFace(GLenum mode) override;
    void glPolygonOffset(GLfloat factor, GLfloat units) override;
    void glScissor(GLint x, GLint y, GLsizei width, GLsizei height) override;
    void glDepthMask(GLboolean flag) override;
    void glDepthFunc(GLenum func) override;
    void glStencilFunc(GLenum func, GLint ref, GLuint mask) override;
    void glStencilMask(GLuint mask) override;
    void glStencilOp(GLenum fail, GLenum zfail, GLenum zpass) override;
    void glColorMask(GLboolean red, GLboolean green, GLboolean blue, GLboolean alpha) override;
    void glBlendFuncSeparate(GLenum srcRGB, GLenum dstRGB, GLenum srcAlpha, GLenum dstAlpha) override;
    void glBlendEquationSeparate(GLenum modeRGB, GLenum modeAlpha) override;
    void glBlendColor(GLfloat red, GLfloat green, GLfloat blue, GLfloat alpha) override;
    void glLineWidth(GLfloat width) override;
    void glViewport(GLint x, GLint y, GLsizei width, GLsizei height) override;
    void glClearColor(GLfloat red, GLfloat green, GLfloat blue, GLfloat alpha) override;
    void glClearDepthf(GLfloat depth) override;
    void glClearStencil(GLint s) override;
    // The mask as "GL_COLOR_BUFFER_BIT|GL_DEPTH_BUFFER_BIT|GL_STENCIL_BUFFER_BIT" (those present).
    void glClear(GLbitfield mask) override;
    // Answer script.integers, script.lineWidthRange and script.extensions.
    void glGetIntegerv(GLenum pname, GLint* params) override;
    void glGetFloatv(GLenum pname, GLfloat* params) override;
    const GLubyte* glGetString(GLenum name) override;
    void glBindFramebuffer(GLenum target, GLuint framebuffer) override;
    // One call per name: "glDeleteRenderbuffers(1, [5])".
    void glDeleteRenderbuffers(GLsizei n, const GLuint* renderbuffers) override;
    // "glActiveTexture(GL_TEXTURE0+3)".
    void glActiveTexture(GLenum texture) override;
    // The resource calls write enumerants by name, sizes as numbers and pointers as "null" or
    // "data"; the glGen calls hand out fresh names ("-> 4"), deletions one call per name.
    void glGenTextures(GLsizei n, GLuint* textures) override;
    void glBindTexture(GLenum target, GLuint texture) override;
    void glTexParameteri(GLenum target, GLenum pname, GLint param) override;
    void glTexImage2D(GLenum target, GLint level, GLint internalformat, GLsizei width, GLsizei height, GLint border, GLenum format, GLenum type, const void* pixels) override;
    void glTexSubImage2D(GLenum target, GLint level, GLint xoffset, GLint yoffset, GLsizei width, GLsizei height, GLenum format, GLenum type, const void* pixels) override;
    void glCopyTexSubImage2D(GLenum target, GLint level, GLint xoffset, GLint yoffset, GLint x, GLint y, GLsizei width,
                             GLsizei height) override;
    void glGenerateMipmap(GLenum target) override;
    void glDeleteTextures(GLsizei n, const GLuint* textures) override;
    void glPixelStorei(GLenum pname, GLint param) override;
    void glReadPixels(GLint x, GLint y, GLsizei width, GLsizei height, GLenum format, GLenum type, void* pixels) override;
    void glGenBuffers(GLsizei n, GLuint* buffers) override;
    void glBindBuffer(GLenum target, GLuint buffer) override;
    void glBufferData(GLenum target, GLsizeiptr size, const void* data, GLenum usage) override;
    void glBufferSubData(GLenum target, GLintptr offset, GLsizeiptr size, const void* data) override;
    void glDeleteBuffers(GLsizei n, const GLuint* buffers) override;
    void glGenFramebuffers(GLsizei n, GLuint* framebuffers) override;
    void glFramebufferTexture2D(GLenum target, GLenum attachment, GLenum textarget, GLuint texture, GLint level) override;
    void glFramebufferRenderbuffer(GLenum target, GLenum attachment, GLenum renderbuffertarget, GLuint renderbuffer) override;
    void glDeleteFramebuffers(GLsizei n, const GLuint* framebuffers) override;
    void glGenRenderbuffers(GLsizei n, GLuint* renderbuffers) override;
    void glBindRenderbuffer(GLenum target, GLuint renderbuffer) override;
    void glRenderbufferStorage(GLenum target, GLenum internalformat, GLsizei width, GLsizei height) override;
    // glReadPixels fills what it writes with this byte, row by row at GL_PACK_ALIGNMENT.
    uint8_t readByte = 0x5A;
    // The pixel pointer of the last glTexImage2D or glTexSubImage2D.
    const void* lastPixels = nullptr;
    // The first three bytes of each glTexImage2D's pixels, in call order (calls without pixels skipped).
    std::vector<std::array<uint8_t, 3>> uploadedFirstBytes;
    // The bytes GL read for the last glTexImage2D with pixels, at the unpack alignment.
    std::vector<uint8_t> lastUpload;
    // Not GL calls: answered from the script without a record.
    GLuint DefaultFramebufferObject() override { return script.defaultFramebuffer; }
    bool IsOpenGLES() override { return script.openGLES; }

private:
    void Record(std::string call) { m_Calls.push_back(std::move(call)); }
    void GenNames(const char* function, GLsizei n, GLuint* names);

    renderer::IGLFunctions* m_Previous = nullptr;
    std::vector<std::string> m_Calls;
    std::map<GLuint, GLenum> m_ShaderTypes;
    GLuint m_NextName = 1;
    GLint m_PackAlignment = 4;
    GLint m_UnpackAlignment = 4;
    std::string m_String; // the last glGetString answer, alive until the next
};

} // namespace qortest
