#pragma once
// The log: printf-style messages become timestamped lines for two sinks, the Qt message log and
// the host's hook (LogInterface). Every component logs through LogHelper with messages of the form
// "<component><function> text"; the function is named by ConvertFuncName.
#include <Platform/Threads/ThreadSync.h>
#include <cstdarg>

namespace pz {

// The host's receiver of log lines; the log owns it once installed.
class LogInterface {
public:
    virtual ~LogInterface() = default;
    // One finished line (prefix, text, suffix), length in bytes without terminator.
    virtual void Log(int level, char* text, unsigned length) = 0;
    // The lowest level wanted (0..5), or 6 for silence.
    virtual int GetLogLevel() const = 0;
    virtual bool UseSystemLog() const { return true; }
    virtual bool InsertTimePrefixInSystemLogging() const { return false; }
};

class Log : public pzAlloc {
public:
    enum LogLevel : int32 { eVerbose = 0, eDebug = 1, eInfo = 2, eWarning = 3, eError = 4, eFatal = 5 };
    static constexpr int kSilent = 6;

    Log() = default;
    virtual ~Log();

    // Installs the hook (owned from now on).
    void SetLogHookInterface(LogInterface* hook);
    // Deletes the installed hook.
    void ResetLogHookInterface();
    bool isLogSilent();

    void LogVAA(LogLevel level, const char* file, int line, const char* tag, const char* format, va_list args);
    void LogA(LogLevel level, const char* file, int line, const char* tag, const char* format, ...)
        __attribute__((format(printf, 6, 7)));
    // To Qt's message log, category "default"; levels above 5 are ignored.
    static void SystemLog(LogLevel level, const char* text, const char* file, int line);

private:
    ThreadSync m_Sync;
    LogInterface* m_pHook = nullptr;
};

// One log call's context, built on the stack at the call site.
class LogHelper {
public:
    LogHelper(Log::LogLevel level, const char* file, int line, const char* tag)
        : m_Level(level), m_File(file), m_Line(line), m_Tag(tag)
    {
    }
    // Dropped when the platform or its log does not exist.
    void LogA_(const char* format, ...) __attribute__((format(printf, 2, 3)));

private:
    Log::LogLevel m_Level;
    const char* m_File;
    int32 m_Line;
    const char* m_Tag;
};

// The qualified name of the calling function cut out of the compiler's full signature text. The
// result lives in the calling thread's buffer until its next call; without a thread record it is
// `function` itself.
const char* ConvertFuncName(const char* prettyFunction, const char* function);

} // namespace pz

#define PZ_FUNC_NAME ::pz::ConvertFuncName(__PRETTY_FUNCTION__, __FUNCTION__)
