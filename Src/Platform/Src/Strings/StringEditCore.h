#pragma once
// Private to the string sources: trimming and editing over both families.
#include "StringSearchCore.h"

namespace pz {

template <class Ch> struct _StringEdit : _StringSearch<Ch> {
    using C = _StringCore<Ch>;
    using S = _StringSearch<Ch>;
    using T = typename C::T;
    using B = typename C::B;

    static bool InSet(const Ch* set, Ch c) { return c && T::Chr(set, c); }
    static bool NullSet(const Ch* set, const char* method, int line)
    {
        if (set)
            return false;
        C::Fail("pszCharSet != nullptr", method, line);
        return true;
    }

    template <class F> static void TrimLeftIf(B& s, F f)
    {
        Ch* p = C::P(s);
        uint32 n = 0;
        while (p[n] && f(p[n]))
            ++n;
        if (n)
            C::Copy(p, p + n, C::Len(s) - n + 1);
    }
    // Every trailing character that matches goes, the first one included.
    template <class F> static void TrimRightIf(B& s, F f)
    {
        Ch* p = C::P(s);
        uint32 len = C::Len(s), n = len;
        while (n && f(p[n - 1]))
            --n;
        if (n != len)
            p[n] = 0;
    }

    static void CutLeft(B& s, const Ch* set)
    {
        if (NullSet(set, "CutLeft", __LINE__))
            return;
        Ch* p = C::P(s);
        uint32 len = C::Len(s);
        for (uint32 i = len; i-- > 1;)
            if (InSet(set, p[i])) {
                C::Copy(p, p + i + 1, len - i);
                return;
            }
    }
    static void CutRight(B& s, const Ch* set)
    {
        if (NullSet(set, "CutRight", __LINE__))
            return;
        if (const Ch* hit = T::PBrk(C::P(s), set))
            *const_cast<Ch*>(hit) = 0;
    }

    // Replaces [pos, pos + removed) by n characters of src (which may lie inside the string).
    static bool Splice(B& s, uint32 pos, uint32 removed, const Ch* src, uint32 n, const char* method, int line)
    {
        uint32 len = C::Len(s);
        if (pos > len)
            pos = len;
        if (removed > len - pos)
            removed = len - pos;
        if (n == 0 && removed == 0)
            return true;
        uint64 newLen = static_cast<uint64>(len) - removed + n;
        if (n > removed && !C::Room(s, newLen, method, line, &src))
            return false;
        Ch* p = C::P(s);
        // Text taken from the string itself is saved before the tail moves under it.
        Ch local[64];
        Ch* saved = nullptr;
        if (n && src >= p && src < p + C::Cap(s)) {
            saved = n <= 64 ? local : static_cast<Ch*>(C::Mem() ? C::Mem()->Malloc(n * sizeof(Ch)) : nullptr);
            if (!saved)
                return false;
            C::Copy(saved, src, n);
            src = saved;
        }
        C::Copy(p + pos + n, p + pos + removed, len - pos - removed + 1);
        C::Copy(p + pos, src, n);
        if (saved && saved != local)
            HeapFree(saved);
        return true;
    }

    static bool Overwrite(B& s, const Ch* psz, uint32 nPos, uint32 nLen)
    {
        if (S::NullText(psz, "Replace", __LINE__))
            return false;
        uint32 len = C::Len(s);
        uint32 n = nLen ? C::SLen(psz, nLen) : T::Len(psz);
        if (nPos > len)
            nPos = len;
        uint32 covered = len - nPos < n ? len - nPos : n;
        return Splice(s, nPos, covered, psz, n, "Replace", __LINE__);
    }
    static int32 ReplaceText(B& s, const Ch* pszOld, const Ch* pszNew, uint32 nStart, const char* method)
    {
        int32 at = S::Find(s, pszOld, nStart);
        if (at < 0 || !Splice(s, static_cast<uint32>(at), T::Len(pszOld), pszNew, T::Len(pszNew), method, __LINE__))
            return -1;
        return at;
    }
    static bool NullPair(const Ch* a, const Ch* b, const char* method, int line)
    {
        if (a && b)
            return false;
        C::Fail("pszOld != nullptr && pszNew != nullptr", method, line);
        return true;
    }
    // One replacement at a time, each splicing the tail: for texts the patterns lie in, and when
    // the one-pass form finds no memory.
    static uint32 ReplaceEach(B& s, const Ch* pszOld, const Ch* pszNew, uint32 nStart)
    {
        uint32 count = 0, add = T::Len(pszNew);
        for (int32 at; (at = ReplaceText(s, pszOld, pszNew, nStart, "ReplaceAll")) >= 0; ++count)
            nStart = static_cast<uint32>(at) + add;
        return count;
    }
    static bool Inside(B& s, const Ch* p) { return p >= C::P(s) && p < C::P(s) + C::Cap(s); }
    // Writes r (terminator included) to w with every occurrence of pszOld replaced; w may be r.
    static void CopyReplacing(Ch* w, const Ch* r, const Ch* pszOld, uint32 oldLen, const Ch* pszNew, uint32 newLen)
    {
        for (const Ch* at; (at = T::Str(r, pszOld)) != nullptr; r = at + oldLen) {
            const uint32 kept = static_cast<uint32>(at - r);
            C::Copy(w, r, kept);
            w += kept;
            C::Copy(w, pszNew, newLen);
            w += newLen;
        }
        C::Copy(w, r, T::Len(r) + 1);
    }
    // Every occurrence, left to right without rescanning, in one pass over the text: one splice
    // per occurrence moved the whole tail each time (quadratic on long texts).
    static uint32 ReplaceAll(B& s, const Ch* pszOld, const Ch* pszNew, uint32 nStart)
    {
        // An empty pattern matches everywhere and forever: nothing to replace.
        if (NullPair(pszOld, pszNew, "ReplaceAll", __LINE__) || !*pszOld)
            return 0;
        uint32 len;
        if (!S::Within(s, nStart, &len))
            return 0;
        if (Inside(s, pszOld) || Inside(s, pszNew))
            return ReplaceEach(s, pszOld, pszNew, nStart);
        const uint32 oldLen = T::Len(pszOld), newLen = T::Len(pszNew);
        uint32 count = 0;
        for (const Ch* at = C::P(s) + nStart; (at = T::Str(at, pszOld)) != nullptr; at += oldLen)
            ++count;
        if (count == 0)
            return 0;
        if (newLen <= oldLen) {
            // In place: what is written never passes what is still to be read.
            Ch* from = C::P(s) + nStart;
            CopyReplacing(from, from, pszOld, oldLen, pszNew, newLen);
            return count;
        }
        // Fixed storage keeps its own rules (as many as fit, each refusal logged).
        if (!C::Dyn(s))
            return ReplaceEach(s, pszOld, pszNew, nStart);
        const uint64 total = static_cast<uint64>(len) + static_cast<uint64>(count) * (newLen - oldLen);
        MemMgr* mem = C::Mem();
        Ch* tail = mem && total - nStart < C::kMaxCap
                       ? static_cast<Ch*>(mem->Malloc(static_cast<size_t>(total - nStart + 1) * sizeof(Ch)))
                       : nullptr;
        if (!tail)
            return ReplaceEach(s, pszOld, pszNew, nStart);
        if (!C::Room(s, total, "ReplaceAll", __LINE__)) {
            HeapFree(tail);
            return 0;
        }
        Ch* p = C::P(s);
        CopyReplacing(tail, p + nStart, pszOld, oldLen, pszNew, newLen);
        C::Copy(p + nStart, tail, static_cast<uint32>(total - nStart + 1));
        HeapFree(tail);
        return count;
    }

    static void ReplaceChars(B& s, const Ch* set, Ch ch)
    {
        if (NullSet(set, "ReplaceChars", __LINE__))
            return;
        for (Ch* p = C::P(s); *p; ++p)
            if (InSet(set, *p))
                *p = ch;
    }
    template <class F> static void RemoveIf(B& s, F f)
    {
        Ch* p = C::P(s);
        Ch* out = p;
        for (; *p; ++p)
            if (!f(*p))
                *out++ = *p;
        if (out != p)
            *out = 0;
    }
    static void Remove(B& s, uint32 nPos, uint32 nCount)
    {
        uint32 len = C::Len(s);
        if (nPos >= len || nCount == 0)
            return;
        Ch* p = C::P(s);
        if (nCount >= len - nPos)
            p[nPos] = 0;
        else
            C::Copy(p + nPos, p + nPos + nCount, len - nPos - nCount + 1);
    }
    static int32 InsertAfter(B& s, const Ch* psz, int32 at, const char* method)
    {
        if (S::NullText(psz, method, __LINE__) || at < 0)
            return -1;
        uint32 pos = static_cast<uint32>(at) + 1;
        return Splice(s, pos, 0, psz, T::Len(psz), method, __LINE__) ? static_cast<int32>(pos) : -1;
    }
    static bool Put(B& s, const Ch* psz, int32 nLen, bool front, const char* method)
    {
        if (S::NullText(psz, method, __LINE__))
            return false;
        uint32 n = nLen < 0 ? T::Len(psz) : C::SLen(psz, static_cast<uint32>(nLen));
        return Splice(s, front ? 0 : C::Len(s), 0, psz, n, method, __LINE__);
    }

    static bool ExpandTabs(B& s, uint32 nTab, Ch fill)
    {
        uint32 len = C::Len(s), tabs = 0;
        const Ch* p = C::P(s);
        for (uint32 i = 0; i < len; ++i)
            tabs += p[i] == '\t';
        if (!tabs)
            return true;
        if (nTab == 0) {
            RemoveIf(s, [](Ch c) { return c == '\t'; });
            return true;
        }
        uint64 newLen = len + static_cast<uint64>(tabs) * (nTab - 1);
        if (!C::Room(s, newLen, "ExpandTabs", __LINE__))
            return false;
        // From the back, so every character moves once.
        Ch* q = C::P(s);
        q[newLen] = 0;
        for (uint64 i = len, o = newLen; i-- > 0;) {
            if (q[i] == '\t')
                for (uint32 k = 0; k < nTab; ++k)
                    q[--o] = fill;
            else
                q[--o] = q[i];
        }
        return true;
    }
};

} // namespace pz
