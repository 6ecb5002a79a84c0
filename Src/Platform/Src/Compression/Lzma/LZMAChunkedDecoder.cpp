#include "LZMAAdapters.h"
#include <Platform/Compression/LZMAChunkedDecoder.h>
#include <Platform/Compression/LZMAUtil.h>
#include <Platform/Utils/System.h>
#include <lzma/LzmaDec.h>

namespace pz {

// The decoder state behind LZMAChunkedDecoder; the SDK decoder and its dictionary exist only
// while a stream is started.
class LZMAChunkedDecoderPrivate : public pzAlloc {
public:
    explicit LZMAChunkedDecoderPrivate(LZMAChunkedDecoder::LZMAChunkedDecoderListener* listener) : m_pListener(listener)
    {
        LzmaDec_Construct(&m_Decoder);
    }
    virtual ~LZMAChunkedDecoderPrivate() { Stop(); }

    // Frees the decoder and returns to "waiting for a header".
    void Stop()
    {
        if (m_bStarted)
            LzmaDec_Free(&m_Decoder, lzma_detail::MemAlloc());
        m_bStarted = false;
        m_bUnknownSize = false;
        m_nUnpackSize = 0;
    }

    bool m_bStarted = false;
    // The header said "unknown": the stream runs to its end marker and the count means nothing.
    bool m_bUnknownSize = false;
    uint64 m_nUnpackSize = 0;
    LZMAChunkedDecoder::LZMAChunkedDecoderListener* m_pListener;
    CLzmaDec m_Decoder;
};

LZMAChunkedDecoder::LZMAChunkedDecoder(LZMAChunkedDecoderListener* listener)
    : m_pPrivate(new LZMAChunkedDecoderPrivate(listener))
{
}

LZMAChunkedDecoder::~LZMAChunkedDecoder() { delete m_pPrivate; }

void LZMAChunkedDecoder::Reset()
{
    if (m_pPrivate)
        m_pPrivate->Stop();
}

int32 LZMAChunkedDecoder::Decode(const int8* data, uint32* len, bool finish)
{
    uint32 given = len ? *len : 0;
    if (!data)
        given = 0;
    const unsigned char* in = reinterpret_cast<const unsigned char*>(data);
    uint32 n = given;
    auto done = [&](int32 result) {
        if (len)
            *len = given - n;
        return result;
    };
    LZMAChunkedDecoderPrivate* d = m_pPrivate;
    if (!d)
        return done(eNoMemory);
    static const unsigned char kNoInput = 0;
    if (!in)
        in = &kNoInput;

    for (;;) {
        if (n == 0) {
            if (d->m_nUnpackSize == 0 || !finish || !d->m_bStarted)
                return done(0);
        } else if (!d->m_bStarted) {
            if (n < lzma_util::kStreamHeaderSize)
                return done(0); // the partial header waits for the rest
            // The dictionary is allocated whole up front: a header naming gigabytes must not get them.
            if (lzma_detail::ReadLE32(in + 1) > kMaxDictionarySize)
                return done(eNoMemory);
            LzmaDec_Construct(&d->m_Decoder);
            if (LzmaDec_Allocate(&d->m_Decoder, in, LZMA_PROPS_SIZE, lzma_detail::MemAlloc()) != SZ_OK)
                return done(eNoMemory);
            d->m_nUnpackSize = lzma_detail::ReadLE64(in + LZMA_PROPS_SIZE);
            d->m_bUnknownSize = d->m_nUnpackSize == lzma_util::kUnknownSize;
            in += lzma_util::kStreamHeaderSize;
            n -= lzma_util::kStreamHeaderSize;
            LzmaDec_Init(&d->m_Decoder);
            d->m_bStarted = true;
            const unsigned long unpackSize = static_cast<unsigned long>(d->m_nUnpackSize);
            if (d->m_pListener)
                d->m_pListener->DecodingStarted(unpackSize);
            if (!d->m_bStarted)
                return done(0); // the listener reset us
        }

        CLzmaDec& dec = d->m_Decoder;
        if (dec.dicPos == dec.dicBufSize)
            dec.dicPos = 0;
        const SizeT start = dec.dicPos;
        SizeT limit = dec.dicBufSize;
        ELzmaFinishMode mode = LZMA_FINISH_ANY;
        if (d->m_nUnpackSize <= dec.dicBufSize - start) {
            limit = start + static_cast<SizeT>(d->m_nUnpackSize);
            mode = LZMA_FINISH_END;
        }
        SizeT taken = n;
        ELzmaStatus status;
        if (LzmaDec_DecodeToDic(&dec, limit, in, &taken, mode, &status) != SZ_OK)
            return done(eInternalAbort);
        const SizeT produced = dec.dicPos - start;
        d->m_nUnpackSize -= produced;
        in += taken;
        n -= static_cast<uint32>(taken);
        if (produced && d->m_pListener) {
            const int32 r = d->m_pListener->DecodingData(reinterpret_cast<signed char*>(dec.dic + start),
                                                         static_cast<unsigned int>(produced));
            if (r != 0)
                return done(r);
            if (!d->m_bStarted)
                return done(0);
        }

        const bool ended =
            status == LZMA_STATUS_FINISHED_WITH_MARK || status == LZMA_STATUS_MAYBE_FINISHED_WITHOUT_MARK;
        // The caller has nothing more for this stream and the decoder cannot go on without it.
        const bool cut = !ended && finish && n == 0 && taken == 0 && produced == 0;
        if (ended || cut) {
            const uint64 unpackSize = d->m_nUnpackSize;
            // Counted down from all ones, an unknown size never reaches 0: only a declared size
            // can be missed.
            if (!d->m_bUnknownSize)
                PZ_ASSERT(!unpackSize);
            // What was decoded has been delivered; a stream short of its declared size (or cut
            // before its end marker) is still a failure, not a finished stream.
            const bool complete = !cut && (unpackSize == 0 || d->m_bUnknownSize);
            d->Stop();
            if (!complete)
                return done(eInternalAbort);
            if (d->m_pListener) {
                const int32 r = d->m_pListener->DecodingFinished();
                if (r != 0)
                    return done(r);
            }
        }
        if (taken == 0 || produced == 0)
            return done(0);
    }
}

} // namespace pz
