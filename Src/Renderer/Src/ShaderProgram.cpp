// The program object: attribute slots, locations and listeners of one linked GL program.
#include <Renderer/ShaderProgram.h>

#include <Renderer/GLFunctions.h>
#include <Renderer/IShaderListener.h>
#include <Renderer/IVertexShader.h>

#include <cstring>

namespace renderer {

IShaderProgram* IShaderProgram::Produce(const char* name, IShaderListener* listener)
{
    CShaderProgram* program = new CShaderProgram(name, listener);
    // A name the copy could not hold would leave a program that no lookup by name finds again.
    if (program && name && std::strcmp(program->GetName(), name) != 0) {
        delete program;
        return nullptr;
    }
    return program;
}

void IShaderProgram::Release(IShaderProgram* program)
{
    delete program;
}

CShaderProgram::CShaderProgram(const char* name, IShaderListener* listener) : m_Name(name)
{
    m_Invalid.name.SetString("invalid");
    m_Invalid.location = -1;
    AddListener(listener);
}

CShaderProgram::~CShaderProgram() = default;

void CShaderProgram::AddListener(IShaderListener* listener)
{
    // A listener the set cannot take for lack of memory is simply absent.
    if (listener)
        m_Listeners.insert(listener);
}

bool CShaderProgram::RemoveListener(IShaderListener* listener)
{
    m_Listeners.erase(listener);
    return m_Listeners.empty();
}

const TShaderAttribute* CShaderProgram::GetAttribute(uint8 index) const
{
    return index < m_AttributeCount ? &m_Attributes[index] : &m_Invalid;
}

int32 CShaderProgram::GetAttributeIndex(const char* name) const
{
    if (!name)
        return -1;
    for (uint8 i = 0; i < kMaxAttributes; ++i) {
        if (std::strcmp(m_Attributes[i].name.GetPtr(), name) == 0)
            return i;
    }
    return -1;
}

void CShaderProgram::ClearAttributes()
{
    // Slots at or above the count keep empty names: GetAttributeIndex looks at all eight.
    for (TShaderAttribute& slot : m_Attributes)
        slot = TShaderAttribute{};
    m_AttributeCount = 0;
}

bool CShaderProgram::Load(const IVertexShader* vertexShader, const IFragmentShader* fragmentShader)
{
    (void)fragmentShader;
    ClearAttributes();

    const uint8 declared = vertexShader ? vertexShader->GetAttributeCount() : 0;
    if (declared > 0) {
        const uint8 count = declared < kMaxAttributes ? declared : kMaxAttributes;
        for (uint8 i = 0; i < count; ++i) {
            if (const TShaderAttribute* declaration = vertexShader->GetAttribute(i)) {
                m_Attributes[i] = *declaration;
                if (m_Attributes[i].name.GetLength() != declaration->name.GetLength()) {
                    ClearAttributes();
                    return false;
                }
            }
        }
        m_AttributeCount = count;
        return true;
    }

    IGLFunctions& gl = GL();
    GLint active = 0;
    gl.glGetProgramiv(m_Handle, GL_ACTIVE_ATTRIBUTES, &active);
    if (active <= 0)
        return true;
    const uint8 count = active < kMaxAttributes ? uint8(active) : kMaxAttributes;
    for (uint8 i = 0; i < count; ++i) {
        char name[kAttributeNameBuffer] = {};
        GLsizei length = 0;
        GLint size = 0;
        GLenum type = 0;
        gl.glGetActiveAttrib(m_Handle, i, kAttributeNameBuffer, &length, &size, &type, name);
        // GL never writes more than the buffer less its terminator; a broken answer is held to it.
        if (length < 0)
            length = 0;
        if (length > kAttributeNameBuffer - 1)
            length = kAttributeNameBuffer - 1;
        if (!m_Attributes[i].name.SetString(name, uint32(length))) {
            ClearAttributes();
            return false;
        }
        m_Attributes[i].kind = EAttr_Other;
    }
    m_AttributeCount = count;
    return true;
}

void CShaderProgram::ReadLocations()
{
    IGLFunctions& gl = GL();
    for (uint8 i = 0; i < m_AttributeCount; ++i)
        m_Attributes[i].location = gl.glGetAttribLocation(m_Handle, m_Attributes[i].name.GetPtr());
}

void CShaderProgram::Prepare()
{
    if (m_NeedsPrepare)
        ReadLocations();
    ForEachListener([this](IShaderListener* listener) {
        if (m_NeedsPrepare || listener->UpdateUniformLocationsOnProgramUse())
            listener->UpdateUniformLocations(m_Handle);
    });
    m_NeedsPrepare = false;
}

void CShaderProgram::SetupVertexAttributes()
{
    ReadLocations();
}

} // namespace renderer
