#pragma once
// pz::StructEncoder: writes records in the struct codec's wire format (protocol-buffers keys and
// values) through a zero-copy cursor. A record at the top of a stream is a group:
//
//   03 | key value | key value | ... | 04        key = field << 3 | wire type
//
// Signed integers are zig-zag var-ints in their own width; texts and blobs are length-delimited.
#include <Platform/IO/MemStream.h>
#include <Platform/STL/shared_ptr.h>
#include <Platform/Serialization/CBStream.h>
#include <Platform/Serialization/CBVarInt.h>

namespace pz {

enum _CBFieldType : uint32 {
    eVarInt = 0,
    eFixed64 = 1,
    eLengthDelimited = 2,
    eStartGroup = 3,
    eEndGroup = 4,
    eFixed32 = 5,
};

// A key: field number and wire type in unsigned 32-bit arithmetic.
inline bool _CBEncodeKey(_CBStream& stream, uint32 field, _CBFieldType type)
{
    return _CBEncodeInt<uint32>(stream, (field << 3) | static_cast<uint32>(type));
}

class StructEncoder : public pzAlloc {
public:
    // Writes at out's current position; whatever followed it is cut. With an empty pointer the
    // encoder writes into its own memory (GetMem).
    explicit StructEncoder(shared_ptr<Stream> out);
    // Gives the unfilled window back; writes no end key.
    ~StructEncoder();
    StructEncoder(const StructEncoder&) = delete;
    StructEncoder& operator=(const StructEncoder&) = delete;

    // The start key 03 / the end key 04; end also gives the window back, so the stream ends
    // exactly after the record.
    bool begin();
    bool end();

    // Key and value; false as soon as the stream gives no room (the bytes before stay).
    template <class T> bool encode(uint32 field, const T& value);

    // Gives the unfilled window back to the stream.
    bool commit() { return m_stream.rollback(); }
    BinMem& GetMem() { return m_mem; }

private:
    shared_ptr<Stream> m_out;
    _CBStream m_stream;
    BinMem m_mem;
};

template <> bool StructEncoder::encode<int>(uint32 field, const int& value);
template <> bool StructEncoder::encode<unsigned int>(uint32 field, const unsigned int& value);
template <> bool StructEncoder::encode<long>(uint32 field, const long& value);
template <> bool StructEncoder::encode<unsigned long>(uint32 field, const unsigned long& value);
// The text as UTF-8; a null or empty text gives the key and 00.
template <> bool StructEncoder::encode<const wchar*>(uint32 field, const wchar* const& value);
// The whole content; nothing at all for an empty stream.
template <> bool StructEncoder::encode<BinMem>(uint32 field, const BinMem& value);

} // namespace pz
