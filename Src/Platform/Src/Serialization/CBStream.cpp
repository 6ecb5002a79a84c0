#include <Platform/Serialization/CBStream.h>
#include <Platform/IO/MemStream.h>
#include <cstring>
#include <typeinfo>

namespace pz {

bool _CBStream::nextWindow(unsigned long n)
{
    // Only called on a full window, so nothing is lost by dropping it. The host writes the window
    // into a local first: a refusing host may leave anything there, and a stale m_end against a
    // cleared m_cur would make the next rollback cut the stream at random.
    unsigned char* window = nullptr;
    // A plain memory stream, the encoders' usual host, is asked without the virtual call.
    const unsigned long size = !m_out ? 0
                               : &typeid(*m_out) == &typeid(BinMem)
                                   ? static_cast<BinMem*>(m_out)->BinMem::GetWriteBuff(&window, n)
                                   : m_out->GetWriteBuff(&window, n);
    if (size == 0 || !window) {
        m_cur = m_end = nullptr;
        return false;
    }
    m_cur = window;
    m_end = window + size;
    return true;
}

// Fills n bytes window by window, each window asked for with the count still to fill; fill(dst,
// part) stores up to part bytes and returns how many it stored.
template <class Fill> bool _CBStream::fillWindows(unsigned long n, Fill fill)
{
    while (n) {
        if (m_cur == m_end && !nextWindow(n))
            return false;
        unsigned long part = room();
        if (part > n)
            part = n;
        const unsigned long got = fill(m_cur, part);
        if (got > part) // a failing filter answers a negative count, which reads as a huge one
            return false;
        m_cur += got;
        n -= got;
        if (got < part)
            return false;
    }
    return true;
}

bool _CBStream::writeAcross(const unsigned char* bytes, unsigned long n)
{
    return fillWindows(n, [&bytes](unsigned char* dst, unsigned long part) {
        std::memcpy(dst, bytes, part);
        bytes += part;
        return part;
    });
}

bool _CBStream::write(Stream& source, unsigned long n)
{
    if (!source.SeekStart())
        return false;
    return fillWindows(n, [&source](unsigned char* dst, unsigned long part) { return source.Read(dst, part); });
}

} // namespace pz
