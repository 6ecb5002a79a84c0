#pragma once
// The concrete strings over the storage model: heap strings (StringA, StringW) that own their block
// and copy by value, fixed strings (TextA<N>, TextW<N>) of N characters inside the object that never
// allocate, and views (StringAS, StringWS) that lend the string operations to a caller's buffer.
#include <Platform/Strings/StringBaseA.h>
#include <Platform/STL/stl_function.h>
#include <Platform/Strings/StringBaseW.h>
#include <cstring>

namespace pz {

// Owning UTF-8 heap string; an empty one points at the shared empty buffer and owns nothing.
class StringA : public StringABase {
public:
    StringA() : StringABase(STRING_DYNAMIC) { Init(); }
    StringA(const char* psz) : StringA() { SetString(psz); }
    StringA(const wchar* psz) : StringA() { SetString(psz); }
    StringA(const char* psz, uint32 nLen) : StringA() { SetString(psz, nLen); }
    StringA(const wchar* psz, uint32 nLen) : StringA() { SetString(psz, nLen); }
    explicit StringA(char ch) : StringA() { *this += ch; }
    // The one UTF-16 unit, converted.
    explicit StringA(wchar ch) : StringA() { SetString(&ch, 1); }
    StringA(const StringABase& other) : StringA() { SetString(other.GetPtr()); }
    StringA(const StringWBase& other) : StringA() { SetString(other.GetPtr()); }
    StringA(const StringA& other) : StringA() { SetString(other.GetPtr()); }
    StringA(StringA&& other) noexcept;
    // nCount copies of ch; a negative count gives the empty string.
    StringA(int32 nCount, char ch);
    ~StringA();

    StringA& operator=(const StringA& other);
    StringA& operator=(StringA&& other) noexcept;
    using StringABase::operator=;

    // Hands the block to the caller (free it with pz::HeapFree); null when the string owns none.
    char* Detach();
    // Capacity in bytes.
    uint32 AllocMemSize() const { return GetCapacity(); }

    // A new string formatted with Format_; the arguments pass unchanged.
    template <class... Args> static StringA FormatString(const char* pszFormat, Args... args)
    {
        StringA text;
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wformat-security"
#pragma GCC diagnostic ignored "-Wformat-nonliteral"
        text.Format_(pszFormat, args...);
#pragma GCC diagnostic pop
        return text;
    }

    // ---- Pieces: each a new string, allocated once ----
    // The first / last nCount characters; the whole string when nCount exceeds the length.
    StringA Left(uint32 nCount) const;
    StringA Right(uint32 nCount) const;
    // From nStart to the end; empty when nStart >= length.
    StringA Mid(uint32 nStart) const;
    // min(nChars, length - nStart) characters; empty when nStart >= length or nChars is negative
    // as int32.
    StringA Mid(uint32 nStart, uint32 nChars) const;
    // From nStart up to the first ch at or after nStart; the whole string (from 0) when none.
    StringA Substring(char ch, uint32 nStart) const;
    // As above, up to the first character of the set (bInSet) or the first occurrence of psz.
    StringA Substring(const char* psz, bool bInSet, uint32 nStart) const;
    // Appends the fields between delimiters to pOut (not cleared); a trailing delimiter gives no
    // final empty field, bSkipEmpty drops every empty one. False when pOut or the set is null.
    bool Split(deque<StringA, allocator<_ptr_provider_heap>>* pOut, const char* pszDelimiters, bool bSkipEmpty) const;
    // Trims the default set at both ends of this string.
    StringA& Trimmed()
    {
        TrimRight();
        TrimLeft();
        return *this;
    }

    // ---- 8-bit conversions ----
    // "0x" and two lower-case hexadecimal digits per byte.
    static StringA StringToHexa(const StringA& s);
    // The reverse, digit pairs after a "0x" or "0X" prefix (a lone last digit is ignored); a text
    // without the prefix comes back unchanged.
    static StringA HexaToString(const StringA& s);
    // Percent-encodes / decodes src into dst; false, with dst empty, when the codec stops early
    // (a bad escape) or dst cannot grow.
    static bool UrlEncode(const StringA& src, StringA& dst);
    static bool UrlDecode(const StringA& src, StringA& dst);

private:
    void Init();
    char* m_pString = nullptr;
};

// Owning UTF-16 heap string.
class StringW : public StringWBase {
public:
    StringW() : StringWBase(STRING_DYNAMIC) { Init(); }
    StringW(const wchar* psz) : StringW() { SetString(psz); }
    StringW(const char* psz) : StringW() { SetString(psz); }
    StringW(const wchar* psz, uint32 nLen) : StringW() { SetString(psz, nLen); }
    StringW(const char* psz, uint32 nLen) : StringW() { SetString(psz, nLen); }
    explicit StringW(wchar ch) : StringW() { *this += ch; }
    // ch as a one-byte UTF-8 text.
    explicit StringW(char ch);
    StringW(const StringWBase& other) : StringW() { SetString(other.GetPtr()); }
    StringW(const StringABase& other) : StringW() { SetString(other.GetPtr()); }
    StringW(const StringW& other) : StringW() { SetString(other.GetPtr()); }
    StringW(StringW&& other) noexcept;
    StringW(int32 nCount, wchar ch);
    ~StringW();

    StringW& operator=(const StringW& other);
    StringW& operator=(StringW&& other) noexcept;
    using StringWBase::operator=;

    // Null when the string owns no block (empty, or borrowing).
    wchar* Detach();
    // Capacity in bytes.
    uint32 AllocMemSize() const { return GetCapacity() * 2; }
    // Frees the own block and takes a buffer of nMaxSize units it does not own (memory of an
    // allocator released as a whole, say): from then on the string acts as a view of it and
    // cannot grow. It never frees that buffer nor hands it on: a move from it copies the text
    // to the heap (empty when the heap refuses), and a move into it owns what it takes.
    void Borrow(const wchar* pszStr, uint32 nMaxSize);

    // ---- Pieces, as StringA's ----
    StringW Left(uint32 nCount) const;
    StringW Right(uint32 nCount) const;
    StringW Mid(uint32 nStart) const;
    // A negative nChars (as int32) is asserted and taken as "to the end".
    StringW Mid(uint32 nStart, uint32 nChars) const;
    // The units [nStart, nStop); bounds out of order or past the end are asserted and clamped.
    StringW GetSubString(uint32 nStart, uint32 nStop) const;
    StringW Substring(wchar ch, uint32 nStart) const;
    StringW Substring(const wchar* psz, bool bInSet, uint32 nStart) const;
    bool Split(deque<StringW, allocator<_ptr_provider_heap>>* pOut, const wchar* pszDelimiters, bool bSkipEmpty) const;
    StringW& Trimmed()
    {
        TrimRight();
        TrimLeft();
        return *this;
    }

private:
    void Init();
    wchar* m_pString = nullptr;
};

// Fixed UTF-8 string of N characters, terminator included.
template <uint32 N> class TextA : public StringABase {
    static_assert(N >= 1 && N <= kCapacityMask, "capacity must fit the header");

public:
    TextA() : StringABase(STRING_FIXED)
    {
        SetCapacity(N);
        m_szString[0] = 0;
    }
    // Texts of N characters or more are cut to N - 1.
    TextA(const char* psz) : TextA() { SetString(psz); }
    TextA(const TextA& other) : TextA() { SetString(other.GetPtr()); }
    TextA& operator=(const TextA& other)
    {
        SetString(other.GetPtr());
        return *this;
    }
    using StringABase::operator=;

private:
    char m_szString[N];
};

// Fixed UTF-16 string of N units, terminator included.
template <uint32 N> class TextW : public StringWBase {
    static_assert(N >= 1 && N <= kCapacityMask, "capacity must fit the header");

public:
    TextW() : StringWBase(STRING_FIXED)
    {
        SetCapacity(N);
        m_szString[0] = 0;
    }
    TextW(const wchar* psz) : TextW() { SetString(psz); }
    TextW(const TextW& other) : TextW() { SetString(other.GetPtr()); }
    TextW& operator=(const TextW& other)
    {
        SetString(other.GetPtr());
        return *this;
    }
    using StringWBase::operator=;

private:
    wchar m_szString[N];
};

// View of a caller's zero-terminated buffer of nMaxSize characters (-1: open size); never frees.
class StringAS : public StringABase {
public:
    StringAS(const char* pszStr, uint32 nMaxSize);
    StringAS(const StringAS&) = delete;
    // Copies the characters into this view's buffer; the implicit form would take other's pointer.
    StringAS& operator=(const StringAS& other)
    {
        if (this != &other)
            SetString(other.GetPtr());
        return *this;
    }
    using StringABase::operator=;

private:
    char* m_pString;
};

class StringWS : public StringWBase {
public:
    StringWS(const wchar* pszStr, uint32 nMaxSize);
    StringWS(const StringWS&) = delete;
    StringWS& operator=(const StringWS& other)
    {
        if (this != &other)
            SetString(other.GetPtr());
        return *this;
    }
    using StringWBase::operator=;

private:
    wchar* m_pString;
};

// Concatenations into a new heap string; a null left text counts as empty, a null right one is
// asserted ("pszStr != nullptr") and adds nothing.
StringA operator+(const StringA& a, const char* b);
StringA operator+(const char* a, const StringA& b);
StringA operator+(const StringA& a, const StringA& b);
StringW operator+(const StringW& a, const wchar* b);
StringW operator+(const wchar* a, const StringW& b);

// Cuts a copy of a text into the fields Split would give, one per call.
template <class S> class Token;

template <> class Token<StringW> {
public:
    Token(const wchar* pszText, const wchar* pszDelimiters, bool bSkipEmpty);
    // The position points into m_strText: a copy would read its source's buffer.
    Token(const Token&) = delete;
    Token& operator=(const Token&) = delete;
    // The next token, zero-terminated inside this tokenizer's copy (valid while it lives); null
    // when none is left.
    const wchar* operator()();

private:
    StringW m_strText;
    StringW m_strDelimiters;
    wchar* m_pPos;
    bool m_bSkipEmpty;
};

// The base classes find the characters by these layouts.
static_assert(sizeof(TextA<4>) == 8 && sizeof(TextW<4>) == 12, "inline characters follow the header");
static_assert(sizeof(StringA) == 2 * sizeof(void*) && sizeof(StringW) == 2 * sizeof(void*),
              "the pointer follows the header");

// Byte-wise order of the texts (strcmp), the key order of pz::map and pz::set over strings.
template <> struct less<StringA> {
    bool operator()(const StringA& a, const StringA& b) const { return std::strcmp(a.GetString(), b.GetString()) < 0; }
};

} // namespace pz
