#pragma once
// The flags that DBReader::CDBReader::LoadAdminArea (the text form) was called with, for callers
// whose flags change no text: the string flag 0x2000 only reaches the name reads' unused bool.
// The linker's --wrap of that symbol (tests/CMakeLists.txt, in the programs that build
// AdminAreaCallLog.cpp) routes every call through here on its way to the reader.
#include <cstdint>
#include <vector>

namespace qortest {

// While one lives, the flags of each call, in order, as the caller passed them in.
class ScopedAdminAreaCalls {
public:
    ScopedAdminAreaCalls();
    ~ScopedAdminAreaCalls();
    std::vector<uint16_t> Flags() const;
};

} // namespace qortest
