#pragma once
// pz::StreamLogger: records the operations a program performs on numbered streams (open, seek,
// read, write, flush, close) into a compact binary log and counts them; a player replays such a
// log against real files to reproduce the access pattern, counting again. A logger is either a
// recorder or a player, chosen by Create.
//
// Log: records with no header, each one struct codec group (03 fields 04), fields in this order:
//   1 operation (zig-zag) | 2 stream | open: 4 path (UTF-8), 3 mode, 5 offset, 6 offset type, 7 extra
//   seek: 3 offset, 5 origin | read: 3 count | write: 3 count, 4 bytes (only when count != 0)
// Statistics: "<log path before its last '.'>.stats.txt", six CR LF lines, rewritten by Flush.
//
// Replay opens the first existing file that matches a recorded path's last component in its
// folder, looked up under both application folders (System::GetAppropriateFilePath); a record
// whose file is not found there, or lies outside them once links and ".." are resolved, fails.
#include <Platform/IO/BinFile.h>
#include <Platform/IO/BuffBinFile.h>
#include <Platform/IO/MemStream.h>
#include <Platform/STL/map.h>
#include <Platform/STL/shared_ptr.h>
#include <Platform/STL/stl_pair.h>
#include <Platform/Serialization/StructDecoder.h>
#include <Platform/Serialization/StructEncoder.h>
#include <Platform/Strings/DString.h>
#include <Platform/Threads/ThreadSync.h>

namespace pz {

class StreamLogger : public pzAlloc {
public:
    // Arguments that Add takes after the operation:
    //   eOpen:  const wchar* path, int mode (BinFile::POpenModes), unsigned long offset,
    //           int offsetType (BinFile::POffsetType), int extra (replay accepts only 0)
    //   eSeek:  long offset, int origin (Stream::PSeekPos)
    //   eRead:  long count
    //   eWrite: long count, const void* data (count bytes)
    //   eNone, eFlush, eClose and values above 6: nothing
    enum POperation : int32 { eNone = 0, eOpen = 1, eSeek = 2, eRead = 3, eWrite = 4, eFlush = 5, eClose = 6 };

    struct PStats {
        uint32 m_nReads = 0;
        uint32 m_nWrites = 0;
        uint32 m_nSeeks = 0;
        uint32 m_nFlushes = 0;
        uint32 m_nOpens = 0;
        uint32 m_nCloses = 0;
        uint64 m_nBytesRead = 0;
        uint64 m_nBytesWritten = 0;
    };

    // The player's current record and the files its replay opened (owned, closed on destruction).
    class POperationDecoder : public pzAlloc {
    public:
        POperationDecoder() = default;
        ~POperationDecoder();
        POperationDecoder(const POperationDecoder&) = delete;
        POperationDecoder& operator=(const POperationDecoder&) = delete;

        // Decoder hooks: a new record starts empty; fields 1-7 as written by the recorder.
        bool begin(bool& skip);
        bool map(StructDecoder& decoder);
        bool end() { return true; }
        // Replays the record; false when it fails.
        bool Execute(PStats& stats);

        int32 m_nOperation = 0;
        uint32 m_nStream = 0;
        int64 m_nValue = 0;
        BinMem m_Data;
        uint64 m_nOffset = 0;
        uint64 m_nOffsetType = 0;
        uint64 m_nExtra = 0;
        BinMem m_ReadBuffer;
        pz::map<uint32, BinFile*> m_Streams;

    private:
        bool Open(PStats& stats);
    };

    StreamLogger();
    // Flush, then releases the file, the decoder and the encoder.
    ~StreamLogger();
    StreamLogger(const StreamLogger&) = delete;
    StreamLogger& operator=(const StreamLogger&) = delete;

    // A recorder (play false) creates or truncates path; a player reads it. Empty when the log
    // cannot be opened or the decoder cannot be made.
    static shared_ptr<StreamLogger> Create(const wchar* path, bool play);

    // Recorders only: one record, under the lock. A record that cannot be written whole is cut
    // off the log again and not counted.
    void Add(unsigned stream, POperation operation, ...);
    // Players only: (true, true) a record replayed; (true, false) the log ended; (false, false) a
    // record failed, or the rest of the log is truncated or undecodable.
    pair<bool, bool> PlayNext();
    // Players only: from the start to the end of the log; false at the first failing record, and
    // for a truncated or undecodable log.
    bool PlayAll();
    // Recorders only: the pending bytes to the log file, then the statistics file.
    void Flush();

    const PStats& GetStats() const { return m_Stats; }
    bool IsPlayer() const { return m_pDecoder.get() != nullptr; }

private:
    void WriteStats();

    ThreadSync m_Sync;
    shared_ptr<StructEncoder> m_pEncoder;
    shared_ptr<StructDecoder> m_pDecoder;
    shared_ptr<BuffBinFile> m_pFile;
    PStats m_Stats;
    StringW m_LogPath;
};

} // namespace pz
