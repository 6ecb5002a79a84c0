#include <DBReader/Storage/Client/ListInstalledMaps.h>

#include <Platform/IO/ContentHeader.h>
#include <Platform/IO/FileUtils.h>
#include <Platform/IO/FolderData.h>
#include <Platform/IO/Log.h>
#include <Platform/IO/MemStream.h>
#include <Platform/IO/VarInt.h>
#include <Platform/STL/shared_ptr.h>
#include <Platform/Utils/System.h>

#include <sys/stat.h>

namespace DBReader {

namespace {

const char16_t* const kMapsFolder = u"Data\\Maps\\";
const char16_t* const kMapsMask = u"*.cmap";
constexpr uint32 kRegionContentType = 3;
// Marker, length, envelope: a directory without entries.
constexpr uint32 kEmptyDirectory = 21;
constexpr uint32 kEntrySize = 5;
// The longest varint of 32 bits.
constexpr uint32 kMaxVarIntSize = 5;

// The file name after the last '/'.
const char16_t* FileNameOf(const char16_t* path)
{
    const char16_t* name = path;
    for (const char16_t* p = path; *p; ++p)
        if (*p == u'/')
            name = p + 1;
    return name;
}

bool SameText(const char16_t* a, const char16_t* b)
{
    while (*a && *a == *b) {
        ++a;
        ++b;
    }
    return *a == *b;
}

// Whether bytes [from, from + n) of the file can be read: a read that comes short inside the
// file's size is an I/O failure, not a short file.
bool CanRead(pz::BinFile& file, long from, unsigned long n)
{
    unsigned char probe[pz::Products::kContentHeaderSize];
    return n <= sizeof probe && file.Seek(from, pz::Stream::eSeekStart) && file.Read(probe, n) == n;
}

// Read-only as the owner-write bit says, the bit that SetFileReadOnly toggles: asking whether
// this process may write would answer yes to root for every file, and the mode would be lost.
bool OwnerCannotWrite(const char16_t* path)
{
    const pz::StringA narrow(path);
    struct stat st;
    return ::stat(narrow.GetString(), &st) == 0 && !(st.st_mode & S_IWUSR);
}

// Puts the header back at the start of the file; a read-only file is made writable for the write
// and read-only again after it. A failed write changes nothing and does not stop the load.
void WriteBackHeader(const char16_t* path, const pz::Products::TContentHeader& header)
{
    const bool readOnly = OwnerCannotWrite(path);
    if (readOnly)
        pz::Files::SetFileReadOnly(path, false);
    pz::BinFile out;
    if (out.Open(path, pz::BinFile::eReadWrite)) {
        pz::Products::SaveContentHeader(out, header);
        out.Close();
    }
    if (readOnly)
        pz::Files::SetFileReadOnly(path, true);
}

// Bytes [from, from + n) of the region's section 1, n > 0, as a stream at its start; false when
// they cannot all be had.
bool ReadZoneBytes(CInstalledMapsList::TRegion& region, uint32 from, uint32 n, pz::BinMem& into)
{
    pz::BinFile& file = region.m_File;
    return file.Seek(long(uint64(region.m_ZonesOffset) + from), pz::Stream::eSeekStart) && into.Open(n, false) &&
           file.Read(into.GetBuffer(), n) == n && into.SeekStart();
}

// Closes the region's file, deletes it and logs the path at the level.
void CloseAndDelete(CInstalledMapsList::TRegion* region, pz::Log::LogLevel level)
{
    const pz::StringW path(region->m_File.GetPath());
    region->m_File.Close();
    pz::Files::DeleteFile(path.GetString());
    pz::LogHelper(level, __FILE__, __LINE__, "DBReader").LogA("<%s><%s> Region %s deleted", "DBReader", PZ_FUNC_NAME, path);
}

} // namespace

CInstalledMapsList::~CInstalledMapsList()
{
    FreeRegions();
}

void CInstalledMapsList::FreeRegions()
{
    for (TRegion* region : m_Regions)
        delete region;
    m_Regions.clear();
}

bool CInstalledMapsList::Reload(uint32 worldVersion)
{
    FreeRegions();
    m_UnsupportedMaps.clear();
    if (ReloadRegionList(worldVersion))
        return true;
    pz::LogHelper(pz::Log::eError, __FILE__, __LINE__, "DBReader")
        .LogA("<%s><%s> Error reloading local maps", "DBReader", PZ_FUNC_NAME);
    return false;
}

bool CInstalledMapsList::ReloadRegionList(uint32 worldVersion)
{
    pz::shared_ptr<pz::FolderData> listing;
    if (!pz::FolderData::FindByDir(listing, kMapsFolder, kMapsMask, false, false) || !listing)
        return false;
    const std::size_t listed = listing->files.size();
    m_Regions.reserve(listed < kMaxRegions ? listed : kMaxRegions);
    if (m_Regions.capacity() < (listed < kMaxRegions ? listed : kMaxRegions))
        return false;

    for (listing->MoveFirstFile(); const char16_t* path = listing->GetFile(); listing->MoveNextFile()) {
        const char16_t* name = FileNameOf(path);
        if (m_Regions.size() >= kMaxRegions) {
            pz::LogHelper(pz::Log::eError, __FILE__, __LINE__, "DBReader")
                .LogA("<%s><%s> Too many region maps: %s not loaded", "DBReader", PZ_FUNC_NAME, name);
            continue;
        }
        TRegion* region = new TRegion();
        if (!region) {
            PZ_SET_LAST_ERROR(pz::Exception::eAllocMemory, 0, __FILE__, nullptr);
            continue;
        }
        const TLoadResult result = LoadRegionData(region, path, worldVersion);
        if (result.m_eResult == eLoaded) {
            // Judged by the size: the vector's flag tells only of its last allocation, which an
            // earlier reload may have failed while this push needed none.
            const std::size_t before = m_Regions.size();
            m_Regions.push_back(region);
            if (m_Regions.size() == before)
                delete region;
            continue;
        }
        if (result.m_eResult == eOtherVersion) {
            const uint32 world = worldVersion, file = result.m_nFileVersion;
            pz::LogHelper(pz::Log::eError, __FILE__, __LINE__, "DBReader")
                .LogA("<%s><%s> Unsupported cmap version %s: world %u.%u VS cmap %u.%u", "DBReader", PZ_FUNC_NAME,
                      name, world & 0xFFFFu, world >> 16, file & 0xFFFFu, file >> 16);
        } else if (result.m_eResult == eBroken) {
            pz::LogHelper(pz::Log::eError, __FILE__, __LINE__, "DBReader")
                .LogA("<%s><%s> Corrupted cmap %s. Delete it !", "DBReader", PZ_FUNC_NAME, name);
            region->m_File.Close();
            pz::Files::DeleteFile(path);
        } else {
            // The open or read failure stays the thread's last error: type 9 (an invalid value)
            // is for files whose bytes are wrong, and this one is kept as sound.
            pz::LogHelper(pz::Log::eError, __FILE__, __LINE__, "DBReader")
                .LogA("<%s><%s> Cannot read cmap %s, kept for the next reload", "DBReader", PZ_FUNC_NAME, name);
        }
        region->m_File.Close();
        if (result.m_eResult != eUnreadable)
            PZ_SET_LAST_ERROR(pz::Exception::eInvalidValue, 0, __FILE__, nullptr);
        delete region;
    }
    return true;
}

CInstalledMapsList::TLoadResult CInstalledMapsList::LoadRegionData(TRegion* region, const char16_t* path,
                                                                   uint32 worldVersion)
{
    TLoadResult broken, unreadable;
    unreadable.m_eResult = eUnreadable;
    pz::BinFile& file = region->m_File;
    // Installed maps are not written while open: an update moves new files in (which suspends
    // and reopens the streams on them) and the list reloads.
    file.SetFixedContent(true);
    if (!file.Open(path, pz::BinFile::eRead))
        return unreadable;
    const long size = file.GetSize();
    if (size < 0)
        return unreadable;

    // Signature, fields, completeness and the appended header.
    pz::Products::TContentHeader header;
    if (!pz::Products::LoadContentHeader(file, header)) {
        // Broken unless a header that the file holds whole could not be read.
        const long headerSize = long(pz::Products::kContentHeaderSize);
        const bool appendedInFile = header.contentSize > 0 && header.contentSize <= size - headerSize;
        if ((size >= headerSize && !CanRead(file, 0, pz::Products::kContentHeaderSize)) ||
            (appendedInFile && !CanRead(file, long(header.contentSize), pz::Products::kContentHeaderSize)))
            return unreadable;
        return broken;
    }
    if (!(header.flags & pz::Products::kContentComplete) || header.contentType != kRegionContentType)
        return broken;
    // Section offsets and the size are kept in 32 bits: a larger file would be read at wrapped
    // offsets. It breaks no rule of the format, so it stays on disk, unloaded.
    if (uint64(size) > UINT32_MAX) {
        pz::LogHelper(pz::Log::eError, __FILE__, __LINE__, "DBReader")
            .LogA("<%s><%s> Region %s is 4 GiB or larger, not loaded", "DBReader", PZ_FUNC_NAME, path);
        PZ_SET_LAST_ERROR(pz::Exception::eFileAccess, 0, __FILE__, nullptr);
        return unreadable;
    }
    region->m_RegionId = header.itemId;

    // Directory: marker, D, the entries and the envelope, all inside the file.
    uint8 marker = 1;
    uint32 length = 0;
    const long afterHeader = long(pz::Products::kContentHeaderSize);
    if (!file.Seek(afterHeader, pz::Stream::eSeekStart))
        return unreadable;
    if (size < afterHeader + 5)
        return broken;
    if (!file.Read(marker) || !file.Read(length))
        return unreadable;
    if (marker != 0 || length < kEmptyDirectory || (length - kEmptyDirectory) % kEntrySize != 0 ||
        uint64(length) > uint64(size - afterHeader))
        return broken;
    pz::BinMem directory;
    if (!directory.Open(length - 5, false) || file.Read(directory.GetBuffer(), length - 5) != length - 5)
        return unreadable;
    directory.SeekStart();

    uint64 running = uint64(afterHeader) + length;
    for (uint32 left = length - kEmptyDirectory; left != 0; left -= kEntrySize) {
        uint8 id = 0;
        uint32 sectionSize = 0;
        directory.Read(id);
        directory.Read(sectionSize);
        const uint32 offset = uint32(running);
        running += sectionSize;
        // A section past the end would wrap the 32-bit offsets of the ones after it.
        if (running > uint64(size))
            return broken;
        switch (id) {
        case 1:
            region->m_ZonesOffset = offset;
            region->m_ZonesSize = sectionSize;
            break;
        case 2:
            region->m_CountriesOffset = offset;
            region->m_CountriesSize = sectionSize;
            break;
        case 3:
            region->m_UFOffset = offset;
            region->m_UFSize = sectionSize;
            break;
        case 4:
            region->m_LocOffset = offset;
            region->m_LocSize = sectionSize;
            break;
        default:
            break;
        }
    }
    int32 x1 = 0, y2 = 0, x2 = 0, y1 = 0;
    directory.Read(x1);
    directory.Read(y2);
    directory.Read(x2);
    directory.Read(y1);
    region->m_Envelope.left = x1 < x2 ? x1 : x2;
    region->m_Envelope.right = x1 < x2 ? x2 : x1;
    region->m_Envelope.top = y1 < y2 ? y1 : y2;
    region->m_Envelope.bottom = y1 < y2 ? y2 : y1;

    if (!file.SeekEnd())
        return unreadable;
    const long end = file.Tell();
    if (end == -1 || uint64(end) > UINT32_MAX)
        return unreadable;
    region->m_FileSize = uint32(end);

    const uint32 fileVersion = (uint32(uint16(header.versionHigh)) << 16) | uint16(header.versionLow);
    if (fileVersion == worldVersion) {
        if (header.flags & pz::Products::kContentVersionMismatch) {
            header.flags &= ~pz::Products::kContentVersionMismatch;
            file.Close();
            WriteBackHeader(path, header);
            if (!file.Open(path, pz::BinFile::eRead))
                return unreadable;
        }
        pz::LogHelper(pz::Log::eInfo, __FILE__, __LINE__, "DBReader")
            .LogA("<%s><%s> Region %s loaded", "DBReader", PZ_FUNC_NAME, path);
        TLoadResult loaded;
        loaded.m_eResult = eLoaded;
        return loaded;
    }
    if (!(header.flags & pz::Products::kContentVersionMismatch)) {
        header.flags |= pz::Products::kContentVersionMismatch;
        file.Close();
        WriteBackHeader(path, header);
    }
    m_UnsupportedMaps.push_back(pz::pair<pz::StringW, uint32>(pz::StringW(path), fileVersion));
    TLoadResult other;
    other.m_eResult = eOtherVersion;
    other.m_nFileVersion = fileVersion;
    return other;
}

CInstalledMapsList::TRegion* CInstalledMapsList::GetRegionById(uint32 regionId) const
{
    for (TRegion* region : m_Regions)
        if (region->m_RegionId == regionId)
            return region;
    return nullptr;
}

uint32 CInstalledMapsList::GetRegionId(const char16_t* fileName) const
{
    if (!fileName)
        return 0;
    for (TRegion* region : m_Regions)
        if (SameText(FileNameOf(region->m_File.GetPath()), fileName))
            return region->m_RegionId;
    return 0;
}

bool CInstalledMapsList::GetRegZoneOffsets(TRegion* region, pz::vector<TRegZoneOffset>& out) const
{
    if (!region || region->m_ZonesSize == 0)
        return false;
    // Only the directory is read, never the zone bodies behind it (most of the file): the count,
    // then at most two varints of 5 bytes per pair, and never past the section.
    pz::BinMem bytes;
    const uint32 head = region->m_ZonesSize < kMaxVarIntSize ? region->m_ZonesSize : kMaxVarIntSize;
    uint32 count = 0;
    if (!ReadZoneBytes(*region, 0, head, bytes) || !pz::ReadVarInt_Unsigned(bytes, count))
        return false;
    const uint32 countSize = uint32(bytes.Tell());
    const uint32 left = region->m_ZonesSize - countSize;
    // Every pair takes two bytes at least.
    if (uint64(count) * 2 > left)
        return false;
    const uint64 longest = uint64(count) * 2 * kMaxVarIntSize;
    const uint32 pairsSize = longest < left ? uint32(longest) : left;
    if (count != 0 && !ReadZoneBytes(*region, countSize, pairsSize, bytes))
        return false;
    out.resize(count);
    if (out.size() != count)
        return false;
    for (TRegZoneOffset& zone : out)
        if (!pz::ReadVarInt_Unsigned(bytes, zone.m_ZoneId) || !pz::ReadVarInt_Unsigned(bytes, zone.m_Offset))
            return false;
    // Each zone must end inside the section, which lies inside the file.
    const uint64 end = uint64(region->m_ZonesOffset) + region->m_ZonesSize;
    uint64 at = uint64(region->m_ZonesOffset) + countSize + (count != 0 ? uint64(bytes.Tell()) : 0);
    for (TRegZoneOffset& zone : out) {
        const uint32 zoneSize = zone.m_Offset;
        if (zoneSize > end - at)
            return false;
        zone.m_Offset = uint32(at);
        at += zoneSize;
    }
    return true;
}

bool CInstalledMapsList::DeleteRegion(uint32 regionId)
{
    for (TRegion** it = m_Regions.begin(); it != m_Regions.end(); ++it) {
        TRegion* region = *it;
        if (region->m_RegionId != regionId)
            continue;
        CloseAndDelete(region, pz::Log::eWarning);
        m_Regions.erase(it);
        delete region;
        return true;
    }
    return false;
}

void CInstalledMapsList::DeleteAllRegions()
{
    pz::LogHelper(pz::Log::eInfo, __FILE__, __LINE__, "DBReader")
        .LogA("<%s><%s> Delete world map old version data", "DBReader", PZ_FUNC_NAME);
    for (TRegion* region : m_Regions)
        CloseAndDelete(region, pz::Log::eInfo);
    FreeRegions();
}

CInstalledMapsList::TUnsupportedMaps CInstalledMapsList::GetUnsupportedVerMaps(bool deleteFiles)
{
    if (!deleteFiles)
        return m_UnsupportedMaps;
    for (std::size_t i = 0; i < m_UnsupportedMaps.size(); ++i) {
        const pz::StringW& path = m_UnsupportedMaps[i].first;
        if (pz::Files::DeleteFile(path.GetString()))
            pz::LogHelper(pz::Log::eInfo, __FILE__, __LINE__, "DBReader")
                .LogA("<%s><%s> Unsupported region %s deleted", "DBReader", PZ_FUNC_NAME, path);
    }
    TUnsupportedMaps handed;
    handed.swap(m_UnsupportedMaps);
    return handed;
}

} // namespace DBReader
