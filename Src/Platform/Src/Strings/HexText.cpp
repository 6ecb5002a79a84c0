/*
 * Converts between bytes and hex text and reads decimal integers from text. The parsers are
 * lenient: characters that are not digits raise no error.
 */
#include <Platform/Strings/HexText.h>
#include <cstring>

namespace pz {

int Hex2Dec(char c)
{
    if (c >= '0' && c <= '9')
        return c - '0';
    if (c >= 'a' && c <= 'f')
        return c - 'a' + 10;
    if (c >= 'A' && c <= 'F')
        return c - 'A' + 10;
    // Other characters count as 0, so a caller cannot tell them from '0'.
    return 0;
}

uint32 Hex2Bin(uint8* out, uint32 outLen, const char* hex)
{
    return Hex2Bin(out, outLen, hex, hex ? static_cast<uint32>(std::strlen(hex)) : 0);
}

// Returns the bytes written, or -1 cast to unsigned for a missing buffer or an odd digit count.
uint32 Hex2Bin(uint8* out, uint32 outLen, const char* hex, uint32 hexLen)
{
    if (!out || outLen == 0)
        return static_cast<uint32>(-1);
    out[0] = 0;
    if (hexLen & 1)
        return static_cast<uint32>(-1);
    uint32 w = 0;
    for (uint32 i = 0; i < hexLen; i += 2) {
        // A full buffer ends the conversion without an error and without a closing zero.
        if (w == outLen)
            return outLen;
        out[w++] = static_cast<uint8>(Hex2Dec(hex[i]) << 4 | Hex2Dec(hex[i + 1]));
    }
    if (w < outLen)
        out[w] = 0;
    return w;
}

void Bin2Hex(const char* data, int n, char* out, int outLen)
{
    if (!out || outLen <= 0)
        return;
    out[0] = 0;
    if (!data || n <= 0 || outLen <= 1)
        return;
    static const char kDigits[] = "0123456789ABCDEF";
    // Rounded down so that only whole bytes are written: outLen 6 leaves 5 characters, enough for
    // 2 bytes and the terminator.
    int count = (outLen - 1) / 2 < n ? (outLen - 1) / 2 : n;
    char* p = out;
    for (int i = 0; i < count; ++i) {
        uint8 b = static_cast<uint8>(data[i]);
        *p++ = kDigits[b >> 4];
        *p++ = kDigits[b & 15];
    }
    *p = 0;
}

int64 A2Int64(const char* text, uint32 len)
{
    if (!text || len == 0)
        return 0;
    uint32 first = (text[0] == '+' || text[0] == '-') ? 1 : 0;
    // Unsigned: a long text wraps instead of overflowing a signed value.
    uint64 value = 0, place = 1;
    // Runs from the last digit to the first. A skipped character still uses up its decimal place:
    // "1 2" gives 102.
    for (uint32 i = len; i > first; --i, place *= 10) {
        char c = text[i - 1];
        if (c >= '0' && c <= '9')
            value += static_cast<uint64>(c - '0') * place;
    }
    // A leading '-' negates: "-12" is -12.
    return static_cast<int64>(text[0] == '-' ? 0 - value : value);
}

int AToInt(const char* text)
{
    if (!text)
        return 0;
    uint32 value = 0, place = 1;
    for (size_t i = std::strlen(text); i > 0; --i) {
        char c = text[i - 1];
        if (c < '0' || c > '9')
            continue;
        value += static_cast<uint32>(c - '0') * place;
        // Reached only for digits, so skipped characters take no place: "1 2" gives 12.
        place *= 10;
    }
    return static_cast<int>(value);
}

} // namespace pz
