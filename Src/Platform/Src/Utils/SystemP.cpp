#include <Platform/IO/Log.h>
#include <Platform/Utils/Platform.h>
#include <Platform/Strings/Utf.h>
#include <Platform/Utils/System.h>
#include <cstdlib>
#include <malloc.h>
#include <sys/time.h>

namespace pz {

static const char* const kSystemSrc = "Src/Platform/Src/Utils/SystemP";

bool System::Initialize()
{
    InitRandomGenerator(0);
    return true;
}

bool System::Assert(bool condition, const char* expression, const char* function, const char* file, int line)
{
    if (!condition)
        LogHelper(Log::eError, kSystemSrc, 952, "E")
            .LogA_("<RUNTIME ASSERTION><%s> %s ( %s:%u )", function, expression, file, static_cast<unsigned>(line));
    return true;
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

bool System::CompactMemory()
{
    malloc_trim(1048576);
    return true;
}

void System::InitRandomGenerator(unsigned seed)
{
    if (seed == 0) {
        timeval tv;
        gettimeofday(&tv, nullptr);
        seed = static_cast<unsigned>(static_cast<uint64>(tv.tv_sec) * 1000000u + static_cast<uint64>(tv.tv_usec));
    }
    std::srand(seed);
}

uint64 System::GetThreadID()
{
    return static_cast<uint64>(pthread_self());
}

} // namespace pz
