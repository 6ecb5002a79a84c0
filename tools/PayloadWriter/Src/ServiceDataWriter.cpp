#include <PayloadWriter/PayloadBytes.h>
#include <PayloadWriter/ServiceDataWriter.h>

namespace payloadwriter {

namespace {

void PutServiceZigZag64(std::string& out, uint32_t field, int64_t value)
{
    PutKey(out, field, 0);
    PutVarInt(out, (uint64_t(value) << 1) ^ uint64_t(value >> 63));
}

void PutNonZeroVarInt(std::string& out, uint32_t field, uint64_t value)
{
    if (value == 0)
        return;
    PutKey(out, field, 0);
    PutVarInt(out, value);
}

} // namespace

std::string WriteMapServiceData(const std::vector<MapServiceVersion>& versions)
{
    std::string out;
    for (const MapServiceVersion& v : versions) {
        out += kRecordStart;
        PutNonZeroVarInt(out, 1, v.version);
        PutNonZeroVarInt(out, 2, v.capability);
        for (const auto& item : v.items) {
            std::string record;
            PutZigZag(record, 1, item.first);
            PutServiceZigZag64(record, 2, item.second);
            PutNested(out, 3, record);
        }
        if (v.publishSeconds != 0)
            PutServiceZigZag64(out, 4, v.publishSeconds);
        PutNonZeroVarInt(out, 5, v.windowDays);
        PutNonZeroVarInt(out, 6, v.thresholdMB);
        out += kRecordEnd;
    }
    return out;
}

std::string WriteContentStoreData(const std::vector<ContentStoreMessage>& messages)
{
    std::string out;
    for (const ContentStoreMessage& m : messages) {
        out += kRecordStart;
        for (const ContentStoreMessage::Field& f : m.fields) {
            if (f.isType) {
                PutKey(out, 1, 0);
                PutVarInt(out, f.type);
                continue;
            }
            std::string record;
            PutNonZeroVarInt(record, 1, f.item.item);
            PutNonZeroVarInt(record, 2, f.item.version);
            PutNonZeroVarInt(record, 3, f.item.size);
            PutNested(out, 2, record);
        }
        out += kRecordEnd;
    }
    return out;
}

std::string WriteCredentialsData(const std::vector<CredentialsRecord>& records)
{
    std::string out(1, kRecordStart);
    for (const CredentialsRecord& r : records) {
        std::string record;
        if (r.hasId) {
            PutKey(record, 1, 0);
            PutVarInt(record, r.id);
        }
        for (const auto& credential : r.credentials) {
            std::string values;
            PutBytes(values, 1, credential.first);
            PutBytes(values, 2, credential.second);
            PutNested(record, 2, values);
        }
        if (r.hasServiceValue)
            PutBytes(record, 3, r.serviceValue);
        PutNested(out, 1, record);
    }
    out += kRecordEnd;
    return out;
}

} // namespace payloadwriter
