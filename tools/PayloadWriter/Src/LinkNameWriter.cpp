#include <PayloadWriter/LinkNameWriter.h>
#include <PayloadWriter/PayloadBytes.h>

namespace payloadwriter {

std::string WriteLinkNameRecord(const LinkNameRecord& record)
{
    std::string out;
    if (!record.name.empty())
        PutBytes(out, 1, record.name);
    if (!record.second.empty())
        PutBytes(out, 2, record.second);
    if (record.hasKind) {
        PutKey(out, 3, 0);
        PutVarInt(out, record.kind);
    }
    if (record.hasRank) {
        PutKey(out, 4, 0);
        PutVarInt(out, record.rank);
    }
    return out;
}

std::string WriteLinkAttributes(const std::vector<LinkNameRecord>& names)
{
    std::string out(1, kRecordStart);
    for (const LinkNameRecord& name : names)
        PutNested(out, 18, WriteLinkNameRecord(name));
    out.push_back(kRecordEnd);
    return out;
}

} // namespace payloadwriter
