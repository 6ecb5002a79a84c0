#include <Platform/Serialization/CBStream.h>
#include <cstring>

namespace pz {

bool _CBStream::nextWindow(unsigned long n)
{
    // Only called on a full window, so nothing is lost by dropping it. The host writes the window
    // into a local first: a refusing host may leave anything there, and a stale m_end against a
    // cleared m_cur would make the next rollback cut the stream at random.
    unsigned char* window = nullptr;
    const unsigned long size = m_out ? m_out->GetWriteBuff(&window, n) : 0;
    if (size == 0 || !window) {
        m_cur = m_end = nullptr;
        return false;
    }
    m_cur = window;
    m_end = window + size;
    return true;
}

bool _CBStream::writeAcross(const unsigned char* bytes, unsigned long n)
{
    while (n) {
        if (m_cur == m_end && !nextWindow(n))
            return false;
        unsigned long part = room();
        if (part > n)
            part = n;
        std::memcpy(m_cur, bytes, part);
        m_cur += part;
        bytes += part;
        n -= part;
    }
    return true;
}

bool _CBStream::write(Stream& source, unsigned long n)
{
    if (!source.SeekStart())
        return false;
    while (n) {
        if (m_cur == m_end && !nextWindow(n))
            return false;
        unsigned long part = room();
        if (part > n)
            part = n;
        // A failing filter answers a negative count, which reads as a huge one here.
        const unsigned long got = source.Read(m_cur, part);
        if (got > part)
            return false;
        m_cur += got;
        n -= got;
        if (got < part)
            return false;
    }
    return true;
}

bool _CBStream::rollback()
{
    bool ok = true;
    if (m_out && m_end != m_cur)
        ok = m_out->Rollback(static_cast<long>(m_end - m_cur));
    m_cur = m_end = nullptr;
    return ok;
}

} // namespace pz
