#pragma once
// The input layout of the fuzz targets that feed a chunked reply to an HTTP listener:
//
//   ... | chunk ...      chunk: control (bit 0 compressed) | u16 length (little-endian) | bytes
//
// each chunk framed as the chunked content frames it ("MIRTA", length, kind, bytes), and the
// reply's header chosen by a kind: 0 chunked 200, 1 plain 200, 2 plain 404, 3 chunked 500.
#include <Platform/Internet/HttpEngineHeader.h>
#include <Platform/Internet/HttpEngineObserver.h>

#include <cstddef>
#include <cstdint>
#include <string>

namespace qorfuzz {

inline void PutChunkVarInt(std::string& out, uint64_t v)
{
    while (v >= 0x80) {
        out.push_back(char(uint8_t(v) | 0x80));
        v >>= 7;
    }
    out.push_back(char(uint8_t(v)));
}

// The framed body of the chunks from data + at; onChunk(control, bytes, length) sees each one.
// A length beyond the bytes left is cut to them; in a chunk whose control has a bit of
// unclampedBits it is declared as written, so that the body ends inside that chunk (*cut).
template <class F>
std::string ChunkedBody(const uint8_t* data, size_t size, size_t at, F onChunk, uint8_t unclampedBits = 0,
                        bool* cut = nullptr)
{
    std::string body;
    if (cut)
        *cut = false;
    while (at + 3 <= size) {
        const uint8_t control = data[at];
        const size_t declared = size_t(data[at + 1]) | size_t(data[at + 2]) << 8;
        size_t length = declared;
        at += 3;
        if (length > size - at)
            length = size - at;
        onChunk(control, data + at, length);
        const bool asWritten = (control & unclampedBits) != 0 && declared > length;
        if (asWritten && cut)
            *cut = true;
        body += "MIRTA";
        PutChunkVarInt(body, asWritten ? declared : length);
        PutChunkVarInt(body, control & 1);
        body.append(reinterpret_cast<const char*>(data + at), length);
        at += length;
    }
    return body;
}

// The header of a reply kind (taken modulo 4) to the listener.
inline void SendReplyHeader(pz::HttpEngineObserver& listener, uint8_t kind)
{
    static const char* const kHeaders[4] = {
        "HTTP/1.1 200 OK\r\nX-Q47-ENCODING: Chunked\r\n\r\n",
        "HTTP/1.1 200 OK\r\n\r\n",
        "HTTP/1.1 404 Not Found\r\n\r\n",
        "HTTP/1.1 500 Error\r\nX-Q47-ENCODING: Chunked\r\n\r\n",
    };
    listener._HttpHeaderReceived(pz::HttpEngineHeader(pz::StringA(kHeaders[kind % 4]), false));
}

// The body in pieces of split bytes through the listener's receive pipeline, until a piece fails;
// the last result.
inline int32 FeedInPieces(pz::HttpEngineObserver& listener, const std::string& body, size_t split)
{
    int32 result = 0;
    for (size_t at = 0; at < body.size() && result == 0; at += split) {
        const size_t n = body.size() - at < split ? body.size() - at : split;
        result = listener._HttpDataReceived(reinterpret_cast<const signed char*>(body.data() + at), uint32(n));
    }
    return result;
}

} // namespace qorfuzz
