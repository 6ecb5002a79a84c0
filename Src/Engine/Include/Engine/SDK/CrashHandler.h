#pragma once
// The SDK's crash handler: on a fatal signal it appends one exception record to
// "os_exceptions.txt" in the crash-log folder, with async-signal-safe calls only, then tells the
// dump callback and passes the signal on to the handler found at install (a host's, a
// sanitizer's) or to the default action. It writes no minidump.
#include <Platform/Alloc/MemMgr.h>

#include <csignal>
#include <cstddef>

namespace sdk_internal {

class CCrashHandler : public pzAlloc {
public:
    // Runs after the record, on the crashing thread: success = the record was written.
    using TDumpCallback = void (*)(bool success);
    static constexpr int kSignals[] = {SIGSEGV, SIGBUS, SIGFPE, SIGILL, SIGABRT};
    static constexpr int kSignalCount = sizeof kSignals / sizeof kSignals[0];

    // folder is the crash-log folder in UTF-8, with or without a trailing "/".
    CCrashHandler(const char* folder, TDumpCallback callback);
    // Restores the actions found at install (only while it is the installed handler).
    ~CCrashHandler();
    CCrashHandler(const CCrashHandler&) = delete;
    CCrashHandler& operator=(const CCrashHandler&) = delete;

    // Takes the signals; false when another handler of ours is installed, the path does not fit
    // or a signal cannot be taken (then nothing is taken).
    bool Install();
    bool IsInstalled() const { return m_bInstalled; }
    const char* GetRecordPath() const { return m_Path; }

    // The record text for a signal, formatted into out without the heap; its length, 0 when
    // out is too small.
    static std::size_t FormatRecord(char* out, std::size_t size, int signal, const void* address,
                                    unsigned long thread);

private:
    static void OnSignal(int signal, siginfo_t* info, void* context);
    void PassOn(int signal);
    bool WriteRecord(int signal, const void* address);

    char m_Path[4096] = {};
    TDumpCallback m_Callback;
    struct sigaction m_Previous[kSignalCount] = {};
    void* m_pAltStack = nullptr;
    stack_t m_PreviousStack = {};
    bool m_bInstalled = false;
};

} // namespace sdk_internal
