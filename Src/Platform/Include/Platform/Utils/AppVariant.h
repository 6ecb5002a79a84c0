#pragma once
// Seam: the identity of the hosting application build and the engine's version numbers; the
// variant's fields and names are built with the application variant itself.
#include <Platform/Types.h>

namespace pz {
class TAppVariant {
public:
    // Process-wide variant word, 0 until set. Bits 16-23 at 0xFF mean that no variant applies.
    static uint32 m_nAppVariant;
    static void SetAppVariant(uint32 variant) { m_nAppVariant = variant; }
    static uint32 GetAppVariant() { return m_nAppVariant; }
    static uint32 GetMajorVersion() { return 7; }
    static uint32 GetMinorVersion() { return 1; }
    static uint32 GetYearVersion() { return 23; }
    static uint32 GetWeekVersion() { return 43; }
    static const char* GetBuildRevision() { return "9C0907E7"; }
};
} // namespace pz
