#pragma once
// The recordings of one folder: lists, the protected list, marks, deletion, duration and export.
#include <API/ApiObject.h>
#include <API/List.h>
#include <API/String.h>

#include <cstdint>
#include <functional>

namespace qor {

// The file type of an export: 0 NMEA, 1 GPX, 2 KML, 3 GeoJSON, 4 record lines (CSV).
enum class EFileType : int {
    Nmea = 0,
    Gpx = 1,
    Kml = 2,
    GeoJson = 3,
    Csv = 4,
};

// Every path is the full path of a recording.
class IRecordsFolder {
public:
    virtual ~IRecordsFolder() = default;
    // Appended after what the list holds, in the folder's order (newest first); only recordings
    // with readable metadata; the list stays as it was when the folder cannot be listed.
    virtual void GetProtectedLogsList(IList<IString>& list) = 0;
    virtual void GetLogsList(IList<IString>& list) = 0;
    // 0, or -1 when refused.
    virtual int MarkLogProtected(const IString& path) = 0;
    virtual int MarkLogUploaded(const IString& path) = 0;
    // 0 when the file was deleted, -1 otherwise.
    virtual int DeleteLog(const IString& path) = 0;
    virtual void Release() = 0;
    // Conversion through the recording engine's converter.
    virtual int ExportLog(const IString& path, const IString& target,
                          std::function<void(String, int)> onComplete) = 0;
    // Whole seconds of the recording's duration; 0 for a path that is no readable recording.
    virtual uint64_t GetLogDurationInSeconds(const IString& path) const = 0;
    // Writes name.<type's extension> into the records folder (name empty: the recording's name).
    virtual int ExportLog(const IString& path, EFileType type, const IString& name) = 0;
};

class RecorderBookmarks : public ApiObject<IRecordsFolder, false> {
public:
    using ApiObject<IRecordsFolder, false>::ApiObject;
    // The duration of the recording at logPath; 0 when the handle holds no folder.
    virtual uint64_t getLogDurationInSeconds(const String& logPath) const;
};

} // namespace qor
