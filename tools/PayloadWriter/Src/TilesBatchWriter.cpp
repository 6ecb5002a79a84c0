#include <PayloadWriter/PayloadBytes.h>
#include <PayloadWriter/TilesBatchWriter.h>

namespace payloadwriter {

namespace {

uint64_t LittleEndian8(const std::string& hash)
{
    uint64_t v = 0;
    for (size_t i = 0; i < 8 && i < hash.size(); ++i)
        v |= uint64_t(uint8_t(hash[i])) << (8 * i);
    return v;
}

} // namespace

std::string WriteTilesRequestTile(const TilesRequestTile& t)
{
    std::string sub;
    PutKey(sub, 1, 0);
    PutVarInt(sub, t.id);
    const uint64_t prefix = LittleEndian8(t.hash);
    if (prefix != 0)
        PutBytes(sub, 2, t.hash);
    if (t.levelHint != 0xFFFFFFFFu) {
        PutKey(sub, 3, 0);
        PutVarInt(sub, t.levelHint);
    }
    if (prefix != 0) {
        PutKey(sub, 4, 0);
        PutVarInt(sub, prefix);
    }
    return sub;
}

std::string WriteTilesRequest(uint8_t genericProviderId, uint32_t providerParam,
                              const std::vector<TilesRequestTile>& tiles, bool withSatelliteFlag)
{
    std::string out(1, kRecordStart);
    PutKey(out, 1, 0);
    PutVarInt(out, genericProviderId);
    PutKey(out, 2, 0);
    PutVarInt(out, providerParam);
    for (const TilesRequestTile& t : tiles)
        PutNested(out, 3, WriteTilesRequestTile(t));
    if (withSatelliteFlag) {
        PutKey(out, 4, 0);
        PutVarInt(out, 1);
    }
    out.push_back(kRecordEnd);
    return out;
}

std::string WriteTilesStatus(const TilesStatusFields& fields)
{
    std::string out(1, kRecordStart);
    if (fields.hasTime) {
        PutKey(out, 1, 0);
        PutVarInt(out, fields.datasetTimeMs);
    }
    if (fields.hasField2) {
        PutKey(out, 2, 0);
        PutVarInt(out, fields.field2);
    }
    for (uint64_t id : fields.unchanged) {
        PutKey(out, 3, 0);
        PutVarInt(out, id);
    }
    out.push_back(kRecordEnd);
    return out;
}

std::string WriteTileRecord(uint64_t id, const std::string& hash, const std::string& payload)
{
    std::string out(1, kRecordStart);
    PutKey(out, 1, 0);
    PutVarInt(out, id);
    if (!hash.empty())
        PutBytes(out, 2, hash);
    if (!payload.empty())
        PutBytes(out, 3, payload);
    out.push_back(kRecordEnd);
    return out;
}

} // namespace payloadwriter
