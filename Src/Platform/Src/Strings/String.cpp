/*
 * Implements a byte string that tracks its length and capacity, and the owning StringA that grows
 * it on the heap. Setting text empties the string and then goes through Append, which asks Reserve
 * for room; formatting measures first and then writes straight into the buffer. Capacity counts
 * the terminator, so a text of n bytes needs n + 1. When room cannot be had, the calls return
 * false and may leave a shortened text.
 */
#include <Platform/Strings/String.h>
#include <Platform/Utils/Platform.h>
#include <cstdio>
#include <cstring>

namespace pz {

// Shared by StringA objects that own no buffer. Its address is the sign of that state: Reserve and
// the destructor compare against it, and nothing may be written through it.
const char StringA::s_Empty[1] = {0};

bool StringABase::SetString(const char* text, uint32 maxLength)
{
    Empty(); // not a plain store: a string without a buffer points at the read-only empty text
    return text ? Append(text, static_cast<uint32>(strnlen(text, maxLength))) : true;
}

bool StringABase::SetString(const wchar* text, uint32 maxUnits)
{
    Empty();
    if (!text)
        return true;
    bool ok = true;
    for (uint32 i = 0; i < maxUnits && text[i] && ok; ++i) {
        // A pair split by maxUnits counts as lone, since its second half is out of reach. The
        // units 0xD83D 0xDE00 join to 0x1F600, which is written below as F0 9F 98 80.
        uint32 c = text[i];
        // A surrogate pair counts as two units; a lone surrogate becomes U+FFFD.
        if (c >= 0xD800 && c < 0xDC00 && i + 1 < maxUnits && text[i + 1] >= 0xDC00 && text[i + 1] < 0xE000)
            c = 0x10000 + ((c - 0xD800) << 10) + (text[++i] - 0xDC00);
        else if (c >= 0xD800 && c < 0xE000)
            c = 0xFFFD;
        char bytes[4];
        uint32 n;
        if (c < 0x80) {
            bytes[0] = static_cast<char>(c);
            n = 1;
        } else if (c < 0x800) {
            bytes[0] = static_cast<char>(0xC0 | (c >> 6));
            bytes[1] = static_cast<char>(0x80 | (c & 0x3F));
            n = 2;
        } else if (c < 0x10000) {
            bytes[0] = static_cast<char>(0xE0 | (c >> 12));
            bytes[1] = static_cast<char>(0x80 | ((c >> 6) & 0x3F));
            bytes[2] = static_cast<char>(0x80 | (c & 0x3F));
            n = 3;
        } else {
            bytes[0] = static_cast<char>(0xF0 | (c >> 18));
            bytes[1] = static_cast<char>(0x80 | ((c >> 12) & 0x3F));
            bytes[2] = static_cast<char>(0x80 | ((c >> 6) & 0x3F));
            bytes[3] = static_cast<char>(0x80 | (c & 0x3F));
            n = 4;
        }
        // Whole characters only: a fixed text never ends in half a sequence.
        if (m_nLength + n + 1 > m_nCapacity && !Reserve(m_nLength + n + 1))
            return false;
        ok = Append(bytes, n);
    }
    return ok;
}

// On failure as many bytes as fit are kept: with capacity 8 and length 5, two are added. That cut
// may split a UTF-8 sequence. The text must not lie in this string's own buffer, which Reserve may
// move.
bool StringABase::Append(const char* text, uint32 length)
{
    bool ok = true;
    if (m_nLength + length + 1 > m_nCapacity && !Reserve(m_nLength + length + 1)) {
        length = m_nCapacity > m_nLength + 1 ? m_nCapacity - m_nLength - 1 : 0;
        ok = false;
    }
    if (length)
        std::memcpy(m_pStr + m_nLength, text, length);
    SetLength(m_nLength + length);
    return ok;
}

bool StringABase::Format_(const char* format, ...)
{
    va_list args;
    va_start(args, format);
    bool ok = DynFormatEx(format, args);
    va_end(args);
    return ok;
}

bool StringABase::DynFormatEx(const char* format, va_list args)
{
    // The measuring pass uses up its argument list, so it runs on a copy and leaves args for the
    // real write.
    va_list copy;
    va_copy(copy, args);
    int need = std::vsnprintf(nullptr, 0, format, copy);
    va_end(copy);
    if (need < 0) {
        Empty();
        return false;
    }
    // An empty result must not reach vsnprintf: its terminator would land in the read-only
    // shared empty text of a string that owns no buffer yet.
    if (need == 0) {
        Empty();
        return true;
    }
    bool ok = static_cast<uint32>(need) + 1 <= m_nCapacity || Reserve(static_cast<uint32>(need) + 1);
    // Capacity 1 holds no more than a terminator, and the pointer may still be the read-only text,
    // so nothing is printed.
    if (m_nCapacity == 1 && !ok) {
        Empty();
        return false;
    }
    std::vsnprintf(m_pStr, m_nCapacity, format, args);
    m_nLength = static_cast<uint32>(ok ? need : static_cast<int>(m_nCapacity) - 1);
    return ok;
}

int StringABase::ReverseFind(char c, uint32 start) const
{
    if (!m_nLength)
        return -1;
    // A start past the end is clamped to the last index: length 5 and start 100 begin at 4. The
    // empty case has returned already, as m_nLength - 1 would wrap.
    for (int i = static_cast<int>(start < m_nLength ? start : m_nLength - 1); i >= 0; --i)
        if (m_pStr[i] == c)
            return i;
    return -1;
}

StringA::StringA(StringA&& other) noexcept : StringA()
{
    *this = static_cast<StringA&&>(other);
}

// Swaps the buffers instead of freeing: the old text passes to other and lives until other
// releases it.
StringA& StringA::operator=(StringA&& other) noexcept
{
    if (this != &other) {
        char* p = m_pStr;
        uint32 len = m_nLength, cap = m_nCapacity;
        m_pStr = other.m_pStr;
        m_nLength = other.m_nLength;
        m_nCapacity = other.m_nCapacity;
        other.m_pStr = p;
        other.m_nLength = len;
        other.m_nCapacity = cap;
    }
    return *this;
}

StringA::~StringA()
{
    if (m_pStr != s_Empty)
        HeapFree(m_pStr);
}

bool StringA::Reserve(uint32 capacity)
{
    if (capacity <= m_nCapacity)
        return true;
    Platform::PPlatformData* data = Platform::GetPlatformDataPtr();
    if (!data)
        return false;
    // The shared text is no heap block, so the first growth passes null. On failure the members
    // are unchanged and the old text stays usable.
    void* grown = data->m_pMemMgr->Realloc(m_pStr == s_Empty ? nullptr : m_pStr, capacity);
    if (!grown)
        return false;
    bool wasEmpty = m_pStr == s_Empty;
    m_pStr = static_cast<char*>(grown);
    // A fresh block has undefined content, so it needs a terminator before it can be read as empty
    // text.
    if (wasEmpty)
        m_pStr[0] = 0;
    m_nCapacity = capacity;
    return true;
}

} // namespace pz
