#include <Platform/IO/Log.h>
#include <Platform/Utils/Platform.h>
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
    out.SetString(text, 127);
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
