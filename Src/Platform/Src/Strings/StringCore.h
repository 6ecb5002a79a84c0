#pragma once
// Private to the string sources: the storage rules of both string families written once over the
// character type, so that the 8-bit and 16-bit twins cannot drift apart.
#include <Platform/Alloc/MemMgr.h>
#include <Platform/Strings/DString.h>
#include <Platform/Strings/StrOps.h>
#include <Platform/Utils/Platform.h>
#include <Platform/Utils/System.h>
#include <cctype>
#include <cstdio>
#include <cstring>
#include <cwctype>

namespace pz {

template <class Ch> struct _StringTraits;

template <> struct _StringTraits<char> {
    using Base = StringABase;
    static constexpr const char* kClass = "pz::StringABase";
    static const char* EmptyBuffer() { return Platform::PPlatformData::pGlobalEmptyStringA; }
    static uint32 Len(const char* p) { return static_cast<uint32>(std::strlen(p)); }
    static const char* Chr(const char* p, char c) { return std::strchr(p, c); }
    static const char* RChr(const char* p, char c) { return std::strrchr(p, c); }
    static const char* Str(const char* p, const char* s) { return std::strstr(p, s); }
    static const char* PBrk(const char* p, const char* set) { return std::strpbrk(p, set); }
    static int Cmp(const char* a, const char* b) { return std::strcmp(a, b); }
    static int NCmp(const char* a, const char* b, uint32 n) { return std::strncmp(a, b, n); }
    static int CmpNoCase(const char* a, const char* b) { return strcmp_nocase(a, b); }
    static int NCmpNoCase(const char* a, const char* b, uint32 n) { return strncmp_nocase(a, b, n); }
    static char Upper(char c) { return static_cast<char>(std::toupper(static_cast<unsigned char>(c))); }
    static char Lower(char c) { return static_cast<char>(std::tolower(static_cast<unsigned char>(c))); }
    static bool IsDigit(char c) { return c >= '0' && c <= '9'; }
    static bool IsAlpha(char c) { return std::isalpha(static_cast<unsigned char>(c)) != 0; }
    // Bytes hash as signed values.
    static uint32 HashUnit(char c) { return static_cast<uint32>(static_cast<int32>(static_cast<signed char>(c))); }
    static bool IsDefaultTrim(char c) { return c == '\t' || c == '\n' || c == '\r' || c == ' '; }
};

template <> struct _StringTraits<wchar> {
    using Base = StringWBase;
    static constexpr const char* kClass = "pz::StringWBase";
    static const wchar* EmptyBuffer() { return Platform::PPlatformData::pGlobalEmptyString; }
    static uint32 Len(const wchar* p) { return static_cast<uint32>(pz::wcslen(p)); }
    static const wchar* Chr(const wchar* p, wchar c) { return pz::wcschr(p, c); }
    static const wchar* RChr(const wchar* p, wchar c) { return pz::wcsrchr(p, c); }
    static const wchar* Str(const wchar* p, const wchar* s) { return pz::wcsstr(p, s); }
    static const wchar* PBrk(const wchar* p, const wchar* set) { return pz::wcspbrk(p, set); }
    static int Cmp(const wchar* a, const wchar* b) { return pz::wcscmp(a, b); }
    static int NCmp(const wchar* a, const wchar* b, uint32 n) { return pz::wcsncmp(a, b, n); }
    static int CmpNoCase(const wchar* a, const wchar* b) { return wcscmp_nocase(a, b); }
    static int NCmpNoCase(const wchar* a, const wchar* b, uint32 n) { return wcsncmp_nocase(a, b, n); }
    static wchar Upper(wchar c) { return pz::towupper(c); }
    static wchar Lower(wchar c) { return pz::towlower(c); }
    static bool IsDigit(wchar c) { return std::iswdigit(c) != 0; }
    static bool IsAlpha(wchar c) { return std::iswalpha(c) != 0; }
    static uint32 HashUnit(wchar c) { return c; }
    // The directional marks travel invisibly at the ends of texts from bidi sources.
    static bool IsDefaultTrim(wchar c)
    {
        return c == u'\t' || c == u'\n' || c == u'\r' || c == u' ' || c == 0x200E || c == 0x200F;
    }
};

template <class Ch> struct _StringCore {
    using T = _StringTraits<Ch>;
    using B = typename T::Base;
    static constexpr uint32 kMaxCap = StringABase::kCapacityMask;

    // ---- Header and storage ----
    static uint32 Cap(const B& s) { return s.m_nHeader & kMaxCap; }
    static bool Dyn(const B& s) { return static_cast<int32>(s.m_nHeader) < 0; }
    static void SetCap(B& s, uint32 c) { s.m_nHeader = (s.m_nHeader & ~kMaxCap) | c; }
    static Ch* P(B& s) { return s.GetPtr(); }
    static const Ch* P(const B& s) { return s.GetPtr(); }
    static uint32 Len(const B& s) { return T::Len(P(s)); }
    static Ch* EmptyBuf() { return const_cast<Ch*>(T::EmptyBuffer()); }
    // Storage that must never be written: the shared empty buffer (static, possibly read-only).
    static bool Shared(const B& s) { return Dyn(s) && P(s) == EmptyBuf(); }
    static uint32 SLen(const Ch* p) { return p ? T::Len(p) : 0; }
    static uint32 SLen(const Ch* p, uint32 n)
    {
        if constexpr (sizeof(Ch) == 1) {
            // memchr stops at the first zero as the loop would, a word at a time.
            const void* end = std::memchr(p, 0, n);
            return end ? static_cast<uint32>(static_cast<const char*>(end) - reinterpret_cast<const char*>(p)) : n;
        }
        uint32 i = 0;
        while (i < n && p[i])
            ++i;
        return i;
    }
    static void Copy(Ch* dst, const Ch* src, uint32 n)
    {
        if (n)
            std::memmove(dst, src, n * sizeof(Ch));
    }
    // Writes the terminator unless one is there already, so the shared empty buffer is only read.
    static void Term(Ch* p, uint32 i)
    {
        if (p[i])
            p[i] = 0;
    }

    static void Fail(const char* cond, const char* method, int line)
    {
        char name[96];
        std::snprintf(name, sizeof name, "%s::%s", T::kClass, method);
        System::Assert(false, cond, name, __FILE__, line);
    }

    // Once the System service exists capacities go to multiples of 8; never beyond the header.
    static uint32 Round(uint32 c)
    {
        Platform::PPlatformData* d = Platform::GetPlatformDataPtr();
        if (d && d->m_pSystem)
            c = ((c - 1) & ~7u) + 8;
        return c > kMaxCap ? kMaxCap : c;
    }
    static MemMgr* Mem()
    {
        Platform::PPlatformData* d = Platform::GetPlatformDataPtr();
        return d ? d->m_pMemMgr : nullptr;
    }

    static bool SetMaxSize(B& s, uint64 n)
    {
        uint32 cap = Cap(s);
        if (!Dyn(s)) {
            Fail("IS_STRING_DYNAMIC()", "SetMaxSize", __LINE__);
            return n < cap;
        }
        // A count the 24-bit capacity cannot hold is refused, never wrapped.
        if (n >= kMaxCap)
            return false;
        uint32 need = static_cast<uint32>(n) + 1;
        if (cap >= need)
            return true;
        Ch*& slot = s.PtrSlot();
        if (n == 0) {
            if (slot != nullptr)
                Fail("pStr->m_pString == nullptr", "SetMaxSize", __LINE__);
            slot = EmptyBuf();
            SetCap(s, 1);
            return true;
        }
        uint32 c = Round(need > cap + 10 ? need : cap + 10);
        MemMgr* mem = Mem();
        if (!mem)
            return false;
        Ch* block;
        if (!slot || slot == EmptyBuf()) {
            block = static_cast<Ch*>(mem->Malloc(c * sizeof(Ch)));
            if (!block)
                return false;
            block[0] = 0;
        } else {
            block = static_cast<Ch*>(mem->Realloc(slot, c * sizeof(Ch)));
            if (!block)
                return false;
        }
        slot = block;
        SetCap(s, c);
        return true;
    }

    // Room for a new length: grows a dynamic string, checks fixed storage ("false" when it does
    // not fit). src, when it points into the string, is moved along with a reallocation.
    static bool Room(B& s, uint64 newLen, const char* method, int line, const Ch** src = nullptr)
    {
        if (Dyn(s)) {
            const Ch* old = P(s);
            bool inside = src && *src >= old && *src < old + Cap(s);
            uint64 off = inside ? static_cast<uint64>(*src - old) : 0;
            if (!SetMaxSize(s, newLen))
                return false;
            if (inside)
                *src = P(s) + off;
            return true;
        }
        if (newLen >= Cap(s)) {
            Fail("false", method, line);
            return false;
        }
        return true;
    }

    static bool Truncate(B& s, uint32 nLen)
    {
        uint32 len = Len(s);
        uint32 l = nLen < len ? nLen : len;
        if (!Dyn(s)) {
            if (Cap(s))
                Term(P(s), l);
            return true;
        }
        Ch*& slot = s.PtrSlot();
        if (!slot || slot == EmptyBuf()) {
            if (l != 0)
                Fail("nLen == 0", "Truncate", __LINE__);
            return true;
        }
        uint32 c = Round(l + 10);
        MemMgr* mem = Mem();
        Ch* block = mem ? static_cast<Ch*>(mem->Realloc(slot, c * sizeof(Ch))) : nullptr;
        if (!block)
            return false;
        slot = block;
        SetCap(s, c);
        block[l] = 0;
        return true;
    }

    // Same-family copy of n characters. Fixed storage: limit is the count tested against the
    // capacity (the caller's nLen, which may exceed the text).
    static bool Assign(B& s, const Ch* src, uint32 n, uint64 limit)
    {
        if (Dyn(s)) {
            if (!SetMaxSize(s, n))
                return false;
            Ch* p = P(s);
            Copy(p, src, n);
            Term(p, n);
            return true;
        }
        uint32 cap = Cap(s);
        if (cap == 0)
            return false;
        Ch* p = P(s);
        if (limit < cap) {
            Copy(p, src, n);
            p[n] = 0;
            return true;
        }
        uint32 m = n < cap - 1 ? n : cap - 1;
        Copy(p, src, m);
        p[m] = 0;
        return false;
    }
    static bool SetString(B& s, const Ch* src)
    {
        if (!src) {
            s.Empty();
            return true;
        }
        uint32 n = T::Len(src);
        return Assign(s, src, n, n);
    }
    static bool SetString(B& s, const Ch* src, uint32 nLen)
    {
        if (!src) {
            s.Empty();
            return true;
        }
        // Only the characters that exist are reserved: an nLen past the text must not make a
        // heap string ask for memory it never fills.
        return Assign(s, src, SLen(src, nLen), nLen);
    }

    // Destination size for a converting setter: reserve + 1 on a heap string, the capacity else;
    // 0 when the room cannot be had.
    static uint32 ConvertRoom(B& s, uint64 reserve)
    {
        if (Dyn(s))
            return SetMaxSize(s, reserve) ? static_cast<uint32>(reserve) + 1 : 0;
        return Cap(s);
    }

    static bool SetLength(B& s, uint32 nLen)
    {
        if (!Room(s, nLen, "SetLength", __LINE__))
            return false;
        Term(P(s), nLen);
        return true;
    }
    static bool SetLength(B& s, uint32 nLen, Ch ch)
    {
        uint32 len = Len(s);
        if (len >= nLen) {
            Term(P(s), nLen);
            return true;
        }
        if (!Room(s, nLen, "SetLength", __LINE__))
            return false;
        Ch* p = P(s);
        for (uint32 i = len; i < nLen; ++i)
            p[i] = ch;
        p[nLen] = 0;
        return true;
    }

    // Appends n characters at the end (operator+=).
    static void Add(B& s, const Ch* src, uint32 n)
    {
        if (!src) {
            Fail("pszStr != nullptr", "operator+=", __LINE__);
            return;
        }
        uint32 len = Len(s);
        uint64 total = static_cast<uint64>(len) + n;
        if (n == 0)
            return;
        if (Dyn(s)) {
            const Ch* old = P(s);
            bool inside = src >= old && src < old + Cap(s);
            uint64 off = inside ? static_cast<uint64>(src - old) : 0;
            SetMaxSize(s, total);
            // A refused growth leaves the string as it was rather than writing past the block.
            if (total >= Cap(s))
                return;
            if (inside)
                src = P(s) + off;
        } else if (total >= Cap(s)) {
            Fail("false", "operator+=", __LINE__);
            return;
        }
        Ch* p = P(s);
        Copy(p + len, src, n);
        p[total] = 0;
    }
};

} // namespace pz
