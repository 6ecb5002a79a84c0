#include <PayloadWriter/PayloadBytes.h>
#include <PayloadWriter/ProviderInfoWriter.h>

namespace payloadwriter {

namespace {

// A signed varint: 0, -1, 1, -2 ... become 0, 1, 2, 3 ...
void PutZigZag(std::string& out, int64_t value)
{
    PutVarInt(out, (uint64_t(value) << 1) ^ uint64_t(value >> 63));
}

} // namespace

std::string WriteInfoRecord(const InfoRecordFields& f)
{
    std::string out(1, kRecordStart);
    if (f.withUnknown) {
        PutKey(out, 9, 0);
        PutVarInt(out, 77);
    }
    if (f.hasValidity) {
        PutKey(out, 2, 0);
        PutVarInt(out, f.validitySec);
    }
    if (f.hasHash) {
        PutKey(out, 4, 0);
        PutVarInt(out, f.hashValidation ? 1 : 0);
    }
    if (f.hasCustom) {
        PutKey(out, 3, 2);
        PutVarInt(out, f.custom.size());
        out += f.custom;
    }
    if (f.hasTime) {
        PutKey(out, 1, 0);
        PutVarInt(out, f.datasetTimeMs);
    }
    out.push_back(kRecordEnd);
    return out;
}

std::string WriteStorageSettingsBody(int64_t mediumTileSize, int64_t storageSize)
{
    std::string out(1, kRecordStart);
    PutKey(out, 1, 0);
    PutZigZag(out, mediumTileSize);
    PutKey(out, 2, 0);
    PutZigZag(out, storageSize);
    out.push_back(kRecordEnd);
    return out;
}

void AppendInfoChunk(std::string& out, const char (&marker)[5], const std::string& body, uint64_t declared)
{
    out.append(marker, 4);
    for (int i = 0; i < 8; ++i)
        out.push_back(char(uint8_t(declared >> (8 * i))));
    out += body;
}

void AppendInfoChunk(std::string& out, const char (&marker)[5], const std::string& body)
{
    AppendInfoChunk(out, marker, body, body.size());
}

std::string WriteStorageCustomBlock(int64_t mediumTileSize, size_t padding)
{
    std::string block;
    if (padding)
        AppendInfoChunk(block, "ores", std::string(padding, '\x5A'));
    AppendInfoChunk(block, "sres", WriteStorageSettingsBody(mediumTileSize, 0));
    return block;
}

} // namespace payloadwriter
