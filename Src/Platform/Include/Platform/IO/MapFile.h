#pragma once
// pz::MapFile: a memory stream whose bytes are a view on a POSIX mapping of a file. Read-only
// whole-file mappings are shared inside the process through a registry keyed by path; writable
// mappings are MAP_SHARED, so processes that map one named file ("/tmp/" name ".m47") share it.
#include <Platform/IO/BinFile.h>
#include <Platform/IO/MemStream.h>
#include <Platform/STL/map.h>
#include <Platform/STL/shared_ptr.h>
#include <Platform/STL/stl_deque.h>
#include <Platform/STL/stl_pair.h>
#include <Platform/Strings/DString.h>
#include <Platform/Threads/ThreadSync.h>

namespace pz {

class MapFile : public BinMem {
public:
    using POpenModes = BinFile::POpenModes;
    // 0 takes an exclusive, non-blocking advisory lock on the file; every other value none.
    enum PShareModes : int { eShareExclusive = 0, eShareRead = 1, eShareReadWrite = 3 };

    // The open file: one descriptor and at most one mapping of it.
    class PMapFileImpl {
    public:
        PMapFileImpl() = default;
        // Unmaps and closes; never truncates.
        ~PMapFileImpl();
        PMapFileImpl(const PMapFileImpl&) = delete;
        PMapFileImpl& operator=(const PMapFileImpl&) = delete;

        // By path (must exist) or, without one, the temporary map file of name (created when
        // missing). Modes 2, 4, 5; share 0 locks. size is not used. False on failure (error 9 for
        // a bad mode or name, 3 for a failed open; nothing for a refused lock).
        bool CreateMap(const char16_t* path, POpenModes mode, PShareModes share, unsigned long size,
                       const char16_t* name);
        // The temporary map file of name, created when missing, never locked.
        bool OpenMap(const char16_t* name, POpenModes mode);
        // size bytes from offset (0: to the end), cut at the end of the file; an empty view when
        // the range cannot be mapped (error 9 for an offset past the end, 3 for mmap).
        BinMem Map(unsigned long offset, unsigned long size);
        // Unmaps: the result of munmap, 0 when nothing was mapped.
        int Close();
        void CloseMap(long newSize);
        // ftruncate of a writable file; a read-only one answers true, unchanged.
        bool SetSize(long size);
        bool Flush(unsigned long len);
        bool Lock(unsigned long offset, unsigned long len, bool immediate);
        bool Unlock(unsigned long offset, unsigned long len);
        // The file's current length, or -1.
        long GetMapSize() const;
        // A second file object on a duplicate of this descriptor (same path and mode, nothing
        // mapped), so that a copy can map without touching this one's mapping. Empty on failure.
        shared_ptr<PMapFileImpl> Duplicate() const;
        // Makes the file at least len bytes long without ever shrinking it (other processes may
        // map it at the same time). False, with errno set, when it cannot.
        bool EnsureLength(unsigned long len);

        int32 m_nFd = -1;
        uint64 m_nMapLen = 0;
        unsigned char* m_pMapAddr = nullptr;
        StringW m_Path;
        bool m_bReadOnly = false;
        // Whether the last open created the (temporary) file.
        bool m_bCreated = false;

    private:
        bool OpenTmp(int access, bool truncate, unsigned perm);
    };

    // Orders the registry by code unit, case-sensitive.
    struct PPathLess {
        bool operator()(const TextW<4097>& a, const TextW<4097>& b) const;
    };

    // The process-wide registry of read-only whole-file mappings.
    class PSharedMapFileData {
    public:
        using TMap = map<TextW<4097>, shared_ptr<PMapFileImpl>, PPathLess>;
        PSharedMapFileData() = default;
        ~PSharedMapFileData();
        PSharedMapFileData(const PSharedMapFileData&) = delete;
        PSharedMapFileData& operator=(const PSharedMapFileData&) = delete;

        TMap m_Files;
        static weak_ptr<PSharedMapFileData> singleton;
        static ThreadSync singletonSync;
    };

    MapFile();
    // Shares the open file and registry; the view is not copied (empty until its own Map).
    MapFile(const MapFile& other);
    // Takes the open file and registry; both views are empty afterwards.
    MapFile(MapFile&& other) noexcept;
    MapFile& operator=(const MapFile& other);
    MapFile& operator=(MapFile&& other) noexcept;
    ~MapFile() override;

    bool CreateMap(const char16_t* path, POpenModes mode, PShareModes share, unsigned long size,
                   const char16_t* name);
    bool OpenMap(const char16_t* name, POpenModes mode);
    // Shows size bytes from offset (0: to the end of the file); true when the view is open.
    bool Map(unsigned long offset, unsigned long size);
    // Ends the view; the file stays open for a later Map.
    void Close() override;
    // Ends the view and closes the file; a writable file is first set to newSize bytes when not 0.
    void CloseMap(long newSize);
    // Resizes the file on disk only; the view keeps its length. False without an open file.
    bool SetSize(long size) override;
    // msync of len bytes of the mapping (0 or more than is mapped: all of it); true without a
    // mapping or for a read-only file, false without an open file.
    bool Flush(unsigned long len);
    // Pins len bytes from offset bytes after the mapping's page-aligned start; immediate faults
    // them in now, otherwise as they are touched. Failure is logged.
    bool Lock(unsigned long offset, unsigned long len, bool immediate);
    bool Unlock(unsigned long offset, unsigned long len);
    static bool LockAddr(unsigned char* address, unsigned long len, bool immediate);
    static bool UnlockAddr(unsigned char* address, unsigned long len);

    // Null without an open file.
    const char16_t* GetPath() const;
    // Whether the open file was opened read-only (false without one).
    bool IsReadOnly() const { return m_File && m_File->m_bReadOnly; }

    // An empty path becomes "/tmp/" + name; otherwise name is appended to it. Then ".m47".
    static void GetTmpPath(const char16_t* name, StringW& path);
    // Whether "/tmp/" + name + ".m47" exists; false for a name that is not a plain file name.
    static bool ExistMap(const char16_t* name);
    // Appends (path, users) per registry entry, in path order.
    static void GetSharedMapFileStat(deque<pair<StringW, unsigned int>>& stat);
    static void LockSharedMapFileData(shared_ptr<PSharedMapFileData>& data);
    static void UnlockSharedMapFileData(shared_ptr<PSharedMapFileData>& data);
    // A temporary map file name must be one plain name: not empty, no '/', no "..".
    static bool IsValidMapName(const char16_t* name);

protected:
    shared_ptr<PMapFileImpl> m_File;
    shared_ptr<PSharedMapFileData> m_Registry;

private:
    // Whether the view lies in the open file's current mapping (and not, say, in a heap block a
    // write to an empty view made).
    bool ShowsMapping() const;
    // Empties the view; a private mapping it showed is unmapped (it is this map file's own).
    void DropView();
    // Makes the view show the given bytes.
    void SetView(unsigned char* begin, unsigned long size);
    // Lets the open file and registry go; a registry entry nobody else shows is erased with it.
    void ReleaseFile();
    // Gives this map file a file object of its own when others share the current one.
    bool OwnFile();
    // Erases path's registry entry when only the registry still holds its file.
    void EraseUnusedEntry(const StringW& path);
};

} // namespace pz
