#include <Platform/Serialization/FieldDecoders.h>
#include <cfloat>
#include <cmath>
#include <cstring>

namespace pz {

namespace {

// The first piece of room a text takes before any of its bytes has come.
constexpr uint32 kFirstTextRoom = 4096;

// Reads what the input holds of a text's remaining bytes into the string's own buffer at the write
// offset. The buffer grows only as bytes arrive (at most doubling what has come, never past the
// declared length), so a length prefix alone never decides how much memory is taken. Between
// calls the string ends right after the bytes that have come.
template <class S> DecStat _CBReadTextBytes(Stream& in, S& text, _CBFieldProgress<uint32>& progress)
{
    constexpr uint64 unit = sizeof(*text.GetPtr());
    while (progress.m_remaining) {
        const uint32 had = progress.m_count;
        uint32 room = had > kFirstTextRoom ? had : kFirstTextRoom;
        if (room > progress.m_remaining)
            room = progress.m_remaining;
        if (!text.SetLength(static_cast<uint32>((uint64(had) + room + unit - 1) / unit)))
            return eFailed;
        unsigned char* bytes = reinterpret_cast<unsigned char*>(text.GetPtr());
        const unsigned long got = in.Read(bytes + had, room);
        progress.m_count += static_cast<unsigned int>(got);
        progress.m_remaining -= static_cast<uint32>(got);
        if (got < room) {
            text.SetLength(static_cast<uint32>((uint64(progress.m_count) + unit - 1) / unit)); // never grows
            return eNeedMore;
        }
    }
    return eDone;
}

} // namespace

DecStat _CBTextFieldDecoder::decode(Stream& in, _CBFieldType wireType)
{
    bool fresh;
    const DecStat known = lengthKnown(in, wireType, fresh);
    if (known != eDone)
        return known;
    if (fresh) {
        const uint32 length = m_progress.m_remaining;
        if (length > m_maxLength || length >= StringABase::kCapacityMask || !m_target.SetLength(0)) {
            m_progress.rearm();
            return eFailed;
        }
    }
    const DecStat st = _CBReadTextBytes(in, m_target, m_progress);
    if (st != eNeedMore)
        m_progress.rearm();
    return st;
}

DecStat _CBFieldDecoder<StringW>::decode(Stream& in, _CBFieldType wireType)
{
    bool fresh;
    const DecStat known = lengthKnown(in, wireType, fresh);
    if (known != eDone)
        return known;
    if (fresh) {
        m_length = m_progress.m_remaining;
        if (m_length == 0) {
            m_target.Empty();
            m_progress.rearm();
            return eDone;
        }
        // L + 1 units in 64 bits: near 2^32 the 32-bit sum would wrap to a tiny buffer that the
        // bytes at offset L + 2 then overrun.
        const uint64 units = static_cast<uint64>(m_length) + 1;
        if (units >= StringWBase::kCapacityMask || !m_target.SetLength(0)) {
            m_progress.rearm();
            return eFailed;
        }
    }
    // The UTF-8 bytes gather at the buffer's start as they come; once all L are in, the buffer
    // takes L + 1 units and the bytes move up to offset L + 2, from where they are converted down
    // in place.
    const DecStat st = _CBReadTextBytes(in, m_target, m_progress);
    if (st != eDone) {
        if (st == eFailed)
            m_progress.rearm();
        return st;
    }
    m_progress.rearm();
    if (!m_target.SetLength(m_length + 1))
        return eFailed;
    unsigned char* bytes = reinterpret_cast<unsigned char*>(m_target.GetPtr());
    std::memmove(bytes + m_length + 2, bytes, m_length);
    m_target.SetString(reinterpret_cast<const char*>(bytes) + m_length + 2, m_length);
    return eDone;
}

DecStat _CBFieldDecoder<BinMem>::decode(Stream& in, _CBFieldType wireType)
{
    bool fresh;
    const DecStat known = lengthKnown(in, wireType, fresh);
    if (known != eDone)
        return known;
    if (fresh) {
        m_target.SetSize(0);
    }
    unsigned char chunk[4096];
    while (m_progress.m_remaining) {
        const uint64 n = _CBAvailableOf(in, m_progress.m_remaining);
        if (!n)
            return eNeedMore;
        // Room for at most twice what has come, never past the declared length: the count alone
        // reserves nothing, yet a blob fed in small pieces is not copied again at every piece.
        const uint64 had = static_cast<uint64>(m_target.Tell());
        uint64 room = had > n ? had : n;
        if (room > m_progress.m_remaining)
            room = m_progress.m_remaining;
        if (!m_target.AllocReserve(static_cast<unsigned long>(room)))
            return eFailed;
        // A lent view of the input costs one copy; streams that lend none go through a chunk.
        unsigned char* view = nullptr;
        unsigned long got = in.GetReadBuff(&view, static_cast<unsigned long>(n));
        if (got == 0) {
            view = chunk;
            got = in.Read(chunk, static_cast<unsigned long>(n < sizeof chunk ? n : sizeof chunk));
            if (got == 0)
                return eNeedMore;
        }
        if (m_target.Write(view, got) != got)
            return eFailed;
        m_progress.m_remaining -= got;
    }
    m_progress.rearm();
    m_target.SeekStart();
    return eDone;
}

DecStat _CBFieldDecoder<StructInfoDecoder>::decode(Stream& in, _CBFieldType wireType)
{
    bool fresh;
    const DecStat known = lengthKnown(in, wireType, fresh);
    if (known != eDone)
        return known;
    if (fresh) {
        m_target.m_size = m_progress.m_remaining;
        m_target.m_offset = in.Tell();
        if (m_target.m_onInfo.obj_ref())
            m_target.m_onInfo(&m_target);
    }
    while (m_progress.m_remaining) {
        const uint32 n = static_cast<uint32>(_CBAvailableOf(in, m_progress.m_remaining));
        if (!n)
            return eNeedMore;
        if (!in.Skip(static_cast<long>(n)))
            return eFailed;
        m_progress.m_remaining -= n;
    }
    m_progress.rearm();
    return eDone;
}

template <> float _CBCastValue<float, double>(double v)
{
    // The narrowing itself is undefined beyond the float range; IEEE rounding sends everything
    // from FLT_MAX plus half its last step on to an infinity.
    const double magnitude = std::fabs(v);
    if (magnitude > static_cast<double>(FLT_MAX) && !std::isinf(magnitude)) {
        const double overflow = 0x1.ffffffp127;
        const float big = magnitude >= overflow ? HUGE_VALF : FLT_MAX;
        return std::signbit(v) ? -big : big;
    }
    return static_cast<float>(v);
}

} // namespace pz
