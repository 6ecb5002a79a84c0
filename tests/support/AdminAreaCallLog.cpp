/*
 * Stands between the callers of the reader's admin area lookup and the lookup itself, noting the
 * flags argument on the way. Every call is passed on with its arguments and result unchanged,
 * whether or not a recording is on. The scope object switches the recording on and off, and one
 * mutex guards the switch and the list for all threads.
 */
#include "support/AdminAreaCallLog.h"

#include <DBReader/MapDBReader.h>

#include <mutex>

// The mangled name of the member; a member's object comes first, as the free functions' first
// argument does, so these two stand for it.
#define QORTEST_LOAD_ADMIN_AREA "_ZN8DBReader9CDBReader13LoadAdminAreaEjjRN2pz11StringWBaseERtS4_PiPKDsRKNS_20TReaderCustomizationE"

// The linker binds the __real_ name to the reader's own member, so calling it does not come back
// into the wrapper.
bool QortestRealLoadAdminArea(DBReader::CDBReader* reader, uint32 tile, uint32 adminRef, pz::StringWBase& text,
                              uint16& countryId, uint16& flags, int32* language, const char16_t* referenceText,
                              const DBReader::TReaderCustomization& customization)
    __asm__("__real_" QORTEST_LOAD_ADMIN_AREA);
bool QortestWrapLoadAdminArea(DBReader::CDBReader* reader, uint32 tile, uint32 adminRef, pz::StringWBase& text,
                              uint16& countryId, uint16& flags, int32* language, const char16_t* referenceText,
                              const DBReader::TReaderCustomization& customization)
    __asm__("__wrap_" QORTEST_LOAD_ADMIN_AREA);

namespace {

std::mutex g_Lock;
bool g_bRecording = false;
std::vector<uint16_t> g_Flags;

} // namespace

bool QortestWrapLoadAdminArea(DBReader::CDBReader* reader, uint32 tile, uint32 adminRef, pz::StringWBase& text,
                              uint16& countryId, uint16& flags, int32* language, const char16_t* referenceText,
                              const DBReader::TReaderCustomization& customization)
{
    {
        // The lock ends with this block, before the real lookup runs, so lookups on different
        // threads do not wait for each other. The flags are noted first because the lookup takes
        // them by reference and could change them.
        std::lock_guard<std::mutex> lock(g_Lock);
        if (g_bRecording)
            g_Flags.push_back(flags);
    }
    return QortestRealLoadAdminArea(reader, tile, adminRef, text, countryId, flags, language, referenceText,
                                    customization);
}

namespace qortest {

ScopedAdminAreaCalls::ScopedAdminAreaCalls()
{
    std::lock_guard<std::mutex> lock(g_Lock);
    // The list is shared by the whole program, so a second scope opened inside another would empty
    // what the first had gathered.
    g_Flags.clear();
    g_bRecording = true;
}

ScopedAdminAreaCalls::~ScopedAdminAreaCalls()
{
    std::lock_guard<std::mutex> lock(g_Lock);
    g_bRecording = false;
    g_Flags.clear();
}

std::vector<uint16_t> ScopedAdminAreaCalls::Flags() const
{
    std::lock_guard<std::mutex> lock(g_Lock);
    return g_Flags;
}

} // namespace qortest
