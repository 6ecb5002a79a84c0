// Single-character case mapping: the system ICU's simple mappings, looked up at run time so that
// the engine neither links against nor ships ICU, with the C library as the fallback.
#include <Platform/Strings/StrOps.h>

#include <atomic>
#include <cstdio>
#include <cwctype>
#include <dlfcn.h>
#include <mutex>

namespace pz {
// Named, not anonymous: the library is built in unity batches, where helpers of several files meet.
namespace IcuCase {

typedef int32 (*PCaseFn)(int32);

// Set once at start-up, read without a lock by every case-insensitive comparison.
std::atomic<PCaseFn> s_pToUpper{nullptr};
std::atomic<PCaseFn> s_pToLower{nullptr};
void* s_hIcu = nullptr;
std::mutex s_IcuLock;

// ICU renames its C entry points with the major version ("u_toupper_72"). The historic versions
// 40..59 come first; later releases (Debian 12 ships 72) carry larger numbers, so the search
// goes on to 99.
constexpr int kFirstIcuVersion = 40;
constexpr int kLastIcuVersion = 99;

bool LookUp(void* lib, int version, PCaseFn& upper, PCaseFn& lower)
{
    char name[32];
    std::snprintf(name, sizeof name, "u_toupper_%d", version);
    upper = reinterpret_cast<PCaseFn>(dlsym(lib, name));
    if (!upper)
        return false;
    std::snprintf(name, sizeof name, "u_tolower_%d", version);
    lower = reinterpret_cast<PCaseFn>(dlsym(lib, name));
    return lower != nullptr;
}

// The opened library with both entry points, or null.
void* OpenIcu(PCaseFn& upper, PCaseFn& lower)
{
    if (void* lib = dlopen("libicuuc.so", RTLD_LAZY)) {
        for (int v = kFirstIcuVersion; v <= kLastIcuVersion; ++v)
            if (LookUp(lib, v, upper, lower))
                return lib;
        dlclose(lib);
    }
    // Without the development package only the versioned soname exists.
    for (int v = kFirstIcuVersion; v <= kLastIcuVersion; ++v) {
        char soname[32];
        std::snprintf(soname, sizeof soname, "libicuuc.so.%d", v);
        if (void* lib = dlopen(soname, RTLD_LAZY)) {
            if (LookUp(lib, v, upper, lower))
                return lib;
            dlclose(lib);
        }
    }
    return nullptr;
}

} // namespace IcuCase

bool _InitIcuCaseMapping()
{
    std::lock_guard<std::mutex> guard(IcuCase::s_IcuLock);
    if (IcuCase::s_hIcu)
        return true;
    IcuCase::PCaseFn upper = nullptr;
    IcuCase::PCaseFn lower = nullptr;
    void* lib = IcuCase::OpenIcu(upper, lower);
    if (!lib)
        return false;
    IcuCase::s_hIcu = lib;
    IcuCase::s_pToUpper.store(upper, std::memory_order_release);
    IcuCase::s_pToLower.store(lower, std::memory_order_release);
    return true;
}

void _ExitIcuCaseMapping()
{
    std::lock_guard<std::mutex> guard(IcuCase::s_IcuLock);
    IcuCase::s_pToUpper.store(nullptr, std::memory_order_release);
    IcuCase::s_pToLower.store(nullptr, std::memory_order_release);
    if (IcuCase::s_hIcu)
        dlclose(IcuCase::s_hIcu);
    IcuCase::s_hIcu = nullptr;
}

bool _IsIcuCaseMappingActive() { return IcuCase::s_pToLower.load(std::memory_order_acquire) != nullptr; }

char16_t towlower(char16_t c)
{
    if (IcuCase::PCaseFn fn = IcuCase::s_pToLower.load(std::memory_order_acquire))
        return static_cast<char16_t>(fn(c));
    return static_cast<char16_t>(std::towlower(static_cast<wint_t>(c)));
}

char16_t towupper(char16_t c)
{
    if (IcuCase::PCaseFn fn = IcuCase::s_pToUpper.load(std::memory_order_acquire))
        return static_cast<char16_t>(fn(c));
    return static_cast<char16_t>(std::towupper(static_cast<wint_t>(c)));
}

} // namespace pz
