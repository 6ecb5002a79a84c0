#include <PayloadWriter/PayloadBytes.h>

namespace payloadwriter {

void PutVarInt(std::string& out, uint64_t value)
{
    while (value >= 0x80) {
        out.push_back(char(uint8_t(value) | 0x80));
        value >>= 7;
    }
    out.push_back(char(uint8_t(value)));
}

void PutKey(std::string& out, uint32_t field, uint32_t wireType) { PutVarInt(out, (uint64_t(field) << 3) | wireType); }

void PutPackedVarInts(std::string& out, uint32_t field, const std::vector<uint32_t>& values)
{
    if (values.empty())
        return;
    std::string run;
    for (uint32_t v : values)
        PutVarInt(run, v);
    PutKey(out, field, 2);
    PutVarInt(out, run.size());
    out += run;
}

} // namespace payloadwriter
