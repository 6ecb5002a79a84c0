#include <Platform/Alloc/BlockHeap.h>
#include <Platform/IO/Log.h>
#include <Platform/Utils/AppVariant.h>
#include <Platform/Utils/ExternalFunctions.h>
#include <Platform/Utils/Platform.h>
#include <Platform/Strings/Utf.h>
#include <Platform/Utils/System.h>
#include <QUuid>
#include <cstdlib>
#include <cstring>
#include <langinfo.h>
#include <locale.h>
#include <malloc.h>
#include <sys/resource.h>
#include <sys/sysinfo.h>
#include <sys/time.h>
#include <unistd.h>

namespace pz {

static const char* const kSystemSrc = "Src/Platform/Src/Utils/SystemP";

wchar System::m_DecimalSep[2] = {u'.', 0};
wchar System::m_GroupSep[2] = {u',', 0};

namespace {

int64 SystemNowUs()
{
    timeval tv;
    gettimeofday(&tv, nullptr);
    return static_cast<int64>(tv.tv_sec) * 1000000 + tv.tv_usec;
}

// The first character of a locale text (UTF-8 in UTF-8 locales) as one UTF-16 unit; fallback
// when the text is empty or needs a surrogate pair.
wchar SystemFirstUnit(const char* text, wchar fallback)
{
    if (!text || !*text)
        return fallback;
    wchar units[3] = {};
    int n = utf8_to_utf16(text, static_cast<int>(std::strlen(text)), units, 3, false);
    return (n >= 1 && (units[0] < 0xD800 || units[0] >= 0xE000)) ? units[0] : fallback;
}

// Reads the user's locale through a private locale object: the process's global locale (C and
// C++) belongs to the host and is never changed here.
void SystemReadSeparators()
{
    System::m_DecimalSep[0] = u'.';
    System::m_GroupSep[0] = u',';
    locale_t loc = newlocale(LC_NUMERIC_MASK, "", static_cast<locale_t>(nullptr));
    if (loc == static_cast<locale_t>(nullptr))
        return;
    System::m_DecimalSep[0] = SystemFirstUnit(nl_langinfo_l(RADIXCHAR, loc), u'.');
    System::m_GroupSep[0] = SystemFirstUnit(nl_langinfo_l(THOUSEP, loc), u',');
    freelocale(loc);
}

} // namespace

System::~System()
{
    delete m_pResPath;
    delete m_pDataPath;
    delete m_pUniqueId;
    delete m_pDevType;
    delete m_pOSInfo;
}

System* System::Self()
{
    Platform::PPlatformData* data = Platform::GetPlatformDataPtr();
    return data ? data->m_pSystem : nullptr;
}

bool System::Initialize()
{
    m_nStartTime = SystemNowUs();
    m_EndianType = eLittleEndian;
    if (!m_pDevType && !(m_pDevType = new StringA("Unknown")))
        return false;
    if (!m_pOSInfo && !(m_pOSInfo = new StringA("Unknown")))
        return false;
    m_OSType = eOSLinux;
    m_nMemAtStart = GetFreeMemorySize();
    InitRandomGenerator(0);
    if (!m_pUniqueId && !(m_pUniqueId = new StringA()))
        return false;
    *m_pUniqueId = GenerateUUID(true);
    SystemReadSeparators();
    return true;
}

// ---- Identity -------------------------------------------------------------------------------

StringA System::GenerateUUID(bool decorated)
{
    const QByteArray text = QUuid::createUuid().toByteArray(QUuid::WithoutBraces).toLower();
    StringA uuid(text.constData(), static_cast<uint32>(text.size()));
    if (!decorated)
        return uuid;
    System* self = Self();
    StringA out;
    out.Format_("QOR_%u_%u_%s", static_cast<unsigned>(self ? self->m_OSType : eOSLinux),
                static_cast<unsigned>(TAppVariant::GetAppVariant()), uuid.GetString());
    return out;
}

void System::SetUniqueId(const wchar* id)
{
    if (!m_pUniqueId && !(m_pUniqueId = new StringA()))
        return;
    m_pUniqueId->SetString(id);
}

const char* System::GetOSTypeStr(POSType type)
{
    switch (type) {
    case eOSWindows: return "Windows";
    case eOSLinux: return "GNU/Linux";
    case eOSMac: return "MacOS";
    case eOSAndroid: return "Android";
    default: return "Generic";
    }
}

TLanguageCode System::GetInterfaceLanguage()
{
    if (ExternalFunctions* hooks = Platform::GetExtFunct())
        return hooks->GetInterfaceLanguage();
    // Until the language codes normalise tags, "eng" is packed as its ASCII bytes in text order.
    TLanguageCode code;
    code.m_Language = static_cast<uint32>('e') | static_cast<uint32>('n') << 8 | static_cast<uint32>('g') << 16;
    return code;
}

void System::InitRandomGenerator(unsigned seed)
{
    if (seed == 0)
        seed = static_cast<unsigned>(static_cast<uint64>(SystemNowUs()));
    std::srand(seed);
}

bool System::SetMinOpenedFileCount(unsigned count)
{
    rlimit lim;
    if (getrlimit(RLIMIT_NOFILE, &lim) != 0)
        return false;
    if (lim.rlim_cur < count) {
        lim.rlim_cur = count;
        if (setrlimit(RLIMIT_NOFILE, &lim) != 0 || getrlimit(RLIMIT_NOFILE, &lim) != 0)
            return false;
    }
    return lim.rlim_cur >= count;
}

char* System::SetLocale(int category, const char* name)
{
    return setlocale(category, name);
}

// ---- Memory ---------------------------------------------------------------------------------

uint64 System::GetPhysMemorySize()
{
    struct sysinfo info;
    if (sysinfo(&info) != 0)
        return 0;
    return static_cast<uint64>(info.totalram) * info.mem_unit;
}

uint64 System::GetFreeMemorySize()
{
    CompactMemory();
    struct sysinfo info;
    if (sysinfo(&info) != 0)
        return 0;
    return (static_cast<uint64>(info.freeram) + info.bufferram + info.freeswap) * info.mem_unit;
}

uint64 System::GetMemorySize()
{
    System* self = Self();
    return self ? self->m_nMemAtStart : 0;
}

int32 System::GetProcessMemory()
{
    return static_cast<int32>(static_cast<uint32>(GetMemorySize() - GetFreeMemorySize()));
}

bool System::CompactMemory()
{
    BlockHeap::Trim();
    malloc_trim(1048576);
    return true;
}

unsigned long System::GetMemoryPageSize()
{
    return static_cast<unsigned long>(getpagesize());
}

uint64 System::GetThreadID()
{
    return static_cast<uint64>(pthread_self());
}

// ---- Elapsed times --------------------------------------------------------------------------

long System::GetTimeEllapsedFrom(long startUs)
{
    return static_cast<long>((SystemNowUs() - startUs) * 1000 / 1000000);
}

long System::GetTimeEllapsedFromEx(long startUs)
{
    return static_cast<long>(SystemNowUs() - startUs);
}

// ---- Reporting ------------------------------------------------------------------------------

bool System::Assert(bool condition, const char* expression, const char* function, const char* file, int line)
{
    if (!condition)
        LogHelper(Log::eError, kSystemSrc, 952, "E")
            .LogA_("<RUNTIME ASSERTION><%s> %s ( %s:%u )", function, expression, file, static_cast<unsigned>(line));
    return true;
}

void System::Abort(const wchar* message, Exception* error)
{
    StringA reason(error ? error->ToString() : StringA("Unknown error"));
    StringW wide;
    wide.Format_(u"%s ( %S )", message ? message : u"", reason.GetString());
    MessageBox(u"Abort", wide.GetString(), true);
    StringA text(wide.GetString());
    LogHelper(Log::eFatal, kSystemSrc, 981, "E")
        .LogA_("<%s><%s> %s", "Platform", ConvertFuncName(__PRETTY_FUNCTION__, __FUNCTION__), text.GetString());
    std::exit(error ? static_cast<int>(error->m_Type) : 0);
}

void System::SetLastError_(Exception::PTypes type, int sysErr, unsigned line, const char* file, const char* details)
{
    if (Exception* record = Platform::GetLastErrorData())
        record->Set(sysErr, type, line, file, details);
}

TextA<128> System::DetailsConverter(const wchar* text)
{
    TextA<128> out;
    if (!text)
        return out;
    // The longest head of at most 127 units whose UTF-8 form fits: the conversion into fixed
    // storage is all or nothing, and a pair is never split.
    uint32 units = 0;
    while (units < 127 && text[units])
        ++units;
    while (units && utf16_to_utf8(text, static_cast<int>(units), nullptr, 0, false) > 127)
        --units;
    if (units && text[units] >= 0xDC00 && text[units] < 0xE000 && text[units - 1] >= 0xD800 && text[units - 1] < 0xDC00)
        --units;
    out.SetString(text, units);
    return out;
}

void System::MessageBox(const wchar*, const wchar*, bool)
{
    SetLastError_(Exception::eNoError, 0, 892, kSystemSrc, nullptr);
}

void System::SendMailWithAttach(const wchar*, const wchar*, const wchar*, const wchar**, size_t)
{
    Assert(false, "false", ConvertFuncName(__PRETTY_FUNCTION__, __FUNCTION__), kSystemSrc, 1874);
}

} // namespace pz
