#pragma once
// zlib's own deflate, the reference the foundation's streams are checked against.
#include <cstring>
#include <string>
#include <zlib.h>

namespace qortest {

// windowBits 15: zlib, 31: gzip, -15: raw; a dictionary makes the stream need it to inflate.
inline std::string ZlibReferenceDeflate(const std::string& in, int windowBits, int level = 6,
                                        const char* dictionary = nullptr)
{
    z_stream z;
    std::memset(&z, 0, sizeof z);
    if (deflateInit2(&z, level, Z_DEFLATED, windowBits, 8, Z_DEFAULT_STRATEGY) != Z_OK)
        return std::string();
    if (dictionary)
        deflateSetDictionary(&z, reinterpret_cast<const Bytef*>(dictionary), static_cast<uInt>(std::strlen(dictionary)));
    std::string out(deflateBound(&z, in.size()), '\0');
    z.next_in = reinterpret_cast<Bytef*>(const_cast<char*>(in.data()));
    z.avail_in = static_cast<uInt>(in.size());
    z.next_out = reinterpret_cast<Bytef*>(&out[0]);
    z.avail_out = static_cast<uInt>(out.size());
    const int result = deflate(&z, Z_FINISH);
    out.resize(z.total_out);
    deflateEnd(&z);
    return result == Z_STREAM_END ? out : std::string();
}

} // namespace qortest
