#pragma once
// Reads the records KeyValEncoder writes (the format is described there), one per Decode call,
// from the stream's current position. Made for files from outside: every var-int stops at its
// longest encoding, counts are checked against what the stream still holds before anything is
// allocated, and a kind the format does not define or nesting beyond KeyValEncoder::kMaxDepth
// fails the record.
#include <Platform/IO/StreamBase.h>
#include <Platform/Utils/VariantType.h>

#include <cstddef>
#include <type_traits>

namespace pz {

class KeyValDecoder {
public:
    // The stream is not owned and must outlive the decoder.
    explicit KeyValDecoder(Stream& stream) : m_Stream(stream) {}

    // Reads one record and hands it to onRecord(const StringA& key, const Variant& value) when
    // that is set. False, without calling it, at the end of the stream and for a record that
    // cannot be decoded; the position is then wherever reading stopped.
    template <class F> bool Decode(F&& onRecord)
    {
        StringA key;
        Variant value;
        if (!_DecodeKey(key) || !_DecodeValue(value))
            return false;
        if constexpr (std::is_constructible<bool, F&>::value) {
            if (!static_cast<bool>(onRecord))
                return true;
        }
        onRecord(static_cast<const StringA&>(key), static_cast<const Variant&>(value));
        return true;
    }
    bool Decode(std::nullptr_t)
    {
        StringA key;
        Variant value;
        return _DecodeKey(key) && _DecodeValue(value);
    }

    // A key in string form; false at the end of the stream or on a short read.
    bool _DecodeKey(StringA& key);
    // A top-level value: false at the end of the stream, on a short read, and for a kind that is
    // not carried or not defined.
    bool _DecodeValue(Variant& value);

private:
    enum TResult { eValue, eDropped, eFatal };
    // One kind and payload at nesting depth; eDropped: a value that is left out of its list or
    // map with the reading still in step; eFatal: the record cannot be read on.
    TResult DecodeValue(Variant& value, unsigned int depth);
    bool AtEnd() const;
    unsigned long Rest() const;
    // A count no stream could back: the rest of the stream is passed over, as a read would have.
    void ConsumeRest();
    bool ReadString(StringA& text);

    Stream& m_Stream;
};

} // namespace pz
