#include <Platform/Serialization/FieldDecoders.h>
#include <cfloat>
#include <cmath>

namespace pz {

DecStat _CBTextFieldDecoder::decode(Stream& in, _CBFieldType wireType)
{
    bool fresh;
    const DecStat known = lengthKnown(in, wireType, fresh);
    if (known != eDone)
        return known;
    if (fresh) {
        if (m_progress.m_remaining > m_maxLength || !m_target.SetLength(m_progress.m_remaining)) {
            m_progress.rearm();
            return eFailed;
        }
    }
    return m_progress.copy(in, reinterpret_cast<unsigned char*>(m_target.GetPtr()));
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
        if (units >= StringWBase::kCapacityMask || !m_target.SetLength(static_cast<uint32>(units))) {
            m_progress.rearm();
            return eFailed;
        }
        m_progress.m_count = m_length + 2;
    }
    unsigned char* bytes = reinterpret_cast<unsigned char*>(m_target.GetPtr());
    const DecStat st = m_progress.copy(in, bytes);
    if (st == eDone)
        m_target.SetString(reinterpret_cast<const char*>(bytes) + m_length + 2, m_length);
    return st;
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
