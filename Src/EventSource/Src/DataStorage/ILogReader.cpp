// The reader factory.
#include <EventSource/DataStorage/ILogReader.h>

#include <EventSource/DataStorage/GNSSReader.h>
#include <EventSource/DataStorage/GPXReader.h>
#include <EventSource/DataStorage/LogReader.h>
#include <EventSource/DataStorage/NmeaReader.h>

namespace esm {
namespace datastorage {

namespace {

// The reader of each kind, built with what its constructor takes: the binary recording reader
// (LogReader, given context), the NMEA and GNSS readers and the GPX reader. Simulation's route reader is built over its route object and never through here.
pz::shared_ptr<ILogReader> MakeReader(EStorageType type, void* context)
{
    switch (type) {
    case EStorageType::Binary:
        return pz::make_shared<LogReader>(context);
    case EStorageType::Nmea:
        return pz::make_shared<NmeaReader>();
    case EStorageType::Gnss:
        return pz::make_shared<GNSSReader>();
    case EStorageType::Gpx:
        return pz::make_shared<GPXReader>();
    case EStorageType::Simulation:
    default:
        return pz::shared_ptr<ILogReader>();
    }
}

} // namespace

pz::shared_ptr<ILogReader> ILogReader::CreateReader(EStorageType type, const pz::StringW& path, void* context)
{
    return Initialised(MakeReader(type, context), path);
}

pz::shared_ptr<ILogReader> ILogReader::Initialised(pz::shared_ptr<ILogReader> reader, const pz::StringW& path)
{
    if (!reader || !reader->Init(path))
        return pz::shared_ptr<ILogReader>();
    return reader;
}

} // namespace datastorage
} // namespace esm
