#include <Platform/KeyValue/KeyValDecoder.h>

#include <Platform/KeyValue/KeyValEncoder.h>
#include <Platform/Serialization/CBVarInt.h>

#include <limits>

namespace pz {

namespace keyvaldecoder_detail {

// A base-128 var-int of T, stopping at T's longest encoding.
template <class T> bool ReadVarInt(Stream& stream, T& v)
{
    unsigned int groups = 0;
    return _CBDecodeInt(stream, v, groups) == eDone;
}

bool ReadDouble(Stream& stream, double& d) { return stream.Read(d); }

} // namespace keyvaldecoder_detail

using namespace keyvaldecoder_detail;

bool KeyValDecoder::AtEnd() const { return m_Stream.Tell() >= m_Stream.GetSize(); }

unsigned long KeyValDecoder::Rest() const
{
    const long size = m_Stream.GetSize(), at = m_Stream.Tell();
    return size > at ? static_cast<unsigned long>(size - at) : 0;
}

void KeyValDecoder::ConsumeRest()
{
    if (!m_Stream.SeekEnd())
        m_Stream.Skip(static_cast<long>(Rest()));
}

bool KeyValDecoder::ReadString(StringA& text)
{
    unsigned int n = 0;
    if (!m_Stream.Read(n))
        return false;
    if (n > Rest()) {
        ConsumeRest();
        return false;
    }
    if (!text.SetLength(n))
        return false;
    return n == 0 || m_Stream.Read(text.GetPtr(), n) == n;
}

bool KeyValDecoder::_DecodeKey(StringA& key) { return !AtEnd() && ReadString(key); }

bool KeyValDecoder::_DecodeValue(Variant& value)
{
    if (AtEnd())
        return false;
    return DecodeValue(value, 0) == eValue;
}

KeyValDecoder::TResult KeyValDecoder::DecodeValue(Variant& value, unsigned int depth)
{
    uint32 kind = 0;
    if (!ReadVarInt(m_Stream, kind))
        return eFatal;
    const int32 k = static_cast<int32>(kind);
    // At the top only the carried kinds make a record; inside a list or map the others are bare
    // and left out. A number the format does not know has a payload no reader can pass over.
    if (k == Variant::vtPointer || k == Variant::vtShared || k == Variant::vtEmpty)
        return depth == 0 ? eFatal : eDropped;
    if (k < Variant::vtEmpty || k > Variant::vtShared)
        return eFatal;

    switch (k) {
    case Variant::vtInt: {
        uint64 z = 0;
        if (!ReadVarInt(m_Stream, z))
            return eFatal;
        value = Variant(ZigZagDecode<int64>(z));
        return eValue;
    }
    case Variant::vtDouble: {
        double d = 0;
        if (!ReadDouble(m_Stream, d))
            return eFatal;
        value = Variant(d);
        return eValue;
    }
    case Variant::vtBool: {
        uint64 b = 0;
        if (!ReadVarInt(m_Stream, b))
            return eFatal;
        value = Variant(b != 0);
        return eValue;
    }
    case Variant::vtString: {
        StringA text;
        if (!ReadString(text))
            return eFatal;
        value = Variant(std::move(text));
        return eValue;
    }
    case Variant::vtVec2:
    case Variant::vtPair:
    case Variant::vtVec3:
    case Variant::vtVec4: {
        double d[4] = {};
        const unsigned int count = k == Variant::vtVec3 ? 3 : k == Variant::vtVec4 ? 4 : 2;
        static const unsigned int kOrder4[] = {0, 2, 1, 3};
        for (unsigned int i = 0; i < count; ++i)
            if (!ReadDouble(m_Stream, d[count == 4 ? kOrder4[i] : i]))
                return eFatal;
        if (k == Variant::vtVec2)
            value = Variant(d[0], d[1]);
        else if (k == Variant::vtPair)
            value = Variant(pair<double, double>(d[0], d[1]));
        else if (k == Variant::vtVec3)
            value = Variant(d[0], d[1], d[2]);
        else
            value = Variant(d[0], d[1], d[2], d[3]);
        return eValue;
    }
    case Variant::vtTime: {
        uint64 z = 0;
        if (!ReadVarInt(m_Stream, z))
            return eFatal;
        const int64 ms = ZigZagDecode<int64>(z);
        // Milliseconds whose microseconds leave 64 bits name no instant; the var-int is read whole,
        // so the reading stays in step.
        const int64 limit = std::numeric_limits<int64>::max() / 1000;
        if (ms > limit || ms < -limit)
            return depth == 0 ? eFatal : eDropped;
        value = Variant(Time().FromLongTimeStamp(ms));
        return eValue;
    }
    case Variant::vtList:
    case Variant::vtMap: {
        if (depth >= KeyValEncoder::kMaxDepth)
            return eFatal;
        uint64 n = 0;
        if (!ReadVarInt(m_Stream, n))
            return eFatal;
        if (k == Variant::vtList) {
            Variant::TList list;
            // Every element takes a byte at least: the stream's end bounds the loop, not the count.
            for (uint64 i = 0; i < n && !AtEnd(); ++i) {
                Variant element;
                const TResult r = DecodeValue(element, depth + 1);
                if (r == eFatal) {
                    // A cut stream keeps the elements read before the cut.
                    if (AtEnd())
                        break;
                    return eFatal;
                }
                if (r == eDropped)
                    continue;
                list.push_back(std::move(element));
                if (list.is_alloc_failed())
                    return eFatal;
            }
            value = Variant(std::move(list));
            return eValue;
        }
        Variant::TMap map;
        for (uint64 i = 0; i < n; ++i) {
            // A key that cannot be read fails the whole map, a value only its pair.
            StringA key;
            if (AtEnd() || !ReadString(key))
                return eFatal;
            Variant element;
            const TResult r = DecodeValue(element, depth + 1);
            if (r == eFatal && !AtEnd())
                return eFatal;
            if (r != eValue || map.find(key) != map.end())
                continue; // the first of equal keys wins
            const auto inserted = map.insert(Variant::TMap::value_type(std::move(key), std::move(element)));
            if (!inserted.second)
                return eFatal;
        }
        value = Variant(std::move(map));
        return eValue;
    }
    case Variant::vtBlob: {
        uint64 n = 0;
        if (!ReadVarInt(m_Stream, n))
            return eFatal;
        Variant blob(Variant::vtBlob);
        BinMem* mem = blob.GetBlob();
        if (!mem)
            return eFatal;
        if (n > 0) {
            // Checked before the buffer is sized: a count is no promise the stream keeps.
            if (n > Rest()) {
                ConsumeRest();
                return eFatal;
            }
            unsigned char* at = mem->AdvanceWrite(static_cast<unsigned long>(n), true);
            if (!at || m_Stream.Read(at, static_cast<unsigned long>(n)) != n)
                return eFatal;
            mem->SeekStart();
        }
        value = std::move(blob);
        return eValue;
    }
    }
    return eFatal;
}

} // namespace pz
