#pragma once
// The foundation's front end to zlib: one-shot deflate and inflate of memory buffers, a chunked
// deflate stream whose chunks inflate one at a time, and a deflate/inflate driven by callbacks.
// The zip-archive functions share this object (its handles and base folders).
#include <Platform/Alloc/MemMgr.h>
#include <Platform/Containers/mbuffer.h>
#include <Platform/STL/stl_bind.h>
#include <Platform/Types.h>

struct z_stream_s;

namespace pz {

class Stream;

class Zip : public pzAlloc {
public:
    // From fastest to smallest output; ZLibCompressLevel gives the zlib level of each.
    enum PCompressLevels : int { eLevelFastest = 0, eLevelFast = 1, eLevelLow = 2, eLevelMedium = 3, eLevelBest = 4 };

    // Supplies input blocks to and takes output from Deflate and Inflate.
    class IZLibObserver {
    public:
        virtual ~IZLibObserver() = default;
        // Fills the input buffer with the next block; isLast marks the final one. False aborts.
        virtual bool ReadInput(bool& isLast) = 0;
        // Takes count produced bytes from the start of the output buffer. False aborts.
        virtual bool WriteOutput(uint32 count) = 0;
        virtual uint8* GetInputBuffer() = 0;
        // Bytes the last ReadInput placed in the input buffer.
        virtual uint32 GetInputSize() = 0;
        virtual uint8* GetOutputBuffer() = 0;
        virtual uint32 GetOutputSize() = 0;
    };

    Zip();
    Zip(const Zip&) = delete;
    Zip& operator=(const Zip&) = delete;
    ~Zip();

    // 1, 1, 2, 5, 9 for the five levels; -1 (zlib's default) for any other value.
    static int32 ZLibCompressLevel(PCompressLevels level);

    // ---- Buffers ----
    // zlib framing, or gzip framing with a 512-byte window; dstLen: room on entry, size on success.
    static bool Compress(const void* src, uint32 srcLen, void* dst, uint32& dstLen, PCompressLevels level, bool gzip);
    // The reverse; zlibResult (zlib framing only) receives zlib's result code when not null.
    // The gzip form has a 512-byte window; in this one call with room for all the output zlib
    // checks distances against that output, so wider-window gzip streams still decode here.
    static bool Uncompress(const void* src, uint32 srcLen, void* dst, uint32& dstLen, bool gzip,
                           int32* zlibResult = nullptr);
    // Deflates (zlib framing) into the object's buffer, grown to srcLen + 64 bytes first.
    bool CompressFrom(const void* src, uint32 srcLen, PCompressLevels level);
    // Deflates (zlib framing) the object's data into dst; dstLen: room on entry, size on success.
    bool CompressTo(void* dst, uint32& dstLen, PCompressLevels level) const;
    // Inflates (zlib framing) into the object's buffer, grown to expectedSize first.
    bool UncompressFrom(const void* src, uint32 srcLen, uint32 expectedSize);
    // Inflates the object's data into dst; dstLen: room on entry, size on success.
    bool UncompressTo(void* dst, uint32& dstLen, bool gzip) const;
    // Makes room for length + 64 bytes, copies length bytes from src (when not null), sets the length.
    bool SetBuffer(void* src, uint32 length);
    const uint8* GetBuffer() const { return m_Data.data(); }
    uint8* GetBuffer() { return m_Data.data(); }
    uint32 GetLength() const { return m_nDataLen; }
    // The buffer's capacity in bytes.
    uint32 GetCapacity() const { return static_cast<uint32>(m_Data.size()); }

    // ---- Chunked deflate stream ----
    // One raw deflate stream with a window of 2^chunkBits (9..15), flushed after every chunk of
    // that many input bytes (a full flush makes every chunk inflate on its own). offsets gets the
    // position of each chunk in out, then the end. Chunks that do not compress take more than a
    // chunk size of compressed bytes. Refuses input that is not read whole from its start.
    static bool CompressStream(Stream& in, Stream& out, uint32 chunkBits, mbuffer<long>& offsets,
                               PCompressLevels level, bool fullFlush);
    // Inflates every chunk of the table, reading in from where it stands (the first chunk).
    // A chunk that is cut short fails, after what could be decoded was written.
    static bool DecompressStream(Stream& in, Stream& out, uint32 chunkBits, const mbuffer<long>& offsets,
                                 bool fullFlush);
    // Prepares one inflater for DecompressStreamChunk; the object's buffer becomes its scratch
    // (the data length drops to 0).
    bool InitDecompressStream(uint32 chunkBits);
    // Inflates chunk index into dst (room for a whole chunk); the bytes produced, 0 on failure.
    // Full-flush chunks come in any order; sync-flush chunks only in order from chunk 0.
    uint32 DecompressStreamChunk(Stream& in, const mbuffer<long>& offsets, uint32 index, uint8* dst, bool fullFlush);
    void ClearDecompressStream() { FreeZStream(true); }
    // Frees the chunk inflater, ending it first when end is true.
    void FreeZStream(bool end);

    // ---- Callbacks ----
    // level is a zlib level (clamped to -1..9). 0 when finished; -1 no deflater, -2 ReadInput
    // failed, -3 stream error (also an observer without output room), -4 WriteOutput failed,
    // -5 input left unconsumed, -6 the input ended before the stream did.
    static int32 Deflate(IZLibObserver* observer, int32 level, bool gzip);
    // 0 at the end of the stream; -1 no inflater, -2 ReadInput failed, -3 needs a dictionary,
    // -4 corrupt data, -5 out of memory or no output room, -6 stream error, -7 WriteOutput failed,
    // -9 an empty input block; other negative values are zlib's.
    static int32 Inflate(IZLibObserver* observer, bool gzip);

    static constexpr uint32 kBaseFolderSize = 4097;

    // ---- Zip archives (over minizip; ZipArchive.cpp) ----
    // Paths are UTF-16 with '/' (a '\' counts as '/'); names travel to minizip as UTF-8. Failures
    // are false (0 for GetFileCount); nothing records a last error here.

    // The stages a collector is called with while an archive is walked.
    enum TUnzipStage : int32 {
        UnzipStageNext = 0,  // after each entry; false stops the walk (successfully)
        UnzipStageEntry = 1, // data: the entry's UZ_FileInfo, size: uncompressed; false skips it
        UnzipStageData = 2,  // the next piece (at most 524,288 bytes); false aborts the walk
        UnzipStageEnd = 3,   // null, the uncompressed size; false fails the walk
    };
    using TUnzipCollector = function<bool, const void*, unsigned long, TUnzipStage>;

    // One entry as minizip reports it; GetFileInfo clears it first.
    struct UZ_FileInfo {
        wchar fileName[kBaseFolderSize]; // the path inside the archive (at most 4,095 UTF-8 bytes)
        wchar comment[256];              // at most 255 UTF-8 bytes
        uint64 version;
        uint64 versionNeeded;
        uint64 flags;
        uint64 compressionMethod;
        uint64 dosDate;
        uint64 crc32;
        uint64 compressedSize;
        uint64 uncompressedSize;
        uint64 internalAttributes;
        uint64 externalAttributes;
        bool isFolder; // the MS-DOS directory bit (0x10) of the external attributes
    };

    // Writing. Creates the archive at path (closing one being written); with append and an
    // existing file the archive goes after its bytes. baseFolder is the prefix cut from added
    // paths: null takes the archive's own folder, "" keeps every path whole.
    bool OpenZip(const wchar* path, const wchar* baseFolder, bool append);
    // One deflated entry; its name is the path without the base folder (a path outside it, or one
    // starting with "..\", is refused), or the file name alone with ignorePath.
    bool AddFileToZip(const wchar* path, bool ignorePath);
    // A folder entry, then its sub-folders and its files whose names hold a '.'. Only a failure of
    // the folder itself fails; the counts tell what went in.
    bool AddFolderToZip(const wchar* folder, bool ignorePath);
    // Writes the central directory; true also when nothing was open.
    bool CloseZip();
    uint32 GetFilesAdded() const { return m_nFilesAdded; }
    uint32 GetFoldersAdded() const { return m_nFoldersAdded; }
    uint64 GetBytesAdded() const { return m_nBytesAdded; }
    // path into <folder>/<name>.zip beside it.
    static bool ZipFile(const wchar* path);
    static bool CompressFile(const wchar* path) { return ZipFile(path); }
    // "/a/b/c/" (the final '/' is required) into /a/b/c.zip, entries under "c/".
    static bool ZipFolder(const wchar* folder, bool ignorePath);
    static bool CompressFolder(const wchar* folder, bool ignorePath) { return ZipFolder(folder, ignorePath); }

    // Reading. Opens the archive (closing one being read); a non-zero offset of the central
    // directory selects the current entry. The unzip base folder (the default target) becomes
    // baseFolder, or for null the archive's path without its extension.
    bool OpenUnZip(const wchar* path, const wchar* baseFolder, uint32 offset);
    // The same over a caller's minizip file-function record (zlib_filefunc_def), which must
    // outlive the archive; a null baseFolder leaves the unzip base folder empty.
    bool OpenUnZip(void* fileFunctions, const wchar* baseFolder, uint32 offset);
    // False when none was open.
    bool CloseUnZip();
    uint32 GetFileCount();
    bool GetFileInfo(UZ_FileInfo& info);
    // Null or empty name: the first / next entry. Otherwise the first / next entry whose path,
    // file name or file name without its extension equals name, case ignored.
    bool GotoFirstFile(const wchar* name);
    bool GotoNextFile(const wchar* name);
    // Largest entry the buffer forms extract unless the caller gives another bound.
    static constexpr uint64 kUnzipBufferCap = 256ull << 20;
    // The current entry into buffer, sized exactly to it; a folder entry succeeds untouched. The
    // buffer grows as the data inflates, never past the declared size; an entry declaring more
    // than maxSize bytes is refused unread. On failure the buffer is left empty.
    bool UnzipFileToBuffer(mbuffer<uint8>& buffer, uint64 maxSize = kUnzipBufferCap);
    // Every entry whose file name equals name (case-sensitive) into buffer, which must be empty:
    // the last match stays. True also when nothing matched.
    bool UnzipToBuffer(mbuffer<uint8>& buffer, const wchar* name, uint64 maxSize = kUnzipBufferCap);
    // The current entry's data to the collector (stages 2 and 3).
    bool UnzipFileToCollector(const UZ_FileInfo& info, const TUnzipCollector& collector);
    // The current entry under folder (null: the unzip base folder); with ignorePath as its file
    // name alone. Absolute names and names that climb out with ".." are refused, and so is data
    // that fails its CRC check.
    bool UnzipFile(const wchar* folder, bool ignorePath);
    // Every entry / those whose file name contains filter / equals name. The first failure ends
    // the walk (what was written stays); an archive without entries fails.
    bool UnzipTo(const wchar* folder, bool ignorePath);
    bool UnzipToFilter(const wchar* folder, const wchar* filter, bool ignorePath);
    bool UnzipToFile(const wchar* folder, const wchar* name, bool ignorePath);

    // One-call forms, each on an object of its own.
    static bool Unzip(const wchar* zipPath, mbuffer<uint8>& buffer, const wchar* name,
                      uint64 maxSize = kUnzipBufferCap);
    static bool Unzip(const wchar* zipPath, const TUnzipCollector& collector);
    static bool Unzip(Stream& stream, const TUnzipCollector& collector);
    static bool Unzip(const wchar* zipPath, const wchar* folder, bool ignorePath);
    static bool UncompressFile(const wchar* zipPath, const wchar* folder) { return Unzip(zipPath, folder, false); }
    static bool Unzip(const wchar* zipPath, uint32 offset, const wchar* folder, bool ignorePath);
    static bool Unzip(const wchar* zipPath, const wchar* folder, const wchar* filter, bool ignorePath);
    static bool UnzipFile(const wchar* zipPath, const wchar* folder, const wchar* name, bool ignorePath);

    // True when path opens as a zip archive (its central directory is read).
    static bool IsValidZip(const wchar* path);
    // A folder at path, made with missing parents; false when a file is there. A folder right
    // under the root is never made.
    static bool CreateFolder(const wchar* path);
    // CreateFolder of the part before the last '/'; false without one.
    static bool CreateFilePath(const wchar* path);

private:
    // Makes the buffer hold at least n bytes (exactly n when it grows); false leaves it empty.
    bool GrowBuffer(unsigned long n);

    mbuffer<uint8> m_Data;
    uint32 m_nDataLen = 0;
    // minizip handles that close themselves when the object goes, so an archive left open is
    // finished (without a global comment) and a read one released.
    struct TUnzipHandle {
        void* p = nullptr;
        ~TUnzipHandle();
    };
    struct TZipHandle {
        void* p = nullptr;
        ~TZipHandle();
    };
    // The archive functions' helpers (ZipArchive.cpp) reach the handles and the copy buffer.
    friend struct ZipArchiveAccess;

    // Archive state, kept by the archive functions.
    TUnzipHandle m_pUnzip;
    TZipHandle m_pZip;
    wchar m_ZipBaseFolder[kBaseFolderSize];
    wchar m_UnzipBaseFolder[kBaseFolderSize];
    uint32 m_nFilesAdded = 0;
    uint32 m_nFoldersAdded = 0;
    uint64 m_nBytesAdded = 0;
    z_stream_s* m_pChunkStream = nullptr;
    uint32 m_nChunkSize = 0;
};

} // namespace pz
