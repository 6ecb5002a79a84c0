#include <Platform/Alloc/MemMgr.h>
#include <Platform/IO/BuffBinFile.h>
#include <Platform/IO/FileBundle.h>
#include <Platform/IO/Log.h>
#include <Platform/Utils/Platform.h>
#include <Platform/Utils/System.h>
#include <Platform/Utils/auto_thread_buff_ptr.h>
#include <cstring>

namespace pz {
namespace filebundle_detail {

// Assertions name the bundle's source as it has always been reported.
const char* const kFileBundleSrc = "Src/Platform/Src/IO/File/FileBundle";

const long kHeadPos = 64;
const unsigned long kEntrySize = 12;
const unsigned long kWindowSize = 16384;

void* HeapAlloc(unsigned long n)
{
    Platform::PPlatformData* data = Platform::GetPlatformDataPtr();
    return data && data->m_pMemMgr ? data->m_pMemMgr->Malloc(n) : nullptr;
}

} // namespace filebundle_detail

#define PZ_FILEBUNDLE_FAIL(text) ::pz::System::Assert(false, text, PZ_FUNC_NAME, filebundle_detail::kFileBundleSrc, __LINE__)

// ---- Shares of the bundle file ------------------------------------------------------------

FileBundle::CSharedFile::CSharedFile(const CSharedFile& shfile) { Take(shfile); }

FileBundle::CSharedFile& FileBundle::CSharedFile::operator=(const CSharedFile& shfile)
{
    if (this != &shfile) {
        Reset();
        Take(shfile);
    }
    return *this;
}

void FileBundle::CSharedFile::Take(const CSharedFile& shfile)
{
    if (!((shfile.m_pRefCount && *shfile.m_pRefCount > 0 && shfile.m_pFile) || (!shfile.m_pRefCount && !shfile.m_pFile)))
        PZ_FILEBUNDLE_FAIL("(shfile.m_pRefCount && *shfile.m_pRefCount > 0 && shfile.m_pFile) || "
                           "(!shfile.m_pRefCount && !shfile.m_pFile)");
    if (!shfile.m_pRefCount || !shfile.m_pFile)
        return;
    m_pRefCount = shfile.m_pRefCount;
    m_pFile = shfile.m_pFile;
    ++*m_pRefCount;
}

void FileBundle::CSharedFile::Attach(Stream* file, size_t* count)
{
    if (file == m_pFile && count == m_pRefCount && count) {
        ++*count;
        return;
    }
    Reset();
    if (!file || !count)
        return;
    if (*count == 0)
        PZ_FILEBUNDLE_FAIL("*m_pRefCount > 0");
    m_pRefCount = count;
    m_pFile = file;
    ++*m_pRefCount;
}

void FileBundle::CSharedFile::Reset()
{
    if (!((m_pRefCount && *m_pRefCount > 0 && m_pFile) || (!m_pRefCount && !m_pFile)))
        PZ_FILEBUNDLE_FAIL("(m_pRefCount && *m_pRefCount > 0 && m_pFile) || (!m_pRefCount && !m_pFile)");
    // A count already at 0 belongs to a file someone else destroyed: touching it again would
    // destroy it twice.
    if (m_pRefCount && m_pFile && *m_pRefCount > 0 && --*m_pRefCount == 0) {
        HeapFree(m_pRefCount);
        delete m_pFile;
    }
    m_pRefCount = nullptr;
    m_pFile = nullptr;
}

// ---- The bundle -----------------------------------------------------------------------------

uint32 FileBundle::HashName(const char* name, size_t length)
{
    uint32 h = 0;
    for (size_t i = 0; i < length; ++i)
        h = h * 31u + static_cast<uint32>(static_cast<int32>(static_cast<signed char>(name[i])));
    return h;
}

uint32 FileBundle::HashName(const char* name) { return name ? HashName(name, std::strlen(name)) : 0; }

FileBundle::FileBundle()
    : m_toc(nullptr), m_nFilesCount(0), m_pSharedFile(nullptr), m_nDataEnd(0), m_bSuspended(false)
{
}

FileBundle::~FileBundle() { CloseBundle(); }

bool FileBundle::OpenBundle(const wchar* path)
{
    if ((m_pSharedFile != nullptr) != (m_toc != nullptr))
        PZ_FILEBUNDLE_FAIL("(!m_pSharedFile && !m_toc) || (m_pSharedFile && m_toc)");
    if (m_pSharedFile) {
        PZ_FILEBUNDLE_FAIL("DO_NOT_OPEN_BUNDLE_TWICE");
        return false;
    }
    m_path = u"";
    return OpenAt(path, false);
}

bool FileBundle::OpenAt(const wchar* path, bool reopening)
{
    using namespace filebundle_detail;
    if (!path || !*path)
        return false;
    BuffBinFile* file = new BuffBinFile();
    if (!file)
        return false;
    if (!file->Open(path, BinFile::eRead, kWindowSize)) {
        delete file;
        return false;
    }
    size_t* count = static_cast<size_t*>(HeapAlloc(sizeof(size_t)));
    CSharedFile* pSharedFile = count ? new CSharedFile() : nullptr;
    if (!pSharedFile) {
        HeapFree(count);
        delete file;
        return false;
    }
    *count = 1;
    pSharedFile->m_pRefCount = count;
    pSharedFile->m_pFile = file;
    if (!pSharedFile->GetFile())
        PZ_FILEBUNDLE_FAIL("pSharedFile->GetFile() != __null");
    if (!reopening)
        m_path = path;

    HeapFree(m_toc);
    m_toc = nullptr;
    m_nFilesCount = 0;
    m_nDataEnd = 0;
    auto drop = [&]() {
        HeapFree(m_toc);
        m_toc = nullptr;
        m_nFilesCount = 0;
        m_nDataEnd = 0;
        pSharedFile->Reset();
        delete pSharedFile;
        return false;
    };

    unsigned char sig[2] = {0, 0};
    uint32 nCount = 0;
    if (!file->Seek(kHeadPos, Stream::eSeekStart) || file->Read(sig, 2) != 2 || sig[0] != 'B' || sig[1] != 'D' ||
        file->Read(&nCount, 4) != 4) {
        PZ_FILEBUNDLE_FAIL("NOT_FILE_BUNDLE");
        return drop();
    }
    m_nFilesCount = static_cast<uint16>(nCount);
    int64 dataEnd = 0;
    const bool endRead = file->Read(&dataEnd, 8) == 8;
    m_nDataEnd = dataEnd;

    // The table and the data end are checked against the file before anything is allocated or
    // trusted: every member range must then lie inside the file.
    const unsigned long tableBytes = kEntrySize * m_nFilesCount;
    const int64 fileSize = file->GetSize();
    if (!endRead || fileSize < TocEnd()) {
        PZ_FILEBUNDLE_FAIL("INVALID_FILE_BUNDLE_VERSION");
        return drop();
    }
    // One byte at least, so that an empty bundle still holds a table (the open-state invariant).
    m_toc = static_cast<unsigned char*>(HeapAlloc(tableBytes ? tableBytes : 1));
    if (!m_toc)
        return drop();
    if (file->Read(m_toc, tableBytes) != tableBytes || m_nDataEnd < TocEnd() || m_nDataEnd > fileSize) {
        PZ_FILEBUNDLE_FAIL("INVALID_FILE_BUNDLE_VERSION");
        return drop();
    }
    m_pSharedFile = pSharedFile;
    m_bSuspended = false;
    return true;
}

void FileBundle::CloseBundle()
{
    if (m_pSharedFile) {
        if (!(m_pSharedFile->GetCount() == 1 && m_pSharedFile->GetFile()))
            PZ_FILEBUNDLE_FAIL("!m_pSharedFile || (m_pSharedFile->GetCount() == 1 && m_pSharedFile->GetFile())");
        m_pSharedFile->Reset();
        delete m_pSharedFile;
        m_pSharedFile = nullptr;
    }
    HeapFree(m_toc);
    m_toc = nullptr;
    m_nDataEnd = 0;
    m_nFilesCount = 0;
    m_bSuspended = false;
}

bool FileBundle::IsOpen() const
{
    if ((m_pSharedFile != nullptr) != (m_toc != nullptr))
        PZ_FILEBUNDLE_FAIL("(!m_pSharedFile && !m_toc) || (m_pSharedFile && m_toc)");
    return m_pSharedFile != nullptr;
}

bool FileBundle::HasOpenFile() const
{
    return m_toc && m_pSharedFile && m_pSharedFile->GetFile() && m_pSharedFile->GetCount() > 0;
}

bool FileBundle::Resume()
{
    // The old file stays alive while member streams hold it; they read nothing more from it.
    if (m_pSharedFile) {
        m_pSharedFile->Reset();
        delete m_pSharedFile;
        m_pSharedFile = nullptr;
    }
    HeapFree(m_toc);
    m_toc = nullptr;
    m_bSuspended = false;
    return OpenAt(m_path.GetString(), true);
}

void FileBundle::Suspend()
{
    if (!m_pSharedFile || m_bSuspended)
        return;
    m_bSuspended = true;
    if (Stream* file = m_pSharedFile->GetFile())
        file->Close();
}

uint32 FileBundle::EntryHash(uint32 index) const
{
    uint32 h;
    std::memcpy(&h, m_toc + index * filebundle_detail::kEntrySize, 4);
    return h;
}

int64 FileBundle::EntryOffset(uint32 index) const
{
    int64 off;
    std::memcpy(&off, m_toc + index * filebundle_detail::kEntrySize + 4, 8);
    return off;
}

bool FileBundle::LocateMember(uint32 index, TMember& out) const
{
    Stream* file = m_pSharedFile ? m_pSharedFile->GetFile() : nullptr;
    const int64 off = EntryOffset(index);
    uint32 n = 0;
    // A record must start after the table and leave room for its name length before the data
    // end; its name and data must end by the next record (or the data end), never beyond.
    bool ok = file && off >= TocEnd() && off <= m_nDataEnd - 4 && file->Seek(static_cast<long>(off), Stream::eSeekStart) &&
              file->Read(&n, 4) == 4;
    if (ok) {
        const int64 start = off + 4 + static_cast<int64>(n);
        const int64 end = index + 1u < m_nFilesCount ? EntryOffset(index + 1) : m_nDataEnd;
        // The range is checked before the size is taken: a hostile next offset (INT64_MIN)
        // would overflow the difference.
        ok = start <= end && end <= m_nDataEnd;
        if (ok) {
            out.start = start;
            out.size = end - start;
            out.nameLength = n;
        }
    }
    if (!ok)
        PZ_FILEBUNDLE_FAIL("INVALID_BUNDLE_MEMBER");
    return ok;
}

bool FileBundle::ReadStoredName(const TMember& member, uint32 index, StringA& out) const
{
    out.Empty();
    Stream* file = m_pSharedFile->GetFile();
    if (member.nameLength == 0)
        return true;
    if (!out.SetLength(member.nameLength))
        return false;
    if (!file->Seek(static_cast<long>(EntryOffset(index) + 4), Stream::eSeekStart) ||
        file->Read(out.GetPtr(), member.nameLength) != member.nameLength) {
        out.Empty();
        return false;
    }
    return true;
}

Stream* FileBundle::OpenFile(uint32 index)
{
    if (!HasOpenFile() || index >= m_nFilesCount || (m_bSuspended && (!Resume() || index >= m_nFilesCount))) {
        PZ_FILEBUNDLE_FAIL("BUNDLE_NOT_OPEN");
        return nullptr;
    }
    TMember member;
    if (!LocateMember(index, member))
        return nullptr;
    return new CFileReader(*m_pSharedFile, member.start, member.size);
}

Stream* FileBundle::OpenFile(const char* name)
{
    if (!name || !HasOpenFile() || m_nFilesCount == 0 || (m_bSuspended && (!Resume() || m_nFilesCount == 0))) {
        PZ_FILEBUNDLE_FAIL("BUNDLE_NOT_OPEN");
        return nullptr;
    }
    const size_t length = std::strlen(name);
    const uint32 hash = HashName(name, length);
    uint32 lo = 0, hi = m_nFilesCount;
    while (lo < hi) {
        const uint32 mid = lo + (hi - lo) / 2;
        if (EntryHash(mid) < hash)
            lo = mid + 1;
        else
            hi = mid;
    }
    // Names that hash alike are told apart by the stored name, so a colliding name never opens
    // another member's data.
    for (uint32 i = lo; i < m_nFilesCount && EntryHash(i) == hash; ++i) {
        TMember member;
        if (!LocateMember(i, member) || member.nameLength != length)
            continue;
        StringA stored;
        if (ReadStoredName(member, i, stored) && std::memcmp(stored.GetString(), name, length) == 0)
            return new CFileReader(*m_pSharedFile, member.start, member.size);
    }
    return nullptr;
}

int64 FileBundle::GetFileSize(uint32 index) const
{
    FileBundle* self = const_cast<FileBundle*>(this);
    if (!m_toc || index >= m_nFilesCount || (m_bSuspended && (!self->Resume() || index >= m_nFilesCount)) ||
        !HasOpenFile())
        return 0;
    TMember member;
    return LocateMember(index, member) ? member.size : 0;
}

StringA FileBundle::GetFileName(uint32 index) const
{
    FileBundle* self = const_cast<FileBundle*>(this);
    StringA name;
    if (!m_toc || index >= m_nFilesCount || (m_bSuspended && (!self->Resume() || index >= m_nFilesCount)) ||
        !HasOpenFile())
        return name;
    TMember member;
    if (LocateMember(index, member))
        ReadStoredName(member, index, name);
    return name;
}

Stream* FileBundle::GetBundleStream()
{
    if (!m_pSharedFile || (m_bSuspended && !Resume()))
        return nullptr;
    return m_pSharedFile->GetFile();
}

// ---- Member streams -----------------------------------------------------------------------

CFileReader::CFileReader(const FileBundle::CSharedFile& file, int64 start, int64 size)
    : m_SharedFile(file), m_nStart(start), m_nSize(size), m_nCurrentPos(start)
{
    if (!(m_SharedFile.GetFile() != nullptr && m_nStart >= 0 && m_nSize >= 0))
        PZ_FILEBUNDLE_FAIL("m_SharedFile.GetFile() != nullptr && m_nStart >= 0 && m_nSize >= 0");
}

CFileReader::~CFileReader() { m_SharedFile.Reset(); }

void CFileReader::Close() { m_SharedFile.Reset(); }

bool CFileReader::CheckFile() const
{
    if (m_SharedFile.GetFile())
        return true;
    PZ_FILEBUNDLE_FAIL("m_SharedFile.GetFile() != nullptr");
    return false;
}

long CFileReader::GetSize() const
{
    CheckFile();
    return static_cast<long>(m_nSize);
}

long CFileReader::Tell() const
{
    CheckFile();
    return static_cast<long>(m_nCurrentPos - m_nStart);
}

bool CFileReader::Seek(long offset, PSeekPos origin)
{
    CheckFile();
    int64 target = m_nCurrentPos;
    bool overflow = false;
    switch (origin) {
    case eSeekStart: overflow = __builtin_add_overflow(m_nStart, static_cast<int64>(offset), &target); break;
    case eSeekCurrent: overflow = __builtin_add_overflow(m_nCurrentPos, static_cast<int64>(offset), &target); break;
    // From the end the offset counts backwards, towards the member's start.
    case eSeekEnd: overflow = __builtin_sub_overflow(m_nStart + m_nSize, static_cast<int64>(offset), &target); break;
    default: break;
    }
    if (overflow)
        return false;
    m_nCurrentPos = target;
    return m_nStart <= m_nCurrentPos && m_nCurrentPos <= m_nStart + m_nSize;
}

unsigned long CFileReader::Read(void* dst, unsigned long n)
{
    Stream* pFile = m_SharedFile.GetFile();
    const bool inside = m_nStart <= m_nCurrentPos && m_nCurrentPos <= m_nStart + m_nSize;
    if (!pFile)
        PZ_FILEBUNDLE_FAIL("pFile != nullptr");
    if (!inside)
        PZ_FILEBUNDLE_FAIL("m_nStart <= m_nCurrentPos && m_nCurrentPos <= m_nStart + m_nSize");
    if (!pFile || !inside)
        return 0;
    const int64 left = m_nStart + m_nSize - m_nCurrentPos;
    if (left == 0 || n == 0)
        return 0;
    // A suspended bundle has closed the file: nothing can be positioned in it any more.
    if (!pFile->IsOpen() || !pFile->Seek(static_cast<long>(m_nCurrentPos), eSeekStart)) {
        PZ_FILEBUNDLE_FAIL("FILE_SEEK_FAILED");
        return 0;
    }
    const unsigned long want = static_cast<uint64>(left) < n ? static_cast<unsigned long>(left) : n;
    unsigned long got = pFile->Read(dst, want);
    if (got > want)
        got = want;
    m_nCurrentPos += static_cast<int64>(got);
    return got;
}

bool CFileReader::Read(char& v) { return ReadExact(&v, sizeof v); }
bool CFileReader::Read(signed char& v) { return ReadExact(&v, sizeof v); }
bool CFileReader::Read(unsigned char& v) { return ReadExact(&v, sizeof v); }
bool CFileReader::Read(short& v) { return ReadExact(&v, sizeof v); }
bool CFileReader::Read(unsigned short& v) { return ReadExact(&v, sizeof v); }
bool CFileReader::Read(int& v) { return ReadExact(&v, sizeof v); }
bool CFileReader::Read(unsigned int& v) { return ReadExact(&v, sizeof v); }
bool CFileReader::Read(long& v) { return ReadExact(&v, sizeof v); }
bool CFileReader::Read(unsigned long& v) { return ReadExact(&v, sizeof v); }
bool CFileReader::Read(float& v) { return ReadExact(&v, sizeof v); }
bool CFileReader::Read(double& v) { return ReadExact(&v, sizeof v); }

bool CFileReader::Read(unsigned long, char*)
{
    PZ_FILEBUNDLE_FAIL("DO_NOT_ALLOW_UNSAFE_STRING_READ");
    return false;
}

bool CFileReader::Read(unsigned long, char16_t*)
{
    PZ_FILEBUNDLE_FAIL("DO_NOT_ALLOW_UNSAFE_STRING_READ");
    return false;
}

bool CFileReader::ReadCount(uint32& count, uint64 unit)
{
    if (!ReadExact(&count, 4))
        return false;
    const int64 left = m_nStart + m_nSize - m_nCurrentPos;
    // A count beyond what the member still holds is refused before the string is sized for it.
    return left >= 0 && static_cast<uint64>(count) * unit <= static_cast<uint64>(left);
}

bool CFileReader::Read(StringA& v)
{
    uint32 count = 0;
    if (!ReadCount(count, 1))
        return false;
    if (count == 0) {
        v.Empty();
        return true;
    }
    return v.SetLength(count) && ReadExact(v.GetPtr(), count);
}

bool CFileReader::Read(StringW& v)
{
    uint32 count = 0;
    if (!ReadCount(count, 2))
        return false;
    if (count == 0) {
        v.Empty();
        return true;
    }
    return v.SetLength(count) && ReadExact(v.GetPtr(), static_cast<unsigned long>(count) * 2);
}

bool CFileReader::Refuse() const
{
    PZ_FILEBUNDLE_FAIL("Write_NOT_SUPORTED");
    return false;
}

unsigned long CFileReader::Write(const void*, unsigned long)
{
    Refuse();
    return 0;
}

bool CFileReader::Write(char) { return Refuse(); }
bool CFileReader::Write(signed char) { return Refuse(); }
bool CFileReader::Write(unsigned char) { return Refuse(); }
bool CFileReader::Write(short) { return Refuse(); }
bool CFileReader::Write(unsigned short) { return Refuse(); }
bool CFileReader::Write(int) { return Refuse(); }
bool CFileReader::Write(unsigned int) { return Refuse(); }
bool CFileReader::Write(const long&) { return Refuse(); }
bool CFileReader::Write(const unsigned long&) { return Refuse(); }
bool CFileReader::Write(float) { return Refuse(); }
bool CFileReader::Write(double) { return Refuse(); }
bool CFileReader::Write(const char*) { return Refuse(); }
bool CFileReader::Write(const char16_t*) { return Refuse(); }
bool CFileReader::Write(const StringA&) { return Refuse(); }
bool CFileReader::Write(const StringW&) { return Refuse(); }

bool CFileReader::SetSize(long)
{
    PZ_FILEBUNDLE_FAIL("SetSize_NOT_SUPORTED");
    return false;
}

bool CFileReader::CopyFrom(Stream&, unsigned long, unsigned long, unsigned long)
{
    PZ_FILEBUNDLE_FAIL("CopyFrom_NOT_SUPORTED");
    return false;
}

bool CFileReader::CopyTo(Stream& dst, unsigned long srcPos, unsigned long dstPos, unsigned long n)
{
    CheckFile();
    if (m_nSize < 0 || srcPos > static_cast<uint64>(m_nSize))
        return false;
    m_nCurrentPos = m_nStart + static_cast<int64>(srcPos);
    if (!dst.Seek(static_cast<long>(dstPos), eSeekStart))
        return false;
    const unsigned long left = static_cast<unsigned long>(m_nSize) - srcPos;
    if (n == 0)
        n = left;
    else if (n > left)
        return false;
    const unsigned long cap = Platform::PThreadWorkBuffPtr::WorkBuffPtrSize(true);
    auto_thread_buff_ptr<unsigned char> buff(cap);
    if (!buff.get() || cap == 0)
        return false;
    while (n) {
        const unsigned long h = n < cap ? n : cap;
        if (Read(buff.get(), h) != h || dst.Write(buff.get(), h) != h)
            return false;
        n -= h;
    }
    return true;
}

bool CFileReader::IsOpen() const
{
    Stream* file = m_SharedFile.GetFile();
    return file ? file->IsOpen() : false;
}

#undef PZ_FILEBUNDLE_FAIL

} // namespace pz
