// The data source factory.
#include <EventSource/DataSource/IDataSourceFactory.h>

#include <Platform/IO/FileUtils.h>

#include <cstring>

namespace esm {
namespace datasource {

namespace {

struct TFileType {
    const wchar* extension;
    datastorage::EStorageType type;
};

// Searched in this order; video containers hold the engine's own recording appended to them.
const TFileType kFileTypes[] = {
    {u"xq", datastorage::EStorageType::Binary},  {u"mp4", datastorage::EStorageType::Binary},
    {u"mov", datastorage::EStorageType::Binary}, {u"avi", datastorage::EStorageType::Binary},
    {u"nmea", datastorage::EStorageType::Nmea},  {u"gnss", datastorage::EStorageType::Gnss},
    {u"gpx", datastorage::EStorageType::Gpx},
};

// Compares whole strings and heeds case: "gp" against "gpx" stops at the end of the first, finds
// 'x' in the other and fails.
bool SameText(const wchar* a, const wchar* b)
{
    for (; *a && *a == *b; ++a, ++b) {
    }
    return *a == *b;
}

} // namespace

// Null and extensions missing from kFileTypes give the value 0, which CreatePlaybackDataSource
// passes on to CreateReader as it is.
datastorage::EStorageType IDataSourceFactory::StorageTypeOfExtension(const wchar* extension)
{
    if (extension)
        for (const TFileType& entry : kFileTypes)
            if (SameText(extension, entry.extension))
                return entry.type;
    return static_cast<datastorage::EStorageType>(0);
}

// Chooses the reader by the path's extension; the file's content is not looked at here. When
// CreateReader returns null, so does this.
pz::shared_ptr<IPlaybackDataSource> IDataSourceFactory::CreatePlaybackDataSource(const pz::StringA& path)
{
    const pz::StringW wide(path);
    const datastorage::EStorageType type = StorageTypeOfExtension(pz::Files::GetFileType(wide.GetPtr()));
    return CreatePlaybackDataSource(datastorage::ILogReader::CreateReader(type, wide, nullptr));
}

// A null reader stops here because methods of PlaybackDataSource such as GetPath use the reader
// without a check.
pz::shared_ptr<IPlaybackDataSource> IDataSourceFactory::CreatePlaybackDataSource(pz::shared_ptr<datastorage::ILogReader> reader)
{
    if (!reader)
        return pz::shared_ptr<IPlaybackDataSource>();
    return pz::make_shared<PlaybackDataSource>(std::move(reader));
}

// A null manager is accepted: the source then offers no sensor kinds, just the route kind that
// DataSource adds.
pz::shared_ptr<ILiveDataSource> IDataSourceFactory::CreateLiveSensorsDataSource(pz::shared_ptr<livesensors::ISensorsManager> manager)
{
    return pz::make_shared<LiveDataSource>(std::move(manager));
}

} // namespace datasource
} // namespace esm
