#include <support/RecordingGL.h>

#include <algorithm>
#include <cstdio>
#include <cstring>

namespace qortest {

namespace {

std::string EnumName(GLenum value)
{
    switch (value) {
    case GL_VERTEX_SHADER: return "GL_VERTEX_SHADER";
    case GL_FRAGMENT_SHADER: return "GL_FRAGMENT_SHADER";
    case GL_COMPILE_STATUS: return "GL_COMPILE_STATUS";
    case GL_LINK_STATUS: return "GL_LINK_STATUS";
    case GL_INFO_LOG_LENGTH: return "GL_INFO_LOG_LENGTH";
    case GL_ACTIVE_ATTRIBUTES: return "GL_ACTIVE_ATTRIBUTES";
    case GL_SHADER_TYPE: return "GL_SHADER_TYPE";
    default: {
        char hex[16];
        std::snprintf(hex, sizeof hex, "0x%04X", unsigned(value));
        return hex;
    }
    }
}

std::string Quoted(const char* text)
{
    return text ? "\"" + std::string(text) + "\"" : "null";
}

// Copies the log as GL does: at most bufSize - 1 characters and a terminator.
void CopyLog(const std::string& log, GLsizei bufSize, GLsizei* length, GLchar* out)
{
    GLsizei n = 0;
    if (bufSize > 0 && out) {
        n = GLsizei(std::min<size_t>(log.size(), size_t(bufSize - 1)));
        std::memcpy(out, log.data(), size_t(n));
        out[n] = 0;
    }
    if (length)
        *length = n;
}

// Scalars and pointers of the uniform calls, as the recording writes them.
std::string Arg(GLint value)
{
    return std::to_string(value);
}
std::string Arg(GLfloat value)
{
    char text[32];
    std::snprintf(text, sizeof text, "%g", double(value));
    return text;
}
std::string Arg(const void* pointer)
{
    char text[32];
    std::snprintf(text, sizeof text, "%p", pointer);
    return text;
}
template <class... A> std::string Args(A... args)
{
    std::string text;
    for (const std::string& arg : {Arg(args)...})
        text += (text.empty() ? "" : ", ") + arg;
    return text;
}

GLint LogLength(const std::string& log, GLint scripted)
{
    if (scripted >= 0)
        return scripted;
    return log.empty() ? 0 : GLint(log.size() + 1);
}

} // namespace

RecordingGL::RecordingGL() : m_Previous(renderer::SetGLFunctions(this)) {}

RecordingGL::~RecordingGL()
{
    renderer::SetGLFunctions(m_Previous);
}

std::vector<std::string> RecordingGL::CallsOf(const char* function) const
{
    const std::string prefix = std::string(function) + "(";
    std::vector<std::string> found;
    for (const std::string& call : m_Calls)
        if (call.compare(0, prefix.size(), prefix) == 0)
            found.push_back(call);
    return found;
}

GLuint RecordingGL::glCreateShader(GLenum type)
{
    const GLuint name = m_NextName++;
    m_ShaderTypes[name] = type;
    Record("glCreateShader(" + EnumName(type) + ") -> " + std::to_string(name));
    return name;
}

void RecordingGL::glShaderSource(GLuint shader, GLsizei count, const GLchar* const* strings, const GLint* lengths)
{
    std::string call = "glShaderSource(" + std::to_string(shader) + ", " + std::to_string(count);
    for (GLsizei i = 0; i < count && strings; ++i)
        call += ", " + Quoted(strings[i]);
    call += lengths ? ", lengths)" : ", null)";
    Record(call);
}

void RecordingGL::glCompileShader(GLuint shader)
{
    Record("glCompileShader(" + std::to_string(shader) + ")");
}

void RecordingGL::glGetShaderiv(GLuint shader, GLenum pname, GLint* params)
{
    const GLenum type = m_ShaderTypes.count(shader) ? m_ShaderTypes[shader] : 0;
    GLint answer = 0;
    if (pname == GL_COMPILE_STATUS)
        answer = script.compileStatus.count(type) ? script.compileStatus[type] : GL_TRUE;
    else if (pname == GL_INFO_LOG_LENGTH)
        answer = LogLength(script.shaderLog[type], script.shaderLogLength);
    else if (pname == GL_SHADER_TYPE)
        answer = GLint(type);
    if (params)
        *params = answer;
    Record("glGetShaderiv(" + std::to_string(shader) + ", " + EnumName(pname) + ") -> " + std::to_string(answer));
}

void RecordingGL::glGetShaderInfoLog(GLuint shader, GLsizei bufSize, GLsizei* length, GLchar* infoLog)
{
    const GLenum type = m_ShaderTypes.count(shader) ? m_ShaderTypes[shader] : 0;
    CopyLog(script.shaderLog[type], bufSize, length, infoLog);
    Record("glGetShaderInfoLog(" + std::to_string(shader) + ", " + std::to_string(bufSize) + ") -> " +
           std::to_string(length ? *length : 0));
}

void RecordingGL::glDeleteShader(GLuint shader)
{
    Record("glDeleteShader(" + std::to_string(shader) + ")");
}

GLuint RecordingGL::glCreateProgram()
{
    const GLuint name = m_NextName++;
    Record("glCreateProgram() -> " + std::to_string(name));
    return name;
}

void RecordingGL::glAttachShader(GLuint program, GLuint shader)
{
    Record("glAttachShader(" + std::to_string(program) + ", " + std::to_string(shader) + ")");
}

void RecordingGL::glLinkProgram(GLuint program)
{
    Record("glLinkProgram(" + std::to_string(program) + ")");
}

void RecordingGL::glGetProgramiv(GLuint program, GLenum pname, GLint* params)
{
    GLint answer = 0;
    if (pname == GL_LINK_STATUS)
        answer = script.linkStatus;
    else if (pname == GL_INFO_LOG_LENGTH)
        answer = LogLength(script.programLog, script.programLogLength);
    else if (pname == GL_ACTIVE_ATTRIBUTES)
        answer = GLint(script.activeAttributes.size());
    if (params)
        *params = answer;
    Record("glGetProgramiv(" + std::to_string(program) + ", " + EnumName(pname) + ") -> " + std::to_string(answer));
}

void RecordingGL::glGetProgramInfoLog(GLuint program, GLsizei bufSize, GLsizei* length, GLchar* infoLog)
{
    CopyLog(script.programLog, bufSize, length, infoLog);
    Record("glGetProgramInfoLog(" + std::to_string(program) + ", " + std::to_string(bufSize) + ") -> " +
           std::to_string(length ? *length : 0));
}

void RecordingGL::glDeleteProgram(GLuint program)
{
    Record("glDeleteProgram(" + std::to_string(program) + ")");
}

void RecordingGL::glUseProgram(GLuint program)
{
    Record("glUseProgram(" + std::to_string(program) + ")");
}

void RecordingGL::glGetActiveAttrib(GLuint program, GLuint index, GLsizei bufSize, GLsizei* length, GLint* size,
                                    GLenum* type, GLchar* name)
{
    // As GL: the name cut to the buffer less its terminator; an index out of range writes nothing.
    std::string answer;
    if (index < script.activeAttributes.size()) {
        CopyLog(script.activeAttributes[index], bufSize, length, name);
        if (size)
            *size = 1;
        if (type)
            *type = GL_FLOAT_VEC4;
        answer = " -> " + Quoted(name);
    }
    Record("glGetActiveAttrib(" + std::to_string(program) + ", " + std::to_string(index) + ", " +
           std::to_string(bufSize) + ")" + answer);
}

GLint RecordingGL::glGetAttribLocation(GLuint program, const GLchar* name)
{
    const auto it = name ? script.locations.find(name) : script.locations.end();
    const GLint answer = it == script.locations.end() ? -1 : it->second;
    Record("glGetAttribLocation(" + std::to_string(program) + ", " + Quoted(name) + ") -> " + std::to_string(answer));
    return answer;
}

void RecordingGL::glEnableVertexAttribArray(GLuint index)
{
    Record("glEnableVertexAttribArray(" + std::to_string(index) + ")");
}

void RecordingGL::glDisableVertexAttribArray(GLuint index)
{
    Record("glDisableVertexAttribArray(" + std::to_string(index) + ")");
}

GLint RecordingGL::glGetUniformLocation(GLuint program, const GLchar* name)
{
    const auto it = name ? script.uniformLocations.find(name) : script.uniformLocations.end();
    const GLint answer = it == script.uniformLocations.end() ? -1 : it->second;
    Record("glGetUniformLocation(" + std::to_string(program) + ", " + Quoted(name) + ") -> " + std::to_string(answer));
    return answer;
}

#define QOR_RECORD_UNIFORM(Name, Params, ...)                                                      \
    void RecordingGL::Name Params { Record(#Name "(" + Args(__VA_ARGS__) + ")"); }

QOR_RECORD_UNIFORM(glUniform1f, (GLint l, GLfloat x), l, x)
QOR_RECORD_UNIFORM(glUniform1fv, (GLint l, GLsizei n, const GLfloat* v), l, GLint(n), (const void*)v)
QOR_RECORD_UNIFORM(glUniform1i, (GLint l, GLint x), l, x)
QOR_RECORD_UNIFORM(glUniform1iv, (GLint l, GLsizei n, const GLint* v), l, GLint(n), (const void*)v)
QOR_RECORD_UNIFORM(glUniform2f, (GLint l, GLfloat x, GLfloat y), l, x, y)
QOR_RECORD_UNIFORM(glUniform2fv, (GLint l, GLsizei n, const GLfloat* v), l, GLint(n), (const void*)v)
QOR_RECORD_UNIFORM(glUniform2i, (GLint l, GLint x, GLint y), l, x, y)
QOR_RECORD_UNIFORM(glUniform2iv, (GLint l, GLsizei n, const GLint* v), l, GLint(n), (const void*)v)
QOR_RECORD_UNIFORM(glUniform3f, (GLint l, GLfloat x, GLfloat y, GLfloat z), l, x, y, z)
QOR_RECORD_UNIFORM(glUniform3fv, (GLint l, GLsizei n, const GLfloat* v), l, GLint(n), (const void*)v)
QOR_RECORD_UNIFORM(glUniform3i, (GLint l, GLint x, GLint y, GLint z), l, x, y, z)
QOR_RECORD_UNIFORM(glUniform3iv, (GLint l, GLsizei n, const GLint* v), l, GLint(n), (const void*)v)
QOR_RECORD_UNIFORM(glUniform4f, (GLint l, GLfloat x, GLfloat y, GLfloat z, GLfloat w), l, x, y, z, w)
QOR_RECORD_UNIFORM(glUniform4fv, (GLint l, GLsizei n, const GLfloat* v), l, GLint(n), (const void*)v)
QOR_RECORD_UNIFORM(glUniform4i, (GLint l, GLint x, GLint y, GLint z, GLint w), l, x, y, z, w)
QOR_RECORD_UNIFORM(glUniform4iv, (GLint l, GLsizei n, const GLint* v), l, GLint(n), (const void*)v)
QOR_RECORD_UNIFORM(glUniformMatrix2fv, (GLint l, GLsizei n, GLboolean t, const GLfloat* v), l, GLint(n), GLint(t),
                   (const void*)v)
QOR_RECORD_UNIFORM(glUniformMatrix3fv, (GLint l, GLsizei n, GLboolean t, const GLfloat* v), l, GLint(n), GLint(t),
                   (const void*)v)
QOR_RECORD_UNIFORM(glUniformMatrix4fv, (GLint l, GLsizei n, GLboolean t, const GLfloat* v), l, GLint(n), GLint(t),
                   (const void*)v)

#undef QOR_RECORD_UNIFORM

void RecordingGL::glFinish()
{
    Record("glFinish()");
}

} // namespace qortest
