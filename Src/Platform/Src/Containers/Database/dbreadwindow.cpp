#include <Platform/Containers/Database/dbreadwindow.h>

#include <cstring>

namespace pz {

bool dbreadwindow::start(Stream& host, long pos)
{
    if (m_pHost != &host) {
        m_nBytesLen = 0;
        m_nPos = 0;
    }
    m_pHost = &host;
    // A record within the bytes read ahead leaves the host alone: seeking it back there would
    // make the file stream drop its own window, and the next refill read the file again.
    if (pos >= m_nPos && holds(pos)) {
        m_nPos = pos;
        // Node reads may have moved the host since: a refill places it again.
        m_nHostPos = -1;
        return true;
    }
    return moveTo(pos);
}

void dbreadwindow::reset()
{
    m_pHost = nullptr;
    m_nHostPos = -1;
    m_nPos = 0;
    m_nBytesLen = 0;
    m_Bytes = vector<unsigned char>();
}

bool dbreadwindow::moveTo(long target)
{
    // The host answers whether the target is a place of its own.
    m_nHostPos = -1;
    if (!m_pHost->Seek(target, eSeekStart))
        return false;
    m_nHostPos = target;
    if (target < m_nPos)
        m_nBytesLen = 0;
    m_nPos = target;
    return true;
}

bool dbreadwindow::holds(long pos) const
{
    return m_nBytesLen && pos >= m_nBytesPos && static_cast<unsigned long>(pos - m_nBytesPos) < m_nBytesLen;
}

bool dbreadwindow::Seek(long offset, PSeekPos origin)
{
    if (!m_pHost)
        return false;
    long target = 0;
    switch (origin) {
    case eSeekStart:
        target = offset;
        break;
    case eSeekCurrent:
        if (__builtin_add_overflow(m_nPos, offset, &target))
            return false;
        break;
    case eSeekEnd:
        if (!m_pHost->Seek(offset, eSeekEnd))
            return false;
        target = m_pHost->Tell();
        break;
    default:
        return false;
    }
    return target >= 0 && moveTo(target);
}

unsigned long dbreadwindow::Read(void* dst, unsigned long n)
{
    if (!m_pHost || n == 0)
        return 0;
    unsigned char* out = static_cast<unsigned char*>(dst);
    unsigned long done = 0;
    while (done < n) {
        if (holds(m_nPos)) {
            const unsigned long at = static_cast<unsigned long>(m_nPos - m_nBytesPos);
            const unsigned long h = n - done < m_nBytesLen - at ? n - done : m_nBytesLen - at;
            std::memcpy(out + done, m_Bytes.data() + at, h);
            done += h;
            m_nPos += static_cast<long>(h);
            continue;
        }
        if (m_nHostPos != m_nPos && !m_pHost->Seek(m_nPos, eSeekStart)) {
            m_nHostPos = -1;
            break;
        }
        m_nHostPos = -1;
        const unsigned long left = n - done;
        if (m_Bytes.size() < kWindowSize) {
            m_Bytes.resize(kWindowSize);
            if (m_Bytes.is_alloc_failed()) {
                m_Bytes.get_allocator().set_alloc_failed(false);
                m_Bytes = vector<unsigned char>();
            }
        }
        // Large reads, and any without a buffer, go to the caller's memory.
        if (left >= kWindowSize || m_Bytes.size() < kWindowSize) {
            const unsigned long got = m_pHost->Read(out + done, left);
            done += got;
            m_nPos += static_cast<long>(got);
            m_nHostPos = m_nPos;
            break;
        }
        const bool goesOn = m_nBytesLen && m_nPos == m_nBytesPos + static_cast<long>(m_nBytesLen);
        m_nFill = !goesOn ? kFirstFill : m_nFill * 2 < kWindowSize ? m_nFill * 2 : kWindowSize;
        m_nBytesPos = m_nPos;
        m_nBytesLen = m_pHost->Read(m_Bytes.data(), m_nFill);
        m_nHostPos = m_nBytesPos + static_cast<long>(m_nBytesLen);
        if (!m_nBytesLen)
            break;
    }
    return done;
}

} // namespace pz
