#pragma once
// A link-attributes record decoded on its own, as the route serializer maps it inside a route
// reply: the link-name records' tests and fuzz target share it.
#include <Engine/Navigation/RouteSerializer.h>
#include <Platform/IO/MemStream.h>
#include <Platform/Serialization/StructDecoder.h>

#include <memory>
#include <string>

namespace qortest {

struct LinkAttributesRecord {
    CRouteSerializer::TSerializer m_Serializer;
    CRDRouteLinkAttributes m_Link;

    bool begin(bool&) { return true; }
    bool map(pz::StructDecoder& d) { return m_Serializer.MapLinkAttributes(d, m_Link); }
    bool end() { return true; }
};

// Decodes bytes (in chunks of chunkSize, 0: at once) into record; the last decoding status.
inline pz::DecStat DecodeLinkAttributes(const std::string& bytes, LinkAttributesRecord& record, size_t chunkSize = 0)
{
    const std::unique_ptr<pz::StructDecoder> decoder(pz::StructDecoder::create(record));
    if (!decoder)
        return pz::eFailed;
    pz::DecStat status = pz::eNeedMore;
    const size_t step = chunkSize ? chunkSize : (bytes.empty() ? 1 : bytes.size());
    for (size_t at = 0; at < bytes.size(); at += step) {
        std::string chunk = bytes.substr(at, step);
        pz::BinMem in(&chunk[0], chunk.size(), false);
        status = decoder->decode_all(in);
        if (status == pz::eFailed)
            break;
    }
    return status;
}

} // namespace qortest
