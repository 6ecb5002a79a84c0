// The label-occupancy grid: one bit per pixel, rows padded to whole bytes.
#include <Sphere/Labels/NCTROL.h>

#include <algorithm>
#include <cmath>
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

void NCTROL::Add(const pz::Vec2<int>* points, int count)
{
    if (!m_bits || !points || count < 3)
        return;
    int top = points[0].y, bottom = points[0].y;
    for (int i = 1; i < count; ++i) {
        top = std::min(top, points[i].y);
        bottom = std::max(bottom, points[i].y);
    }
    top = std::max(top, 0);
    bottom = std::min(bottom, m_height);
    const size_t stride = size_t((m_width + 7) / 8);
    pz::vector<double> crossings;
    for (int y = top; y < bottom; ++y) {
        // Rows are sampled at their pixel centres, so no vertex lies on a sample line twice.
        const double sy = y + 0.5;
        crossings.clear();
        for (int i = 0; i < count; ++i) {
            const pz::Vec2<int>& a = points[i];
            const pz::Vec2<int>& b = points[(i + 1) % count];
            if ((a.y <= sy) == (b.y <= sy))
                continue;
            crossings.push_back(a.x + (sy - a.y) * double(b.x - a.x) / double(b.y - a.y));
        }
        std::sort(crossings.begin(), crossings.end());
        for (size_t k = 0; k + 1 < crossings.size(); k += 2) {
            // Pixels whose centre x + 0.5 lies in [from, to).
            const int from = std::max(0, int(std::ceil(crossings[k] - 0.5)));
            const int to = std::min(m_width, int(std::ceil(crossings[k + 1] - 0.5)));
            for (int x = from; x < to; ++x)
                m_bits[size_t(y) * stride + size_t(x / 8)] |= uint8(1u << (x % 8));
        }
    }
}
