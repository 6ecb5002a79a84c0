// The chunked LZMA decoder fed 1 KiB at a time, the way HTTP bodies arrive, against the SDK's
// one-call LzmaDecode of the same stream into a buffer. Both copy the decoded bytes into one
// output buffer; the chunked side also pays for its dictionary, LzmaDecode decodes in place.
#include <Platform/Compression/LZMAChunkedDecoder.h>
#include <Platform/Compression/LZMAUtil.h>
#include <Platform/IO/MemStream.h>
#include <Platform/Utils/Platform.h>
#include "support/BenchMain.h"
#include <benchmark/benchmark.h>
#include <lzma/LzmaDec.h>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

namespace {

// Times two ways of decoding one LZMA stream and checks what each leaves in its output against the
// original text. Both benchmarks take text and stream from a shared cache, filled on the first
// request for a size, before the timed loop. One hands the whole stream to LzmaDecode; the other
// pushes pieces of kPiece bytes through the decoder, whose listener gathers the output in a buffer
// sized beforehand.
constexpr size_t kPiece = 1024;

// The fixed seed gives the same text on every run. Bits 16 and up of x choose the word; once in
// 256 steps the low byte is zero and x itself is added in decimal, to break up the repetition.
std::string LzmaBenchInput(size_t n)
{
    static const char* const words[] = {"road ", "tile ", "route ", "junction ", "layer ", "node ", "edge "};
    std::string s;
    unsigned x = 12345;
    while (s.size() < n) {
        x = x * 1103515245u + 12345u;
        s += words[(x >> 16) % 7];
        if ((x & 0xFF) == 0)
            s += std::to_string(x);
    }
    s.resize(n);
    return s;
}

struct LzmaBenchCase {
    std::string plain;
    std::string packed;
};

// The reference points into the vector, which may move its entries when a new size is added, so a
// benchmark fetches its case once and holds no other.
const LzmaBenchCase& LzmaBenchData(size_t n)
{
    static std::vector<std::pair<size_t, LzmaBenchCase>> cache;
    for (const auto& entry : cache)
        if (entry.first == n)
            return entry.second;
    LzmaBenchCase c;
    c.plain = LzmaBenchInput(n);
    pz::BinMem in(const_cast<char*>(c.plain.data()), static_cast<unsigned long>(n), false);
    pz::BinMem out;
    if (!pz::lzma_util::EncodeStream(in, out, pz::lzma_util::eLevel5, true))
        std::abort();
    c.packed.assign(reinterpret_cast<const char*>(out.GetBuffer()), static_cast<size_t>(out.GetSize()));
    cache.emplace_back(n, std::move(c));
    return cache.back().second;
}

void* LzmaBenchAlloc(void*, size_t n) { return std::malloc(n); }
void LzmaBenchFree(void*, void* p) { std::free(p); }
ISzAlloc g_LzmaBenchAlloc = {&LzmaBenchAlloc, &LzmaBenchFree};

void DecodeWhole(benchmark::State& state)
{
    const LzmaBenchCase& c = LzmaBenchData(static_cast<size_t>(state.range(0)));
    std::string out(c.plain.size(), '\0');
    for (auto _ : state) {
        // Both lengths are in-out arguments and must be set again on each pass. The 13 bytes
        // skipped are the stream's header: 5 of properties, passed on their own below, and 8 of
        // unpacked size.
        SizeT outLen = out.size();
        SizeT inLen = c.packed.size() - 13;
        ELzmaStatus status;
        const SRes r = LzmaDecode(
            reinterpret_cast<Byte*>(&out[0]), &outLen, reinterpret_cast<const Byte*>(c.packed.data()) + 13, &inLen,
            reinterpret_cast<const Byte*>(c.packed.data()), 5, LZMA_FINISH_END, &status, &g_LzmaBenchAlloc);
        if (r != SZ_OK || outLen != out.size()) {
            state.SkipWithError("LzmaDecode failed");
            break;
        }
        benchmark::DoNotOptimize(out.data());
    }
    if (out != c.plain)
        state.SkipWithError("wrong output");
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * c.plain.size()));
}

class LzmaBenchSink : public pz::LZMAChunkedDecoder::LZMAChunkedDecoderListener {
public:
    void DecodingStarted(const unsigned long&) override { m_nAt = 0; }
    int32 DecodingData(signed char* data, unsigned int size) override
    {
        // Data that would overrun m_Out is refused, so m_Out must have its full size before
        // decoding starts.
        if (m_nAt + size > m_Out.size())
            return 1;
        std::memcpy(&m_Out[m_nAt], data, size);
        m_nAt += size;
        return 0;
    }
    int32 DecodingFinished() override { return 0; }

    std::string m_Out;
    size_t m_nAt = 0;
};

void DecodeChunked(benchmark::State& state)
{
    const LzmaBenchCase& c = LzmaBenchData(static_cast<size_t>(state.range(0)));
    LzmaBenchSink sink;
    sink.m_Out.assign(c.plain.size(), '\0');
    pz::LZMAChunkedDecoder decoder(&sink);
    std::string pending;
    bool ok = true;
    for (auto _ : state) {
        pending.clear();
        for (size_t at = 0; ok && at < c.packed.size(); at += kPiece) {
            pending.append(c.packed, at, kPiece);
            const bool last = at + kPiece >= c.packed.size();
            // Decode returns in len how much it took, and the rest stays in pending ahead of the
            // next piece. A packed size of 2500 gives pieces of 1024, 1024 and 452 bytes; after
            // the last one the calls go on until one takes nothing.
            for (;;) {
                uint32 len = static_cast<uint32>(pending.size());
                if (decoder.Decode(reinterpret_cast<const int8*>(pending.data()), &len, last) != 0) {
                    ok = false;
                    break;
                }
                pending.erase(0, len);
                if (!last || len == 0)
                    break;
            }
        }
        if (!ok) {
            state.SkipWithError("chunked decoding failed");
            break;
        }
        benchmark::DoNotOptimize(sink.m_Out.data());
    }
    // The sink's buffer still holds the bytes of earlier passes, so a final pass that stopped
    // short could compare equal; the count in m_nAt rules that out.
    if (ok && (sink.m_nAt != c.plain.size() || sink.m_Out != c.plain))
        state.SkipWithError("wrong output");
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * c.plain.size()));
}

} // namespace

int main(int argc, char** argv)
{
    return qorbench::RunWithPlatform(argc, argv, "lzmadecode", "chunked", [] {
        for (long size : {64L << 10, 1L << 20, 8L << 20}) {
            benchmark::RegisterBenchmark("decode/lzmadecode", &DecodeWhole)->Arg(size)->Unit(benchmark::kMicrosecond);
            benchmark::RegisterBenchmark("decode/chunked", &DecodeChunked)->Arg(size)->Unit(benchmark::kMicrosecond);
        }
    }, true);
}
