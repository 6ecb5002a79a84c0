#include <Platform/IO/Log.h>
#include <Platform/IO/MemStream.h>
#include <Platform/Utils/BlobData.h>
#include <Platform/Utils/System.h>

namespace pz {
namespace blobdata_detail {

// The assertions name their place as the blob's source always has.
const char* const kBlobDataSrc = "Src/Platform/Src/Utils/BlobData";

} // namespace blobdata_detail

BlobData::BlobData(const void* data, unsigned int size, TBlobType type, bool attach) : m_Type(type)
{
    if (attach)
        Attach(data, size);
    else
        SetData(data, size);
}

bool BlobData::SetData(Stream& stream, unsigned int size)
{
    using blobdata_detail::kBlobDataSrc;
    if (size == 0)
        System::Assert(false, "size != 0", PZ_FUNC_NAME, kBlobDataSrc, 51);
    if (!m_Data.empty())
        System::Assert(false, "m_Data.empty()", PZ_FUNC_NAME, kBlobDataSrc, 52);
    if (size == 0)
        m_Data.clear();
    else if (size != m_Data.size() && !m_Data.set(size))
        return false; // mbuffer leaves itself empty when the reallocation fails

    return stream.Read(m_Data.data(), size) == size;
}

bool BlobData::SetData(const void* data, unsigned int size)
{
    if (!data || size == 0)
        System::Assert(false, "data && size != 0", PZ_FUNC_NAME, blobdata_detail::kBlobDataSrc, 60);
    BinMem source(const_cast<void*>(data), data ? size : 0, false);
    return SetData(source, size);
}

void BlobData::Attach(const void* data, unsigned int size)
{
    unsigned char* bytes = static_cast<unsigned char*>(const_cast<void*>(data));
    if (m_Data._items && m_Data._items != bytes)
        HeapFree(m_Data._items);
    // No bytes means no size: a count without memory would send readers to a null pointer.
    m_Data._items = bytes;
    m_Data._count = bytes ? size : 0;
}

} // namespace pz
