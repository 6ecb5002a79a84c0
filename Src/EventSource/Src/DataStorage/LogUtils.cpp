#include <EventSource/DataStorage/LogUtils.h>

#include <EventSource/DataStorage/BinaryLogReader.h>
#include <EventSource/DataStorage/BinaryLogWriter.h>
#include <EventSource/DataStorage/ILogReader.h>
#include <EventSource/DataStorage/StorageType.h>
#include <EventSource/DataTypes/DataTypesFactory.h>
#include <EventSource/DataTypes/Position.h>
#include <Platform/IO/BinFile.h>
#include <Platform/IO/FileUtils.h>
#include <Platform/IO/FolderData.h>
#include <Platform/IO/MemStream.h>
#include <Platform/Strings/StrOps.h>
#include <Platform/Utils/VariantType.h>

#include <algorithm>
#include <cstdint>
#include <set>
#include <string>
#include <string_view>

namespace esm {
namespace datastorage {

namespace {

std::u16string_view View(const pz::StringW& text)
{
    return std::u16string_view(text.GetString(), text.GetLength());
}

// The path ends with the lower-case ASCII tail, ASCII case ignored.
bool EndsWithNoCase(const pz::StringW& path, std::u16string_view tail)
{
    const std::u16string_view view = View(path);
    if (view.size() < tail.size())
        return false;
    for (std::size_t i = 0, at = view.size() - tail.size(); i < tail.size(); ++i) {
        const char16_t c = view[at + i];
        if ((c >= u'A' && c <= u'Z' ? c + 32 : c) != tail[i])
            return false;
    }
    return true;
}

bool Exists(const pz::StringW& path)
{
    return !path.IsEmpty() && pz::Files::GetFileLength(path.GetString()) != -1;
}

pz::StringW Formatted(const char* format, const pz::StringW& base, const char* extension = nullptr)
{
    const pz::StringA narrow(base);
    return pz::StringW(extension ? pz::StringA::FormatString(format, narrow.GetString(), extension)
                                 : pz::StringA::FormatString(format, narrow.GetString()));
}

// The path without the text after its last '.' (and without that '.').
pz::StringW WithoutExtension(const pz::StringW& path, const char16_t* extension)
{
    const std::u16string_view view = View(path);
    const std::u16string_view tail(extension);
    if (view.size() >= tail.size() && view.substr(view.size() - tail.size()) == tail)
        return pz::StringW(std::u16string(view.substr(0, view.size() - tail.size())).c_str());
    return path;
}

// A live writer holds the lock on its sensors part: its parts are left alone. The lock taken here
// is held by the caller for as long as it works on the parts.
bool TakeSensorsLock(const pz::StringW& sensors, pz::BinFile& lock)
{
    if (!lock.Open(sensors.GetString(), pz::BinFile::eRead))
        return true; // nothing open to lock: no writer keeps it either
    return lock.LockFile();
}

// By UTF-16 code units, without measuring the strings at every comparison.
bool UnitsLess(const pz::StringW& a, const pz::StringW& b) { return pz::wcscmp(a.GetString(), b.GetString()) < 0; }

void SortAscending(pz::vector<pz::StringW>& paths)
{
    std::sort(paths.begin(), paths.end(), UnitsLess);
}

bool MarkAndUpdate(const pz::StringW& path, bool protectedMark)
{
    pz::shared_ptr<TMetadata> metadata = LogUtils::GetLogMetadata(path);
    if (!metadata)
        return false;
    if (protectedMark)
        metadata->m_protected = true;
    else
        metadata->m_uploaded = true;
    BinaryLogWriter writer;
    return writer.UpdateMetadata(*metadata, path);
}

} // namespace

bool LogUtils::GetFiles(const pz::StringW& folder, const pz::StringW& pattern, pz::vector<pz::StringW>& out)
{
    if (!Exists(folder))
        return false;
    pz::FolderData listing(folder.GetString());
    listing.GetFileData(pattern.GetString());
    for (const pz::FolderData::PFileInfo& file : listing.files)
        out.push_back(file.path);
    return true;
}

bool LogUtils::GetLogs(const pz::StringW& folder, pz::vector<pz::StringW>& out)
{
    if (!Exists(folder))
        return false;
    // One listing stands for the three of "*.xq", "*.mp4" and "*.MP4", each file once: the
    // listing's wildcard ignores case, and no unit outside ASCII folds to these types' letters.
    pz::FolderData listing(folder.GetString());
    listing.GetFileData(u"*");
    out.reserve(out.size() + listing.files.size());
    for (pz::FolderData::PFileInfo& file : listing.files) {
        if (EndsWithNoCase(file.path, u".xq") || EndsWithNoCase(file.path, u".mp4"))
            out.push_back(std::move(file.path));
    }
    std::sort(out.begin(), out.end(), [](const pz::StringW& a, const pz::StringW& b) { return UnitsLess(b, a); });
    return true;
}

bool LogUtils::GetFilesPaths(const pz::StringW& folder, pz::vector<pz::StringW>& videos, pz::vector<pz::StringW>& metas,
                             pz::vector<pz::StringW>& sensors)
{
    if (!GetFiles(folder, pz::StringW(u"*.mp4"), videos) || !GetFiles(folder, pz::StringW(u"*.meta"), metas) ||
        !GetFiles(folder, pz::StringW(u"*.sensors"), sensors))
        return false;
    SortAscending(videos);
    SortAscending(metas);
    SortAscending(sensors);
    return true;
}

bool LogUtils::HaveLogsToRecover(const pz::StringW& folder)
{
    pz::vector<pz::StringW> metas;
    if (!GetFiles(folder, pz::StringW(u"*.meta"), metas))
        return false;
    for (const pz::StringW& meta : metas) {
        if (BinaryLogReaderUtils::IsValidMetadataFile(meta))
            return true;
    }
    return false;
}

bool LogUtils::RecoverLogs(const pz::StringW& folder, pz::vector<pz::StringW>& recovered)
{
    pz::vector<pz::StringW> videos;
    pz::vector<pz::StringW> metas;
    pz::vector<pz::StringW> sensors;
    if (!GetFilesPaths(folder, videos, metas, sensors))
        return false;
    pz::vector<pz::StringW> leftovers;
    GetFiles(folder, pz::StringW(u"*.meta.new"), leftovers);

    // Only parts that cannot become a recording are deleted; parts whose joining failed (a full
    // disk) stay for the next recovery, and the parts of a live writer are not touched at all.
    std::set<std::u16string> paired;
    std::set<std::u16string> doomed;
    for (const pz::StringW& meta : metas) {
        const pz::StringW base = WithoutExtension(meta, u".meta");
        const pz::StringW sensorsPath = Formatted("%s.sensors", base);
        paired.insert(std::u16string(View(sensorsPath)));
        pz::BinFile lock;
        if (Exists(sensorsPath) && !TakeSensorsLock(sensorsPath, lock))
            continue;
        if (!BinaryLogReaderUtils::IsValidMetadataFile(meta) || !Exists(sensorsPath)) {
            // Parts under a metadata part that cannot be read are no recording either.
            doomed.insert(std::u16string(View(meta)));
            doomed.insert(std::u16string(View(sensorsPath)));
            continue;
        }
        pz::StringW target = Formatted("%s.%s", base, "mp4");
        if (!Exists(target)) {
            const pz::StringW plain = Formatted("%s.%s", base, "xq");
            target = plain;
        }
        if (BinaryLogWriter::CombineFiles(target, meta, sensorsPath))
            recovered.push_back(target);
    }
    for (const pz::StringW& meta : metas) {
        if (doomed.count(std::u16string(View(meta))) && Exists(meta))
            pz::Files::DeleteFile(meta.GetString());
    }
    for (const pz::StringW& sensorsPath : sensors) {
        if (!Exists(sensorsPath))
            continue;
        const std::u16string key(View(sensorsPath));
        if (doomed.count(key)) {
            pz::Files::DeleteFile(sensorsPath.GetString());
            continue;
        }
        pz::BinFile lock;
        if (!paired.count(key) && TakeSensorsLock(sensorsPath, lock))
            pz::Files::DeleteFile(sensorsPath.GetString());
    }
    // What a replace of the metadata part left when it was cut short, unless its writer still runs.
    for (const pz::StringW& leftover : leftovers) {
        const pz::StringW sensorsPath = Formatted("%s.sensors", WithoutExtension(leftover, u".meta.new"));
        pz::BinFile lock;
        if (!Exists(sensorsPath) || TakeSensorsLock(sensorsPath, lock))
            pz::Files::DeleteFile(leftover.GetString());
    }
    return true;
}

pz::shared_ptr<TMetadata> LogUtils::GetLogMetadata(const pz::StringW& path)
{
    // The reader's Init refuses a path that does not exist: the file does not open.
    BinaryLogReader reader;
    if (!reader.Init(path, true))
        return pz::shared_ptr<TMetadata>();
    return pz::make_shared<TMetadata>(reader.TakeMetadata());
}

bool LogUtils::IsValidLog(const pz::StringW& path)
{
    return static_cast<bool>(GetLogMetadata(path));
}

bool LogUtils::IsUploaded(const pz::StringW& path)
{
    const pz::shared_ptr<TMetadata> metadata = GetLogMetadata(path);
    return metadata && metadata->IsUploaded();
}

bool LogUtils::IsProtected(const pz::StringW& path)
{
    const pz::shared_ptr<TMetadata> metadata = GetLogMetadata(path);
    return metadata && metadata->IsProtected();
}

bool LogUtils::MarkUploaded(const pz::StringW& path)
{
    return MarkAndUpdate(path, false);
}

bool LogUtils::MarkProtected(const pz::StringW& path)
{
    return MarkAndUpdate(path, true);
}

bool LogUtils::SetVideoStartTimestamp(const pz::StringW& path, int64 timestampMs)
{
    return BinaryLogWriter::UpdateValueForKey("FIRST_RECORDED_TIMESTAMP_MILLIS", pz::Variant(timestampMs), path);
}

LogUtils::TRecordsByKind LogUtils::ExtractAllDataForTypes(const pz::StringW& path, pz::vector<datatypes::EDataType> kinds)
{
    TRecordsByKind out;
    if (!Exists(path))
        return out;
    BinaryLogReader reader;
    if (!reader.Init(path, true))
        return out;
    while (pz::shared_ptr<datatypes::IData> record = reader.GetNextData()) {
        const datatypes::EDataType kind = record->GetType();
        if (!kinds.empty() && std::find(kinds.begin(), kinds.end(), kind) == kinds.end())
            continue;
        out[kind].push_back(record);
    }
    return out;
}

pz::vector<LogUtils::TDataFrequency> LogUtils::ExtractDataFrequencyForTypes(const pz::StringW& path)
{
    pz::vector<TDataFrequency> out;
    const TRecordsByKind records = ExtractAllDataForTypes(path, pz::vector<datatypes::EDataType>());
    for (const auto& entry : records) {
        TDataFrequency frequency;
        frequency.m_description = datatypes::DataTypesFactory::GetDescription(entry.first);
        const auto& list = entry.second;
        double sum = 0;
        for (size_t i = 1; i < list.size(); ++i) {
            // On the low 32 bits: exact for any interval below about 24.8 days.
            const uint32 later = static_cast<uint32>(list[i]->GetAcquisitionTimestamp());
            const uint32 earlier = static_cast<uint32>(list[i - 1]->GetAcquisitionTimestamp());
            const int32 interval = static_cast<int32>(later - earlier);
            frequency.m_minMs = std::min(frequency.m_minMs, interval);
            frequency.m_maxMs = std::max(frequency.m_maxMs, interval);
            sum += interval;
        }
        // A kind with a single record has no interval: its mean stays 0.
        if (list.size() > 1)
            frequency.m_meanMs = static_cast<int32>(sum / static_cast<double>(list.size() - 1));
        out.push_back(frequency);
    }
    return out;
}

void LogUtils::ExportPositionsToLonLatTxt(const pz::StringW& path, bool viaTrailer)
{
    const pz::StringW base = pz::Files::RemoveType(path.GetString());
    const pz::StringW outPath = Formatted("%s_lonlat.txt", base);
    pz::BinFile out;
    if (!out.Open(outPath.GetString(), pz::BinFile::eWrite))
        return;
    BinaryLogReader reader;
    if (!reader.Init(path, viaTrailer)) {
        out.Close();
        return;
    }
    pz::StringA line;
    while (pz::shared_ptr<datatypes::IData> record = reader.GetNextData()) {
        const pz::shared_ptr<datatypes::IPosition> position = record->CastPtr<datatypes::IPosition>();
        if (!position)
            continue;
        line.Format_("%lu,%lf,%lf\n", static_cast<unsigned long>(record->GetAcquisitionTimestamp()), position->GetLongitude(),
                     position->GetLatitude());
        out.Write(line.GetString(), line.GetLength());
    }
    out.Close();
}

bool AppendBinDataToVideo(const pz::StringW& videoPath, const pz::StringW& recordingPath, bool keep)
{
    if (!Exists(videoPath) || !Exists(recordingPath))
        return false;
    pz::BinFile video;
    if (!video.Open(videoPath.GetString(), pz::BinFile::eAppend))
        return false;
    pz::BinFile recording;
    if (!recording.Open(recordingPath.GetString(), pz::BinFile::eRead) || !video.SeekEnd())
        return false;
    const long videoLength = video.Tell();
    const long recordingLength = recording.GetSize();
    if (videoLength < 0 || recordingLength < 8)
        return false;
    const unsigned long parts = static_cast<unsigned long>(recordingLength - 8);
    if (parts > 0 && !video.CopyFrom(recording, 0, static_cast<unsigned long>(videoLength), parts))
        return false;
    if (!video.SeekEnd() || !video.Write(videoLength) || !video.Flush())
        return false;
    video.Close();
    recording.Close();
    if (!keep)
        return pz::Files::DeleteFile(recordingPath.GetString());
    return true;
}

bool LogUtils::MergeVideoWithBinary(pz::StringW& videoPath, const pz::StringW& recordingPath, const pz::StringW& folder,
                                    const pz::StringW& baseName, int64 startTimestampMs)
{
    if (!Exists(videoPath) || !Exists(recordingPath) || !Exists(folder))
        return false;
    const pz::shared_ptr<TMetadata> metadata = GetLogMetadata(recordingPath);
    if (!metadata)
        return false;
    if (startTimestampMs == 0)
        startTimestampMs = metadata->GetStartTimestampInMillis();

    const pz::StringA name(baseName);
    const std::u16string_view video = View(videoPath);
    const size_t dot = video.rfind(u'.');
    const pz::StringA extension(
        pz::StringW(std::u16string(dot == std::u16string_view::npos ? std::u16string_view() : video.substr(dot + 1)).c_str()));
    pz::StringW newVideo(folder);
    pz::Files::MakePath(newVideo, pz::StringW(pz::StringA::FormatString("%s.%s", name.GetString(), extension.GetString())).GetString());
    pz::StringW newRecording(folder);
    pz::Files::MakePath(newRecording, pz::StringW(pz::StringA::FormatString("%s.xq", name.GetString())).GetString());

    if (!pz::Files::CopyFile(videoPath.GetString(), newVideo.GetString(), true) ||
        !pz::Files::CopyFile(recordingPath.GetString(), newRecording.GetString(), true))
        return false;
    const pz::StringW former = videoPath;
    videoPath = newVideo;
    const bool merged = AppendBinDataToVideo(newVideo, newRecording, false) &&
                        BinaryLogWriter::UpdateValueForKey("FIRST_RECORDED_TIMESTAMP_MILLIS", pz::Variant(startTimestampMs), newVideo) &&
                        ILogReader::CreateReader(EStorageType::Binary, newVideo, nullptr);
    if (merged)
        return true;
    pz::Files::DeleteFile(newVideo.GetString());
    pz::Files::DeleteFile(newRecording.GetString());
    // The new path names a deleted file: the caller keeps its own video.
    videoPath = former;
    return false;
}

bool LogUtils::ExtractBinaryFromVideo(const pz::StringW& videoPath, const pz::StringW& folder, const pz::StringW& baseName)
{
    pz::BinFile video;
    if (!BinaryLogReaderUtils::OpenFile(videoPath, video) || !Exists(folder) || !video.Seek(-8, pz::BinFile::eSeekEnd))
        return false;
    uint64 offset = 0;
    pz::BinMem metadata(-1);
    pz::BinMem sensors(-1);
    if (!BinaryLogReaderUtils::SeekToMedataOffset(video, offset) || !BinaryLogReaderUtils::ReadMetadataStream(video, metadata) ||
        !BinaryLogReaderUtils::ReadSensorsStream(video, sensors))
        return false;
    pz::StringW outPath(folder);
    pz::Files::MakePath(outPath, pz::StringW(pz::StringA::FormatString("%s.xq", pz::StringA(baseName).GetString())).GetString());
    pz::BinFile out;
    if (!out.Open(outPath.GetString(), pz::BinFile::eWrite))
        return false;
    const long length = metadata.GetSize();
    const long zero = 0;
    out.Write(length);
    out.Write(metadata.GetBuffer(), static_cast<unsigned long>(length));
    out.Write(sensors.GetBuffer(), static_cast<unsigned long>(sensors.GetSize()));
    out.Write(zero);
    out.Close();
    return true;
}

} // namespace datastorage
} // namespace esm
