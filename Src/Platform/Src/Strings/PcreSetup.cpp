#include <Platform/Alloc/MemMgr.h>
#include <Platform/Strings/PcreSetup.h>
#include <Platform/Utils/Platform.h>
#include <pcre.h>
#include <cstddef>

namespace pz {
namespace pcre_setup {

void* MyMemAlloc(size_t size)
{
    Platform::PPlatformData* data = Platform::GetPlatformDataPtr();
    if (!data || !data->m_pMemMgr)
        return nullptr; // PCRE reports the failed allocation as its own error
    return data->m_pMemMgr->Malloc(static_cast<unsigned long>(size));
}

void MyMemFree(void* p)
{
    if (p)
        HeapFree(p); // the orphan report once the platform is gone
}

} // namespace pcre_setup

void PcreInit()
{
    pcre_malloc = pcre_setup::MyMemAlloc;
    pcre_free = pcre_setup::MyMemFree;
    pcre_stack_malloc = pcre_setup::MyMemAlloc;
    pcre_stack_free = pcre_setup::MyMemFree;
    // The wrapper's shared empty string (the error text of a good expression) is made and kept
    // by the installed wrapper library itself, on its first use.
}

// Nothing of ours to free: the empty string belongs to the wrapper library, and the hooks must
// outlive the platform for expressions released after it.
void PcreExit() {}

} // namespace pz
