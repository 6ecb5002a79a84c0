#pragma once
// The concrete strings over the storage model: heap strings (StringA, StringW) that own their block
// and copy by value, fixed strings (TextA<N>, TextW<N>) of N characters inside the object that never
// allocate, and views (StringAS, StringWS) that lend the string operations to a caller's buffer.
#include <Platform/Strings/StringBaseA.h>
#include <Platform/Strings/StringBaseW.h>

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

    wchar* Detach();
    // Capacity in bytes.
    uint32 AllocMemSize() const { return GetCapacity() * 2; }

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
    using StringABase::operator=;

private:
    char* m_pString;
};

class StringWS : public StringWBase {
public:
    StringWS(const wchar* pszStr, uint32 nMaxSize);
    StringWS(const StringWS&) = delete;
    using StringWBase::operator=;

private:
    wchar* m_pString;
};

// The base classes find the characters by these layouts.
static_assert(sizeof(TextA<4>) == 8 && sizeof(TextW<4>) == 12, "inline characters follow the header");
static_assert(sizeof(StringA) == 2 * sizeof(void*) && sizeof(StringW) == 2 * sizeof(void*),
              "the pointer follows the header");

} // namespace pz
