// Linked into the QML test programs under AddressSanitizer only. When the X display closes at exit,
// Mesa unloads its GL driver; the leak check runs after that, finds the driver's memory no longer
// held by the driver's (now unmapped) globals and reports it as leaked from an unknown module.
// Unloading nothing until the process ends keeps those roots, so the check still sees our leaks
// and no longer the driver's.
#include <dlfcn.h>

extern "C" int dlclose(void* handle) noexcept
{
    (void)handle;
    return 0;
}
