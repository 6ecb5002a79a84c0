#pragma once
// The listener of a shader program: it looks its uniforms up when the program is prepared and
// uploads their values right before each draw with the program active.
#include <Platform/Types.h>

namespace renderer {

class IShaderManager;

class IShaderListener {
public:
    virtual ~IShaderListener() = default;
    // True when UpdateUniformLocations is wanted at every activation of the program, not only
    // at the first.
    virtual bool UpdateUniformLocationsOnProgramUse() const { return false; }
    // The program with that GL handle has just been prepared.
    virtual void UpdateUniformLocations(uint32 program) = 0;
    // programChanged: the first draw since the program became active.
    virtual void UploadUniforms(IShaderManager* manager, bool programChanged) = 0;
};

} // namespace renderer
