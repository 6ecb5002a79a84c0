#include <PayloadWriter/InfoRequestWriter.h>
#include <PayloadWriter/PayloadBytes.h>

namespace payloadwriter {

std::string WriteInfoRequest(uint8_t genericProviderId, uint32_t providerParam, uint32_t datasetTime)
{
    std::string out(1, kRecordStart);
    PutKey(out, 1, 0);
    PutVarInt(out, genericProviderId);
    PutKey(out, 2, 0);
    PutVarInt(out, providerParam);
    PutKey(out, 3, 0);
    PutVarInt(out, datasetTime);
    out.push_back(kRecordEnd);
    return out;
}

} // namespace payloadwriter
