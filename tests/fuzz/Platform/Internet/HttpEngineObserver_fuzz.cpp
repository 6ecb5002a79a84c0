// Chunked response bodies from outside through the observer's receive pipeline, the chunked
// layout switched on: byte 0 seeds the piece sizes, byte 1 how much the listener takes of each
// offer. The chunk calls must nest, and a listener that takes everything must see the same
// chunks and bytes whole and in pieces.
#include <Platform/Internet/HttpEngineHeader.h>
#include <Platform/Internet/HttpEngineObserver.h>

#include <cstdint>
#include <cstdlib>
#include <string>

using namespace pz;

namespace {

// Decoded output beyond this is a decompression bomb that the listener stops, not a fault.
constexpr uint64 kEnough = 1u << 20;

class FuzzListener : public HttpEngineObserver {
public:
    explicit FuzzListener(uint32 take) : m_nTake(take) {}

    void HttpHeaderReceived(const HttpEngineHeader&) override {}
    int32 HttpDataReceived(const signed char*, uint32) override { std::abort(); } // only offers here
    using HttpEngineObserver::HttpRequestCompleted;
    void HttpRequestCompleted(int32) override {}
    void BeginChunk(uint32) override
    {
        if (m_bInChunk)
            std::abort();
        m_bInChunk = true;
        m_Log += "B";
    }
    int32 DecodedDataChunk(const signed char* data, uint32* count) override
    {
        if (!m_bInChunk || (*count && !data))
            std::abort();
        if (m_nTake == 0) {
            // Take-all listener: its log must not depend on how the body was cut.
            m_Log.append(reinterpret_cast<const char*>(data), *count);
        } else if (*count > m_nTake) {
            *count = m_nTake;
        }
        m_nTotal += *count;
        return m_nTotal > kEnough ? 1 : 0;
    }
    int32 EndChunk(const signed char* rest, uint32 count) override
    {
        if (!m_bInChunk || (count != 0) != (rest != nullptr) || (m_nTake == 0 && count))
            std::abort();
        m_bInChunk = false;
        m_Log += "E";
        return 0;
    }
    // The next request on this observer.
    void Next()
    {
        _HttpRequestCompleted(0);
        m_bInChunk = false;
    }

    uint32 m_nTake;
    bool m_bInChunk = false;
    uint64 m_nTotal = 0;
    std::string m_Log;
};

HttpEngineHeader ChunkedHeader()
{
    HttpEngineHeader h;
    h.SetData("HTTP/1.1 200 OK\r\nX-Q47-ENCODING: Chunked\r\n\r\n", false, true);
    return h;
}

// Feeds the body whole (seed 0) or in pieces of 1 to 64 bytes from a generator seeded by seed.
int32 Feed(FuzzListener& listener, const uint8_t* body, size_t size, uint32 seed)
{
    listener._HttpHeaderReceived(ChunkedHeader());
    uint32 x = seed;
    for (size_t at = 0; at < size || size == 0;) {
        size_t n = size - at;
        if (seed) {
            x = x * 1103515245u + 12345u;
            const size_t piece = (x >> 16) % 64 + 1;
            n = n < piece ? n : piece;
        }
        const int32 r = listener._HttpDataReceived(reinterpret_cast<const signed char*>(body + at), static_cast<uint32>(n));
        if (r != 0)
            return r;
        at += n;
        if (size == 0)
            break;
    }
    return 0;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    if (size < 2)
        return 0;
    const uint8_t* body = data + 2;
    const size_t n = size - 2;

    FuzzListener whole(0);
    const int32 wholeResult = Feed(whole, body, n, 0);
    FuzzListener pieces(0);
    const int32 piecesResult = Feed(pieces, body, n, data[0] | 1u);
    if (wholeResult != piecesResult || (wholeResult == 0 && whole.m_Log != pieces.m_Log))
        std::abort();

    // A listener that leaves bytes, then a second request on the same observer.
    FuzzListener partial(data[1] % 17 + 1);
    Feed(partial, body, n, data[0] | 1u);
    partial.Next();
    Feed(partial, body, n, 0);
    partial.Next();
    return 0;
}
