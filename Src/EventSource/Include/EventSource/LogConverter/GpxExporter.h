#pragma once
// Exporters that read one recording and build their whole output in memory: the common base and
// the GPX exporter (tracks of positions, a new segment every 50 points after the first 51).
#include <EventSource/DataStorage/BinaryLogReader.h>
#include <EventSource/DataTypes/Position.h>
#include <EventSource/LogConverter/ILogExporter.h>
#include <Platform/DateTime/Time.h>
#include <Platform/IO/MemStream.h>

namespace esm {
namespace logconverter {

class AbstractLogExporter : public ILogExporter {
public:
    AbstractLogExporter(const pz::StringW& logPath, EConverterType type) : m_logPath(logPath), m_converterType(type) {}

    // The product's web address that the GPX and KML heads link to: the build's setting
    // QOR_EXPORT_INFORMATION_ADDRESS until set here; read when an exporter is constructed.
    static void SetInformationAddress(const char* address);
    static pz::StringA GetInformationAddress();

protected:
    // Text appended to buffer: as it is, or printf-formatted (any length).
    static void Put(pz::BinMem& buffer, const char* text);
    static void PutF(pz::BinMem& buffer, const char* format, ...) __attribute__((format(printf, 2, 3)));
    // The common run of Export: every record of the recording in stored order to onRecord, then
    // tail, then the buffer written at once. -2 when the recording cannot be opened, 2 when the
    // output stays empty, else 0.
    template <class F, class G> int ExportRecords(pz::Stream& output, pz::BinMem& buffer, F onRecord, G tail)
    {
        datastorage::BinaryLogReader reader;
        if (!reader.Init(m_logPath, true))
            return -2;
        while (pz::shared_ptr<datatypes::IData> record = reader.GetNextData())
            onRecord(*record);
        tail();
        output.Write(buffer.GetBuffer(), static_cast<unsigned long>(buffer.GetSize()));
        return output.GetSize() == 0 ? 2 : 0;
    }
    // Hands the record to add when it is a position (kind 1).
    template <class E> static void TakePosition(E& exporter, const datatypes::IData& record)
    {
        if (record.GetType() != datatypes::DT_Position)
            return;
        if (pz::shared_ptr<datatypes::IPosition> position = record.CastPtr<datatypes::IPosition>())
            exporter.AddPosition(position);
    }

    pz::StringW m_logPath;
    EConverterType m_converterType;
};

class GpxExporter : public AbstractLogExporter {
public:
    // The head is written at once, with the time of construction.
    GpxExporter(const pz::StringW& logPath, EConverterType type);
    int Export(pz::Stream& output) override;
    void AddPosition(pz::shared_ptr<datatypes::IPosition> position);
    void CloseGpx();

private:
    void InitGpx();

    pz::BinMem m_buffer;
    int32 m_pointCount = 0;
};

// The instant of milliseconds since 1970; beyond the range of the microsecond clock (a damaged
// record's time) the nearest end of it.
pz::Time LongTimestampToTime(long timestampMs);
// The UTC calendar time of the milliseconds, "YYYY-MM-DDTHH:MM:SSZ", milliseconds dropped.
pz::StringW ConvertTimeToISO8601(long timestampMs);
// Milliseconds since 1970 of an ISO 8601 text read as UTC (utc) or local time, whole seconds (a
// fraction is dropped); 0 for an empty text or one that does not parse.
long ISO8601StrToLongTimestamp(const pz::StringW& text, bool utc);

} // namespace logconverter
} // namespace esm
