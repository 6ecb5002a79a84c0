#pragma once
// A GL table for tests without a GL context: it writes down every call with its arguments, in
// order, and answers status, info-log, active-attribute and location queries from a script.
// Constructing one installs it as the renderer's table; destroying it puts the previous back.
#include <Renderer/GLFunctions.h>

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

private:
    void Record(std::string call) { m_Calls.push_back(std::move(call)); }

    renderer::IGLFunctions* m_Previous = nullptr;
    std::vector<std::string> m_Calls;
    std::map<GLuint, GLenum> m_ShaderTypes;
    GLuint m_NextName = 1;
};

} // namespace qortest
