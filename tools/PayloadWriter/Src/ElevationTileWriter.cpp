#include <PayloadWriter/ElevationTileWriter.h>
#include <PayloadWriter/PayloadBytes.h>

namespace payloadwriter {

namespace {

uint32_t ZigZag32(int32_t v) { return (static_cast<uint32_t>(v) << 1) ^ static_cast<uint32_t>(v >> 31); }

void PutZigZagValue(std::string& out, int32_t v) { PutVarInt(out, ZigZag32(v)); }

// Bits low first within each byte.
class BitSink {
public:
    explicit BitSink(std::string& out) : m_out(out) {}
    void Bit(bool one)
    {
        if (m_used == 0)
            m_out.push_back(0);
        if (one)
            m_out.back() = static_cast<char>(static_cast<unsigned char>(m_out.back()) | (1u << m_used));
        m_used = (m_used + 1) % 8;
    }
    void Bits(uint32_t value, uint32_t count)
    {
        for (uint32_t b = 0; b < count; ++b)
            Bit((value >> b) & 1u);
    }

private:
    std::string& m_out;
    uint32_t m_used = 0;
};

} // namespace

std::string WriteElevationPayload(int32_t n, int32_t minimum, int32_t maximum, const std::vector<int16_t>& samples,
                                  uint32_t riceK, uint32_t precision)
{
    std::string out;
    PutZigZagValue(out, n);
    PutZigZagValue(out, minimum);
    PutZigZagValue(out, maximum);
    const size_t side = n > 0 ? static_cast<size_t>(n) : 0;
    auto s = [&](size_t y, size_t x) { return static_cast<uint16_t>(samples[y * side + x]); };
    std::vector<int16_t> residuals(side * side);
    for (size_t y = 0; y < side; ++y)
        for (size_t x = 0; x < side; ++x) {
            uint16_t predicted;
            if (y == 0 && x == 0)
                predicted = static_cast<uint16_t>(432u << precision);
            else if (y == 0 && x == 1)
                predicted = s(0, 0);
            else if (y == 1 && x == 0)
                predicted = s(0, 0);
            else if (y == 0)
                predicted = static_cast<uint16_t>(2 * s(0, x - 1) - s(0, x - 2));
            else if (x == 0)
                predicted = static_cast<uint16_t>(2 * s(y - 1, 0) - s(y - 2, 0));
            else
                predicted = static_cast<uint16_t>(s(y, x - 1) + s(y - 1, x) - s(y - 1, x - 1));
            residuals[y * side + x] = static_cast<int16_t>(static_cast<uint16_t>(s(y, x) - predicted));
        }
    BitSink bits(out);
    if (!residuals.empty()) {
        uint32_t v = ZigZag32(residuals[0]);
        do {
            const uint32_t group = v & 0x7F;
            v >>= 7;
            bits.Bits(group | (v ? 0x80u : 0u), 8);
        } while (v);
    }
    for (size_t i = 1; i < residuals.size(); ++i) {
        const uint32_t v = ZigZag32(residuals[i]) & 0xFFFFu;
        for (uint32_t q = v >> riceK; q > 0; --q)
            bits.Bit(true);
        bits.Bit(false);
        bits.Bits(v, riceK);
    }
    return out;
}

std::string WriteElevationRecord(uint64_t tileId, const std::string& block, const std::string& payload)
{
    std::string out(1, kRecordStart);
    PutKey(out, 1, 0);
    PutVarInt(out, tileId);
    if (!block.empty())
        PutBytes(out, 2, block);
    PutBytes(out, 3, payload);
    out.push_back(kRecordEnd);
    return out;
}

std::string WriteStoredElevation(int32_t n, int32_t minimum, int32_t maximum, const std::vector<int16_t>& samples)
{
    std::string out;
    PutZigZagValue(out, n);
    PutZigZagValue(out, minimum);
    PutZigZagValue(out, maximum);
    out.resize(16, '\0');
    for (int16_t sample : samples) {
        out.push_back(static_cast<char>(static_cast<uint16_t>(sample) & 0xFF));
        out.push_back(static_cast<char>(static_cast<uint16_t>(sample) >> 8));
    }
    return out;
}

} // namespace payloadwriter
