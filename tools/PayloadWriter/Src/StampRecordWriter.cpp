#include <PayloadWriter/PayloadBytes.h>
#include <PayloadWriter/StampRecordWriter.h>

namespace payloadwriter {

std::string WriteStampRecord(const std::vector<uint32_t>& stamps)
{
    std::string out(1, kRecordStart);
    PutPackedVarInts(out, 1, stamps);
    out.push_back(kRecordEnd);
    return out;
}

} // namespace payloadwriter
