#pragma once
// pz::BinMapFile: a file stream that reads and writes a file of any length through a sliding
// window of memory mapping. It keeps its own logical size and position; the file on disk grows
// ahead of the data in large steps and is cut back to the logical size when the stream closes.
#include <Platform/IO/MapFile.h>
#include <Platform/IO/StreamBase.h>

namespace pz {

class BinMapFile : public Stream {
public:
    using POpenModes = BinFile::POpenModes;
    using PShareModes = MapFile::PShareModes;

    // 500 MiB: the default step by which a whole-file window grows the file.
    static constexpr int64 kDefaultGrowth = 524288000;
    static constexpr int64 kMinGrowth = 1024;
    // A growth value with this bit set is a target length (the top five bits cleared).
    static constexpr unsigned long kGrowthTarget = 1UL << 63;
    static constexpr unsigned long kGrowthValueMask = ~(0x1FUL << 59);

    BinMapFile();
    ~BinMapFile() override;
    BinMapFile(const BinMapFile&) = delete;
    BinMapFile& operator=(const BinMapFile&) = delete;

    // Sizes, window and position to 0.
    void Init();
    // Modes 2 (read), 4 (read-write, must exist), 3/5 (created or emptied), 7 (4 when the file has
    // content, else as 5). windowSize 0 maps the whole file. growth: 0 gives 500 MiB, 1..1024
    // gives 1024, a value with the top bit set is a target length. No window is mapped yet.
    bool Open(const char16_t* path, POpenModes mode, const unsigned long& windowSize, const unsigned long& growth,
              PShareModes share);
    // Cuts a writable file to the logical size and closes it.
    void Close() override;
    // Raises the logical size by n, growing the file when needed.
    bool GrowFile(long n);
    // The step every access takes: n is cut to what can be read; false when the access is larger
    // than the window, cannot grow the file, or cannot be mapped.
    bool PrepareReadWrite(unsigned long& n, bool forRead);
    // Writes the current window back; true without a mapping or for a read-only file.
    bool Flush();
    bool Lock(unsigned long offset, unsigned long len, bool immediate);
    bool Unlock(unsigned long offset, unsigned long len);

    using Stream::Read;
    using Stream::Write;

    long GetSize() const override { return static_cast<long>(m_nSize); }
    bool SetSize(long size) override;
    // Grows the stream by n (n > 0) and goes to its end.
    bool Reserve(long n) override;
    // No bound on the position: accesses there fail or grow the stream.
    bool Seek(long offset, PSeekPos origin) override;
    bool SeekStart() override { return Seek(0, eSeekStart); }
    bool SeekEnd() override { return Seek(0, eSeekEnd); }
    long Tell() const override { return static_cast<long>(m_nPos); }
    bool Skip(long n) override { return Seek(n, eSeekCurrent); }
    // At most the window size per call; a longer read fails (0).
    unsigned long Read(void* dst, unsigned long n) override;
    unsigned long Write(const void* src, unsigned long n) override;

    // Typed values: a read with fewer bytes left than the width fails and keeps the position.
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

    // Pointers into the window, valid until it moves; at most the window size.
    unsigned long GetWriteBuff(unsigned char** out, unsigned long n) override;
    unsigned long GetReadBuff(unsigned char** out, unsigned long n) override;
    // Through half of the thread's work buffer (or a heap block of that size).
    bool CopyTo(Stream& dst, unsigned long srcPos, unsigned long dstPos, unsigned long n) override;
    bool CopyFrom(Stream& src, unsigned long srcPos, unsigned long dstPos, unsigned long n) override;
    // Whether a window is mapped now (false right after Open).
    bool IsOpen() const override { return m_Map.IsOpen(); }
    bool IsEOF() const override { return m_nPos == m_nSize; }
    int GetType() const override { return eFileStream; }
    // The file's path, or null.
    virtual const char16_t* GetPath() const { return m_Map.GetPath(); }

    int64 GetFileCapacity() const { return m_nCapacity; }
    int64 GetWindowSize() const { return m_nWinSize; }
    int64 GetWindowStart() const { return m_nWinStart; }
    int64 GetWindowEnd() const { return m_nWinEnd; }
    int64 GetGrowthStep() const { return m_nGrowth; }

private:
    // Makes the window cover [position, end), remapping it when it does not, and moves the view
    // to the position.
    bool CoverRange(int64 end);
    template <class T> bool ReadValue(T& v);
    template <class T> bool WriteValue(const T& v);

    int64 m_nCapacity = 0;
    int64 m_nSize = 0;
    int64 m_nWinStart = 0;
    int64 m_nWinEnd = 0;
    int64 m_nWinSize = 0;
    int64 m_nPos = 0;
    int64 m_nGrowth = 0;
    bool m_bWholeFile = false;
    MapFile m_Map;
};

} // namespace pz
