// The engine's GL table: each entry forwards to the OpenGL functions of the context current on
// the calling thread. Every caller has made its context current (the renderer does so for the
// frame), so none is checked here.
#include <Renderer/GLFunctions.h>

#include <QOpenGLContext>
#include <QOpenGLFunctions>

namespace renderer {

namespace {

QOpenGLFunctions* Current()
{
    return QOpenGLContext::currentContext()->functions();
}

class CQtGLFunctions final : public IGLFunctions {
public:
    GLuint glCreateShader(GLenum type) override { return Current()->glCreateShader(type); }
    void glShaderSource(GLuint shader, GLsizei count, const GLchar* const* strings, const GLint* lengths) override
    {
        Current()->glShaderSource(shader, count, const_cast<const GLchar**>(strings), lengths);
    }
    void glCompileShader(GLuint shader) override { Current()->glCompileShader(shader); }
    void glGetShaderiv(GLuint shader, GLenum pname, GLint* params) override
    {
        Current()->glGetShaderiv(shader, pname, params);
    }
    void glGetShaderInfoLog(GLuint shader, GLsizei bufSize, GLsizei* length, GLchar* infoLog) override
    {
        Current()->glGetShaderInfoLog(shader, bufSize, length, infoLog);
    }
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
    void glGetActiveAttrib(GLuint program, GLuint index, GLsizei bufSize, GLsizei* length, GLint* size, GLenum* type,
                           GLchar* name) override
    {
        Current()->glGetActiveAttrib(program, index, bufSize, length, size, type, name);
    }
    GLint glGetAttribLocation(GLuint program, const GLchar* name) override
    {
        return Current()->glGetAttribLocation(program, name);
    }
};

CQtGLFunctions _qtFunctions;
IGLFunctions* _installed = nullptr;

} // namespace

IGLFunctions& GL()
{
    return _installed ? *_installed : _qtFunctions;
}

IGLFunctions* SetGLFunctions(IGLFunctions* functions)
{
    IGLFunctions* previous = _installed;
    _installed = functions;
    return previous;
}

} // namespace renderer
