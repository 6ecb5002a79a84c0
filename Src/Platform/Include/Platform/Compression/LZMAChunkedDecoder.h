#pragma once
// Incremental LZMA decoding of bytes that arrive piece by piece (bodies in "q47-lzma-chunked"):
// each LZMA stream's header starts it, the decoded bytes are lent to a listener straight from the
// decoder's dictionary, and several streams may follow one another in the input.
#include <Platform/Alloc/MemMgr.h>
#include <Platform/Types.h>

// The signed byte of the compressed input.
typedef std::int8_t int8;

namespace pz {

class LZMAChunkedDecoderPrivate;

class LZMAChunkedDecoder : public pzAlloc {
public:
    // Implemented by the user of the decoder; called on the thread that calls Decode.
    class LZMAChunkedDecoderListener {
    public:
        // A new LZMA stream begins with this uncompressed size (all bits set: unknown).
        virtual void DecodingStarted(const unsigned long& unpackSize) = 0;
        // size new bytes, valid only during the call. Non-zero stops decoding; Decode returns it.
        virtual int32 DecodingData(signed char* data, unsigned int size) = 0;
        // The current stream ended. Non-zero is returned by Decode; Reset may be called from here.
        virtual int32 DecodingFinished() = 0;
        virtual ~LZMAChunkedDecoderListener() = default;
    };

    // Results of Decode besides 0 and the listener's own.
    enum PResults : int32 {
        eNoMemory = -14,      // properties not loadable, dictionary too large or no memory
        eInternalAbort = -21, // corrupt data, or the stream ended before its declared size
    };
    // Largest dictionary a header may ask for: our writers use 128 KiB, and anything beyond this
    // is a hostile or broken header rather than a stream worth the memory.
    static constexpr uint32 kMaxDictionarySize = 64u << 20;

    // The listener is not owned. Should the private state not be allocated, Decode answers
    // eNoMemory.
    explicit LZMAChunkedDecoder(LZMAChunkedDecoderListener* listener);
    LZMAChunkedDecoder(const LZMAChunkedDecoder&) = delete;
    LZMAChunkedDecoder& operator=(const LZMAChunkedDecoder&) = delete;
    virtual ~LZMAChunkedDecoder();

    // Feeds *len bytes; *len becomes the count consumed. Unconsumed bytes (such as a partial
    // header) must be presented again in front of the next piece. finish: no more bytes of the
    // current stream will come, so it must end from what the decoder holds; a stream that cannot
    // reach its declared size (or, size unknown, its end marker) then fails with eInternalAbort.
    // After eInternalAbort from corrupt data the stream stays started: Reset before reuse.
    int32 Decode(const int8* data, uint32* len, bool finish);
    // Drops the current stream and its decoder memory.
    void Reset();

private:
    LZMAChunkedDecoderPrivate* m_pPrivate;
};

} // namespace pz
