// Vector-graphics format: the image and collection signatures and the number codings of the
// three image streams.
#include <Platform/Compression/Zip.h>
#include <Platform/Graphics/CVGImageStream.h>
#include <Platform/Graphics/CVGMgr.h>
#include <Platform/Strings/StrOps.h>

#include <cstring>

namespace pz {

namespace cvgformat_detail {

const char kCvgSignature1[] = "Pomret.cvg ver.1";
const char kCvgSignature2[] = "Pomret.cvg";
const char kMvgSignature1[] = "Pomret.mvg ver.1";
const char kMvgSignature2[] = "Pomret.mvg";
// Character counts without the terminating zero. The 16-character forms begin with the
// 10-character ones, and both counts must change together with the strings above.
constexpr unsigned long kLongSignature = 16;
constexpr unsigned long kShortSignature = 10;

// The length-prefixed signature string; only its first 16 characters matter, the rest is skipped.
// A length beyond the stream's bytes fails before anything is read.
bool ReadSignature(Stream& stream, char (&text)[kLongSignature + 1])
{
    unsigned int length = 0;
    if (!stream.Read(length))
        return false;
    const long left = stream.GetSize() - stream.Tell();
    if (left < 0 || length > static_cast<unsigned long>(left))
        return false;
    const unsigned long keep = length < kLongSignature ? length : kLongSignature;
    // Zero fill ends the text even when fewer than 16 characters are stored, and the array's extra
    // element keeps the terminator when all 16 are.
    std::memset(text, 0, sizeof text);
    if (stream.Read(text, keep) != keep)
        return false;
    return length == keep || stream.Seek(static_cast<long>(length - keep), Stream::eSeekCurrent);
}

// 0: not the signature, 1: the version-1 form, 2: the version-2 form (version word checked).
int MatchSignature(Stream& stream, const char* longForm, const char* shortForm)
{
    char text[kLongSignature + 1];
    if (!ReadSignature(stream, text))
        return 0;
    // The long form is tested first: it would also pass the 10-character test below, and the
    // version word would then be taken from whatever follows.
    if (strncmp_nocase(text, longForm, kLongSignature) == 0)
        return 1;
    if (strncmp_nocase(text, shortForm, kShortSignature) != 0)
        return 0;
    unsigned int version = 0, ignored = 0;
    if (!stream.Read(version) || !stream.Read(ignored) || version != 2)
        return 0;
    return 2;
}

// Sign-extends the low bits of a raw value.
inline int SignExtend(int value, int bits)
{
    // With 15 bits the shift is 17: 0x7FFF moves its top bit into the sign and comes back as -1.
    // Shifting left as unsigned avoids overflow of a signed value.
    const int shift = 32 - bits;
    return static_cast<int>(static_cast<unsigned int>(value) << shift) >> shift;
}

} // namespace cvgformat_detail

bool CCVGMgr::ReadCVGHeader(Stream& stream, std::int8_t& kind)
{
    using namespace cvgformat_detail;
    // The version-1 form carries no kind byte and stands for kind 1; the version-2 form stores the
    // kind. On failure kind is left untouched.
    switch (MatchSignature(stream, kCvgSignature1, kCvgSignature2)) {
    case 1:
        kind = 1;
        return true;
    case 2: {
        signed char k = 0;
        if (!stream.Read(k))
            return false;
        kind = k;
        return true;
    }
    default:
        return false;
    }
}

bool CCVGMgr::ReadMvgVersion(Stream& stream)
{
    using namespace cvgformat_detail;
    return MatchSignature(stream, kMvgSignature1, kMvgSignature2) != 0;
}

ICVGImageStream::~ICVGImageStream() = default;

// The top bit of the first byte picks the length: set for two bytes with a 15-bit signed value,
// clear for three bytes with a 23-bit one, high byte first. 0x81 0x2C gives 300, and 0x01 0x86
// 0xA0 gives 100000. Too few bytes left means failure with nothing consumed.
bool CLiteCompressedCVGImageStream::DoReadUncompressed(int& v)
{
    const unsigned char* p = ReadCursor();
    const unsigned long left = ReadLeft();
    if (left < 2)
        return false;
    if (p[0] & 0x80) {
        v = cvgformat_detail::SignExtend((p[0] << 8 | p[1]) & 0x7FFF, 15);
        Consume(2);
        return true;
    }
    if (left < 3)
        return false;
    v = cvgformat_detail::SignExtend(p[0] << 16 | p[1] << 8 | p[2], 23);
    Consume(3);
    return true;
}

bool CLiteCompressedCVGImageStream::Read(int& v)
{
    int raw;
    if (!DoReadUncompressed(raw))
        return false;
    // Stored numbers are hundredths; the conversion drops the fraction towards zero, so 299 gives
    // 2 and -299 gives -2.
    v = static_cast<int>(raw / 100.0);
    return true;
}

bool CLiteCompressedCVGImageStream::Read(float& v)
{
    int raw;
    if (!DoReadUncompressed(raw))
        return false;
    v = static_cast<float>(raw / 100.0);
    return true;
}

// Copies the header as it is, then puts the inflated bytes in place of the size field and the
// deflated body, so that later reads see one plain stream. The position ends behind the image, so
// the caller rewinds before parsing.
bool CZlibCompressedCVGImageStream::CopyFrom(Stream& src, unsigned long srcPos, unsigned long dstPos,
                                             unsigned long n)
{
    const long srcSize = src.GetSize();
    // The remaining bytes are compared by subtraction, since srcPos + n could wrap round.
    if (n < kBodyOffset || srcSize < 0 || srcPos > static_cast<unsigned long>(srcSize) ||
        n > static_cast<unsigned long>(srcSize) - srcPos)
        return false;
    int inflated = 0;
    if (!src.Seek(static_cast<long>(srcPos + kHeaderSize), eSeekStart) || !src.Read(inflated) || inflated < 0 ||
        static_cast<uint32>(inflated) > kMaxInflatedSize)
        return false;
    const unsigned long bodyAt = dstPos + kHeaderSize;
    if (!SetSize(static_cast<long>(bodyAt + static_cast<unsigned long>(inflated))) ||
        !BinMem::CopyFrom(src, srcPos, dstPos, kHeaderSize))
        return false;

    const unsigned long packed = n - kBodyOffset;
    const unsigned char* from = nullptr;
    BinMem copy;
    if (src.GetType() == eMemStream && dynamic_cast<BinMem*>(&src)) {
        from = static_cast<BinMem&>(src).GetBuffer() + srcPos + kBodyOffset;
    } else {
        if (!copy.CopyFrom(src, srcPos + kBodyOffset, 0, packed))
            return false;
        from = copy.GetBuffer();
    }
    // Goes in as the room available and comes back as the number of bytes inflated.
    uint32 produced = static_cast<uint32>(inflated);
    // Zip::Uncompress insists on real buffers, also for an empty body.
    unsigned char none = 0;
    unsigned char* to = inflated ? GetBuffer() + bodyAt : &none;
    if (!from || !Zip::Uncompress(from, static_cast<uint32>(packed), to, produced, false))
        return false;
    // Only what the inflation produced is the image, whatever the size field said.
    return SetSize(static_cast<long>(bodyAt + produced)) && Seek(static_cast<long>(bodyAt + produced), eSeekStart);
}

} // namespace pz
