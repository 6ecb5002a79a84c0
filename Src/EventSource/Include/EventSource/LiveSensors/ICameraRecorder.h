#pragma once
// The optional camera recorder that writes the video part of a recording. The engine has no
// implementation of it; an application may supply one. Only its lifetime is needed so far: the
// operations the log writer drives join this interface with the log writer.
#include <Platform/Alloc/MemMgr.h>

namespace esm {
namespace livesensors {

class ICameraRecorder : public pzAlloc {
public:
    virtual ~ICameraRecorder() = default;
};

} // namespace livesensors
} // namespace esm
