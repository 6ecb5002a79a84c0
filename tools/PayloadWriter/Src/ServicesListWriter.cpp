#include <PayloadWriter/PayloadBytes.h>
#include <PayloadWriter/ServicesListWriter.h>

namespace payloadwriter {

std::string WriteServicesList(const ServicesListReply& reply)
{
    std::string out(1, kRecordStart);
    if (reply.hasToken) {
        std::string token;
        PutBytes(token, 1, reply.token);
        PutBytes(out, 1, token);
    }
    for (const ServicesListService& service : reply.services) {
        std::string record;
        if (service.hasId) {
            PutKey(record, 1, 0);
            PutVarInt(record, service.id);
        }
        for (const ServicesListUrlRecord& url : service.urls) {
            std::string entry;
            if (url.hasUrl)
                PutBytes(entry, 1, url.url);
            if (url.hasData)
                PutBytes(entry, 2, url.data);
            PutBytes(record, 2, entry);
        }
        record += service.extra;
        PutBytes(out, 2, record);
    }
    out += kRecordEnd;
    return out;
}

} // namespace payloadwriter
