#include <Engine/ApiImpl/FileSystemImpl.h>
#include <Platform/IO/FileUtils.h>
#include <Platform/IO/FolderData.h>

namespace qorImpl {

namespace file_system_detail {

int AssignPath(qor::IString& out, const pz::StringW& text)
{
    out.Assign(text.GetPtr(), static_cast<int>(text.GetLength()));
    return 0;
}

// Appends node's tree to record: each sub-folder, filled whole, before the node's files. False
// when a record cannot be made.
bool FillFolder(const pz::FolderData& node, qor::FileSystemFolder& record)
{
    if (!node.folders.empty()) {
        qor::IList<qor::FileSystemFolder>* folders = record.folders.get();
        if (!folders)
            return false;
        for (const pz::shared_ptr<pz::FolderData>& sub : node.folders) {
            // Nothing else is appended to this list until the child is filled, so the item stays put.
            qor::FileSystemFolder* child = folders->AppendItem();
            child->name = qor::String(sub->path.GetPtr(), static_cast<int>(sub->path.GetLength()));
            if (!FillFolder(*sub, *child))
                return false;
        }
    }
    if (!node.files.empty()) {
        qor::IList<qor::FileSystemFile>* files = record.files.get();
        if (!files)
            return false;
        for (const pz::FolderData::PFileInfo& info : node.files) {
            qor::FileSystemFile* file = files->AppendItem();
            file->name = qor::String(info.path.GetPtr(), static_cast<int>(info.path.GetLength()));
            qor::ITime* time = file->time.get();
            if (!time)
                return false;
            time->FromInt(static_cast<long>(info.time.GetLongTimeStamp()));
            file->size = info.size;
        }
    }
    return true;
}

} // namespace file_system_detail

using namespace file_system_detail;

int CFileSystem::Scan(const qor::IString& path, const qor::IString& fileFilter, const qor::IString& folderFilter,
                      qor::FileSystemFolder& result, bool recursive)
{
    pz::shared_ptr<pz::FolderData> listing = pz::FolderData::New(path.GetData());
    if (!listing)
        return -14;
    // The listing answers an empty list for a folder that is not there.
    if (pz::Files::GetFileLength(path.GetData()) == -1)
        return -6;
    bool opened;
    if (folderFilter.GetLength() > 0)
        opened = listing->OpenFolderData(fileFilter.GetData(), folderFilter.GetData(), recursive);
    else if (recursive)
        // The flat form folds the whole tree into one list of files; the records keep the tree.
        opened = listing->OpenFolderData(fileFilter.GetData(), u"*", true);
    else
        opened = listing->OpenFolderData(fileFilter.GetData(), false);
    if (!opened)
        return -6;
    return FillFolder(*listing, result) ? 0 : -14;
}

int CFileSystem::GetLastComponent(const qor::IString& path, qor::IString& out)
{
    return AssignPath(out, pz::Files::GetLastName(path.GetData()));
}

int CFileSystem::GetFileName(const qor::IString& path, qor::IString& out)
{
    return AssignPath(out, pz::Files::ExtractFileName(path.GetData()));
}

int CFileSystem::GetFileExt(const qor::IString& path, qor::IString& out)
{
    return AssignPath(out, pz::Files::ExtractFileType(path.GetData()));
}

int CFileSystem::RemoveLastComponent(const qor::IString& path, qor::IString& out)
{
    return AssignPath(out, pz::Files::RemoveLastName(path.GetData()));
}

int CFileSystem::CreateFolder(const qor::IString& path, bool recursive)
{
    pz::StringW folder(path.GetData(), static_cast<uint32>(path.GetLength()));
    pz::Files::AppendSeparator(folder);
    if (recursive)
        return pz::Files::CreateAllFolders(folder.GetPtr()) ? 0 : -15;
    // The file layer's CreateFolder makes missing parents too: only the last folder may be new.
    if (pz::Files::GetFileLength(pz::Files::RemoveLastName(folder.GetPtr()).GetPtr()) == -1)
        return -15;
    return pz::Files::CreateFolder(folder.GetPtr()) ? 0 : -15;
}

int CFileSystem::DeleteFile(const qor::IString& path)
{
    if (pz::Files::DeleteFile(path.GetData()))
        return 0;
    return pz::Files::GetFileLength(path.GetData()) == -1 ? -11 : -7;
}

} // namespace qorImpl
