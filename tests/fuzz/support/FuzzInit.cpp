// Linked into every fuzz target: the platform runs before the first input.
#include "support/FuzzPlatform.h"

extern "C" int LLVMFuzzerInitialize(int*, char***)
{
    qorfuzz::StartPlatform();
    return 0;
}
