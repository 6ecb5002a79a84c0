// The coordinates' stream form read from outside bytes (a stored last position, a recording): the
// first byte picks the stream's precision and byte order, the rest is the stream. A full read
// must write back what it read, a short one must leave the point as it was; the point's own
// arithmetic runs on whatever was read.
#include <coordinates.h>

#include <QByteArray>
#include <QDataStream>

#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <memory>

namespace {

bool sameBits(double a, double b) { return std::memcmp(&a, &b, sizeof a) == 0; }

bool allUnset(const Qorvane::Coordinates& c)
{
    return std::isnan(c.latitude()) && std::isnan(c.longitude()) && std::isnan(c.altitude()) &&
           std::isnan(c.horizontalAccuracy()) && std::isnan(c.verticalAccuracy());
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    if (size < 1)
        return 0;
    const bool single = data[0] & 1;
    const auto order = (data[0] & 2) ? QDataStream::LittleEndian : QDataStream::BigEndian;
    const auto precision = single ? QDataStream::SinglePrecision : QDataStream::DoublePrecision;
    const QByteArray bytes = QByteArray::fromRawData(reinterpret_cast<const char*>(data + 1), int(size - 1));
    const int width = single ? 20 : 40;

    QDataStream in(bytes);
    in.setByteOrder(order);
    in.setFloatingPointPrecision(precision);
    // Records follow one another, as positions in a recording do.
    for (int offset = 0;; offset += width) {
        Qorvane::Coordinates c;
        in >> c;
        if (in.status() != QDataStream::Ok) {
            if (bytes.size() - offset >= width || !allUnset(c))
                std::abort();
            break;
        }
        QByteArray again;
        QDataStream out(&again, QIODevice::WriteOnly);
        out.setByteOrder(order);
        out.setFloatingPointPrecision(precision);
        out << c;
        if (again.size() != width)
            std::abort();
        // A double comes back bit for bit; a float through a double may lose only a NaN's
        // signalling bit, so its values are compared read back.
        if (!single && std::memcmp(again.constData(), bytes.constData() + offset, size_t(width)) != 0)
            std::abort();
        if (single) {
            Qorvane::Coordinates back;
            QDataStream reread(again);
            reread.setByteOrder(order);
            reread.setFloatingPointPrecision(precision);
            reread >> back;
            const double a[] = {c.latitude(), c.longitude(), c.altitude(), c.horizontalAccuracy(),
                                c.verticalAccuracy()};
            const double b[] = {back.latitude(), back.longitude(), back.altitude(), back.horizontalAccuracy(),
                                back.verticalAccuracy()};
            for (int i = 0; i < 5; ++i)
                if (!(std::isnan(a[i]) && std::isnan(b[i])) && !sameBits(a[i], b[i]))
                    std::abort();
        }
        const Qorvane::Coordinates copy(c);
        const bool anyNaN = std::isnan(c.latitude()) || std::isnan(c.longitude()) || std::isnan(c.altitude()) ||
                            std::isnan(c.horizontalAccuracy()) || std::isnan(c.verticalAccuracy());
        if ((copy == c) == anyNaN)
            std::abort();
        std::unique_ptr<Qorvane::Coordinates> moved(
            c.atDistanceAndAzimuth(c.horizontalAccuracy(), c.verticalAccuracy(), c.altitude()));
        if (!moved || (!c.isValid() && !allUnset(*moved)) || moved->parent() != nullptr)
            std::abort();
    }
    return 0;
}
