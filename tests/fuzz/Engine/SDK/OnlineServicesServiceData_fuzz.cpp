// The service-specific data of a services-list URL record from outside bytes: the first byte
// modulo 3 picks the map-service (0), the content-store (1) or the credentials (2) decoder, the
// rest is the data. A decode must end on any input, and what it accepts must hold only versions
// with items, previews of non-zero content types and credentials that all exist.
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
    const int kind = data[0] % 3;
    if (kind == 0) {
        COnlineServicesController::TService::TMapServiceData maps;
        if (COnlineServicesController::TMapServiceSpecificDataDecoder::Decode(bytes, maps)) {
            Check(!maps.m_maps.empty());
            for (const auto& map : maps.m_maps)
                Check(!map.m_items.empty());
        }
    } else if (kind == 1) {
        COnlineServicesController::TService::TContentStoreServiceData previews;
        if (COnlineServicesController::TContentStoreServiceSpecificDataDecoder::Decode(bytes, previews))
            for (const auto& type : previews.m_previews)
                Check(type.first != 0 && !type.second.empty());
    } else {
        COnlineServicesController::TService::TCredentialsServiceData credentials;
        if (COnlineServicesController::TCredentialsServiceSpecificDataDecoder::Decode(bytes, credentials))
            for (const auto& record : credentials.m_credentials)
                for (const auto& credential : record.second)
                    Check(credential != nullptr);
    }
    return 0;
}
