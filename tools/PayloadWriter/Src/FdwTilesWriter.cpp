#include <PayloadWriter/FdwTilesWriter.h>
#include <PayloadWriter/PayloadBytes.h>

namespace payloadwriter {

std::string WriteFdwTilesRequest(const std::vector<TilesRequestTile>& tiles, const std::array<std::string, 4>& texts)
{
    std::string out(1, kRecordStart);
    for (const TilesRequestTile& t : tiles)
        PutNested(out, 1, WriteTilesRequestTile(t));
    for (uint32_t i = 0; i < 4; ++i)
        if (!texts[i].empty())
            PutBytes(out, 2 + i, texts[i]);
    out.push_back(kRecordEnd);
    return out;
}

std::string WriteFdwReply(const std::vector<FdwReplyTile>& tiles)
{
    std::string out;
    for (const FdwReplyTile& t : tiles)
        out += WriteTileRecord(t.id, t.hash, t.payload);
    return out;
}

} // namespace payloadwriter
