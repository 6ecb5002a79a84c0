// The service-specific data of a services-list URL record from outside bytes: the first byte's
// low bit picks the map-service (0) or the content-store (1) decoder, the rest is the data. A
// decode must end on any input, and what it accepts must hold only resolved versions with items
// and previews of non-zero content types.
#include <Engine/SDK/OnlineServicesServiceData.h>
#include <Platform/IO/MemStream.h>

#include <cstdint>
#include <cstdlib>

namespace {

void Check(bool condition)
{
    if (!condition)
        std::abort();
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    if (size == 0 || size > 65536)
        return 0;
    pz::BinMem bytes(const_cast<uint8_t*>(data + 1), static_cast<unsigned long>(size - 1), false);
    if ((data[0] & 1) == 0) {
        COnlineServicesController::TService::TMapServiceData maps;
        if (COnlineServicesController::TMapServiceSpecificDataDecoder::Decode(bytes, maps)) {
            Check(!maps.m_maps.empty());
            for (const auto& map : maps.m_maps)
                Check(!map.m_items.empty());
        }
    } else {
        COnlineServicesController::TService::TContentStoreServiceData previews;
        if (COnlineServicesController::TContentStoreServiceSpecificDataDecoder::Decode(bytes, previews))
            for (const auto& type : previews.m_previews)
                Check(type.first != 0 && !type.second.empty());
    }
    return 0;
}
