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

namespace {

template <class T> void PutPacked(std::string& out, uint32_t field, const std::vector<T>& values)
{
    if (values.empty())
        return;
    std::string run;
    for (T v : values)
        PutVarInt(run, v);
    PutNested(out, field, run);
}

} // namespace

void PutPackedVarInts(std::string& out, uint32_t field, const std::vector<uint32_t>& values) { PutPacked(out, field, values); }
void PutPackedVarInts(std::string& out, uint32_t field, const std::vector<uint64_t>& values) { PutPacked(out, field, values); }

void PutZigZag(std::string& out, uint32_t field, int32_t value)
{
    PutKey(out, field, 0);
    PutVarInt(out, (uint32_t(value) << 1) ^ uint32_t(value >> 31));
}

void PutNested(std::string& out, uint32_t field, const std::string& body)
{
    PutKey(out, field, 2);
    PutVarInt(out, body.size());
    out += body;
}

} // namespace payloadwriter
