#include <Platform/IO/Log.h>
#include <Platform/Strings/String.h>
#include <Platform/Utils/AppVariant.h>
#include <Platform/Utils/Platform.h>
#include <Platform/Utils/PlatformThreadData.h>
#include <QDebug>
#include <QMessageLogger>
#include <cctype>
#include <cstdio>
#include <cstring>
#include <ctime>
#include <sys/time.h>

namespace pz {

namespace {
const char kLetters[] = "VDIWEF";
const char* const kMonths[12] = {"January", "February", "March",     "April",   "May",      "June",
                                 "July",    "August",   "September", "October", "November", "December"};

// The file name of a source path: after the last '/', else after the last '\', else the whole path.
const char* SourceName(const char* path)
{
    const char* cut = std::strrchr(path, '/');
    if (!cut)
        cut = std::strrchr(path, '\\');
    return cut ? cut + 1 : path;
}

bool IsLogLineBlank(char c)
{
    return c == ' ' || c == '\t' || c == '\r' || c == '\v' || c == '\f' || c == '\n';
}

// The formatted text in local, or in heap when it does not fit there: the log still writes its
// line when the heap refuses everything (the out-of-memory report itself), cut to local's size.
const char* FormatLocal(StringABase& local, StringA& heap, const char* format, va_list args)
{
    va_list copy;
    va_copy(copy, args);
    int need = std::vsnprintf(local.GetPtr(), local.GetCapacity(), format, copy);
    va_end(copy);
    if (need < 0) {
        local.Empty();
        return local.GetString();
    }
    if (static_cast<uint32>(need) >= local.GetCapacity() && heap.SetLength(static_cast<uint32>(need))) {
        std::vsnprintf(heap.GetPtr(), static_cast<size_t>(need) + 1, format, args);
        return heap.GetString();
    }
    return local.GetString();
}

// Appends what fits: the log never logs (asserts) about its own line.
void AppendCut(StringABase& line, const char* text, uint32 length)
{
    uint32 used = line.GetLength();
    uint32 room = line.GetCapacity() - 1 - used;
    line.Append(text, static_cast<int32>(length < room ? length : room));
}

// The local wall-clock time, read once per message or banner.
struct LogLocalTime {
    tm fields;
    int millis;
    long utcOffset; // seconds east of UTC
};

LogLocalTime TakeLocalTime()
{
    timeval tv;
    gettimeofday(&tv, nullptr);
    LogLocalTime now;
    time_t seconds = tv.tv_sec;
    localtime_r(&seconds, &now.fields);
    now.millis = static_cast<int>(tv.tv_usec / 1000);
    // The local fields read as if they were UTC, less the UTC instant.
    tm copy = now.fields;
    now.utcOffset = static_cast<long>(timegm(&copy) - seconds);
    return now;
}

void BuildPrefix(StringABase& prefix, Log::LogLevel level, const char* tag)
{
    LogLocalTime now = TakeLocalTime();
    const tm& local = now.fields;
    prefix.Format_("%c/%s %s %02d %02d:%02d:%02d.%03d ", kLetters[level], tag ? tag : "", kMonths[local.tm_mon],
                   local.tm_mday, local.tm_hour, local.tm_min, local.tm_sec, now.millis);
}

const char kLogRule[] = "##############################################################################";
const char kLogFooter[] = "++++++++++++++++++++++++++++++++++++++++++++++++++++++++++++++++++++++++++++++";
static_assert(sizeof(kLogRule) == 79 && sizeof(kLogFooter) == 79, "banner lines are 78 characters");

// Two empty lines, then five lines of 78 characters, each ending in a newline.
void BuildLogHeader(StringABase& header)
{
    LogLocalTime now = TakeLocalTime();
    const tm& local = now.fields;
    long offset = now.utcOffset < 0 ? -now.utcOffset : now.utcOffset;
    header.Format_("\n\n%s\n", kLogRule);
    header.FormatAppend_("##################              Tarnwick log              ####################\n");
    header.FormatAppend_("################## Date %04d-%02d-%02d %02d:%02d:%02d.%03d UTC%c%02d:%02d ####################\n",
                         local.tm_year + 1900, local.tm_mon + 1, local.tm_mday, local.tm_hour, local.tm_min,
                         local.tm_sec, now.millis, now.utcOffset < 0 ? '-' : '+', static_cast<int>(offset / 3600),
                         static_cast<int>(offset % 3600 / 60));
    // glibc pads "%08s" with blanks; the flag is kept so a revision text of any length aligns.
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wformat"
    header.FormatAppend_("##################      Version %02d.%02d.%02d.%02d.%08s      ####################\n",
                         TAppVariant::GetMajorVersion(), TAppVariant::GetMinorVersion(),
                         TAppVariant::GetYearVersion(), TAppVariant::GetWeekVersion(), TAppVariant::GetBuildRevision());
#pragma GCC diagnostic pop
    header.FormatAppend_("%s\n", kLogRule);
}
} // namespace

Log::~Log()
{
    delete m_pHook;
}

void Log::SetLogHookInterface(LogInterface* hook)
{
    m_Sync.StartSync(true);
    m_pHook = hook;
    if (hook) {
        // Whole, without prefix or level filter; fixed storage, so it needs no heap.
        TextA<512> header;
        BuildLogHeader(header);
        hook->Log(eInfo, header.GetPtr(), header.GetLength());
        if (hook->UseSystemLog())
            QMessageLogger("Src/Platform/Src/IO/Log/LogFile", 0,
                           "void pz::Log::SetLogHookInterface(pz::LogInterface*)", "default")
                .info("%s", header.GetString());
    }
    m_Sync.StopSync();
}

void Log::ResetLogHookInterface()
{
    m_Sync.StartSync(true);
    if (m_pHook) {
        char footer[sizeof(kLogFooter)];
        std::memcpy(footer, kLogFooter, sizeof(footer));
        m_pHook->Log(eInfo, footer, sizeof(footer) - 1);
        if (m_pHook->UseSystemLog())
            SystemLog(eInfo, footer, nullptr, 0);
        delete m_pHook;
        m_pHook = nullptr;
    }
    m_Sync.StopSync();
}

bool Log::isLogSilent()
{
    return m_pHook && m_pHook->GetLogLevel() == kSilent;
}

bool Log::IsWanted(LogLevel level)
{
    if (static_cast<uint32>(level) > eFatal)
        return false;
    ThreadSyncLock lock(m_Sync);
    return !m_pHook || level >= m_pHook->GetLogLevel();
}

void Log::LogA(LogLevel level, const char* file, int line, const char* tag, const char* format, ...)
{
    va_list args;
    va_start(args, format);
    LogVAA(level, file, line, tag, format, args);
    va_end(args);
}

void Log::LogVAA(LogLevel level, const char* file, int line, const char* tag, const char* format, va_list args)
{
    if (static_cast<uint32>(level) > eFatal)
        return;
    m_Sync.StartSync(true);
    if (m_pHook && level < m_pHook->GetLogLevel()) {
        m_Sync.StopSync();
        return;
    }
    TextA<1024> localMessage;
    StringA heapMessage;
    const char* text = FormatLocal(localMessage, heapMessage, format, args);
    TextA<96> prefix;
    BuildPrefix(prefix, level, tag);
    TextA<512> suffix;
    if (file)
        suffix.Format_(" [ %s:%u ]", SourceName(file), static_cast<unsigned>(line));

    // One line per piece between newlines; runs of newlines make no empty lines. Each line is
    // prefix, text and suffix; the Qt copy starts after the prefix unless the hook asks for it.
    while (*text) {
        const char* end = std::strchr(text, '\n');
        if (!end)
            end = text + std::strlen(text);
        if (end != text) {
            const char* a = text;
            const char* b = end;
            while (a < b && IsLogLineBlank(*a))
                ++a;
            while (b > a && IsLogLineBlank(b[-1]))
                --b;
            uint32 total = prefix.GetLength() + static_cast<uint32>(b - a) + suffix.GetLength();
            TextA<1024> localLine;
            StringA heapLine;
            StringABase& out = total < localLine.GetCapacity() || !heapLine.SetMaxSize(total)
                                   ? static_cast<StringABase&>(localLine)
                                   : heapLine;
            out.SetString(prefix.GetString(), prefix.GetLength());
            AppendCut(out, a, static_cast<uint32>(b - a));
            AppendCut(out, suffix.GetString(), suffix.GetLength());
            bool prefixed = m_pHook && m_pHook->InsertTimePrefixInSystemLogging();
            if (!m_pHook || m_pHook->UseSystemLog())
                SystemLog(level, out.GetString() + (prefixed ? 0 : prefix.GetLength()), nullptr, 0);
            if (m_pHook)
                m_pHook->Log(level, out.GetPtr(), out.GetLength());
        }
        text = *end ? end + 1 : end;
    }
    m_Sync.StopSync();
}

void Log::SystemLog(LogLevel level, const char* text, const char* file, int line)
{
    if (static_cast<uint32>(level) > eFatal)
        return;
    QMessageLogger logger("Src/Platform/Src/IO/Log/LogFile", 0,
                          "static void pz::Log::SystemLog(pz::Log::LogLevel, const char*, const char*, int32)",
                          "default");
    if (file) {
        switch (level) {
        case eVerbose:
        case eDebug: logger.debug() << text << " [" << file << ":" << line << "]"; break;
        case eInfo: logger.info() << text << " [" << file << ":" << line << "]"; break;
        case eWarning: logger.warning() << text << " [" << file << ":" << line << "]"; break;
        default: logger.critical() << text << " [" << file << ":" << line << "]"; break;
        }
        return;
    }
    switch (level) {
    case eVerbose:
    case eDebug: logger.debug("%s", text); break;
    case eInfo: logger.info("%s", text); break;
    case eWarning: logger.warning("%s", text); break;
    default: logger.critical("%s", text); break;
    }
}

void Log::SystemLog(LogLevel level, const StringA& text, const char* file, int line)
{
    SystemLog(level, text.GetString(), file, line);
}

bool LogHelper::HasLog()
{
    Platform::PPlatformData* data = Platform::GetPlatformDataPtr();
    return data && data->m_pLog;
}

LogHelper::TCharPtrArg<char> LogHelper::ProcessFormatArgA(const char16_t* text)
{
    StringA copy;
    copy.SetString(text);
    return TCharPtrArg<char>(copy.Detach());
}

LogHelper::TCharPtrArg<char> LogHelper::ProcessFormatArgA(const StringWBase& text)
{
    return ProcessFormatArgA(text.GetString());
}

void LogHelper::LogA_(const char* format, ...)
{
    Platform::PPlatformData* data = Platform::GetPlatformDataPtr();
    if (!data || !data->m_pLog)
        return;
    va_list args;
    va_start(args, format);
    data->m_pLog->LogVAA(m_Level, m_File, m_Line, m_Tag, format, args);
    va_end(args);
}

namespace {

// The end of the bracket group that starts at `p` ('<', '(' or '['), or of the text.
const char* SkipGroup(const char* p, const char* end)
{
    int depth = 0;
    for (; p < end; ++p) {
        if (*p == '<' || *p == '(' || *p == '[')
            ++depth;
        else if ((*p == '>' || *p == ')' || *p == ']') && --depth == 0)
            return p + 1;
    }
    return end;
}

// The next top-level ", " (or the end) of the list starting at `p`.
const char* NextItem(const char* p, const char* end)
{
    while (p < end && !(p[0] == ',' && p + 1 < end && p[1] == ' ')) {
        if (*p == '<' || *p == '(' || *p == '[')
            p = SkipGroup(p, end);
        else
            ++p;
    }
    return p;
}

// clang writes a member of a class template with the class's arguments in place and its bindings
// after the signature, "Vec2<T> pz::Vec2<int>::operator/(T) const [T = int]", where gcc keeps the
// parameters' names, "... pz::Vec2<T>::operator/(T) const [with T = int]". This writes clang's text
// with each argument that a binding gives back under its parameter's name (bindings taken in
// order), without the bindings, into `out`; false for any other text, which is left as it is.
bool UnbindTemplateArguments(const char* text, char* out, size_t outSize)
{
    const size_t len = std::strlen(text);
    if (len < 4 || text[len - 1] != ']')
        return false;
    const char* open = nullptr;
    for (const char* p = text; p < text + len; p = (*p == '[') ? SkipGroup(p, text + len) : p + 1)
        if (*p == '[')
            open = p;
    if (!open || open == text || open[-1] != ' ' || std::strncmp(open + 1, "with ", 5) == 0)
        return false;
    struct Binding {
        const char* name;
        size_t nameLen;
        const char* value;
        size_t valueLen;
        bool used;
    } bindings[8];
    int count = 0;
    const char* listEnd = text + len - 1;
    for (const char* p = open + 1; p < listEnd && count < 8;) {
        const char* itemEnd = NextItem(p, listEnd);
        const char* eq = std::strstr(p, " = ");
        if (!eq || eq >= itemEnd)
            return false;
        bindings[count++] = {p, size_t(eq - p), eq + 3, size_t(itemEnd - (eq + 3)), false};
        p = itemEnd < listEnd ? itemEnd + 2 : listEnd;
    }
    const char* headEnd = open - 1;
    size_t n = 0;
    auto put = [&](const char* from, size_t size) {
        if (n + size >= outSize)
            return false;
        std::memcpy(out + n, from, size);
        n += size;
        return true;
    };
    for (const char* p = text; p < headEnd;) {
        // A template's argument list follows a name; "operator<" and the like are no list.
        const bool list = *p == '<' && p > text && (std::isalnum(static_cast<unsigned char>(p[-1])) || p[-1] == '_') &&
                          !(p - text >= 8 && std::strncmp(p - 8, "operator", 8) == 0);
        if (!list) {
            if (!put(p++, 1))
                return false;
            continue;
        }
        const char* close = SkipGroup(p, headEnd) - 1;
        if (!put(p, 1))
            return false;
        for (const char* arg = p + 1; arg < close;) {
            const char* argEnd = NextItem(arg, close);
            const size_t argLen = size_t(argEnd - arg);
            const Binding* match = nullptr;
            for (Binding& b : bindings) {
                if (&b - bindings < count && !b.used && b.valueLen == argLen && std::strncmp(b.value, arg, argLen) == 0) {
                    b.used = true;
                    match = &b;
                    break;
                }
            }
            if (!(match ? put(match->name, match->nameLen) : put(arg, argLen)))
                return false;
            if (argEnd < close && !put(argEnd, 2))
                return false;
            arg = argEnd < close ? argEnd + 2 : close;
        }
        p = close;
    }
    out[n] = 0;
    return true;
}

} // namespace

const char* ConvertFuncName(const char* prettyFunction, const char* function)
{
    Platform::PThreadData* record = Platform::GetThreadDataPtr(true);
    if (!record)
        return function;
    StringABase& buff = record->m_FuncName;
    char unbound[512];
    buff.SetString(UnbindTemplateArguments(prettyFunction, unbound, sizeof unbound) ? unbound : prettyFunction);
    char* text = buff.GetPtr();
    char* paren = std::strrchr(text, '(');
    if (!paren)
        return text;
    *paren = 0;
    char* blank = std::strrchr(text, ' ');
    if (!blank)
        return text;
    char* start = blank + 1;
    if (*start == '&' || *start == '*')
        ++start;
    return start;
}

} // namespace pz
