#pragma once
// pz::StructEncoder: writes records in the struct codec's wire format (protocol-buffers keys and
// values) through a zero-copy cursor. A record at the top of a stream is a group; a nested record
// is length-delimited and written by a child encoder when it ends:
//
//   03 | key value | key value | key count [nested fields] | ... | 04     key = field << 3 | wire type
//
// Signed integers are zig-zag var-ints in their own width; texts, blobs and packed arrays are
// length-delimited. Empty strings, blobs, arrays and nested records are left out, key included.
#include <Platform/IO/MemStream.h>
#include <Platform/STL/shared_ptr.h>
#include <Platform/STL/stl_deque.h>
#include <Platform/Serialization/CBStream.h>
#include <Platform/Serialization/CBVarInt.h>
#include <type_traits>

namespace pz {

class BinFile;

enum _CBFieldType : uint32 {
    eVarInt = 0,
    eFixed64 = 1,
    eLengthDelimited = 2,
    eStartGroup = 3,
    eEndGroup = 4,
    eFixed32 = 5,
};

// A key: field number and wire type in unsigned 32-bit arithmetic (the top three bits of a field
// number beyond 2^29 - 1 are lost).
inline bool _CBEncodeKey(_CBStream& stream, uint32 field, _CBFieldType type)
{
    return _CBEncodeInt<uint32>(stream, (field << 3) | static_cast<uint32>(type));
}

// How a value type goes on the wire: its wire type, whether a value is left out, and its bytes.
// Types without an entry are not written by the codec (a compile error, not a silent conversion).
template <class T> struct _CBValue;

template <class U> struct _CBUnsignedValue {
    static constexpr _CBFieldType kType = eVarInt;
    static bool IsLeftOut(U) { return false; }
    static bool Put(_CBStream& s, U v) { return _CBEncodeInt(s, v); }
};
template <class S> struct _CBSignedValue {
    static constexpr _CBFieldType kType = eVarInt;
    static bool IsLeftOut(S) { return false; }
    // Zig-zag in the value's own width: the signed char -128 is FF 01, not a 10-byte var-int.
    static bool Put(_CBStream& s, S v) { return _CBEncodeInt(s, ZigZagEncode<S>(v)); }
};
template <class F, _CBFieldType T> struct _CBFixedValue {
    static constexpr _CBFieldType kType = T;
    static bool IsLeftOut(F) { return false; }
    static bool Put(_CBStream& s, F v) { return s.write(reinterpret_cast<const unsigned char*>(&v), sizeof v); }
};

template <> struct _CBValue<bool> : _CBUnsignedValue<unsigned char> {};
template <> struct _CBValue<unsigned char> : _CBUnsignedValue<unsigned char> {};
template <> struct _CBValue<unsigned short> : _CBUnsignedValue<unsigned short> {};
template <> struct _CBValue<unsigned int> : _CBUnsignedValue<unsigned int> {};
template <> struct _CBValue<unsigned long> : _CBUnsignedValue<unsigned long> {};
template <> struct _CBValue<signed char> : _CBSignedValue<signed char> {};
template <> struct _CBValue<short> : _CBSignedValue<short> {};
template <> struct _CBValue<int> : _CBSignedValue<int> {};
template <> struct _CBValue<long> : _CBSignedValue<long> {};
template <> struct _CBValue<float> : _CBFixedValue<float, eFixed32> {};
template <> struct _CBValue<double> : _CBFixedValue<double, eFixed64> {};

// Zero-terminated texts are always written: an empty one is the key and 00.
template <> struct _CBValue<const char*> {
    static constexpr _CBFieldType kType = eLengthDelimited;
    static bool IsLeftOut(const char*) { return false; }
    static bool Put(_CBStream& s, const char* v);
};
// As UTF-8; a null text is an empty one.
template <> struct _CBValue<const wchar*> {
    static constexpr _CBFieldType kType = eLengthDelimited;
    static bool IsLeftOut(const wchar*) { return false; }
    static bool Put(_CBStream& s, const wchar* v);
};
template <> struct _CBValue<StringA> {
    static constexpr _CBFieldType kType = eLengthDelimited;
    static bool IsLeftOut(const StringA& v) { return v.IsEmpty(); }
    static bool Put(_CBStream& s, const StringA& v) { return _CBEncodeVal<StringA>(s, v); }
};
template <> struct _CBValue<StringW> {
    static constexpr _CBFieldType kType = eLengthDelimited;
    static bool IsLeftOut(const StringW& v) { return v.IsEmpty(); }
    static bool Put(_CBStream& s, const StringW& v) { return _CBValue<const wchar*>::Put(s, v.GetString()); }
};
// Blobs: the stream's whole content; left out when its size is 0.
template <> struct _CBValue<BinMem> {
    static constexpr _CBFieldType kType = eLengthDelimited;
    static bool IsLeftOut(const BinMem& v) { return v.GetSize() == 0; }
    static bool Put(_CBStream& s, const BinMem& v)
    {
        const unsigned long size = static_cast<unsigned long>(v.GetSize());
        return _CBEncodeInt(s, size) && s.write(v.GetBuffer(), size);
    }
};
template <> struct _CBValue<BinFile> {
    static constexpr _CBFieldType kType = eLengthDelimited;
    static bool IsLeftOut(const BinFile& v);
    static bool Put(_CBStream& s, const BinFile& v);
};

// A packed array element: its byte count and its bytes, nothing between elements.
template <class T> struct _CBPacked;
template <class U> struct _CBPackedUnsigned {
    static unsigned long Size(U v) { return _CBIntSize(v); }
    static bool Put(_CBStream& s, U v) { return _CBEncodeInt(s, v); }
};
template <class S> struct _CBPackedSigned {
    static unsigned long Size(S v) { return _CBIntSize(ZigZagEncode<S>(v)); }
    static bool Put(_CBStream& s, S v) { return _CBEncodeInt(s, ZigZagEncode<S>(v)); }
};
template <class F> struct _CBPackedFixed {
    static unsigned long Size(F) { return sizeof(F); }
    static bool Put(_CBStream& s, F v) { return s.write(reinterpret_cast<const unsigned char*>(&v), sizeof v); }
};
template <> struct _CBPacked<unsigned int> : _CBPackedUnsigned<unsigned int> {};
template <> struct _CBPacked<unsigned long> : _CBPackedUnsigned<unsigned long> {};
template <> struct _CBPacked<int> : _CBPackedSigned<int> {};
template <> struct _CBPacked<long> : _CBPackedSigned<long> {};
template <> struct _CBPacked<float> : _CBPackedFixed<float> {};
template <> struct _CBPacked<double> : _CBPackedFixed<double> {};
template <> struct _CBPacked<StringA> {
    static unsigned long Size(const StringA& v)
    {
        const uint32 n = v.GetLength();
        return _CBIntSize(n) + n;
    }
    static bool Put(_CBStream& s, const StringA& v) { return _CBEncodeVal<StringA>(s, v); }
};

class StructEncoder : public pzAlloc {
public:
    // Writes at out's current position; whatever followed it is cut. With an empty pointer the
    // encoder writes into its own memory (GetMem), as a child does.
    explicit StructEncoder(shared_ptr<Stream> out);
    // Gives the unfilled window back; writes no end key.
    ~StructEncoder();
    StructEncoder(const StructEncoder&) = delete;
    StructEncoder& operator=(const StructEncoder&) = delete;

    // Top level: the start key 03. Child: empties its memory, writing nothing (a child always
    // writes into its memory, whatever stream it was built over). The top level's in the header:
    // small records are written by the million.
    bool begin() { return m_parent ? beginChild() : m_stream.write(static_cast<unsigned char>(eStartGroup)); }
    // Top level: the end key 04 and the window given back, so the stream ends exactly after the
    // record. Child: its bytes as field m_field of the parent, at the parent's position of now;
    // nothing at all when it holds no bytes.
    bool end()
    {
        if (m_parent)
            return endChild();
        const bool ok = m_stream.write(static_cast<unsigned char>(eEndGroup));
        return m_stream.rollback() && ok;
    }

    // Key and value, or nothing for an empty value of a type left out when empty; false as soon
    // as the stream gives no room (the bytes before stay).
    template <class T> bool encode(uint32 field, const T& value)
    {
        using V = _CBValue<T>;
        if (V::IsLeftOut(value))
            return true;
        return _CBEncodeKey(m_stream, field, V::kType) && V::Put(m_stream, value);
    }
    // A packed array as one length-delimited field; nothing for an empty range.
    template <class T> bool encode(uint32 field, const T* first, const T* last) { return encodeRange(field, first, last); }
    template <class T, class V>
    bool encode(uint32 field, _deque_iterator<T, V> first, _deque_iterator<T, V> last)
    {
        return encodeRange(field, first, last);
    }
    // The payload of a packed array without its key: byte count, then the elements; an empty
    // range is the single byte 00. Over pointers or forward iterators.
    template <class It> bool encode_array(It first, It last);

    // Gives the unfilled window back to the stream.
    bool commit() { return m_stream.rollback(); }
    BinMem& GetMem() { return m_mem; }
    // Scratch memory for a field writer that collects a length-delimited payload before its byte
    // count is known: the writer empties it, fills it and writes it as a blob field. It keeps its
    // capacity between uses, and nothing else writes into it.
    BinMem& GetArrayMem() { return m_array; }

    // A child: its owner sets the parent (not owned) and the field of the nested record before
    // begin. Null for a top-level encoder.
    StructEncoder* m_parent;
    uint32 m_field;

private:
    bool beginChild();
    bool endChild();
    template <class It> bool encodeRange(uint32 field, It first, It last)
    {
        if (first == last)
            return true;
        return _CBEncodeKey(m_stream, field, eLengthDelimited) && encode_array(first, last);
    }

    shared_ptr<Stream> m_out;
    _CBStream m_stream;
    BinMem m_array;
    BinMem m_mem;
};

template <class It> bool StructEncoder::encode_array(It first, It last)
{
    using T = std::remove_cv_t<std::remove_reference_t<decltype(*first)>>;
    using P = _CBPacked<T>;
    // Measured first, so the elements go straight into the output: no scratch copy, no allocation.
    unsigned long size = 0;
    for (It it = first; it != last; ++it)
        size += P::Size(*it);
    if (!_CBEncodeInt(m_stream, size))
        return false;
    for (; first != last; ++first)
        if (!P::Put(m_stream, *first))
            return false;
    return true;
}

} // namespace pz
