#pragma once
// The storage model of every 8-bit (UTF-8) string, with its searching, parsing and editing. One
// header word tells where the characters live and whether they may grow, so a function taking
// StringABase& fills a fixed buffer, a view or a heap string alike. The length is never stored:
// it is counted to the terminator when needed.
//
//   m_nHeader   31 30 29 | 28 .. 24 | 23 ............ 0
//               kind     | zero     | capacity in characters, terminator included
//
//   kind 1 STRING_FIXED    characters inline, right after the header (TextA<N>)
//   kind 2 STRING_VIEW     characters in a caller's buffer through m_pString (StringAS)
//   kind 4 STRING_DYNAMIC  characters in an owned heap block through m_pString; may grow (StringA)
//
// Operations that need more room than a fixed string or view has either cut and answer false
// (assignment) or log the assertion "false" and leave the string unchanged (append, edit, length).
#include <Platform/Types.h>
#include <cstdarg>

namespace pz {

class StringWBase;
class StringW;
class TLanguageCode;
class _ptr_provider_heap;
template <class P> class allocator;
template <class T, class TAlloc> class deque;
template <class Ch> struct _StringCore;

enum StringATypes : uint32 { STRING_FIXED = 1, STRING_VIEW = 2, STRING_DYNAMIC = 4 };

class StringABase {
public:
    static constexpr uint32 kCapacityMask = 0x00FFFFFF;
    static constexpr uint32 kKindShift = 29;
    static constexpr uint32 kInlineBit = 0x20000000;  // characters follow the header
    static constexpr uint32 kDynamicBit = 0x80000000; // may reallocate

    StringABase(const StringABase&) = delete;

    // ---- Access ----
    // The compiler cannot see that a fixed string never takes the pointer branch.
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Warray-bounds"
    char* GetPtr() { return (m_nHeader & kInlineBit) ? InlineChars() : PtrSlot(); }
#pragma GCC diagnostic pop
    const char* GetPtr() const { return const_cast<StringABase*>(this)->GetPtr(); }
    const char* GetString() const { return GetPtr(); }
    uint32 GetLength() const;
    bool IsEmpty() const { return *GetPtr() == 0; }
    // Characters the storage holds, terminator included.
    uint32 GetCapacity() const { return m_nHeader & kCapacityMask; }
    bool IsDynamic() const { return static_cast<int32>(m_nHeader) < 0; }
    // Makes the content empty; keeps the storage.
    void Empty();

    // ---- Capacity ----
    // Room for nMaxSize characters plus the terminator (dynamic strings only); keeps the content.
    // False when the heap refuses or nMaxSize exceeds 0xFFFFFE.
    bool SetMaxSize(uint32 nMaxSize);
    // Cuts to min(nLen, length); a heap string's block becomes nLen + 10 characters (rounded).
    bool Truncate(uint32 nLen);

    // ---- Setting the content: a null source empties; fixed storage cuts and answers false ----
    bool SetString(const char* pszStr);
    bool SetString(const char* pszStr, uint32 nLen);
    // UTF-16 converted to UTF-8; a conversion that does not fit fixed storage leaves it empty.
    bool SetString(const wchar* pszStr);
    bool SetString(const wchar* pszStr, uint32 nLen);
    // Exactly nLen characters: the terminator goes at nLen, new characters are not initialised.
    bool SetLength(uint32 nLen);
    // Pads with ch up to nLen, or cuts at nLen.
    bool SetLength(uint32 nLen, char ch);

    StringABase& operator=(const StringABase& other);
    StringABase& operator=(const char* pszStr);
    StringABase& operator=(const wchar* pszStr);
    StringABase& operator=(const StringWBase& other);
    StringABase& operator+=(const char* pszStr);
    StringABase& operator+=(const wchar* pszStr);
    StringABase& operator+=(char ch);

    // ---- Formatting with the C library's vsnprintf ----
    // Heap strings grow to the output; fixed storage cuts it. True when the output is not empty.
    bool Format_(const char* pszFormat, ...) __attribute__((format(printf, 2, 3)));
    bool FormatEx(const char* pszFormat, va_list args);
    // Reserves pz::EstimateFormatSizeA's bound once, then formats.
    bool DynFormatEx(const char* pszFormat, va_list args);
    // Appends the formatted text; the result is the formatting's.
    bool FormatAppend_(const char* pszFormat, ...) __attribute__((format(printf, 2, 3)));
    // As Format_, then the decimal point of every "%f" and "%.<precision>f" becomes the language's
    // separator (',' for swe fra spa ita nld por ell pol tur deu, '.' for the others); other forms
    // ("%5.2f", "%lf", "%e") keep what the C library's locale wrote. False when formatting fails or
    // the output was cut inside such a conversion (logs the assertion "false").
    bool FormatL_(const TLanguageCode& lang, const char* pszFormat, ...) __attribute__((format(printf, 3, 4)));
    // As FormatL_ with '.' always, whatever the C library's locale.
    bool FormatLI_(const char* pszFormat, ...) __attribute__((format(printf, 2, 3)));
    // Appends the format with a UTF-16 argument, given to it as UTF-8 text (written with %s); only
    // the pz::StringW& form exists.
    template <class T> bool FormatAppend(const char* pszFormat, T&& arg)
    {
        static_assert(sizeof(T) == 0, "only the pz::StringW& form exists; other arguments go to FormatAppend_");
        (void)pszFormat;
        (void)arg;
        return false;
    }
    // Parses the content with pz::casscanf; the count of values stored.
    int32 Scan(const char* pszFormat, ...);

    // One UTF-8 copy of a UTF-16 format argument on the platform heap, freed with this holder.
    class TCharPtrArg {
    public:
        explicit TCharPtrArg(char* pData = nullptr) : m_pData(pData) {}
        TCharPtrArg(TCharPtrArg&& other) noexcept : m_pData(other.m_pData) { other.m_pData = nullptr; }
        TCharPtrArg(const TCharPtrArg&) = delete;
        TCharPtrArg& operator=(const TCharPtrArg&) = delete;
        ~TCharPtrArg();
        // Null when the argument was null or empty, or the heap refused the copy.
        const char* Get() const { return m_pData; }

    private:
        char* m_pData;
    };
    static TCharPtrArg ProcessFormatArg(const wchar* psz);

    // ---- Searching: index or -1; start positions must not lie beyond the terminator ----
    int32 Find(char ch, uint32 nStart = 0) const;
    // Last occurrence at index >= nStart.
    int32 ReverseFind(char ch, uint32 nStart = 0) const;
    // Nearest occurrence at index <= nPos.
    int32 FindBackward(char ch, uint32 nPos) const;
    int32 FindNoCase(char ch, uint32 nStart = 0) const;
    int32 ReverseFindNoCase(char ch, uint32 nStart = 0) const;
    int32 Find(const char* pszStr, uint32 nStart = 0) const;
    int32 ReverseFind(const char* pszStr, uint32 nStart = 0) const;
    int32 FindBackward(const char* pszStr, uint32 nPos) const;
    int32 FindNoCase(const char* pszStr, uint32 nStart = 0) const;
    int32 ReverseFindNoCase(const char* pszStr, uint32 nStart = 0) const;
    int32 FindInSet(const char* pszCharSet, uint32 nStart = 0) const;
    // Case-insensitive search in a buffer of nDataLen bytes.
    static int32 FindNoCase(const char* pData, uint32 nDataLen, const char* pszStrToFind, uint32 nStart);
    // Every occurrence, overlapping ones included; indices are appended to pOut (may be null).
    uint32 FindOccurences(const char* pszStr, deque<uint32, allocator<_ptr_provider_heap>>* pOut) const;
    uint32 FindOccurences(char ch, deque<uint32, allocator<_ptr_provider_heap>>* pOut) const;

    // ---- Comparison ----
    int32 Compare(const char* pszStr) const;
    int32 CompareNoCase(const char* pszStr) const;
    // h = h * 31 + c over the bytes taken as signed values.
    uint32 HashCode() const;

    // ---- Case and order; nLen 0 means to the end ----
    StringABase& ToUpper(uint32 nStart = 0, uint32 nLen = 0);
    StringABase& ToLower(uint32 nStart = 0, uint32 nLen = 0);
    StringABase& ToReverse();

    // ---- Tests and parsing of [nStart, nStart + nLen), nLen 0 meaning to the end ----
    // A sign or digit, then digits with at most one '.'; at least one digit.
    bool IsNumber(bool* pbFloat = nullptr) const;
    bool IsAlpha() const;
    // Decimal with leading white space and sign; saturates at the 32-bit limits.
    int32 ToInt(uint32 nStart = 0, uint32 nLen = 0) const;
    uint32 ToUInt(uint32 nStart = 0, uint32 nLen = 0) const;
    int32 ToHex(uint32 nStart = 0, uint32 nLen = 0) const;
    // Only an optional '-' and digits; anything else gives 0.
    int64 ToLargeInt(uint32 nStart = 0, uint32 nLen = 0) const;
    double ToFloat(uint32 nStart = 0, uint32 nLen = 0) const;

    // ---- Trimming and cutting; the default set is tab, line feed, carriage return and space ----
    void TrimLeft();
    void TrimLeft(char ch);
    void TrimLeft(const char* pszCharSet);
    void TrimRight();
    void TrimRight(char ch);
    void TrimRight(const char* pszCharSet);
    // Drops everything up to the last character of the set at index >= 1.
    void CutLeft(const char* pszCharSet);
    // Cuts at the first character of the set.
    void CutRight(const char* pszCharSet);

    // ---- Editing; an edit that does not fit fixed storage logs "false" and changes nothing ----
    // Overwrites nLen characters at nPos with pszStr's first nLen (0: all of it); may grow.
    bool Replace(const char* pszStr, uint32 nPos, uint32 nLen = 0);
    // Overwrites from after the first / last ch; returns that position or -1.
    int32 Replace(const char* pszStr, char ch);
    int32 ReverseReplace(const char* pszStr, char ch);
    // Replaces [nPos, first ch at or after nPos) by pszStr; returns nPos or -1.
    int32 Replace(uint32 nPos, char ch, const char* pszStr);
    // Replaces the first pszOld at or after nStart; returns its index or -1.
    int32 Replace(const char* pszOld, const char* pszNew, uint32 nStart = 0);
    // Replaces every pszOld, never searching inserted text; returns the count.
    uint32 ReplaceAll(const char* pszOld, const char* pszNew, uint32 nStart = 0);
    // Replaces [nPos, nPos + nCount) by [nStrPos, nStrPos + nStrCount) of pszStr; negative counts
    // run to the end; both ranges are clamped.
    bool ReplaceEx(uint32 nPos, int32 nCount, const char* pszStr, uint32 nStrPos, int32 nStrCount);
    void ReplaceChars(const char* pszCharSet, char ch);
    StringABase& RemoveChars(const char* pszCharSet);
    void Remove(uint32 nPos, uint32 nCount);
    // As Remove; a negative count cuts at nPos.
    bool RemoveEx(uint32 nPos, int32 nCount);
    bool Insert(const char* pszStr, uint32 nPos);
    // Inserts after the first / last ch; returns the insertion index or -1.
    int32 Insert(const char* pszStr, char ch);
    int32 ReverseInsert(const char* pszStr, char ch);
    // The first nLen characters of pszStr (-1: all) in front / at the end.
    bool Prepend(const char* pszStr, int32 nLen = -1);
    bool Append(const char* pszStr, int32 nLen = -1);
    bool AppendEx(const char* pszStr, uint32 nStrPos, int32 nStrCount);
    // Each tab becomes nTabSize copies of chFill.
    bool ExpandTabs(uint32 nTabSize, char chFill = ' ');

protected:
    explicit StringABase(StringATypes kind) : m_nHeader(static_cast<uint32>(kind) << kKindShift) {}
    ~StringABase() = default;
    void SetCapacity(uint32 nCap) { m_nHeader = (m_nHeader & ~kCapacityMask) | (nCap & kCapacityMask); }
    // The subclasses' m_szString / m_pString sit at these offsets (checked in DString.h).
    static constexpr unsigned kInlineOffset = sizeof(uint32);
    static constexpr unsigned kPtrOffset = alignof(char*) > sizeof(uint32) ? alignof(char*) : sizeof(uint32);
    char* InlineChars() { return reinterpret_cast<char*>(this) + kInlineOffset; }
    char*& PtrSlot() { return *reinterpret_cast<char**>(reinterpret_cast<unsigned char*>(this) + kPtrOffset); }

    uint32 m_nHeader;

    template <class Ch> friend struct _StringCore;
};

template <> bool StringABase::FormatAppend<StringW&>(const char* pszFormat, StringW& arg);

} // namespace pz
