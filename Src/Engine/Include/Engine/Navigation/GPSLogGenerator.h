#pragma once
// GPSLogGenerator: the navigation's position log. While it runs it hears the position records of
// the position service's data source and writes each as an NMEA 0183 GGA and RMC sentence into
// "GPSCapture_<local start time>.nmea" in the writable data folder, buffering the text and
// appending it every 300 fixes. At most one runs in the process (Start, Stop); the debug service
// switches it, the SDK's shut-down stops it. Also here: the GGA and RMC writers of the NMEA
// export of track points. All calls come from the API thread.
#include <API/DataSource.h>
#include <API/Position.h>
#include <EventSource/GeoParser/GeographicFile.h>
#include <Platform/Alloc/MemMgr.h>
#include <Platform/DateTime/Time.h>
#include <Platform/IO/BinFile.h>
#include <Platform/IO/StreamBase.h>
#include <Platform/Strings/DString.h>
#include <Platform/Types.h>

#include <functional>
#include <memory>

class GPSLogGenerator : public qor::sense::IDataSourceListener, public pzAlloc {
public:
    // Fixes buffered before the text is appended to the file.
    static constexpr uint32 kFlushThreshold = 300;
    // Characters reserved for the buffer; passing them also flushes it.
    static constexpr uint32 kBufferReserve = 60400;

    // The log's clock: now in UTC, or now in local time when local is set. Tests set their own.
    using TClock = std::function<pz::Time(bool local)>;
    static TClock& ClockSeam()
    {
        static TClock clock;
        return clock;
    }

    // Starts a new recorder (an earlier one is stopped first, which flushes it); whether one runs.
    static bool Start();
    // Stops the running recorder, if any: its buffered text is written and it stops listening.
    static void Stop()
    {
        delete Logger();
        Logger() = nullptr;
    }
    static bool IsStarted() { return Logger() != nullptr; }
    // The running recorder; null when none runs.
    static GPSLogGenerator* Current() { return Logger(); }
    // Full path of a new log file: the writable data folder and the name of the local time now; a
    // name already taken gets "_1", "_2" ... before its type. Empty without a writable folder.
    static pz::StringW GetPathName();
    // XOR of the first length bytes of text; the first byte alone when length is 1 or less.
    static char byteChecksum(const char* text, int length);

    // The GGA and RMC export sentences of point, "$...*HH\n"; nothing without NMEA details.
    static void GPGGA_MsgToStream(geoparser::TCoordinate point, pz::Stream& stream);
    static void GPRMC_MsgToStream(geoparser::TCoordinate point, pz::Stream& stream);

    ~GPSLogGenerator() override;
    GPSLogGenerator(const GPSLogGenerator&) = delete;
    GPSLogGenerator& operator=(const GPSLogGenerator&) = delete;

    // Position records (8 and 9) become sentences; other records are ignored.
    void onNewData(std::shared_ptr<qor::sense::IData> data) override;
    void onNewData(std::weak_ptr<qor::sense::IDataSource> source, std::shared_ptr<qor::sense::IData> data) override;

    // "$" body "*" checksum "\r\n" into the buffer; the flush's result when the count is due.
    bool WriteSentence(const pz::StringA& body);
    bool AddHeader(const pz::Time& time, const char* mapName, pz::StringW departure, pz::StringW destination);
    bool AddGPGGA_Sentence(const pz::Time& time, std::shared_ptr<qor::sense::IPosition> position);
    bool AddGPRMC_Sentence(const pz::Time& time, std::shared_ptr<qor::sense::IPosition> position);
    // Appends the buffer to the file. A file that cannot be opened keeps the text and the count
    // for the next try; a failed write drops them. False on either failure.
    bool FlushData();

    // The file's path, the text not yet written and the fixes it holds.
    const wchar* GetFilePath() const { return m_file.GetPath(); }
    const pz::StringA& Buffered() const { return m_text; }
    uint32 BufferedFixes() const { return m_fixCount; }

private:
    GPSLogGenerator();
    static GPSLogGenerator*& Logger()
    {
        static GPSLogGenerator* logger = nullptr;
        return logger;
    }
    static pz::Time Now(bool local);

    pz::StringA m_text;
    uint32 m_threshold = kFlushThreshold;
    uint32 m_fixCount = 0;
    pz::BinFile m_file;
    // The source listened to, so that the listener leaves the very source it joined.
    std::weak_ptr<qor::sense::IDataSource> m_source;
};
