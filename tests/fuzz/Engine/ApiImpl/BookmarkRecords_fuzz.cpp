// The route bookmarks' blobs from a database file: the route binary data of a trip and the info
// of a waypoint. None may crash, leak or hang, and a waypoint's attached data never holds more
// bytes than the blob.
//
// Input: one byte choosing the reader (0: route binary data, 1: waypoint info), then the blob.
#include "support/FakeSdk.h"
#include <Engine/ApiImpl/RouteBookmarksImpl.h>
#include <Platform/IO/MemStream.h>

#include <cstdint>
#include <cstdlib>
#include <vector>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    if (size < 1 || size > 65536)
        return 0;
    qortest::ScopedFakeSdk sdk;
    std::vector<uint8_t> bytes(data + 1, data + size);
    pz::BinMem in(bytes.empty() ? nullptr : bytes.data(), static_cast<unsigned long>(bytes.size()), false);
    if (data[0] % 2 == 0) {
        qorImpl::CRoutePreferences preferences;
        qorImpl::CRoutesBookmarks::TRecord::DecodeRouteBinaryData(in, preferences);
        return 0;
    }
    qorImpl::CRoutesBookmarks::TLmkInfo info;
    qorImpl::CRoutesBookmarks::TRecord::ReadLmkInfo(in, info);
    if (info.m_buffer.size() > bytes.size())
        std::abort();
    return 0;
}
