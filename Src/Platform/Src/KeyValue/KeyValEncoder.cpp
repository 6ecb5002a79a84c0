/*
 * Writes keys and variants to a stream in the binary form that KeyValDecoder reads back. A value
 * goes out as its kind in a var-int followed by a payload whose layout the kind decides, and lists
 * and maps recurse for their contents. Public calls that take a value first walk the whole of it
 * with Fits, then hand it to EncodeValue, which checks no depth itself. A stream failure midway
 * returns false with the bytes already written left in place.
 */
#include <Platform/KeyValue/KeyValEncoder.h>

#include <Platform/IO/VarInt.h>

namespace pz {

namespace keyvalencoder_detail {

// vtPointer lies inside the range, so it has to be ruled out by name.
inline bool IsCarried(int32 kind) { return kind >= Variant::vtInt && kind <= Variant::vtBlob && kind != Variant::vtPointer; }
inline bool IsDefined(int32 kind) { return kind >= Variant::vtEmpty && kind <= Variant::vtShared; }

// Whether the format can hold the value: kinds it defines, lists and maps no deeper than the
// readers go. Checked before the first byte, so that a refused value leaves nothing behind.
bool Fits(const Variant& value, unsigned int depth)
{
    if (!IsDefined(value.GetType()))
        return false;
    if (const Variant::TList* list = value.GetList()) {
        // Containers may sit at depths 0 to kMaxDepth - 1, the same bound the decoder applies; a
        // plain value may still sit at kMaxDepth.
        if (depth >= KeyValEncoder::kMaxDepth)
            return false;
        for (const Variant& element : *list)
            if (!Fits(element, depth + 1))
                return false;
    } else if (const Variant::TMap* map = value.GetMap()) {
        if (depth >= KeyValEncoder::kMaxDepth)
            return false;
        for (const auto& entry : *map)
            if (!Fits(entry.second, depth + 1))
                return false;
    }
    return true;
}

} // namespace keyvalencoder_detail

using namespace keyvalencoder_detail;

bool KeyValEncoder::Encode(StringA key, const Variant& value)
{
    // Stricter than the overload without a key: the decoder fails on a bare kind at the top, so
    // one is refused before its key is written.
    if (!IsCarried(value.GetType()) || !Fits(value, 0))
        return false;
    return m_Stream.Write(key) && EncodeValue(value);
}

bool KeyValEncoder::Encode(const Variant& value) { return Fits(value, 0) && EncodeValue(value); }

// Writes half a record: a value has to follow, or the decoder takes the next bytes for one.
bool KeyValEncoder::Encode(const StringA& key) { return m_Stream.Write(key); }

bool KeyValEncoder::EncodeValue(const Variant& value)
{
    const int32 kind = value.GetType();
    // The kind's unsigned 32-bit value: -1 takes five bytes.
    if (!WriteVarInt_Unsigned(m_Stream, static_cast<uint32>(kind)))
        return false;
    switch (kind) {
    case Variant::vtInt:
        // Zigzag keeps small negatives short: -1 becomes 1 and 1 becomes 2.
        return WriteVarInt_Unsigned(m_Stream, ZigZagEncode<int64>(value.get<long long>()));
    case Variant::vtDouble:
        return m_Stream.Write(value.get<double>());
    case Variant::vtBool:
        // The decoder reads a var-int here; 0 and 1 are each a complete one in a single byte.
        return m_Stream.Write(static_cast<unsigned char>(value.get<bool>() ? 1 : 0));
    case Variant::vtString:
        return m_Stream.Write(*value.GetStr());
    case Variant::vtVec2:
    case Variant::vtPair:
    case Variant::vtVec3:
    case Variant::vtVec4: {
        const double* d = value.GetDoubles();
        const unsigned int count = kind == Variant::vtVec3 ? 3 : kind == Variant::vtVec4 ? 4 : 2;
        // Four doubles go first, third, second, fourth.
        static const unsigned int kOrder4[] = {0, 2, 1, 3};
        for (unsigned int i = 0; i < count; ++i)
            if (!m_Stream.Write(d[count == 4 ? kOrder4[i] : i]))
                return false;
        return true;
    }
    case Variant::vtTime:
        return WriteVarInt_Unsigned(m_Stream, ZigZagEncode<int64>(Time(value.get<long long>()).GetLongTimeStamp()));
    case Variant::vtList: {
        // The count includes bare elements, which the decoder drops: three elements with one
        // pointer read back as two.
        const Variant::TList& list = *value.GetList();
        if (!WriteVarInt_Unsigned(m_Stream, static_cast<uint64>(list.size())))
            return false;
        for (const Variant& element : list)
            if (!EncodeValue(element))
                return false;
        return true;
    }
    case Variant::vtMap: {
        const Variant::TMap& map = *value.GetMap();
        if (!WriteVarInt_Unsigned(m_Stream, static_cast<uint64>(map.size())))
            return false;
        for (const auto& entry : map)
            if (!m_Stream.Write(entry.first) || !EncodeValue(entry.second))
                return false;
        return true;
    }
    case Variant::vtBlob: {
        const BinMem* blob = value.GetBlob();
        // A null blob is written as length zero, and the test of n below then keeps it from being
        // dereferenced.
        const unsigned long n = blob ? static_cast<unsigned long>(blob->GetSize()) : 0;
        if (!WriteVarInt_Unsigned(m_Stream, static_cast<uint64>(n)))
            return false;
        return n == 0 || m_Stream.Write(blob->GetBuffer(), n) == n;
    }
    default:
        // Not carried: the bare kind.
        return true;
    }
}

} // namespace pz
