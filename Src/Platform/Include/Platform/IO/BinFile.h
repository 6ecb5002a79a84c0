#pragma once
// pz::BinFile: the stream over one file (or embedded resource) opened through the QFile layer.
// Besides the stream operations it has open modes (one of them a temporary file), transparent
// suspension (the handle is closed, mode and position remembered, and the next operation reopens
// the file) and in-file editing. Every open stream is listed in the platform's active files.
//
// A stream with write access asks the file system for the size once per open and then keeps it
// current by its own writes and resizes; so does a read-only one whose owner vouches that the
// file does not change while open (SetFixedContent: a map file). Other streams ask every time,
// and so does any stream once it lent a C library stream. A regular file opened read-only keeps
// its position itself and reads at it directly: a seek costs no system call, a read of
// kDirectRead bytes or more is one positional read into the caller's memory, and smaller ones
// are served from a window of kReadWindowSize bytes of the file. As with Qt's read buffer, bytes
// already read are read again after a seek back, unless the content is fixed.
#include <Platform/IO/File.h>
#include <Platform/IO/StreamBase.h>
#include <Platform/Strings/DString.h>
#include <Platform/Threads/ThreadSync.h>

#include <atomic>

class QFile;

namespace pz {

class BinFile : public Stream {
public:
    enum POpenModes : int {
        eClosed = 0,         // a state; refused by Open
        eSuspended = 1,      // a state; refused by Open
        eRead = 2,           // "r"
        eWrite = 3,          // "w": created or truncated; comes back from a suspension as eAppend
        eReadWrite = 4,      // "r+": the file must exist
        eReadWriteNew = 5,   // "w+": created or truncated; comes back as eReadWrite
        eAppend = 6,         // "a"
        eReadWriteAlways = 7, // "r+", or "w+" when the file is missing
        eTemporary = 8,      // as eReadWriteNew, and the file is deleted when the stream closes it
    };
    // Accepted and passed on; the file streams give it no meaning.
    enum POffsetType : int { eOffsetDefault = 0 };
    using TSysHandler = FileSysHandler;

    // Closed: no handle, empty path, mode 0.
    BinFile();
    // Opens as Open(path, mode); the stream stays closed when that fails.
    BinFile(const char16_t* path, POpenModes mode);
    // Takes the other's file (and its place in the active files); the other is left closed. A C
    // library stream made by GetSysFile stays with the object that made it.
    BinFile(BinFile&& other);
    // Closes this stream, then exchanges the file with the other.
    BinFile& operator=(BinFile&& other);
    BinFile(const BinFile&) = delete;
    BinFile& operator=(const BinFile&) = delete;
    // Exchanges the file with the other without closing either.
    void MoveInstance(BinFile&& other);
    ~BinFile() override;

    using Stream::Read;
    using Stream::Write;

    void Close() override;
    // -1 when the file is not open; the position is kept.
    long GetSize() const override;
    // A read-only stream's window, and the read size from which it reads past the window.
    static constexpr unsigned long kReadWindowSize = 16384;
    static constexpr unsigned long kDirectRead = 4096;
    // The position ends at size; error type 4 when the file cannot be resized.
    bool SetSize(long size) override;
    bool Reserve(long n) override;
    bool Seek(long offset, PSeekPos origin) override;
    bool SeekStart() override;
    bool SeekEnd() override;
    long Tell() const override;
    bool Skip(long n) override;
    unsigned long Read(void* dst, unsigned long n) override;
    // n bytes from offset into dst, leaving the position (and Qt's read buffer) alone; the count
    // read, short at the end of the file. One system call for a file on disk.
    unsigned long ReadAt(unsigned long offset, void* dst, unsigned long n);
    // A write taken only in part sets the system's no-space flag.
    unsigned long Write(const void* src, unsigned long n) override;
    bool CopyTo(Stream& dst, unsigned long srcPos, unsigned long dstPos, unsigned long n) override;
    bool CopyFrom(Stream& src, unsigned long srcPos, unsigned long dstPos, unsigned long n) override;
    // A suspended stream counts as open.
    bool IsOpen() const override;
    // True without a handle (so also while suspended).
    bool IsEOF() const override;
    int GetType() const override { return eFileStream; }

    // Opens path in mode, closing any earlier file first (also when this open then fails). An empty
    // path or one ending in '/' gives false with nothing changed; a mode outside 2 to 8 records
    // error type 9, a failed open type 3. size asks for a buffer, which this stream does not keep.
    virtual bool Open(const char16_t* path, POpenModes mode, unsigned long size = 0,
                      POffsetType offsetType = eOffsetDefault);
    // Reopens a suspended file, then flushes Qt's buffer; false when either fails (a lost write
    // also raises the no-space flag).
    virtual bool Flush();
    // Remembers the position and the mode to reopen in and closes the handle; the stream stays
    // listed. Always true here.
    virtual bool SuspendFile();

    // Reopens a suspended file; the size is not used.
    bool SetBufferSize(unsigned long size);
    // A C library stream over the open file, made on first use and kept until Close; null without
    // a handle or when it cannot be made.
    FILE* GetSysFile() const;
    bool IsSuspended() const
    {
        TOpGuard guard(*this);
        return m_nMode == eSuspended;
    }
    // newPath (when not null) becomes the path, then a suspended file is reopened on it at its
    // saved position; true when not suspended or the reopening succeeded.
    bool ResumeFile(const char16_t* newPath);
    // Closes the stream, then deletes the file at its path.
    void DeleteFile();
    // Closes, moves the file (replacing the target), and reopens an open stream read-only on the
    // new path, or on the old one when the move failed. Returns whether the move succeeded.
    bool MoveFile(const char16_t* newPath);
    // The caller vouches that no other handle changes the file while this stream has it open:
    // the size is asked once per open and a seek back keeps the window. Holds for later opens
    // of the object too (a suspension reopens through Open) and moves with the file.
    void SetFixedContent(bool fixed)
    {
        TOpGuard guard(*this);
        m_bFixedContent = fixed;
    }
    // Exclusive advisory lock, never waiting; false when refused or without a handle.
    bool LockFile();
    bool UnlockFile();
    // Locking is not safe on this platform: callers that lock only where it is, do not lock.
    static bool IsSafeLockFileSupport() { return false; }
    // n bytes from src to dst within the file; overlapping ranges are copied in the safe direction.
    bool CopyBlock(unsigned long dst, unsigned long src, unsigned long n);
    // Opens a gap of n bytes at pos (the gap keeps the old bytes).
    bool Increase(unsigned long pos, unsigned long n);
    // Removes n bytes at pos; the file shrinks by n.
    bool Decrease(unsigned long pos, unsigned long n);
    // n copies of value from pos on.
    bool Fill(unsigned long pos, unsigned long n, char value);

    // The path of the last Open (kept after Close); never null. Not behind the stream's lock: the
    // platform reads it holding the list's lock, and the path changes only while the stream is out
    // of the list (Open) or under the list's lock (ResumeFile).
    const char16_t* GetPath() const { return m_Path.GetString(); }
    int GetOpenMode() const
    {
        TOpGuard guard(*this);
        return m_nMode;
    }

    // Holds the stream's lock for one operation, or for a run of them (one lock instead of one per
    // call). The stream has one user thread at a time; the lock only keeps the platform's
    // suspension, move and close out of a running operation.
    class TOpGuard {
    public:
        explicit TOpGuard(const BinFile& file) : m_File(file) { m_File.LockOp(); }
        ~TOpGuard() { m_File.UnlockOp(); }
        TOpGuard(const TOpGuard&) = delete;
        TOpGuard& operator=(const TOpGuard&) = delete;

    private:
        const BinFile& m_File;
    };

    // For the platform's active files, which suspend, move and close streams from any thread while
    // holding the list's lock. Takes the stream's lock without waiting; when the stream's thread
    // is inside an operation, answers false and asks the stream to let the platform in before its
    // next operation (the platform must not wait for it with the list's lock held: an operation
    // may need that lock to register the stream again).
    bool TryLockForPlatform() const;
    void UnlockForPlatform() const { UnlockOp(); }

protected:
    // Recursive: operations call one another through the interface.
    void LockOp() const;
    void UnlockOp() const;

    // Reopens a suspended file at its saved position; true when there is nothing to do.
    bool Resume();
    bool ResumeConst() const { return const_cast<BinFile*>(this)->Resume(); }
    // Exchanges handle, path, mode, saved mode and saved position, and moves the registrations in
    // the active files with the files they stand for.
    void ExchangeFile(BinFile& other);
    // After an open or a suspension: the size unknown, the window empty, and whether the stream
    // keeps its position itself.
    void StartFile();
    // Brings Qt's position up to the stream's own before an operation that uses it.
    void SyncPosition();
    // Read for a stream that keeps its position itself.
    unsigned long ReadOwn(unsigned char* dst, unsigned long n);
    // Whether GetSize may keep the size it asked for.
    bool KeepsSize() const;
    // The own position moves to target (a seek).
    void MovedTo(long target);
    // Whether the window holds the byte at the own position.
    bool WindowHasPos() const;
    // Before Qt's position moves: the bytes of a write the file refused stay in Qt's buffer, and
    // once a seek or a read has moved the position Qt puts them out there. They go out first,
    // where they were meant to go; false while the file still refuses them.
    bool PutOutHeldBytes();

    QFile* m_pFile = nullptr;
    StringW m_Path;
    int m_nMode = eClosed;
    int m_nSavedMode = eClosed;
    long m_nSavedPos = -1;
    // A temporary file stays temporary through a suspension (which reopens it in mode 4), so that
    // its final Close still deletes it.
    bool m_bTemporary = false;
    TSysHandler m_SysFile;

    // The size while the file is open, -1 until asked or when not kept (KeepsSize).
    mutable long m_nKnownSize = -1;
    // A C library stream was lent: its reads and writes pass by the stream.
    mutable bool m_bLent = false;
    bool m_bFixedContent = false;
    // A regular file opened read-only: the position is m_nOwnPos; Qt's stays where the last
    // operation that used it left it.
    bool m_bOwnPos = false;
    long m_nOwnPos = 0;
    // Bytes of the file from m_nReadWindowPos on, m_nReadWindowLen of them valid; allocated on
    // first use.
    unsigned char* m_pReadWindow = nullptr;
    long m_nReadWindowPos = 0;
    unsigned long m_nReadWindowLen = 0;

    mutable ThreadSync m_OpSync;
    // Levels of m_OpSync taken by its holder on top of the mutex's own; read and written only by
    // the holder. Belongs to the object, not to the file: never exchanged.
    mutable int m_nOpNesting = 0;
    // Set by the platform when it found the stream busy: the next operation waits for it first.
    mutable std::atomic<bool> m_bPlatformWaits{false};
    // Whether the file is open or suspended as the last operation left it; kept by UnlockOp,
    // read by IsOpen without the lock.
    mutable std::atomic<bool> m_bOpenState{false};
};

} // namespace pz
