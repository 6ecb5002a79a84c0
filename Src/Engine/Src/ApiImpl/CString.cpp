#include <Engine/ApiImpl/CString.h>
#include <Platform/Strings/Script.h>
#include <Platform/Strings/StrOps.h>
#include <Platform/Strings/Utf.h>
#include <Platform/Utils/System.h>

#include <climits>
#include <cstring>
#include <typeinfo>

namespace qorImpl {

namespace {

// Units of text before its terminator, at most length of them (-1: all).
template <class C> uint32 CStringCount(const C* text, int length)
{
    if constexpr (std::is_same<C, char16_t>::value)
        if (length < 0)
            return static_cast<uint32>(pz::wcslen(text));
    uint32 n = 0;
    const uint32 limit = length < 0 ? UINT32_MAX : static_cast<uint32>(length);
    while (n < limit && text[n])
        ++n;
    return n;
}

uint32 CStringBytes(const char* text, int length)
{
    return length < 0 ? static_cast<uint32>(std::strlen(text))
                      : static_cast<uint32>(strnlen(text, static_cast<size_t>(length)));
}

// Whether index lies inside the text (before its terminator) without counting all of it: a
// search near the front of a long text must not pay for its whole length.
bool CStringHolds(const char16_t* text, int index)
{
    if (index < 0)
        return false;
    if (index < 32) {
        for (int i = 0; i <= index; ++i)
            if (!text[i])
                return false;
        return true;
    }
    return pz::wcslen(text) > static_cast<unsigned long>(index);
}

// Room for units code units in a heap string.
bool CStringRoom(pz::StringWBase& s, uint64 units)
{
    return units < UINT32_MAX && s.SetMaxSize(static_cast<uint32>(units));
}

} // namespace

template <class TStore> int TStringImpl<TStore>::Assign(const qor::IString& other)
{
    if (&other == this)
        return 0;
    // A heap string of ours reports the units before its terminator, counted once here: no
    // virtual calls and no second count. Any other string's length only bounds its units.
    if (typeid(other) == typeid(CString)) {
        const pz::StringW& store = static_cast<const CString&>(other);
        return AssignCounted(store.GetPtr(), store.GetLength());
    }
    return Assign(other.GetData(), other.GetLength());
}

template <class TStore> int TStringImpl<TStore>::Assign(const char* utf8, int length)
{
    if (!utf8) {
        TStore::Empty();
        return 0;
    }
    // A unit per byte at most.
    const uint32 n = CStringBytes(utf8, length);
    return AssignConverting(utf8, n, n);
}

template <class TStore> int TStringImpl<TStore>::Assign(const char16_t* text, int length)
{
    if (!text) {
        TStore::Empty();
        return 0;
    }
    return AssignCounted(text, CStringCount(text, length));
}

template <class TStore> int TStringImpl<TStore>::AssignCounted(const char16_t* text, uint32 n)
{
    if constexpr (!kFixed) {
        // A text that fits the buffer is copied into it, nothing allocated and nothing counted
        // again. One that cannot have its room keeps its text.
        if (n == 0) {
            TStore::Empty();
            return 0;
        }
        if (n >= TStore::GetCapacity() && !TStore::SetMaxSize(n))
            return -14;
        char16_t* p = TStore::GetPtr();
        std::memmove(p, text, n * sizeof(char16_t));
        p[n] = 0;
        return 0;
    }
    // A fixed text keeps its first units.
    TStore::SetString(text, n);
    return 0;
}

template <class TStore> int TStringImpl<TStore>::Assign(const char32_t* text, int length)
{
    if (!text) {
        TStore::Empty();
        return 0;
    }
    // Two units per code point at most.
    const uint32 n = CStringCount(text, length);
    return AssignConverting(reinterpret_cast<const uint32*>(text), n, 2ull * n);
}

template <class TStore>
template <class C>
int TStringImpl<TStore>::AssignConverting(const C* text, uint32 n, uint64 room)
{
    // The converting setters empty a heap string whose room they cannot have: taken first, a
    // refusal leaves the text as it was. A fixed text converts through a heap string of its own.
    if constexpr (kFixed) {
        pz::StringW scratch;
        if (!CStringRoom(scratch, room))
            return -14;
        scratch.SetString(text, n);
        AssignConverted(scratch);
    } else {
        if (!CStringRoom(*this, room))
            return -14;
        TStore::SetString(text, n);
    }
    return 0;
}

template <class TStore> void TStringImpl<TStore>::AssignConverted(const pz::StringW& converted)
{
    TStore::SetString(converted.GetPtr(), converted.GetLength());
}

template <class TStore> int TStringImpl<TStore>::CompareCaseSensitive(const qor::IString& other) const
{
    return pz::wcscmp(GetData(), other.GetData());
}

template <class TStore> int TStringImpl<TStore>::CompareCaseSensitive(const char* utf8) const
{
    const char* pszStr = utf8;
    PZ_ASSERT(pszStr != nullptr);
    const pz::StringW text(pszStr ? pszStr : "");
    return pz::wcscmp(GetData(), text.GetPtr());
}

template <class TStore> int TStringImpl<TStore>::CompareCaseSensitive(const char16_t* pszStr) const
{
    PZ_ASSERT(pszStr != nullptr);
    return pz::wcscmp(GetData(), pszStr ? pszStr : u"");
}

template <class TStore> qor::IString& TStringImpl<TStore>::FormatString(const char* format, ...)
{
    const pz::StringW wide(format);
    va_list args;
    va_start(args, format);
    FormatString(wide.GetPtr(), args);
    va_end(args);
    return *this;
}

template <class TStore> qor::IString& TStringImpl<TStore>::FormatString(const char16_t* format, ...)
{
    va_list args;
    va_start(args, format);
    FormatString(format, args);
    va_end(args);
    return *this;
}

template <class TStore> qor::IString& TStringImpl<TStore>::FormatString(const char16_t* format, va_list args)
{
    if (!format)
        TStore::Empty();
    else if (!TStore::FormatEx(format, args) && !kFixed)
        TStore::Empty();
    return *this;
}

template <class TStore> char16_t* TStringImpl<TStore>::GrowFor(uint32 length, uint32 extra)
{
    // The foundation string grows by ten units at a time and counts its length at every step: a
    // text built by appending would be copied and counted again and again, so the room at least
    // doubles and the length is counted once by the caller.
    const uint32 need = length + extra;
    const uint32 cap = TStore::GetCapacity();
    if (need >= cap && !TStore::SetMaxSize(need > 2 * cap ? need : 2 * cap))
        return nullptr;
    return TStore::GetPtr();
}

template <class TStore> void TStringImpl<TStore>::AppendString(const char* utf8, int length)
{
    if constexpr (!kFixed) {
        if (utf8) {
            const uint32 len = TStore::GetLength(), bytes = CStringBytes(utf8, length);
            // At most one unit per byte; an empty conversion leaves the text as it was.
            if (char16_t* p = bytes ? GrowFor(len, bytes) : nullptr) {
                const int units = pz::utf8_to_utf16(utf8, static_cast<int>(bytes), p + len, static_cast<int>(bytes) + 1, true);
                p[len + static_cast<uint32>(units > 0 ? units : 0)] = 0;
            }
            return;
        }
    }
    TStore::Append(utf8, length);
}

template <class TStore> void TStringImpl<TStore>::AppendString(const char16_t* text, int length)
{
    if constexpr (!kFixed) {
        if (text) {
            const uint32 len = TStore::GetLength(), n = CStringCount(text, length);
            // Text taken from this string itself moves with its block.
            const char16_t* old = TStore::GetPtr();
            const bool inside = text >= old && text < old + TStore::GetCapacity();
            const size_t offset = inside ? static_cast<size_t>(text - old) : 0;
            if (char16_t* p = n ? GrowFor(len, n) : nullptr) {
                std::memmove(p + len, inside ? p + offset : text, n * sizeof(char16_t));
                p[len + n] = 0;
            }
            return;
        }
    }
    TStore::Append(text, length);
}

template <class TStore> int TStringImpl<TStore>::FindString(const char16_t* pszStr, int from) const
{
    PZ_ASSERT(pszStr != nullptr);
    const char16_t* text = GetData();
    if (!pszStr || !CStringHolds(text, from))
        return -1;
    const char16_t* hit = pz::wcsstr(text + from, pszStr);
    return hit ? static_cast<int>(hit - text) : -1;
}

template <class TStore> int TStringImpl<TStore>::FindString(char16_t ch, int from) const
{
    const char16_t* text = GetData();
    if (ch == 0 || !CStringHolds(text, from))
        return -1;
    const char16_t* hit = pz::wcschr(text + from, ch);
    return hit ? static_cast<int>(hit - text) : -1;
}

template <class TStore> int TStringImpl<TStore>::FindStringReverse(const char16_t* pszStr, int from) const
{
    PZ_ASSERT(pszStr != nullptr);
    const int len = GetLength();
    if (from < 0)
        from += len;
    if (!pszStr || from < 0 || from >= len)
        return -1;
    return TStore::FindBackward(pszStr, static_cast<uint32>(from));
}

template <class TStore> int TStringImpl<TStore>::FindStringReverse(char16_t ch, int from) const
{
    const int len = GetLength();
    if (from < 0)
        from += len;
    if (ch == 0 || from < 0 || from >= len)
        return -1;
    return TStore::FindBackward(ch, static_cast<uint32>(from));
}

template <class TStore> int TStringImpl<TStore>::FindSeparators(const char16_t* pszCharSet, int from) const
{
    PZ_ASSERT(pszCharSet != nullptr);
    if (!pszCharSet || from < 0 || from > GetLength())
        return -1;
    return TStore::FindInSet(pszCharSet, static_cast<uint32>(from));
}

template <class TStore> void TStringImpl<TStore>::InsertString(const char16_t* pszStr, int pos)
{
    PZ_ASSERT(pszStr != nullptr);
    // Positions outside the text are taken to its nearer end.
    if (pszStr)
        TStore::Insert(pszStr, pos < 0 ? 0u : static_cast<uint32>(pos));
}

template <class TStore> void TStringImpl<TStore>::ReplaceString(const char16_t* pszStr, int pos, int count)
{
    PZ_ASSERT(pszStr != nullptr);
    if (!pszStr)
        return;
    const uint32 at = pos < 0 ? 0u : static_cast<uint32>(pos);
    pz::StringW result(*this);
    if (count != 0)
        result.Remove(at, count < 0 ? UINT32_MAX : static_cast<uint32>(count));
    if (result.Insert(pszStr, at))
        Commit(result);
}

template <class TStore> void TStringImpl<TStore>::ReplaceAllString(const char16_t* old, const char16_t* replacement)
{
    const bool pszStr = old && replacement;
    PZ_ASSERT(pszStr != false);
    if (!pszStr || !*old)
        return;
    pz::StringW result(*this);
    if (result.ReplaceAll(old, replacement) > 0)
        Commit(result);
}

template <class TStore> void TStringImpl<TStore>::ReplaceInSet(const char16_t* pszCharSet, char16_t ch)
{
    PZ_ASSERT(pszCharSet != nullptr);
    if (pszCharSet)
        TStore::ReplaceChars(pszCharSet, ch);
}

template <class TStore> void TStringImpl<TStore>::Remove(int pos, int count)
{
    if (pos < 0 || count == 0)
        return;
    TStore::Remove(static_cast<uint32>(pos), count < 0 ? UINT32_MAX : static_cast<uint32>(count));
}

template <class TStore> void TStringImpl<TStore>::PrependString(const char* utf8, int length)
{
    TStore::Prepend(utf8, length);
}

template <class TStore> void TStringImpl<TStore>::PrependString(const char16_t* text, int length)
{
    TStore::Prepend(text, length);
}

template <class TStore> uint32 TStringImpl<TStore>::RangeLength(int index, int count) const
{
    const uint32 len = TStore::GetLength();
    const uint32 at = static_cast<uint32>(index);
    if (at >= len)
        return 0;
    const uint32 rest = len - at;
    return count < 0 || static_cast<uint32>(count) > rest ? rest : static_cast<uint32>(count);
}

template <class TStore> void TStringImpl<TStore>::ConvertToUpper(int index, int count)
{
    if (const uint32 n = RangeLength(index, count))
        TStore::ToUpper(static_cast<uint32>(index), n);
}

template <class TStore> void TStringImpl<TStore>::ConvertToLower(int index, int count)
{
    if (const uint32 n = RangeLength(index, count))
        TStore::ToLower(static_cast<uint32>(index), n);
}

template <class TStore> int TStringImpl<TStore>::ConvertToInt(int index, int count) const
{
    const uint32 n = RangeLength(index, count);
    return n ? TStore::ToInt(static_cast<uint32>(index), n) : 0;
}

template <class TStore> int64_t TStringImpl<TStore>::ConvertToLargeInt(int index, int count) const
{
    const uint32 n = RangeLength(index, count);
    return n ? TStore::ToLargeInt(static_cast<uint32>(index), n) : 0;
}

template <class TStore> double TStringImpl<TStore>::ConvertToFloat(int index, int count) const
{
    const uint32 n = RangeLength(index, count);
    return n ? TStore::ToFloat(static_cast<uint32>(index), n) : 0.0;
}

template <class TStore> std::string TStringImpl<TStore>::ConvertToString(int index, int count) const
{
    const uint32 n = RangeLength(index, count);
    if (n == 0)
        return std::string();
    // At most three bytes per unit: a pair's four bytes stand for two units.
    std::string out(3 * static_cast<size_t>(n) + 1, '\0');
    const int written = pz::utf16_to_utf8(GetData() + index, static_cast<int>(n), &out[0], static_cast<int>(out.size()), true);
    out.resize(written > 0 ? static_cast<size_t>(written) : 0);
    return out;
}

template <class TStore> std::u16string TStringImpl<TStore>::ConvertToString16(int index, int count) const
{
    const uint32 n = RangeLength(index, count);
    return n ? std::u16string(GetData() + index, n) : std::u16string();
}

template <class TStore> std::u32string TStringImpl<TStore>::ConvertToString32(int index, int count) const
{
    const uint32 n = RangeLength(index, count);
    if (n == 0)
        return std::u32string();
    std::u32string out(n, U'\0');
    const int written = pz::utf16_to_utf32(GetData() + index, static_cast<int>(n),
                                           reinterpret_cast<unsigned int*>(&out[0]), static_cast<int>(n));
    out.resize(written > 0 ? static_cast<size_t>(written) : 0);
    return out;
}

template <class TStore> void TStringImpl<TStore>::TrimString()
{
    TStore::TrimRight();
    TStore::TrimLeft();
}

template <class TStore> bool TStringImpl<TStore>::IsRightToLeft() const
{
    return pz::wcs_is_R2L(GetData());
}

template <class TStore> void TStringImpl<TStore>::Commit(const pz::StringW& result)
{
    if constexpr (kFixed) {
        if (result.GetLength() >= TStore::GetCapacity()) {
            PZ_ASSERT(false);
            return;
        }
    }
    TStore::SetString(result.GetPtr(), result.GetLength());
}

int CString::CompareCaseInsensitive(const qor::IString& other) const
{
    return pz::wcscmp_nocase(GetData(), other.GetData());
}

template <uint32 N> int CText<N>::CompareCaseInsensitive(const qor::IString& other) const
{
    return pz::wcscmp_nocase_simple(this->GetData(), other.GetData());
}

template class TStringImpl<pz::StringW>;
template class TStringImpl<pz::TextW<4>>;
template class CText<4>;

} // namespace qorImpl
