#pragma once
// The field decoder interface of the struct codec and its integer decoder, which the struct
// decoder itself reads its keys and byte counts with (StructDecoder.h). The decoders of the other
// value kinds are in FieldDecoders.h.
#include <Platform/Alloc/MemMgr.h>
#include <Platform/IO/StreamBase.h>
#include <Platform/IO/VarInt.h>
#include <Platform/Serialization/CBVarInt.h>
#include <Platform/Serialization/DecStat.h>
#include <Platform/Serialization/StructEncoder.h>
#include <type_traits>

namespace pz {

// One field's decoder: decode is called at the start of the field's value, or after eNeedMore at
// the next unread byte, always with the wire type of the field's key; partial state stays in
// members, never as stream positions (each call may see another stream object).
class _CBFieldDecoderBase : public pzAlloc {
public:
    virtual ~_CBFieldDecoderBase();
    virtual DecStat decode(Stream& in, _CBFieldType wireType) = 0;
    // Once, right after decode reported eDone.
    virtual void finished() {}
};

// Bytes the input still holds after its position.
inline uint64 _CBInputLeft(Stream& in)
{
    if (&typeid(in) == &typeid(BinMem))
        return static_cast<BinMem&>(in).ReadLeft();
    const long size = in.GetSize();
    const long pos = in.Tell();
    return size > pos && pos >= 0 ? static_cast<uint64>(size - pos) : 0;
}

// Integers and bool: a var-int, taken modulo 2^width (assembled in 32 bits for targets of 32 bits
// or fewer, in 64 bits else) and zig-zag mapped in the target's width for signed targets. The
// target is written once the var-int is complete, never with a partial value.
template <class T> class _CBFieldDecoder : public _CBFieldDecoderBase {
    static_assert(std::is_integral<T>::value, "no field decoder for this type");

public:
    static constexpr _CBFieldType kWireType = eVarInt;
    explicit _CBFieldDecoder(T& target) : m_target(target) {}
    DecStat decode(Stream& in, _CBFieldType wireType) override
    {
        if (wireType != eVarInt)
            return eFailed;
        const DecStat st = _CBDecodeInt(in, m_raw, m_groups);
        if (st != eNeedMore)
            m_groups = 0;
        if (st == eDone)
            m_target = Convert(m_raw);
        return st;
    }

    // One whole value at [p, end) into out, as decode and finished store it: the byte after it, or
    // null (out untouched) when the bytes there are not one whole value, which decode then reads.
    static const unsigned char* take_whole(const unsigned char* p, const unsigned char* end, T& out)
    {
        Raw raw;
        p = _CBParseWholeInt(p, end, raw);
        if (p)
            out = Convert(raw);
        return p;
    }

    // The same into the target, for the struct decoder's in-memory path (_CBTakesValue).
    const unsigned char* take_value(const unsigned char* p, const unsigned char* end)
    {
        return take_whole(p, end, m_target);
    }

    // No value in progress: the next decode starts a new one.
    bool idle() const { return m_groups == 0; }
    // Bound to target with no value in progress, so that rebinding it there would change nothing.
    bool bound_to(const T& target) const { return &m_target == &target && idle(); }

    // How many values end in [p, end): at least the whole ones there.
    static unsigned long count_ends(const unsigned char* p, const unsigned char* end)
    {
        unsigned long n = 0;
        for (; p != end; ++p)
            n += *p < 0x80;
        return n;
    }

protected:
    // One step of a var-int assembled in place in value, which only a decoder whose target is its
    // own member may use: nobody else sees the partial value.
    DecStat step_in_place(Stream& in, T& value)
    {
        static_assert(std::is_unsigned<T>::value && sizeof(T) == sizeof(Raw), "the value is the raw var-int");
        const DecStat st = _CBDecodeInt(in, value, m_groups);
        if (st != eNeedMore)
            m_groups = 0;
        return st;
    }
    // The var-int bytes of the value in progress read so far (0 between values).
    unsigned int groups() const { return m_groups; }
    // Drops a value in progress: the next decode starts a new one.
    void restart_value() { m_groups = 0; }

private:
    using Raw = std::conditional_t<(sizeof(T) > 4), uint64, uint32>;
    using Unsigned = std::make_unsigned_t<std::conditional_t<std::is_same<T, bool>::value, unsigned char, T>>;
    static T Convert(Raw raw)
    {
        if constexpr (std::is_same<T, bool>::value)
            return (raw & 0xFF) != 0; // a bool takes the var-int's low byte
        else if constexpr (std::is_signed<T>::value)
            return ZigZagDecode<T>(static_cast<Unsigned>(raw));
        else
            return static_cast<T>(raw);
    }

    T& m_target;
    Raw m_raw = 0;
    unsigned int m_groups = 0;
};

} // namespace pz
