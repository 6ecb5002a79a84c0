// The navigation's NMEA position log: the one recorder, its file, header, GGA and RMC sentences
// and the buffered appends.
#include <Engine/Navigation/GPSLogGenerator.h>
#include "NmeaText.h"

#include <Engine/ApiImpl/PositionServiceImpl.h>
#include <Engine/ApiImpl/SDKImpl.h>
#include <Platform/IO/FileUtils.h>
#include <Platform/IO/Log.h>
#include <Platform/Utils/System.h>

#include <cmath>
#include <cstdio>
#include <cstdlib>

namespace {

constexpr const char* kGPSLogTag = "Navigation";
// 1852 m / 3600 s at single precision: the log's knot.
constexpr double kMetresPerSecondPerKnot = 0.5144439935684204;
// Horizontal accuracy in metres per unit of dilution.
constexpr double kAccuracyPerDilution = 3.8;

void LogGPSLogError(const char* function, const char* what)
{
    pz::LogHelper(pz::Log::eError, __FILE__, __LINE__, "E").LogA_("<%s><%s> %s", kGPSLogTag, function, what);
}

// Passes four integers whatever the format uses: snprintf ignores surplus arguments, so formats
// with three fields leave d at its default. Text beyond 159 characters would be cut.
void AppendInts(pz::StringA& out, const char* format, int a, int b, int c, int d = 0)
{
    char text[160];
    std::snprintf(text, sizeof text, format, a, b, c, d);
    out.Append(text);
}

// Degrees and minutes with four truncated decimals, then the hemisphere: "DDMM.mmmm,N".
void AppendCoordinate(pz::StringA& out, double degrees, bool latitude)
{
    // The sign is dropped before any truncation, so both hemispheres round the same way, and it
    // comes back only as the letter. 48.5625 gives 48 degrees and 33.75 minutes, hence
    // "4833.7500,N"; longitude -3.25 gives "00315.0000,W", with three digits for the degrees. Zero
    // counts as north or east.
    const double a = std::fabs(degrees);
    const int d = int(a);
    const double m = (a - d) * 60.0;
    const int mm = int(m);
    const int f = int((m - mm) * 10000.0);
    AppendInts(out, latitude ? "%.2d%.2d.%.4d" : "%.3d%.2d.%.4d", d, mm, f);
    out.Append(degrees >= 0.0 ? (latitude ? ",N" : ",E") : (latitude ? ",S" : ",W"));
}

void AppendTime(pz::StringA& out, const pz::Time::PDateTime& t)
{
    AppendInts(out, "%.2d%.2d%.2d.%.3d", t.hour, t.minute, t.second, t.millisecond);
}

} // namespace

// A clock set through ClockSeam replaces the system time for local and universal readings alike.
pz::Time GPSLogGenerator::Now(bool local)
{
    const TClock& clock = ClockSeam();
    if (clock)
        return clock(local);
    pz::Time now;
    if (local)
        now.SetLocalTime();
    else
        now.SetUniversalTime();
    return now;
}

// The running recorder is stopped before its slot is overwritten. The constructor does the real
// work and only logs a file it cannot open, so true means that a recorder exists, not that its
// file does.
bool GPSLogGenerator::Start()
{
    Stop();
    Logger() = new GPSLogGenerator();
    return Logger() != nullptr;
}

pz::StringW GPSLogGenerator::GetPathName()
{
    pz::StringW folder;
    // Without a resource folder the path is empty, and the constructor then creates no file.
    if (pz::System::GetAppResBasePath(folder, pz::System::eResData, true) == pz::System::eResNone)
        return pz::StringW();
    pz::Files::AppendSeparator(folder);
    pz::Time::PDateTime t;
    // The file name takes local time, whereas the header and the sentences are stamped with
    // universal time.
    Now(true).GetDateTime(t);
    char name[64];
    // A start on 5 March 2024 at 14:07:09 gives "GPSCapture_20240305_140709".
    std::snprintf(name, sizeof name, "GPSCapture_%04d%02d%02d_%02d%02d%02d", t.year, t.month, t.day, t.hour, t.minute,
                  t.second);
    // Two starts within one second would truncate the file the first recorder just flushed.
    const pz::StringW stem = folder + pz::StringW(name).GetString();
    pz::StringW path = stem + u".nmea";
    // A length of zero or more means the name is taken, even by an empty file. If the plain name
    // and "_1" exist, the result is "_2". The search ends at "_999", which is returned without
    // being tested.
    for (int n = 1; pz::Files::GetFileLength(path.GetString()) >= 0 && n < 1000; ++n) {
        char suffix[16];
        std::snprintf(suffix, sizeof suffix, "_%d.nmea", n);
        path = stem + pz::StringW(suffix).GetString();
    }
    return path;
}

// XORs the characters together, starting from the first: "GP" is 0x47 ^ 0x50 = 0x17. The text must
// be readable at index 0 even when the length is 0.
char GPSLogGenerator::byteChecksum(const char* text, int length)
{
    char sum = text[0];
    for (int i = 1; i < length; ++i)
        sum = char(sum ^ text[i]);
    return sum;
}

GPSLogGenerator::GPSLogGenerator()
{
    m_text.SetMaxSize(kBufferReserve);
    const pz::StringW path = GetPathName();
    // Created empty; every flush appends.
    if (!path.IsEmpty() && m_file.Open(path.GetString(), pz::BinFile::eReadWriteNew, 0, pz::BinFile::eOffsetDefault))
        m_file.Close();
    // The header is written before the recorder starts listening, so no position can get ahead of
    // it in the file.
    AddHeader(Now(false), "World", pz::StringW("Dep"), pz::StringW("Dest"));
    // Written out at once, so the file has its header even if no fix ever arrives.
    FlushData();
    qorImpl::CPositionService* positions = qorImpl::SDK::GetPositionService();
    // The source is remembered only if it accepted the listener, and only weakly: the recorder
    // does not keep it alive, and the destructor removes just a registration that was made.
    const std::shared_ptr<qor::sense::IDataSource> source = positions ? positions->GetDataSource() : nullptr;
    if (source &&
        source->addListener(qor::Listener<qor::sense::IDataSourceListener>(this), qor::sense::Position, {}, false) == 0)
        m_source = source;
}

GPSLogGenerator::~GPSLogGenerator()
{
    // Saves the sentences still waiting below the threshold, which would otherwise be lost with
    // the buffer.
    FlushData();
    // The source joined at the start, not the current one: a source changed since then would
    // otherwise keep calling a deleted recorder.
    if (const std::shared_ptr<qor::sense::IDataSource> source = m_source.lock())
        source->removeListener(qor::Listener<qor::sense::IDataSourceListener>(this));
    m_file.Close();
}

// The source does not matter here; the one-argument overload handles the data.
void GPSLogGenerator::onNewData(std::weak_ptr<qor::sense::IDataSource>, std::shared_ptr<qor::sense::IData> data)
{
    onNewData(std::move(data));
}

void GPSLogGenerator::onNewData(std::shared_ptr<qor::sense::IData> data)
{
    // Read once on entry, so the GGA and RMC sentences of one position carry the same time. This
    // is the arrival time, not one taken from the position.
    const pz::Time now = Now(false);
    if (!data || (data->getType() != qor::sense::Position && data->getType() != qor::sense::ImprovedPosition))
        return;
    const std::shared_ptr<qor::sense::IPosition> position = std::dynamic_pointer_cast<qor::sense::IPosition>(data);
    if (!position)
        return;
    // When GGA fails, RMC is skipped, and as RMC does the counting, this position does not add to
    // the fix count.
    if (!AddGPGGA_Sentence(now, position)) {
        LogGPSLogError(__FUNCTION__, "Failed to add GPGGA sentence to file!");
        return;
    }
    if (!AddGPRMC_Sentence(now, position))
        LogGPSLogError(__FUNCTION__, "Failed to add GPRMC sentence to file!");
    // Fix-less positions never count towards the threshold: the size bounds the buffer too.
    if (m_text.GetLength() > kBufferReserve)
        FlushData();
}

// Frames the body as "$body*hh" with CR and LF. The checksum covers the body alone, without the
// "$" and the "*".
bool GPSLogGenerator::WriteSentence(const pz::StringA& body)
{
    char tail[8];
    // The cast to uint8 keeps a negative char from being sign-extended to eight hex digits, which
    // would not fit the tail.
    std::snprintf(tail, sizeof tail, "*%.2x\r\n",
                  unsigned(uint8(byteChecksum(body.GetString(), int(body.GetLength())))));
    m_text.Append("$");
    m_text.Append(body.GetString());
    m_text.Append(tail);
    // Below the threshold the sentence just waits in the buffer, and that counts as success. From
    // the threshold on the result is that of the flush.
    if (m_fixCount < m_threshold)
        return true;
    return FlushData();
}

bool GPSLogGenerator::AddHeader(const pz::Time& time, const char* mapName, pz::StringW departure,
                                pz::StringW destination)
{
    pz::Time::PDateTime t;
    time.GetDateTime(t);
    pz::StringA first("PZ_LOG,");
    AppendInts(first, "Generated by Pellucor Navigator during simulation on %.2d.%.2d.%.4d ", t.day, t.month, t.year);
    pz::StringA second("PCLog, ");
    second.Append(mapName);
    second.Append(", from ");
    second.Append(pz::StringA(departure).GetString());
    second.Append(" to ");
    second.Append(pz::StringA(destination).GetString());
    second.Append(" ");
    // Both results are taken before they are combined, so a failure of the first line does not
    // keep the second from being written.
    const bool a = WriteSentence(first);
    const bool b = WriteSentence(second);
    return a && b;
}

bool GPSLogGenerator::AddGPGGA_Sentence(const pz::Time& time, std::shared_ptr<qor::sense::IPosition> position)
{
    if (!position)
        return false;
    // Without a fix the sentence still goes out, with quality 0 and its other fields empty, so the
    // log shows the gap.
    if (position->getFixQuality() == 0)
        return WriteSentence(pz::StringA("GPGGA,,,,,,0,,,,,,,,"));
    pz::Time::PDateTime t;
    time.GetDateTime(t);
    pz::StringA body("GPGGA,");
    AppendTime(body, t);
    body.Append(",");
    AppendCoordinate(body, position->getLatitude(), true);
    body.Append(",");
    AppendCoordinate(body, position->getLongitude(), false);
    // Fix quality 1 and three satellites are constants here, not values read from the position.
    body.Append(",1,03,");
    // An accuracy of 7.6 m becomes a dilution of 2.0; a position without accuracy gets -1.0
    // instead.
    if (position->hasHorizontalAccuracy())
        AppendNmeaNumber(body, "%.1f", double(float(position->getHorizontalAccuracy() / kAccuracyPerDilution)));
    else
        body.Append("-1.0");
    body.Append(",");
    AppendNmeaNumber(body, "%.1f", double(float(position->getAltitude())));
    body.Append(",M,,,,0000");
    return WriteSentence(body);
}

bool GPSLogGenerator::AddGPRMC_Sentence(const pz::Time& time, std::shared_ptr<qor::sense::IPosition> position)
{
    if (!position)
        return false;
    if (position->getFixQuality() == 0)
        return WriteSentence(pz::StringA("GPRMC,,V,,,,,,,,,,N"));
    // Counted before the sentence is written, so the flush that reaches the threshold comes after
    // a complete pair. With a threshold of 10, the tenth fix buffers its GGA at count 9, then its
    // RMC raises the count to 10 and flushes both.
    ++m_fixCount;
    pz::Time::PDateTime t;
    time.GetDateTime(t);
    pz::StringA body("GPRMC,");
    AppendTime(body, t);
    body.Append(",A,");
    AppendCoordinate(body, position->getLatitude(), true);
    body.Append(",");
    AppendCoordinate(body, position->getLongitude(), false);
    body.Append(",");
    // 10 m/s is written as 19.4 knots. Without a speed the field stays empty, but its comma
    // remains so that the later fields keep their places.
    if (position->hasSpeed())
        AppendNmeaNumber(body, "%.1f", double(float(position->getSpeed() / kMetresPerSecondPerKnot)));
    body.Append(",");
    // Padded to three digits before the point: a course of 7.5 is written as "007.5".
    if (position->hasCourse())
        AppendNmeaNumber(body, "%05.1f", double(float(position->getCourse())));
    body.Append(",");
    // Day, month and two-digit year: 5 March 2024 becomes "050324".
    AppendInts(body, "%.2d%.2d%.2d", t.day, t.month, t.year % 100);
    body.Append(",,");
    return WriteSentence(body);
}

// The file is open only during a flush. Each one reopens it by its own path and appends, so
// earlier sentences stay.
bool GPSLogGenerator::FlushData()
{
    const pz::StringW path(m_file.GetPath());
    // A failed open returns before the buffer and the count are cleared, so the next flush tries
    // the same sentences again.
    if (!m_file.Open(path.GetString(), pz::BinFile::eAppend, 0, pz::BinFile::eOffsetDefault)) {
        LogGPSLogError(__FUNCTION__, "Failed to open GPSLogFile!");
        return false;
    }
    // Flushed before the close: a disk that refuses the bytes shows only here.
    const bool written = m_text.IsEmpty() || (m_file.Write(m_text.GetString()) && m_file.Flush());
    if (!written)
        LogGPSLogError(__FUNCTION__, "Failed to write to GPSLogFile!");
    m_file.Close();
    // Once a write has been tried the buffer is emptied whether it worked or not: part of the text
    // may already be in the file, and a retry could repeat it.
    m_text.Empty();
    m_text.SetMaxSize(kBufferReserve);
    m_fixCount = 0;
    return written;
}
