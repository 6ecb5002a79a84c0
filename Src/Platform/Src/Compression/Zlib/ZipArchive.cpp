// Zip archives over minizip: writing files and folder trees, reading archives held in files or in
// any pz::Stream, and extracting entries to memory, to a collector or to a folder.
//
// Extraction never writes outside its target: names that are absolute or hold a ".." component
// are refused, and an entry whose data is short or fails its CRC check fails (its partial output
// file is removed).
#include <Platform/Compression/Zip.h>
#include <Platform/DateTime/Time.h>
#include <Platform/IO/BinFile.h>
#include <Platform/IO/FileUtils.h>
#include <Platform/IO/FolderData.h>
#include <Platform/IO/StreamBase.h>
#include <Platform/Strings/DString.h>
#include <Platform/Strings/StrOps.h>
#include <Platform/Strings/Utf.h>
#include <Platform/Utils/System.h>

#include <minizip/unzip.h>
#include <minizip/zip.h>

#include <cstring>
#include <sys/stat.h>

namespace pz {

// Every transfer goes through the object's buffer in pieces of this size.
constexpr unsigned long kZipArchivePiece = 524288;

// The archive functions' view of the object's private state.
struct ZipArchiveAccess {
    static unzFile Unzip(Zip& z) { return static_cast<unzFile>(z.m_pUnzip.p); }
    static zipFile ZipHandle(Zip& z) { return static_cast<zipFile>(z.m_pZip.p); }
    // The copy buffer with room for one piece; null when it cannot grow.
    static uint8* Piece(Zip& z) { return z.GrowBuffer(kZipArchivePiece + 64) ? z.m_Data.data() : nullptr; }
};

namespace zip_archive_detail {

// One character less than the fixed base folder arrays, which leaves room for the terminator.
constexpr uint32 kMaxPath = Zip::kBaseFolderSize - 1;
constexpr unsigned kNameBytes = 4095;
constexpr unsigned kCommentBytes = 255;

// '\' and '/' both become '/'.
void Slashes(StringWBase& s) { s.ReplaceChars(u"\\", u'/'); }

// Refuses a string that is too long rather than cutting it, since a cut base folder would name
// another place. dst must have room for kBaseFolderSize characters.
bool ToFixed(wchar* dst, const StringWBase& s)
{
    if (s.GetLength() > kMaxPath)
        return false;
    std::memcpy(dst, s.GetString(), (s.GetLength() + 1) * sizeof(wchar));
    return true;
}

// Whether something exists at path; isDir tells whether it is a folder.
bool Probe(const wchar* path, bool& isDir)
{
    StringA u8(path);
    struct stat st;
    // Any failure of stat counts as "not there", a denied folder on the way included. Links are
    // followed, so a link to a folder is reported as a folder.
    if (::stat(u8.GetString(), &st) != 0)
        return false;
    isDir = S_ISDIR(st.st_mode);
    return true;
}

bool EndsWithSlash(const StringWBase& s) { return s.GetLength() > 0 && *s.GetPtrRev() == u'/'; }

// The part after the last '/'.
const wchar* FileNamePart(const wchar* path)
{
    const wchar* slash = wcsrchr(path, u'/');
    return slash ? slash + 1 : path;
}

// A name that stays inside the folder it is joined to: relative, no ".." component.
bool IsContainedName(const wchar* name)
{
    // Expects '/' separators, so callers run Slashes first. An empty name is refused because it
    // would stand for the folder itself.
    if (!name[0] || name[0] == u'/')
        return false;
    const wchar* part = name;
    for (;;) {
        const wchar* end = part;
        while (*end && *end != u'/')
            ++end;
        // Only a component of exactly two dots is refused: "a/../b" fails, while "a..b" and "..."
        // pass.
        if (end - part == 2 && part[0] == u'.' && part[1] == u'.')
            return false;
        if (!*end)
            return true;
        part = end + 1;
    }
}

// MS-DOS dates begin in 1980: earlier fields would overflow minizip's year bits.
void ToZipTime(tm_zip& out, const Time::PDateTime& dt)
{
    if (dt.year < 1980) {
        out.tm_year = 1980;
        out.tm_mon = 0;
        out.tm_mday = 1;
        out.tm_hour = out.tm_min = out.tm_sec = 0;
        return;
    }
    out.tm_year = static_cast<uInt>(dt.year);
    // tm_zip counts months from 0, so December goes in as 11. A month or day of 0 falls back to
    // the first one instead of wrapping round as unsigned.
    out.tm_mon = static_cast<uInt>(dt.month > 0 ? dt.month - 1 : 0);
    out.tm_mday = static_cast<uInt>(dt.day > 0 ? dt.day : 1);
    out.tm_hour = static_cast<uInt>(dt.hour);
    out.tm_min = static_cast<uInt>(dt.minute);
    out.tm_sec = static_cast<uInt>(dt.second);
}

// The low byte of the external attributes: read-only, hidden, folder, archive.
uLong DosAttributes(const wchar* path, bool folder)
{
    bool readOnly = false, archive = true, hidden = false;
    Files::GetFileAttributes(path, readOnly, archive, hidden);
    // The archive bit is set whatever the file system says: a plain file gives 0x20, a read-only
    // folder 0x31. ReadInfo later recognises folders by the 0x10 bit.
    return 0x20u | (readOnly ? 0x01u : 0u) | (hidden ? 0x02u : 0u) | (folder ? 0x10u : 0u);
}

// The name stored for path, or false when the base folder rules refuse it.
bool StoredName(const wchar* base, const wchar* path, bool ignorePath, bool folder, StringA& out)
{
    // Strips the base from the path: with base "/data/", the file "/data/a/b.txt" is stored as
    // "a/b.txt" and the folder "/data/a" as "a/". With ignorePath just the last name remains.
    StringW p(path);
    Slashes(p);
    StringW name;
    if (ignorePath) {
        if (folder) {
            // The last name of the folder, kept as a folder entry.
            if (EndsWithSlash(p))
                p.Truncate(p.GetLength() - 1);
            name = FileNamePart(p.GetString());
        } else {
            name = FileNamePart(p.GetString());
        }
    } else {
        if (p.GetLength() >= 3 && p.GetString()[0] == u'.' && p.GetString()[1] == u'.' && p.GetString()[2] == u'/')
            return false;
        const unsigned long baseLen = wcslen(base);
        // The base is compared without regard to case, but its length is cut from the path as
        // given, so the stored name keeps the path's own spelling.
        if (p.GetLength() < baseLen || wcsncmp_nocase(p.GetString(), base, baseLen) != 0)
            return false;
        name = p.GetString() + baseLen;
    }
    // An empty name gets no slash, so AddFolderToZip can still recognise the base folder by it.
    if (folder && !name.IsEmpty() && !EndsWithSlash(name))
        name += u'/';
    out = name;
    return true;
}

bool OpenEntry(zipFile h, const StringA& name, const Time::PDateTime& when, uLong attributes)
{
    zip_fileinfo fi;
    // Zeroing also leaves dosDate at 0, which tells minizip to build the date from tmz_date.
    std::memset(&fi, 0, sizeof fi);
    ToZipTime(fi.tmz_date, when);
    fi.external_fa = attributes;
    return zipOpenNewFileInZip(h, name.GetString(), &fi, nullptr, 0, nullptr, 0, nullptr, Z_DEFLATED,
                               Z_DEFAULT_COMPRESSION) == ZIP_OK;
}

// Fills info from the current entry; nameWhole tells whether the stored name fitted.
bool ReadInfo(unzFile h, Zip::UZ_FileInfo& info, bool* nameWhole)
{
    // Cleared before the first check, so a caller that gets false finds zeros and empty strings
    // rather than old values.
    std::memset(&info, 0, sizeof info);
    if (!h)
        return false;
    unz_file_info fi;
    char name[kNameBytes + 1];
    char comment[kCommentBytes + 1];
    if (unzGetCurrentFileInfo(h, &fi, name, sizeof name, nullptr, 0, comment, sizeof comment) != UNZ_OK)
        return false;
    // minizip leaves out the terminator when a name fills the buffer, so the reading is bounded by
    // the smaller of the reported length and the buffer. strnlen also stops at a zero byte inside
    // the name.
    const unsigned long nameLen = fi.size_filename < kNameBytes ? fi.size_filename : kNameBytes;
    const unsigned long commentLen = fi.size_file_comment < kCommentBytes ? fi.size_file_comment : kCommentBytes;
    utf8_to_utf16(name, static_cast<int>(strnlen(name, nameLen)), info.fileName, Zip::kBaseFolderSize, true);
    utf8_to_utf16(comment, static_cast<int>(strnlen(comment, commentLen)), info.comment, 256, true);
    info.version = fi.version;
    info.versionNeeded = fi.version_needed;
    info.flags = fi.flag;
    info.compressionMethod = fi.compression_method;
    info.dosDate = fi.dosDate;
    info.crc32 = fi.crc;
    info.compressedSize = fi.compressed_size;
    info.uncompressedSize = fi.uncompressed_size;
    info.internalAttributes = fi.internal_fa;
    info.externalAttributes = fi.external_fa;
    info.isFolder = (fi.external_fa & 0x10u) != 0;
    if (nameWhole)
        *nameWhole = fi.size_filename <= kNameBytes;
    return true;
}

// The end of the entries is success, any other failure to move on is not.
enum EStep { StepNext, StepEnd, StepError };
// Keeps the normal end apart from a damaged directory, so a walk cut short by an error is not
// reported as complete.
EStep NextEntry(unzFile h)
{
    const int r = unzGoToNextFile(h);
    return r == UNZ_OK ? StepNext : r == UNZ_END_OF_LIST_OF_FILE ? StepEnd : StepError;
}

// Steps 2 to 4 of every entry walk: extract is called for each entry with its information.
template <class F> bool WalkEntries(Zip& zip, F&& extract)
{
    // An archive without entries fails here instead of counting as an empty success.
    unzFile h = ZipArchiveAccess::Unzip(zip);
    if (!h || zip.GetFileCount() == 0 || unzGoToFirstFile(h) != UNZ_OK)
        return false;
    Zip::UZ_FileInfo info;
    for (;;) {
        if (!ReadInfo(h, info, nullptr))
            return false;
        // False from extract ends the walk as a failure; a callback that merely skips an entry
        // must return true. It works on minizip's current entry and must not move to another one.
        if (!extract(info))
            return false;
        const EStep step = NextEntry(h);
        if (step != StepNext)
            return step == StepEnd;
    }
}

// Whether the entry name matches name by its path, file name or file name without extension.
bool NameMatches(const wchar* entry, const wchar* name)
{
    // An entry "dir\Readme.txt" is found by "dir/readme.txt", "README.TXT" or "readme". Only the
    // entry's slashes are unified, so name itself has to use '/'.
    StringW path(entry);
    Slashes(path);
    if (wcscmp_nocase(path.GetString(), name) == 0)
        return true;
    StringW file(FileNamePart(path.GetString()));
    if (wcscmp_nocase(file.GetString(), name) == 0)
        return true;
    // The last dot counts, so "a.tar.gz" also answers to "a.tar" but not to "a". A dot in first
    // place is no extension, which keeps ".config" from shrinking to nothing.
    const int32 dot = file.ReverseFind(u'.');
    if (dot > 0) {
        file.Truncate(static_cast<uint32>(dot));
        if (wcscmp_nocase(file.GetString(), name) == 0)
            return true;
    }
    return false;
}

// minizip's file functions over a caller's stream, which stays open and the caller's.
struct ZMemStream2FileStream {
    // The table handed to unzOpen2; its callbacks find the stream through opaque.
    zlib_filefunc_def funcs;
    Stream* stream;

    explicit ZMemStream2FileStream(Stream& s) : stream(&s)
    {
        funcs.zopen_file = &OpenFn;
        funcs.zread_file = &ReadFn;
        funcs.zwrite_file = &WriteFn;
        funcs.ztell_file = &TellFn;
        funcs.zseek_file = &SeekFn;
        funcs.zclose_file = &CloseFn;
        funcs.zerror_file = &ErrorFn;
        // minizip keeps this address and passes it back, so the adapter must stay in place until
        // the archive is closed.
        funcs.opaque = this;
    }
    static ZMemStream2FileStream* Self(voidpf h) { return static_cast<ZMemStream2FileStream*>(h); }
    // The adapter itself serves as the file handle, and the name is ignored; that is why OpenUnZip
    // can pass an empty one.
    static voidpf ZCALLBACK OpenFn(voidpf opaque, const char*, int) { return opaque; }
    static uLong ZCALLBACK ReadFn(voidpf, voidpf h, void* buf, uLong size) { return Self(h)->stream->Read(buf, size); }
    static uLong ZCALLBACK WriteFn(voidpf, voidpf h, const void* buf, uLong size)
    {
        return Self(h)->stream->Write(buf, size);
    }
    static long ZCALLBACK TellFn(voidpf, voidpf h) { return Self(h)->stream->Tell(); }
    static long ZCALLBACK SeekFn(voidpf, voidpf h, uLong offset, int origin)
    {
        Stream* s = Self(h)->stream;
        if (origin < 0 || origin > 2)
            return -1;
        // minizip passes the offset unsigned, so a step backwards arrives as a huge number and
        // turns negative again here.
        const long delta = static_cast<long>(offset);
        // A memory stream grows when sought past its end: a hostile directory offset must not
        // change the caller's data.
        const long size = s->GetSize();
        const long base = origin == 0 ? 0 : origin == 1 ? s->Tell() : size;
        // With a size of 100, a seek of -22 from the end gives 78 and is allowed, as is 100
        // itself; 101 is refused. A stream that reports a negative size has no upper limit here.
        const long target = base + delta;
        if (base < 0 || target < 0 || (size >= 0 && target > size))
            return -1;
        return s->Seek(delta, static_cast<Stream::PSeekPos>(origin)) ? 0 : -1;
    }
    // The stream belongs to the caller, so closing the archive leaves it open.
    static int ZCALLBACK CloseFn(voidpf, voidpf) { return 0; }
    static int ZCALLBACK ErrorFn(voidpf, voidpf) { return 0; }
};

// The walk of the collector form over an opened archive.
bool CollectorWalk(Zip& zip, const Zip::TUnzipCollector& collector)
{
    // The collector steers the walk by its results. False at UnzipStageEntry skips the entry,
    // false at UnzipStageNext ends the walk as a success, and false during the data makes the
    // whole walk fail.
    unzFile h = ZipArchiveAccess::Unzip(zip);
    if (!h || zip.GetFileCount() == 0 || unzGoToFirstFile(h) != UNZ_OK)
        return false;
    Zip::UZ_FileInfo info;
    for (;;) {
        if (!ReadInfo(h, info, nullptr))
            return false;
        // Folders are not offered to the collector and have no data, but UnzipStageNext still
        // follows them.
        if (!info.isFolder && collector(&info, static_cast<unsigned long>(info.uncompressedSize), Zip::UnzipStageEntry) &&
            !zip.UnzipFileToCollector(info, collector))
            return false;
        if (!collector(nullptr, 0, Zip::UnzipStageNext))
            return true;
        const EStep step = NextEntry(h);
        if (step != StepNext)
            return step == StepEnd;
    }
}

} // namespace zip_archive_detail

namespace zad = zip_archive_detail; // short, and only in this file (kept out of the unity batches)

Zip::TUnzipHandle::~TUnzipHandle()
{
    if (p) {
        // The open entry is closed ahead of the archive that holds it. Both results are lost here;
        // CloseUnZip reports the second.
        unzCloseCurrentFile(p);
        unzClose(p);
    }
}

Zip::TZipHandle::~TZipHandle()
{
    // zipClose writes the central directory, without which the entries cannot be found. A caller
    // that needs to know whether that worked has to use CloseZip.
    if (p)
        zipClose(p, nullptr);
}

// ---- Writing ----

bool Zip::OpenZip(const wchar* path, const wchar* baseFolder, bool append)
{
    // Finishes an archive still open and resets the counters and the base folder, even if the
    // opening below fails.
    CloseZip();
    if (!path || !path[0])
        return false;
    StringW base;
    if (!baseFolder) {
        // Without a base folder, the archive's own folder becomes the base: "/data/out.zip" gives
        // "/data/", and a bare "out.zip" gives an empty base. An empty baseFolder also leaves the
        // base empty, so paths are stored whole.
        base = path;
        zad::Slashes(base);
        const int32 slash = base.ReverseFind(u'/');
        base.Truncate(slash >= 0 ? static_cast<uint32>(slash + 1) : 0);
    } else if (baseFolder[0]) {
        base = baseFolder;
        zad::Slashes(base);
        if (!zad::EndsWithSlash(base))
            base += u'/';
    }
    if (!zad::ToFixed(m_ZipBaseFolder, base))
        return false;
    bool isDir = false;
    const bool exists = zad::Probe(path, isDir);
    StringA u8(path);
    // APPEND_STATUS_CREATEAFTER begins a new archive behind the bytes already in the file and
    // needs that file to exist; otherwise a fresh one is created.
    zipFile h = zipOpen(u8.GetString(), append && exists ? APPEND_STATUS_CREATEAFTER : APPEND_STATUS_CREATE);
    if (!h) {
        m_ZipBaseFolder[0] = 0;
        return false;
    }
    m_pZip.p = h;
    return true;
}

bool Zip::AddFileToZip(const wchar* path, bool ignorePath)
{
    zipFile h = ZipArchiveAccess::ZipHandle(*this);
    if (!h || !path || !path[0])
        return false;
    StringA name;
    // Checked before anything is opened, so a refused path leaves the archive as it was.
    if (!zad::StoredName(m_ZipBaseFolder, path, ignorePath, false, name) || name.IsEmpty())
        return false;
    BinFile in;
    if (!in.Open(path, BinFile::eRead))
        return false;
    const uLong attributes = zad::DosAttributes(path, false);
    Time::PDateTime when;
    Files::GetFileModifiedTime(path, false).GetDateTime(when);
    // The piece is the object's own m_Data, so adding a file overwrites what SetBuffer or
    // CompressFrom left there.
    uint8* piece = ZipArchiveAccess::Piece(*this);
    if (!piece)
        return false;
    if (!zad::OpenEntry(h, name, when, attributes)) {
        zipCloseFileInZip(h);
        return false;
    }
    // Counts the entry as soon as it is begun, even if its data fails later; the byte count
    // likewise grows before each write.
    ++m_nFilesAdded;
    bool ok = true;
    for (;;) {
        const unsigned long n = in.Read(piece, kZipArchivePiece);
        if (n == 0)
            break;
        m_nBytesAdded += n;
        if (zipWriteInFileInZip(h, piece, static_cast<unsigned>(n)) != ZIP_OK) {
            ok = false;
            break;
        }
    }
    // Closing flushes the compressor and records the CRC and sizes, so a failure here spoils the
    // entry even after every write succeeded.
    if (zipCloseFileInZip(h) != ZIP_OK)
        ok = false;
    return ok;
}

bool Zip::AddFolderToZip(const wchar* folder, bool ignorePath)
{
    zipFile h = ZipArchiveAccess::ZipHandle(*this);
    if (!h || !folder || !folder[0])
        return false;
    // Counted before the name is checked, and the base folder counts too although it gets no
    // entry.
    ++m_nFoldersAdded;
    const uLong attributes = zad::DosAttributes(folder, true);
    Time::PDateTime now;
    // A folder entry carries the present time, whereas files keep their own modification time.
    Time::GetLocalDateTime(now);
    StringA name;
    if (!zad::StoredName(m_ZipBaseFolder, folder, ignorePath, true, name))
        return false;
    // The base folder itself has no name of its own: only its contents go in.
    if (!name.IsEmpty()) {
        if (!zad::OpenEntry(h, name, now, attributes)) {
            zipCloseFileInZip(h);
            return false;
        }
        // A folder entry has no data and is closed at once, before the contents open entries of
        // their own.
        zipCloseFileInZip(h);
    }
    StringW listed(folder);
    zad::Slashes(listed);
    if (!zad::EndsWithSlash(listed))
        listed += u'/';
    shared_ptr<FolderData> listing = FolderData::New(listed.GetString());
    if (!listing || !listing->OpenFolderData(u"*.*", u"*", false))
        return false;
    // Recursion goes depth first, and files follow the subfolders. Results of the parts are not
    // passed up: true means that this folder was named and listed. With ignorePath everything
    // lands flat, so equal names appear more than once.
    for (listing->MoveFirstFolder(); FolderData* sub = listing->GetFolder(); listing->MoveNextFolder())
        AddFolderToZip(sub->path.GetString(), ignorePath);
    for (listing->MoveFirstFile(); const wchar* file = listing->GetFile(); listing->MoveNextFile())
        AddFileToZip(file, ignorePath);
    return true;
}

bool Zip::CloseZip()
{
    // With nothing open the result is true, unlike CloseUnZip, which reports false in that case.
    bool ok = true;
    if (m_pZip.p) {
        ok = zipClose(m_pZip.p, nullptr) == ZIP_OK;
        m_pZip.p = nullptr;
    }
    m_ZipBaseFolder[0] = 0;
    m_nFilesAdded = 0;
    m_nFoldersAdded = 0;
    m_nBytesAdded = 0;
    return ok;
}

bool Zip::ZipFile(const wchar* path)
{
    if (!path || !path[0])
        return false;
    StringW archive(path);
    zad::Slashes(archive);
    const int32 slash = archive.ReverseFind(u'/');
    const int32 dot = archive.ReverseFind(u'.');
    // A dot counts as an extension only behind the last slash: "/a/x.txt" gives "/a/x.zip", while
    // "/a.b/file" gives "/a.b/file.zip".
    if (dot > slash)
        archive.Truncate(static_cast<uint32>(dot));
    archive += u".zip";
    Zip zip;
    // The central directory is written by the handle's destructor as zip leaves scope.
    return zip.OpenZip(archive.GetString(), nullptr, false) && zip.AddFileToZip(path, false);
}

bool Zip::ZipFolder(const wchar* folder, bool ignorePath)
{
    if (!folder || !folder[0])
        return false;
    StringW archive(folder);
    zad::Slashes(archive);
    // The folder must be given with its trailing slash; "/data/photos" is refused.
    if (!zad::EndsWithSlash(archive))
        return false;
    archive.Truncate(archive.GetLength() - 1);
    // Without a parent folder there is nowhere to put the archive.
    if (archive.ReverseFind(u'/') < 0 || archive.IsEmpty() || zad::EndsWithSlash(archive))
        return false;
    archive += u".zip";
    Zip zip;
    // For "/data/photos/" the archive is "/data/photos.zip" and the base "/data/", so without
    // ignorePath the entries begin with "photos/". The archive lies beside the folder, so the walk
    // does not run into it.
    return zip.OpenZip(archive.GetString(), nullptr, false) && zip.AddFolderToZip(folder, ignorePath);
}

// ---- Reading ----

bool Zip::OpenUnZip(const wchar* path, const wchar* baseFolder, uint32 offset)
{
    CloseUnZip();
    if (!path || !path[0])
        return false;
    StringW base;
    if (baseFolder) {
        base = baseFolder;
    } else {
        // The default target is the archive's path without its extension: "/data/pack.zip" unpacks
        // to "/data/pack".
        base = path;
        zad::Slashes(base);
        const int32 slash = base.ReverseFind(u'/');
        const int32 dot = base.ReverseFind(u'.');
        if (dot > slash)
            base.Truncate(static_cast<uint32>(dot));
    }
    // Tested before the archive is opened, so ToFixed below has nothing left to refuse.
    if (base.GetLength() > zad::kMaxPath)
        return false;
    StringA u8(path);
    unzFile h = unzOpen(u8.GetString());
    if (!h)
        return false;
    // A nonzero offset makes the directory entry at that place the current one; with 0 the archive
    // stays on its first entry.
    if (offset && unzSetOffset(h, offset) != UNZ_OK) {
        unzClose(h);
        return false;
    }
    m_pUnzip.p = h;
    zad::ToFixed(m_UnzipBaseFolder, base);
    return true;
}

// fileFunctions must point to a zlib_filefunc_def, since the cast cannot check it, and whatever
// its opaque refers to has to live until CloseUnZip.
bool Zip::OpenUnZip(void* fileFunctions, const wchar* baseFolder, uint32 offset)
{
    CloseUnZip();
    if (!fileFunctions)
        return false;
    StringW base(baseFolder);
    if (base.GetLength() > zad::kMaxPath)
        return false;
    unzFile h = unzOpen2("", static_cast<zlib_filefunc_def*>(fileFunctions));
    if (!h)
        return false;
    if (offset && unzSetOffset(h, offset) != UNZ_OK) {
        unzClose(h);
        return false;
    }
    m_pUnzip.p = h;
    // CloseUnZip has already emptied the base folder, so a null one simply leaves it empty.
    if (baseFolder)
        zad::ToFixed(m_UnzipBaseFolder, base);
    return true;
}

bool Zip::CloseUnZip()
{
    m_UnzipBaseFolder[0] = 0;
    if (!m_pUnzip.p)
        return false;
    unzCloseCurrentFile(m_pUnzip.p);
    const bool ok = unzClose(m_pUnzip.p) == UNZ_OK;
    m_pUnzip.p = nullptr;
    return ok;
}

uint32 Zip::GetFileCount()
{
    unzFile h = ZipArchiveAccess::Unzip(*this);
    unz_global_info gi;
    if (!h || unzGetGlobalInfo(h, &gi) != UNZ_OK)
        return 0;
    // The number comes from the archive's end record. The walks use it just to refuse empty
    // archives and find their end by stepping.
    return static_cast<uint32>(gi.number_entry);
}

bool Zip::GetFileInfo(UZ_FileInfo& info) { return zad::ReadInfo(ZipArchiveAccess::Unzip(*this), info, nullptr); }

bool Zip::GotoFirstFile(const wchar* name)
{
    unzFile h = ZipArchiveAccess::Unzip(*this);
    if (!h || unzGoToFirstFile(h) != UNZ_OK)
        return false;
    if (!name || !name[0])
        return true;
    // The first entry is tested here because GotoNextFile moves on before it looks.
    UZ_FileInfo info;
    if (zad::ReadInfo(h, info, nullptr) && zad::NameMatches(info.fileName, name))
        return true;
    return GotoNextFile(name);
}

bool Zip::GotoNextFile(const wchar* name)
{
    unzFile h = ZipArchiveAccess::Unzip(*this);
    if (!h)
        return false;
    UZ_FileInfo info;
    for (;;) {
        if (unzGoToNextFile(h) != UNZ_OK)
            return false;
        if (!name || !name[0])
            return true;
        // An entry whose information cannot be read is passed over, and the search goes on behind
        // it.
        if (zad::ReadInfo(h, info, nullptr) && zad::NameMatches(info.fileName, name))
            return true;
    }
}

bool Zip::UnzipFileToBuffer(mbuffer<uint8>& buffer, uint64 maxSize)
{
    unzFile h = ZipArchiveAccess::Unzip(*this);
    UZ_FileInfo info;
    if (!zad::ReadInfo(h, info, nullptr))
        return false;
    // A folder counts as extracted, and the buffer is left as the caller gave it.
    if (info.isFolder)
        return true;
    // The declared size is only a claim: the buffer grows with what really inflates, so a few
    // hundred bytes declaring gigabytes get no more memory than their data fills.
    const uint64 declared = info.uncompressedSize;
    // The second test matters where size_t is narrower than 64 bits: the cast below would cut the
    // size.
    if (declared > maxSize || declared > static_cast<uint64>(static_cast<std::size_t>(-1)))
        return false;
    if (unzOpenCurrentFile(h) != UNZ_OK)
        return false;
    const std::size_t size = static_cast<std::size_t>(declared);
    buffer.clear();
    std::size_t filled = 0;
    int last = 0;
    for (;;) {
        if (filled == buffer.size()) {
            if (filled == size) {
                // Full: the next read must report the end (minizip never yields more than the
                // declared size).
                uint8 extra;
                last = unzReadCurrentFile(h, &extra, 1);
                break;
            }
            // Starts with one piece and then doubles, capped at the declared size: for 2000000
            // bytes the buffer grows to 524288, 1048576 and 2000000. This relies on set keeping
            // the bytes already filled.
            const std::size_t want = filled < kZipArchivePiece / 2 ? kZipArchivePiece : filled * 2;
            if (!buffer.set(want < size ? want : size)) {
                // Leaves through the common end, which closes the entry and clears the buffer.
                last = -1;
                break;
            }
        }
        const std::size_t room = buffer.size() - filled;
        // The request is capped at one piece because minizip takes an unsigned count and returns
        // an int.
        last = unzReadCurrentFile(h, buffer.data() + filled, static_cast<unsigned>(room < kZipArchivePiece ? room : kZipArchivePiece));
        if (last <= 0)
            break;
        filled += static_cast<std::size_t>(last);
    }
    // Only data of the declared size whose CRC matches is an extraction.
    const bool closed = unzCloseCurrentFile(h) == UNZ_OK;
    if (last == 0 && filled == size && closed)
        return true;
    buffer.clear();
    return false;
}

bool Zip::UnzipToBuffer(mbuffer<uint8>& buffer, const wchar* name, uint64 maxSize)
{
    if (!name) {
        System::Assert(false, "pszStr != nullptr", PZ_FUNC_NAME, __FILE__, __LINE__);
        return false;
    }
    // Needs an empty buffer, so that old contents cannot pass for a result.
    if (!m_pUnzip.p || buffer.data())
        return false;
    // The file name must match exactly, case included, in whatever folder it lies. Each match
    // replaces the one before, so the last stays. Without a match the walk still succeeds, with
    // the buffer empty.
    return zad::WalkEntries(*this, [&](const UZ_FileInfo& info) {
        if (wcscmp(zad::FileNamePart(info.fileName), name) != 0)
            return true;
        return UnzipFileToBuffer(buffer, maxSize);
    });
}

bool Zip::UnzipFileToCollector(const UZ_FileInfo& info, const TUnzipCollector& collector)
{
    unzFile h = ZipArchiveAccess::Unzip(*this);
    if (!h)
        return false;
    // The collector sees this buffer directly, so it must copy what it wants to keep and must not
    // use this object in a way that changes the buffer.
    uint8* piece = ZipArchiveAccess::Piece(*this);
    if (!piece || unzOpenCurrentFile(h) != UNZ_OK)
        return false;
    uint64 delivered = 0;
    for (;;) {
        const int n = unzReadCurrentFile(h, piece, kZipArchivePiece);
        if (n < 0) {
            // Corrupt data is a failure, not an early end.
            unzCloseCurrentFile(h);
            return false;
        }
        if (n == 0)
            break;
        delivered += static_cast<uint64>(n);
        if (!collector(piece, static_cast<unsigned long>(n), UnzipStageData)) {
            unzCloseCurrentFile(h);
            return false;
        }
    }
    // minizip compares the CRC when an entry read to its end is closed. UnzipStageEnd therefore
    // comes after the check, and data delivered before it is still provisional.
    if (unzCloseCurrentFile(h) != UNZ_OK || delivered != info.uncompressedSize)
        return false;
    return collector(nullptr, static_cast<unsigned long>(info.uncompressedSize), UnzipStageEnd);
}

bool Zip::UnzipFile(const wchar* folder, bool ignorePath)
{
    unzFile h = ZipArchiveAccess::Unzip(*this);
    if (!h)
        return false;
    // Without a folder the base set by OpenUnZip is the target; if that is empty too, CreateFolder
    // refuses it.
    StringW target(folder ? folder : m_UnzipBaseFolder);
    zad::Slashes(target);
    if (!CreateFolder(target.GetString()))
        return false;
    UZ_FileInfo info;
    bool nameWhole = false;
    if (!zad::ReadInfo(h, info, &nameWhole))
        return false;
    // This one folder entry is skipped as a success; entries below it are treated like others.
    if (wcscmp(info.fileName, u"__MACOSX/") == 0)
        return true;
    // A cut name would land on another path.
    if (!nameWhole)
        return false;
    StringW name(info.fileName);
    zad::Slashes(name);
    if (!zad::IsContainedName(name.GetString()))
        return false;
    if (!zad::EndsWithSlash(target))
        target += u'/';
    // Folder entries keep their whole path, even with ignorePath.
    if (info.isFolder) {
        if (zad::EndsWithSlash(name))
            name.Truncate(name.GetLength() - 1);
        target += name.GetString();
        return CreateFolder(target.GetString());
    }
    // With ignorePath "docs/a.txt" becomes "a.txt", and a name that ends in a slash becomes empty.
    // The check is repeated because the shortened name is what joins the target; "." would name
    // the folder itself.
    const wchar* rel = ignorePath ? zad::FileNamePart(name.GetString()) : name.GetString();
    if (!zad::IsContainedName(rel) || (rel[0] == u'.' && rel[1] == 0))
        return false;
    target += rel;
    if (zad::EndsWithSlash(target) || !CreateFilePath(target.GetString()))
        return false;
    uint8* piece = ZipArchiveAccess::Piece(*this);
    if (!piece)
        return false;
    BinFile out;
    if (!out.Open(target.GetString(), BinFile::eWrite))
        return false;
    // The target file already exists at this point, so it has to be removed again.
    if (unzOpenCurrentFile(h) != UNZ_OK) {
        out.DeleteFile();
        return false;
    }
    bool ok = true;
    uint64 written = 0;
    for (;;) {
        const int n = unzReadCurrentFile(h, piece, kZipArchivePiece);
        if (n == 0)
            break;
        if (n < 0 || out.Write(piece, static_cast<unsigned long>(n)) != static_cast<unsigned long>(n)) {
            ok = false;
            break;
        }
        written += static_cast<uint64>(n);
    }
    // The entry is closed even after a failed write, so that minizip can open the next one.
    if (unzCloseCurrentFile(h) != UNZ_OK || written != info.uncompressedSize)
        ok = false;
    // A corrupt or cut entry leaves no file that looks whole.
    if (!ok)
        out.DeleteFile();
    return ok;
}

bool Zip::UnzipTo(const wchar* folder, bool ignorePath)
{
    if (!m_pUnzip.p || !folder || !CreateFolder(folder))
        return false;
    // The first entry that fails ends the walk, and files extracted before it stay in the folder.
    return zad::WalkEntries(*this, [&](const UZ_FileInfo&) { return UnzipFile(folder, ignorePath); });
}

bool Zip::UnzipToFilter(const wchar* folder, const wchar* filter, bool ignorePath)
{
    if (!m_pUnzip.p || !folder || !filter || !CreateFolder(folder))
        return false;
    return zad::WalkEntries(*this, [&](const UZ_FileInfo& info) {
        // filter is a piece of text to look for in the file name, not a pattern: "*.txt" would be
        // searched for with its star.
        return !wcsstr(zad::FileNamePart(info.fileName), filter) || UnzipFile(folder, ignorePath);
    });
}

bool Zip::UnzipToFile(const wchar* folder, const wchar* name, bool ignorePath)
{
    if (!name) {
        System::Assert(false, "pszStr != nullptr", PZ_FUNC_NAME, __FILE__, __LINE__);
        return false;
    }
    if (!m_pUnzip.p || !folder || !CreateFolder(folder))
        return false;
    return zad::WalkEntries(*this, [&](const UZ_FileInfo& info) {
        // Other entries pass as successes, so the result is also true when no entry bears the
        // name.
        return wcscmp(zad::FileNamePart(info.fileName), name) != 0 || UnzipFile(folder, ignorePath);
    });
}

// ---- One-call forms ----

bool Zip::Unzip(const wchar* zipPath, mbuffer<uint8>& buffer, const wchar* name, uint64 maxSize)
{
    Zip zip;
    return zip.OpenUnZip(zipPath, nullptr, 0) && zip.UnzipToBuffer(buffer, name, maxSize);
}

bool Zip::Unzip(const wchar* zipPath, const TUnzipCollector& collector)
{
    if (!collector)
        return false;
    Zip zip;
    return zip.OpenUnZip(zipPath, u"", 0) && zad::CollectorWalk(zip, collector);
}

bool Zip::Unzip(Stream& stream, const TUnzipCollector& collector)
{
    if (!collector)
        return false;
    // Declared ahead of zip so that it is destroyed after it: closing the archive still calls
    // through the adapter.
    zad::ZMemStream2FileStream adapter(stream);
    Zip zip;
    return zip.OpenUnZip(&adapter.funcs, u"", 0) && zad::CollectorWalk(zip, collector);
}

bool Zip::Unzip(const wchar* zipPath, const wchar* folder, bool ignorePath)
{
    Zip zip;
    // The folder serves both as the stored base and as the explicit target, so it must not be
    // null; UnzipTo refuses that.
    return zip.OpenUnZip(zipPath, folder, 0) && zip.UnzipTo(folder, ignorePath);
}

bool Zip::Unzip(const wchar* zipPath, uint32 offset, const wchar* folder, bool ignorePath)
{
    Zip zip;
    return zip.OpenUnZip(zipPath, folder, offset) && zip.UnzipTo(folder, ignorePath);
}

bool Zip::Unzip(const wchar* zipPath, const wchar* folder, const wchar* filter, bool ignorePath)
{
    Zip zip;
    return zip.OpenUnZip(zipPath, folder, 0) && zip.UnzipToFilter(folder, filter, ignorePath);
}

bool Zip::UnzipFile(const wchar* zipPath, const wchar* folder, const wchar* name, bool ignorePath)
{
    Zip zip;
    return zip.OpenUnZip(zipPath, nullptr, 0) && zip.UnzipToFile(folder, name, ignorePath);
}

// ---- Utilities ----

bool Zip::IsValidZip(const wchar* path)
{
    if (!path || !path[0])
        return false;
    StringA u8(path);
    // Opening succeeds once the central directory is found and read. The data of the entries is
    // not tested.
    unzFile h = unzOpen(u8.GetString());
    if (!h)
        return false;
    unzClose(h);
    return true;
}

bool Zip::CreateFolder(const wchar* path)
{
    if (!path || !path[0])
        return false;
    StringW p(path);
    zad::Slashes(p);
    bool isDir = false;
    if (zad::Probe(p.GetString(), isDir))
        return isDir;
    // A relative name without a folder part counts as made, and a folder right under the root is
    // never made; the file layer makes every other missing parent.
    if (p.ReverseFind(u'/') < 0)
        return true;
    // For "/data/a/b" the part up to the second slash, "/data", must exist already; for "/data"
    // alone that part is the whole path, so a missing one is refused.
    if (p.GetString()[0] == u'/') {
        const int32 second = p.Find(u'/', 1);
        StringW top(p.GetString(), second < 0 ? p.GetLength() : static_cast<uint32>(second));
        if (!zad::Probe(top.GetString(), isDir))
            return false;
    }
    return Files::CreateFolder(p.GetString());
}

bool Zip::CreateFilePath(const wchar* path)
{
    if (!path)
        return false;
    StringW p(path);
    zad::Slashes(p);
    // For "/out/a/b.txt" the folder "/out/a" is made. A path without a slash fails, and so does
    // "/b.txt", whose folder part is empty.
    const int32 slash = p.ReverseFind(u'/');
    if (slash < 0)
        return false;
    p.Truncate(static_cast<uint32>(slash));
    return CreateFolder(p.GetString());
}

} // namespace pz
