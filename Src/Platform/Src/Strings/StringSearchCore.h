/*
 * Carries out the string operations as static functions that keep no state and reach either
 * character width through the traits T. Searches built on a traits scan first pass Within, then
 * turn the hit back into an index with At; the others walk the indices themselves. Map and the
 * integer parsers take their bounds from Range, which clamps start and length, while a search
 * whose nStart lies beyond the end finds nothing. A null text argument goes through NullText,
 * which reports it and leaves the caller to return its own fallback.
 */
#pragma once
// Private to the string sources: searching, comparison and parsing over both families.
#include "StringCore.h"
#include <Platform/STL/stl_deque.h>

namespace pz {

// The base depends on Ch, so plain name lookup does not find its members: calls to them go through
// C, and T and B are taken from it explicitly.
template <class Ch> struct _StringSearch : _StringCore<Ch> {
    using C = _StringCore<Ch>;
    using T = typename C::T;
    using B = typename C::B;
    using Deque = deque<uint32, allocator<_ptr_provider_heap>>;

    // A start beyond the terminator is a caller's error: nothing is read past the end.
    static bool Within(const B& s, uint32 nStart, uint32* pLen)
    {
        *pLen = C::Len(s);
        // A start equal to the length passes: it points at the terminator, an empty tail that can
        // still be scanned.
        return nStart <= *pLen;
    }
    // The index is measured from the start of the text, not from nStart: in "abcabc", 'a' sought
    // from 1 is hit at P(s) + 3 and gives 3.
    static int32 At(const B& s, const Ch* hit) { return hit ? static_cast<int32>(hit - C::P(s)) : -1; }

    static int32 Find(const B& s, Ch ch, uint32 nStart)
    {
        uint32 len;
        return Within(s, nStart, &len) ? At(s, T::Chr(C::P(s) + nStart, ch)) : -1;
    }
    static int32 ReverseFind(const B& s, Ch ch, uint32 nStart)
    {
        uint32 len;
        return Within(s, nStart, &len) ? At(s, T::RChr(C::P(s) + nStart, ch)) : -1;
    }
    static int32 FindBackward(const B& s, Ch ch, uint32 nPos)
    {
        const Ch* p = C::P(s);
        uint32 len = C::Len(s);
        // An nPos past the end is lowered to len, so the terminator is examined too and a zero ch
        // is found there. The index is signed so that it can drop to -1 and end the loop.
        for (int64 i = nPos < len ? nPos : len; i >= 0; --i)
            if (p[i] == ch)
                return static_cast<int32>(i);
        return -1;
    }
    static int32 FindNoCase(const B& s, Ch ch, uint32 nStart)
    {
        uint32 len;
        if (!Within(s, nStart, &len))
            return -1;
        const Ch* p = C::P(s);
        Ch up = T::Upper(ch), lo = T::Lower(ch);
        for (uint32 i = nStart; i < len; ++i)
            if (p[i] == up || p[i] == lo)
                return static_cast<int32>(i);
        return -1;
    }
    // Examines every index from the last down to nStart, nStart included.
    static int32 ReverseFindNoCase(const B& s, Ch ch, uint32 nStart)
    {
        const Ch* p = C::P(s);
        uint32 len = C::Len(s);
        Ch up = T::Upper(ch), lo = T::Lower(ch);
        // An empty text starts at -1, and a start past the end exceeds the last index; both skip
        // the loop, so no Within check is needed.
        for (int64 i = static_cast<int64>(len) - 1; i >= static_cast<int64>(nStart); --i)
            if (p[i] == up || p[i] == lo)
                return static_cast<int32>(i);
        return -1;
    }
    // True means psz is null and has been reported; the caller must then return without reading
    // psz. The line is passed in because __LINE__ used here would point at this function.
    static bool NullText(const Ch* psz, const char* method, int line)
    {
        if (psz)
            return false;
        C::Fail("pszStr != nullptr", method, line);
        return true;
    }
    static int32 Find(const B& s, const Ch* psz, uint32 nStart)
    {
        uint32 len;
        if (NullText(psz, "Find", __LINE__) || !Within(s, nStart, &len))
            return -1;
        return At(s, T::Str(C::P(s) + nStart, psz));
    }
    // Candidates from length - pattern length down to nStart, compared by cmp.
    template <class Cmp> static int32 Last(const B& s, const Ch* psz, uint32 nStart, Cmp cmp)
    {
        const Ch* p = C::P(s);
        uint32 len = C::Len(s), n = T::Len(psz);
        // Must come before the loop, since len - n is unsigned and would wrap to a huge index.
        // With length 5 and a pattern of 2 the loop starts at 3.
        if (n > len)
            return -1;
        for (int64 i = len - n; i >= static_cast<int64>(nStart); --i)
            if (cmp(p + i, psz, n) == 0)
                return static_cast<int32>(i);
        return -1;
    }
    static int32 ReverseFind(const B& s, const Ch* psz, uint32 nStart)
    {
        return NullText(psz, "ReverseFind", __LINE__) ? -1 : Last(s, psz, nStart, T::NCmp);
    }
    static int32 ReverseFindNoCase(const B& s, const Ch* psz, uint32 nStart)
    {
        return NullText(psz, "ReverseFindNoCase", __LINE__) ? -1 : Last(s, psz, nStart, T::NCmpNoCase);
    }
    // nPos limits where a match begins, not where it ends: in "abcabc", "bc" sought from 4 gives 4
    // although the match covers index 5.
    static int32 FindBackward(const B& s, const Ch* psz, uint32 nPos)
    {
        if (NullText(psz, "FindBackward", __LINE__))
            return -1;
        const Ch* p = C::P(s);
        uint32 len = C::Len(s), n = T::Len(psz);
        // A candidate running into the terminator cannot match a pattern of n > 0 characters.
        for (int64 i = nPos < len ? nPos : len; i >= 0; --i)
            if (T::NCmp(p + i, psz, n) == 0)
                return static_cast<int32>(i);
        return -1;
    }
    static int32 FindNoCase(const B& s, const Ch* psz, uint32 nStart)
    {
        if (NullText(psz, "FindNoCase", __LINE__))
            return -1;
        const Ch* p = C::P(s);
        uint32 len = C::Len(s), n = T::Len(psz);
        // With a 64-bit i the sum cannot wrap, and a start past the end fails the condition at
        // once.
        for (uint64 i = nStart; i + n <= len; ++i)
            if (T::NCmpNoCase(p + i, psz, n) == 0)
                return static_cast<int32>(i);
        return -1;
    }
    static int32 FindInSet(const B& s, const Ch* set, uint32 nStart)
    {
        if (!set) {
            C::Fail("pszCharSet != nullptr", "FindInSet", __LINE__);
            return -1;
        }
        uint32 len;
        return Within(s, nStart, &len) ? At(s, T::PBrk(C::P(s) + nStart, set)) : -1;
    }
    static uint32 Occurences(const B& s, const Ch* psz, Deque* pOut)
    {
        // An empty pattern would match at every index forever: nothing to count.
        if (NullText(psz, "FindOccurences", __LINE__) || !*psz)
            return 0;
        uint32 count = 0;
        // The next search starts one past the hit, not past the whole match, so overlaps count:
        // "aa" in "aaa" is found at 0 and 1, giving 2. A hit on the last character makes the next
        // start equal to the length, which Within still accepts.
        for (int32 at = Find(s, psz, 0); at >= 0; at = Find(s, psz, static_cast<uint32>(at) + 1)) {
            if (pOut)
                pOut->push_back(static_cast<uint32>(at));
            ++count;
        }
        return count;
    }
    static uint32 Occurences(const B& s, Ch ch, Deque* pOut)
    {
        // Refused because the terminator is no part of the text and must not be counted as a hit.
        if (!ch)
            return 0;
        uint32 count = 0;
        for (int32 at = Find(s, ch, 0); at >= 0; at = Find(s, ch, static_cast<uint32>(at) + 1)) {
            if (pOut)
                pOut->push_back(static_cast<uint32>(at));
            ++count;
        }
        return count;
    }

    static int32 Compare(const B& s, const Ch* psz, bool noCase)
    {
        // A null psz ranks below every text, even the empty one, hence 1.
        if (NullText(psz, noCase ? "CompareNoCase" : "Compare", __LINE__))
            return 1;
        return noCase ? T::CmpNoCase(C::P(s), psz) : T::Cmp(C::P(s), psz);
    }
    static uint32 Hash(const B& s)
    {
        uint32 h = 0;
        // Stops at the first zero, so an empty text hashes to 0. Two characters with units a and b
        // give a * 31 + b, wrapping modulo 2^32, so their order matters.
        for (const Ch* p = C::P(s); *p; ++p)
            h = h * 31 + T::HashUnit(*p);
        return h;
    }

    // [*pB, *pE) of a range, clamped to the text: nLen 0 means to the end.
    static const Ch* Range(const B& s, uint32 nStart, uint32 nLen, const Ch** pEnd)
    {
        const Ch* p = C::P(s);
        uint32 len = C::Len(s);
        uint32 b = nStart < len ? nStart : len;
        // The 64-bit sum lets a large nLen clamp instead of wrapping. With length 5, start 3 and
        // nLen 10, e is 13 and the range becomes [3, 5); start 9 gives the empty range [5, 5).
        uint64 e = nLen == 0 ? len : static_cast<uint64>(b) + nLen;
        *pEnd = p + (e < len ? e : len);
        return p + b;
    }
    template <class F> static void Map(B& s, uint32 nStart, uint32 nLen, F f)
    {
        const Ch* e;
        Ch* p = const_cast<Ch*>(Range(s, nStart, nLen, &e));
        for (; p < e; ++p)
            *p = f(*p);
    }
    static void Reverse(B& s)
    {
        Ch* p = C::P(s);
        uint32 len = C::Len(s);
        // Written as i + 1 < j so that an empty text never reaches j - 1, which would wrap. At
        // length 3 it swaps 0 and 2, then leaves the middle alone.
        for (uint32 i = 0, j = len; i + 1 < j; ++i, --j) {
            Ch t = p[i];
            p[i] = p[j - 1];
            p[j - 1] = t;
        }
    }

    // A sign or a digit first, then digits and at most one '.'; a sign alone is no number.
    static bool IsNumber(const B& s, bool* pbFloat)
    {
        // Cleared first so that every early return leaves a defined value. The flag is raised at
        // the '.', before the rest is checked, so it counts only when the result is true: "1.x"
        // leaves it true and returns false.
        if (pbFloat)
            *pbFloat = false;
        const Ch* p = C::P(s);
        if (!*p || !(*p == '+' || *p == '-' || T::IsDigit(*p)))
            return false;
        bool digit = T::IsDigit(*p), dot = false;
        for (++p; *p; ++p) {
            if (*p == '.') {
                if (dot)
                    return false;
                dot = true;
                if (pbFloat)
                    *pbFloat = true;
            } else if (T::IsDigit(*p)) {
                digit = true;
            } else {
                return false;
            }
        }
        // "-" and "-." get this far without a digit and fail here, while "-.5" and "5." pass.
        return digit;
    }
    static bool IsAlpha(const B& s)
    {
        // An empty text returns true, as there is no character to reject.
        for (const Ch* p = C::P(s); *p; ++p)
            if (!T::IsAlpha(*p))
                return false;
        return true;
    }

    // The parsers read the range in place and never write into the buffer.
    static bool Space(Ch c) { return c == ' ' || (c >= '\t' && c <= '\r'); }
    static int32 ToInt(const B& s, uint32 nStart, uint32 nLen)
    {
        const Ch* e;
        const Ch* p = Range(s, nStart, nLen, &e);
        while (p < e && Space(*p))
            ++p;
        bool neg = false;
        if (p < e && (*p == '+' || *p == '-'))
            neg = *p++ == '-';
        // Saturates at the 32-bit limits: the value cut to 32 bits would change its sign.
        int64 v = 0;
        // Digits stop being added once v exceeds 0x80000000, which keeps v far below the 64-bit
        // limit however long the text is; the rest are only stepped over. "2147483648" gives
        // 2147483647, and "-2147483648" gives INT32_MIN.
        for (; p < e && *p >= '0' && *p <= '9'; ++p)
            if (v <= 0x80000000ll)
                v = v * 10 + (*p - '0');
        if (neg)
            return v >= 0x80000000ll ? INT32_MIN : static_cast<int32>(-v);
        return v > INT32_MAX ? INT32_MAX : static_cast<int32>(v);
    }
    // Accepts neither spaces nor a sign, so "-5" gives 0. The value wraps modulo 2^32 where ToInt
    // saturates: "4294967296" gives 0.
    static uint32 ToUInt(const B& s, uint32 nStart, uint32 nLen)
    {
        const Ch* e;
        const Ch* p = Range(s, nStart, nLen, &e);
        uint32 v = 0;
        for (; p < e && *p >= '0' && *p <= '9'; ++p)
            v = v * 10 + static_cast<uint32>(*p - '0');
        return v;
    }
    // Knows no prefix: "0x1F" stops at the 'x' and gives 0, "1F" gives 31. Eight digits fill v, so
    // "FFFFFFFF" comes back as -1, and further digits push out the highest ones.
    static int32 ToHex(const B& s, uint32 nStart, uint32 nLen)
    {
        const Ch* e;
        const Ch* p = Range(s, nStart, nLen, &e);
        uint32 v = 0;
        for (; p < e; ++p) {
            uint32 d;
            if (*p >= '0' && *p <= '9')
                d = static_cast<uint32>(*p - '0');
            else if (*p >= 'a' && *p <= 'f')
                d = static_cast<uint32>(*p - 'a' + 10);
            else if (*p >= 'A' && *p <= 'F')
                d = static_cast<uint32>(*p - 'A' + 10);
            else
                break;
            v = v * 16 + d;
        }
        return static_cast<int32>(v);
    }
    static int64 ToLargeInt(const B& s, uint32 nStart, uint32 nLen)
    {
        const Ch* e;
        const Ch* p = Range(s, nStart, nLen, &e);
        bool neg = p < e && *p == '-';
        if (neg)
            ++p;
        if (p == e)
            return 0;
        uint64 v = 0;
        for (; p < e; ++p) {
            // One foreign character makes the whole result 0, where ToInt keeps the digits before
            // it: "12a" gives 0 here and 12 there. A leading space or '+' is foreign too.
            if (*p < '0' || *p > '9')
                return 0;
            v = v * 10 + static_cast<uint64>(*p - '0');
        }
        // Negating while unsigned lets a magnitude of 2^63 become the lowest int64 without signed
        // overflow.
        return static_cast<int64>(neg ? 0 - v : v);
    }
};

} // namespace pz
