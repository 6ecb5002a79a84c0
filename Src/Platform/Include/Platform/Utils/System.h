#pragma once
// System services: what the engine asks of the operating system, and the two reporting paths.
// Only the services the platform core needs exist yet; the rest arrive with the system services.
#include <Platform/Strings/String.h>
#include <Platform/Utils/Exception.h>

namespace pz {

class System : public pzAlloc {
public:
    // Byte orders named to EndianRead and EndianWrite.
    enum PEndianTypes : int32 { eLittleEndian = 0, eBigEndian = 1 };

    System() = default;
    virtual ~System() = default;
    bool Initialize();

    // Logs "<RUNTIME ASSERTION><%s> %s ( %s:%u )" at the error level when condition is false;
    // never stops the program. Returns true either way.
    static bool Assert(bool condition, const char* expression, const char* function, const char* file, int line);
    // Records the calling thread's last error; nothing when the thread has no record.
    static void SetLastError_(Exception::PTypes type, int sysErr, unsigned line, const char* file,
                              const char* details);
    // At most the first 127 UTF-16 units of text as UTF-8, for use as error details.
    static TextA<128> DetailsConverter(const wchar* text);
    // Shows nothing on this platform; records type 0 with its own position as the caller's last error.
    static void MessageBox(const wchar* title, const wchar* text, bool);
    // Gives unused heap memory back to the system.
    static bool CompactMemory();
    // Seeds the C library's generator; 0 takes the current time.
    static void InitRandomGenerator(unsigned seed);
    static uint64 GetThreadID();
    // The host's own byte order.
    static PEndianTypes GetEndianType()
    {
        return __BYTE_ORDER__ == __ORDER_BIG_ENDIAN__ ? eBigEndian : eLittleEndian;
    }
    // Bytes of the storage's write unit; large writes go out in multiples of it.
    static unsigned long GetStorageUnitSize() { return 512; }

    // Set by the file layer when a write fails for lack of room; read and cleared by the SDK.
    bool m_bIOError = false;
};

} // namespace pz

// Runtime assertion: logs and goes on.
#define PZ_ASSERT(cond)                                                                            \
    ((cond) ? (void)0                                                                              \
            : (void)::pz::System::Assert(false, #cond, ::pz::ConvertFuncName(__PRETTY_FUNCTION__, __FUNCTION__), \
                                         __FILE__, __LINE__))

// Records a last error at the given or the caller's position, when the system services exist.
#define PZ_SET_LAST_ERROR_AT(type, sysErr, line, file, details)                                    \
    do {                                                                                           \
        if (::pz::Platform::GetPlatformDataPtr() && ::pz::Platform::GetPlatformDataPtr()->m_pSystem) \
            ::pz::System::SetLastError_((type), (sysErr), (line), (file), (details));              \
    } while (0)
#define PZ_SET_LAST_ERROR(type, sysErr, file, details) PZ_SET_LAST_ERROR_AT(type, sysErr, __LINE__, file, details)

#include <Platform/IO/Log.h>
#include <Platform/Utils/Platform.h>
