// Path names of pz::Files: text edits on '/'-separated paths, and the few answers the system gives
// (absolute, canonical and current paths). The resource-URL prefix rule lives here too.
#include "FileUtilsP.h"

#include <Platform/IO/FileUtils.h>
#include <Platform/Strings/StrOps.h>
#include <Platform/Utils/System.h>

#include <QDir>
#include <QString>
#include <climits>
#include <cstdlib>

namespace pz {

namespace {

// Handed out by the pointer queries in place of null; being static, it stays valid as long as the
// program runs.
const wchar kPathsEmpty[1] = {0};

inline bool PathsIsSep(wchar c) { return c == u'/' || c == u'\\'; }

// Index of the last c in the first n units of s, or -1.
int32 PathsLast(const wchar* s, uint32 n, wchar c)
{
    for (int32 i = static_cast<int32>(n) - 1; i >= 0; --i) {
        if (s[i] == c)
            return i;
    }
    return -1;
}

uint32 PathsLen(const wchar* s) { return s ? static_cast<uint32>(wcslen(s)) : 0; }

// The copying form of an in-place edit.
template <StringWBase& (*Edit)(StringWBase&)> StringW PathsEdited(const wchar* path)
{
    StringW s(path);
    Edit(s);
    return s;
}

// Keeps the units [start, start + count) of path.
StringWBase& PathsKeep(StringWBase& path, uint32 start, uint32 count)
{
    const uint32 len = path.GetLength();
    // The tail goes first, while start + count still counts from the old beginning.
    if (start + count < len)
        path.Truncate(start + count);
    if (start > 0)
        path.Remove(0, start);
    return path;
}

// Start of the file part.
uint32 PathsFileStart(const wchar* s, uint32 n) { return static_cast<uint32>(PathsLast(s, n, u'/') + 1); }

// Null arguments of the pointer queries are callers' errors; they are taken as empty texts.
const wchar* PathsChecked(const wchar* pszStr, const char* function)
{
    if (pszStr)
        return pszStr;
    System::Assert(false, "pszStr != nullptr", function, __FILE__, __LINE__);
    return kPathsEmpty;
}

} // namespace

const QRegularExpression& _QrcPrefixExpression()
{
    static const QRegularExpression expression(QStringLiteral("^qrc:\\/+"));
    return expression;
}

QString _RemoveQrcPrefixIfExists(const wchar* path)
{
    QString text = path ? QString::fromUtf16(path) : QString();
    if (text.startsWith(QLatin1String("qrc:/"), Qt::CaseSensitive))
        text.replace(_QrcPrefixExpression(), QStringLiteral(":/"));
    return text;
}

// ---- Splitting ----

StringWBase& Files::ExtractFile(StringWBase& path)
{
    const uint32 n = path.GetLength();
    // Without a '/' the start is -1 + 1 = 0 and the whole text stays; "a/b/" has start 4, its
    // length, and becomes empty.
    const uint32 start = PathsFileStart(path.GetString(), n);
    return PathsKeep(path, start, n - start);
}

StringW Files::ExtractFile(const wchar* path) { return PathsEdited<&Files::ExtractFile>(path); }

// The file part is taken first so that a dot in a folder name is not cut at: "a.b/c" gives "c",
// where RemoveType first would leave "a".
StringWBase& Files::ExtractFileName(StringWBase& path) { return RemoveType(ExtractFile(path)); }

StringW Files::ExtractFileName(const wchar* path) { return PathsEdited<&Files::ExtractFileName>(path); }

// Text without a dot is emptied, while RemoveType leaves it as it is. "b.tar.gz" has its last dot
// at 5 and keeps the 2 units from 6, "gz".
StringWBase& Files::ExtractFileType(StringWBase& path)
{
    const uint32 n = path.GetLength();
    const int32 dot = PathsLast(path.GetString(), n, u'.');
    if (dot < 0) {
        path.Empty();
        return path;
    }
    return PathsKeep(path, static_cast<uint32>(dot) + 1, n - static_cast<uint32>(dot) - 1);
}

StringW Files::ExtractFileType(const wchar* path) { return PathsEdited<&Files::ExtractFileType>(path); }

// One trailing '/' is ignored, so "a/b/" gives "b"; with a second one the result is empty.
StringWBase& Files::ExtractLastName(StringWBase& path)
{
    uint32 n = path.GetLength();
    if (n > 0 && path.GetString()[n - 1] == u'/')
        path.Truncate(--n);
    return ExtractFile(path);
}

StringW Files::ExtractLastName(const wchar* path) { return PathsEdited<&Files::ExtractLastName>(path); }

// A path without ':' as its second character comes back whole, not empty. "C:/x" gives "C:/".
StringWBase& Files::ExtractDrive(StringWBase& path)
{
    if (path.GetLength() >= 2 && path.GetString()[1] == u':') {
        path.Truncate(2);
        path += u'/';
    }
    return path;
}

StringW Files::ExtractDrive(const wchar* path) { return PathsEdited<&Files::ExtractDrive>(path); }

StringWBase& Files::RemoveType(StringWBase& path)
{
    const int32 dot = PathsLast(path.GetString(), path.GetLength(), u'.');
    if (dot >= 0)
        path.Truncate(static_cast<uint32>(dot));
    return path;
}

StringW Files::RemoveType(const wchar* path) { return PathsEdited<&Files::RemoveType>(path); }

// Keeps the '/': "a/b" gives "a/". Text without one is left alone, where RemoveLastName answers
// ".".
StringWBase& Files::RemoveFileName(StringWBase& path)
{
    const int32 slash = PathsLast(path.GetString(), path.GetLength(), u'/');
    if (slash >= 0)
        path.Truncate(static_cast<uint32>(slash) + 1);
    return path;
}

StringW Files::RemoveFileName(const wchar* path) { return PathsEdited<&Files::RemoveFileName>(path); }

StringWBase& Files::RemoveLastName(StringWBase& path)
{
    // The shorter n only hides a trailing '/' from the search, so "a/b/" finds the slash at 1 and
    // gives "a/".
    uint32 n = path.GetLength();
    if (n > 0 && path.GetString()[n - 1] == u'/')
        --n;
    const int32 slash = PathsLast(path.GetString(), n, u'/');
    if (slash < 0)
        path.SetString(u".");
    else
        path.Truncate(static_cast<uint32>(slash) + 1);
    return path;
}

StringW Files::RemoveLastName(const wchar* path) { return PathsEdited<&Files::RemoveLastName>(path); }

// The result points into pszStr and lives as long as that text, or at kPathsEmpty when there is no
// dot.
const wchar* Files::GetFileType(const wchar* pszStr)
{
    pszStr = PathsChecked(pszStr, ConvertFuncName(__PRETTY_FUNCTION__, __FUNCTION__));
    const wchar* dot = wcsrchr(pszStr, u'.');
    return dot ? dot + 1 : kPathsEmpty;
}

// Unlike ExtractLastName, this gives an empty text when no '/' comes before the name: "b" gives
// "", while "a/b/" gives "b".
StringW Files::GetLastName(const wchar* pszStr)
{
    pszStr = PathsChecked(pszStr, ConvertFuncName(__PRETTY_FUNCTION__, __FUNCTION__));
    const uint32 n = PathsLen(pszStr);
    if (n == 0)
        return StringW();
    int32 end = static_cast<int32>(n) - 1;
    if (pszStr[end] == u'/') {
        if (end == 0 || pszStr[end - 1] == u'/')
            return StringW();
        --end;
    }
    const int32 slash = PathsLast(pszStr, static_cast<uint32>(end) + 1, u'/');
    if (slash < 0)
        return StringW();
    return StringW(pszStr + slash + 1, static_cast<uint32>(end - slash));
}

// Skips the longest common beginning, compared unit by unit and not by path part, and returns a
// pointer into path. With path "/a/b", base "/a" gives "/b" and base "/a/" gives "b".
const wchar* Files::GetRelative(const wchar* base, const wchar* path)
{
    if (!base || !path)
        return kPathsEmpty;
    uint32 i = 0;
    while (base[i] && path[i] && base[i] == path[i])
        ++i;
    return i == 0 ? kPathsEmpty : path + i;
}

// ---- Comparing ----

bool Files::EqualPaths(const wchar* a, const wchar* b)
{
    // The name is worked out only when an argument is null, the one case here in which
    // PathsChecked runs and uses it.
    const char* function = (a && b) ? nullptr : ConvertFuncName(__PRETTY_FUNCTION__, __FUNCTION__);
    a = a ? a : PathsChecked(a, function);
    b = b ? b : PathsChecked(b, function);
    return wcscmp(a, b) == 0;
}

int32 Files::ComparePaths(const wchar* a, const wchar* b)
{
    const char* function = (a && b) ? nullptr : ConvertFuncName(__PRETTY_FUNCTION__, __FUNCTION__);
    a = a ? a : PathsChecked(a, function);
    b = b ? b : PathsChecked(b, function);
    return wcscmp(a, b);
}

// ---- Joining and separator forms ----

StringWBase& Files::AppendSeparator(StringWBase& path)
{
    // The empty test must come first, as an empty path has no last character to look at; it
    // becomes "/".
    if (path.IsEmpty() || *path.GetPtrRev() != u'/')
        path += u'/';
    return path;
}

StringWBase& Files::ConvertHostToGenericPath(StringWBase& path)
{
    // The generic form is the one with '\', the host form the one with '/'.
    path.ReplaceChars(u"/", u'\\');
    return path;
}

StringW Files::ConvertHostToGenericPath(const wchar* path)
{
    return PathsEdited<&Files::ConvertHostToGenericPath>(path);
}

StringWBase& Files::ConvertGenericToHostPath(StringWBase& path)
{
    path.ReplaceChars(u"\\", u'/');
    return path;
}

StringW Files::ConvertGenericToHostPath(const wchar* path)
{
    return PathsEdited<&Files::ConvertGenericToHostPath>(path);
}

// Adds or drops a separator at the joint as needed: "a/" and "/b" give "a/b", as do "a" and "b".
// An empty path takes name without an added separator, so "b" stays relative; a null name leaves
// just the separators to convert.
StringWBase& Files::MakePath(StringWBase& path, const wchar* name)
{
    if (name) {
        const uint32 n = path.GetLength();
        if (n > 0) {
            const bool pathSep = PathsIsSep(path.GetString()[n - 1]);
            if (PathsIsSep(name[0])) {
                if (pathSep)
                    path.Truncate(n - 1);
            } else if (!pathSep) {
                path += u'\\';
            }
        }
        path += name;
    }
    path.ReplaceChars(u"\\/", u'/');
    return path;
}

// ---- Asking the system ----

bool Files::IsAbsolutePath(const wchar* path)
{
    if (!path || !*path)
        return false;
    return !QDir::isRelativePath(QString::fromUtf16(path));
}

StringWBase& Files::CanonicalPath(StringWBase& path)
{
    if (path.IsEmpty())
        return path;
    const StringA narrow(path.GetString());
    // On Linux realpath can write up to PATH_MAX bytes, which is 4096 with the terminator.
    char resolved[4096];
    // realpath resolves links and needs an existing path; when it fails, path stays as given.
    if (::realpath(narrow.GetString(), resolved))
        path.SetString(resolved);
    return path;
}

StringW Files::CanonicalPath(const wchar* path) { return PathsEdited<&Files::CanonicalPath>(path); }

// The result ends in '/', so a name can be appended directly.
bool Files::GetCurrentPath(StringW& path)
{
    const QString current = QDir::toNativeSeparators(QDir::current().absolutePath());
    path.SetString(reinterpret_cast<const wchar*>(current.utf16()), static_cast<uint32>(current.size()));
    AppendSeparator(path);
    return true;
}

} // namespace pz
