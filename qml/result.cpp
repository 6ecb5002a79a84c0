/*
 * Translates between engine or URL forms and what the QML layer uses, with a lookup table for
 * negative codes.
 */
#include "result.h"

#include <cstdint>

namespace Qorvane {

Result toResult(int code)
{
    if (code > 0)
        return static_cast<Result>(code);
    if (code < -40)
        return Result::General;
    // Indexed by code + 40: -40 first, 0 last. -8 has no key of its own and counts as General.
    static const int16_t kTable[41] = {
        -963, -964, -965, -966, -967, -968, -969, -970, -971, -972, // -40 .. -31
        -973, -974, -975, -976, -977, -978, -979, -980, -981, -982, // -30 .. -21
        -983, -984, -985, -986, -987, -988, -989, -990, -991, -992, // -20 .. -11
        -993, -994, -1000, -995, -996, -997, -998, -999, -1000, -1000, // -10 .. -1
        0,
    };
    // The checks above keep the index within 0 to 40. Code -4 reads entry 36, which is -998,
    // NotSupported.
    return static_cast<Result>(kTable[code + 40]);
}

QString toLocalFile(const QUrl& url)
{
    if (url.isLocalFile())
        return url.toLocalFile();
    // Qt's file classes expect a leading colon for resources: qrc:/a/b.png becomes :/a/b.png.
    if (url.scheme() == QLatin1String("qrc"))
        return QLatin1Char(':') + url.path(QUrl::FullyDecoded);
    return url.path(QUrl::FullyDecoded);
}

QLoggingCategory& QOR()
{
    static QLoggingCategory category("QOR");
    return category;
}

} // namespace Qorvane
