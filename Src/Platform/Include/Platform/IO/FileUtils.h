#pragma once
// pz::Files: path names (joining, splitting, separator forms, comparison, absolute, canonical and
// current paths) and single-file operations (folders, delete, copy, move, length, attributes,
// times). All static; paths are zero-terminated UTF-16 in the host form, with '/' between names.
//
// Path terms: the folder part is everything up to and including the last '/'; the file part is
// what follows it (the whole text without a '/'); the type is the text after the last '.' of the
// WHOLE text (not only of the file part); the last name is the file part once one trailing '/' is
// dropped. The splitters look only for '/'; MakePath accepts '\' (the generic form) as well.
//
// Operations with two forms edit a string in place (returning it) or take a text and return a new
// string; a null text gives an empty string. None of the operations throws or records a last
// error; the creating, copying and moving ones set the system's no-space flag when they fail for
// lack of room (see each).
#include <Platform/IO/BinFile.h>
#include <Platform/Strings/DString.h>

#include <utility>

namespace pz {

class Time;

class Files {
public:
    // ---- Splitting ----
    // The file part.
    static StringWBase& ExtractFile(StringWBase& path);
    static StringW ExtractFile(const wchar* path);
    // The file part cut at its last '.' (".hidden" gives "", "a.tar.gz" gives "a.tar").
    static StringWBase& ExtractFileName(StringWBase& path);
    static StringW ExtractFileName(const wchar* path);
    // The type; empty without one ("/d.x/file" gives "x/file").
    static StringWBase& ExtractFileType(StringWBase& path);
    static StringW ExtractFileType(const wchar* path);
    // The last name ("/a/b/" and "/a/b" give "b", "b" gives "b").
    static StringWBase& ExtractLastName(StringWBase& path);
    static StringW ExtractLastName(const wchar* path);
    // "X:/" when the second character is ':', otherwise the path unchanged.
    static StringWBase& ExtractDrive(StringWBase& path);
    static StringW ExtractDrive(const wchar* path);
    // The text before the last '.'; unchanged without one.
    static StringWBase& RemoveType(StringWBase& path);
    static StringW RemoveType(const wchar* path);
    // The folder part, trailing '/' kept; unchanged without a '/'.
    static StringWBase& RemoveFileName(StringWBase& path);
    static StringW RemoveFileName(const wchar* path);
    // One trailing '/' dropped, then the folder part of the rest; "." when no '/' is left.
    static StringWBase& RemoveLastName(StringWBase& path);
    static StringW RemoveLastName(const wchar* path);
    // Just after the last '.', or an empty text without one.
    static const wchar* GetFileType(const wchar* pszStr);
    // The last name, but only when a '/' stands before it: empty for "", "/", "b" and "a//".
    static StringW GetLastName(const wchar* pszStr);
    // Into path just after the longest beginning it shares with base; an empty text when even the
    // first characters differ. No separator rule: ("/data/", "/other") gives "other".
    static const wchar* GetRelative(const wchar* base, const wchar* path);

    // ---- Comparing (exact texts: case-sensitive, no separator or ".." processing) ----
    static bool EqualPaths(const wchar* a, const wchar* b);
    // Negative, 0 or positive in code-unit order.
    static int32 ComparePaths(const wchar* a, const wchar* b);

    // ---- Joining and separator forms ----
    // Appends '/' unless the path ends with one; an empty path becomes "/".
    static StringWBase& AppendSeparator(StringWBase& path);
    // Every '/' becomes '\'.
    static StringWBase& ConvertHostToGenericPath(StringWBase& path);
    static StringW ConvertHostToGenericPath(const wchar* path);
    // Every '\' becomes '/'.
    static StringWBase& ConvertGenericToHostPath(StringWBase& path);
    static StringW ConvertGenericToHostPath(const wchar* path);
    // Joins name to path with exactly one separator whichever side brings it, then turns every
    // '\' and '/' into '/' (also with a null name). An empty path takes name as it is.
    static StringWBase& MakePath(StringWBase& path, const wchar* name);
    // All parts joined in order, as MakePath from an empty string: ("Data", "Maps", "world.map")
    // gives "Data/Maps/world.map". Parts are strings or texts.
    template <class First, class... More> static StringW MakeVarPath(First&& first, More&&... more)
    {
        StringW result;
        MakePath(result, PathText(first));
        (MakePath(result, PathText(more)), ...);
        return result;
    }

    // ---- Asking the system ----
    // False for a null or empty path; otherwise whether Qt takes it as absolute.
    static bool IsAbsolutePath(const wchar* path);
    // Links, "." and ".." resolved by realpath; the path unchanged when that fails (for instance
    // when it does not exist).
    static StringWBase& CanonicalPath(StringWBase& path);
    static StringW CanonicalPath(const wchar* path);
    // The current folder, absolute, native separators, ending in '/'. Always true.
    static bool GetCurrentPath(StringW& path);

    // ---- Folders ----
    // Creates the folder with every missing parent; true when it exists afterwards. On failure the
    // no-space flag is set when the storage has no free byte left. The _ form never sets it.
    static bool CreateFolder(const wchar* path);
    static bool CreateFolder_(const wchar* path);
    // Creates, with every missing parent, the folder that holds the last component: for
    // ".../a/b/file" and for ".../a/b/" it creates ".../a/b". Flag as CreateFolder.
    static bool CreateAllFolders(const wchar* path);
    static bool CreateAllFolders_(const wchar* path);
    // Removes the folder when it is empty.
    static bool DelFolder(const wchar* path);

    // ---- Files ----
    // False for a null or empty path.
    static bool DeleteFile(const wchar* path);
    // With overwrite an existing target is replaced only by a whole copy: written beside it,
    // synced and renamed over it, so that a failure or a kill part way leaves it as it was; an
    // existing target is never replaced otherwise. On failure the no-space flag is set when the
    // target's storage has less free space than the source's length. The _ form never sets it.
    static bool CopyFile(const wchar* source, const wchar* target, bool overwrite);
    static bool CopyFile_(const wchar* source, const wchar* target, bool overwrite);
    // MoveFile_, then the no-space rule of CopyFile on failure.
    static bool MoveFile(const wchar* source, const wchar* target, bool overwrite);
    // False when the source does not exist; true at once when both texts are equal; with
    // overwrite an existing target is replaced in one step on the same file system (across file
    // systems it is deleted first); without, a rename, which refuses an existing target.
    static bool MoveFile_(const wchar* source, const wchar* target, bool overwrite);
    // Bytes of the file (or folder entry); -1 when nothing is there. "qrc:/" and ":/" resource
    // paths are accepted.
    static int64 GetFileLength(const wchar* path);

    // ---- Attributes and times ----
    // readOnly: not writable by this process (true for a missing file); archive: always true;
    // hidden: as the file system says. Always true. Resource paths are accepted.
    static bool GetFileAttributes(const wchar* path, bool& readOnly, bool& archive, bool& hidden);
    static bool IsFileReadOnly(const wchar* path);
    // Clears (readOnly) or sets the owner's write permission, keeping every other bit; true when
    // chmod succeeds.
    static bool SetFileReadOnly(const wchar* path, bool readOnly);
    // Do nothing on this platform: answer true and false.
    static bool SetFileArchive(const wchar*, bool) { return true; }
    static bool SetFileHidden(const wchar*, bool) { return false; }
    // Access and modification time set to time, or to now when it is null.
    static bool SetFileModifiedTime(const wchar* path, const Time* time);
    // The inode number; 0 on failure, after an error-level log line.
    static uint64 GetFileUniqueId(const wchar* path);
    // A symbolic link at link pointing to target.
    static bool CreateSymlink(const wchar* target, const wchar* link);

    // ---- Folder-wide operations, probes, streamed copy and archives (FolderOps.cpp,
    // FileArchives.cpp) ----
    // Told after each copied chunk; answering false cancels the copy. Files of 4 GiB or more are
    // reported with both figures scaled down by the same power of two, so the ratio holds.
    class PCopyFileListener {
    public:
        virtual ~PCopyFileListener() = default;
        virtual bool OnProgress(uint32 copied, uint32 total) = 0;
    };
    struct PFileSystemInfo {
        int32 kind = 0; // 1 vfat, 2 exfat, 3 ntfs, 4 ext3, 5 ext4, 6 nfs, 7 sdcardfs; 0 other or unknown
        uint64 id = 0;  // statfs f_fsid
        bool hasNodes = false; // statfs f_files != 0
    };

    // Removes the folder with everything in it. Symbolic links inside are removed as links and
    // never followed; a path that is itself a link is refused.
    static bool DeleteFolder(const wchar* path);
    // Deletes the plain files of the folder whose names match the wildcard pattern; always true.
    static bool DeleteAllFiles(const wchar* folder, const wchar* pattern);
    // Streamed copy in one large buffer; the listener may be null. Last error on failure: type 3
    // code 1 (target exists, no overwrite), type 1 code 0 (no buffer), type 3 code 2 / 3 (target /
    // source will not open, or both name one file), type 5 code 4 (short read), type 6 code 5
    // (short write), type 5 code 6 (cancelled). A failed copy leaves no target behind.
    static bool CopyFile(PCopyFileListener* listener, const wchar* source, const wchar* target, bool overwrite);
    // Copies (or moves) the matching files of the folder, of its whole tree with recursive; a
    // failed file is retried once after its target folders are made. True when every file went.
    static bool CopyFiles(const wchar* sourceFolder, const wchar* targetFolder, bool move, const wchar* pattern,
                          bool overwrite, bool recursive);
    // Grows the file (made when missing) to exactly size bytes, zero-filled; false and unchanged
    // when it is already at least that long.
    static bool SetFileSize(const wchar* path, int64 size);
    // Whether a file can exist at the path; exists tells whether one does. A probe file is made
    // and deleted again.
    static bool IsValidPath(const wchar* path, bool& exists);
    // The modification time the folder listing reports for the path; 0 when not found. The last
    // name is used as a wildcard pattern.
    static Time GetFileModifiedTime(const wchar* path, bool includeFolders);
    // Open-and-close probes through the file stream.
    static bool CanReadPath(const wchar* path);
    static bool CanReadWritePath(const wchar* path);
    static bool IsNativeFileSystemPath(const wchar* path);
    static bool IsFastRandomAccessFileSystemPath(const wchar* path);
    // Mode 2 probes reading, modes 3 to 6 reading and writing; others answer false.
    static bool CanAccessPath(const wchar* path, BinFile::POpenModes mode);
    // The kind (from "/proc/mounts"), id and node flag of the file system holding the path; all
    // zero after a logged failure.
    static PFileSystemInfo GetFileSystemInfo(const wchar* path);

    // The system's tar and gzip, run by absolute path without a shell; true when the program ran
    // and exited with status 0.
    // Packs the members (separated by line feeds; spaces belong to the names) of folder into the
    // archive (relative to folder), gzip-compressed with compress, deleting them with removeFiles.
    static bool ShellArchiveFiles(const wchar* folder, const wchar* members, const wchar* archive, bool compress,
                                  bool removeFiles);
    // Unpacks into folder; an archive with an absolute member or a ".." component is refused
    // before anything is unpacked.
    static bool ShellUnarchiveFiles(const wchar* archive, const wchar* folder);
    // gzip of source into target; with removeSource the source is then removed (a bounded number
    // of tries; false when it stays). A failed run leaves no target.
    static bool ShellCompressFile(const wchar* source, const wchar* target, bool best, bool removeSource);
    // Unpacks a gzip file to target; a source whose file name does not end in ".gz" is first
    // renamed to do so.
    static bool ShellUncompressFile(const wchar* source, const wchar* target);

private:
    static const wchar* PathText(const StringWBase& s) { return s.GetString(); }
    static const wchar* PathText(const wchar* s) { return s; }
};

} // namespace pz
