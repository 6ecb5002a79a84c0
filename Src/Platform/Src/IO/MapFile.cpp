// Memory-mapped files: the open file, its single mapping, and the registry of read-only
// whole-file mappings shared inside the process.
#include <Platform/IO/MapFile.h>

#include <Platform/IO/FileUtils.h>
#include <Platform/IO/Log.h>
#include <Platform/Strings/StrOps.h>
#include <Platform/Utils/Platform.h>
#include <Platform/Utils/System.h>

#include <cerrno>
#include <fcntl.h>
#include <sys/file.h>
#include <sys/mman.h>
#include <sys/stat.h>
#include <sys/syscall.h>
#include <unistd.h>
#include <utility>

namespace pz {

namespace mapfile_detail {

// Whether a registry entry's mapping still shows the file open on fd: the same file, mapped
// whole at its current length.
bool ShowsFileNow(const MapFile::PMapFileImpl& entry, int fd, long length)
{
    struct stat a, b;
    if (!entry.m_pMapAddr || length < 0 || entry.m_nMapLen != static_cast<uint64>(length))
        return false;
    if (::fstat(entry.m_nFd, &a) != 0 || ::fstat(fd, &b) != 0)
        return false;
    return a.st_dev == b.st_dev && a.st_ino == b.st_ino;
}

const char* const kMapFileSrc = "Src/Platform/Src/IO/MapFileStream";
constexpr uint32 kRegistryKeyUnits = 4096;
// mlock2's flag for pinning pages as they are first touched.
constexpr unsigned kMlockOnFault = 1;

void SetError(Exception::PTypes type, int sysErr, unsigned line)
{
    PZ_SET_LAST_ERROR_AT(type, sysErr, line, kMapFileSrc, nullptr);
}

// The registry key: the path, cut to 4096 units.
void MakeRegistryKey(const StringW& path, TextW<4097>& key)
{
    key.SetString(path.GetString(), static_cast<int32>(path.GetLength() < kRegistryKeyUnits ? path.GetLength()
                                                                                             : kRegistryKeyUnits));
}

} // namespace mapfile_detail

// ---- The open file ----

MapFile::PMapFileImpl::~PMapFileImpl()
{
    Close();
    if (m_nFd >= 0)
        ::close(m_nFd);
    m_nFd = -1;
}

bool MapFile::IsValidMapName(const char16_t* name)
{
    if (!name || !*name)
        return false;
    for (const char16_t* p = name; *p; ++p) {
        if (*p == u'/')
            return false;
        if (p[0] == u'.' && p[1] == u'.')
            return false;
    }
    return true;
}

// A temporary map file lives in a folder every user can write to: it is never followed through a
// link, created only exclusively, and used only when it is a regular file of our own.
bool MapFile::PMapFileImpl::OpenTmp(int access, bool truncate, unsigned perm)
{
    const StringA narrow(m_Path);
    const int base = access | O_NOFOLLOW | O_CLOEXEC;
    m_bCreated = false;
    int fd = -1;
    for (int attempt = 0; attempt < 2 && fd < 0; ++attempt) {
        fd = ::open(narrow.GetString(), base);
        if (fd >= 0 || errno != ENOENT)
            break;
        fd = ::open(narrow.GetString(), base | O_CREAT | O_EXCL, static_cast<mode_t>(perm));
        if (fd >= 0)
            m_bCreated = true;
        else if (errno != EEXIST) // another opener won the race: open what it made
            break;
    }
    if (fd < 0) {
        mapfile_detail::SetError(Exception::eFileOpenClose, errno, __LINE__);
        return false;
    }
    struct stat st;
    if (::fstat(fd, &st) != 0 || !S_ISREG(st.st_mode) || st.st_uid != ::geteuid()) {
        const int err = errno ? errno : EPERM;
        ::close(fd);
        mapfile_detail::SetError(Exception::eFileOpenClose, err, __LINE__);
        return false;
    }
    // Truncated only once it is known to be ours.
    if (truncate && !m_bCreated && ::ftruncate(fd, 0) != 0) {
        const int err = errno;
        ::close(fd);
        mapfile_detail::SetError(Exception::eFileOpenClose, err, __LINE__);
        return false;
    }
    m_nFd = fd;
    return true;
}

bool MapFile::PMapFileImpl::CreateMap(const char16_t* path, POpenModes mode, PShareModes share, unsigned long,
                                      const char16_t* name)
{
    const bool temporary = !path;
    if (path)
        m_Path = path;
    else if (name) {
        if (!IsValidMapName(name)) {
            mapfile_detail::SetError(Exception::eInvalidValue, 0, __LINE__);
            return false;
        }
        m_Path.Empty();
        GetTmpPath(name, m_Path);
    } else
        return false;

    int access;
    unsigned perm;
    bool truncate = false;
    switch (mode) {
    case BinFile::eReadWrite: access = O_RDWR; perm = 0600; m_bReadOnly = false; break;
    case BinFile::eReadWriteNew: access = O_RDWR; perm = 0600; truncate = true; m_bReadOnly = false; break;
    case BinFile::eRead: access = O_RDONLY; perm = 0400; m_bReadOnly = true; break;
    default:
        mapfile_detail::SetError(Exception::eInvalidValue, 0, __LINE__);
        return false;
    }

    if (temporary) {
        if (!OpenTmp(access, truncate, perm))
            return false;
    } else {
        const StringA narrow(m_Path);
        const int fd = ::open(narrow.GetString(), access | (truncate ? O_TRUNC : 0) | O_CLOEXEC);
        if (fd < 0) {
            mapfile_detail::SetError(Exception::eFileOpenClose, errno, __LINE__);
            return false;
        }
        m_nFd = fd;
    }

    if (share == eShareExclusive && ::flock(m_nFd, LOCK_EX | LOCK_NB) != 0) {
        Close();
        ::close(m_nFd);
        m_nFd = -1;
        return false;
    }
    return true;
}

bool MapFile::PMapFileImpl::OpenMap(const char16_t* name, POpenModes mode)
{
    return CreateMap(nullptr, mode, eShareReadWrite, 0, name);
}

BinMem MapFile::PMapFileImpl::Map(unsigned long offset, unsigned long size)
{
    BinMem view(nullptr, 0, false);
    if (m_nFd < 0)
        return view;
    const off_t length = ::lseek(m_nFd, 0, SEEK_END);
    if (length < 0)
        return view;
    const unsigned long fileLen = static_cast<unsigned long>(length);
    // Pages past the end of the file fault with SIGBUS on first touch: such a range is refused.
    if (offset > fileLen) {
        mapfile_detail::SetError(Exception::eInvalidValue, 0, __LINE__);
        return view;
    }
    unsigned long n = fileLen;
    if (size && size <= fileLen)
        n = size;
    if (n > fileLen - offset)
        n = fileLen - offset;
    const unsigned long page = static_cast<unsigned long>(::sysconf(_SC_PAGESIZE));
    const unsigned long lead = offset % page;

    Close();
    const int prot = m_bReadOnly ? PROT_READ : PROT_READ | PROT_WRITE;
    const int flags = m_bReadOnly ? MAP_PRIVATE : MAP_SHARED;
    void* addr = ::mmap(nullptr, lead + n, prot, flags, m_nFd, static_cast<off_t>(offset - lead));
    if (addr == MAP_FAILED) {
        mapfile_detail::SetError(Exception::eFileOpenClose, errno, __LINE__);
        m_pMapAddr = nullptr;
        m_nMapLen = 0;
        return view;
    }
    m_pMapAddr = static_cast<unsigned char*>(addr);
    m_nMapLen = lead + n;
    view.Open(m_pMapAddr + lead, n, false);
    return view;
}

int MapFile::PMapFileImpl::Close()
{
    if (!m_pMapAddr)
        return 0;
    const int rc = ::munmap(m_pMapAddr, m_nMapLen);
    m_pMapAddr = nullptr;
    m_nMapLen = 0;
    return rc;
}

void MapFile::PMapFileImpl::CloseMap(long newSize)
{
    Close();
    if (m_nFd >= 0) {
        if (!m_bReadOnly && newSize != 0 && ::ftruncate(m_nFd, newSize) != 0) {
            // Not checked by design: the descriptor is closed in any case.
        }
        ::close(m_nFd);
    }
    m_nFd = -1;
}

bool MapFile::PMapFileImpl::SetSize(long size)
{
    if (m_bReadOnly)
        return true;
    return m_nFd >= 0 && size >= 0 && ::ftruncate(m_nFd, size) == 0;
}

bool MapFile::PMapFileImpl::Flush(unsigned long len)
{
    if (!m_pMapAddr || m_bReadOnly)
        return true;
    // msync beyond the mapping fails (or reaches someone else's): stay inside it.
    if (len == 0 || len > m_nMapLen)
        len = static_cast<unsigned long>(m_nMapLen);
    return ::msync(m_pMapAddr, len, MS_SYNC) != -1;
}

bool MapFile::PMapFileImpl::Lock(unsigned long offset, unsigned long len, bool immediate)
{
    if (!m_pMapAddr)
        return false;
    return LockAddr(m_pMapAddr + offset, len, immediate);
}

bool MapFile::PMapFileImpl::Unlock(unsigned long offset, unsigned long len)
{
    if (!m_pMapAddr)
        return false;
    return UnlockAddr(m_pMapAddr + offset, len);
}

long MapFile::PMapFileImpl::GetMapSize() const
{
    return m_nFd < 0 ? -1 : static_cast<long>(::lseek(m_nFd, 0, SEEK_END));
}

shared_ptr<MapFile::PMapFileImpl> MapFile::PMapFileImpl::Duplicate() const
{
    shared_ptr<PMapFileImpl> copy = make_shared<PMapFileImpl>();
    if (!copy)
        return copy;
    copy->m_Path = m_Path;
    copy->m_bReadOnly = m_bReadOnly;
    if (m_nFd >= 0) {
        // The duplicate shares the open file description, and with it an exclusive lock.
        copy->m_nFd = ::fcntl(m_nFd, F_DUPFD_CLOEXEC, 0);
        if (copy->m_nFd < 0) {
            mapfile_detail::SetError(Exception::eFileOpenClose, errno, __LINE__);
            return shared_ptr<PMapFileImpl>();
        }
    }
    return copy;
}

bool MapFile::PMapFileImpl::EnsureLength(unsigned long len)
{
    if (m_nFd < 0) {
        errno = EBADF;
        return false;
    }
    const long current = GetMapSize();
    if (current < 0)
        return false;
    if (static_cast<unsigned long>(current) >= len)
        return true;
    // posix_fallocate only ever extends, so two processes attaching with different sizes cannot
    // cut the file under each other's mapping.
    const int rc = ::posix_fallocate(m_nFd, 0, static_cast<off_t>(len));
    if (rc != 0) {
        errno = rc;
        return false;
    }
    return true;
}

// ---- The registry ----

weak_ptr<MapFile::PSharedMapFileData> MapFile::PSharedMapFileData::singleton;
ThreadSync MapFile::PSharedMapFileData::singletonSync;

bool MapFile::PPathLess::operator()(const TextW<4097>& a, const TextW<4097>& b) const
{
    return pz::wcscmp(a.GetString(), b.GetString()) < 0;
}

MapFile::PSharedMapFileData::~PSharedMapFileData()
{
    singletonSync.StartSync(true);
    // A registry made after this one began to die may already be published: leave that one.
    if (singleton.expired())
        singleton.reset();
    singletonSync.StopSync();
    // The entries go with m_Files: a file object no map file holds is unmapped and closed.
}

void MapFile::LockSharedMapFileData(shared_ptr<PSharedMapFileData>& data)
{
    ThreadSyncLock lock(PSharedMapFileData::singletonSync);
    if (data) {
        PSharedMapFileData::singleton = data;
        return;
    }
    data = PSharedMapFileData::singleton.lock();
    if (!data) {
        data = make_shared<PSharedMapFileData>();
        if (data)
            PSharedMapFileData::singleton = data;
    }
}

void MapFile::UnlockSharedMapFileData(shared_ptr<PSharedMapFileData>& data)
{
    if (data && data.use_count() == 1)
        data.reset();
}

void MapFile::GetSharedMapFileStat(deque<pair<StringW, unsigned int>>& stat)
{
    ThreadSyncLock lock(PSharedMapFileData::singletonSync);
    shared_ptr<PSharedMapFileData> data = PSharedMapFileData::singleton.lock();
    if (!data)
        return;
    for (auto it = data->m_Files.begin(); it != data->m_Files.end(); ++it) {
        const int32 users = it->second.use_count() - 1;
        stat.push_back(pair<StringW, unsigned int>(StringW(it->first.GetString()),
                                                   users > 0 ? static_cast<unsigned int>(users) : 0u));
    }
}

void MapFile::EraseUnusedEntry(const StringW& path)
{
    if (!m_Registry)
        return;
    TextW<4097> key;
    mapfile_detail::MakeRegistryKey(path, key);
    ThreadSyncLock lock(PSharedMapFileData::singletonSync);
    auto it = m_Registry->m_Files.find(key);
    if (it != m_Registry->m_Files.end() && it->second.use_count() == 1)
        m_Registry->m_Files.erase(it);
}

// ---- The map file ----

MapFile::MapFile() : BinMem(nullptr, 0, false) {}

MapFile::MapFile(const MapFile& other) : BinMem(nullptr, 0, false), m_File(other.m_File), m_Registry(other.m_Registry) {}

MapFile::MapFile(MapFile&& other) noexcept
    : BinMem(nullptr, 0, false), m_File(std::move(other.m_File)), m_Registry(std::move(other.m_Registry))
{
    // The other's view stays in its mapping, which now belongs to this file object: end it.
    other.BinMem::Close();
}

MapFile& MapFile::operator=(const MapFile& other)
{
    if (this == &other)
        return *this;
    DropView();
    // Taken before the release, in case the other's file is one this map file alone kept alive.
    shared_ptr<PMapFileImpl> file = other.m_File;
    shared_ptr<PSharedMapFileData> registry = other.m_Registry;
    ReleaseFile();
    m_File = std::move(file);
    m_Registry = std::move(registry);
    return *this;
}

MapFile& MapFile::operator=(MapFile&& other) noexcept
{
    if (this == &other)
        return *this;
    DropView();
    other.BinMem::Close();
    ReleaseFile();
    m_File = std::move(other.m_File);
    m_Registry = std::move(other.m_Registry);
    return *this;
}

MapFile::~MapFile()
{
    CloseMap(0);
    m_Registry.reset();
    m_File.reset();
}

bool MapFile::ShowsMapping() const
{
    const unsigned char* begin = GetBuffer();
    const unsigned char* addr = m_File ? m_File->m_pMapAddr : nullptr;
    return begin && addr && begin >= addr && begin <= addr + m_File->m_nMapLen;
}

void MapFile::DropView()
{
    // By construction a private mapping is shown by at most the map file that made it (others
    // take a file object of their own before they map), so it can go with this view.
    if (!m_Registry && ShowsMapping())
        m_File->Close();
    BinMem::Close();
}

void MapFile::SetView(unsigned char* begin, unsigned long size)
{
    // The view is empty here, so the base's own reset (our virtual Close) has nothing to do.
    BinMem::Close();
    BinMem::Open(begin, size, false);
}

void MapFile::ReleaseFile()
{
    if (m_Registry && m_File) {
        const StringW path(m_File->m_Path);
        m_File.reset();
        EraseUnusedEntry(path);
    } else
        m_File.reset();
    m_Registry.reset();
}

bool MapFile::OwnFile()
{
    if (m_File.use_count() <= 1)
        return true;
    shared_ptr<PMapFileImpl> own = m_File->Duplicate();
    if (!own)
        return false;
    m_File = std::move(own);
    return true;
}

bool MapFile::CreateMap(const char16_t* path, POpenModes mode, PShareModes share, unsigned long size,
                        const char16_t* name)
{
    DropView();
    ReleaseFile();
    m_File = make_shared<PMapFileImpl>();
    if (!m_File)
        return false;
    return m_File->CreateMap(path, mode, share, size, name);
}

bool MapFile::OpenMap(const char16_t* name, POpenModes mode)
{
    DropView();
    ReleaseFile();
    m_File = make_shared<PMapFileImpl>();
    if (!m_File)
        return false;
    return m_File->CreateMap(nullptr, mode, eShareReadWrite, 0, name);
}

bool MapFile::Map(unsigned long offset, unsigned long size)
{
    if (!m_File)
        return false;
    if (BinMem::IsOpen())
        Close();

    const long length = m_File->GetMapSize();
    const bool shared = m_File->m_bReadOnly && !m_File->m_Path.IsEmpty() && offset == 0 &&
                        (size == 0 || (length >= 0 && size == static_cast<unsigned long>(length)));
    if (shared) {
        ThreadSyncLock lock(PSharedMapFileData::singletonSync);
        shared_ptr<PSharedMapFileData> registry = PSharedMapFileData::singleton.lock();
        if (!registry) {
            registry = make_shared<PSharedMapFileData>();
            if (registry)
                PSharedMapFileData::singleton = registry;
        }
        m_Registry = registry;
        if (!m_Registry)
            return false;
        TextW<4097> key;
        mapfile_detail::MakeRegistryKey(m_File->m_Path, key);
        auto it = m_Registry->m_Files.lower_bound(key);
        const bool found = it != m_Registry->m_Files.end() && !PPathLess()(key, it->first);
        if (found && mapfile_detail::ShowsFileNow(*it->second, m_File->m_nFd, length)) {
            m_File = it->second;
            SetView(m_File->m_pMapAddr, static_cast<unsigned long>(m_File->m_nMapLen));
            return BinMem::IsOpen();
        }
        // Not registered yet, or the entry maps a file that was since replaced, or cut or grown
        // through another handle: its bytes or its length are no longer this file's. Later
        // readers then share a mapping of the file as it is; holders of the old one keep theirs.
        if (!OwnFile()) {
            m_Registry.reset();
            return false;
        }
        BinMem view = m_File->Map(0, size);
        if (!view.IsOpen()) {
            m_Registry.reset();
            return false;
        }
        SetView(view.GetBuffer(), static_cast<unsigned long>(view.GetSize()));
        if (found)
            it->second = m_File;
        else {
            m_Registry->m_Files.insert(PSharedMapFileData::TMap::value_type(key, m_File));
            if (m_Registry->m_Files.is_alloc_failed()) {
                // Not registered: keep the mapping as a private one.
                m_Registry.reset();
            }
        }
        return BinMem::IsOpen();
    }

    if (!OwnFile())
        return false;
    BinMem view = m_File->Map(offset, size);
    if (view.IsOpen())
        SetView(view.GetBuffer(), static_cast<unsigned long>(view.GetSize()));
    m_Registry.reset();
    return BinMem::IsOpen();
}

void MapFile::Close()
{
    // An empty view has nothing to end. (The base's own resets call this with an empty view.)
    if (!m_File || !BinMem::IsOpen()) {
        BinMem::Close();
        return;
    }
    if (m_Registry) {
        const StringW path(m_File->m_Path);
        BinMem::Close();
        shared_ptr<PMapFileImpl> reopened = make_shared<PMapFileImpl>();
        if (reopened)
            reopened->CreateMap(path.GetString(), BinFile::eRead, eShareRead, 0, nullptr);
        m_File = std::move(reopened);
        EraseUnusedEntry(path);
        m_Registry.reset();
        return;
    }
    if (ShowsMapping())
        m_File->Close();
    BinMem::Close();
}

void MapFile::CloseMap(long newSize)
{
    DropView();
    if (!m_File)
        return;
    if (!m_File->m_bReadOnly) {
        if (m_File.use_count() == 1)
            m_File->CloseMap(newSize);
        else if (newSize != 0 && m_File->m_nFd >= 0 && ::ftruncate(m_File->m_nFd, newSize) != 0) {
            // Unchecked, as for a sole holder; the copies keep the descriptor open.
        }
        m_File.reset();
        m_Registry.reset();
        return;
    }
    if (m_Registry) {
        const StringW path(m_File->m_Path);
        m_File.reset();
        EraseUnusedEntry(path);
        m_Registry.reset();
        return;
    }
    m_File.reset();
}

bool MapFile::SetSize(long size)
{
    return m_File && m_File->SetSize(size);
}

bool MapFile::Flush(unsigned long len)
{
    return m_File && m_File->Flush(len);
}

bool MapFile::Lock(unsigned long offset, unsigned long len, bool immediate)
{
    return m_File && m_File->Lock(offset, len, immediate);
}

bool MapFile::Unlock(unsigned long offset, unsigned long len)
{
    return m_File && m_File->Unlock(offset, len);
}

bool MapFile::LockAddr(unsigned char* address, unsigned long len, bool immediate)
{
    const int rc = immediate ? ::mlock(address, len)
                             : static_cast<int>(::syscall(SYS_mlock2, address, len, mapfile_detail::kMlockOnFault));
    if (rc == 0)
        return true;
    const int err = errno;
    LogHelper(Log::eError, mapfile_detail::kMapFileSrc, __LINE__, "E")
        .LogA_("<%s><%s> Error locking size %lu: %d", "Platform", "MapFile::PMapFileImpl::Lock", len, err);
    return false;
}

bool MapFile::UnlockAddr(unsigned char* address, unsigned long len)
{
    return ::munlock(address, len) == 0;
}

const char16_t* MapFile::GetPath() const
{
    return m_File ? m_File->m_Path.GetString() : nullptr;
}

void MapFile::GetTmpPath(const char16_t* name, StringW& path)
{
    if (path.IsEmpty())
        path = u"/tmp/";
    if (name)
        path += name;
    path += u".m47";
}

bool MapFile::ExistMap(const char16_t* name)
{
    if (!IsValidMapName(name))
        return false;
    StringW path;
    GetTmpPath(name, path);
    return Files::GetFileLength(path.GetString()) != -1;
}

} // namespace pz
