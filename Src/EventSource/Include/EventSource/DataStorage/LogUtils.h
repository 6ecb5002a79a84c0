#pragma once
// Operations on a folder of recordings and on single recording files: listing, reading the
// metadata and setting the uploaded and protected marks in place. No state of its own.
#include <EventSource/DataStorage/Metadata.h>
#include <Platform/STL/shared_ptr.h>
#include <Platform/STL/stl_vector.h>
#include <Platform/Strings/DString.h>

namespace esm {
namespace datastorage {

class LogUtils {
public:
    // False when the folder does not exist; otherwise appends the absolute paths of its files
    // (no sub-folders) whose names match the wildcard pattern.
    static bool GetFiles(const pz::StringW& folder, const wchar* pattern, pz::vector<pz::StringW>& out);
    // The ".xq", ".mp4" and ".MP4" files of the folder appended, each once, then the whole vector
    // sorted newest first (descending by code unit; names begin with the start time). False, with
    // the vector unchanged, when the folder does not exist.
    static bool GetLogs(const pz::StringW& folder, pz::vector<pz::StringW>& out);
    // A copy of the recording's metadata, found through the trailer; empty when the file does not
    // exist or is no readable recording.
    static pz::shared_ptr<TMetadata> GetLogMetadata(const pz::StringW& path);
    // Set the mark in the stored metadata part, rewriting only its bytes; false without metadata
    // or when the rewrite is refused.
    static bool MarkUploaded(const pz::StringW& path);
    static bool MarkProtected(const pz::StringW& path);
};

} // namespace datastorage
} // namespace esm
