// Text tracks (latitude or longitude first) and route bookmarks' waypoint track records from
// outside. None may crash, leak or hang; a path read from text holds at least two coordinates,
// its waypoints are its first and last, and its text export reads back to as many coordinates.
//
// Input: one byte choosing the reader (0: text, latitude first, 1: text, longitude first, 2: a
// waypoint track record), then the bytes.
#include "support/FakeSdk.h"
#include <API/DataBuffer.h>
#include <Engine/ApiImpl/DataBufferImpl.h>
#include <Engine/ApiImpl/PathImpl.h>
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
    const int mode = data[0] % 3;
    if (mode == 2) {
        pz::BinMem in(bytes.empty() ? nullptr : bytes.data(), static_cast<unsigned long>(bytes.size()), false);
        qor::IPath* path = nullptr;
        if (qorImpl::DecodeTrackData(in, path)) {
            if (!path || !path->IsValid() || path->GetCoordinates()->GetCount() < 1)
                std::abort();
            path->Release();
        } else if (path) {
            std::abort();
        }
        return 0;
    }
    const int format = 4 + mode;
    const qorImpl::CDataBuffer buffer(bytes.data(), bytes.size());
    qorImpl::CPath* path = nullptr;
    if (qorImpl::CPath::CreateFromTrack(buffer, format, path) != 0) {
        if (path)
            std::abort();
        return 0;
    }
    const int count = path->GetCoordinates()->GetCount();
    const qor::IList<int>& waypoints = path->GetWayPoints();
    if (count < 2 || waypoints.GetCount() != 2 || *waypoints.GetItem(0) != 0 || *waypoints.GetItem(1) != count - 1)
        std::abort();
    qor::IDataBuffer* text = nullptr;
    if (path->Export(text, format) == 0) {
        qorImpl::CPath* back = nullptr;
        if (qorImpl::CPath::CreateFromTrack(*text, format, back) != 0 || back->GetCoordinates()->GetCount() != count)
            std::abort();
        back->Release();
        text->Release();
    }
    path->Release();
    return 0;
}
