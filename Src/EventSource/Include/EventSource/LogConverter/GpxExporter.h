#pragma once
// Exporters that read one recording and build their whole output in memory: the common base and
// the GPX exporter (tracks of positions, a new segment every 50 points after the first 51).
#include <EventSource/DataTypes/Position.h>
#include <EventSource/LogConverter/ILogExporter.h>
#include <Platform/IO/MemStream.h>

namespace esm {
namespace logconverter {

class AbstractLogExporter : public ILogExporter {
public:
    AbstractLogExporter(const pz::StringW& logPath, EConverterType type) : m_logPath(logPath), m_converterType(type) {}

protected:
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

// The UTC calendar time of the milliseconds, "YYYY-MM-DDTHH:MM:SSZ", milliseconds dropped.
pz::StringW ConvertTimeToISO8601(long timestampMs);

} // namespace logconverter
} // namespace esm
