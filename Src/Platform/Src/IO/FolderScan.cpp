#include "FolderScan.h"

#include <Platform/Strings/StrOps.h>

#include <QByteArray>
#include <QChar>
#include <QFile>
#include <QString>

#include <algorithm>
#include <fcntl.h>

namespace pz {
namespace folderscan {

namespace {

// QChar::toLower of one UTF-16 unit; Qt is asked only outside ASCII.
inline wchar Lower(wchar c)
{
    if (c < 0x80)
        return c >= u'A' && c <= u'Z' ? static_cast<wchar>(c + 32) : c;
    return static_cast<wchar>(QChar::toLower(static_cast<uint>(c)));
}

bool IsCleanAbsolute(const wchar* p, uint32 n)
{
    if (n == 0 || p[0] != u'/')
        return false;
    for (uint32 i = 0; i < n; ++i) {
        if (p[i] != u'/')
            continue;
        // Component after this '/': empty (a '//'; a single trailing '/' is fine), "." or "..".
        const uint32 j = i + 1;
        if (j < n && p[j] == u'/')
            return false;
        if (j < n && p[j] == u'.') {
            const bool dot = j + 1 == n || p[j + 1] == u'/';
            const bool dotdot = j + 1 < n && p[j + 1] == u'.' && (j + 2 == n || p[j + 2] == u'/');
            if (dot || dotdot)
                return false;
        }
    }
    return true;
}

} // namespace

WildcardName::WildcardName(const wchar* pattern) : m_Pattern(pattern)
{
    m_All = !pattern;
    if (pattern) {
        m_Length = static_cast<uint32>(wcslen(pattern));
        m_All = m_Length == 1 && pattern[0] == u'*';
    }
}

bool WildcardName::Matches(const wchar* name, uint32 length) const
{
    if (m_All)
        return true;
    // Greedy '*' with a return to the last one on a mismatch: exact for '*', '?' and single units.
    uint32 p = 0, n = 0;
    uint32 starP = UINT32_MAX, starN = 0;
    while (n < length) {
        if (p < m_Length && m_Pattern[p] == u'*') {
            starP = p++;
            starN = n;
        } else if (p < m_Length && (m_Pattern[p] == u'?' || Lower(m_Pattern[p]) == Lower(name[n]))) {
            ++p;
            ++n;
        } else if (starP != UINT32_MAX) {
            p = starP + 1;
            n = ++starN;
        } else {
            return false;
        }
    }
    while (p < m_Length && m_Pattern[p] == u'*')
        ++p;
    return p == m_Length;
}

bool FolderScan::Handles(const StringWBase& folder, const wchar* pattern)
{
    if (pattern && wcschr(pattern, u'['))
        return false;
    return IsCleanAbsolute(folder.GetString(), folder.GetLength());
}

FolderScan::FolderScan(const StringWBase& folder, EKind kind, const wchar* pattern) : m_Kind(kind), m_Name(pattern)
{
    const wchar* text = folder.GetString();
    uint32 base = folder.GetLength();
    while (base > 0 && text[base - 1] == u'/')
        --base;
    // Qt's own conversion of the folder's name to the file system's bytes.
    const QByteArray native = QFile::encodeName(QString::fromUtf16(text, static_cast<int>(base)) + QLatin1Char('/'));
    m_Dir = ::opendir(native.constData());
    if (!m_Dir)
        return;
    if (base >= PATH_MAX) {
        ::closedir(m_Dir);
        m_Dir = nullptr;
        return;
    }
    m_BaseLength = base + 1;
    std::copy(text, text + base, m_Path);
    m_Path[base] = u'/';
}

FolderScan::~FolderScan()
{
    if (m_Dir)
        ::closedir(m_Dir);
}

bool FolderScan::Next()
{
    if (!m_Dir)
        return false;
    while (const struct dirent* entry = ::readdir(m_Dir)) {
        if (Accept(*entry))
            return true;
    }
    return false;
}

bool FolderScan::Accept(const struct dirent& entry)
{
    // Hidden entries ('.' first, which also covers "." and "..") never appear.
    if (entry.d_name[0] == '.')
        return false;
    const unsigned char type = entry.d_type;
    const bool wantFiles = m_Kind == eFiles;
    if (type == DT_DIR ? wantFiles : (type == DT_REG ? !wantFiles : type != DT_LNK && type != DT_UNKNOWN))
        return false;

    m_Raw = entry.d_name;
    m_RawLength = static_cast<uint32>(strlen(entry.d_name));
    m_Ascii = true;
    for (uint32 i = 0; i < m_RawLength && m_Ascii; ++i)
        m_Ascii = static_cast<unsigned char>(m_Raw[i]) < 0x80;
    wchar* name = m_Path + m_BaseLength;
    uint32 units = m_RawLength;
    if (m_Ascii) {
        for (uint32 i = 0; i < m_RawLength; ++i)
            name[i] = static_cast<wchar>(m_Raw[i]);
    } else {
        // Other bytes as Qt decodes file names, so that the path opens again through Qt.
        const QString decoded = QFile::decodeName(QByteArray::fromRawData(m_Raw, static_cast<int>(m_RawLength)));
        units = static_cast<uint32>(decoded.size());
        if (units > NAME_MAX)
            return false; // not from a name of NAME_MAX bytes
        std::copy(decoded.utf16(), decoded.utf16() + units, name);
    }
    name[units] = 0;
    m_PathLength = m_BaseLength + units;
    if (!m_Name.Matches(name, units))
        return false;

    // Sizes and times are those of a link's target; a link without one is left out.
    if (::fstatat(::dirfd(m_Dir), m_Raw, &m_Stat, 0) != 0)
        return false;
    if (S_ISDIR(m_Stat.st_mode))
        return !wantFiles;
    if (S_ISREG(m_Stat.st_mode))
        return wantFiles;
    // Qt lists a link to a pipe, socket or device among the files and among the folders alike,
    // but not such an entry itself.
    if (type == DT_LNK)
        return true;
    struct stat own;
    return type == DT_UNKNOWN && ::fstatat(::dirfd(m_Dir), m_Raw, &own, AT_SYMLINK_NOFOLLOW) == 0 && S_ISLNK(own.st_mode);
}

const char* FolderScan::NameUtf8(uint32& length)
{
    if (m_Ascii) {
        length = m_RawLength;
        return m_Raw;
    }
    m_Utf8 = QString::fromUtf16(m_Path + m_BaseLength, static_cast<int>(m_PathLength - m_BaseLength)).toUtf8();
    length = static_cast<uint32>(m_Utf8.size());
    return m_Utf8.constData();
}

int64 FolderScan::MSecs() const
{
    return static_cast<int64>(m_Stat.st_mtim.tv_sec) * 1000 + m_Stat.st_mtim.tv_nsec / 1000000;
}

} // namespace folderscan
} // namespace pz
