/*
 * Plays the part of GL for tests: while a RecordingGL object lives it is installed as the
 * renderer's GL function set, and each GL call becomes one line of text instead of reaching a
 * driver. Queries are answered from the public script, which a test fills before the code under
 * test asks; most other calls only leave their line. The exceptions are the object names, handed
 * out from one counter, the shader types, and the pixel alignments that set the size of later
 * transfers. CallsOf then picks the lines of one function out of the recording.
 */
#include <support/RecordingGL.h>

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <initializer_list>

namespace qortest {

namespace {

// Falls back to hex for a value with no case, so an unlisted enumerant still shows up:
// GL_TRIANGLES, which is 4, gives "0x0004". Adding a case changes the recorded text of each call
// that prints its arguments through here, and two enumerants of equal value cannot both be cases
// of one switch.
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
    case GL_MAX_COMBINED_TEXTURE_IMAGE_UNITS: return "GL_MAX_COMBINED_TEXTURE_IMAGE_UNITS";
    case GL_ALIASED_LINE_WIDTH_RANGE: return "GL_ALIASED_LINE_WIDTH_RANGE";
    case GL_FRAMEBUFFER_BINDING: return "GL_FRAMEBUFFER_BINDING";
    case GL_EXTENSIONS: return "GL_EXTENSIONS";
    case GL_FRAMEBUFFER: return "GL_FRAMEBUFFER";
    case GL_TEXTURE_2D: return "GL_TEXTURE_2D";
    case GL_TEXTURE_CUBE_MAP: return "GL_TEXTURE_CUBE_MAP";
    case GL_TEXTURE_2D_ARRAY: return "GL_TEXTURE_2D_ARRAY";
    case GL_TEXTURE_3D: return "GL_TEXTURE_3D";
    case GL_TEXTURE_CUBE_MAP_POSITIVE_X: return "GL_TEXTURE_CUBE_MAP_POSITIVE_X";
    case GL_TEXTURE_CUBE_MAP_NEGATIVE_X: return "GL_TEXTURE_CUBE_MAP_NEGATIVE_X";
    case GL_TEXTURE_CUBE_MAP_POSITIVE_Y: return "GL_TEXTURE_CUBE_MAP_POSITIVE_Y";
    case GL_TEXTURE_CUBE_MAP_NEGATIVE_Y: return "GL_TEXTURE_CUBE_MAP_NEGATIVE_Y";
    case GL_TEXTURE_CUBE_MAP_POSITIVE_Z: return "GL_TEXTURE_CUBE_MAP_POSITIVE_Z";
    case GL_TEXTURE_CUBE_MAP_NEGATIVE_Z: return "GL_TEXTURE_CUBE_MAP_NEGATIVE_Z";
    case GL_TEXTURE_MIN_FILTER: return "GL_TEXTURE_MIN_FILTER";
    case GL_TEXTURE_MAG_FILTER: return "GL_TEXTURE_MAG_FILTER";
    case GL_TEXTURE_WRAP_S: return "GL_TEXTURE_WRAP_S";
    case GL_TEXTURE_WRAP_T: return "GL_TEXTURE_WRAP_T";
    case GL_NEAREST: return "GL_NEAREST";
    case GL_LINEAR: return "GL_LINEAR";
    case GL_NEAREST_MIPMAP_NEAREST: return "GL_NEAREST_MIPMAP_NEAREST";
    case GL_LINEAR_MIPMAP_NEAREST: return "GL_LINEAR_MIPMAP_NEAREST";
    case GL_NEAREST_MIPMAP_LINEAR: return "GL_NEAREST_MIPMAP_LINEAR";
    case GL_LINEAR_MIPMAP_LINEAR: return "GL_LINEAR_MIPMAP_LINEAR";
    case GL_REPEAT: return "GL_REPEAT";
    case GL_MIRRORED_REPEAT: return "GL_MIRRORED_REPEAT";
    case GL_CLAMP_TO_EDGE: return "GL_CLAMP_TO_EDGE";
    case GL_ALPHA: return "GL_ALPHA";
    case GL_R16F: return "GL_R16F";
    case GL_R32F: return "GL_R32F";
    case GL_RG8: return "GL_RG8";
    case GL_RG16F: return "GL_RG16F";
    case GL_RG32F: return "GL_RG32F";
    case GL_LUMINANCE: return "GL_LUMINANCE";
    case GL_RGB: return "GL_RGB";
    case GL_RGBA: return "GL_RGBA";
    case GL_LUMINANCE_ALPHA: return "GL_LUMINANCE_ALPHA";
    case GL_RED: return "GL_RED";
    case GL_RG: return "GL_RG";
    case GL_UNSIGNED_SHORT_5_6_5: return "GL_UNSIGNED_SHORT_5_6_5";
    case GL_UNSIGNED_SHORT_4_4_4_4: return "GL_UNSIGNED_SHORT_4_4_4_4";
    case GL_UNSIGNED_SHORT_5_5_5_1: return "GL_UNSIGNED_SHORT_5_5_5_1";
    case GL_HALF_FLOAT: return "GL_HALF_FLOAT";
    case GL_ARRAY_BUFFER: return "GL_ARRAY_BUFFER";
    case GL_ELEMENT_ARRAY_BUFFER: return "GL_ELEMENT_ARRAY_BUFFER";
    case GL_STATIC_DRAW: return "GL_STATIC_DRAW";
    case GL_PACK_ALIGNMENT: return "GL_PACK_ALIGNMENT";
    case GL_UNPACK_ALIGNMENT: return "GL_UNPACK_ALIGNMENT";
    case GL_COLOR_ATTACHMENT0: return "GL_COLOR_ATTACHMENT0";
    case GL_DEPTH_ATTACHMENT: return "GL_DEPTH_ATTACHMENT";
    case GL_STENCIL_ATTACHMENT: return "GL_STENCIL_ATTACHMENT";
    case GL_RENDERBUFFER: return "GL_RENDERBUFFER";
    case GL_DEPTH_COMPONENT16: return "GL_DEPTH_COMPONENT16";
    case GL_STENCIL_INDEX8: return "GL_STENCIL_INDEX8";
    default: {
        char hex[16];
        std::snprintf(hex, sizeof hex, "0x%04X", unsigned(value));
        return hex;
    }
    }
}

// Keeps a null pointer apart from an empty string: null gives the bare word null, "" gives a pair
// of quotes. Quotes and line breaks inside the text are not escaped, so a shader source stands in
// the recording as it was passed.
std::string Quoted(const char* text)
{
    return text ? "\"" + std::string(text) + "\"" : "null";
}

// Copies the log as GL does: at most bufSize - 1 characters and a terminator.
void CopyLog(const std::string& log, GLsizei bufSize, GLsizei* length, GLchar* out)
{
    // Stays 0 when there is no room or no buffer, so the caller is told that nothing was written.
    GLsizei n = 0;
    if (bufSize > 0 && out) {
        // With the log "error" and a bufSize of 4, min(5, 3) copies "err", the terminator goes to
        // out[3] and the reported length is 3. The bufSize > 0 test above keeps bufSize - 1 from
        // going negative before the cast to size_t.
        n = GLsizei(std::min<size_t>(log.size(), size_t(bufSize - 1)));
        std::memcpy(out, log.data(), size_t(n));
        out[n] = 0;
    }
    // The length leaves out the terminator, unlike the GL_INFO_LOG_LENGTH answer from LogLength,
    // which counts it.
    if (length)
        *length = n;
}

std::string Float8(GLfloat value)
{
    // %g drops trailing zeros, so 1.0f is recorded as "1" and 0.5f as "0.5". The longest results,
    // with sign and exponent, take about half of this buffer.
    char text[32];
    std::snprintf(text, sizeof text, "%.8g", double(value));
    return text;
}

// Scalars and pointers of the uniform calls, as the recording writes them. Floats carry eight
// digits, enough to tell x * 0.0039215679f from x / 255.
std::string Arg(GLint value)
{
    // Overload resolution picks the format from the static type of the argument. A GLuint converts
    // equally well to GLint and GLfloat, which makes the call ambiguous, so callers cast masks to
    // GLint first.
    return std::to_string(value);
}
std::string Arg(GLfloat value)
{
    return Float8(value);
}
std::string Arg(const void* pointer)
{
    // The address itself is recorded and never read through. How %p looks, above all for null, is
    // up to the C library, so an expected line is best built with the same format.
    char text[32];
    std::snprintf(text, sizeof text, "%p", pointer);
    return text;
}
template <class... A> std::string Args(A... args)
{
    // The pack is turned into strings from left to right, so the text keeps the argument order:
    // Args(1, 2.5f) gives "1, 2.5". The empty test can stand for "first argument" because no Arg
    // overload returns an empty string. At least one argument is needed, as the loop cannot deduce
    // a type from empty braces.
    std::string text;
    for (const std::string& arg : {Arg(args)...})
        text += (text.empty() ? "" : ", ") + arg;
    return text;
}

#ifndef GL_PROGRAM_POINT_SIZE
// Not every GL header declares this name, and the table of capabilities below would not compile
// without it. A header that has it keeps its own definition.
#define GL_PROGRAM_POINT_SIZE 0x8642
#endif

// The enumerants of the state calls, by name. Tables per argument kind, because GL_ZERO and
// GL_ONE share their values with other names.
struct NamedEnum {
    GLenum value;
    const char* name;
};
// The # operator takes the argument before macro expansion, so the text is the enumerant's name
// while the value is its number, and the two cannot drift apart. Wrapping this in a further macro
// would turn the text into the number.
#define QOR_NAMED(e) {e, #e}
const NamedEnum kCaps[] = {QOR_NAMED(GL_DEPTH_TEST), QOR_NAMED(GL_STENCIL_TEST), QOR_NAMED(GL_BLEND),
                           QOR_NAMED(GL_CULL_FACE), QOR_NAMED(GL_POLYGON_OFFSET_FILL), QOR_NAMED(GL_SCISSOR_TEST),
                           QOR_NAMED(GL_DITHER), QOR_NAMED(GL_PROGRAM_POINT_SIZE)};
// Shared by glCullFace and glFrontFace: the faces and the winding orders have no values in common,
// so one table can serve both.
const NamedEnum kFaces[] = {QOR_NAMED(GL_FRONT), QOR_NAMED(GL_BACK), QOR_NAMED(GL_FRONT_AND_BACK),
                            QOR_NAMED(GL_CW), QOR_NAMED(GL_CCW)};
// Shared by the depth and the stencil comparison, which take the same eight functions.
const NamedEnum kFuncs[] = {QOR_NAMED(GL_NEVER),   QOR_NAMED(GL_LESS),     QOR_NAMED(GL_LEQUAL),
                            QOR_NAMED(GL_GREATER), QOR_NAMED(GL_GEQUAL),   QOR_NAMED(GL_EQUAL),
                            QOR_NAMED(GL_NOTEQUAL), QOR_NAMED(GL_ALWAYS)};
const NamedEnum kStencilOps[] = {QOR_NAMED(GL_KEEP), QOR_NAMED(GL_ZERO),      QOR_NAMED(GL_REPLACE),
                                 QOR_NAMED(GL_INCR), QOR_NAMED(GL_INCR_WRAP), QOR_NAMED(GL_DECR),
                                 QOR_NAMED(GL_DECR_WRAP), QOR_NAMED(GL_INVERT)};
// GL_ZERO is 0 and GL_ONE is 1, the same numbers as GL_POINTS and GL_LINES, so these names only
// hold where the argument is known to be a blend factor.
const NamedEnum kFactors[] = {QOR_NAMED(GL_ZERO),
                              QOR_NAMED(GL_ONE),
                              QOR_NAMED(GL_SRC_COLOR),
                              QOR_NAMED(GL_ONE_MINUS_SRC_COLOR),
                              QOR_NAMED(GL_DST_COLOR),
                              QOR_NAMED(GL_ONE_MINUS_DST_COLOR),
                              QOR_NAMED(GL_SRC_ALPHA),
                              QOR_NAMED(GL_ONE_MINUS_SRC_ALPHA),
                              QOR_NAMED(GL_DST_ALPHA),
                              QOR_NAMED(GL_ONE_MINUS_DST_ALPHA),
                              QOR_NAMED(GL_SRC_ALPHA_SATURATE),
                              QOR_NAMED(GL_CONSTANT_COLOR),
                              QOR_NAMED(GL_ONE_MINUS_CONSTANT_COLOR)};
const NamedEnum kEquations[] = {QOR_NAMED(GL_FUNC_ADD), QOR_NAMED(GL_FUNC_SUBTRACT),
                                QOR_NAMED(GL_FUNC_REVERSE_SUBTRACT)};
#undef QOR_NAMED

// The first match wins, and a value outside the table goes on to EnumName: 1 is "GL_ONE" with
// kFactors but "0x0001" with kCaps. The array is taken by reference so that its size is deduced; a
// plain pointer to a table would not compile.
template <std::size_t N> std::string Named(const NamedEnum (&table)[N], GLenum value)
{
    for (const NamedEnum& entry : table)
        if (entry.value == value)
            return entry.name;
    return EnumName(value);
}

// Same separator rule as Args, for calls whose arguments are all floats: {0, 0.5f, 1, 1} gives "0,
// 0.5, 1, 1".
std::string Floats8(std::initializer_list<GLfloat> values)
{
    std::string text;
    for (GLfloat value : values)
        text += (text.empty() ? "" : ", ") + Float8(value);
    return text;
}

// A scripted length of 0 or more wins over the log itself, so a test can report a length that
// disagrees with the text. A negative one means "derive it": "abc" gives 4 with its terminator,
// and an empty log gives 0, as GL answers when there is no log.
GLint LogLength(const std::string& log, GLint scripted)
{
    if (scripted >= 0)
        return scripted;
    return log.empty() ? 0 : GLint(log.size() + 1);
}

} // namespace

// Installation happens in the initializer, so calls are recorded from construction on. The value
// SetGLFunctions returns is kept for the destructor.
RecordingGL::RecordingGL() : m_Previous(renderer::SetGLFunctions(this)) {}

RecordingGL::~RecordingGL()
{
    // Has to run before the object is gone, or the renderer would go on calling through a dead
    // pointer. Recorders that overlap need to be destroyed in the reverse order of their creation
    // for each to put back the right value.
    renderer::SetGLFunctions(m_Previous);
}

std::vector<std::string> RecordingGL::CallsOf(const char* function) const
{
    // The opening parenthesis is part of the prefix, so asking for glUniform1f does not also bring
    // the lines of glUniform1fv.
    const std::string prefix = std::string(function) + "(";
    std::vector<std::string> found;
    for (const std::string& call : m_Calls)
        if (call.compare(0, prefix.size(), prefix) == 0)
            found.push_back(call);
    // Copies in the order of the calls; a function that was never called gives an empty vector.
    return found;
}

GLuint RecordingGL::glCreateShader(GLenum type)
{
    // The counter is shared with programs, textures, buffers, framebuffers and renderbuffers, so
    // within one recorder a number in the recording points to a single object, whatever its kind.
    const GLuint name = m_NextName++;
    // Kept because the later queries only get the name, while the script holds compile results and
    // logs by shader type. glDeleteShader does not remove the entry, so a deleted shader still
    // answers.
    m_ShaderTypes[name] = type;
    Record("glCreateShader(" + EnumName(type) + ") -> " + std::to_string(name));
    return name;
}

void RecordingGL::glShaderSource(GLuint shader, GLsizei count, const GLchar* const* strings, const GLint* lengths)
{
    std::string call = "glShaderSource(" + std::to_string(shader) + ", " + std::to_string(count);
    // Each string is read up to its terminator, also when lengths are passed; of the lengths only
    // their presence is recorded. A null array writes the count but no sources.
    for (GLsizei i = 0; i < count && strings; ++i)
        call += ", " + Quoted(strings[i]);
    call += lengths ? ", lengths)" : ", null)";
    Record(call);
}

void RecordingGL::glCompileShader(GLuint shader)
{
    // Nothing is decided here. The outcome is looked up in the script when glGetShaderiv asks, so
    // it can still be changed between the compile and the query.
    Record("glCompileShader(" + std::to_string(shader) + ")");
}

void RecordingGL::glGetShaderiv(GLuint shader, GLenum pname, GLint* params)
{
    // The count test keeps the lookup from adding an entry for an unknown name. Such a shader gets
    // type 0, which is neither the vertex nor the fragment type.
    const GLenum type = m_ShaderTypes.count(shader) ? m_ShaderTypes[shader] : 0;
    GLint answer = 0;
    // A type with no scripted status compiles, so a test only needs to script failures. A pname
    // other than the three handled here answers 0.
    if (pname == GL_COMPILE_STATUS)
        answer = script.compileStatus.count(type) ? script.compileStatus[type] : GL_TRUE;
    else if (pname == GL_INFO_LOG_LENGTH)
        answer = LogLength(script.shaderLog[type], script.shaderLogLength);
    else if (pname == GL_SHADER_TYPE)
        answer = GLint(type);
    if (params)
        *params = answer;
    // Recorded after the answer is known, and also when params is null, so the line shows what the
    // script gave whether or not the caller could receive it.
    Record("glGetShaderiv(" + std::to_string(shader) + ", " + EnumName(pname) + ") -> " + std::to_string(answer));
}

void RecordingGL::glGetShaderInfoLog(GLuint shader, GLsizei bufSize, GLsizei* length, GLchar* infoLog)
{
    const GLenum type = m_ShaderTypes.count(shader) ? m_ShaderTypes[shader] : 0;
    CopyLog(script.shaderLog[type], bufSize, length, infoLog);
    // The number after the arrow is read back from the caller's length. Without a length pointer
    // it is 0, even if text was copied.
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
    // The program name plays no part in the answer: one script speaks for all programs of the
    // recorder. Linking leaves no state, so the status is the scripted one even before
    // glLinkProgram.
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
    // The index is unsigned, so the upper bound is the only check needed. Past the end the line
    // has no arrow, which tells such a call from one that found an attribute.
    if (index < script.activeAttributes.size()) {
        CopyLog(script.activeAttributes[index], bufSize, length, name);
        // Each scripted attribute is reported as a single vec4; the script gives only names.
        if (size)
            *size = 1;
        if (type)
            *type = GL_FLOAT_VEC4;
        // Quotes the caller's buffer rather than the script, so the line shows the name as it was
        // cut: "position" with a bufSize of 4 is recorded as "pos".
        answer = " -> " + Quoted(name);
    }
    Record("glGetActiveAttrib(" + std::to_string(program) + ", " + std::to_string(index) + ", " +
           std::to_string(bufSize) + ")" + answer);
}

GLint RecordingGL::glGetAttribLocation(GLuint program, const GLchar* name)
{
    // A null name goes straight to the not-found case without a lookup. It answers -1, as GL does
    // for a name that is not an active attribute.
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

namespace {

std::string DrawModeName(GLenum mode)
{
    // Indexed by the mode itself, so the order must stay that of the GL values, 0 for GL_POINTS up
    // to 6 for GL_TRIANGLE_FAN. Mode 4 gives "GL_TRIANGLES", while 7 is past the table and becomes
    // "0x0007".
    static const char* const names[] = {"GL_POINTS",    "GL_LINES",          "GL_LINE_LOOP",   "GL_LINE_STRIP",
                                        "GL_TRIANGLES", "GL_TRIANGLE_STRIP", "GL_TRIANGLE_FAN"};
    return mode < 7 ? names[mode] : EnumName(mode);
}

std::string ComponentTypeName(GLenum type)
{
    // Types without a case go on to EnumName, so GL_HALF_FLOAT still gets its name from there.
    switch (type) {
    case GL_BYTE: return "GL_BYTE";
    case GL_UNSIGNED_BYTE: return "GL_UNSIGNED_BYTE";
    case GL_SHORT: return "GL_SHORT";
    case GL_UNSIGNED_SHORT: return "GL_UNSIGNED_SHORT";
    case GL_FLOAT: return "GL_FLOAT";
    default: return EnumName(type);
    }
}

} // namespace

void RecordingGL::glVertexAttribPointer(GLuint index, GLint size, GLenum type, GLboolean normalized, GLsizei stride,
                                        const void* pointer)
{
    // The pointer is written as an address because with a bound array buffer it is a byte offset,
    // and the offset is what tells one attribute of an interleaved vertex from the next.
    Record("glVertexAttribPointer(" + std::to_string(index) + ", " + std::to_string(size) + ", " +
           ComponentTypeName(type) + ", " + std::to_string(int(normalized)) + ", " + std::to_string(stride) + ", " +
           Arg(pointer) + ")");
}

void RecordingGL::glDrawArrays(GLenum mode, GLint first, GLsizei count)
{
    Record("glDrawArrays(" + DrawModeName(mode) + ", " + std::to_string(first) + ", " + std::to_string(count) + ")");
}

void RecordingGL::glDrawElements(GLenum mode, GLsizei count, GLenum type, const void* indices)
{
    // As with the vertex pointers, indices may be an offset into the bound element buffer, so it
    // is printed and never followed.
    Record("glDrawElements(" + DrawModeName(mode) + ", " + std::to_string(count) + ", " + ComponentTypeName(type) +
           ", " + Arg(indices) + ")");
}

GLint RecordingGL::glGetUniformLocation(GLuint program, const GLchar* name)
{
    // Uniforms have their own table in the script, so a name can be both an attribute and a
    // uniform with different locations. A name that is missing there, or null, answers -1.
    const auto it = name ? script.uniformLocations.find(name) : script.uniformLocations.end();
    const GLint answer = it == script.uniformLocations.end() ? -1 : it->second;
    Record("glGetUniformLocation(" + std::to_string(program) + ", " + Quoted(name) + ") -> " + std::to_string(answer));
    return answer;
}

// Writes a whole method from its name, its parenthesized parameter list and the values to record.
// The parentheses keep the commas of the list inside one macro argument. glUniform2f(3, 0.5f,
// 1.0f) comes out as "glUniform2f(3, 0.5, 1)".
#define QOR_RECORD_UNIFORM(Name, Params, ...)                                                      \
    void RecordingGL::Name Params { Record(#Name "(" + Args(__VA_ARGS__) + ")"); }

// The scalar forms record their values. The array and matrix forms record only the count and the
// address, so the numbers behind the pointer are neither read nor kept.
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

void RecordingGL::glEnable(GLenum cap)
{
    // The state calls from here to glClear leave nothing but their line. A later glGetIntegerv
    // does not see them, as it answers from the script.
    Record("glEnable(" + Named(kCaps, cap) + ")");
}

void RecordingGL::glDisable(GLenum cap)
{
    Record("glDisable(" + Named(kCaps, cap) + ")");
}

void RecordingGL::glCullFace(GLenum mode)
{
    Record("glCullFace(" + Named(kFaces, mode) + ")");
}

void RecordingGL::glFrontFace(GLenum mode)
{
    Record("glFrontFace(" + Named(kFaces, mode) + ")");
}

void RecordingGL::glPolygonOffset(GLfloat factor, GLfloat units)
{
    Record("glPolygonOffset(" + Floats8({factor, units}) + ")");
}

void RecordingGL::glScissor(GLint x, GLint y, GLsizei width, GLsizei height)
{
    Record("glScissor(" + Args(x, y, GLint(width), GLint(height)) + ")");
}

void RecordingGL::glDepthMask(GLboolean flag)
{
    // The flags are written as numbers, 1 for GL_TRUE and 0 for GL_FALSE.
    Record("glDepthMask(" + Arg(GLint(flag)) + ")");
}

void RecordingGL::glDepthFunc(GLenum func)
{
    Record("glDepthFunc(" + Named(kFuncs, func) + ")");
}

void RecordingGL::glStencilFunc(GLenum func, GLint ref, GLuint mask)
{
    // The mask is printed as a signed number: 0xFF is recorded as 255, and a mask with all 32 bits
    // set as -1. glStencilMask follows the same rule.
    Record("glStencilFunc(" + Named(kFuncs, func) + ", " + Args(ref, GLint(mask)) + ")");
}

void RecordingGL::glStencilMask(GLuint mask)
{
    Record("glStencilMask(" + Arg(GLint(mask)) + ")");
}

void RecordingGL::glStencilOp(GLenum fail, GLenum zfail, GLenum zpass)
{
    Record("glStencilOp(" + Named(kStencilOps, fail) + ", " + Named(kStencilOps, zfail) + ", " +
           Named(kStencilOps, zpass) + ")");
}

void RecordingGL::glColorMask(GLboolean red, GLboolean green, GLboolean blue, GLboolean alpha)
{
    Record("glColorMask(" + Args(GLint(red), GLint(green), GLint(blue), GLint(alpha)) + ")");
}

void RecordingGL::glBlendFuncSeparate(GLenum srcRGB, GLenum dstRGB, GLenum srcAlpha, GLenum dstAlpha)
{
    // The order is that of the GL call, color source and destination first and then the alpha
    // pair, so swapped pairs show in the recording.
    Record("glBlendFuncSeparate(" + Named(kFactors, srcRGB) + ", " + Named(kFactors, dstRGB) + ", " +
           Named(kFactors, srcAlpha) + ", " + Named(kFactors, dstAlpha) + ")");
}

void RecordingGL::glBlendEquationSeparate(GLenum modeRGB, GLenum modeAlpha)
{
    Record("glBlendEquationSeparate(" + Named(kEquations, modeRGB) + ", " + Named(kEquations, modeAlpha) + ")");
}

void RecordingGL::glBlendColor(GLfloat red, GLfloat green, GLfloat blue, GLfloat alpha)
{
    Record("glBlendColor(" + Floats8({red, green, blue, alpha}) + ")");
}

void RecordingGL::glLineWidth(GLfloat width)
{
    Record("glLineWidth(" + Float8(width) + ")");
}

void RecordingGL::glViewport(GLint x, GLint y, GLsizei width, GLsizei height)
{
    Record("glViewport(" + Args(x, y, GLint(width), GLint(height)) + ")");
}

void RecordingGL::glClearColor(GLfloat red, GLfloat green, GLfloat blue, GLfloat alpha)
{
    Record("glClearColor(" + Floats8({red, green, blue, alpha}) + ")");
}

void RecordingGL::glClearDepthf(GLfloat depth)
{
    Record("glClearDepthf(" + Float8(depth) + ")");
}

void RecordingGL::glClearStencil(GLint s)
{
    Record("glClearStencil(" + Arg(s) + ")");
}

void RecordingGL::glClear(GLbitfield mask)
{
    std::string bits;
    // Held apart from the other tables because these values are tested as bits, not for equality.
    const NamedEnum kBits[] = {{GL_COLOR_BUFFER_BIT, "GL_COLOR_BUFFER_BIT"},
                               {GL_DEPTH_BUFFER_BIT, "GL_DEPTH_BUFFER_BIT"},
                               {GL_STENCIL_BUFFER_BIT, "GL_STENCIL_BUFFER_BIT"}};
    // The names come in table order, whatever order the caller combined them in. Color with depth
    // gives "GL_COLOR_BUFFER_BIT|GL_DEPTH_BUFFER_BIT", and a mask of 0 gives "0".
    for (const NamedEnum& bit : kBits)
        if ((mask & bit.value) != 0)
            bits += (bits.empty() ? "" : "|") + std::string(bit.name);
    Record("glClear(" + (bits.empty() ? std::string("0") : bits) + ")");
}

void RecordingGL::glGetIntegerv(GLenum pname, GLint* params)
{
    // One value is written for any pname, and a pname without a scripted value answers 0.
    // GL_FRAMEBUFFER_BINDING too comes from the script and does not follow glBindFramebuffer.
    const auto it = script.integers.find(pname);
    const GLint answer = it == script.integers.end() ? 0 : it->second;
    if (params)
        *params = answer;
    Record("glGetIntegerv(" + EnumName(pname) + ") -> " + std::to_string(answer));
}

void RecordingGL::glGetFloatv(GLenum pname, GLfloat* params)
{
    // The line width range is a pair, so params needs room for two floats. For any other pname
    // params is left as it was, and the recorded line never shows the values.
    if (pname == GL_ALIASED_LINE_WIDTH_RANGE && params) {
        params[0] = script.lineWidthRange[0];
        params[1] = script.lineWidthRange[1];
    }
    Record("glGetFloatv(" + EnumName(pname) + ")");
}

const GLubyte* RecordingGL::glGetString(GLenum name)
{
    // The member owns the characters that are returned, so the pointer holds until the next
    // glGetString or the end of the recorder. Names other than GL_EXTENSIONS give an empty string,
    // not null.
    m_String = name == GL_EXTENSIONS ? script.extensions : std::string();
    Record("glGetString(" + EnumName(name) + ") -> " + Quoted(m_String.c_str()));
    return reinterpret_cast<const GLubyte*>(m_String.c_str());
}

void RecordingGL::glBindFramebuffer(GLenum target, GLuint framebuffer)
{
    Record("glBindFramebuffer(" + EnumName(target) + ", " + std::to_string(framebuffer) + ")");
}

void RecordingGL::glDeleteRenderbuffers(GLsizei n, const GLuint* renderbuffers)
{
    std::string names;
    for (GLsizei i = 0; i < n && renderbuffers; ++i)
        names += (names.empty() ? "" : ", ") + std::to_string(renderbuffers[i]);
    Record("glDeleteRenderbuffers(" + std::to_string(n) + ", [" + names + "])");
}

void RecordingGL::glActiveTexture(GLenum texture)
{
    // Units are consecutive values from GL_TEXTURE0, so the distance is the unit number:
    // GL_TEXTURE3 is recorded as GL_TEXTURE0+3. The subtraction is signed, so a value below the
    // base shows as a negative number.
    Record("glActiveTexture(GL_TEXTURE0+" + std::to_string(GLint(texture) - GLint(GL_TEXTURE0)) + ")");
}

namespace {

std::string Data(const void* pointer)
{
    // Only the presence of the data is recorded. Addresses differ from run to run and would make
    // the lines impossible to compare with fixed text.
    return pointer ? "data" : "null";
}

std::string NameList(GLsizei n, const GLuint* names)
{
    // Gives "[4, 5]" for two names, and "[]" for a count of 0 or a null array.
    std::string text;
    for (GLsizei i = 0; i < n && names; ++i)
        text += (text.empty() ? "" : ", ") + std::to_string(names[i]);
    return "[" + text + "]";
}

// The type column of the transfers: GL_UNSIGNED_BYTE and GL_FLOAT are not in EnumName, whose
// cases the shader queries share.
std::string TransferTypeName(GLenum type)
{
    switch (type) {
    case GL_UNSIGNED_BYTE: return "GL_UNSIGNED_BYTE";
    case GL_FLOAT: return "GL_FLOAT";
    default: return EnumName(type);
    }
}

} // namespace

// Common body of the glGen calls. If the counter stands at 5, two textures give "glGenTextures(2)
// -> 5, 6" and leave it at 7. With a null array no names are used up and nothing follows the
// arrow.
void RecordingGL::GenNames(const char* function, GLsizei n, GLuint* names)
{
    std::string answer;
    for (GLsizei i = 0; i < n && names; ++i) {
        names[i] = m_NextName++;
        answer += (answer.empty() ? "" : ", ") + std::to_string(names[i]);
    }
    Record(std::string(function) + "(" + std::to_string(n) + ") -> " + answer);
}

void RecordingGL::glGenTextures(GLsizei n, GLuint* textures)
{
    GenNames("glGenTextures", n, textures);
}

void RecordingGL::glBindTexture(GLenum target, GLuint texture)
{
    Record("glBindTexture(" + EnumName(target) + ", " + std::to_string(texture) + ")");
}

void RecordingGL::glTexParameteri(GLenum target, GLenum pname, GLint param)
{
    // The parameter is taken for an enumerant, which suits filters and wrap modes. A plain number
    // passed here is written in hex.
    Record("glTexParameteri(" + EnumName(target) + ", " + EnumName(pname) + ", " + EnumName(GLenum(param)) + ")");
}

namespace {
// Bytes GL moves for a transfer: every row but the last padded to the alignment.
size_t TransferBytes(GLsizei width, GLsizei height, GLenum format, GLenum type, GLint alignment)
{
    // Has to come before the arithmetic: a height of 0 would make height - 1 negative and the cast
    // to size_t would turn it into a huge count.
    if (width <= 0 || height <= 0)
        return 0;
    // Formats without a case, GL_RGBA among them, count as four channels.
    size_t channels = 4;
    switch (format) {
    case GL_ALPHA:
    case GL_LUMINANCE:
    case GL_RED: channels = 1; break;
    case GL_LUMINANCE_ALPHA:
    case GL_RG: channels = 2; break;
    case GL_RGB: channels = 3; break;
    default: break;
    }
    size_t pixelBytes = channels;
    // Float and half-float sizes grow with the channels. The packed types, such as
    // GL_UNSIGNED_SHORT_5_6_5, hold a whole pixel in two bytes, so there the channel count is
    // dropped.
    if (type == GL_FLOAT)
        pixelBytes = 4 * channels;
    else if (type == GL_HALF_FLOAT)
        pixelBytes = 2 * channels;
    else if (type != GL_UNSIGNED_BYTE)
        pixelBytes = 2;
    const size_t row = pixelBytes * size_t(width);
    // An alignment of 0 or less counts as 1, which keeps the division below from dividing by zero.
    const size_t align = alignment > 0 ? size_t(alignment) : 1;
    // Rounds the row up to a multiple of the alignment. For GL_RGB bytes, 5 wide and 3 high with
    // alignment 4, the row is 15 and the pitch 16, so the transfer takes 16 * 2 + 15 = 47 bytes.
    const size_t pitch = (row + align - 1) / align * align;
    return pitch * size_t(height - 1) + row;
}
} // namespace

void RecordingGL::glTexImage2D(GLenum target, GLint level, GLint internalformat, GLsizei width, GLsizei height,
                               GLint border, GLenum format, GLenum type, const void* pixels)
{
    // Kept for comparing addresses only. The memory stays the caller's and may be gone after the
    // call.
    lastPixels = pixels;
    if (pixels) {
        const auto* bytes = static_cast<const uint8_t*>(pixels);
        uploadedFirstBytes.push_back({bytes[0], bytes[1], bytes[2]});
        // The bytes are copied because the caller may free or reuse its buffer right after the
        // call. The size follows the unpack alignment in force at this moment, so glPixelStorei
        // has to come first. A null upload, which only reserves storage, leaves the previous copy
        // in place.
        lastUpload.assign(bytes, bytes + TransferBytes(width, height, format, type, m_UnpackAlignment));
    }
    Record("glTexImage2D(" + EnumName(target) + ", " + std::to_string(level) + ", " + EnumName(GLenum(internalformat)) +
           ", " + std::to_string(width) + ", " + std::to_string(height) + ", " + std::to_string(border) + ", " +
           EnumName(format) + ", " + TransferTypeName(type) + ", " + Data(pixels) + ")");
}

void RecordingGL::glTexSubImage2D(GLenum target, GLint level, GLint xoffset, GLint yoffset, GLsizei width,
                                  GLsizei height, GLenum format, GLenum type, const void* pixels)
{
    // Notes only the address. lastUpload and uploadedFirstBytes still describe the glTexImage2D
    // calls.
    lastPixels = pixels;
    Record("glTexSubImage2D(" + EnumName(target) + ", " + std::to_string(level) + ", " + std::to_string(xoffset) +
           ", " + std::to_string(yoffset) + ", " + std::to_string(width) + ", " + std::to_string(height) + ", " +
           EnumName(format) + ", " + TransferTypeName(type) + ", " + Data(pixels) + ")");
}

void RecordingGL::glCopyTexSubImage2D(GLenum target, GLint level, GLint xoffset, GLint yoffset, GLint x, GLint y,
                                      GLsizei width, GLsizei height)
{
    Record("glCopyTexSubImage2D(" + EnumName(target) + ", " + std::to_string(level) + ", " + std::to_string(xoffset) +
           ", " + std::to_string(yoffset) + ", " + std::to_string(x) + ", " + std::to_string(y) + ", " +
           std::to_string(width) + ", " + std::to_string(height) + ")");
}

void RecordingGL::glGenerateMipmap(GLenum target)
{
    Record("glGenerateMipmap(" + EnumName(target) + ")");
}

void RecordingGL::glDeleteTextures(GLsizei n, const GLuint* textures)
{
    Record("glDeleteTextures(" + std::to_string(n) + ", " + NameList(n, textures) + ")");
}

void RecordingGL::glPixelStorei(GLenum pname, GLint param)
{
    // These two values size later transfers: pack for glReadPixels, unpack for glTexImage2D. Other
    // pnames are recorded without effect.
    if (pname == GL_PACK_ALIGNMENT)
        m_PackAlignment = param;
    if (pname == GL_UNPACK_ALIGNMENT)
        m_UnpackAlignment = param;
    Record("glPixelStorei(" + EnumName(pname) + ", " + std::to_string(param) + ")");
}

void RecordingGL::glReadPixels(GLint x, GLint y, GLsizei width, GLsizei height, GLenum format, GLenum type,
                               void* pixels)
{
    // What GL writes: every row but the last padded to the pack alignment.
    const size_t bytes = TransferBytes(width, height, format, type, m_PackAlignment);
    // Fills exactly the computed count with readByte, row padding included, so bytes of the
    // caller's buffer beyond it keep their old content. For GL_RGBA bytes, 2 by 2 with alignment
    // 4, that is 8 + 8 = 16 bytes. The count is recorded even when pixels is null.
    if (pixels)
        std::memset(pixels, readByte, bytes);
    Record("glReadPixels(" + std::to_string(x) + ", " + std::to_string(y) + ", " + std::to_string(width) + ", " +
           std::to_string(height) + ", " + EnumName(format) + ", " + TransferTypeName(type) + ") -> " +
           std::to_string(bytes) + " bytes");
}

void RecordingGL::glGenBuffers(GLsizei n, GLuint* buffers)
{
    GenNames("glGenBuffers", n, buffers);
}

void RecordingGL::glBindBuffer(GLenum target, GLuint buffer)
{
    Record("glBindBuffer(" + EnumName(target) + ", " + std::to_string(buffer) + ")");
}

void RecordingGL::glBufferData(GLenum target, GLsizeiptr size, const void* data, GLenum usage)
{
    // The size and the presence of data are recorded, not the content; null data, which in GL
    // reserves storage without filling it, shows as null. Of the usages only GL_STATIC_DRAW has a
    // name in EnumName, so the others appear in hex.
    Record("glBufferData(" + EnumName(target) + ", " + std::to_string(size) + ", " + Data(data) + ", " +
           EnumName(usage) + ")");
}

void RecordingGL::glBufferSubData(GLenum target, GLintptr offset, GLsizeiptr size, const void* data)
{
    Record("glBufferSubData(" + EnumName(target) + ", " + std::to_string(offset) + ", " + std::to_string(size) + ", " +
           Data(data) + ")");
}

void RecordingGL::glDeleteBuffers(GLsizei n, const GLuint* buffers)
{
    Record("glDeleteBuffers(" + std::to_string(n) + ", " + NameList(n, buffers) + ")");
}

void RecordingGL::glGenFramebuffers(GLsizei n, GLuint* framebuffers)
{
    GenNames("glGenFramebuffers", n, framebuffers);
}

void RecordingGL::glFramebufferTexture2D(GLenum target, GLenum attachment, GLenum textarget, GLuint texture,
                                         GLint level)
{
    // The texture target is recorded beside the name because it tells which face of a cube map is
    // attached. A texture of 0 is how GL detaches, and it appears as 0.
    Record("glFramebufferTexture2D(" + EnumName(target) + ", " + EnumName(attachment) + ", " + EnumName(textarget) +
           ", " + std::to_string(texture) + ", " + std::to_string(level) + ")");
}

void RecordingGL::glFramebufferRenderbuffer(GLenum target, GLenum attachment, GLenum renderbuffertarget,
                                            GLuint renderbuffer)
{
    Record("glFramebufferRenderbuffer(" + EnumName(target) + ", " + EnumName(attachment) + ", " +
           EnumName(renderbuffertarget) + ", " + std::to_string(renderbuffer) + ")");
}

void RecordingGL::glDeleteFramebuffers(GLsizei n, const GLuint* framebuffers)
{
    // Deleted names are not handed out again, since the counter only grows. A deleted name that
    // turns up later in the recording is therefore a use after deletion and not a new object.
    Record("glDeleteFramebuffers(" + std::to_string(n) + ", " + NameList(n, framebuffers) + ")");
}

void RecordingGL::glGenRenderbuffers(GLsizei n, GLuint* renderbuffers)
{
    GenNames("glGenRenderbuffers", n, renderbuffers);
}

void RecordingGL::glBindRenderbuffer(GLenum target, GLuint renderbuffer)
{
    Record("glBindRenderbuffer(" + EnumName(target) + ", " + std::to_string(renderbuffer) + ")");
}

void RecordingGL::glRenderbufferStorage(GLenum target, GLenum internalformat, GLsizei width, GLsizei height)
{
    // GL_DEPTH_COMPONENT16 and GL_STENCIL_INDEX8 are the storage formats EnumName lists by name
    // for this call; a format it does not list is written in hex.
    Record("glRenderbufferStorage(" + EnumName(target) + ", " + EnumName(internalformat) + ", " +
           std::to_string(width) + ", " + std::to_string(height) + ")");
}

} // namespace qortest
