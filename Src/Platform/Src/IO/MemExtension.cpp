// Named memory blocks over temporary map files.
#include <Platform/IO/MemExtension.h>

#include <Platform/Utils/Platform.h>
#include <Platform/Utils/System.h>

#include <cerrno>

namespace pz {

namespace memextension_detail {
const char* const kMemExtensionSrc = "Src/Platform/Src/IO/MapFileStream";
} // namespace memextension_detail

MemExtension::~MemExtension() { CloseMap(0); }

const void* MemExtension::Fail(int sysErr, unsigned line)
{
    PZ_SET_LAST_ERROR_AT(Exception::eAllocMemory, sysErr, line, memextension_detail::kMemExtensionSrc, nullptr);
    CloseMap(0);
    return nullptr;
}

const void* MemExtension::MapBlock(unsigned long size)
{
    // A file just created has no length, and mmap of nothing fails: give it the block's size.
    if (size && !m_File->EnsureLength(size))
        return Fail(errno, __LINE__);
    errno = 0;
    if (!Map(0, size))
        return Fail(errno, __LINE__);
    return GetBuffer();
}

const void* MemExtension::Allocate(const char16_t* name, unsigned long size)
{
    errno = 0;
    if (!CreateMap(nullptr, BinFile::eReadWrite, eShareExclusive, size, name))
        return Fail(errno, __LINE__);
    return MapBlock(size);
}

const void* MemExtension::GlobalAlloc(const char16_t* name, unsigned long size, bool& created)
{
    created = false;
    errno = 0;
    if (!OpenMap(name, BinFile::eReadWrite) && !CreateMap(nullptr, BinFile::eReadWrite, eShareReadWrite, size, name))
        return Fail(errno, __LINE__);
    created = m_File->m_bCreated;
    return MapBlock(size);
}

} // namespace pz
