#include <Platform/Alloc/MemMgr.h>
#include <Platform/IO/BinFile.h>
#include <Platform/Strings/DString.h>
#include <Platform/Strings/MD5.h>
#include <Platform/Utils/Platform.h>
#include <Platform/Utils/System.h>
#include <cstring>

namespace pz {
namespace md5_detail {

// Files are read in pieces of this size.
const uint32 kPiece = 65536;

// The piece buffer: from the platform heap when it gives one, else a smaller one on the stack.
// The digest does not depend on the piece size.
class PieceBuffer {
public:
    PieceBuffer()
    {
        Platform::PPlatformData* data = Platform::GetPlatformDataPtr();
        if (data && data->m_pMemMgr)
            m_pHeap = static_cast<uint8*>(data->m_pMemMgr->Malloc(kPiece));
    }
    ~PieceBuffer() { HeapFree(m_pHeap); }
    PieceBuffer(const PieceBuffer&) = delete;
    PieceBuffer& operator=(const PieceBuffer&) = delete;
    uint8* Data() { return m_pHeap ? m_pHeap : m_Local; }
    uint32 Size() const { return m_pHeap ? kPiece : static_cast<uint32>(sizeof m_Local); }

private:
    uint8* m_pHeap = nullptr;
    uint8 m_Local[4096];
};

inline uint32 F(uint32 x, uint32 y, uint32 z) { return (x & y) | (~x & z); }
inline uint32 G(uint32 x, uint32 y, uint32 z) { return (x & z) | (y & ~z); }
inline uint32 H(uint32 x, uint32 y, uint32 z) { return x ^ y ^ z; }
inline uint32 I(uint32 x, uint32 y, uint32 z) { return y ^ (x | ~z); }
inline uint32 Rotl(uint32 x, int n) { return (x << n) | (x >> (32 - n)); }

template <uint32 (*Fn)(uint32, uint32, uint32)>
inline void Step(uint32& a, uint32 b, uint32 c, uint32 d, uint32 x, int s, uint32 ac)
{
    a = Rotl(a + Fn(b, c, d) + x + ac, s) + b;
}

} // namespace md5_detail

MD5::MD5() { init(); }

MD5::MD5(FILE* file)
{
    init();
    update(file, false);
    finalize();
}

void MD5::init()
{
    state[0] = 0x67452301;
    state[1] = 0xEFCDAB89;
    state[2] = 0x98BADCFE;
    state[3] = 0x10325476;
    count[0] = count[1] = 0;
    std::memset(buffer, 0, sizeof buffer);
    std::memset(digest, 0, sizeof digest);
    finalized = false;
    m_bPendingCR = false;
}

void MD5::update(const uint8* data, uint32 len)
{
    if (finalized || !data || len == 0)
        return;
    uint32 index = (count[0] >> 3) & 0x3F;
    // The bit count is 64 bits over two words; len << 3 may carry into the high word.
    uint32 low = count[0] + (len << 3);
    if (low < count[0])
        ++count[1];
    count[0] = low;
    count[1] += len >> 29;

    uint32 room = 64 - index;
    uint32 i = 0;
    if (len >= room) {
        std::memcpy(buffer + index, data, room);
        transform(buffer);
        for (i = room; i + 63 < len; i += 64)
            transform(data + i);
        index = 0;
    }
    std::memcpy(buffer + index, data + i, len - i);
}

void MD5::skipDOSFrm(uint8* data, int& len)
{
    if (!data || len <= 0)
        return;
    int w = 0;
    for (int r = 0; r < len; ++r) {
        if (data[r] == 0x0D && r + 1 < len && data[r + 1] == 0x0A)
            continue;
        data[w++] = data[r];
    }
    len = w;
}

void MD5::flushPendingCR()
{
    if (m_bPendingCR) {
        m_bPendingCR = false;
        const uint8 cr = 0x0D;
        update(&cr, 1);
    }
}

void MD5::updatePiece(uint8* data, int len, bool dosForm)
{
    if (len <= 0)
        return;
    if (!dosForm) {
        update(data, static_cast<uint32>(len));
        return;
    }
    if (m_bPendingCR) {
        m_bPendingCR = false;
        if (data[0] != 0x0A) {
            const uint8 cr = 0x0D;
            update(&cr, 1);
        }
    }
    // A CR at the very end may belong to an LF at the start of the next piece.
    if (data[len - 1] == 0x0D) {
        m_bPendingCR = true;
        --len;
    }
    skipDOSFrm(data, len);
    update(data, static_cast<uint32>(len));
}

void MD5::update(FILE* file, bool dosForm)
{
    if (!file)
        return;
    md5_detail::PieceBuffer piece;
    m_bPendingCR = false;
    for (;;) {
        size_t got = std::fread(piece.Data(), 1, piece.Size(), file);
        if (got == 0)
            break;
        updatePiece(piece.Data(), static_cast<int>(got), dosForm);
    }
    flushPendingCR();
    std::fclose(file);
}

bool MD5::update(const StringW& path, bool dosForm)
{
    BinFile file(path.GetString(), BinFile::eRead);
    if (!file.IsOpen())
        return false;
    md5_detail::PieceBuffer piece;
    m_bPendingCR = false;
    for (;;) {
        unsigned long got = file.Read(piece.Data(), piece.Size());
        updatePiece(piece.Data(), static_cast<int>(got), dosForm);
        if (got < piece.Size())
            break;
    }
    flushPendingCR();
    // A short read before the end of the file is a failed read, not the end.
    const bool whole = file.Tell() >= file.GetSize();
    file.Close();
    return whole;
}

void MD5::finalize()
{
    if (finalized)
        return;
    static const uint8 kPadding[64] = {0x80};
    uint8 bits[8];
    encode(bits, count, 8);
    // Pad to 56 modulo 64, leaving room for the 64-bit count.
    uint32 index = (count[0] >> 3) & 0x3F;
    uint32 padLen = index < 56 ? 56 - index : 120 - index;
    update(kPadding, padLen);
    update(bits, 8);
    encode(digest, state, 16);
    std::memset(buffer, 0, sizeof buffer);
    finalized = true;
}

void MD5::finalize(StringABase& out)
{
    finalize();
    if (out.SetLength(16))
        std::memcpy(out.GetPtr(), digest, 16);
}

bool MD5::raw_digest(uint8* out) const
{
    if (!finalized || !out)
        return false;
    std::memcpy(out, digest, 16);
    return true;
}

void MD5::hex_digest(char* out) const
{
    if (!out)
        return;
    out[0] = 0;
    if (!finalized)
        return;
    static const char kDigits[] = "0123456789abcdef";
    for (int i = 0; i < 16; ++i) {
        out[2 * i] = kDigits[digest[i] >> 4];
        out[2 * i + 1] = kDigits[digest[i] & 15];
    }
    out[32] = 0;
}

void MD5::encode(uint8* out, const uint32* in, uint32 len)
{
    for (uint32 i = 0, j = 0; j + 3 < len; ++i, j += 4) {
        out[j] = static_cast<uint8>(in[i]);
        out[j + 1] = static_cast<uint8>(in[i] >> 8);
        out[j + 2] = static_cast<uint8>(in[i] >> 16);
        out[j + 3] = static_cast<uint8>(in[i] >> 24);
    }
}

void MD5::decode(uint32* out, const uint8* in, uint32 len)
{
    for (uint32 i = 0, j = 0; j + 3 < len; ++i, j += 4)
        out[i] = static_cast<uint32>(in[j]) | (static_cast<uint32>(in[j + 1]) << 8) |
                 (static_cast<uint32>(in[j + 2]) << 16) | (static_cast<uint32>(in[j + 3]) << 24);
}

void MD5::transform(const uint8* block)
{
    using namespace md5_detail;
    PZ_ASSERT(!finalized);
    uint32 a = state[0], b = state[1], c = state[2], d = state[3], x[16];
    decode(x, block, 64);

    // Round 1
    Step<F>(a, b, c, d, x[0], 7, 0xd76aa478);
    Step<F>(d, a, b, c, x[1], 12, 0xe8c7b756);
    Step<F>(c, d, a, b, x[2], 17, 0x242070db);
    Step<F>(b, c, d, a, x[3], 22, 0xc1bdceee);
    Step<F>(a, b, c, d, x[4], 7, 0xf57c0faf);
    Step<F>(d, a, b, c, x[5], 12, 0x4787c62a);
    Step<F>(c, d, a, b, x[6], 17, 0xa8304613);
    Step<F>(b, c, d, a, x[7], 22, 0xfd469501);
    Step<F>(a, b, c, d, x[8], 7, 0x698098d8);
    Step<F>(d, a, b, c, x[9], 12, 0x8b44f7af);
    Step<F>(c, d, a, b, x[10], 17, 0xffff5bb1);
    Step<F>(b, c, d, a, x[11], 22, 0x895cd7be);
    Step<F>(a, b, c, d, x[12], 7, 0x6b901122);
    Step<F>(d, a, b, c, x[13], 12, 0xfd987193);
    Step<F>(c, d, a, b, x[14], 17, 0xa679438e);
    Step<F>(b, c, d, a, x[15], 22, 0x49b40821);
    // Round 2
    Step<G>(a, b, c, d, x[1], 5, 0xf61e2562);
    Step<G>(d, a, b, c, x[6], 9, 0xc040b340);
    Step<G>(c, d, a, b, x[11], 14, 0x265e5a51);
    Step<G>(b, c, d, a, x[0], 20, 0xe9b6c7aa);
    Step<G>(a, b, c, d, x[5], 5, 0xd62f105d);
    Step<G>(d, a, b, c, x[10], 9, 0x02441453);
    Step<G>(c, d, a, b, x[15], 14, 0xd8a1e681);
    Step<G>(b, c, d, a, x[4], 20, 0xe7d3fbc8);
    Step<G>(a, b, c, d, x[9], 5, 0x21e1cde6);
    Step<G>(d, a, b, c, x[14], 9, 0xc33707d6);
    Step<G>(c, d, a, b, x[3], 14, 0xf4d50d87);
    Step<G>(b, c, d, a, x[8], 20, 0x455a14ed);
    Step<G>(a, b, c, d, x[13], 5, 0xa9e3e905);
    Step<G>(d, a, b, c, x[2], 9, 0xfcefa3f8);
    Step<G>(c, d, a, b, x[7], 14, 0x676f02d9);
    Step<G>(b, c, d, a, x[12], 20, 0x8d2a4c8a);
    // Round 3
    Step<H>(a, b, c, d, x[5], 4, 0xfffa3942);
    Step<H>(d, a, b, c, x[8], 11, 0x8771f681);
    Step<H>(c, d, a, b, x[11], 16, 0x6d9d6122);
    Step<H>(b, c, d, a, x[14], 23, 0xfde5380c);
    Step<H>(a, b, c, d, x[1], 4, 0xa4beea44);
    Step<H>(d, a, b, c, x[4], 11, 0x4bdecfa9);
    Step<H>(c, d, a, b, x[7], 16, 0xf6bb4b60);
    Step<H>(b, c, d, a, x[10], 23, 0xbebfbc70);
    Step<H>(a, b, c, d, x[13], 4, 0x289b7ec6);
    Step<H>(d, a, b, c, x[0], 11, 0xeaa127fa);
    Step<H>(c, d, a, b, x[3], 16, 0xd4ef3085);
    Step<H>(b, c, d, a, x[6], 23, 0x04881d05);
    Step<H>(a, b, c, d, x[9], 4, 0xd9d4d039);
    Step<H>(d, a, b, c, x[12], 11, 0xe6db99e5);
    Step<H>(c, d, a, b, x[15], 16, 0x1fa27cf8);
    Step<H>(b, c, d, a, x[2], 23, 0xc4ac5665);
    // Round 4
    Step<I>(a, b, c, d, x[0], 6, 0xf4292244);
    Step<I>(d, a, b, c, x[7], 10, 0x432aff97);
    Step<I>(c, d, a, b, x[14], 15, 0xab9423a7);
    Step<I>(b, c, d, a, x[5], 21, 0xfc93a039);
    Step<I>(a, b, c, d, x[12], 6, 0x655b59c3);
    Step<I>(d, a, b, c, x[3], 10, 0x8f0ccc92);
    Step<I>(c, d, a, b, x[10], 15, 0xffeff47d);
    Step<I>(b, c, d, a, x[1], 21, 0x85845dd1);
    Step<I>(a, b, c, d, x[8], 6, 0x6fa87e4f);
    Step<I>(d, a, b, c, x[15], 10, 0xfe2ce6e0);
    Step<I>(c, d, a, b, x[6], 15, 0xa3014314);
    Step<I>(b, c, d, a, x[13], 21, 0x4e0811a1);
    Step<I>(a, b, c, d, x[4], 6, 0xf7537e82);
    Step<I>(d, a, b, c, x[11], 10, 0xbd3af235);
    Step<I>(c, d, a, b, x[2], 15, 0x2ad7d2bb);
    Step<I>(b, c, d, a, x[9], 21, 0xeb86d391);

    state[0] += a;
    state[1] += b;
    state[2] += c;
    state[3] += d;
    std::memset(x, 0, sizeof x);
}

} // namespace pz
