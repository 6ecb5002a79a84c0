#pragma once
// The log: printf-style messages become timestamped lines for two sinks, the Qt message log and
// the host's hook (LogInterface). Every component logs through LogHelper with messages of the form
// "<component><function> text"; the function is named by ConvertFuncName.
#include <Platform/Alloc/MemMgr.h>
#include <Platform/Threads/ThreadSync.h>
#include <cstdarg>
#include <type_traits>
#include <utility>

namespace pz {

class StringA;
class StringWBase;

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

    // Installs the hook (owned from now on) and hands it the header banner. A hook installed
    // before is not destroyed.
    void SetLogHookInterface(LogInterface* hook);
    // Hands the installed hook the footer, then deletes it.
    void ResetLogHookInterface();
    bool isLogSilent();
    // Whether a line of level would be written: callers skip building costly arguments when not.
    bool IsWanted(LogLevel level);

    void LogVAA(LogLevel level, const char* file, int line, const char* tag, const char* format, va_list args);
    void LogA(LogLevel level, const char* file, int line, const char* tag, const char* format, ...)
        __attribute__((format(printf, 6, 7)));
    // To Qt's message log, category "default"; levels above 5 are ignored.
    static void SystemLog(LogLevel level, const char* text, const char* file, int line);
    static void SystemLog(LogLevel level, const StringA& text, const char* file, int line);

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

    // One temporary UTF-8 copy of a wide argument, on the platform heap; freed by the destructor.
    template <class T> class TCharPtrArg {
    public:
        explicit TCharPtrArg(T* data) : m_pData(data) {}
        TCharPtrArg(TCharPtrArg&& other) noexcept : m_pData(other.m_pData) { other.m_pData = nullptr; }
        TCharPtrArg(const TCharPtrArg&) = delete;
        TCharPtrArg& operator=(const TCharPtrArg&) = delete;
        ~TCharPtrArg()
        {
            if (m_pData)
                HeapFree(m_pData);
        }
        // Null when the text was null or empty, or the heap refused the copy.
        T* Get() const { return m_pData; }

    private:
        T* m_pData;
    };

    // The UTF-8 copy of text (null stays null).
    static TCharPtrArg<char> ProcessFormatArgA(const char16_t* text);
    static TCharPtrArg<char> ProcessFormatArgA(const StringWBase& text);

    // Typed front end of LogA_: wide texts (StringW, char16_t*) go as UTF-8 copies, a null one as
    // the empty text; every other argument passes unchanged.
    template <class... Args> void LogA(const char* format, Args&&... args)
    {
        // No conversion for a message that would be dropped.
        if (!HasLog())
            return;
        // The copies are temporaries of this full expression: they live until LogA_ returns.
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wformat-security"
#pragma GCC diagnostic ignored "-Wformat-nonliteral"
        LogA_(format, PassArg(Convert(std::forward<Args>(args)))...);
#pragma GCC diagnostic pop
    }

private:
    static bool HasLog();

    template <class A> static constexpr bool IsWide()
    {
        using D = std::decay_t<A>;
        return std::is_base_of<StringWBase, D>::value || std::is_same<D, char16_t*>::value ||
               std::is_same<D, const char16_t*>::value;
    }
    template <class A, std::enable_if_t<IsWide<A>(), int> = 0> static TCharPtrArg<char> Convert(A&& arg)
    {
        return ProcessFormatArgA(arg);
    }
    template <class A, std::enable_if_t<!IsWide<A>(), int> = 0> static A&& Convert(A&& arg)
    {
        return std::forward<A>(arg);
    }
    static const char* PassArg(TCharPtrArg<char>&& copy) { return copy.Get() ? copy.Get() : ""; }
    template <class A> static std::decay_t<A> PassArg(A&& arg) { return arg; }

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
