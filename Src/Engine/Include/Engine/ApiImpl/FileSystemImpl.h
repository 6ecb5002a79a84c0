#pragma once
// The engine's file system service behind qor::IFileSystem, over the foundation's file layer.
// Stateless: every call works on its own listing.
#include <API/FileSystem.h>
#include <Platform/Alloc/MemMgr.h>

namespace qorImpl {

class CFileSystem : public qor::IFileSystem, public pzAlloc {
public:
    int Scan(const qor::IString& path, const qor::IString& fileFilter, const qor::IString& folderFilter,
             qor::FileSystemFolder& result, bool recursive) override;
    int GetLastComponent(const qor::IString& path, qor::IString& out) override;
    int GetFileName(const qor::IString& path, qor::IString& out) override;
    int GetFileExt(const qor::IString& path, qor::IString& out) override;
    int RemoveLastComponent(const qor::IString& path, qor::IString& out) override;
    int CreateFolder(const qor::IString& path, bool recursive) override;
    int DeleteFile(const qor::IString& path) override;
};

} // namespace qorImpl
