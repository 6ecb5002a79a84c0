#pragma once
// Exporters of one stored recording into a text file of another format.
#include <Platform/Alloc/MemMgr.h>
#include <Platform/IO/StreamBase.h>
#include <Platform/STL/shared_ptr.h>
#include <Platform/Strings/DString.h>

namespace esm {
namespace logconverter {

enum EConverterType : int32 {
    CT_None = 0,
    CT_Nmea = 1,
    CT_Gpx = 2,
    CT_Kml = 3,
    CT_GeoJson = 4,
    CT_Csv = 5,
};

class ILogExporter : public pzAlloc {
public:
    virtual ~ILogExporter() = default;
    // The whole conversion into output: 0 written, 2 nothing to write, -2 the recording could
    // not be opened.
    virtual int Export(pz::Stream& output) = 0;

    // A new exporter of the kind for the recording at logPath (nothing read yet); empty for a
    // kind without an exporter.
    static pz::shared_ptr<ILogExporter> CreateExporter(const pz::StringW& logPath, EConverterType type);
};

} // namespace logconverter
} // namespace esm
