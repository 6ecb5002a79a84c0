#pragma once
// System services: what the engine asks of the operating system (application folders, memory and
// disk figures, elapsed times, identity, processes) and the two reporting paths, Assert and Abort.
// One object per process, owned by the platform record; the static members reach it through it.
#include <Platform/Strings/LanguageCode.h>
#include <Platform/Strings/String.h>
#include <Platform/Utils/Exception.h>

namespace pz {

template <class T> class shared_ptr;

class System : public pzAlloc {
public:
    // Byte orders named to EndianRead and EndianWrite.
    enum PEndianTypes : int32 { eLittleEndian = 0, eBigEndian = 1 };
    enum EPathType : int32 { ePathNone = 0, ePathResource = 1, ePathData = 2 };
    // The slot a path query used; eResNone when it found none.
    enum EResourceType : int32 { eResNone = -1, eResResource = 0, eResData = 1 };
    enum EDiskInfo : int32 { eDiskFree = 0, eDiskSize = 1 };
    // Any value outside the named ones is "Generic".
    enum POSType : int32 { eOSWindows = 11, eOSLinux = 13, eOSMac = 14, eOSAndroid = 16 };
    // Bit masks tested against the device flags; no flag is ever set on this platform.
    enum EDevice : uint32 { eDeviceNone = 0, eDeviceAll = 0xFFFFFFFFu };

    System() = default;
    virtual ~System();
    System(const System&) = delete;
    System& operator=(const System&) = delete;

    // Start time, "Unknown" device strings, memory at start, random seed, unique id, separators.
    // Leaves the process's global locale and file-creation mask alone: the host owns them.
    // False when a string cannot be allocated.
    bool Initialize();

    // ---- Identity ----
    // A random UUID, 36 lower-case characters; decorated: "QOR_%u_%u_%s" (OS type, app variant, UUID).
    static StringA GenerateUUID(bool decorated);
    // Stores the identifier as UTF-8.
    void SetUniqueId(const wchar* id);
    const char* GetUniqueID() const { return m_pUniqueId ? m_pUniqueId->GetString() : nullptr; }
    // Null before Initialize.
    const char* GetDevType() const { return m_pDevType ? m_pDevType->GetString() : nullptr; }
    const char* GetOSInfo() const { return m_pOSInfo ? m_pOSInfo->GetString() : nullptr; }
    POSType GetOSType() const { return m_OSType; }
    static const char* GetOSTypeStr(POSType type);
    uint32 IsDevice(EDevice mask) const { return m_nDeviceFlags & mask; }
    // The host's interface language when its hooks are installed, else "eng".
    static TLanguageCode GetInterfaceLanguage();
    // Seeds the C library's generator; 0 takes the low 32 bits of the current time in microseconds.
    static void InitRandomGenerator(unsigned seed);
    // True when the soft limit of open files is (or could be raised to) at least count.
    static bool SetMinOpenedFileCount(unsigned count);
    // The C library's setlocale, for a host that asks for it explicitly.
    static char* SetLocale(int category, const char* name);
    static int GetTimeFormat(...) { return 0; }
    static int GetDateFormat(...) { return 0; }

    // ---- Application paths ----
    // Null or empty paths leave their slot as it was; each path is stored canonical with a
    // trailing "/". False when two different paths nest (both stay stored) or on allocation failure.
    bool SetAppPaths(const wchar* resourcePath, bool resourceWritable, const wchar* dataPath, bool dataWritable);
    // Empties out; types 0-2 answer true (an unset path stays empty), others false.
    bool GetAppPathName(EPathType type, StringW& out) const;
    static bool IsPathReadWrite(EPathType type);
    // The path of the preferred slot (or of the other one, see the choice rule); out is emptied
    // first. Returns the slot used, or eResNone.
    EResourceType GetAppResBasePathNS(StringW& out, EResourceType type, bool needWritable) const;
    static EResourceType GetAppResBasePath(StringW& out, EResourceType type, bool needWritable);
    // The stored text chosen by the same rule, or null.
    static const wchar* GetAppResBasePath(EResourceType type, bool needWritable);
    // 1 under the resource path, 2 under the data path, otherwise 1.
    static EPathType GetPathStorageType(const wchar* path);
    // The slot whose path begins path, or eResNone; the S form gives that slot's text.
    static EResourceType GetResBasePath(const wchar* path);
    static const wchar* GetResBasePathS(const wchar* path);
    // Points into path just past the matching stored path, or null.
    static const wchar* GetRelativePath(const wchar* path);
    // Swaps the leading stored path for the other one; returns the slot now used, or eResNone
    // (path unchanged) when it starts with neither or only one path exists.
    static EResourceType GetAlternativePath(StringW& path);
    // The slot whose storage has room for bytes, preferred first, or eResNone.
    static EResourceType GetAppropriateFilePath(unsigned long bytes, EResourceType preferred);
    // The first file matching the Qt wildcard pattern in folder, looked up as FolderData::FindByDir
    // does (under both application paths, the newest of equal names); false when none or on a
    // failed listing.
    static bool GetAppropriateFilePath(const wchar* folder, const wchar* pattern, StringW& out);
    // The same for "folder/pattern", split at the last '\' or else the last '/'; false without one.
    static bool GetAppropriateFilePath(const wchar* pathPattern, StringW& out);
    // The room rule on given free figures; a failed query (negative) has no room.
    static EResourceType ChooseRoom(int64 free0, int64 free1, unsigned long bytes, EResourceType preferred);

    // ---- Disk, memory and processor ----
    // Bytes of the file system holding path (a missing path is measured on its nearest existing
    // ancestor); -1 for an unknown kind or a failed query.
    static int64 GetDiskInfo(const wchar* path, EDiskInfo kind);
    static int64 FreeSpace(EResourceType type);
    static int64 DiskSize(EResourceType type);
    static int64 FreeSpace(const wchar* path) { return GetDiskInfo(path, eDiskFree); }
    static int64 DiskSize(const wchar* path) { return GetDiskInfo(path, eDiskSize); }
    static int64 DiskMaxFreeSize() { return 0; }
    static uint64 GetPhysMemorySize();
    // Free RAM + buffers + free swap, after giving unused heap back; 0 when unknown.
    static uint64 GetFreeMemorySize();
    static uint64 GetSysFreeMemorySize() { return GetFreeMemorySize(); }
    // The free figure measured by Initialize.
    static uint64 GetMemorySize();
    // Memory taken since start-up (low 32 bits, signed).
    static int32 GetProcessMemory();
    // Gives unused heap memory back to the system.
    static bool CompactMemory();
    static unsigned long GetMemoryPageSize();
    static unsigned long GetMemoryAllocGran() { return 0xFFFFFFFFu; }
    // Bytes of the storage's write unit; large writes go out in multiples of it.
    static unsigned long GetStorageUnitSize() { return 512; }
    static uint64 GetThreadID();
    // The host's own byte order.
    static PEndianTypes GetEndianType()
    {
        return __BYTE_ORDER__ == __ORDER_BIG_ENDIAN__ ? eBigEndian : eLittleEndian;
    }
    int64 GetStartTime() const { return m_nStartTime; }

    // ---- Elapsed times (wall-clock microseconds since 1970) ----
    // Milliseconds from startUs to now, truncated toward zero.
    static long GetTimeEllapsedFrom(long startUs);
    static long GetElapsedTimeFromMsec(long startUs) { return GetTimeEllapsedFrom(startUs); }
    static long GetTimeEllapsedFromEx(long startUs);
    static long GetElapsedTimeFromUsec(long startUs) { return GetTimeEllapsedFromEx(startUs); }
    static long GetElapsedTimeMsec(long fromUs, long toUs) { return (toUs - fromUs) * 1000 / 1000000; }
    static long GetElapsedTimeUsec(long fromUs, long toUs) { return toUs - fromUs; }

    // ---- Processes and host ----
    // Runs program directly (no shell) with one argument, its base name; the other arguments are
    // ignored. Returns the child's id, or 0. A child that cannot exec ends at once with status 127.
    static int CreateProcess(const wchar* program, const wchar* arguments, const wchar* folder, bool, bool);
    // Sends the termination signal and reaps the process when it has already ended.
    static void TerminateProcess(int pid);
    static void CloseProcess(int pid) { TerminateProcess(pid); }
    // The executable's path (its folder with a trailing "/" without withFileName); false when unreadable.
    static bool GetProcessPath(StringW& out, bool withFileName);
    static bool GetApplicationName(StringW& out);
    static bool GetHostName(StringW& out);
    // Empty when the real user has no password entry.
    static bool GetUserName(StringW& out);
    static bool GetCurrentPath(StringW& out);

    // ---- Dynamic libraries (Utils/Library.h) ----
    // An entry point that keeps its library loaded while it is held.
    class PLibraryProc;
    // Empty when the library cannot be loaded; a missing symbol gives an object with a null entry.
    static shared_ptr<PLibraryProc> GetLibraryProc(const wchar* library, const char* symbol);

    // ---- Reporting ----
    // Logs "<RUNTIME ASSERTION><%s> %s ( %s:%u )" at the error level when condition is false;
    // never stops the program. Returns true either way.
    static bool Assert(bool condition, const char* expression, const char* function, const char* file, int line);
    // Logs message and the error at the fatal level, then exits with the error's type (0 without one).
    [[noreturn]] static void Abort(const wchar* message, Exception* error);
    // Records the calling thread's last error; nothing when the thread has no record.
    static void SetLastError_(Exception::PTypes type, int sysErr, unsigned line, const char* file,
                              const char* details);
    // At most the first 127 UTF-16 units of text as UTF-8, for use as error details.
    static TextA<128> DetailsConverter(const wchar* text);
    // Shows nothing on this platform; records type 0 with its own position as the caller's last error.
    static void MessageBox(const wchar* title, const wchar* text, bool);
    // Not available: reports the assertion "false".
    static void SendMailWithAttach(const wchar* to, const wchar* subject, const wchar* body,
                                   const wchar** attachments, size_t count);
    static void PrintCallStack() {}

    // Decimal and digit-group separators of the user's locale, each with its terminator.
    static wchar m_DecimalSep[2];
    static wchar m_GroupSep[2];

private:
    static System* Self();
    // The slot the choice rule picks, or eResNone; func names the operation in the log.
    EResourceType Choose(EResourceType type, bool needWritable, const char* func) const;
    const StringW* Slot(EResourceType type) const { return type == eResResource ? m_pResPath : m_pDataPath; }
    bool StorePath(StringW*& slot, bool& writable, const wchar* path, bool flag);

    uint32 m_nDeviceFlags = 0;
    StringW* m_pResPath = nullptr;
    bool m_bResRW = false;
    StringW* m_pDataPath = nullptr;
    bool m_bDataRW = false;

public:
    // Set by the file layer when a write fails for lack of room; read and cleared by the SDK.
    bool m_bIOError = false;

private:
    PEndianTypes m_EndianType = eLittleEndian;
    POSType m_OSType = static_cast<POSType>(0);
    uint64 m_nMemAtStart = 0;
    int64 m_nStartTime = 0;
    StringA* m_pUniqueId = nullptr;
    StringA* m_pDevType = nullptr;
    StringA* m_pOSInfo = nullptr;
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
