/*
 * Compresses and expands LZMA data between streams, collectors and memory. The stream and
 * collector forms wrap their arguments in small adapters that the LZMA SDK calls back, then meet
 * in one encoder and one decoder. The encoder writes a 13-byte header, five property bytes and the
 * unpacked size, ahead of the data; the decoder reads the same header to size its dictionary and
 * to learn where to stop. EncodeChunk builds on the encoder: it writes the payload first and the
 * chunk header afterwards, once length and method are known.
 */
#include "LZMAAdapters.h"
#include <Platform/Alloc/MemMgr.h>
#include <Platform/Compression/LZMAChunkedDecoder.h>
#include <Platform/Compression/LZMAUtil.h>
#include <Platform/IO/MemStream.h>
#include <Platform/IO/StreamBase.h>
#include <Platform/Utils/Platform.h>
#include <lzma/LzmaDec.h>
#include <lzma/LzmaEnc.h>
#include <cstring>

namespace pz {
namespace lzma_detail {

namespace {

void* LzmaHeapAlloc(void*, size_t size)
{
    // A null result is how the SDK learns that memory is short, so without a memory manager
    // LzmaEnc_Create and LzmaDec_Allocate report failure.
    Platform::PPlatformData* data = Platform::GetPlatformDataPtr();
    return data && data->m_pMemMgr ? data->m_pMemMgr->Malloc(static_cast<unsigned long>(size)) : nullptr;
}

void LzmaHeapFree(void*, void* address)
{
    if (address)
        HeapFree(address);
}

SRes LzmaStreamRead(void* p, void* buf, size_t* size)
{
    // The SDK hands back the address of vt, so this cast holds only while vt is the first member
    // of the adapter.
    PStreamIn* self = reinterpret_cast<PStreamIn*>(p);
    *size = self->m_pStream->Read(buf, static_cast<unsigned long>(*size));
    return SZ_OK;
}

size_t LzmaStreamWrite(void* p, const void* buf, size_t size)
{
    PStreamOut* self = reinterpret_cast<PStreamOut*>(p);
    return self->m_pStream->Write(buf, static_cast<unsigned long>(size));
}

// The collector takes a block whole or refuses it: a refusal becomes a count of 0, which the SDK
// treats as a write error.
size_t LzmaCollectorWrite(void* p, const void* buf, size_t size)
{
    PCollectorOut* self = reinterpret_cast<PCollectorOut*>(p);
    return (*self->m_pCollector)(static_cast<const unsigned char*>(buf), static_cast<unsigned long>(size)) ? size : 0;
}

} // namespace

ISzAlloc* MemAlloc()
{
    static ISzAlloc alloc = {&LzmaHeapAlloc, &LzmaHeapFree};
    return &alloc;
}

PStreamIn::PStreamIn(Stream& stream) : vt{&LzmaStreamRead}, m_pStream(&stream) {}
PStreamOut::PStreamOut(Stream& stream) : vt{&LzmaStreamWrite}, m_pStream(&stream) {}
// Keeps the address of the collector, which must outlive the adapter; the callers below pass their
// own by-value parameter, which lives until they return.
PCollectorOut::PCollectorOut(const lzma_util::TCollector& collector) : vt{&LzmaCollectorWrite}, m_pCollector(&collector)
{
}

} // namespace lzma_detail

namespace lzma_util {

namespace {

// Bytes still to read from the position; a position past the end counts as none, so that a
// size of "unknown" is never written by accident.
long LzmaRemaining(const Stream& in)
{
    const long left = in.GetSize() - in.Tell();
    return left > 0 ? left : 0;
}

// n bytes of in from its position into out at its position.
bool LzmaCopyInto(Stream& in, BinMem& out, unsigned long n)
{
    if (n == 0)
        return true;
    // The room is claimed before it is filled, so after a short read out has already moved over
    // bytes that hold no input; callers give up on false.
    unsigned char* dst = out.AdvanceWrite(n, true);
    return dst && in.Read(dst, n) == n;
}

} // namespace

bool EncodeStream(ISeqInStream& in, ISeqOutStream& out, long size, TCompressionLevel level)
{
    ISzAlloc* alloc = lzma_detail::MemAlloc();
    CLzmaEncHandle encoder = LzmaEnc_Create(alloc);
    if (!encoder)
        return false;
    CLzmaEncProps props;
    LzmaEncProps_Init(&props);
    props.level = level;
    props.dictSize = kDictionarySize;
    // The end marker is what lets Decode2 accept a stream whose header does not give the size.
    props.writeEndMark = 1;
    LzmaEncProps_Normalize(&props);
    unsigned char header[kStreamHeaderSize];
    SizeT propsSize = LZMA_PROPS_SIZE;
    bool ok = LzmaEnc_SetProps(encoder, &props) == SZ_OK &&
              LzmaEnc_WriteProperties(encoder, header, &propsSize) == SZ_OK && propsSize == LZMA_PROPS_SIZE;
    if (ok) {
        // Going through int64 extends the sign where long has 32 bits, so -1 becomes all ones, the
        // value for an unknown size. The bytes go out lowest first: 1000 is stored as E8 03 and
        // six zeros.
        uint64 unpacked = static_cast<uint64>(static_cast<int64>(size));
        for (unsigned i = 0; i < 8; ++i)
            header[LZMA_PROPS_SIZE + i] = static_cast<unsigned char>(unpacked >> (8 * i));
        ok = out.Write(&out, header, kStreamHeaderSize) == kStreamHeaderSize &&
             LzmaEnc_Encode(encoder, &out, &in, nullptr, alloc, alloc) == SZ_OK;
    }
    LzmaEnc_Destroy(encoder, alloc, alloc);
    return ok;
}

bool EncodeStream(Stream& in, Stream& out, TCompressionLevel level, bool rewind)
{
    if (rewind && !in.SeekStart())
        return false;
    lzma_detail::PStreamIn src(in);
    lzma_detail::PStreamOut dst(out);
    return EncodeStream(src.vt, dst.vt, LzmaRemaining(in), level);
}

bool EncodeStream(Stream& in, TCollector collector, TCompressionLevel level, bool rewind)
{
    if (rewind && !in.SeekStart())
        return false;
    lzma_detail::PStreamIn src(in);
    lzma_detail::PCollectorOut dst(collector);
    return EncodeStream(src.vt, dst.vt, LzmaRemaining(in), level);
}

// Feeds the decoder in blocks until the size is reached or, for an unknown size, until the end
// marker. Input is read up to 8192 bytes ahead, so in may stand past the compressed data on
// return.
int32 Decode2(CLzmaDec* decoder, ISeqOutStream* out, ISeqInStream* in, unsigned long long size)
{
    enum { kInSize = 8192, kOutSize = 16384 };
    unsigned char inBuf[kInSize];
    unsigned char outBuf[kOutSize];
    // Settled before the loop, because size is counted down even when it is unknown.
    const bool known = size != kUnknownSize;
    size_t inPos = 0;
    size_t inSize = 0;
    LzmaDec_Init(decoder);
    for (;;) {
        if (inPos == inSize) {
            inSize = kInSize;
            inPos = 0;
            const SRes read = in->Read(in, inBuf, &inSize);
            if (read != SZ_OK)
                return read;
        }
        SizeT outProcessed = kOutSize;
        ELzmaFinishMode mode = LZMA_FINISH_ANY;
        // Less than one output block is left, so the decoder is held to exactly that many bytes.
        // With 20000 bytes in all, 3616 remain after the first 16384 and are asked for with
        // LZMA_FINISH_END.
        if (known && size < kOutSize) {
            outProcessed = static_cast<SizeT>(size);
            mode = LZMA_FINISH_END;
        }
        SizeT inProcessed = inSize - inPos;
        ELzmaStatus status;
        const SRes res =
            LzmaDec_DecodeToBuf(decoder, outBuf, &outProcessed, inBuf + inPos, &inProcessed, mode, &status);
        inPos += inProcessed;
        size -= outProcessed;
        // Output is passed on before res is looked at, so out also receives the bytes decoded
        // ahead of an error.
        if (out && outProcessed && out->Write(out, outBuf, outProcessed) != outProcessed)
            return SZ_ERROR_WRITE;
        if (res != SZ_OK)
            return res;
        if (known && size == 0)
            return SZ_OK;
        if (inProcessed == 0 && outProcessed == 0) {
            // No progress: the input has ended. Only an end marker makes that a proper end.
            if (known || status != LZMA_STATUS_FINISHED_WITH_MARK)
                return SZ_ERROR_DATA;
            return SZ_OK;
        }
    }
}

// The header holds one property byte, the dictionary size in four bytes from offset 1, and the
// unpacked size in eight bytes from offset 5.
bool DecodeStream(ISeqInStream& in, ISeqOutStream& out)
{
    unsigned char header[kStreamHeaderSize];
    if (SeqInStream_Read(&in, header, kStreamHeaderSize) != SZ_OK)
        return false;
    // The header names the dictionary to allocate: a hostile one must not pick any size.
    if (lzma_detail::ReadLE32(header + 1) > LZMAChunkedDecoder::kMaxDictionarySize)
        return false;
    ISzAlloc* alloc = lzma_detail::MemAlloc();
    CLzmaDec decoder;
    // Clears the decoder's pointers, which LzmaDec_Allocate would otherwise take for earlier
    // buffers to be freed.
    LzmaDec_Construct(&decoder);
    if (LzmaDec_Allocate(&decoder, header, LZMA_PROPS_SIZE, alloc) != SZ_OK)
        return false;
    const int32 res = Decode2(&decoder, &out, &in, lzma_detail::ReadLE64(header + LZMA_PROPS_SIZE));
    LzmaDec_Free(&decoder, alloc);
    return res == SZ_OK;
}

bool DecodeStream(Stream& in, Stream& out, bool rewind)
{
    if (rewind && !in.SeekStart())
        return false;
    lzma_detail::PStreamIn src(in);
    lzma_detail::PStreamOut dst(out);
    return DecodeStream(src.vt, dst.vt);
}

bool DecodeStream(Stream& in, TCollector collector, bool rewind)
{
    if (rewind && !in.SeekStart())
        return false;
    lzma_detail::PStreamIn src(in);
    lzma_detail::PCollectorOut dst(collector);
    return DecodeStream(src.vt, dst.vt);
}

bool EncodeChunk(Stream& in, BinMem& out, TCompressionLevel level)
{
    const long inSize = in.GetSize();
    // 139: what the LZMA form may exceed the input by before the stored form takes over.
    if (inSize < 0 || !out.Open(static_cast<unsigned long>(inSize) + 139, true) ||
        !out.Seek(kChunkHeaderRoom, Stream::eSeekStart))
        return false;
    unsigned char method = 0;
    if (level == eLevel0) {
        if (!LzmaCopyInto(in, out, static_cast<unsigned long>(LzmaRemaining(in))))
            return false;
    } else {
        if (!EncodeStream(in, out, level, false))
            return false;
        if (out.GetSize() < inSize) {
            method = 1;
        } else {
            // Not smaller: store the input as it is.
            if (!out.SetSize(kChunkHeaderRoom) || !out.Seek(kChunkHeaderRoom, Stream::eSeekStart) || !in.SeekStart() ||
                !LzmaCopyInto(in, out, static_cast<unsigned long>(inSize)))
                return false;
        }
    }
    // Counts the payload alone; the room kept in front of it is not part of the stored length.
    uint64 length = static_cast<uint64>(out.GetSize()) - kChunkHeaderRoom;
    unsigned char header[kChunkHeaderRoom];
    std::memcpy(header, "MIRTA", 5);
    unsigned h = 5;
    // Seven bits go into each byte, lowest first, with the top bit set while more follow: 300
    // becomes AC 02, which makes h 8 once the method byte is added.
    do {
        if (h == 10)
            return false; // beyond 5 length bytes the header no longer fits its room
        unsigned char group = static_cast<unsigned char>(length & 0x7F);
        length >>= 7;
        header[h++] = static_cast<unsigned char>(group | (length ? 0x80 : 0));
    } while (length);
    header[h++] = method;
    // The header varies in length, so it is set against the payload and any unused room stays in
    // front. Readers must start from the position left here, not from offset 0.
    std::memcpy(out.GetBuffer() + (kChunkHeaderRoom - h), header, h);
    return out.Seek(static_cast<long>(kChunkHeaderRoom - h), Stream::eSeekStart);
}

} // namespace lzma_util
} // namespace pz
