#pragma once
// The folder listing's directory reader: readdir and fstatat over one folder of the local file
// system, giving the entries Qt's directory classes give for QDir::Files and for
// QDir::Dirs | NoDot | NoDotDot (no hidden entries; links followed; broken links, sockets, pipes
// and devices left out) with Qt's case-blind wildcard filter, but no Qt object per entry: the
// listing of a large folder was spent in Qt's per-entry dates, strings and file information.
#include <Platform/Strings/DString.h>
#include <Platform/Types.h>

#include <QByteArray>

#include <sys/stat.h>

#include <dirent.h>
#include <limits.h>

namespace pz {
namespace folderscan {

// Qt's wildcard name filter ('*' any run, '?' one UTF-16 unit, every other unit itself, case
// folded unit by unit as QChar::toLower does). Bracket sets are not handled here (Handles).
class WildcardName {
public:
    // A null pattern matches every name, as a listing without a name filter does.
    explicit WildcardName(const wchar* pattern);
    bool Matches(const wchar* name, uint32 length) const;

private:
    const wchar* m_Pattern;
    uint32 m_Length = 0;
    bool m_All = false;
};

class FolderScan {
public:
    enum EKind { eFiles, eFolders };

    // False for what this reader leaves to Qt's directory classes: resource and relative paths,
    // paths Qt would clean ("//", "." or ".." components) and patterns with bracket sets.
    static bool Handles(const StringWBase& folder, const wchar* pattern);

    // The folder as given to Handles; one that cannot be opened lists nothing. No memory of the
    // heap is taken for the entries' paths.
    FolderScan(const StringWBase& folder, EKind kind, const wchar* pattern);
    ~FolderScan();
    FolderScan(const FolderScan&) = delete;
    FolderScan& operator=(const FolderScan&) = delete;

    // Moves to the next accepted entry; false at the end.
    bool Next();

    // The entry's absolute path ('/' separators, as Qt's absolute file path) and its length in
    // units, valid until Next.
    const wchar* Path() const { return m_Path; }
    uint32 PathLength() const { return m_PathLength; }
    // The bare name in UTF-8, as Qt's file name converted by QString::toUtf8.
    const char* NameUtf8(uint32& length);
    // Modification time in milliseconds since 1970, as QFileInfo::lastModified gives it.
    int64 MSecs() const;
    uint64 Size() const { return static_cast<uint64>(m_Stat.st_size); }

private:
    bool Accept(const struct dirent& entry);

    DIR* m_Dir = nullptr;
    EKind m_Kind;
    WildcardName m_Name;
    // Base, '/', the current name and a terminating 0, without memory of the heap: a folder that
    // opens has a name of fewer than PATH_MAX bytes, each byte at most one unit, and a name below it
    // at most NAME_MAX units.
    wchar m_Path[PATH_MAX + NAME_MAX + 2];
    uint32 m_BaseLength = 0; // units of the base and its '/'
    uint32 m_PathLength = 0;
    const char* m_Raw = nullptr;
    uint32 m_RawLength = 0;
    bool m_Ascii = true;
    QByteArray m_Utf8;
    struct stat m_Stat;
};

} // namespace folderscan
} // namespace pz
