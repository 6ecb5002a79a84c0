#pragma once
// The storage model of every 16-bit (UTF-16) string, twin of StringABase (see StringBaseA.h for the
// header word and the storage kinds), with the same operations on 16-bit units. Differences: the
// UTF-8 and UTF-32 converting setters, the default trim set also holds U+200E and U+200F, case
// mapping goes through pz::towupper / pz::towlower, and the byte-range editors are 8-bit only.
#include <Platform/Alloc/MemMgr.h>
#include <Platform/Strings/StringBaseA.h>

namespace pz {

class TLanguageCode;

// The unit FormatL_ puts around the conversions whose separator it rewrites: a noncharacter, so
// never part of real text.
inline constexpr wchar control_char[] = u"\uFFFF";

class StringWBase : public pzAlloc {
public:
    static constexpr uint32 kCapacityMask = StringABase::kCapacityMask;
    static constexpr uint32 kKindShift = StringABase::kKindShift;
    static constexpr uint32 kInlineBit = StringABase::kInlineBit;
    static constexpr uint32 kDynamicBit = StringABase::kDynamicBit;

    StringWBase(const StringWBase&) = delete;

    // ---- Access ----
    // The compiler cannot see that a fixed string never takes the pointer branch.
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Warray-bounds"
    wchar* GetPtr() { return (m_nHeader & kInlineBit) ? InlineChars() : PtrSlot(); }
#pragma GCC diagnostic pop
    const wchar* GetPtr() const { return const_cast<StringWBase*>(this)->GetPtr(); }
    const wchar* GetString() const { return GetPtr(); }
    uint32 GetLength() const;
    bool IsEmpty() const { return *GetPtr() == 0; }
    // Units the storage holds, terminator included.
    uint32 GetCapacity() const { return m_nHeader & kCapacityMask; }
    bool IsDynamic() const { return static_cast<int32>(m_nHeader) < 0; }
    void Empty();
    // The last unit, or the terminator of an empty string.
    const wchar* GetPtrRev() const;

    // ---- Capacity ----
    bool SetMaxSize(uint32 nMaxSize);
    bool Truncate(uint32 nLen);

    // ---- Setting the content ----
    bool SetString(const wchar* pszStr);
    bool SetString(const wchar* pszStr, uint32 nLen);
    // UTF-8 converted to UTF-16; true when a unit was produced or the source was empty.
    bool SetString(const char* pszStr);
    bool SetString(const char* pszStr, uint32 nLen);
    // UTF-32 code points converted to UTF-16.
    bool SetString(const uint32* pszStr);
    bool SetString(const uint32* pszStr, uint32 nLen);
    bool SetLength(uint32 nLen);
    bool SetLength(uint32 nLen, wchar ch);

    StringWBase& operator=(const StringWBase& other);
    StringWBase& operator=(const wchar* pszStr);
    StringWBase& operator=(const char* pszStr);
    StringWBase& operator=(const StringABase& other);
    StringWBase& operator+=(const wchar* pszStr);
    StringWBase& operator+=(const char* pszStr);
    StringWBase& operator+=(wchar ch);

    // ---- Formatting with pz::vswprintf (see StringFormat.h for its conversions) ----
    // Heap strings reserve pz::EstimateFormatSizeW's bound, fixed storage cuts the output; true
    // when the output is not empty. A heap string whose reservation fails answers false.
    bool Format_(const wchar* pszFormat, ...);
    bool FormatEx(const wchar* pszFormat, va_list args);
    bool DynFormatEx(const wchar* pszFormat, va_list args);
    bool FormatAppend_(const wchar* pszFormat, ...);
    // As Format_, then the decimal point of every "%f" and "%.<precision>f" becomes the language's
    // separator (see StringABase::FormatL_). False when formatting fails or the output was cut
    // inside such a conversion.
    bool FormatL_(const TLanguageCode& lang, const wchar* pszFormat, ...);
    // As FormatL_ with '.' always.
    bool FormatLI_(const wchar* pszFormat, ...);
    // Parses the content with pz::cwsscanf; the count of values stored.
    int32 Scan(const wchar* pszFormat, ...);
    // A byte count such as 512B, 1.50KB or 12.3MiB (IEC units with bIecUnits); truncated, never
    // rounded.
    bool FormatFromByteSize(uint64 nBytes, bool bIecUnits);

    // One UTF-16 copy of a UTF-8 format argument on the platform heap, freed with this holder.
    class TCharPtrArg {
    public:
        explicit TCharPtrArg(wchar* pData = nullptr) : m_pData(pData) {}
        TCharPtrArg(TCharPtrArg&& other) noexcept : m_pData(other.m_pData) { other.m_pData = nullptr; }
        TCharPtrArg(const TCharPtrArg&) = delete;
        TCharPtrArg& operator=(const TCharPtrArg&) = delete;
        ~TCharPtrArg();
        // Null when the argument was null or empty, or the heap refused the copy.
        const wchar* Get() const { return m_pData; }

    private:
        wchar* m_pData;
    };
    static TCharPtrArg ProcessFormatArg(const char* psz);

    // ---- Searching ----
    int32 Find(wchar ch, uint32 nStart = 0) const;
    int32 ReverseFind(wchar ch, uint32 nStart = 0) const;
    int32 FindBackward(wchar ch, uint32 nPos) const;
    int32 FindNoCase(wchar ch, uint32 nStart = 0) const;
    int32 ReverseFindNoCase(wchar ch, uint32 nStart = 0) const;
    int32 Find(const wchar* pszStr, uint32 nStart = 0) const;
    int32 ReverseFind(const wchar* pszStr, uint32 nStart = 0) const;
    int32 FindBackward(const wchar* pszStr, uint32 nPos) const;
    int32 FindNoCase(const wchar* pszStr, uint32 nStart = 0) const;
    int32 ReverseFindNoCase(const wchar* pszStr, uint32 nStart = 0) const;
    int32 FindInSet(const wchar* pszCharSet, uint32 nStart = 0) const;
    // Nearest index <= nPos whose unit is in the set.
    int32 ReverseFindInSet(const wchar* pszCharSet, uint32 nPos) const;
    uint32 FindOccurences(const wchar* pszStr, deque<uint32, allocator<_ptr_provider_heap>>* pOut) const;
    uint32 FindOccurences(wchar ch, deque<uint32, allocator<_ptr_provider_heap>>* pOut) const;

    // ---- Comparison ----
    int32 Compare(const wchar* pszStr) const;
    int32 CompareNoCase(const wchar* pszStr) const;
    // h = h * 31 + u over the units taken as unsigned values.
    uint32 HashCode() const;

    // ---- Case and order ----
    StringWBase& ToUpper(uint32 nStart = 0, uint32 nLen = 0);
    StringWBase& ToLower(uint32 nStart = 0, uint32 nLen = 0);
    StringWBase& ToReverse();

    // ---- Tests and parsing ----
    bool IsNumber(bool* pbFloat = nullptr) const;
    bool IsAlpha() const;
    int32 ToInt(uint32 nStart = 0, uint32 nLen = 0) const;
    uint32 ToUInt(uint32 nStart = 0, uint32 nLen = 0) const;
    int32 ToHex(uint32 nStart = 0, uint32 nLen = 0) const;
    int64 ToLargeInt(uint32 nStart = 0, uint32 nLen = 0) const;
    // Read from UTF-8 with the C library's strtod.
    double ToFloat(uint32 nStart = 0, uint32 nLen = 0) const;

    // ---- Trimming and cutting ----
    void TrimLeft();
    void TrimLeft(wchar ch);
    void TrimLeft(const wchar* pszCharSet);
    void TrimRight();
    void TrimRight(wchar ch);
    void TrimRight(const wchar* pszCharSet);
    void CutLeft(const wchar* pszCharSet);
    void CutRight(const wchar* pszCharSet);

    // ---- Editing (see StringABase) ----
    bool Replace(const wchar* pszStr, uint32 nPos, uint32 nLen = 0);
    int32 Replace(const wchar* pszStr, wchar ch);
    int32 ReverseReplace(const wchar* pszStr, wchar ch);
    int32 Replace(uint32 nPos, wchar ch, const wchar* pszStr);
    int32 Replace(const wchar* pszOld, const wchar* pszNew, uint32 nStart = 0);
    uint32 ReplaceAll(const wchar* pszOld, const wchar* pszNew, uint32 nStart = 0);
    void ReplaceChars(const wchar* pszCharSet, wchar ch);
    StringWBase& RemoveChars(const wchar* pszCharSet);
    void Remove(uint32 nPos, uint32 nCount);
    bool Insert(const wchar* pszStr, uint32 nPos);
    int32 Insert(const wchar* pszStr, wchar ch);
    int32 ReverseInsert(const wchar* pszStr, wchar ch);
    bool Prepend(const wchar* pszStr, int32 nLen = -1);
    bool Append(const wchar* pszStr, int32 nLen = -1);
    // nLen bytes of UTF-8 (-1: all), converted.
    bool Prepend(const char* pszStr, int32 nLen = -1);
    bool Append(const char* pszStr, int32 nLen = -1);
    bool ExpandTabs(uint32 nTabSize, wchar chFill = u' ');
    // pz::wcs_normalize, then both trims.
    void Normalize(bool bFlag);

protected:
    explicit StringWBase(StringATypes kind) : m_nHeader(static_cast<uint32>(kind) << kKindShift) {}
    ~StringWBase() = default;
    void SetCapacity(uint32 nCap) { m_nHeader = (m_nHeader & ~kCapacityMask) | (nCap & kCapacityMask); }
    static constexpr unsigned kInlineOffset = sizeof(uint32);
    static constexpr unsigned kPtrOffset = alignof(wchar*) > sizeof(uint32) ? alignof(wchar*) : sizeof(uint32);
    wchar* InlineChars() { return reinterpret_cast<wchar*>(reinterpret_cast<unsigned char*>(this) + kInlineOffset); }
    wchar*& PtrSlot() { return *reinterpret_cast<wchar**>(reinterpret_cast<unsigned char*>(this) + kPtrOffset); }

    uint32 m_nHeader;

private:
    // The conversion of exactly bytes UTF-8 bytes (none of them 0).
    bool SetUtf8(const char* pszStr, uint32 bytes);

    template <class Ch> friend struct _StringCore;
};

} // namespace pz
