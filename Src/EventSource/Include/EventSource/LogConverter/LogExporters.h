#pragma once
// The NMEA, KML, GeoJSON and record-line (CSV) exporters of recordings; GPX is beside its base.
#include <EventSource/LogConverter/GpxExporter.h>

namespace esm {
namespace logconverter {

// Two sentences per position, GGA then RMC; no head or tail.
class NmeaExporter : public AbstractLogExporter {
public:
    NmeaExporter(const pz::StringW& logPath, EConverterType type) : AbstractLogExporter(logPath, type) {}
    int Export(pz::Stream& output) override;
    void AddPosition(pz::shared_ptr<datatypes::IPosition> position);

private:
    pz::BinMem m_buffer;
};

// One line string per 15001 positions.
class KmlExporter : public AbstractLogExporter {
public:
    KmlExporter(const pz::StringW& logPath, EConverterType type);
    int Export(pz::Stream& output) override;
    void AddPosition(pz::shared_ptr<datatypes::IPosition> position);
    void CloseKml();

private:
    void InitKml();

    pz::BinMem m_buffer;
    int32 m_pointCount = 0;
};

// A feature collection of points numbered from 1.
class GeoJsonExporter : public AbstractLogExporter {
public:
    GeoJsonExporter(const pz::StringW& logPath, EConverterType type);
    int Export(pz::Stream& output) override;
    void AddPosition(pz::shared_ptr<datatypes::IPosition> position);
    void CloseGeoJson();

private:
    void InitGeoJson();

    pz::BinMem m_buffer;
    int32 m_pointCount = 1;
};

// One line per position, acceleration, rotation rate or camera frame.
class CSVExporter : public AbstractLogExporter {
public:
    CSVExporter(const pz::StringW& logPath, EConverterType type) : AbstractLogExporter(logPath, type) {}
    int Export(pz::Stream& output) override;

private:
    pz::BinMem m_buffer;
};

} // namespace logconverter
} // namespace esm
