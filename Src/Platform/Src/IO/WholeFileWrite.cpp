#include <Platform/IO/WholeFileWrite.h>

#include <Platform/IO/BinFile.h>
#include <Platform/IO/FileUtils.h>
#include <Platform/Strings/DString.h>

#include <atomic>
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
    // Named for this call alone (process and count): two writers of one file sharing a temporary
    // would truncate each other's, or move it over the file half written.
    static std::atomic<unsigned> s_calls{0};
    char suffix[40];
    std::snprintf(suffix, sizeof suffix, ".%ld-%u.tmp", static_cast<long>(getpid()), s_calls.fetch_add(1) + 1);
    StringW temp(path);
    if (!temp.Append(suffix))
        return eWholeFileOpenFailed;
    const EWholeFileWrite result = WriteWholeFile(path, temp.GetString(), data, size);
    // Nobody looks for it by this name.
    if (result == eWholeFileMoveFailed)
        Files::DeleteFile(temp.GetString());
    return result;
}

} // namespace pz
