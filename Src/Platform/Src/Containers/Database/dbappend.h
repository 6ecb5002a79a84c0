#pragma once
// Appending to the end of a table's stream. A file stream puts out its write buffer on every
// seek (one write and one seek of the system a record); a table that is at the end already, as
// it is after its last append, only writes, and the buffer goes out when it is full or flushed.
#include <Platform/IO/BinFile.h>

#include <typeinfo>

namespace pz {

// Only the plain file stream: the buffered and mapped ones keep their own end.
inline bool db_at_end(Stream& s)
{
    if (typeid(s) != typeid(BinFile))
        return false;
    const long at = s.Tell();
    return at >= 0 && at == s.GetSize();
}

// As s.SeekEnd().
inline bool db_seek_end(Stream& s) { return db_at_end(s) || s.SeekEnd(); }

// As s.Reserve(n): n zero bytes at the end.
inline bool db_reserve(Stream& s, long n)
{
    if (n <= 0 || !db_at_end(s))
        return s.Reserve(n);
    static const unsigned char kZeros[512] = {};
    while (n > 0) {
        const unsigned long h = n < static_cast<long>(sizeof(kZeros)) ? static_cast<unsigned long>(n) : sizeof(kZeros);
        if (s.Write(kZeros, h) != h)
            return false;
        n -= static_cast<long>(h);
    }
    return true;
}

} // namespace pz
