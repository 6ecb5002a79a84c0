#pragma once
// Private to the heap string sources: the piece, split and token rules written once over the
// character type, so that StringA and StringW cannot drift apart.
#include "StringCore.h"
#include <Platform/STL/stl_deque.h>

namespace pz {

template <class S, class Ch> struct _DStringCore {
    // The terminator is never a delimiter, so a scan over the set always stops at the end.
    static bool InSet(const Ch* set, Ch c)
    {
        if (!c)
            return false;
        for (; *set; ++set)
            if (*set == c)
                return true;
        return false;
    }

    // The one allocation of every piece: the result is built in place and returned without a copy.
    static S Piece(const Ch* p, uint32 n)
    {
        S r;
        r.SetString(p, n);
        return r;
    }

    static S Left(const S& s, uint32 n)
    {
        uint32 len = s.GetLength();
        return Piece(s.GetPtr(), n < len ? n : len);
    }
    static S Right(const S& s, uint32 n)
    {
        uint32 len = s.GetLength();
        return n >= len ? Piece(s.GetPtr(), len) : Piece(s.GetPtr() + (len - n), n);
    }
    static S Mid(const S& s, uint32 nStart, uint32 nChars)
    {
        uint32 len = s.GetLength();
        if (nStart >= len)
            return S();
        uint32 rest = len - nStart;
        return Piece(s.GetPtr() + nStart, nChars < rest ? nChars : rest);
    }
    // idx: where the searched character or text was found at or after nStart, or -1.
    static S Substring(const S& s, int32 idx, uint32 nStart)
    {
        if (idx < 0)
            return S(s);
        return Mid(s, nStart, static_cast<uint32>(idx) - nStart);
    }

    template <class D> static bool Split(const S& s, D* pOut, const Ch* set, bool bSkipEmpty)
    {
        if (!pOut || !set)
            return false;
        const Ch* p = s.GetPtr();
        uint32 len = s.GetLength();
        uint32 at = 0;
        for (;;) {
            if (bSkipEmpty)
                while (at < len && InSet(set, p[at]))
                    ++at;
            uint32 k = at;
            while (k < len && !InSet(set, p[k]))
                ++k;
            bool found = k < len;
            // Only the end without a delimiter stops: a trailing delimiter opens no last field.
            if (!found && at >= len)
                break;
            pOut->push_back(Piece(p + at, k - at));
            at = found ? k + 1 : len;
        }
        return true;
    }
};

} // namespace pz
