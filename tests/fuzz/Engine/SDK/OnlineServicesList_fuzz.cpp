// The services-list reply from outside bytes: the first byte seeds the piece sizes and its top bit
// asks for URLs in relay form; the rest is the reply body as the transfer thread hands it over.
// Decoding must end on any input, and the body decoded in random pieces must end as it ends whole
// (failed, unfinished or done), a done one with the same list.
#include <Engine/SDK/OnlineServicesController.h>
#include <Platform/IO/MemStream.h>
#include <Platform/Serialization/StructDecoder.h>

#include <cstdint>
#include <cstdlib>
#include <memory>
#include <string>

namespace {

void Check(bool condition)
{
    if (!condition)
        std::abort();
}

std::string Render(const COnlineServicesController::TDecoder& target)
{
    std::string text(target.m_strToken.GetString());
    for (const auto& service : target.m_services) {
        text += "|" + std::to_string(service.first);
        for (const auto& url : service.second.m_urls) {
            Check(url.first && !url.first->IsEmpty());
            text += " " + std::string(url.first->GetString()) + (url.second ? "+" : "-");
        }
    }
    return text;
}

// Decodes size bytes in pieces of 1 to 16 bytes drawn from seed; the last status.
int DecodeInPieces(const uint8_t* data, size_t size, uint32_t seed, pz::shared_ptr<COnlineServicesController::TDecoder> target)
{
    std::unique_ptr<pz::StructDecoder> decoder(pz::StructDecoder::create(target));
    if (!decoder)
        return -1;
    int status = pz::eNeedMore;
    for (size_t at = 0; at < size;) {
        seed = seed * 1103515245u + 12345u;
        const size_t n = std::min<size_t>(size - at, 1 + (seed >> 16) % 16);
        pz::BinMem in(const_cast<uint8_t*>(data + at), static_cast<unsigned long>(n), false);
        status = decoder->decode_all(in);
        if (status == pz::eFailed)
            break;
        at += n;
    }
    return status;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    if (size == 0 || size > 65536)
        return 0;
    const uint32_t seed = data[0];
    const bool relay = (data[0] & 0x80) != 0;
    const uint8_t* body = data + 1;
    const size_t length = size - 1;

    auto whole = pz::make_shared<COnlineServicesController::TDecoder>();
    auto pieces = pz::make_shared<COnlineServicesController::TDecoder>();
    if (!whole || !pieces)
        return 0;
    whole->m_bUseRelayUrls = relay;
    pieces->m_bUseRelayUrls = relay;
    whole->m_strRelayBase = "https://relay.test/";
    pieces->m_strRelayBase = "https://relay.test/";
    int status = pz::eNeedMore;
    {
        std::unique_ptr<pz::StructDecoder> decoder(pz::StructDecoder::create(whole));
        if (!decoder)
            return 0;
        pz::BinMem in(const_cast<uint8_t*>(body), static_cast<unsigned long>(length), false);
        status = decoder->decode_all(in);
        Check(status == pz::eNeedMore || status == pz::eFailed || status == pz::eDone);
    }
    const int resumed = DecodeInPieces(body, length, seed, pieces);
    if (resumed == -1)
        return 0;
    Check(resumed == status);
    if (status == pz::eDone)
        Check(Render(*pieces) == Render(*whole));
    return 0;
}
