#include <EventSource/DataStorage/LogUtils.h>

#include <EventSource/DataStorage/BinaryLogReader.h>
#include <EventSource/DataStorage/BinaryLogWriter.h>
#include <Platform/IO/FileUtils.h>
#include <Platform/IO/FolderData.h>

#include <algorithm>

namespace esm {
namespace datastorage {

namespace log_utils {
bool Exists(const wchar* path) { return pz::Files::GetFileLength(path) != -1; }

// Sets one mark in the stored metadata part; the length of the part does not change, since both
// marks are always stored.
bool Mark(const pz::StringW& path, bool TMetadata::*mark)
{
    pz::shared_ptr<TMetadata> metadata = LogUtils::GetLogMetadata(path);
    if (!metadata)
        return false;
    (*metadata).*mark = true;
    BinaryLogWriter writer;
    return writer.UpdateMetadata(*metadata, path);
}
} // namespace log_utils

bool LogUtils::GetFiles(const pz::StringW& folder, const wchar* pattern, pz::vector<pz::StringW>& out)
{
    if (!log_utils::Exists(folder.GetPtr()))
        return false;
    pz::StringW listed(folder);
    pz::Files::AppendSeparator(listed);
    pz::shared_ptr<pz::FolderData> listing = pz::FolderData::New(listed.GetPtr());
    if (!listing || !listing->OpenFolderData(pattern, false))
        return true;
    for (listing->MoveFirstFile(); const wchar* file = listing->GetFile(); listing->MoveNextFile())
        out.push_back(pz::StringW(file));
    return true;
}

bool LogUtils::GetLogs(const pz::StringW& folder, pz::vector<pz::StringW>& out)
{
    if (!log_utils::Exists(folder.GetPtr()))
        return false;
    pz::vector<pz::StringW> found;
    for (const wchar* pattern : {u"*.xq", u"*.mp4", u"*.MP4"})
        GetFiles(folder, pattern, found);
    for (const pz::StringW& path : found) {
        const auto same = [&path](const pz::StringW& listed) {
            return pz::Files::ComparePaths(listed.GetPtr(), path.GetPtr()) == 0;
        };
        if (std::none_of(out.begin(), out.end(), same))
            out.push_back(path);
    }
    std::sort(out.begin(), out.end(), [](const pz::StringW& a, const pz::StringW& b) {
        return pz::Files::ComparePaths(a.GetPtr(), b.GetPtr()) > 0;
    });
    return true;
}

pz::shared_ptr<TMetadata> LogUtils::GetLogMetadata(const pz::StringW& path)
{
    if (!log_utils::Exists(path.GetPtr()))
        return {};
    BinaryLogReader reader;
    if (!reader.Init(path, true))
        return {};
    return pz::make_shared<TMetadata>(*reader.GetMetadata());
}

bool LogUtils::MarkUploaded(const pz::StringW& path) { return log_utils::Mark(path, &TMetadata::m_uploaded); }
bool LogUtils::MarkProtected(const pz::StringW& path) { return log_utils::Mark(path, &TMetadata::m_protected); }

} // namespace datastorage
} // namespace esm
