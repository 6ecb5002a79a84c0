#pragma once
// pz::FileBundle: a read-only archive of named members in one file, and pz::CFileReader, the
// stream of one member, which reads its slice of the shared bundle file and refuses all writes.
//
//   0    64 bytes  owner area (never interpreted here)
//   64   "BD"
//   66   uint32    member count (low 16 bits kept)
//   70   int64     data end offset (absolute)
//   78   12 x count table entries { uint32 name hash; int64 record offset } packed, ascending hash
//   ...  records    { uint32 name length n; n bytes UTF-8 name; data up to the next record }
//
// All integers are little-endian. No locking: the owner serialises every call, member streams
// included (they all move the position of the one shared file).
#include <Platform/IO/StreamBase.h>
#include <Platform/Strings/DString.h>
#include <Platform/Types.h>
#include <cstddef>

namespace pz {

class FileBundle {
public:
    // One share of an open bundle file: the bundle and each member stream hold one. The count
    // is a plain integer; the last share to go destroys the file stream.
    class CSharedFile : public pzAlloc {
    public:
        CSharedFile() = default;
        CSharedFile(const CSharedFile& shfile);
        CSharedFile& operator=(const CSharedFile& shfile);
        ~CSharedFile() { Reset(); }

        // Takes an existing share's pointers and raises its count (which must be above 0).
        void Attach(Stream* file, size_t* count);
        // Releases this share; at the last one the file stream is destroyed.
        void Reset();
        Stream* GetFile() const { return m_pFile; }
        // 0 for an empty share.
        size_t GetCount() const { return m_pRefCount ? *m_pRefCount : 0; }

    private:
        friend class FileBundle;
        void Take(const CSharedFile& shfile);

        size_t* m_pRefCount = nullptr;
        Stream* m_pFile = nullptr;
    };

    // The hash of the name's bytes, each taken as a signed 8-bit value: h = h * 31 + v mod 2^32.
    static uint32 HashName(const char* name, size_t length);
    static uint32 HashName(const char* name);

    FileBundle();
    ~FileBundle();
    FileBundle(const FileBundle&) = delete;
    FileBundle& operator=(const FileBundle&) = delete;

    // Reads head and table; false (bundle closed) when the file is missing, not a bundle or damaged.
    bool OpenBundle(const wchar* path);
    // Member streams still open keep the file open and go on reading.
    void CloseBundle();
    bool IsOpen() const;

    // A new member stream owned by the caller, or null (closed, out of range, damaged record).
    Stream* OpenFile(uint32 index);
    // The member stored under exactly this UTF-8 name (case-sensitive), or null.
    Stream* OpenFile(const char* name);
    uint16 GetFilesCount() const { return m_nFilesCount; }
    // The member's data size; 0 when out of range or damaged.
    int64 GetFileSize(uint32 index) const;
    // The stored name; empty when out of range or damaged.
    StringA GetFileName(uint32 index) const;
    const wchar* GetPath() { return m_path.GetString(); }
    // The whole bundle file, still the bundle's: not to be deleted nor kept past CloseBundle or
    // Suspend. Null when closed.
    Stream* GetBundleStream();
    // Closes the bundle file; the next member operation reopens it from the path.
    void Suspend();

private:
    struct TMember {
        int64 start;
        int64 size;
        uint32 nameLength;
    };
    bool OpenAt(const wchar* path, bool reopening);
    // Reopens after Suspend; false leaves the bundle closed.
    bool Resume();
    bool HasOpenFile() const;
    uint32 EntryHash(uint32 index) const;
    int64 EntryOffset(uint32 index) const;
    int64 TocEnd() const { return 78 + 12 * static_cast<int64>(m_nFilesCount); }
    // Reads and checks one member's record; false for a record that does not fit the bundle.
    bool LocateMember(uint32 index, TMember& out) const;
    bool ReadStoredName(const TMember& member, uint32 index, StringA& out) const;

    unsigned char* m_toc;
    uint16 m_nFilesCount;
    CSharedFile* m_pSharedFile;
    StringW m_path;
    int64 m_nDataEnd;
    bool m_bSuspended;
};

// The stream of one bundle member. Positions are absolute in the bundle file; Seek from the end
// runs backwards (a positive offset moves towards the member's start).
class CFileReader : public Stream {
public:
    CFileReader(const FileBundle::CSharedFile& file, int64 start, int64 size);
    ~CFileReader() override;

    void Close() override;
    long GetSize() const override;
    bool SetSize(long size) override;
    bool Seek(long offset, PSeekPos origin) override;
    bool SeekStart() override { return Seek(0, eSeekStart); }
    bool SeekEnd() override { return Seek(0, eSeekEnd); }
    long Tell() const override;
    bool Skip(long n) override { return Seek(n, eSeekCurrent); }
    unsigned long Read(void* dst, unsigned long n) override;
    unsigned long Write(const void* src, unsigned long n) override;

    bool Read(char& v) override;
    bool Read(signed char& v) override;
    bool Read(unsigned char& v) override;
    bool Read(short& v) override;
    bool Read(unsigned short& v) override;
    bool Read(int& v) override;
    bool Read(unsigned int& v) override;
    bool Read(long& v) override;
    bool Read(unsigned long& v) override;
    bool Read(float& v) override;
    bool Read(double& v) override;
    // Refused: text reads go through the counted string forms.
    bool Read(unsigned long capacity, char* dst) override;
    bool Read(unsigned long capacity, char16_t* dst) override;
    // A count larger than what is left of the member is refused before anything is allocated.
    bool Read(StringA& v) override;
    bool Read(StringW& v) override;

    // Every write is refused: the member stream never changes the bundle file.
    bool Write(char v) override;
    bool Write(signed char v) override;
    bool Write(unsigned char v) override;
    bool Write(short v) override;
    bool Write(unsigned short v) override;
    bool Write(int v) override;
    bool Write(unsigned int v) override;
    bool Write(const long& v) override;
    bool Write(const unsigned long& v) override;
    bool Write(float v) override;
    bool Write(double v) override;
    bool Write(const char* v) override;
    bool Write(const char16_t* v) override;
    bool Write(const StringA& v) override;
    bool Write(const StringW& v) override;

    // srcPos is relative to the member's start; n 0 copies to its end.
    bool CopyTo(Stream& dst, unsigned long srcPos, unsigned long dstPos, unsigned long n) override;
    bool CopyFrom(Stream& src, unsigned long srcPos, unsigned long dstPos, unsigned long n) override;
    bool IsOpen() const override;
    int GetType() const override { return eFileReader; }

    template <std::size_t N> bool Read(char (&dst)[N]) { return Read(static_cast<unsigned long>(N), dst); }
    template <std::size_t N> bool Read(char16_t (&dst)[N]) { return Read(static_cast<unsigned long>(N), dst); }

private:
    bool ReadExact(void* dst, unsigned long n) { return Read(dst, n) == n; }
    // Reads a string's count and checks that count x unit bytes are left in the member.
    bool ReadCount(uint32& count, uint64 unit);
    bool CheckFile() const;
    bool Refuse() const;

    FileBundle::CSharedFile m_SharedFile;
    int64 m_nStart;
    int64 m_nSize;
    int64 m_nCurrentPos;
};

} // namespace pz
