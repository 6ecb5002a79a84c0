#pragma once
// Operations on a folder of recordings and on single recording files: listings, recovery of the
// parts of interrupted recordings, metadata and marks, extraction and statistics, and joining a
// video with a recording without video and splitting them again. No state of its own.
#include <EventSource/DataStorage/Metadata.h>
#include <EventSource/DataTypes/DataType.h>
#include <EventSource/DataTypes/IData.h>
#include <Platform/STL/shared_ptr.h>
#include <Platform/STL/stl_map.h>
#include <Platform/STL/stl_vector.h>
#include <Platform/Strings/DString.h>

namespace esm {
namespace datastorage {

// Appends the recording's parts (all but its trailer) behind the video and a trailer holding the
// video's former length; with keep false the recording is deleted and that deletion answers.
bool AppendBinDataToVideo(const pz::StringW& videoPath, const pz::StringW& recordingPath, bool keep);

class LogUtils {
public:
    struct TDataFrequency {
        pz::StringA m_description;
        int32 m_meanMs = 0;
        int32 m_minMs = 2147483647;
        int32 m_maxMs = 0;
    };
    using TRecordsByKind = pz::map<datatypes::EDataType, pz::vector<pz::shared_ptr<datatypes::IData>>>;

    static bool GetFiles(const pz::StringW& folder, const pz::StringW& pattern, pz::vector<pz::StringW>& out);
    // Newest first: descending by UTF-16 code units of the full paths.
    static bool GetLogs(const pz::StringW& folder, pz::vector<pz::StringW>& out);
    static bool GetFilesPaths(const pz::StringW& folder, pz::vector<pz::StringW>& videos, pz::vector<pz::StringW>& metas,
                              pz::vector<pz::StringW>& sensors);
    static bool HaveLogsToRecover(const pz::StringW& folder);
    static bool RecoverLogs(const pz::StringW& folder, pz::vector<pz::StringW>& recovered);

    static pz::shared_ptr<TMetadata> GetLogMetadata(const pz::StringW& path);
    static bool IsValidLog(const pz::StringW& path);
    static bool IsUploaded(const pz::StringW& path);
    static bool IsProtected(const pz::StringW& path);
    static bool MarkUploaded(const pz::StringW& path);
    static bool MarkProtected(const pz::StringW& path);
    static bool SetVideoStartTimestamp(const pz::StringW& path, int64 timestampMs);

    static TRecordsByKind ExtractAllDataForTypes(const pz::StringW& path, pz::vector<datatypes::EDataType> kinds);
    static pz::vector<TDataFrequency> ExtractDataFrequencyForTypes(const pz::StringW& path);
    static void ExportPositionsToLonLatTxt(const pz::StringW& path, bool viaTrailer);

    static bool MergeVideoWithBinary(pz::StringW& videoPath, const pz::StringW& recordingPath, const pz::StringW& folder,
                                     const pz::StringW& baseName, int64 startTimestampMs);
    static bool ExtractBinaryFromVideo(const pz::StringW& videoPath, const pz::StringW& folder, const pz::StringW& baseName);
};

} // namespace datastorage
} // namespace esm
