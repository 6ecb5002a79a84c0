#pragma once
// pz::BuffBinFile: the file stream with a window, a block of the file held in memory in which
// small reads and writes are served; it is written back when it moves, on Flush and on Close.
// Requests larger than the window go to the file directly. The window can be lent in place.
//
//   file:   |..........[W0 ===== window ===== W1)..........|
//   stream: size and position are logical: a write past the end grows the size at once, the
//           file only when the window is written back.
#include <Platform/IO/BinFile.h>

namespace pz {

class BinMem;

class BuffBinFile : public BinFile {
public:
    BuffBinFile();
    // Takes the other's whole state, window included; the other is left closed.
    BuffBinFile(BuffBinFile&& other);
    // Closes this stream, then exchanges the whole state with the other.
    BuffBinFile& operator=(BuffBinFile&& other);
    // Exchanges the whole state without closing either.
    void MoveInstance(BuffBinFile&& other);
    ~BuffBinFile() override;

    using BinFile::Read;
    using BinFile::Write;

    // Zeroes the logical size, window bounds, capacity and position and clears dirty; the window
    // itself is left alone.
    void Init();
    // Mode 3 opens as 5 (the window must read back what it writes). The window holds
    // max(windowSize, 1024) bytes. Failures (error type 3, 7 or 1) leave the stream closed.
    bool Open(const char16_t* path, POpenModes mode, unsigned long windowSize = 0,
              POffsetType offsetType = eOffsetDefault) override;
    // Writes a dirty window back (a failure is not reported) and closes the file.
    void Close() override;
    // Writes a dirty window back, then flushes the file; false when either fails.
    bool Flush() override;
    // Writes a dirty window back first; the window stays loaded and serves requests inside it.
    bool SuspendFile() override;
    // Writes a dirty window back; true when it was clean.
    bool FlushWindow();
    // Makes the window serve n bytes at the position (n is cut at the size for reads), or sets
    // direct when n exceeds the window: the caller then reads or writes the file itself.
    bool PrepareReadWrite(unsigned long& n, bool forRead, bool& direct);

    long GetSize() const override;
    long Tell() const override;
    bool IsEOF() const override;
    bool Seek(long offset, PSeekPos origin) override;
    bool SeekStart() override { return Seek(0, eSeekStart); }
    bool SeekEnd() override { return Seek(0, eSeekEnd); }
    bool Skip(long n) override { return Seek(n, eSeekCurrent); }
    // Cuts the logical size (never grows it); the file's length on disk is not changed.
    bool SetSize(long size) override;
    bool Reserve(long n) override;
    unsigned long Read(void* dst, unsigned long n) override;
    unsigned long Write(const void* src, unsigned long n) override;
    // Lends the window's bytes at the position; valid until the next operation on the stream.
    unsigned long GetReadBuff(unsigned char** out, unsigned long n) override;
    unsigned long GetWriteBuff(unsigned char** out, unsigned long n) override;

    unsigned long GetWindowSize() const
    {
        TOpGuard guard(*this);
        return m_nCapacity;
    }
    long GetWindowStart() const
    {
        TOpGuard guard(*this);
        return m_nWinStart;
    }
    long GetWindowEnd() const
    {
        TOpGuard guard(*this);
        return m_nWinEnd;
    }
    bool IsDirty() const
    {
        TOpGuard guard(*this);
        return m_bDirty;
    }

private:
    // Seeks the file to the window start and writes the whole window content.
    bool WriteBackWindow();
    // Reopens a suspended file: keeps the window content written while suspended and writes it to
    // the reopened file before a fresh window replaces it.
    bool ReopenWindowed(const char16_t* path, POpenModes mode, POffsetType offsetType);
    // Reads the window's bytes from w0 on into at; false unless all of them came.
    bool FillWindow(long w0, unsigned char* at, unsigned long bytes);
    // Moves the bytes the loaded clean window shares with a new one starting at w0 to its front;
    // answers how many of the new window's first bytes they are.
    long KeepOverlap(long w0, long bytes);
    // Makes the window, opens it with room for the capacity.
    bool MakeWindow();
    // On a freshly opened file: takes its length and an empty window at 0; closes on failure.
    bool StartWindow();
    void ExchangeWindow(BuffBinFile& other);

    long m_nSize = 0;
    long m_nWinStart = 0;
    long m_nWinEnd = 0;
    unsigned long m_nCapacity = 0;
    long m_nPos = 0;
    BinMem* m_pWindow = nullptr;
    bool m_bDirty = false;
    // The last operation lent window bytes for writing: the writer may still fill them, so a
    // suspension that writes the window back leaves it dirty, and the fill reaches the file when
    // the stream is back. Every other operation ends the lend.
    bool m_bWriteLent = false;
};

} // namespace pz
