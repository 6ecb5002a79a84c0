#include <Platform/Compression/ZCompressor.h>
#include <Platform/Compression/ZUncompressor.h>
#include <Platform/Compression/Zip.h>
#include <Platform/IO/FilterStream.h>
#include <cstring>

namespace pz {
namespace filterstream_detail {

// The compressor of an encode filter with the output it hands on; shared by all copies of the filter.
struct ZipEncodeState : public pzAlloc {
    ZCompressor compressor;
    BinMem output{BinMem::kDefaultGranularity};
    Zip::PCompressLevels level = Zip::eLevelMedium;
    bool gzip = false;
};

struct ZipDecodeState : public pzAlloc {
    ZUncompressor decompressor;
    BinMem output{BinMem::kDefaultGranularity};
};

// The compressors take 32-bit lengths.
bool FitsLength(unsigned long n) { return n <= 0xFFFFFFFFul; }

} // namespace filterstream_detail

FilterStream::FilterStream()
    : m_pHost(nullptr), m_Buffer(1), m_pOutput(nullptr), m_bReading(true), m_bUsed(false), m_bEnded(false)
{
}

FilterStream::~FilterStream() { Close(); }

bool FilterStream::Open(Stream* host, const TFilters& filters, unsigned long bufferSize)
{
    if (!host)
        return false;
    if (bufferSize == 0)
        bufferSize = kDefaultBufferSize;
    // A block left from an earlier, larger Open would be kept by the memory stream: start afresh,
    // so that the block is exactly bufferSize bytes.
    m_Buffer.Close();
    if (!m_Buffer.Open(bufferSize, true) || m_Buffer.GetMemSize() < bufferSize)
        return false;
    m_Filters = filters;
    if (m_Filters.size() != filters.size())
        return false;
    m_pHost = host;
    m_pOutput = nullptr;
    m_bUsed = false;
    m_bEnded = false;
    return true;
}

void FilterStream::Close()
{
    if (!m_pHost)
        return;
    if (!m_bReading) {
        // The final pass runs even on an empty buffer: the filters finish their form (a trailer).
        BinMem* out = RunPipeline(m_Buffer, eFilterLast, nullptr);
        if (out && out->GetSize() > 0)
            m_pHost->Write(out->GetBuffer(), static_cast<unsigned long>(out->GetSize()));
    }
    m_Buffer.SetSize(0);
    m_pHost = nullptr;
    m_pOutput = nullptr;
    m_bUsed = false;
    m_bEnded = false;
}

BinMem* FilterStream::RunPipeline(BinMem& input, TFilterOp op, bool* emptyStage)
{
    if (emptyStage)
        *emptyStage = false;
    BinMem* current = &input;
    if (m_Filters.empty()) {
        input.SeekStart();
        if (emptyStage && input.GetSize() == 0)
            *emptyStage = true;
        return &input;
    }
    for (const TFilter& filter : m_Filters) {
        // An empty filter function is a failure, not a call that asserts and yields null anyway.
        if (!filter)
            return nullptr;
        BinMem* out = filter(*current, op);
        if (!out)
            return nullptr;
        if (emptyStage && out->GetSize() == 0)
            *emptyStage = true;
        current = out;
    }
    return current;
}

int FilterStream::Refill()
{
    for (;;) {
        const unsigned long block = m_Buffer.GetMemSize();
        // The whole block as a window to read into (growing the size would clear it first).
        m_Buffer.SetSize(0);
        unsigned char* window = m_Buffer.AdvanceWrite(block, true);
        const unsigned long got = window ? m_pHost->Read(window, block) : 0;
        if (got == 0 || got > block) {
            m_Buffer.SetSize(0);
            return End();
        }
        m_Buffer.SetSize(static_cast<long>(got));
        m_Buffer.SeekStart();
        BinMem* out = RunPipeline(m_Buffer, eFilterData, nullptr);
        m_pOutput = out;
        if (!out)
            return -1;
        if (out->Tell() < out->GetSize())
            return 1;
        // The filters held everything back (a decompressor waiting for more): read on.
    }
}

int FilterStream::End()
{
    if (m_bEnded || m_Filters.empty()) {
        m_bEnded = true;
        return 0;
    }
    // Once, as Close does for a writer: the filters give what they still hold back (a reference
    // or a character cut off by the end of the input) instead of dropping it.
    m_bEnded = true;
    m_Buffer.SeekStart();
    BinMem* out = RunPipeline(m_Buffer, eFilterLast, nullptr);
    m_pOutput = out;
    if (!out)
        return -1;
    return out->Tell() < out->GetSize() ? 1 : 0;
}

unsigned long FilterStream::Read(void* dst, unsigned long n)
{
    if (!m_pHost || !m_bReading)
        return 0;
    if (n)
        m_bUsed = true;
    unsigned char* d = static_cast<unsigned char*>(dst);
    unsigned long done = 0;
    while (done < n) {
        if (m_pOutput) {
            done += m_pOutput->Read(d + done, n - done);
            if (done == n)
                break;
        }
        const int r = Refill();
        if (r < 0)
            return kFailed;
        if (r == 0)
            break;
    }
    return done;
}

bool FilterStream::Skip(long n)
{
    if (!m_pHost || !m_bReading || n < 0)
        return false;
    if (n)
        m_bUsed = true;
    unsigned long left = static_cast<unsigned long>(n);
    while (left > 0) {
        if (m_pOutput) {
            const unsigned long held = static_cast<unsigned long>(m_pOutput->GetSize() - m_pOutput->Tell());
            const unsigned long take = held < left ? held : left;
            if (take) {
                m_pOutput->Skip(static_cast<long>(take));
                left -= take;
                if (left == 0)
                    break;
            }
        }
        if (Refill() <= 0)
            return false;
    }
    return true;
}

unsigned long FilterStream::GetReadBuff(unsigned char** out, unsigned long n)
{
    if (!m_pHost || !m_bReading)
        return 0;
    m_bUsed = true;
    if (!m_pOutput || m_pOutput->Tell() >= m_pOutput->GetSize()) {
        if (Refill() <= 0)
            return 0;
    }
    return m_pOutput->GetReadBuff(out, n);
}

int FilterStream::PassOut(BinMem& input, unsigned long* written)
{
    BinMem* out = RunPipeline(input, eFilterData, nullptr);
    if (!out) {
        // The bytes of this block are lost.
        m_Buffer.SetSize(0);
        return -1;
    }
    const unsigned long size = static_cast<unsigned long>(out->GetSize());
    if (size) {
        const unsigned long put = m_pHost->Write(out->GetBuffer(), size);
        if (put != size) {
            // The buffer keeps its bytes.
            *written = put;
            return 0;
        }
    }
    m_Buffer.SetSize(0);
    return 1;
}

unsigned long FilterStream::Write(const void* src, unsigned long n)
{
    if (!m_pHost || m_bReading)
        return 0;
    if (n)
        m_bUsed = true;
    const unsigned char* s = static_cast<const unsigned char*>(src);
    const unsigned long block = m_Buffer.GetMemSize();
    unsigned long done = 0;
    for (;;) {
        const unsigned long remaining = n - done;
        const unsigned long held = static_cast<unsigned long>(m_Buffer.GetSize());
        const unsigned long room = block - held;
        BinMem direct(1);
        BinMem* input;
        if (held > 0 || remaining <= room) {
            const unsigned long take = remaining < room ? remaining : room;
            if (take) {
                m_Buffer.SeekEnd();
                unsigned char* at = m_Buffer.AdvanceWrite(take, true);
                if (!at)
                    return done;
                std::memcpy(at, s + done, take);
                done += take;
            }
            if (done == n)
                return n;
            input = &m_Buffer;
        } else {
            // A whole block straight from the caller's memory, without a copy.
            direct.Open(const_cast<unsigned char*>(s + done), block, false);
            done += block;
            input = &direct;
        }
        unsigned long written = 0;
        const int r = PassOut(*input, &written);
        if (r < 0)
            return kFailed;
        if (r == 0)
            return written;
    }
}

bool FilterStream::Rollback(long n)
{
    if (!m_pHost || m_bReading || n < 0 || n >= m_Buffer.GetSize())
        return false;
    m_Buffer.SeekEnd();
    return m_Buffer.Rollback(n);
}

unsigned long FilterStream::GetWriteBuff(unsigned char** out, unsigned long n)
{
    if (!m_pHost || m_bReading)
        return 0;
    const unsigned long block = m_Buffer.GetMemSize();
    if (static_cast<unsigned long>(m_Buffer.GetSize()) >= block) {
        unsigned long written = 0;
        if (PassOut(m_Buffer, &written) <= 0)
            return 0;
    }
    const unsigned long held = static_cast<unsigned long>(m_Buffer.GetSize());
    const unsigned long room = block - held;
    // Any room is a bounded window: SetSize clears what the window adds to the buffer.
    const unsigned long asked = n == 0 ? kAnyRoomWindow : n;
    const unsigned long take = asked > room ? room : asked;
    m_bUsed = true;
    *out = m_Buffer.GetBuffer() + held;
    m_Buffer.SetSize(static_cast<long>(held + take));
    m_Buffer.SeekEnd();
    return take;
}

bool FilterStream::Flush()
{
    if (!m_pHost || m_bReading)
        return false;
    if (m_Buffer.GetSize() == 0)
        return true;
    bool emptyStage = false;
    BinMem* out = RunPipeline(m_Buffer, eFilterFlush, &emptyStage);
    if (!out || emptyStage) {
        m_Buffer.SetSize(0);
        return false;
    }
    const unsigned long size = static_cast<unsigned long>(out->GetSize());
    if (m_pHost->Write(out->GetBuffer(), size) != size)
        return false;
    m_Buffer.SetSize(0);
    return true;
}

long FilterStream::GetSize() const { return m_pHost ? m_pHost->GetSize() : 0; }
long FilterStream::Tell() const { return m_pHost ? m_pHost->Tell() : 0; }
bool FilterStream::SetSize(long) { return false; }
bool FilterStream::Reserve(long) { return false; }
bool FilterStream::Seek(long, PSeekPos) { return false; }
bool FilterStream::SeekStart() { return false; }
bool FilterStream::SeekEnd() { return false; }

bool FilterStream::IsEOF() const
{
    // Filters may still give bytes at the end of the host's data, until its last pass has run.
    return m_pHost && m_pHost->IsEOF() && m_pOutput && m_pOutput->Tell() >= m_pOutput->GetSize() &&
           (m_bEnded || m_Filters.empty());
}

bool FilterStream::CopyTo(Stream& dst, unsigned long srcPos, unsigned long dstPos, unsigned long n)
{
    if (!m_pHost || !m_bReading || srcPos != 0 || n != 0 || m_bUsed || m_pHost->Tell() > 0)
        return false;
    if (!dst.Seek(static_cast<long>(dstPos), eSeekStart))
        return false;
    BinMem chunk(1);
    if (!chunk.Open(kCopyChunk, true) || chunk.GetMemSize() < kCopyChunk)
        return false;
    for (;;) {
        const unsigned long got = Read(chunk.GetBuffer(), kCopyChunk);
        if (got == kFailed)
            return false;
        if (got == 0)
            return true;
        if (dst.Write(chunk.GetBuffer(), got) != got)
            return false;
    }
}

bool FilterStream::CopyFrom(Stream& src, unsigned long srcPos, unsigned long dstPos, unsigned long n)
{
    if (!m_pHost || m_bReading || dstPos != 0 || n != 0 || m_bUsed || m_pHost->Tell() > 0)
        return false;
    if (!src.Seek(static_cast<long>(srcPos), eSeekStart))
        return false;
    BinMem chunk(1);
    if (!chunk.Open(kCopyChunk, true) || chunk.GetMemSize() < kCopyChunk)
        return false;
    for (;;) {
        const unsigned long got = src.Read(chunk.GetBuffer(), kCopyChunk);
        if (got == 0)
            return true;
        if (got > kCopyChunk || Write(chunk.GetBuffer(), got) != got)
            return false;
    }
}

bool FilterStream::operator==(const FilterStream& other) const
{
    return m_pHost && other.m_pHost && *m_pHost == *other.m_pHost;
}

FilterStream::TFilter FilterStream::CreateNopFilter()
{
    return TFilter([](BinMem& input, TFilterOp) -> BinMem* {
        input.SeekStart();
        return &input;
    });
}

FilterStream::TFilter FilterStream::CreateZipEncodeFilter(unsigned int level, bool gzip)
{
    using filterstream_detail::ZipEncodeState;
    shared_ptr<ZipEncodeState> state = make_shared<ZipEncodeState>();
    if (!state)
        return TFilter();
    state->level = static_cast<Zip::PCompressLevels>(level);
    state->gzip = gzip;
    if (!state->compressor.Init(state->level, gzip))
        return TFilter();
    return TFilter([state](BinMem& input, TFilterOp op) -> BinMem* {
        const unsigned long size = static_cast<unsigned long>(input.GetSize());
        if (!filterstream_detail::FitsLength(size))
            return nullptr;
        BinMem& out = state->output;
        if (op == eFilterData || op == eFilterLast) {
            const bool finish = op == eFilterLast;
            if (!out.Open(size, true) || !state->compressor.Compress(input.GetBuffer(), static_cast<uint32>(size), out, finish))
                return nullptr;
            // A finished stream cannot take more input: the next block starts a new one.
            if (finish && !state->compressor.Init(state->level, state->gzip))
                return nullptr;
        } else if (op == eFilterFlush) {
            if (size) {
                if (!out.Open(size, true) || !state->compressor.Compress(input.GetBuffer(), static_cast<uint32>(size), out, false))
                    return nullptr;
            } else {
                out.SetSize(0);
            }
            if (!state->compressor.Flush(out))
                return nullptr;
        } else {
            return nullptr;
        }
        out.SeekStart();
        return &out;
    });
}

FilterStream::TFilter FilterStream::CreateZipDecodeFilter(bool gzip)
{
    using filterstream_detail::ZipDecodeState;
    shared_ptr<ZipDecodeState> state = make_shared<ZipDecodeState>();
    if (!state || !state->decompressor.Init(gzip))
        return TFilter();
    return TFilter([state](BinMem& input, TFilterOp op) -> BinMem* {
        // Inflating has no form of its own to finish or flush: the last block (a reader's end of
        // input) is inflated as any other, a flush is refused.
        if (op != eFilterData && op != eFilterLast)
            return nullptr;
        const unsigned long size = static_cast<unsigned long>(input.GetSize());
        if (!filterstream_detail::FitsLength(size))
            return nullptr;
        BinMem& out = state->output;
        if (!out.Open(size, true))
            return nullptr;
        // Blocks are pieces of one stream: the buffer form inflates what has arrived and keeps
        // the rest pending for the next block.
        const unsigned char* src = input.GetBuffer();
        uint32 left = static_cast<uint32>(size);
        unsigned char piece[4096];
        for (;;) {
            uint32 inLen = left;
            uint32 outLen = sizeof piece;
            if (!state->decompressor.Uncompress(src, inLen, piece, outLen))
                return nullptr;
            if (outLen && out.Write(piece, outLen) != outLen)
                return nullptr;
            src += inLen;
            left -= inLen;
            if (outLen < sizeof piece && (left == 0 || inLen == 0))
                break;
        }
        out.SeekStart();
        return &out;
    });
}

} // namespace pz
