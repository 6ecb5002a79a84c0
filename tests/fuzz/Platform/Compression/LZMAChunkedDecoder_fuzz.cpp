// LZMA streams from outside (chunked HTTP bodies): fed to the chunked decoder in pieces the way
// the HTTP layer does (byte 0 gives the piece size), and decoded whole by DecodeStream.
#include <Platform/Compression/LZMAChunkedDecoder.h>
#include <Platform/Compression/LZMAUtil.h>
#include <Platform/IO/MemStream.h>

#include <cstdint>
#include <cstdlib>
#include <string>

using namespace pz;

namespace {

// Output beyond this is a decompression bomb the target stops rather than a fault; it is eight
// times our 128 KiB dictionary, so the decoder still wraps it.
constexpr uint64 kEnough = 1u << 20;

class Listener : public LZMAChunkedDecoder::LZMAChunkedDecoderListener {
public:
    void DecodingStarted(const unsigned long& unpackSize) override
    {
        if (started != finished)
            std::abort(); // a new stream only after the last one finished
        ++started;
        declared = unpackSize;
        produced = 0;
    }
    int32 DecodingData(signed char* data, unsigned int size) override
    {
        if (started != finished + 1 || !data || size == 0)
            std::abort();
        produced += size;
        total += size;
        if (declared != lzma_util::kUnknownSize && produced > declared)
            std::abort(); // never more than the header declared
        return total > kEnough ? 1 : 0;
    }
    int32 DecodingFinished() override
    {
        if (started != finished + 1 || (declared != lzma_util::kUnknownSize && produced != declared))
            std::abort();
        ++finished;
        return 0;
    }
    uint64 started = 0, finished = 0, declared = 0, produced = 0, total = 0;
};

void Chunked(const uint8_t* data, size_t size, size_t piece)
{
    Listener listener;
    LZMAChunkedDecoder decoder(&listener);
    std::string pending;
    for (size_t at = 0; at < size;) {
        const size_t n = size - at < piece ? size - at : piece;
        pending.append(reinterpret_cast<const char*>(data + at), n);
        at += n;
        const bool last = at == size;
        for (;;) {
            uint32 len = static_cast<uint32>(pending.size());
            const int32 r = decoder.Decode(reinterpret_cast<const int8*>(pending.data()), &len, last);
            if (len > pending.size())
                std::abort();
            if (r != 0) {
                decoder.Reset();
                return;
            }
            pending.erase(0, len);
            if (!last || len == 0)
                break;
        }
    }
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    if (size == 0)
        return 0;
    Chunked(data + 1, size - 1, static_cast<size_t>(data[0]) * 8 + 1);

    BinMem in(const_cast<uint8_t*>(data + 1), static_cast<unsigned long>(size - 1), false);
    uint64 total = 0;
    lzma_util::DecodeStream(
        in, lzma_util::TCollector([&total](const unsigned char*, unsigned long n) { return (total += n) <= kEnough; }),
        true);
    return 0;
}
