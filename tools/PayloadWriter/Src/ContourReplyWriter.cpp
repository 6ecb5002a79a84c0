#include <PayloadWriter/ContourReplyWriter.h>
#include <PayloadWriter/PayloadBytes.h>

namespace payloadwriter {

namespace {

void PutPackedZigZag(std::string& out, uint32_t field, const std::vector<int32_t>& values)
{
    std::vector<uint32_t> coded;
    for (int32_t v : values)
        coded.push_back((uint32_t(v) << 1) ^ uint32_t(v >> 31));
    PutPackedVarInts(out, field, coded);
}

} // namespace

std::string WriteContourRecord(const ContourRecord& record)
{
    std::string out;
    PutPackedVarInts(out, 1, record.partSizes);
    PutPackedZigZag(out, 2, record.x);
    PutPackedZigZag(out, 3, record.y);
    return out;
}

std::string WriteContourReply(const ContourReply& reply)
{
    std::string out(1, kRecordStart);
    if (reply.hasError) {
        PutKey(out, 1, 0);
        PutVarInt(out, reply.error);
    }
    for (const ContourRecord& record : reply.contours)
        PutNested(out, 5, WriteContourRecord(record));
    out.push_back(kRecordEnd);
    return out;
}

} // namespace payloadwriter
