#pragma once
// The struct decoder's field decoders: each reads one field's value into a target the registering
// code owns, resumably, over as many calls as the input takes.
//
// Built so far: the integer types and blobs (pz::BinMem).
#include <Platform/Serialization/StructDecoder.h>

namespace pz {

// Integer fields; T is int, unsigned int, long or unsigned long (signed ones zig-zag mapped).
template <class T> class _CBFieldDecoder : public _CBFieldDecoderBase {
public:
    explicit _CBFieldDecoder(T& target) : m_target(target) {}
    DecStat decode(Stream& in, _CBFieldType wireType) override
    {
        if (wireType != eVarInt)
            return eFailed;
        const DecStat st = _CBDecodeInt(in, m_raw, m_groups);
        if (st == eDone) {
            m_target = std::is_signed<T>::value ? static_cast<T>(ZigZagDecode<std::make_signed_t<Raw>>(m_raw))
                                                : static_cast<T>(m_raw);
            m_groups = 0;
        }
        return st;
    }

private:
    using Raw = std::make_unsigned_t<T>;
    T& m_target;
    Raw m_raw = 0;
    unsigned int m_groups = 0;
};

// A blob field: the value's bytes replace the target's content.
template <> class _CBFieldDecoder<BinMem> : public _CBFieldDecoderBase {
public:
    explicit _CBFieldDecoder(BinMem& target) : m_target(target) {}
    DecStat decode(Stream& in, _CBFieldType wireType) override;

private:
    BinMem& m_target;
    uint64 m_remaining = 0;
    unsigned int m_groups = 0;
    bool m_copying = false;
};

} // namespace pz
