/*
 * Appends fields in the protocol buffers wire format to a caller's string, and packs blocks with
 * zlib for the resource writers.
 */
#include <ResourceWriter/WireBytes.h>

#include <zlib.h>

namespace resourcewriter {
namespace wire {

void Varint(std::string& out, uint64_t value)
{
    while (value >= 0x80) {
        out += char((value & 0x7F) | 0x80);
        value >>= 7;
    }
    out += char(value);
}

// The low three bits hold the wire type: field 3 with type 2 gives 26.
void Key(std::string& out, uint32_t field, uint32_t wireType) { Varint(out, uint64_t(field) << 3 | wireType); }

void Bytes(std::string& out, uint32_t field, const std::string& payload)
{
    Key(out, field, 2);
    Varint(out, payload.size());
    out += payload;
}

std::string Deflated(const std::string& plain)
{
    z_stream z{};
    // Negative window bits select raw deflate, without zlib header or checksum.
    if (deflateInit2(&z, Z_BEST_COMPRESSION, Z_DEFLATED, -15, 9, Z_DEFAULT_STRATEGY) != Z_OK)
        return std::string();
    std::string out(deflateBound(&z, uLong(plain.size())), '\0');
    z.next_in = reinterpret_cast<Bytef*>(const_cast<char*>(plain.data()));
    z.avail_in = uInt(plain.size());
    z.next_out = reinterpret_cast<Bytef*>(&out[0]);
    z.avail_out = uInt(out.size());
    // One call suffices because the buffer has deflateBound's size; any other outcome returns an
    // empty string.
    const bool done = deflate(&z, Z_FINISH) == Z_STREAM_END;
    out.resize(z.total_out);
    deflateEnd(&z);
    return done ? out : std::string();
}

} // namespace wire
} // namespace resourcewriter
