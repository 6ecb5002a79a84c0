/*
 * Derives new strings from a StringA: pieces, split fields, URL and hex forms, and concatenations.
 * Piece and split calls only choose arguments for the core shared with StringW, which clamps them
 * to the text. The conversions size their result first, then write straight into its buffer.
 */
#include "DStringCore.h"
#include <Platform/Internet/UrlEncoding.h>

namespace pz {

using _DCoreA = _DStringCore<StringA, char>;

namespace dstring_hexa {
const char kDigits[] = "0123456789abcdef";
// Lower-case digits as StringToHexa writes them; other characters give values of no meaning.
inline int Value(char c)
{
    unsigned char u = static_cast<unsigned char>(c);
    return u < 'a' ? u - '0' : u - 'a' + 10;
}
} // namespace dstring_hexa

StringA StringA::Left(uint32 nCount) const
{
    return _DCoreA::Left(*this, nCount);
}

StringA StringA::Right(uint32 nCount) const
{
    return _DCoreA::Right(*this, nCount);
}

StringA StringA::Mid(uint32 nStart) const
{
    // The count is only an upper bound; the core cuts it to what remains after nStart.
    return _DCoreA::Mid(*this, nStart, 0xFFFFFFFFu >> 1);
}

StringA StringA::Mid(uint32 nStart, uint32 nChars) const
{
    // A negative count gives an empty string here.
    if (static_cast<int32>(nChars) < 0)
        return StringA();
    return _DCoreA::Mid(*this, nStart, nChars);
}

// Returns the text from nStart up to ch: "ab=cd" with '=' gives "ab". When ch is not found, the
// whole string comes back, even for a nonzero nStart.
StringA StringA::Substring(char ch, uint32 nStart) const
{
    return _DCoreA::Substring(*this, Find(ch, nStart), nStart);
}

// With bInSet any one character of psz ends the piece; otherwise psz must match as a whole.
StringA StringA::Substring(const char* psz, bool bInSet, uint32 nStart) const
{
    return _DCoreA::Substring(*this, bInSet ? FindInSet(psz, nStart) : Find(psz, nStart), nStart);
}

// Fields are appended to pOut without clearing it. "a,,b" split at ',' gives "a", "" and "b", or
// just "a" and "b" with bSkipEmpty.
bool StringA::Split(deque<StringA, allocator<_ptr_provider_heap>>* pOut, const char* pszDelimiters, bool bSkipEmpty) const
{
    return _DCoreA::Split(*this, pOut, pszDelimiters, bSkipEmpty);
}

namespace dstring_url {
using Codec = int (*)(char*, const char*, int&, int);
// dst is sized to the worst case, pre-filled, and cut to what the codec wrote.
bool Convert(const StringA& src, StringA& dst, uint32 nFactor, Codec codec)
{
    // dst growing would move or overwrite the text being read.
    if (&src == &dst) {
        StringA copy(src);
        return Convert(copy, dst, nFactor, codec);
    }
    uint32 len = src.GetLength();
    if (!dst.SetLength(nFactor * len, '#'))
        return false;
    // Passed in as the room available, and changed by the codec to the count it wrote.
    int written = static_cast<int>(nFactor * len);
    int consumed = codec(dst.GetPtr(), src.GetPtr(), written, static_cast<int>(len));
    // A codec that stops before the end of the source counts as failure, and no partial result is
    // kept.
    if (static_cast<uint32>(consumed) != len) {
        dst.Empty();
        return false;
    }
    dst.SetLength(static_cast<uint32>(written));
    return true;
}
} // namespace dstring_url

bool StringA::UrlEncode(const StringA& src, StringA& dst)
{
    // An escaped byte takes three characters, as in "%20", hence the factor 3.
    return dstring_url::Convert(src, dst, 3, pz::UrlEncode);
}

bool StringA::UrlDecode(const StringA& src, StringA& dst)
{
    return dstring_url::Convert(src, dst, 1, pz::UrlDecode);
}

StringA StringA::StringToHexa(const StringA& s)
{
    uint32 len = s.GetLength();
    StringA r;
    // A refused block leaves r on the shared empty buffer, which must not be written.
    if (!r.SetLength(2 + 2 * len))
        return StringA();
    char* out = r.GetPtr();
    // Read as unsigned, because a negative char would index outside the digit table.
    const unsigned char* in = reinterpret_cast<const unsigned char*>(s.GetPtr());
    out[0] = '0';
    out[1] = 'x';
    for (uint32 i = 0; i < len; ++i) {
        out[2 + 2 * i] = dstring_hexa::kDigits[in[i] >> 4];
        out[3 + 2 * i] = dstring_hexa::kDigits[in[i] & 15];
    }
    return r;
}

StringA StringA::HexaToString(const StringA& s)
{
    uint32 len = s.GetLength();
    const char* in = s.GetPtr();
    if (len <= 2 || in[0] != '0' || (in[1] != 'x' && in[1] != 'X'))
        return StringA(s);
    StringA r;
    // "0x417a" has length 6 and gets 3 characters: two take the decoded "Az", and the zero fill
    // remains behind them. An odd last digit is dropped.
    if (!r.SetLength(len / 2, '\0'))
        return StringA();
    char* out = r.GetPtr();
    for (uint32 j = 0; 3 + 2 * j < len; ++j)
        out[j] = static_cast<char>((dstring_hexa::Value(in[2 + 2 * j]) << 4) + dstring_hexa::Value(in[3 + 2 * j]));
    return r;
}

StringA operator+(const StringA& a, const char* b)
{
    StringA r(a);
    r += b;
    return r;
}

StringA operator+(const char* a, const StringA& b)
{
    StringA r(a);
    r += b.GetPtr();
    return r;
}

StringA operator+(const StringA& a, const StringA& b)
{
    StringA r(a);
    r += b.GetPtr();
    return r;
}

} // namespace pz
