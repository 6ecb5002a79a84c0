#pragma once
// One linked GLSL program as the renderer sees it: its registry name, its GL handle, its vertex
// attributes with their locations, and the listeners that upload its uniforms. The shader
// manager creates, owns and deletes programs; callers hold plain pointers while they are
// registered.
#include <Platform/STL/stl_set.h>
#include <Platform/Types.h>
#include <Renderer/IShader.h>

namespace renderer {

class IShaderListener;

class IShaderProgram {
public:
    using TListeners = pz::set<IShaderListener*>;

    virtual ~IShaderProgram() = default;
    virtual const char* GetName() const = 0;
    // The GL program; 0xFFFFFFFF until the manager sets it.
    virtual uint32 GetHandle() const = 0;
    // In ascending listener address; the set owns none of them.
    virtual const TListeners& GetListeners() const = 0;
    // Inserts the listener unless present; the listener is not called now.
    virtual void AddListener(IShaderListener* listener) = 0;
    // Removes the listener if present; true when no listener is left.
    virtual bool RemoveListener(IShaderListener* listener) = 0;
    // Slot index below the count, else the attribute named "invalid" at location -1; never null.
    virtual const TShaderAttribute* GetAttribute(uint8 index) const = 0;
    virtual uint8 GetAttributeCount() const = 0;
    // The first of the eight slots holding exactly that name; -1 when none does and for a null
    // name. Unused slots have empty names, so "" finds the first of them: an index at or above
    // the count (GetAttribute answers "invalid" there), -1 only when all eight are in use.
    virtual int32 GetAttributeIndex(const char* name) const = 0;

    // A new program object with that name and listener (may be null); null when it or its name
    // cannot be allocated. Neither function touches the GL program.
    static IShaderProgram* Produce(const char* name, IShaderListener* listener);
    // Deletes the object; null is ignored.
    static void Release(IShaderProgram* program);
};

} // namespace renderer
