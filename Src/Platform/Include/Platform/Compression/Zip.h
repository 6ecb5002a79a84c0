#pragma once
// The foundation's front end to zlib: one-shot deflate and inflate of memory buffers, a chunked
// deflate stream whose chunks inflate one at a time, and a deflate/inflate driven by callbacks.
// The zip-archive functions share this object (its handles and base folders).
#include <Platform/Alloc/MemMgr.h>
#include <Platform/Containers/mbuffer.h>
#include <Platform/Types.h>

struct z_stream_s;

namespace pz {

class Stream;

class Zip : public pzAlloc {
public:
    // From fastest to smallest output; ZLibCompressLevel gives the zlib level of each.
    enum PCompressLevels { eLevelFastest = 0, eLevelFast = 1, eLevelLow = 2, eLevelMedium = 3, eLevelBest = 4 };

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

private:
    // Makes the buffer hold at least n bytes (exactly n when it grows); false leaves it empty.
    bool GrowBuffer(unsigned long n);

    mbuffer<uint8> m_Data;
    uint32 m_nDataLen = 0;
    // Archive state, kept by the archive functions.
    void* m_pUnzip = nullptr;
    void* m_pZip = nullptr;
    wchar m_ZipBaseFolder[kBaseFolderSize];
    wchar m_UnzipBaseFolder[kBaseFolderSize];
    uint32 m_nFilesAdded = 0;
    uint32 m_nFoldersAdded = 0;
    uint64 m_nBytesAdded = 0;
    z_stream_s* m_pChunkStream = nullptr;
    uint32 m_nChunkSize = 0;
};

} // namespace pz
