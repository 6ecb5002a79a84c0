// The label-occupancy grid: one bit per pixel, rows padded to whole bytes.
#include <Sphere/Labels/NCTROL.h>

#include <cstring>

NCTROL::~NCTROL() { Free(); }

void NCTROL::Free()
{
    if (m_bits)
        pz::MemMgr::Instance()->Free(m_bits);
    m_bits = nullptr;
    m_width = m_height = 0;
}

bool NCTROL::Create(const pz::Envelope<int>& envelope)
{
    Free();
    const int64 width = int64(envelope.right) - envelope.left;
    const int64 height = int64(envelope.bottom) - envelope.top;
    if (width <= 0 || height <= 0 || width > 32768 || height > 32768)
        return false;
    const size_t bytes = size_t((width + 7) / 8) * size_t(height);
    m_bits = static_cast<uint8*>(pz::MemMgr::Instance()->Malloc((unsigned long)bytes));
    if (!m_bits)
        return false;
    m_width = int(width);
    m_height = int(height);
    Reset();
    return true;
}

void NCTROL::Reset()
{
    if (m_bits)
        std::memset(m_bits, 0, size_t((m_width + 7) / 8) * size_t(m_height));
}

bool NCTROL::IsSet(int x, int y) const
{
    if (!m_bits || x < 0 || y < 0 || x >= m_width || y >= m_height)
        return false;
    return (m_bits[size_t(y) * size_t((m_width + 7) / 8) + size_t(x / 8)] >> (x % 8)) & 1;
}

bool NCTROL::Clip(const pz::Envelope<int>& envelope, int& left, int& top, int& right, int& bottom) const
{
    if (!m_bits)
        return false;
    left = envelope.left < 0 ? 0 : envelope.left;
    top = envelope.top < 0 ? 0 : envelope.top;
    right = envelope.right > m_width ? m_width : envelope.right;
    bottom = envelope.bottom > m_height ? m_height : envelope.bottom;
    return left < right && top < bottom;
}

void NCTROL::Add(const pz::Envelope<int>& envelope)
{
    int left, top, right, bottom;
    if (!Clip(envelope, left, top, right, bottom))
        return;
    const size_t stride = size_t((m_width + 7) / 8);
    for (int y = top; y < bottom; ++y)
        for (int x = left; x < right; ++x)
            m_bits[size_t(y) * stride + size_t(x / 8)] |= uint8(1u << (x % 8));
}

bool NCTROL::Intersects(const pz::Envelope<int>& envelope) const
{
    int left, top, right, bottom;
    if (!Clip(envelope, left, top, right, bottom))
        return false;
    const size_t stride = size_t((m_width + 7) / 8);
    for (int y = top; y < bottom; ++y)
        for (int x = left; x < right; ++x)
            if ((m_bits[size_t(y) * stride + size_t(x / 8)] >> (x % 8)) & 1)
                return true;
    return false;
}
