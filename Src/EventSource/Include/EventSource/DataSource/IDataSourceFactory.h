#pragma once
// Makes the engine's data sources: playback of a recording chosen by the file's extension,
// playback over a reader the caller built (a route simulation), and the live source over the
// device's sensor manager. Every result owns a new source; empty on failure. Nothing is logged:
// the caller reports the failure.
#include <EventSource/DataSource/LiveDataSource.h>
#include <EventSource/DataSource/PlaybackDataSource.h>
#include <EventSource/DataStorage/ILogReader.h>
#include <EventSource/LiveSensors/SensorsManager.h>
#include <Platform/STL/shared_ptr.h>
#include <Platform/Strings/DString.h>

namespace esm {
namespace datasource {

class IDataSourceFactory {
public:
    // path in UTF-8. The extension (the text after the last '.', also in a folder name) is looked
    // up exactly, case included; an unknown one, or a file its reader cannot open, gives empty.
    static pz::shared_ptr<IPlaybackDataSource> CreatePlaybackDataSource(const pz::StringA& path);
    // Any reader; empty for an empty one.
    static pz::shared_ptr<IPlaybackDataSource> CreatePlaybackDataSource(pz::shared_ptr<datastorage::ILogReader> reader);
    // Always a new source; an empty manager is passed on as it is.
    static pz::shared_ptr<ILiveDataSource> CreateLiveSensorsDataSource(pz::shared_ptr<livesensors::ISensorsManager> manager);

    // The storage type of a file extension; 0 for none of the playable ones.
    static datastorage::EStorageType StorageTypeOfExtension(const wchar* extension);
};

} // namespace datasource
} // namespace esm
