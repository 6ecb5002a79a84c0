#pragma once
// renderer::CShaderProgram: the program object of the shader manager. It keeps up to eight
// vertex attributes, taken from the vertex shader's declarations or, for a shader that declares
// none, from GL's active attributes, and reads their locations at its first activation.
#include <Platform/Alloc/MemMgr.h>
#include <Platform/Strings/String.h>
#include <Platform/Types.h>
#include <Renderer/IShaderProgram.h>

namespace renderer {

class IFragmentShader;
class IVertexShader;

class CShaderProgram : public IShaderProgram, public pzAlloc {
public:
    // Bit i of an attribute mask and attribute i of a draw mean slot i.
    static constexpr uint8 kMaxAttributes = 8;
    // GL writes active attribute names into a buffer of this many bytes, terminator included.
    static constexpr int32 kAttributeNameBuffer = 127;

    CShaderProgram(const char* name, IShaderListener* listener);
    ~CShaderProgram() override;

    const char* GetName() const override { return m_Name.GetPtr(); }
    uint32 GetHandle() const override { return m_Handle; }
    const TListeners& GetListeners() const override { return m_Listeners; }
    void AddListener(IShaderListener* listener) override;
    bool RemoveListener(IShaderListener* listener) override;
    const TShaderAttribute* GetAttribute(uint8 index) const override;
    uint8 GetAttributeCount() const override { return m_AttributeCount; }
    int32 GetAttributeIndex(const char* name) const override;

    // Set by the manager right after linking.
    void SetHandle(uint32 handle) { m_Handle = handle; }
    // Fills the attribute slots from the vertex shader's declarations, or from GL when it
    // declares none (a generic shader); reads no location. The fragment shader is not consulted.
    // False, with no attribute, when a name could not be copied: a slot without its name would
    // get no location and its array would never be enabled.
    bool Load(const IVertexShader* vertexShader, const IFragmentShader* fragmentShader);
    // At the first activation: reads every attribute location and lets every listener fetch its
    // uniform locations; later: reaches only the listeners that ask for it at every activation.
    void Prepare();
    // Reads every attribute location again, leaving the listeners and the first-activation flag.
    void SetupVertexAttributes();
    // Calls call(listener) for each listener in the set's order. A listener may leave, or let
    // others join, from inside its call: the set is walked through copies, and one that has left
    // by its turn is skipped.
    template <class F> void ForEachListener(F&& call) const;

private:
    CShaderProgram(const CShaderProgram&) = delete;
    CShaderProgram& operator=(const CShaderProgram&) = delete;

    void ReadLocations();
    void ClearAttributes();

    // Listeners copied per round onto the stack; programs rarely hold more, so a draw allocates
    // nothing. Beyond it the walk goes on after the last one copied.
    static constexpr size_t kListenerBatch = 16;

    pz::StringA m_Name;
    uint32 m_Handle = 0xFFFFFFFF;
    TListeners m_Listeners;
    TShaderAttribute m_Attributes[kMaxAttributes];
    uint8 m_AttributeCount = 0;
    TShaderAttribute m_Invalid;
    bool m_NeedsPrepare = true;
};

template <class F> void CShaderProgram::ForEachListener(F&& call) const
{
    IShaderListener* batch[kListenerBatch];
    auto next = m_Listeners.begin();
    for (;;) {
        size_t count = 0;
        for (; next != m_Listeners.end() && count < kListenerBatch; ++next)
            batch[count++] = *next;
        for (size_t i = 0; i < count; ++i) {
            if (m_Listeners.find(batch[i]) != m_Listeners.end())
                call(batch[i]);
        }
        // The calls may have taken next's node away: the walk resumes by key.
        if (count < kListenerBatch)
            return;
        next = m_Listeners.upper_bound(batch[count - 1]);
    }
}

} // namespace renderer
