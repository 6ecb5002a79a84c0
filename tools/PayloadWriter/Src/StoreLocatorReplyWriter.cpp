#include <PayloadWriter/PayloadBytes.h>
#include <PayloadWriter/StoreLocatorReplyWriter.h>

#include <cstring>

namespace payloadwriter {

namespace {

void PutVarIntField(std::string& out, uint32_t field, uint64_t value)
{
    PutKey(out, field, 0);
    PutVarInt(out, value);
}

void PutDouble(std::string& out, uint32_t field, double value)
{
    PutKey(out, field, 1);
    uint64_t bits = 0;
    std::memcpy(&bits, &value, sizeof bits);
    for (int i = 0; i < 8; ++i)
        out.push_back(char(bits >> (8 * i)));
}

std::string Record(const std::string& body) { return kRecordStart + body + kRecordEnd; }

} // namespace

std::string WriteStoreCreationReply(const std::string& text)
{
    std::string body;
    PutBytes(body, 1, text);
    return Record(body);
}

std::string WriteStoreQueryReply(const std::vector<StoreQueryRecord>& records)
{
    std::string out;
    for (const StoreQueryRecord& r : records) {
        std::string body;
        if (r.hasText)
            PutBytes(body, 1, r.text);
        if (r.hasValue)
            PutVarIntField(body, 2, r.value);
        if (r.hasName)
            PutBytes(body, 5, r.name);
        if (r.hasNumber)
            PutZigZag(body, 6, r.number);
        out += Record(body);
    }
    return out;
}

std::string WriteStoreLocationElement(const StoreLocationElement& location)
{
    std::string body;
    PutVarIntField(body, 1, location.identifier);
    if (location.hasPosition) {
        PutDouble(body, 2, location.longitude);
        PutDouble(body, 3, location.latitude);
    }
    if (location.hasName)
        PutBytes(body, 4, location.name);
    if (location.hasNumber)
        PutZigZag(body, 5, location.number);
    if (location.hasText)
        PutBytes(body, 6, location.text);
    return body;
}

std::string WriteStoreAreasReply(const StoreAreasReply& reply)
{
    std::string body;
    if (reply.hasText)
        PutBytes(body, 1, reply.text);
    for (const StoreLocationElement& l : reply.locations)
        PutNested(body, 2, WriteStoreLocationElement(l));
    if (reply.hasValue)
        PutVarIntField(body, 3, reply.value);
    return Record(body);
}

std::string WriteStoreConfigurationReply(const StoreConfigurationReply& reply)
{
    std::string body;
    if (reply.hasText)
        PutBytes(body, 1, reply.text);
    for (const StoreLanguageElement& language : reply.languages) {
        std::string element;
        PutBytes(element, 1, language.text);
        if (language.hasNumber)
            PutVarIntField(element, 2, language.number);
        PutNested(body, 2, element);
    }
    return Record(body);
}

} // namespace payloadwriter
