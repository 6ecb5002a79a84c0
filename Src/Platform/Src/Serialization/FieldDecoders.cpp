#include <Platform/Serialization/FieldDecoders.h>

namespace pz {

DecStat _CBFieldDecoder<BinMem>::decode(Stream& in, _CBFieldType wireType)
{
    if (wireType != eLengthDelimited)
        return eFailed;
    if (!m_copying) {
        const DecStat st = _CBDecodeInt(in, m_remaining, m_groups);
        if (st != eDone)
            return st;
        m_groups = 0;
        m_copying = true;
        m_target.SetSize(0);
    }
    // Copied as the bytes arrive: the count alone never decides how much memory is taken.
    unsigned char chunk[4096];
    while (m_remaining) {
        const uint64 available = _CBInputLeft(in);
        if (!available)
            return eNeedMore;
        uint64 n = m_remaining < available ? m_remaining : available;
        if (n > sizeof chunk)
            n = sizeof chunk;
        const unsigned long got = in.Read(chunk, static_cast<unsigned long>(n));
        if (got == 0)
            return eNeedMore;
        if (m_target.Write(chunk, got) != got)
            return eFailed;
        m_remaining -= got;
    }
    m_copying = false;
    m_target.SeekStart();
    return eDone;
}

} // namespace pz
