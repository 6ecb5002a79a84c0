// The module registry, the mesh description's slot bookkeeping, and the parts of the renderer's
// interface that are the same for every implementation.
#include <Renderer/IFontRenderer.h>
#include <Renderer/IRenderer.h>
#include <Renderer/Renderer.h>

namespace renderer {

namespace {

// The last triple given to RegisterCurrentModule: plain values, written on the render thread
// only (under the engine's global lock).
IRenderer* _regModule = nullptr;
IFontRenderer* _regFontModule = nullptr;
uint64 _regId = 0;

void ClearRegistry()
{
    _regModule = nullptr;
    _regFontModule = nullptr;
    _regId = 0;
}

} // namespace

void IRenderer::RegisterCurrentModule(IRenderer* renderer, IFontRenderer* fontRenderer, uint64 id)
{
    _regModule = renderer;
    _regFontModule = fontRenderer;
    _regId = id;
}

pz::pair<IRenderer*, IFontRenderer*> IRenderer::GetCurrentRegisteredModule(uint64 id)
{
    if (id != _regId)
        return pz::pair<IRenderer*, IFontRenderer*>(nullptr, nullptr);
    return pz::pair<IRenderer*, IFontRenderer*>(_regModule, _regFontModule);
}

// A canvas that registered itself and then went would otherwise leave callers that look its id
// up with a dangling pointer.
IRenderer::~IRenderer()
{
    if (_regModule == this)
        ClearRegistry();
}

IFontRenderer::~IFontRenderer()
{
    if (_regFontModule == this)
        ClearRegistry();
}

void IRenderer::TMeshDesc::Reset()
{
    primitive = EPrim_Points;
    vertexCount = 0;
    indexCount = 0;
    indexBuffer = 0xFFFFFFFF;
    indices = nullptr;
    attributeCount = 0;
    // An empty brace list zeroes every field but the buffer, which becomes 0xFFFFFFFF.
    for (TAttributeDesc& slot : attributes)
        slot = TAttributeDesc{};
}

void IRenderer::TMeshDesc::ResetAttribute(uint8 slot)
{
    if (slot >= kSlots)
        return;
    attributes[slot] = TAttributeDesc{};
    attributeCount = 0;
    for (uint8 i = kSlots; i > 0; --i) {
        if (attributes[i - 1].kind != 0) {
            attributeCount = i;
            break;
        }
    }
}

bool IRenderer::TMeshDesc::BufferObjectsUsed() const
{
    if (indexBuffer != 0xFFFFFFFF)
        return true;
    for (uint8 i = 0; i < attributeCount && i < kSlots; ++i) {
        if (attributes[i].buffer != 0xFFFFFFFF)
            return true;
    }
    return false;
}

uint32 IRenderer::TMeshDesc::GetVertexAttributes() const
{
    uint32 kinds = 0;
    for (uint8 i = 0; i < attributeCount && i < kSlots; ++i)
        kinds |= attributes[i].kind;
    return kinds;
}

// The built-in vertex shaders take at most one attribute of each of the four known kinds.
bool IRenderer::TMeshDesc::CustomAttributesUsed() const
{
    if (attributeCount > 4)
        return true;
    uint32 seen = 0;
    for (uint8 i = 0; i < attributeCount; ++i) {
        const uint32 kind = attributes[i].kind;
        if ((kind & EAttr_Other) != 0 || (seen & kind) != 0)
            return true;
        seen |= kind;
    }
    return false;
}

} // namespace renderer
