// Base64 text from outside into a data buffer: whatever the decoder yields, the buffer's own text
// of it must decode to the same bytes again.
//
// Input: the text as UTF-8 bytes.
#include <Engine/ApiImpl/CString.h>
#include <Engine/ApiImpl/DataBufferImpl.h>

#include <cstdint>
#include <cstdlib>
#include <cstring>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    const qorImpl::CString text(reinterpret_cast<const char*>(data), static_cast<int>(size));
    qorImpl::CDataBuffer first;
    first.FromString(text);
    qorImpl::CString again;
    first.ToString(again);
    qorImpl::CDataBuffer second;
    second.FromString(again);
    if (first.GetSize() != second.GetSize() ||
        (first.GetSize() && std::memcmp(first.GetBytes(), second.GetBytes(), static_cast<size_t>(first.GetSize()))))
        std::abort();
    return 0;
}
