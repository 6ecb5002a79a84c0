// The stamp records of a cache's custom information, from outside bytes: the first byte picks a
// split point, the rest is the record stream. Decoding must end on any input; the stream decoded
// in two parts on one decoder must give what it gives whole.
#include <DataProvider/TileStamps.h>
#include <Platform/IO/MemStream.h>
#include <Platform/Serialization/StructDecoder.h>

#include <cstdint>
#include <cstdlib>
#include <memory>

namespace {

void Check(bool condition)
{
    if (!condition)
        std::abort();
}

// Decodes the bytes in two parts on one decoder; the status of the last part.
int DecodeSplit(const uint8_t* data, size_t size, size_t split, pz::vector<uint32>& stamps)
{
    dp::TTimestamps record(stamps);
    std::unique_ptr<pz::StructDecoder> decoder(pz::StructDecoder::create(record));
    if (!decoder)
        return -1;
    pz::BinMem first(const_cast<uint8_t*>(data), static_cast<unsigned long>(split), false);
    int status = decoder->decode_all(first);
    if (status != pz::eFailed && split < size) {
        pz::BinMem second(const_cast<uint8_t*>(data + split), static_cast<unsigned long>(size - split), false);
        status = decoder->decode_all(second);
    }
    record.Collect();
    return status;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    if (size == 0)
        return 0;
    const size_t body = size - 1;
    const size_t split = body == 0 ? 0 : data[0] % (body + 1);
    const uint8_t* bytes = data + 1;

    pz::vector<uint32> whole;
    pz::BinMem in(const_cast<uint8_t*>(bytes), static_cast<unsigned long>(body), false);
    const int status = dp::DecodeTimestamps(in, whole);
    Check(status == pz::eNeedMore || status == pz::eFailed || status == pz::eDone);
    (void)dp::ChooseStamp(whole, int32(body));

    if (status == pz::eDone && split > 0) {
        pz::vector<uint32> parts;
        const int resumed = DecodeSplit(bytes, body, split, parts);
        if (resumed != -1) {
            Check(resumed == pz::eDone);
            Check(parts.size() == whole.size());
            for (size_t i = 0; i < whole.size(); ++i)
                Check(parts[i] == whole[i]);
        }
    }
    return 0;
}
