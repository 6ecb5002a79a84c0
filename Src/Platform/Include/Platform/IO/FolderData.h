#pragma once
// pz::FolderData: one folder of the local file system listed into files (absolute path, time,
// size) and sub-folders (listing objects of their own), with cursors, look-ups, sorts and the
// merge of one relative folder found under both application paths.
//
// A listing object is reused: every Open... operation (except OpenFileData with append) closes it
// first; the Get... operations append. Folders that do not exist or cannot be read list nothing.
// One thread uses an object at a time; sub-folder objects are shared and may be handed on.
#include <Platform/Alloc/MemMgr.h>
#include <Platform/DateTime/Time.h>
#include <Platform/STL/shared_ptr.h>
#include <Platform/STL/stl_deque.h>
#include <Platform/Strings/DString.h>

namespace pz {

class FolderData : public pzAlloc {
public:
    struct PFileInfo {
        StringW path; // absolute, '/' separators, no trailing '/'
        Time time;    // modification time
        uint64 size = 0;
    };
    // Every non-zero value other than SortAscending sorts descending.
    enum PFileSortOrders : int32 { SortNone = 0, SortAscending = 1, SortDescending = 2 };
    enum PFileSortTypes : int32 {
        SortByName = 0,
        SortByType = 1,
        SortByDate = 2,
        SortByNameDate = 3,
        SortByPathDate = 4,
        SortByPathNoCase = 5,
    };
    using TFolders = deque<shared_ptr<FolderData>>;
    using TFiles = deque<PFileInfo>;

    // The path gets a trailing '/' when it has none (an empty or null path becomes "/").
    explicit FolderData(const wchar* folderPath);
    virtual ~FolderData();
    FolderData(const FolderData&) = delete;
    FolderData& operator=(const FolderData&) = delete;
    // Empty when memory runs out.
    static shared_ptr<FolderData> New(const wchar* folderPath);

    // ---- Filling (all read the folder named by path) ----
    // Appends the plain files whose names match the Qt wildcard pattern (case ignored, no hidden
    // entries). On memory failure: last error type 1, the listing is closed.
    void GetFileData(const wchar* pattern);
    // Appends the files whose bare names the PCRE expression matches; times in whole seconds. An
    // expression that does not compile lists nothing and logs an error line.
    void GetFileDataFiltered(const char* regex);
    // Appends the matching sub-folders as new listing objects; false on memory failure.
    bool GetFolderData(const wchar* pattern);
    // Flattens the tree below folders into files, depth first; folders is left empty.
    bool GetFileDataRecursively(const wchar* pattern);
    bool OpenFileData(const wchar* pattern, bool append);
    // Keeps the files whose type (after the last '.') is in the list made by AddTypeToList.
    bool OpenFileDataAndFilter(const wchar* typeList);
    bool OpenFileDataAndFilterByRegex(const char* regex);
    // Flat listing: the folder's files, then with recursive those of the whole tree below.
    bool OpenFolderData(const wchar* pattern, bool recursive);
    // Tree listing: matching sub-folders (entered with recursive) and, with a file pattern, files.
    bool OpenFolderData(const wchar* filePattern, const wchar* folderPattern, bool recursive);
    // Empties both lists; both cursors at end. path and time stay.
    void CloseFolderData();

    // ---- Type lists ----
    // "\ntxt\nxml\n" for the types txt and xml (types without the dot).
    static void AddTypeToList(StringW& list, const wchar* type);
    // One alternative per wildcard type: '*.dat' then '*.tmp' give "(\.dat$)|(\.tmp$)".
    static void AddTypeToRegexList(StringA& regex, const wchar* type);

    // ---- Cursors and access (null, 0 at end or out of range) ----
    void MoveFirstFolder() { folderCursor = folders.begin(); }
    void MoveNextFolder();
    // Not a new reference.
    FolderData* GetFolder();
    const Time* GetFolderTime();
    void MoveFirstFile() { fileCursor = files.begin(); }
    void MoveNextFile();
    const wchar* GetFile();
    const Time* GetTime();
    uint64 GetSize();
    // 0 also at end.
    int GetCurrentPos();
    // An index not below the number of files leaves the cursor where it is.
    void SetCurrentPos(uint32 index);
    const wchar* GetFile(int index);
    const Time* GetTime(int index);

    // ---- Searching and editing ----
    // First file whose path equals path ignoring case (and, with time, whose time equals it); -1.
    int FindFile(const wchar* filePath, const Time* fileTime);
    // First file from start whose name matches the '*' pattern (case ignored, no backtracking).
    int FindFileEx(const wchar* pattern, const Time* fileTime, int start);
    // The index must be valid; the file cursor goes to the first file.
    void RemoveFile(int index);
    // Appends other's folder entries (sharing the objects) and copies of its files.
    void Merge(shared_ptr<FolderData> other);
    void Sort(PFileSortOrders folderOrder, PFileSortOrders fileOrder, PFileSortTypes type, bool recursive);
    // The caller's strict "less" over two files.
    using TFileLess = bool (*)(const PFileInfo& a, const PFileInfo& b);
    // Heap sort of the files under less (equal keys end in no defined order); the file cursor goes
    // to the first file. With recursive the sub-folders' files are sorted the same way.
    void SortFiles(TFileLess less, bool recursive);

    // ---- Look-up under the application paths ----
    // The relative (or app-path-prefixed) folder listed under both application paths and merged;
    // with newestOnly only the newest of equally named files stays. False only without memory.
    static bool FindByDir(shared_ptr<FolderData>& result, const wchar* folder, const wchar* pattern, bool newestOnly,
                          bool recursive);
    static bool FindFolderByDir(shared_ptr<FolderData>& result, const wchar* folder, const wchar* folderPattern,
                                bool recursive);

    StringW path;
    TFolders folders;
    TFiles files;
    TFolders::iterator folderCursor;
    TFiles::iterator fileCursor;
    Time time;

private:
    // Records the memory failure and closes the listing.
    void FailAlloc(unsigned line);
};

} // namespace pz
