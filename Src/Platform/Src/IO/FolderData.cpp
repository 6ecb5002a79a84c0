// pz::FolderData: folders are read with readdir (FolderScan), Qt's directory classes remain for
// resource paths, paths Qt would clean and bracket patterns; the regular-expression filter calls
// PCRE directly.
#include "FileUtilsP.h"
#include "FolderScan.h"

#include <Platform/IO/FileUtils.h>
#include <Platform/IO/FolderData.h>
#include <Platform/IO/Log.h>
#include <Platform/STL/stl_algo.h>
#include <Platform/Strings/StrOps.h>
#include <Platform/Utils/Exception.h>
#include <Platform/Utils/Platform.h>
#include <Platform/Utils/System.h>

#include <QDateTime>
#include <QDir>
#include <QFileInfo>
#include <QFileInfoList>
#include <QString>
#include <QStringList>
#include <pcre.h>

namespace pz {

namespace folderdata_detail {

const char* const kFolderDataSrc = "Src/Platform/Src/IO/FolderData";

using PFileInfo = FolderData::PFileInfo;
typedef bool (*TFileCompare)(const PFileInfo&, const PFileInfo&);
// Takes plain paths rather than entries, so the date comparators below can hand it just the
// compared part of a path.
typedef bool (*TPathCompare)(const StringW&, const StringW&);

// The file name with its leading '/' (the whole path without one).
const wchar* NameWithSlash(const StringW& p)
{
    const int32 slash = p.ReverseFind(u'/');
    // The result points into p's own buffer: "/ui/a.png" gives "/a.png" without a copy, usable
    // only while p lives unchanged.
    return p.GetString() + (slash < 0 ? 0 : slash);
}

const wchar* BareName(const wchar* p)
{
    const wchar* slash = wcsrchr(p, u'/');
    return slash ? slash + 1 : p;
}

// Comparators answer whether the first may stand before the second.
bool _SortFoldersAsc(const shared_ptr<FolderData>& a, const shared_ptr<FolderData>& b)
{
    return Files::ComparePaths(a->path.GetString(), b->path.GetString()) <= 0;
}
bool _SortFoldersDesc(const shared_ptr<FolderData>& a, const shared_ptr<FolderData>& b)
{
    // Exact negation of the ascending comparator: equal paths answer false here and true there.
    // The other pairs below follow the same pattern.
    return Files::ComparePaths(a->path.GetString(), b->path.GetString()) > 0;
}
bool _SortFileNameAsc(const PFileInfo& a, const PFileInfo& b)
{
    return Files::ComparePaths(NameWithSlash(a.path), NameWithSlash(b.path)) <= 0;
}
bool _SortFileNameDesc(const PFileInfo& a, const PFileInfo& b)
{
    return Files::ComparePaths(NameWithSlash(a.path), NameWithSlash(b.path)) > 0;
}
// Orders by the text from the last '.' on, then by the whole path when the types are equal or one
// path has no '.'. So "x/b.cpp" stands before "x/a.h", because ".cpp" is compared with ".h" before
// the names count.
int CompareTypes(const PFileInfo& a, const PFileInfo& b)
{
    const int32 da = a.path.ReverseFind(u'.');
    const int32 db = b.path.ReverseFind(u'.');
    if (da >= 0 && db >= 0) {
        const int c = Files::ComparePaths(a.path.GetString() + da, b.path.GetString() + db);
        if (c != 0)
            return c;
    }
    return Files::ComparePaths(a.path.GetString(), b.path.GetString());
}
bool _SortFileTypeAsc(const PFileInfo& a, const PFileInfo& b) { return CompareTypes(a, b) <= 0; }
bool _SortFileTypeDesc(const PFileInfo& a, const PFileInfo& b) { return CompareTypes(a, b) > 0; }
bool _SortFileDateAsc(const PFileInfo& a, const PFileInfo& b) { return a.time <= b.time; }
bool _SortFileDateDesc(const PFileInfo& a, const PFileInfo& b) { return b.time < a.time; }
bool _SortPathAsc(const StringW& a, const StringW& b) { return Files::ComparePaths(a.GetString(), b.GetString()) <= 0; }
bool _SortPathDesc(const StringW& a, const StringW& b) { return Files::ComparePaths(a.GetString(), b.GetString()) > 0; }
// Compares whole paths with wcscmp_nocase instead of Files::ComparePaths, which the other path
// comparators use.
bool _SortPathAscLexicographical(const PFileInfo& a, const PFileInfo& b)
{
    return wcscmp_nocase(a.path.GetString(), b.path.GetString()) <= 0;
}
bool _SortPathDescLexicographical(const PFileInfo& a, const PFileInfo& b)
{
    return wcscmp_nocase(a.path.GetString(), b.path.GetString()) > 0;
}

// Common base that lets FindByDir pick the name or the path comparison at run time and call it
// through one reference.
class _SortFile : public pzAlloc {
public:
    virtual bool operator()(const PFileInfo& a, const PFileInfo& b) const = 0;
    virtual ~_SortFile() = default;
};

// Same name: the date decides; otherwise the name comparator. A missing name comparator answers
// false and a missing date comparator true, so the object with both null tells equal names.
class _SortFileNameDate : public _SortFile {
public:
    _SortFileNameDate(TFileCompare date, TPathCompare name) : m_Date(date), m_Name(name) {}
    bool operator()(const PFileInfo& a, const PFileInfo& b) const override
    {
        const wchar* na = NameWithSlash(a.path);
        const wchar* nb = NameWithSlash(b.path);
        // Sameness is an exact, case-sensitive match of the names; the date comparator is reached
        // only past this test.
        if (wcscmp(na, nb) != 0)
            return m_Name ? m_Name(StringW(na), StringW(nb)) : false;
        return m_Date ? m_Date(a, b) : true;
    }

private:
    TFileCompare m_Date;
    TPathCompare m_Name;
};

// As above on the paths below the application's resource base paths.
class _SortFilePathDate : public _SortFile {
public:
    // Fetches both base paths once and keeps their lengths, since the comparison runs many times
    // during a sort.
    _SortFilePathDate(TFileCompare date, TPathCompare pathCmp) : m_Date(date), m_Path(pathCmp)
    {
        System::GetAppResBasePath(m_Base0, System::eResResource, false);
        System::GetAppResBasePath(m_Base1, System::eResData, false);
        m_Len0 = m_Base0.GetLength();
        m_Len1 = m_Base1.GetLength();
    }
    bool operator()(const PFileInfo& a, const PFileInfo& b) const override
    {
        const wchar* ra = Below(a.path);
        const wchar* rb = Below(b.path);
        if (wcscmp(ra, rb) != 0)
            return m_Path ? m_Path(StringW(ra), StringW(rb)) : false;
        return m_Date ? m_Date(a, b) : true;
    }

private:
    // Returns the part of the path after its base, so the same file under two bases compares
    // equal: with bases "/res/" and "/data/", both "/res/ui/a.png" and "/data/ui/a.png" give
    // "ui/a.png". A path that doesn't start with m_Base0 is taken to lie under m_Base1 without a
    // test, so entries are expected to come from one of the two.
    const wchar* Below(const StringW& p) const
    {
        const uint32 len = p.GetLength();
        uint32 skip = m_Len1;
        if (wcsncmp(p.GetString(), m_Base0.GetString(), m_Len0) == 0)
            skip = m_Len0;
        // A path shorter than the base is compared as its empty end, never past it.
        return p.GetString() + (skip < len ? skip : len);
    }

    TFileCompare m_Date;
    TPathCompare m_Path;
    StringW m_Base0;
    StringW m_Base1;
    uint32 m_Len0 = 0;
    uint32 m_Len1 = 0;
};

// hsort copies its comparator: a reference keeps the virtual call.
struct SortFileRef {
    // Not owned: the comparator must outlive the sort, as the locals in FolderData::Sort do.
    const _SortFile& cmp;
    bool operator()(const PFileInfo& a, const PFileInfo& b) const { return cmp(a, b); }
};

// Wildcard '*' match of FindFileEx: pieces in order, each at its first place from pos.
bool MatchStars(const StringW& pattern, const wchar* filePath)
{
    const uint32 plen = pattern.GetLength();
    if (plen == 0)
        return false;
    // Only the bare name is matched, so a pattern containing '/' finds nothing.
    const StringW name(BareName(filePath));
    const bool leadStar = pattern.GetString()[0] == u'*';
    const bool trailStar = pattern.GetString()[plen - 1] == u'*';
    uint32 pos = 0;
    bool first = true;
    uint32 i = 0;
    while (i < plen) {
        if (pattern.GetString()[i] == u'*') {
            ++i;
            continue;
        }
        uint32 j = i;
        while (j < plen && pattern.GetString()[j] != u'*')
            ++j;
        const StringW piece(pattern.GetString() + i, j - i);
        const int32 at = name.FindNoCase(piece.GetString(), pos);
        // Without a leading star the first piece must open the name; later pieces may start
        // anywhere from pos on.
        if (at < 0 || (first && !leadStar && at != 0))
            return false;
        pos = static_cast<uint32>(at) + piece.GetLength();
        first = false;
        i = j;
    }
    // Without a trailing star the last piece has to end the name: "icon" on "icon.png" stops at 4
    // of 8 and fails.
    return trailStar || pos == name.GetLength();
}

// Qt's way of listing one folder, for the paths and patterns FolderScan::Handles turns down. A
// null pattern sets no name filter. Entries come unsorted; ordering is left to Sort.
QFileInfoList ReadEntries(const StringW& folder, const wchar* pattern, QDir::Filters filter)
{
    QDir dir(_RemoveQrcPrefixIfExists(folder.GetString()));
    if (pattern)
        dir.setNameFilters(QStringList(QString::fromUtf16(pattern)));
    dir.setFilter(filter);
    dir.setSorting(QDir::NoSort);
    return dir.entryInfoList();
}

// Sets size and path but not the time, because the two file listings derive it differently. False
// means the path could not be stored.
bool FillInfo(PFileInfo& info, const QFileInfo& entry)
{
    info.size = static_cast<uint64>(entry.size());
    // utf16() points into a temporary QString that dies at the end of this statement, so the
    // pointer can't be put in a variable first.
    return info.path.SetString(reinterpret_cast<const wchar*>(entry.absoluteFilePath().utf16()));
}

} // namespace folderdata_detail

using namespace folderdata_detail;

FolderData::FolderData(const wchar* folderPath) : path(folderPath ? folderPath : u"")
{
    // A copy refused for want of memory stays empty, so that New refuses it: with the separator
    // it would name the file system's root, and a recursive listing would walk all of it.
    if (!path.IsEmpty() || !folderPath || !*folderPath)
        Files::AppendSeparator(path);
    // A cursor at end() means there is no current entry; the getters then answer null or 0.
    folderCursor = folders.end();
    fileCursor = files.end();
}

FolderData::~FolderData() { CloseFolderData(); }

// Creation goes through here because a constructor can't report failure by a return value: callers
// test for an empty pointer, which covers both a failed allocation and a path that was not stored.
shared_ptr<FolderData> FolderData::New(const wchar* folderPath)
{
    shared_ptr<FolderData> made = make_shared<FolderData>(folderPath);
    if (made && made->path.IsEmpty())
        return shared_ptr<FolderData>(); // the path itself could not be stored
    return made;
}

// Records the error with the caller's line, then drops all that was read, so a listing cut short
// by lack of memory is never left looking like a complete one.
void FolderData::FailAlloc(unsigned line)
{
    PZ_SET_LAST_ERROR_AT(Exception::eAllocMemory, 0, line, kFolderDataSrc, nullptr);
    CloseFolderData();
}

// Appends the files of this one folder to whatever the list already holds; OpenFileData's append
// mode and the recursive listing both rely on that. Callers wanting a fresh list call
// CloseFolderData first.
void FolderData::GetFileData(const wchar* pattern)
{
    if (folderscan::FolderScan::Handles(path, pattern)) {
        folderscan::FolderScan scan(path, folderscan::FolderScan::eFiles, pattern);
        while (scan.Next()) {
            PFileInfo info;
            // Milliseconds times 1000: 1500 ms is passed as 1500000. GetFileDataFiltered keeps
            // whole seconds instead, so the times of one file can differ between the two listings.
            info.time = Time(scan.MSecs() * 1000);
            info.size = scan.Size();
            // A refused push_back shows only in an unchanged size, hence the count taken before
            // it. The path is stored first, and the entry is moved into the list only if that
            // worked.
            const std::size_t before = files.size();
            if (!info.path.SetString(scan.Path(), scan.PathLength()) ||
                (files.push_back(std::move(info)), files.size() != before + 1)) {
                FailAlloc(__LINE__);
                return;
            }
        }
        // Set after the loop, since growing the list can invalidate iterators taken earlier.
        fileCursor = files.begin();
        return;
    }
    const QFileInfoList entries = ReadEntries(path, pattern, QDir::Files);
    for (const QFileInfo& entry : entries) {
        PFileInfo info;
        info.time = Time(entry.lastModified().toMSecsSinceEpoch() * 1000);
        const std::size_t before = files.size();
        if (!FillInfo(info, entry) || (files.push_back(std::move(info)), files.size() != before + 1)) {
            FailAlloc(__LINE__);
            return;
        }
    }
    fileCursor = files.begin();
}

// Like GetFileData, but keeps the files whose UTF-8 name, without the folder, matches the
// expression. The match is case-sensitive and may sit anywhere in the name unless the expression
// anchors it. The compiled expression is owned here, so each way out after compiling has to
// release it with pcre_free.
void FolderData::GetFileDataFiltered(const char* regex)
{
    const char* error = nullptr;
    int errorOffset = 0;
    pcre* re = regex ? pcre_compile(regex, 0, &error, &errorOffset, nullptr) : nullptr;
    // A null or malformed expression is logged and nothing is added to the list.
    if (!re) {
        LogHelper(Log::eError, __FILE__, __LINE__, "E")
            .LogA_("<%s><%s> pcre error: %s", "Platform", "FolderData::GetFileDataFiltered",
                   error ? error : "no expression");
        return;
    }
    if (folderscan::FolderScan::Handles(path, nullptr)) {
        folderscan::FolderScan scan(path, folderscan::FolderScan::eFiles, nullptr);
        while (scan.Next()) {
            uint32 length = 0;
            const char* name = scan.NameUtf8(length);
            int ovector[10];
            // Only negative results mean no match. PCRE returns 0 when it matched but ovector was
            // too small for the groups, which happens when the third alternative of an
            // AddTypeToRegexList expression matches, so a test for <= 0 would lose such files.
            if (pcre_exec(re, nullptr, name, static_cast<int>(length), 0, 0, ovector, 10) < 0)
                continue;
            PFileInfo info;
            // Integer division drops the part below a second: 1500 ms becomes 1.
            info.time.FromTimestamp(static_cast<int32>(scan.MSecs() / 1000));
            info.size = scan.Size();
            const std::size_t before = files.size();
            if (!info.path.SetString(scan.Path(), scan.PathLength()) ||
                (files.push_back(std::move(info)), files.size() != before + 1)) {
                pcre_free(re);
                FailAlloc(__LINE__);
                return;
            }
        }
        pcre_free(re);
        fileCursor = files.begin();
        return;
    }
    const QFileInfoList entries = ReadEntries(path, nullptr, QDir::Files);
    for (const QFileInfo& entry : entries) {
        const QByteArray name = entry.fileName().toUtf8();
        int ovector[10];
        if (pcre_exec(re, nullptr, name.constData(), name.size(), 0, 0, ovector, 10) < 0)
            continue;
        PFileInfo info;
        info.time.FromTimestamp(static_cast<int32>(entry.lastModified().toMSecsSinceEpoch() / 1000));
        const std::size_t before = files.size();
        if (!FillInfo(info, entry) || (files.push_back(std::move(info)), files.size() != before + 1)) {
            pcre_free(re);
            FailAlloc(__LINE__);
            return;
        }
    }
    pcre_free(re);
    fileCursor = files.begin();
}

// Appends the direct subfolders, each as a FolderData with path and time but with its own contents
// still unread. The caller decides whether to open them or, as GetFileDataRecursively does, to use
// only their paths.
bool FolderData::GetFolderData(const wchar* pattern)
{
    if (folderscan::FolderScan::Handles(path, pattern)) {
        folderscan::FolderScan scan(path, folderscan::FolderScan::eFolders, pattern);
        while (scan.Next()) {
            shared_ptr<FolderData> sub = New(scan.Path());
            const std::size_t before = folders.size();
            if (sub) {
                sub->time = Time(scan.MSecs() * 1000);
                folders.push_back(std::move(sub));
            }
            // One test for two failures: New gave nothing, or the list could not grow.
            if (folders.size() != before + 1) {
                FailAlloc(__LINE__);
                return false;
            }
        }
        folderCursor = folders.begin();
        return true;
    }
    // "." and ".." must stay out, otherwise a recursive listing would enter the same folder again
    // and climb into its parent.
    const QFileInfoList entries = ReadEntries(path, pattern, QDir::Dirs | QDir::NoDot | QDir::NoDotDot);
    for (const QFileInfo& entry : entries) {
        shared_ptr<FolderData> sub = New(reinterpret_cast<const wchar*>(entry.absoluteFilePath().utf16()));
        const std::size_t before = folders.size();
        if (sub) {
            sub->time = Time(entry.lastModified().toMSecsSinceEpoch() * 1000);
            folders.push_back(std::move(sub));
        }
        if (folders.size() != before + 1) {
            FailAlloc(__LINE__);
            return false;
        }
    }
    folderCursor = folders.begin();
    return true;
}

// Collects the files of the whole tree in this object's one list, depth first: a folder's files,
// then those of its subfolders, then the next sibling. It expects folders to hold the subfolders
// still to visit, and leaves that list empty when it succeeds. It overwrites path on the way, so
// the caller must save and restore it.
bool FolderData::GetFileDataRecursively(const wchar* pattern)
{
    // Taking the list over empties folders, so that GetFolderData below can fill it with the next
    // level while this loop walks the current one.
    TFolders level(std::move(folders));
    // The old cursor would point into level, which is gone when this call returns.
    folderCursor = folders.end();
    for (TFolders::iterator it = level.begin(); it != level.end(); ++it) {
        if (!path.SetString((*it)->path.GetString())) {
            FailAlloc(__LINE__);
            return false;
        }
        // Lists the folder that path now names, adding to the files found so far.
        GetFileData(pattern);
        if (!GetFolderData(u"*") || !GetFileDataRecursively(pattern))
            return false;
    }
    return true;
}

bool FolderData::OpenFileData(const wchar* pattern, bool append)
{
    // With append the earlier entries stay, and the cursor still goes back to the first of them.
    if (!append)
        CloseFolderData();
    GetFileData(pattern);
    return true;
}

// Keeps files whose type stands in typeList, a list in the form AddTypeToList builds, such as
// "\npng\njpg\n". A null list keeps nothing.
bool FolderData::OpenFileDataAndFilter(const wchar* typeList)
{
    CloseFolderData();
    GetFileData(u"*");
    const wchar* list = typeList ? typeList : u"";
    for (TFiles::iterator it = files.begin(); it != files.end();) {
        const int32 dot = it->path.ReverseFind(u'.');
        bool keep = false;
        if (dot >= 0) {
            // The line breaks on both sides force a match of the whole type: "a.png" looks for
            // "\npng\n", so a listed "png2" doesn't let it through. The search is case-sensitive.
            StringW line(u"\n");
            line += it->path.GetString() + dot + 1;
            line += u'\n';
            keep = wcsstr(list, line.GetString()) != nullptr;
        }
        // A path without any '.' has no type and goes too.
        it = keep ? it + 1 : files.erase(it);
    }
    fileCursor = files.begin();
    return true;
}

bool FolderData::OpenFileDataAndFilterByRegex(const char* regex)
{
    CloseFolderData();
    GetFileDataFiltered(regex);
    return true;
}

// Gives one flat file list, with recursive also from all folders below. The overload with a folder
// pattern builds a tree instead.
bool FolderData::OpenFolderData(const wchar* pattern, bool recursive)
{
    CloseFolderData();
    GetFileData(pattern);
    if (!recursive)
        return true;
    if (!GetFolderData(u"*"))
        return false;
    // The recursion leaves path at the last folder it visited; the copy puts it back, also after a
    // failure, so the object can be opened again.
    const StringW own(path);
    const bool ok = GetFileDataRecursively(pattern);
    path.SetString(own.GetString());
    return ok;
}

// Builds a tree: each subfolder holds its own files and folders. A null filePattern reads no
// files. folderPattern applies on every level, so a folder that doesn't match is not entered and
// what lies below it is missing too. Running out of memory while listing folders deeper down
// clears just the folder concerned and returns false.
bool FolderData::OpenFolderData(const wchar* filePattern, const wchar* folderPattern, bool recursive)
{
    CloseFolderData();
    if (!GetFolderData(folderPattern))
        return false;
    if (filePattern)
        GetFileData(filePattern);
    if (recursive) {
        for (TFolders::iterator it = folders.begin(); it != folders.end(); ++it)
            if (!(*it)->OpenFolderData(filePattern, folderPattern, true))
                return false;
    }
    return true;
}

// Keeps path, so the same folder can be listed again. The cursors are set anew because clearing
// invalidates them.
void FolderData::CloseFolderData()
{
    folders.clear();
    files.clear();
    folderCursor = folders.end();
    fileCursor = files.end();
}

// Keeps each type between two line breaks: "png" then "jpg" gives "\npng\njpg\n". A null or empty
// type adds an empty line, which OpenFileDataAndFilter matches with paths ending in '.'.
void FolderData::AddTypeToList(StringW& list, const wchar* type)
{
    if (list.IsEmpty())
        list += u'\n';
    if (type)
        list += type;
    list += u'\n';
}

// Turns a wildcard into one group of an alternation for OpenFileDataAndFilterByRegex. "*.png"
// becomes "(\.png$)", and adding "icon?.*" appends "|(^icon.?\..*)". A '?' therefore stands for
// one character or none. A lone "*" becomes "()", which matches every name. Null and empty types
// change nothing.
void FolderData::AddTypeToRegexList(StringA& regex, const wchar* type)
{
    if (!type || !*type)
        return;
    if (!regex.IsEmpty())
        regex += '|';
    regex += '(';
    // A leading star is expressed by leaving out '^', and its character is skipped by starting the
    // loop at 1.
    if (type[0] != u'*')
        regex += '^';
    const unsigned long len = wcslen(type);
    for (unsigned long i = type[0] == u'*' ? 1 : 0; i < len; ++i) {
        switch (type[i]) {
        case u'.': regex += "\\."; break;
        case u'?': regex += ".?"; break;
        case u'*': regex += ".*"; break;
        default: regex += static_cast<char>(type[i] & 0xFF); break;
        }
    }
    // The check for an empty type at the top keeps len - 1 from wrapping around.
    if (type[len - 1] != u'*')
        regex += '$';
    regex += ')';
}

// Stays at the end once there, so a loop can step on until GetFolder returns null.
void FolderData::MoveNextFolder()
{
    if (folderCursor != folders.end())
        ++folderCursor;
}

// The folder still belongs to this listing; the raw pointer doesn't keep it alive after
// CloseFolderData.
FolderData* FolderData::GetFolder() { return folderCursor != folders.end() ? folderCursor->get() : nullptr; }

const Time* FolderData::GetFolderTime() { return folderCursor != folders.end() ? &(*folderCursor)->time : nullptr; }

void FolderData::MoveNextFile()
{
    if (fileCursor != files.end())
        ++fileCursor;
}

const wchar* FolderData::GetFile() { return fileCursor != files.end() ? fileCursor->path.GetString() : nullptr; }

const Time* FolderData::GetTime() { return fileCursor != files.end() ? &fileCursor->time : nullptr; }

// 0 stands both for an empty file and for no current file; GetFile tells them apart by returning
// null.
uint64 FolderData::GetSize() { return fileCursor != files.end() ? fileCursor->size : 0; }

// Also 0 when the cursor is at the end, so the result alone doesn't prove that there is a current
// file.
int FolderData::GetCurrentPos() { return fileCursor != files.end() ? static_cast<int>(fileCursor - files.begin()) : 0; }

void FolderData::SetCurrentPos(uint32 index)
{
    // An index out of range leaves the cursor where it was.
    if (index < files.size())
        fileCursor = files.begin() + static_cast<std::ptrdiff_t>(index);
}

const wchar* FolderData::GetFile(int index)
{
    return index >= 0 && static_cast<std::size_t>(index) < files.size() ? files[index].path.GetString() : nullptr;
}

const Time* FolderData::GetTime(int index)
{
    return index >= 0 && static_cast<std::size_t>(index) < files.size() ? &files[index].time : nullptr;
}

// Returns the first entry with this full path, ignoring case, or -1. A null fileTime accepts any
// time; otherwise the times must be equal.
int FolderData::FindFile(const wchar* filePath, const Time* fileTime)
{
    for (std::size_t i = 0; i < files.size(); ++i)
        if (wcscmp_nocase(files[i].path.GetString(), filePath) == 0 && (!fileTime || files[i].time == *fileTime))
            return static_cast<int>(i);
    return -1;
}

// To find the next match, pass the last result plus one as start; a negative start counts as 0. A
// null pattern becomes an empty one, which MatchStars never accepts.
int FolderData::FindFileEx(const wchar* pattern, const Time* fileTime, int start)
{
    const StringW pat(pattern ? pattern : u"");
    for (std::size_t i = start > 0 ? static_cast<std::size_t>(start) : 0; i < files.size(); ++i)
        if ((!fileTime || files[i].time == *fileTime) && MatchStars(pat, files[i].path.GetString()))
            return static_cast<int>(i);
    return -1;
}

void FolderData::RemoveFile(int index)
{
    if (index >= 0 && static_cast<std::size_t>(index) < files.size())
        files.erase(files.begin() + index);
    // Erasing invalidates the cursor, so it goes back to the first file, even if index was out of
    // range.
    fileCursor = files.begin();
}

// File entries are copied, but subfolders are shared: both listings then point to the same
// FolderData objects, and closing other only drops its own references. Duplicates are kept.
void FolderData::Merge(shared_ptr<FolderData> other)
{
    // Merging a listing into itself would grow the lists while they are being walked.
    if (other && other.get() != this) {
        for (TFolders::iterator it = other->folders.begin(); it != other->folders.end(); ++it)
            folders.push_back(*it);
        for (TFiles::iterator it = other->files.begin(); it != other->files.end(); ++it)
            files.push_back(*it);
    }
    fileCursor = files.begin();
}

// Folders are ordered by path alone; type applies only to files. SortNone leaves that list in its
// present order. Both cursors return to the start in any case, and with recursive the same orders
// go down the tree.
void FolderData::Sort(PFileSortOrders folderOrder, PFileSortOrders fileOrder, PFileSortTypes type, bool recursive)
{
    if (folderOrder != SortNone)
        hsort(folders.begin(), folders.end(), folderOrder == SortAscending ? _SortFoldersAsc : _SortFoldersDesc);
    if (fileOrder != SortNone) {
        const bool asc = fileOrder == SortAscending;
        switch (type) {
        case SortByName:
            hsort(files.begin(), files.end(), asc ? _SortFileNameAsc : _SortFileNameDesc);
            break;
        case SortByType:
            hsort(files.begin(), files.end(), asc ? _SortFileTypeAsc : _SortFileTypeDesc);
            break;
        case SortByDate:
            hsort(files.begin(), files.end(), asc ? _SortFileDateAsc : _SortFileDateDesc);
            break;
        case SortByNameDate: {
            // Lives until the end of this case, as the reference held by SortFileRef requires.
            const _SortFileNameDate cmp(asc ? _SortFileDateAsc : _SortFileDateDesc, asc ? _SortPathAsc : _SortPathDesc);
            hsort(files.begin(), files.end(), SortFileRef{cmp});
            break;
        }
        case SortByPathDate: {
            const _SortFilePathDate cmp(asc ? _SortFileDateAsc : _SortFileDateDesc, asc ? _SortPathAsc : _SortPathDesc);
            hsort(files.begin(), files.end(), SortFileRef{cmp});
            break;
        }
        case SortByPathNoCase:
            hsort(files.begin(), files.end(), asc ? _SortPathAscLexicographical : _SortPathDescLexicographical);
            break;
        default:
            PZ_ASSERT(false);
            break;
        }
    }
    fileCursor = files.begin();
    folderCursor = folders.begin();
    if (recursive)
        for (TFolders::iterator it = folders.begin(); it != folders.end(); ++it)
            (*it)->Sort(folderOrder, fileOrder, type, true);
}

// A null less sorts nothing but still rewinds the file cursors, here and, with recursive, in all
// subfolders.
void FolderData::SortFiles(TFileLess less, bool recursive)
{
    if (less)
        hsort(files.begin(), files.end(), less);
    fileCursor = files.begin();
    if (recursive)
        for (TFolders::iterator it = folders.begin(); it != folders.end(); ++it)
            (*it)->SortFiles(less, true);
}

namespace folderdata_detail {

// Empties an existing result or makes a new one; false without memory.
bool PrepareResult(shared_ptr<FolderData>& result)
{
    if (result) {
        result->CloseFolderData();
        return true;
    }
    result = FolderData::New(u"");
    return static_cast<bool>(result);
}

bool AppPath(System::EPathType type, StringW& out)
{
    Platform::PPlatformData* data = Platform::GetPlatformDataPtr();
    // Emptied first so that a failed lookup leaves no earlier path behind; the callers below look
    // at the text, not at the return value.
    out.Empty();
    return data && data->m_pSystem && data->m_pSystem->GetAppPathName(type, out);
}

bool StartsWith(const wchar* text, const StringW& prefix)
{
    // An empty prefix matches any text, which is why FindByDir tests for an empty base before
    // calling this.
    return wcsncmp(text, prefix.GetString(), prefix.GetLength()) == 0;
}

} // namespace folderdata_detail

// Looks for one relative folder under each application base path and merges what it finds. With
// resources in "/app/res/" and data in "/app/data/", the folder "/app/data/ui" is cut to "ui" and
// then looked up under both. With newestOnly, one entry per file remains, the one with the latest
// time.
bool FolderData::FindByDir(shared_ptr<FolderData>& result, const wchar* folder, const wchar* pattern, bool newestOnly,
                           bool recursive)
{
    if (!PrepareResult(result))
        return false;
    static const System::EPathType kOrder[3] = {System::ePathResource, System::ePathData, System::ePathNone};
    const wchar* relative = folder ? folder : u"";
    StringW base;
    for (System::EPathType kind : kOrder) {
        AppPath(kind, base);
        if (!base.IsEmpty() && StartsWith(relative, base)) {
            relative += base.GetLength();
            break;
        }
    }
    const StringW rel(relative);
    shared_ptr<FolderData> work = New(u"");
    if (!work)
        return false;
    StringW remembered;
    for (System::EPathType kind : kOrder) {
        // Replaces the path left by the previous round, so one work object serves for all bases.
        AppPath(kind, work->path);
        // Skips a base that isn't set or equals the one searched just before, whose files would
        // otherwise be listed twice.
        if (work->path.IsEmpty() || Files::EqualPaths(work->path.GetString(), remembered.GetString()))
            continue;
        remembered.SetString(work->path.GetString());
        Files::MakePath(work->path, rel.GetString());
        Files::AppendSeparator(work->path);
        // Closes work before reading; the entries merged earlier are result's own copies and stay.
        work->OpenFolderData(pattern, recursive);
        result->Merge(work);
    }
    if (newestOnly && !result->files.empty()) {
        // Puts equal files next to each other with the newest first, which the loop below depends
        // on. In a recursive search the path below the base is compared, so "ui/a.png" and
        // "fx/a.png" both survive; otherwise all files come from the same relative folder and the
        // name is enough.
        result->Sort(SortNone, SortDescending, recursive ? SortByPathDate : SortByNameDate, false);
        // With both comparators null these objects only answer whether two entries are the same
        // file.
        const _SortFileNameDate byName(nullptr, nullptr);
        const _SortFilePathDate byPath(nullptr, nullptr);
        const _SortFile& same = recursive ? static_cast<const _SortFile&>(byPath) : byName;
        // Each entry is compared with the kept one before it. For a.txt with times 9, 5 and 3, 5
        // is erased, then 3 meets 9 and goes too. Starting at the second entry needs a list that
        // isn't empty, as checked above.
        for (TFiles::iterator it = result->files.begin() + 1; it != result->files.end();)
            it = same(*it, *(it - 1)) ? result->files.erase(it) : it + 1;
    }
    result->fileCursor = result->files.begin();
    return true;
}

// The counterpart of FindByDir for folders: it searches just the resource and data paths and keeps
// folders of the same name from both.
bool FolderData::FindFolderByDir(shared_ptr<FolderData>& result, const wchar* folder, const wchar* folderPattern,
                                 bool recursive)
{
    if (!PrepareResult(result))
        return false;
    StringW res, data;
    AppPath(System::ePathResource, res);
    AppPath(System::ePathData, data);
    const wchar* relative = folder ? folder : u"";
    if (StartsWith(relative, res))
        relative += res.GetLength();
    else if (StartsWith(relative, data))
        relative += data.GetLength();
    const StringW rel(relative);
    shared_ptr<FolderData> work = New(u"");
    if (!work)
        return false;
    for (int kind = 0; kind < 2; ++kind) {
        // When both paths are the same, one pass is enough; a second would list each folder twice.
        if (kind == 1 && Files::EqualPaths(res.GetString(), data.GetString()))
            break;
        work->path.SetString(kind == 0 ? res.GetString() : data.GetString());
        Files::MakePath(work->path, rel.GetString());
        Files::AppendSeparator(work->path);
        // The null file pattern leaves files unread. Opening work again drops only its own
        // references, so the subfolders already merged live on in result.
        work->OpenFolderData(nullptr, folderPattern, recursive);
        result->Merge(work);
    }
    // Merge rewinds only the file cursor, so the folder cursor is set here.
    result->folderCursor = result->folders.begin();
    return true;
}

} // namespace pz
