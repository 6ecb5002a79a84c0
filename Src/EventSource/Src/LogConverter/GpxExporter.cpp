/*
 * Holds the text and time helpers shared by the log exporters, and writes positions as a GPX
 * track. The constructor puts the document head into m_buffer, Export adds a track point per
 * position, and CloseGpx ends the elements still open. The information address is a process-wide
 * setting behind its own lock; it is read while the head is written, so it has to be set before an
 * exporter is created.
 */
#include <EventSource/LogConverter/GpxExporter.h>

#include <Platform/DateTime/Time.h>

#include <cstdarg>
#include <cstdio>
#include <cstring>
#include <limits>
#include <mutex>
#include <string>
#include <vector>

#ifndef QOR_EXPORT_INFORMATION_ADDRESS
#define QOR_EXPORT_INFORMATION_ADDRESS ""
#endif

namespace esm {
namespace logconverter {

namespace gpx_exporter {
constexpr int32 kSegmentPoints = 50;
} // namespace gpx_exporter

namespace gpx_exporter {

std::mutex& AddressLock()
{
    static std::mutex lock;
    return lock;
}

// Outside the platform heap: the setting outlives any platform start and stop.
std::string& Address()
{
    static std::string address(QOR_EXPORT_INFORMATION_ADDRESS);
    return address;
}

} // namespace gpx_exporter

// A null address clears the setting.
void AbstractLogExporter::SetInformationAddress(const char* address)
{
    std::lock_guard<std::mutex> hold(gpx_exporter::AddressLock());
    gpx_exporter::Address() = address ? address : "";
}

pz::StringA AbstractLogExporter::GetInformationAddress()
{
    // The result is built while the lock is held, because a setter on another thread could replace
    // the characters behind c_str.
    std::lock_guard<std::mutex> hold(gpx_exporter::AddressLock());
    return pz::StringA(gpx_exporter::Address().c_str());
}

void AbstractLogExporter::Put(pz::BinMem& buffer, const char* text)
{
    buffer.Write(text, static_cast<unsigned long>(std::strlen(text)));
}

// Formats into a stack buffer first and only goes to the heap when the text is too long. The
// closing zero is not written to the output, and a formatting error writes nothing.
void AbstractLogExporter::PutF(pz::BinMem& buffer, const char* format, ...)
{
    // Most pieces fit the stack; a record's extreme values (a huge altitude, say) print in full.
    char text[512];
    va_list args, again;
    va_start(args, format);
    // The first vsnprintf uses up its argument list, so a second pass needs its own copy.
    va_copy(again, args);
    const int n = std::vsnprintf(text, sizeof text, format, args);
    va_end(args);
    // The returned length leaves out the closing zero: 511 characters still fit the 512 bytes,
    // while 512 take the branch below.
    if (n > 0 && n < int(sizeof text)) {
        buffer.Write(text, static_cast<unsigned long>(n));
    } else if (n > 0) {
        std::vector<char> big(static_cast<size_t>(n) + 1);
        std::vsnprintf(big.data(), big.size(), format, again);
        buffer.Write(big.data(), static_cast<unsigned long>(n));
    }
    va_end(again);
}

pz::Time LongTimestampToTime(long timestampMs)
{
    // Whole seconds inside the clock's range, so the calendar's floor to the second stays in it too.
    constexpr int64 kLimit = (std::numeric_limits<int64>::max() / 1000000 - 1) * 1000;
    // Out-of-range values are clamped, not rejected. The limit is 9223372036853000 ms, which still
    // fits int64 when multiplied by 1000.
    const int64 ms = timestampMs > kLimit ? kLimit : timestampMs < -kLimit ? -kLimit : int64(timestampMs);
    pz::Time time;
    time.FromLongTimeStamp(ms);
    return time;
}

pz::StringW ConvertTimeToISO8601(long timestampMs)
{
    return LongTimestampToTime(timestampMs).ToStrISO8601(true, false);
}

// Returns 0 for empty or unreadable text, which a caller cannot tell from the epoch itself.
long ISO8601StrToLongTimestamp(const pz::StringW& text, bool utc)
{
    if (text.IsEmpty())
        return 0;
    pz::Time time;
    if (!time.FromISO8601(text.GetString(), utc))
        return 0;
    // Whole seconds: the fraction of a second is not part of the value.
    const int64 ms = time.GetLongTimeStamp();
    // Integer division cuts towards zero, so negative values need their own branch to round down:
    // 1999 gives 1000, and -1500 gives -(2499 / 1000) = -2, so -2000.
    const int64 second = ms >= 0 ? ms / 1000 : -((-ms + 999) / 1000);
    return long(second * 1000);
}

GpxExporter::GpxExporter(const pz::StringW& logPath, EConverterType type) : AbstractLogExporter(logPath, type)
{
    InitGpx();
}

void GpxExporter::InitGpx()
{
    m_pointCount = 0;
    pz::Time now;
    now.SetUniversalTime();
    const pz::StringA time(ConvertTimeToISO8601(long(now.GetLongTimeStamp())));
    Put(m_buffer, "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n");
    Put(m_buffer, "<gpx xmlns=\"http://www.topografix.com/GPX/1/1\" version=\"1.1\">\n");
    PutF(m_buffer, "<metadata>\n  <link href = \"%s\">\n", GetInformationAddress().GetString());
    Put(m_buffer, "    <text>Pellucor Navigation &amp; Maps</text>\n  </link>\n");
    PutF(m_buffer, "  <time>%s</time>\n", time.GetPtr());
    Put(m_buffer, "</metadata>\n");
    // The track and its first segment are opened here, so an export without positions still has
    // matching tags once CloseGpx has run.
    Put(m_buffer, "  <trk>\n    <trkseg>\n");
}

// The position must not be null. Both accuracies are divided by 5 for the dop elements, so 10 is
// written as 2.00000.
void GpxExporter::AddPosition(pz::shared_ptr<datatypes::IPosition> position)
{
    const pz::StringA time(ConvertTimeToISO8601(position->GetAcquisitionTimestamp()));
    PutF(m_buffer, "      <trkpt lat=\"%.8f\" lon=\"%.8f\">\n", position->GetLatitude(), position->GetLongitude());
    PutF(m_buffer, "        <ele>%.3f</ele>\n", position->GetAltitude());
    PutF(m_buffer, "        <time>%s</time>\n", time.GetPtr());
    PutF(m_buffer, "        <speed>%.5f</speed>\n", position->GetSpeed());
    PutF(m_buffer, "        <hdop>%.5f</hdop>\n", position->GetHorizontalAccuracy() / 5);
    PutF(m_buffer, "        <vdop>%.5f</vdop>\n", position->GetVerticalAccuracy() / 5);
    Put(m_buffer, "      </trkpt>\n");
    // The check follows the write: the first segment ends after its 51st point. The count then
    // restarts at 1, so later segments end after 50.
    if (++m_pointCount > gpx_exporter::kSegmentPoints) {
        Put(m_buffer, "    </trkseg>\n    <trkseg>\n");
        m_pointCount = 1;
    }
}

void GpxExporter::CloseGpx()
{
    Put(m_buffer, "    </trkseg>\n  </trk>\n");
    Put(m_buffer, "</gpx>\n");
}

int GpxExporter::Export(pz::Stream& output)
{
    return ExportRecords(
        output, m_buffer, [this](const datatypes::IData& record) { TakePosition(*this, record); },
        [this] { CloseGpx(); });
}

} // namespace logconverter
} // namespace esm
