#include <Platform/IO/WholeFileWrite.h>

#include <Platform/IO/BinFile.h>
#include <Platform/IO/FileUtils.h>
#include <Platform/Strings/DString.h>

#include <climits>
#include <cstdio>
#include <unistd.h>

namespace pz {

EWholeFileWrite WriteWholeFile(const char16_t* path, const char16_t* temp, const void* data, size_t size)
{
    if (!path || !*path || !temp || !*temp || size > size_t(LONG_MAX))
        return eWholeFileOpenFailed;
    BinFile file;
    if (!file.Open(temp, BinFile::eReadWriteNew))
        return eWholeFileOpenFailed;
    const long length = static_cast<long>(size);
    bool written = file.SetSize(length) && file.SeekStart() &&
                   (size == 0 || file.Write(data, static_cast<unsigned long>(length)) == size) && file.Flush();
    // On disk before the move: a crash after it must not find the new name over unwritten blocks.
    if (written) {
        FILE* sys = file.GetSysFile();
        written = sys && fsync(fileno(sys)) == 0;
    }
    file.Close();
    if (!written) {
        // A cut-off copy must never replace the good file.
        Files::DeleteFile(temp);
        return eWholeFileWriteFailed;
    }
    return Files::MoveFile(temp, path, true) ? eWholeFileWritten : eWholeFileMoveFailed;
}

EWholeFileWrite WriteWholeFile(const char16_t* path, const void* data, size_t size)
{
    if (!path || !*path)
        return eWholeFileOpenFailed;
    StringW temp(path);
    temp.Append(u".tmp");
    return WriteWholeFile(path, temp.GetString(), data, size);
}

} // namespace pz
