// A track point from outside bytes through the GGA and RMC export writers. Input: x, y (int32
// little-endian), flags (bit 0 extra data, bit 1 dilution), six doubles (dilution, magnetic
// variation, altitude, speed, course, geoid separation), fix quality and satellites (int32),
// status and variation direction (one byte each), then the time, date, altitude unit and
// separation unit texts, each a length byte and its bytes; missing bytes read as 0. Every line
// written must hold one "$" (its first byte), one "*" and the checksum of the bytes between them.
#include <Engine/Navigation/GPSLogGenerator.h>
#include <Platform/IO/MemStream.h>

#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <string>

namespace {

void Check(bool condition)
{
    if (!condition)
        std::abort();
}

class Reader {
public:
    Reader(const uint8_t* data, size_t size) : m_data(data), m_size(size) {}
    void Bytes(void* out, size_t n)
    {
        std::memset(out, 0, n);
        const size_t take = m_at < m_size ? std::min(n, m_size - m_at) : 0;
        std::memcpy(out, m_data + m_at, take);
        m_at += n;
    }
    template <class T> T Get()
    {
        T v;
        Bytes(&v, sizeof v);
        return v;
    }
    pz::StringA Text()
    {
        const uint8_t n = Get<uint8_t>();
        std::string text(n, '\0');
        Bytes(&text[0], n);
        return pz::StringA(text.c_str(), uint32(std::strlen(text.c_str())));
    }

private:
    const uint8_t* m_data;
    size_t m_size;
    size_t m_at = 0;
};

int Hex(char c)
{
    return c >= '0' && c <= '9' ? c - '0' : c >= 'A' && c <= 'F' ? c - 'A' + 10 : -1;
}

void CheckLines(const std::string& text)
{
    Check(text.empty() || text.back() == '\n');
    size_t start = 0;
    while (start < text.size()) {
        const size_t end = text.find('\n', start);
        const std::string line = text.substr(start, end - start);
        Check(line.size() >= 4 && line[0] == '$');
        Check(line.find('$', 1) == std::string::npos);
        const size_t star = line.find('*');
        Check(star != std::string::npos && line.find('*', star + 1) == std::string::npos);
        Check(line.size() == star + 3 && Hex(line[star + 1]) >= 0 && Hex(line[star + 2]) >= 0);
        uint8_t sum = 0;
        for (size_t i = 1; i < star; ++i) {
            Check(uint8_t(line[i]) >= 0x20 && line[i] != 0x7F);
            sum = uint8_t(sum ^ uint8_t(line[i]));
        }
        Check(sum == Hex(line[star + 1]) * 16 + Hex(line[star + 2]));
        start = end + 1;
    }
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    Reader in(data, size);
    geoparser::TCoordinate point;
    point.m_position.x = in.Get<int32_t>();
    point.m_position.y = in.Get<int32_t>();
    const uint8_t flags = in.Get<uint8_t>();
    const double hdop = in.Get<double>();
    if (flags & 1)
        point.m_extraData = pz::make_shared<geoparser::ExtraData>();
    if (flags & 2) {
        point.m_dilution = pz::make_shared<geoparser::PointOfDillution>();
        point.m_dilution->m_hdop = hdop;
    }
    geoparser::ExtraData scratch;
    geoparser::ExtraData& extra = point.m_extraData ? *point.m_extraData : scratch;
    extra.m_magneticVariation = in.Get<double>();
    extra.m_altitude = in.Get<double>();
    extra.m_speed = in.Get<double>();
    extra.m_course = in.Get<double>();
    extra.m_geoidSeparation = in.Get<double>();
    extra.m_fixQuality = in.Get<int32_t>();
    extra.m_satellitesCount = in.Get<int32_t>();
    extra.m_status = in.Get<char>();
    extra.m_magneticVariationDirection = in.Get<char>();
    extra.m_utcTime = in.Text();
    extra.m_date = in.Text();
    extra.m_altitudeUnit = in.Text();
    extra.m_geoidSeparationUnit = in.Text();

    pz::BinMem out;
    GPSLogGenerator::GPGGA_MsgToStream(point, out);
    GPSLogGenerator::GPRMC_MsgToStream(point, out);
    const std::string text(reinterpret_cast<const char*>(out.GetBuffer()), size_t(out.GetSize()));
    Check(point.m_extraData ? !text.empty() : text.empty());
    CheckLines(text);
    return 0;
}
