// The shader manager: compiling, linking, the program registry, activation, attribute arrays
// and the uniform uploads.
#include <Renderer/ShaderManager.h>

#include <Renderer/GLFunctions.h>
#include <Renderer/IShaderListener.h>
#include <Renderer/Renderer.h>
#include <Renderer/RendererTypes.h>
#include <Renderer/ShaderProgram.h>

#include <cstring>

namespace renderer {

namespace {

const char kNoErrorMessage[] = "No error message available!";
const char kNoMemoryForAttributes[] = "Out of memory for the attribute names";

// A location GL gave an attribute it dropped from the linked program is -1; one beyond the bit
// set cannot be tracked. Neither may reach GL as an array index.
bool UsableLocation(int32 location)
{
    // The bit sets are 32 bits wide, and shifting 1u by 32 or more is undefined.
    return location >= 0 && location < 32;
}

} // namespace

CShaderManager::CShaderManager(CRenderer* renderer) : m_pRenderer(renderer) {}

// Releases the program objects without a GL call of its own. GL programs that should go as well
// have to be deleted beforehand through UnloadAllPrograms(true), while the context is still
// current.
CShaderManager::~CShaderManager()
{
    for (IShaderProgram* program : m_Programs)
        IShaderProgram::Release(program);
    m_Programs.clear();
}

bool CShaderManager::OnRenderThread() const
{
    // Without a renderer there is no thread to compare with, so every thread counts as the render
    // thread.
    return !m_pRenderer || m_pRenderer->IsRenderThread();
}

// Compiles both shaders, links them and enters the result in the registry, undoing the earlier
// steps when a later one fails. The registry keeps the returned pointer and releases it on
// unloading, so it must not be used after that.
IShaderProgram* CShaderManager::CreateProgram(const TShaderProgramDesc& desc)
{
    if (desc.name.IsEmpty())
        return nullptr;
    // Programs are known by name alone: a second description of that name only adds its listener.
    for (IShaderProgram* program : m_Programs) {
        // This lookup comes before the shader check, so a description without shaders can still
        // fetch a program that exists.
        if (std::strcmp(program->GetName(), desc.name.GetPtr()) == 0) {
            if (desc.listener)
                program->AddListener(desc.listener);
            return program;
        }
    }
    if (!desc.vertexShader || !desc.fragmentShader)
        return nullptr;

    const uint32 vertexShader = LoadShader(*desc.vertexShader);
    if (vertexShader == kNoGLObject)
        return nullptr;
    const uint32 fragmentShader = LoadShader(*desc.fragmentShader);
    if (fragmentShader == kNoGLObject) {
        // The vertex shader is already compiled and would stay behind in GL if it were not deleted
        // here.
        UnloadShader(vertexShader);
        return nullptr;
    }
    // The linked program keeps what it needs of the shaders, so they go whatever the outcome.
    const uint32 handle = LoadProgram(vertexShader, fragmentShader);
    UnloadShader(vertexShader);
    UnloadShader(fragmentShader);
    if (handle == kNoGLObject)
        return nullptr;

    // Every program of the registry is a CShaderProgram: the manager alone makes them.
    CShaderProgram* program = static_cast<CShaderProgram*>(IShaderProgram::Produce(desc.name.GetPtr(), desc.listener));
    if (program) {
        program->SetHandle(handle);
        if (program->Load(desc.vertexShader, desc.fragmentShader)) {
            // The size shows whether the registry really took the pointer. If it did not, the
            // object is released and the GL program deleted below, just as after a failed Load.
            const size_t before = m_Programs.size();
            m_Programs.push_back(program);
            if (m_Programs.size() != before)
                return program;
        } else {
            SetLastError(kNoMemoryForAttributes);
        }
        IShaderProgram::Release(program);
    }
    // A linked program that no registry entry holds would never be deleted.
    GL().glDeleteProgram(handle);
    return nullptr;
}

IShaderProgram* CShaderManager::CreateProgram(IShaderListener* listener, TDefaultVertexShader vs,
                                              TDefaultFragmentShader fs)
{
    // The enum values index the two tables below, so this check keeps them inside. The entries
    // must stay in the order of the enums.
    if (vs > EDefVS_PTCN || fs > EDefFS_TaC)
        return nullptr;
    const IVertexShader* const vertexShaders[8] = {&m_VS_P,   &m_VS_PT,  &m_VS_PC,  &m_VS_PN,
                                                   &m_VS_PTC, &m_VS_PTN, &m_VS_PCN, &m_VS_PTCN};
    const IFragmentShader* const fragmentShaders[8] = {&m_FS_EnvColor, &m_FS_C,   &m_FS_T_EnvColor,
                                                       &m_FS_T_EnvColorA, &m_FS_TC, &m_FS_TCA,
                                                       &m_FS_Ta_EnvColor, &m_FS_TaC};
    TShaderProgramDesc desc;
    // The name is the vertex part followed by the fragment part. Asking for the same pair again
    // therefore finds the existing program and compiles nothing.
    desc.name.SetString(GetDefaultVertexShaderName(vs));
    desc.name += GetDefaultFragmentShaderName(fs);
    desc.listener = listener;
    desc.vertexShader = vertexShaders[vs];
    desc.fragmentShader = fragmentShaders[fs];
    IShaderManager& self = *this;
    return self.CreateProgram(desc);
}

void CShaderManager::UnloadShader(uint32 shader)
{
    GL().glDeleteShader(shader);
}

// Type 0 is a vertex shader and type 1 a fragment shader; others are refused before GL is called.
// The null length passed to glShaderSource makes GL read the source up to its terminating zero.
uint32 CShaderManager::LoadShader(const IShader& shader)
{
    const int32 type = shader.GetType();
    if (type != 0 && type != 1)
        return kNoGLObject;
    IGLFunctions& gl = GL();
    const GLuint handle = gl.glCreateShader(type == 0 ? GL_VERTEX_SHADER : GL_FRAGMENT_SHADER);
    const char* source = shader.GetSource();
    gl.glShaderSource(handle, 1, &source, nullptr);
    gl.glCompileShader(handle);
    GLint compiled = 0;
    gl.glGetShaderiv(handle, GL_COMPILE_STATUS, &compiled);
    if (compiled)
        return handle;
    // The log belongs to the shader object, so it has to be read before the object is deleted.
    // LoadProgram keeps the same order.
    ReadInfoLog(handle, false);
    gl.glDeleteShader(handle);
    return kNoGLObject;
}

uint32 CShaderManager::LoadProgram(uint32 vertexShader, uint32 fragmentShader)
{
    IGLFunctions& gl = GL();
    const GLuint handle = gl.glCreateProgram();
    gl.glAttachShader(handle, vertexShader);
    gl.glAttachShader(handle, fragmentShader);
    gl.glLinkProgram(handle);
    GLint linked = 0;
    gl.glGetProgramiv(handle, GL_LINK_STATUS, &linked);
    if (linked)
        return handle;
    ReadInfoLog(handle, true);
    gl.glDeleteProgram(handle);
    return kNoGLObject;
}

// Replaces the last error with GL's log for a shader or a program; the flag chooses the matching
// query, since GL has separate calls for the two. If there is no text or no memory for it, a fixed
// message takes its place.
void CShaderManager::ReadInfoLog(uint32 object, bool isProgram)
{
    IGLFunctions& gl = GL();
    GLint reported = 0;
    if (isProgram)
        gl.glGetProgramiv(object, GL_INFO_LOG_LENGTH, &reported);
    else
        gl.glGetShaderiv(object, GL_INFO_LOG_LENGTH, &reported);
    m_nLastErrorLength = 0;
    // The reported length counts the terminator, so below 2 there is no text. GL writes into the
    // string's own storage, which must first hold that many characters.
    if (reported >= 2 && m_LastError.SetLength(uint32(reported))) {
        GLsizei written = 0;
        if (isProgram)
            gl.glGetProgramInfoLog(object, reported, &written, m_LastError.GetPtr());
        else
            gl.glGetShaderInfoLog(object, reported, &written, m_LastError.GetPtr());
        // Keeps the terminator inside the storage whatever count came back: with 20 characters
        // reported, written ends between 0 and 19.
        if (written < 0 || written >= reported)
            written = written < 0 ? 0 : reported - 1;
        m_LastError.GetPtr()[written] = 0;
        m_nLastErrorLength = int32(written);
        return;
    }
    SetLastError(kNoErrorMessage);
}

void CShaderManager::SetLastError(const char* text)
{
    // Refused its memory, the text would be an earlier error's: none is better.
    m_nLastErrorLength = m_LastError.SetString(text) ? int32(m_LastError.GetLength()) : 0;
}

// Copies at most maxChars characters and then adds a zero, so the buffer needs room for maxChars +
// 1. With maxChars 10, the text "No error message available!" comes out as "No error m" and fills
// 11 bytes. A negative maxChars gives an empty text.
char* CShaderManager::GetLastError(char* buffer, int32 maxChars) const
{
    if (!buffer)
        return buffer;
    int32 n = maxChars < m_nLastErrorLength ? maxChars : m_nLastErrorLength;
    if (n < 0)
        n = 0;
    std::memcpy(buffer, m_LastError.GetPtr(), size_t(n));
    buffer[n] = 0;
    return buffer;
}

CShaderProgram* CShaderManager::FindProgram(uint32 handle) const
{
    for (IShaderProgram* program : m_Programs) {
        if (program->GetHandle() == handle)
            return static_cast<CShaderProgram*>(program); // made by CreateProgram
    }
    return nullptr;
}

// Calls from another thread and unknown handles are ignored and leave the active program as it
// was. Passing kNoGLObject therefore does not deactivate anything, because no registered program
// carries that handle.
void CShaderManager::SetActiveProgramId(uint32 handle)
{
    if (!OnRenderThread())
        return;
    // Choosing the active program again must not set m_bProgramChanged, or its listeners would be
    // told of a change that did not happen.
    if (m_pActiveProgram && m_pActiveProgram->GetHandle() == handle)
        return;
    CShaderProgram* program = FindProgram(handle);
    if (!program)
        return;
    m_pActiveProgram = program;
    m_bProgramChanged = true;
    // The program is put into use before Prepare runs, since GL sends uniform uploads to the
    // program in use.
    GL().glUseProgram(handle);
    program->Prepare();
}

uint32 CShaderManager::GetActiveProgramId() const
{
    return m_pActiveProgram ? m_pActiveProgram->GetHandle() : kNoGLObject;
}

// Call this before each draw. It sets up the vertex arrays and lets the active program's listeners
// upload their uniforms; the result tells whether an upload was made.
bool CShaderManager::NotifyDraw(uint32 attributeMask)
{
    // Cleared before the listeners run, because their upload calls are what sets it.
    m_bUniformUploaded = false;
    if (!m_pActiveProgram)
        return false;
    SetupVertexAttributes(m_pActiveProgram, attributeMask);
    // In ascending listener address; made by CreateProgram, so a CShaderProgram.
    static_cast<CShaderProgram*>(m_pActiveProgram)->ForEachListener([this](IShaderListener* listener) {
        listener->UploadUniforms(this, m_bProgramChanged);
    });
    // Cleared after the loop, so that all listeners of this draw see the same value; the next draw
    // with this program reports no change.
    m_bProgramChanged = false;
    return m_bUniformUploaded;
}

// Bits of attributeMask stand for positions in the program's attribute list, not for GL locations;
// 0 selects all attributes. With locations 0, 3, 1 and mask 5, the first and third attributes are
// chosen and wanted becomes binary 11.
void CShaderManager::SetupVertexAttributes(IShaderProgram* program, uint32 attributeMask)
{
    if (!program)
        return;
    uint32 wanted = 0;
    const uint8 count = program->GetAttributeCount();
    for (uint8 i = 0; i < count; ++i) {
        if (attributeMask != 0 && (attributeMask & (1u << i)) == 0)
            continue;
        const int32 location = program->GetAttribute(i)->location;
        if (!UsableLocation(location))
            continue;
        // The highest location is only ever raised here, so the loops that switch arrays also
        // reach those enabled by earlier programs.
        if (location > m_nHighestLocation)
            m_nHighestLocation = uint8(location);
        wanted |= 1u << location;
    }
    IGLFunctions& gl = GL();
    for (int32 n = m_nHighestLocation; n >= 0; --n) {
        const uint32 bit = 1u << n;
        // GL is called only for arrays whose state changes. Going from binary 1001 to 0011
        // disables 3, enables 1 and leaves 0 alone.
        if ((wanted & bit) == (m_nEnabledAttributes & bit))
            continue;
        if (wanted & bit)
            gl.glEnableVertexAttribArray(GLuint(n));
        else
            gl.glDisableVertexAttribArray(GLuint(n));
    }
    m_nEnabledAttributes = wanted;
}

void CShaderManager::DisableVertexAttributes()
{
    IGLFunctions& gl = GL();
    for (int32 n = m_nHighestLocation; n >= 0; --n) {
        if (m_nEnabledAttributes & (1u << n))
            gl.glDisableVertexAttribArray(GLuint(n));
    }
    // Must match what GL now has, or the next SetupVertexAttributes would skip arrays that it
    // needs to enable.
    m_nEnabledAttributes = 0;
}

void CShaderManager::UnloadProgram(uint32 handle, bool keepGLProgram)
{
    // GL is touched only on the render thread. On another thread the object still leaves the
    // registry, but the GL program is not deleted.
    const bool deleteGLProgram = !keepGLProgram && OnRenderThread();
    for (auto it = m_Programs.begin(); it != m_Programs.end(); ++it) {
        IShaderProgram* program = *it;
        if (program->GetHandle() != handle)
            continue;
        if (deleteGLProgram)
            GL().glDeleteProgram(handle);
        // Done before the release, so that the active pointer is not left on an object that is
        // gone.
        if (m_pActiveProgram && m_pActiveProgram->GetHandle() == handle) {
            IShaderManager& self = *this;
            self.ResetActiveProgram();
        }
        // Erasing invalidates the iterator, so the loop must end here instead of moving on.
        m_Programs.erase(it);
        IShaderProgram::Release(program);
        return;
    }
}

// The flag has the opposite sense of the one in UnloadProgram: true deletes the GL programs here,
// while true keeps the GL program there. No thread check is made, so with true the caller must be
// on the thread that has the context.
void CShaderManager::UnloadAllPrograms(bool deleteGLPrograms)
{
    if (m_Programs.empty())
        return;
    for (IShaderProgram* program : m_Programs) {
        if (deleteGLPrograms)
            GL().glDeleteProgram(program->GetHandle());
        IShaderProgram::Release(program);
    }
    m_Programs.clear();
    m_pActiveProgram = nullptr;
    // Forgetting programs may happen on any thread and with no context current (a context reset
    // that only forgets): GL is waited for only where it was given work.
    if (deleteGLPrograms)
        GL().glFinish();
}

// GL answers -1 for a name that is not an active uniform of the linked program, and later uploads
// to location -1 are silently ignored.
int32 IShaderManager::GetUniformLocation(uint32 program, const char* name)
{
    return GL().glGetUniformLocation(program, name);
}

// Each upload marks the draw as having uploaded and hands its arguments to GL as they are.
#define QOR_UPLOAD(Op, Call, Params, ...)                                                          \
    void CShaderManager::Op Params                                                                 \
    {                                                                                              \
        Uploaded();                                                                                \
        GL().Call(__VA_ARGS__);                                                                    \
    }

// Here l is the uniform's location and n counts array elements, not single numbers:
// UploadUniform3fv with n = 2 reads six floats, and UploadUniformMatrix4fv with n = 1 reads
// sixteen. GL applies them to the program in use, so the intended program must be active first.
// The t argument asks GL to transpose the matrices.
QOR_UPLOAD(UploadUniform1f, glUniform1f, (int32 l, float x), l, x)
QOR_UPLOAD(UploadUniform1fv, glUniform1fv, (int32 l, int32 n, const float* v), l, n, v)
QOR_UPLOAD(UploadUniform1i, glUniform1i, (int32 l, int32 x), l, x)
QOR_UPLOAD(UploadUniform1iv, glUniform1iv, (int32 l, int32 n, const int32* v), l, n, v)
QOR_UPLOAD(UploadUniform2f, glUniform2f, (int32 l, float x, float y), l, x, y)
QOR_UPLOAD(UploadUniform2fv, glUniform2fv, (int32 l, int32 n, const float* v), l, n, v)
QOR_UPLOAD(UploadUniform2i, glUniform2i, (int32 l, int32 x, int32 y), l, x, y)
QOR_UPLOAD(UploadUniform2iv, glUniform2iv, (int32 l, int32 n, const int32* v), l, n, v)
QOR_UPLOAD(UploadUniform3f, glUniform3f, (int32 l, float x, float y, float z), l, x, y, z)
QOR_UPLOAD(UploadUniform3fv, glUniform3fv, (int32 l, int32 n, const float* v), l, n, v)
QOR_UPLOAD(UploadUniform3i, glUniform3i, (int32 l, int32 x, int32 y, int32 z), l, x, y, z)
QOR_UPLOAD(UploadUniform3iv, glUniform3iv, (int32 l, int32 n, const int32* v), l, n, v)
QOR_UPLOAD(UploadUniform4f, glUniform4f, (int32 l, float x, float y, float z, float w), l, x, y, z, w)
QOR_UPLOAD(UploadUniform4fv, glUniform4fv, (int32 l, int32 n, const float* v), l, n, v)
QOR_UPLOAD(UploadUniform4i, glUniform4i, (int32 l, int32 x, int32 y, int32 z, int32 w), l, x, y, z, w)
QOR_UPLOAD(UploadUniform4iv, glUniform4iv, (int32 l, int32 n, const int32* v), l, n, v)
QOR_UPLOAD(UploadUniformMatrix2fv, glUniformMatrix2fv, (int32 l, int32 n, uint8 t, const float* v), l, n, t, v)
QOR_UPLOAD(UploadUniformMatrix3fv, glUniformMatrix3fv, (int32 l, int32 n, uint8 t, const float* v), l, n, t, v)
QOR_UPLOAD(UploadUniformMatrix4fv, glUniformMatrix4fv, (int32 l, int32 n, uint8 t, const float* v), l, n, t, v)

#undef QOR_UPLOAD

} // namespace renderer
