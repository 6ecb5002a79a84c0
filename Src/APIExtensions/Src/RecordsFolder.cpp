#include <APIExtensions/RecordsFolder.h>

#include <Engine/ApiImpl/SDKImpl.h>
#include <Engine/ApiImpl/SenseDataSourceImpl/SenseDataKinds.h>
#include <EventSource/DataStorage/LogUtils.h>
#include <EventSource/LogConverter/ILogExporter.h>
#include <Platform/IO/BinFile.h>
#include <Platform/IO/FileUtils.h>

namespace qorImpl {

// Named, not anonymous: the unit shares a unity batch with the other units of its library.
namespace records_folder {

using esm::datastorage::LogUtils;
using esm::logconverter::EConverterType;

pz::StringW PathOf(const qor::IString& path) { return pz::StringW(path.GetData(), uint32(path.GetLength())); }

struct TFileType {
    const wchar* extension;
    EConverterType converter;
};

TFileType FileTypeOf(qor::EFileType type)
{
    static const TFileType kTypes[] = {{u"nmea", esm::logconverter::CT_Nmea},
                                       {u"gpx", esm::logconverter::CT_Gpx},
                                       {u"kml", esm::logconverter::CT_Kml},
                                       {u"json", esm::logconverter::CT_GeoJson},
                                       {u"csv", esm::logconverter::CT_Csv}};
    const unsigned index = unsigned(type);
    return index < sizeof(kTypes) / sizeof(kTypes[0]) ? kTypes[index] : TFileType{u"", esm::logconverter::CT_None};
}

// The output never leaves the records folder: a name may hold no separator and may not name the
// parent folder.
bool NameStaysInFolder(const pz::StringW& name)
{
    for (const wchar* c = name.GetPtr(); c && *c; ++c)
        if (*c == u'/' || *c == u'\\')
            return false;
    return !pz::Files::EqualPaths(name.GetPtr(), u"..");
}

void SetLonLat(qor::ICoordinates& position, const esm::datastorage::TCoord* lonLat)
{
    if (!lonLat)
        return;
    position.SetLongitude(lonLat->first);
    position.SetLatitude(lonLat->second);
}

} // namespace records_folder

using namespace records_folder;

int RecordsFolderImpl::Produce(qor::IRecordsFolder*& out, const qor::String& folder)
{
    out = nullptr;
    const pz::StringW path = folder.getConst() ? PathOf(*folder) : pz::StringW();
    if (pz::Files::GetFileLength(path.GetPtr()) == -1 && !pz::Files::CreateFolder(path.GetPtr()))
        return -14;
    out = new RecordsFolderImpl(path);
    return 0;
}

int RecordsFolderImpl::ProduceMeta(qor::ILogMetadata*& out, const qor::String& path)
{
    out = nullptr;
    const pz::StringW file = path.getConst() ? PathOf(*path) : pz::StringW();
    if (pz::Files::GetFileLength(file.GetPtr()) == -1)
        return -11;
    pz::shared_ptr<esm::datastorage::TMetadata> metadata = LogUtils::GetLogMetadata(file);
    if (!metadata)
        return -15;
    out = new LogMetaImpl(std::move(metadata));
    return 0;
}

void RecordsFolderImpl::AppendLogs(qor::IList<qor::IString>& list, bool protectedOnly) const
{
    pz::vector<pz::StringW> paths;
    if (!LogUtils::GetLogs(m_folder, paths))
        return;
    for (const pz::StringW& path : paths) {
        pz::shared_ptr<esm::datastorage::TMetadata> metadata = LogUtils::GetLogMetadata(path);
        if (!metadata || (protectedOnly && !metadata->IsProtected()))
            continue;
        const qor::String text(path.GetPtr());
        if (text.getConst())
            list.AppendItem(*text);
    }
}

void RecordsFolderImpl::GetProtectedLogsList(qor::IList<qor::IString>& list) { AppendLogs(list, true); }
void RecordsFolderImpl::GetLogsList(qor::IList<qor::IString>& list) { AppendLogs(list, false); }

int RecordsFolderImpl::MarkLogProtected(const qor::IString& path)
{
    return LogUtils::MarkProtected(PathOf(path)) ? 0 : -1;
}
int RecordsFolderImpl::MarkLogUploaded(const qor::IString& path)
{
    return LogUtils::MarkUploaded(PathOf(path)) ? 0 : -1;
}
int RecordsFolderImpl::DeleteLog(const qor::IString& path)
{
    return pz::Files::DeleteFile(PathOf(path).GetPtr()) ? 0 : -1;
}

void RecordsFolderImpl::Release()
{
    if (SDK::IsValid())
        delete this;
}

int RecordsFolderImpl::ExportLog(const qor::IString&, const qor::IString&, std::function<void(qor::String, int)>)
{
    // The recording engine's converter takes no action and would never complete: refuse rather
    // than leave the caller waiting for a completion.
    return -4;
}

uint64_t RecordsFolderImpl::GetLogDurationInSeconds(const qor::IString& path) const
{
    pz::shared_ptr<esm::datastorage::TMetadata> metadata = LogUtils::GetLogMetadata(PathOf(path));
    const int32 duration = metadata ? metadata->GetDurationInMillis() : 0;
    return duration > 0 ? uint64_t(duration / 1000) : 0;
}

int RecordsFolderImpl::ExportLog(const qor::IString& path, qor::EFileType type, const qor::IString& name)
{
    const pz::StringW recording = PathOf(path);
    const pz::StringW base = name.GetLength() > 0 ? PathOf(name) : pz::Files::ExtractFileName(recording.GetPtr());
    if (!NameStaysInFolder(base))
        return -15;
    const TFileType fileType = FileTypeOf(type);
    // A type outside the table leaves the name ending in the dot.
    pz::StringW fileName(base);
    fileName += u".";
    fileName += fileType.extension;
    pz::StringW output(m_folder);
    pz::Files::MakePath(output, fileName.GetPtr());

    pz::BinFile file;
    if (!file.Open(output.GetPtr(), pz::BinFile::eWrite))
        return -1;
    pz::shared_ptr<esm::logconverter::ILogExporter> exporter =
        esm::logconverter::ILogExporter::CreateExporter(recording, fileType.converter);
    const int result = exporter ? exporter->Export(file) : -1;
    file.Close();
    if (result == 0)
        return 0;
    pz::Files::DeleteFile(output.GetPtr());
    return -1;
}

LogMetaImpl::LogMetaImpl(pz::shared_ptr<esm::datastorage::ILogMetadata> metadata) : m_metadata(std::move(metadata))
{
    if (const esm::datastorage::TSoundMarks* marks = m_metadata->GetSoundMarks())
        for (const esm::datastorage::TSoundMark& mark : *marks)
            m_soundMarks.AppendItem(qor::SoundMark{mark.m_offset, qor::Coordinates(mark.m_latitude, mark.m_longitude, 0.0)});
}

int64_t LogMetaImpl::GetStartTimestampInMillis() const { return m_metadata->GetStartTimestampInMillis(); }
int64_t LogMetaImpl::GetEndTimestampInMillis() const { return m_metadata->GetEndTimestampInMillis(); }
int32_t LogMetaImpl::GetDurationInMillis() const { return m_metadata->GetDurationInMillis(); }
void LogMetaImpl::GetStartPosition(qor::ICoordinates& position) const
{
    SetLonLat(position, m_metadata->GetStartPosition());
}
void LogMetaImpl::GetEndPosition(qor::ICoordinates& position) const { SetLonLat(position, m_metadata->GetEndPosition()); }

int LogMetaImpl::GetRoute(qor::IList<qor::ICoordinates>& route) const
{
    if (const esm::datastorage::TRoute* points = m_metadata->GetRoute())
        for (const esm::datastorage::TCoord& point : *points) {
            qor::ICoordinates* item = route.AppendItem();
            if (!item)
                return -14;
            SetLonLat(*item, &point);
        }
    return 0;
}

bool LogMetaImpl::IsDataTypeAvailable(qor::sense::EDataType type) const
{
    // Public kinds 0 to 11 only; MountInformation among the others is asked as no kind.
    const bool inRange = int(type) >= 0 && int(type) <= 11;
    return m_metadata->IsTypeAvailable(inRange ? qor2esm::EsmKindOf(type) : esm::datatypes::DT_Unknown);
}

qor::List<qor::sense::EDataType> LogMetaImpl::GetAvailableDataTypes() const
{
    // Engine kinds 1 to 13 only: mount information (14) never shows.
    auto* kinds = new CListImpl<qor::sense::EDataType, qor::sense::EDataType>();
    qor::sense::EDataType kind;
    for (esm::datatypes::EDataType engine : m_metadata->GetAvailableDataTypes())
        if (int(engine) >= 1 && int(engine) <= 13 && qor2esm::QorKindOf(engine, kind))
            kinds->ToStd().push_back(kind);
    return qor::List<qor::sense::EDataType>(kinds, qor::AdoptTag{});
}

bool LogMetaImpl::IsUploaded() const { return m_metadata->IsUploaded(); }
bool LogMetaImpl::IsProtected() const { return m_metadata->IsProtected(); }
uint64_t LogMetaImpl::GetLogSize() const { return m_metadata->GetLogSize(); }

} // namespace qorImpl
