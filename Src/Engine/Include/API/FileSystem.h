#pragma once
// The application's file system service: folder listings as a tree of records, path splitting,
// folder creation and file deletion. The SDK owns its one instance.
#include <API/List.h>
#include <API/String.h>
#include <API/Time.h>

#include <cstdint>

namespace qor {

struct FileSystemFile {
    String name; // the path as the listing gives it
    Time time;   // last modification
    uint64_t size = 0;
};

struct FileSystemFolder;
// The record is its own list item: no handle stands between.
template <> struct ApiInterface<FileSystemFolder> {
    using type = FileSystemFolder;
};

struct FileSystemFolder {
    String name; // absolute path
    Time time;   // not filled by a scan
    uint64_t size = 0;
    List<FileSystemFile> files;
    List<FileSystemFolder> folders;
};

class IFileSystem : public ISdkOwner {
public:
    virtual ~IFileSystem() = default;
    // Appends the listing of path to result's lists (result's own fields stay): sub-folders
    // matching folderFilter (every one for an empty filter when recursive, none when not),
    // entered when recursive, each before the files; files matching fileFilter. 0; -14 when
    // the listing cannot be made; -6, result unchanged, when the folder cannot be opened.
    virtual int Scan(const IString& path, const IString& fileFilter, const IString& folderFilter,
                     FileSystemFolder& result, bool recursive) = 0;
    // The four path splitters; each always 0.
    virtual int GetLastComponent(const IString& path, IString& out) = 0;
    virtual int GetFileName(const IString& path, IString& out) = 0;
    virtual int GetFileExt(const IString& path, IString& out) = 0;
    virtual int RemoveLastComponent(const IString& path, IString& out) = 0;
    // 0 when the folder exists afterwards, -15 when not; without recursive the parent must exist.
    virtual int CreateFolder(const IString& path, bool recursive) = 0;
    // 0; -11 when there is no such file; -7 when it is there but cannot go.
    virtual int DeleteFile(const IString& path) = 0;
};

} // namespace qor
