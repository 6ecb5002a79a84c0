#pragma once
// A stream that passes the bytes of a host stream through a pipeline of filters: read mode filters
// the host's bytes before the caller sees them, write mode filters the caller's bytes before they
// reach the host. Each filter takes a memory stream and returns a memory stream it keeps alive
// itself, so filters chain without knowing about each other. Positions are the host's: the
// filtered data cannot be sought in. Both modes end with a last pass (eFilterLast): a writer's
// at Close, a reader's, over no bytes, when the host's data ends.
#include <Platform/IO/MemStream.h>
#include <Platform/STL/stl_bind.h>
#include <Platform/STL/stl_vector.h>

namespace pz {

class FilterStream : public Stream {
public:
    // What a filter is asked to do with its input.
    // Of a fixed width, so that any code a caller passes is a value the filters can refuse.
    enum TFilterOp : int {
        eFilterData = 0,  // filter this block, more may follow
        eFilterLast = 1,  // filter this block and finish the filtered form
        eFilterFlush = 2, // filter this block and emit everything held back, without finishing
    };
    // Takes the whole content of the input (whatever its position) and returns its output stream,
    // positioned at its start; an empty output passes nothing on this time; null on failure.
    using TFilter = function<BinMem*, BinMem&, TFilterOp>;
    using TFilters = vector<TFilter>;

    static constexpr unsigned long kDefaultBufferSize = 1024;
    // The chunk of the whole-stream copies.
    static constexpr unsigned long kCopyChunk = 262144;
    // What Read and Write return when a filter fails: a count no caller takes as complete.
    static constexpr unsigned long kFailed = static_cast<unsigned long>(-1);

    // Closed, in read mode, without filters.
    FilterStream();
    FilterStream(const FilterStream&) = delete;
    FilterStream& operator=(const FilterStream&) = delete;
    ~FilterStream() override;

    // Takes the host (not owned) and a copy of the filters; the buffer gets room for bufferSize
    // bytes (0: 1024) and keeps that size. False for a null host or when the buffer cannot be had.
    // The mode is the one set before (SetReading), read mode after construction.
    bool Open(Stream* host, const TFilters& filters, unsigned long bufferSize);
    // The mode of the next Open; a reopen without Close keeps the mode.
    void SetReading(bool reading) { m_bReading = reading; }
    bool IsReading() const { return m_bReading; }
    // Write mode: the final pass (the buffer is filtered as the last block and written out, its
    // outcome not reported; nothing is written when a filter fails). The host is let go.
    void Close() override;

    using Stream::Read;
    using Stream::Write;

    // Positions and size of the unfiltered data: the host's (0 without a host).
    long GetSize() const override;
    long Tell() const override;
    // Not supported: false.
    bool SetSize(long size) override;
    bool Reserve(long n) override;
    bool Seek(long offset, PSeekPos origin) override;
    bool SeekStart() override;
    bool SeekEnd() override;
    // Read mode: passes over n filtered bytes; false at the end of the data or on a filter failure.
    bool Skip(long n) override;
    // Read mode: filtered bytes, fewer at the end of the host's data (which includes what the
    // filters give in their last pass); kFailed when a filter fails.
    unsigned long Read(void* dst, unsigned long n) override;
    // Write mode: the bytes taken; kFailed when a filter fails, the host's count on a short write.
    unsigned long Write(const void* src, unsigned long n) override;
    // Write mode, n smaller than the bytes collected: gives the last n of them back; else false.
    bool Rollback(long n) override;
    // Write mode: a window of the buffer (a full buffer is written out first).
    unsigned long GetWriteBuff(unsigned char** out, unsigned long n) override;
    // Read mode: filtered bytes without copying; 0 at the end of the data or on a filter failure.
    unsigned long GetReadBuff(unsigned char** out, unsigned long n) override;
    // Whole-stream copies only: the filter stream must not have been read or written yet, and the
    // source position and length (CopyTo) or the target position and length (CopyFrom) must be 0.
    bool CopyTo(Stream& dst, unsigned long srcPos, unsigned long dstPos, unsigned long n) override;
    bool CopyFrom(Stream& src, unsigned long srcPos, unsigned long dstPos, unsigned long n) override;
    bool IsOpen() const override { return m_pHost != nullptr; }
    // The host is at its end, the filters' last pass has run (with filters) and the filtered
    // bytes are all taken.
    bool IsEOF() const override;
    int GetType() const override { return eFilterStream; }

    // Write mode: filters the collected bytes, emitting everything the filters hold back, and
    // writes them out. False in read mode, on a filter failure or empty output, or a short write.
    bool Flush();
    // Both hosts set and of the same content.
    bool operator==(const FilterStream& other) const;
    bool operator!=(const FilterStream& other) const { return !(*this == other); }

    // Returns its input, positioned at its start.
    static TFilter CreateNopFilter();
    // Deflate at the level (a Zip::PCompressLevels value), gzip-wrapped or raw; empty when the
    // compressor cannot be prepared. After the last block the compressor starts a new stream.
    static TFilter CreateZipEncodeFilter(unsigned int level, bool gzip);
    // Inflate of raw deflate, or with gzip of zlib or gzip data told apart by the data. Accepts
    // data and last blocks (the flush code fails); empty when it cannot be prepared.
    static TFilter CreateZipDecodeFilter(bool gzip);

private:
    // Runs the filters on input; null when one fails. emptyStage: some stage gave an empty output.
    BinMem* RunPipeline(BinMem& input, TFilterOp op, bool* emptyStage);
    // Read mode: reads host blocks until the filters give bytes. 1: bytes ready, 0: the host's
    // data ended, -1: a filter failed.
    int Refill();
    // Read mode, the host's data ended: the filters' last pass, once. Refill's results.
    int End();
    // Write mode: filters input and writes the result to the host. 1: done, 0: short host write
    // (written holds the host's count), -1: a filter failed.
    int PassOut(BinMem& input, unsigned long* written);
    // Write mode: no filtered byte has been produced yet.
    bool IsUntouched() const;

    Stream* m_pHost;
    BinMem m_Buffer;
    BinMem* m_pOutput;
    TFilters m_Filters;
    bool m_bReading;
    // Something was read from or written through the stream since Open.
    bool m_bUsed;
    // Read mode: the last pass has run.
    bool m_bEnded;
};

} // namespace pz
