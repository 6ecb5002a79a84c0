// Image files: type detection by signature, dispatch by type and extension, the BMP reader and
// writer, and the entry points handed on to the Qt adapter.
#include "OffscreenPrivate.h"
#include <Platform/Graphics/Offscreen.h>
#include <Platform/Graphics/QtImage.h>
#include <Platform/IO/BinFile.h>
#include <Platform/IO/Log.h>
#include <Platform/IO/MemStream.h>
#include <Platform/IO/StreamBase.h>

#include <algorithm>
#include <cstring>

namespace pz {
namespace offscreen_io_detail {

// One row of the signature table. `nLength` says how many of the twelve bytes count, since the
// unused tail of `bytes` is zero and must not take part in the comparison.
struct PSignature {
    byte bytes[12];
    uint32 nLength;
    Offscreen::PSourceType type;
};

// Rows are tried from the top and the first match wins. No row is the beginning of another, so
// their order does not matter now. A new row that begins like an existing one has to be placed
// with care.
const PSignature KnownFileSignatures[] = {
    {{0xFF, 0xD8}, 2, Offscreen::stJPEG},
    {{0x00, 0x00, 0x00, 0x0C, 0x6A, 0x50, 0x20, 0x20, 0x0D, 0x0A, 0x87, 0x0A}, 12, Offscreen::stJPEG},
    {{0x89, 0x50, 0x4E, 0x47, 0x0D, 0x0A, 0x1A, 0x0A}, 8, Offscreen::stPNG},
    {{'B', 'M'}, 2, Offscreen::stBMP},
    {{'G', 'I', 'F', '8', '7', 'a'}, 6, Offscreen::stGIF},
    {{'G', 'I', 'F', '8', '9', 'a'}, 6, Offscreen::stGIF},
    {{'R', 'I', 'F', 'F'}, 4, Offscreen::stWebP},
};
// Sizes the buffer that `MatchSignature` compares against, so it must be at least the largest
// `nLength` in the table. A longer row without a change here would make the comparison run past
// that buffer.
constexpr uint32 kLongestSignature = 12;

// Reads from the current position and leaves the stream moved on. `GetDataType` puts the position
// back itself, while `Load` relies on the rewind in the overload it calls.
Offscreen::PSourceType MatchSignature(Stream& stream)
{
    byte head[kLongestSignature] = {};
    // The zeros cannot complete a signature by accident, because each one in the table ends in a
    // non-zero byte. A file holding only 'G', 'I', 'F' therefore stays unknown.
    stream.Read(head, kLongestSignature); // a short read leaves zeros
    for (const PSignature& s : KnownFileSignatures)
        if (std::memcmp(head, s.bytes, s.nLength) == 0)
            return s.type;
    return Offscreen::stUnknown;
}

uint32 Get16(const byte* p)
{
    return uint32(p[0]) | uint32(p[1]) << 8;
}

// Builds the value byte by byte, low byte first, so it depends neither on the alignment of `p` nor
// on the byte order of the machine. The bytes 36 04 00 00 give 0x436, which is 1078.
uint32 Get32(const byte* p)
{
    return uint32(p[0]) | uint32(p[1]) << 8 | uint32(p[2]) << 16 | uint32(p[3]) << 24;
}

void Put16(byte* p, uint32 v)
{
    p[0] = byte(v);
    p[1] = byte(v >> 8);
}

// Low half first, then the high half, the inverse of `Get32`. The caller provides four writable
// bytes.
void Put32(byte* p, uint32 v)
{
    Put16(p, v);
    Put16(p + 2, v >> 16);
}

// Exchanges row y with row height - 1 - y: the image turned upside down in place. Rows are swapped
// through a small buffer a piece at a time: a byte-by-byte swap was nine tenths of a bottom-up load.
void ReverseRows(byte* pixels, int32 height, int32 stride)
{
    byte piece[4096];
    // The two indexes meet in the middle, so an odd height leaves its centre row untouched and
    // heights of 0 or 1 do nothing.
    for (int32 top = 0, bottom = height - 1; top < bottom; ++top, --bottom) {
        byte* a = pixels + std::ptrdiff_t(top) * stride;
        byte* b = pixels + std::ptrdiff_t(bottom) * stride;
        for (int32 done = 0; done < stride;) {
            // A row longer than the buffer goes in several pieces: a stride of 10000 is swapped as
            // 4096, 4096 and 1808 bytes.
            const std::size_t n = std::size_t(std::min<int32>(stride - done, int32(sizeof(piece))));
            std::memcpy(piece, a + done, n);
            std::memcpy(a + done, b + done, n);
            std::memcpy(b + done, piece, n);
            done += int32(n);
        }
    }
}

// 16-bit words of 5-5-5 (top bit unused) widened to 5-6-5 in place, green by a shift only.
void Widen555Words(byte* p, std::size_t words)
{
    for (std::size_t i = 0; i < words; ++i, p += 2) {
        const uint32 w = Get16(p);
        // Red and green move up one bit and blue stays where it is, which leaves the new lowest
        // green bit at zero. White, 0x7FFF, becomes 0xFFC0 | 0x1F = 0xFFDF. Running this twice
        // over the same words would spoil them, so each load path calls it once per row.
        Put16(p, (w & 0x7FE0) << 1 | (w & 0x1F));
    }
}

// The facts of a BMP's headers, checked before anything is sized by them.
struct PBmpLayout {
    int32 nWidth = 0;
    // The sign is kept because it decides the row order later. `LoadBMP` takes the absolute value
    // for the row count.
    int32 nHeight = 0; // the file's sign: negative = top down
    int32 nBits = 0;
    uint32 nCompression = 0;
    int32 nStride = 0;
    uint32 nTableOffset = 0; // in the information block
    int32 nTableEntries = 0; // held by the block, at most 2^bits
    // Set for 16-bit files with compression 0, whose words need `Widen555Words` after reading.
    bool b555 = false;
};

bool IsBmpDepth(uint32 bits)
{
    return bits == 1 || bits == 4 || bits == 8 || bits == 16 || bits == 24 || bits == 32;
}

// False for headers that describe no readable image: the caller records error 9.
bool ReadBmpLayout(const byte* info, uint32 infoSize, int64 pixelBytesAvailable, PBmpLayout& out)
{
    // The fixed fields read below reach up to byte 36, so a shorter block must be refused before
    // the first `Get32`.
    if (infoSize < 40)
        return false;
    const uint32 headerSize = Get32(info);
    const int32 width = int32(Get32(info + 4)), height = int32(Get32(info + 8));
    const uint32 bits = Get16(info + 14), compression = Get32(info + 16), used = Get32(info + 32);
    // INT32_MIN is refused because it has no positive counterpart in 32 bits and `LoadBMP` negates
    // the height as an int32. Compression values other than 0 and 3 are turned away, so the pixel
    // data can be read as plain rows of a fixed stride.
    if (headerSize < 40 || headerSize > infoSize || width <= 0 || height == 0 || height == INT32_MIN ||
        !IsBmpDepth(bits) || (compression != 0 && compression != 3))
        return false;
    // Rows in the file are rounded up to whole 32-bit units. Five pixels of 24 bits are 120 bits,
    // (120 + 31) / 32 = 4 units, so 16 bytes. The 64-bit arithmetic keeps a huge width from
    // wrapping before the limit below is tested.
    const int64 stride = (int64(width) * bits + 31) / 32 * 4;
    const int64 rows = height < 0 ? -int64(height) : int64(height);
    // Each factor is below 2^34: the product cannot overflow.
    if (stride > (int64(1) << 31) || stride * rows > (int64(1) << 31) || stride * rows > pixelBytesAvailable)
        return false;
    out.nWidth = width;
    out.nHeight = height;
    out.nBits = int32(bits);
    out.nCompression = compression;
    out.nStride = int32(stride);
    // Version 4 and 5 headers are longer: their table follows the stated size. The bit-field
    // masks of a 40-byte header sit where a table would.
    out.nTableOffset = headerSize;
    if (bits <= 8) {
        const uint32 all = 1u << bits;
        // A stated count of zero means a full table, and a count above the depth's maximum is cut
        // down to it. For 8 bits, 0 and 300 both give 256 while 16 stays 16. This cap is what lets
        // `LoadBMP` copy the table into its 256 entries.
        const uint32 entries = used == 0 || used > all ? all : used;
        // The table must lie wholly inside the block that was read. A 40-byte header with 16
        // entries needs 40 + 64 = 104 bytes.
        if (uint64(headerSize) + 4 * uint64(entries) > infoSize)
            return false;
        out.nTableEntries = int32(entries);
    }
    out.b555 = bits == 16 && compression == 0;
    return true;
}

} // namespace offscreen_io_detail

// ---------------------------------------------------------------------------------------------
// Detection and dispatch

Offscreen::PSourceType Offscreen::GetDataType(Stream& stream)
{
    const long pos = stream.Tell();
    const PSourceType type = offscreen_io_detail::MatchSignature(stream);
    stream.Seek(pos, Stream::eSeekStart);
    return type;
}

// Detects the type from the bytes at the current position, then hands over to the overload that
// takes a known type. An unrecognised stream fails before any image is created.
bool Offscreen::Load(Stream& stream, PTypes type, PColorDepth depth, PColorTypes colourType, int32 padding)
{
    const PSourceType source = offscreen_io_detail::MatchSignature(stream);
    return source != stUnknown && Load(stream, source, type, depth, colourType, padding);
}

namespace offscreen_io_detail {

// The bytes from the stream's position to its end: a memory stream's own, else a heap copy.
class PStreamBytes {
public:
    // On success either borrows the buffer of a memory stream, whose position then stays
    // unchanged, or reads the rest of the stream into a heap block. The borrowed pointer is good
    // only while the stream keeps that buffer, so this object should not outlive the call that
    // uses it.
    explicit PStreamBytes(Stream& stream)
    {
        const long pos = stream.Tell(), size = stream.GetSize();
        if (pos < 0 || size < pos)
            return;
        // `m_nSize` is set before the data is obtained, so the size says nothing about success.
        // Only `IsOk` does.
        m_nSize = uint32(std::min<long>(size - pos, long(UINT32_MAX)));
        if (stream.GetType() == Stream::eMemStream) {
            m_pData = static_cast<BinMem&>(stream).GetBuffer() + pos;
            m_bOk = true;
            return;
        }
        // Nothing is allocated for an empty remainder. The null pointer is then no error, which is
        // why the next test looks at the size as well.
        m_pCopy = m_nSize ? static_cast<byte*>(offscreen_detail::HeapResize(nullptr, m_nSize)) : nullptr;
        if (m_nSize && !m_pCopy)
            return;
        m_pData = m_pCopy;
        // A short read leaves `m_pData` set but the object not ok, so partial data must not be
        // handed to a decoder.
        m_bOk = stream.Read(m_pCopy, m_nSize) == m_nSize;
    }
    ~PStreamBytes()
    {
        // `m_pCopy` stays null when the bytes belong to a memory stream, so a borrowed buffer is
        // never freed here.
        if (m_pCopy)
            if (MemMgr* heap = offscreen_detail::Heap())
                heap->Free(m_pCopy);
    }
    // A copied object would free the same heap block a second time.
    PStreamBytes(const PStreamBytes&) = delete;
    PStreamBytes& operator=(const PStreamBytes&) = delete;
    bool IsOk() const { return m_bOk; }
    const byte* GetData() const { return m_pData; }
    uint32 GetSize() const { return m_nSize; }

private:
    const byte* m_pData = nullptr;
    byte* m_pCopy = nullptr;
    uint32 m_nSize = 0;
    bool m_bOk = false;
};

// Common end of the WebP entry points: it logs the caller's name, raises the assertion and returns
// false, so each of them can simply return its result.
bool NoWebP(const char* function)
{
    LogHelper(Log::eError, __FILE__, __LINE__, "E")
        .LogA_("<%s><%s> The Platform was compiled without WebP support.", "Platform", function);
    PZ_ASSERT(false);
    return false;
}

} // namespace offscreen_io_detail

bool Offscreen::Load(Stream& stream, PSourceType source, PTypes type, PColorDepth depth, PColorTypes colourType,
                     int32 padding)
{
    // The image is expected at the very beginning of the stream, wherever the position was. To
    // read a BMP or JPEG that starts further on, call `LoadBMP` or `LoadJPG` directly, as they
    // work from the current position.
    stream.SeekStart();
    switch (source) {
    case stBMP:
        return LoadBMP(stream, type, depth, colourType, padding);
    case stJPEG:
    case stPNG:
    case stGIF: {
        offscreen_io_detail::PStreamBytes bytes(stream);
        return bytes.IsOk() &&
               qt::LoadImage(bytes.GetData(), bytes.GetSize(), *this, type, depth, colourType, padding);
    }
    case stWebP: {
        offscreen_io_detail::PStreamBytes bytes(stream);
        return offscreen_io_detail::NoWebP(PZ_FUNC_NAME);
    }
    // Types without a stream loader in this switch, such as `stTGA` and `stUnknown`, end here.
    default:
        return false;
    }
}

// Chooses by the file name's extension, not by signature, and returns the type that goes with that
// extension, or `stUnknown` when the path is null, the extension is not listed or loading fails.
int32 Offscreen::Load(const char16_t* path, PTypes type, PColorDepth depth, PColorTypes colourType, int32 padding)
{
    if (!path)
        return stUnknown;
    std::size_t n = 0;
    while (path[n])
        ++n;
    // Walks back until `dot` is the index just after the last full stop. "a.JPEG" has n = 6 and
    // gives dot = 2, so the extension is the four characters from there. Zero means the name has
    // no full stop.
    std::size_t dot = n;
    while (dot > 0 && path[dot - 1] != u'.')
        --dot;
    // At most five characters may follow, which keeps the sixth element of `ext` as the
    // terminating zero.
    if (dot == 0 || n - dot > 5)
        return stUnknown;
    char ext[6] = {};
    for (std::size_t i = dot; i < n; ++i) {
        const char16_t c = path[i];
        // Letters are lowered for ASCII only. Characters from 0x80 up become '?', so cutting them
        // down to a char cannot turn them into a letter of a known extension.
        ext[i - dot] = c >= u'A' && c <= u'Z' ? char(c - u'A' + 'a') : c < 0x80 ? char(c) : '?';
    }
    auto is = [&ext](const char* e) { return std::strcmp(ext, e) == 0; };
    // BMP is read by this file's own loader, while the extensions below share the Qt adapter.
    if (is("bmp"))
        return LoadBMP(path, type, depth, colourType, padding) ? stBMP : stUnknown;
    PSourceType source = stUnknown;
    if (is("jpg") || is("jpeg"))
        source = stJPEG;
    else if (is("png"))
        source = stPNG;
    else if (is("gif"))
        source = stGIF;
    else if (is("tga"))
        source = stTGA;
    else
        return stUnknown;
    return qt::LoadImage(path, *this, type, depth, colourType, padding) ? source : stUnknown;
}

// ---------------------------------------------------------------------------------------------
// BMP

bool Offscreen::LoadBMP(const char16_t* path, PTypes type, PColorDepth depth, PColorTypes colourType, int32 padding)
{
    BinFile file;
    return path && file.Open(path, BinFile::eRead) && LoadBMP(file, type, depth, colourType, padding);
}

bool Offscreen::LoadBMP(Stream& stream, PTypes type, PColorDepth depth, PColorTypes colourType, int32 padding)
{
    namespace io = offscreen_io_detail;
    // The image starts at the stream's position, so one stream can carry several images in a row.
    const long start = stream.IsOpen() ? stream.Tell() : -1;
    if (start < 0)
        return false;
    byte header[14];
    if (stream.Read(header, sizeof(header)) != sizeof(header))
        return false;
    if (header[0] != 'B' || header[1] != 'M') {
        offscreen_detail::InvalidValue(__FILE__);
        return false;
    }
    // Everything sized from here on is bounded by the bytes from the image's start to the stream's end.
    const int64 streamSize = int64(stream.GetSize()) - start;
    const uint32 pixelOffset = io::Get32(header + 10);
    // 54 is the 14-byte file header plus the smallest information header of 40 bytes. Checking it
    // first also keeps the subtraction below from wrapping. An 8-bit image with a full table has
    // 14 + 40 + 1024 = 1078.
    if (pixelOffset < 54 || int64(pixelOffset) > streamSize) {
        offscreen_detail::InvalidValue(__FILE__);
        return false;
    }
    const uint32 infoSize = pixelOffset - 14;
    offscreen_detail::PHeapBlock info(infoSize);
    // The block takes in everything between the file header and the pixels, so after this read the
    // stream stands on the first pixel row and no seek is needed.
    if (!info.Get() || stream.Read(info.Get(), infoSize) != infoSize)
        return false;
    io::PBmpLayout bmp;
    if (!io::ReadBmpLayout(info.Get(), infoSize, streamSize - pixelOffset, bmp)) {
        offscreen_detail::InvalidValue(__FILE__);
        return false;
    }
    const int32 rows = bmp.nHeight < 0 ? -bmp.nHeight : bmp.nHeight;
    // A depth of zero asks for the file's own depth.
    const PColorDepth target = depth ? depth : PColorDepth(bmp.nBits);
    // `SysCreate` takes neither colour order nor padding, so both are set here for the code below.
    // With padding at 1, a system image goes through the converter and not the direct read.
    if (type == otSystem) {
        if (!SysCreate(bmp.nWidth, rows, target))
            return false;
        colourType = ctBGR;
        padding = 1;
    } else if (!Create(bmp.nWidth, rows, target, colourType, padding)) {
        return false;
    }
    PLock lock(*this);
    const byte* fileTable = info.Get() + bmp.nTableOffset;

    // Same depth, BGR order and rows padded to four bytes: the image has the file's row layout, so
    // all pixels are read straight into it in one call. The remaining fixes are done in place.
    if (target == bmp.nBits && colourType == ctBGR && padding == 4) {
        const uint32 bytes = uint32(rows) * uint32(bmp.nStride);
        if (stream.Read(m_pData, bytes) != bytes)
            return false;
        // A positive height means that the file stores its bottom row first.
        if (bmp.nHeight > 0)
            io::ReverseRows(m_pData, rows, bmp.nStride);
        if (bmp.b555)
            for (int32 y = 0; y < rows; ++y)
                io::Widen555Words(m_pData + std::ptrdiff_t(y) * bmp.nStride, std::size_t(bmp.nWidth));
        if (bmp.nBits <= 8 && m_Info.pColorTable)
            std::memcpy(m_Info.pColorTable, fileTable,
                        4 * std::size_t(std::min(bmp.nTableEntries, m_Info.nColorTableSize)));
        return true;
    }

    // Every index of the file's depth has an entry: the ones the file lacks read as black.
    byte table[256 * 4] = {};
    // Above 8 bits `nTableEntries` is zero and nothing is copied. The converter then gets an
    // all-black table.
    std::memcpy(table, fileTable, 4 * std::size_t(bmp.nTableEntries));
    // The file's colours are passed on only when the depth is unchanged, as only then do the pixel
    // values remain indexes into the same table.
    if (target == bmp.nBits && m_Info.pColorTable && bmp.nTableEntries > 0) {
        const int32 entries = std::min(bmp.nTableEntries, m_Info.nColorTableSize);
        std::memcpy(m_Info.pColorTable, table, 4 * std::size_t(entries));
        // File entries hold blue first. For the other colour order the first and third bytes of
        // each entry trade places, while the local `table` keeps the file's order for the
        // converter.
        if (colourType != ctBGR)
            for (int32 i = 0; i < entries; ++i)
                std::swap(m_Info.pColorTable[4 * i], m_Info.pColorTable[4 * i + 2]);
    }

    // Chunks of whole rows in half the thread's working buffer, or an own block of at least a row.
    void* lent = nullptr;
    Platform::PThreadWorkBuffPtr loan(lent, true);
    uint32 chunkSize = uint32(Platform::PThreadWorkBuffPtr::WorkBuffPtrSize(true));
    // The block is empty when the lent buffer can hold a row. Otherwise it gets the same size that
    // `chunkSize` is raised to below, and the two expressions must stay equal.
    offscreen_detail::PHeapBlock own(lent && chunkSize >= uint32(bmp.nStride) ? 0 : std::max(chunkSize, uint32(bmp.nStride)));
    byte* chunk = static_cast<byte*>(lent);
    if (!lent || chunkSize < uint32(bmp.nStride)) {
        chunk = own.Get();
        chunkSize = std::max(chunkSize, uint32(bmp.nStride));
    }
    if (!chunk)
        return false;
    // At least 1, since a chunk holds a row or more. A 65536-byte chunk with a stride of 3000
    // takes 21 rows, and the rest of the buffer stays unused.
    const int32 rowsPerChunk = int32(chunkSize / uint32(bmp.nStride));
    // The bytes of a file row that carry pixels, rounded up to a whole byte. Five pixels of 24
    // bits fill 15 of the 16 stride bytes, which leaves 1 for `nSrcRowInc` to skip.
    const int32 fileRowBytes = int32((int64(bmp.nWidth) * bmp.nBits + 7) / 8);
    const int32 stride = GetStride();

    PConvertScanlinesData d;
    d.nSrcDepth = bmp.nBits;
    // Zero for 1-bit and 4-bit files, where a pixel is smaller than a byte.
    d.nSrcStep = bmp.nBits / 8;
    d.nSrcRowInc = bmp.nStride - fileRowBytes;
    d.pSrcColorTable = table;
    d.nDstDepth = target;
    d.nDstStep = target / 8;
    d.nDstRowInc = GetPaddingBytes();
    // For a file stored bottom row first, the destination has to climb. Once a row and its padding
    // have been passed, going back two strides lands on the row above the one just written.
    d.nBackStep = bmp.nHeight > 0 ? 2 * stride : 0;
    d.nColumns = bmp.nWidth;
    d.bSwap = colourType != ctBGR;
    for (int32 done = 0; done < rows;) {
        // The last chunk may hold fewer rows than the others.
        const int32 n = std::min(rowsPerChunk, rows - done);
        const uint32 bytes = uint32(n) * uint32(bmp.nStride);
        if (stream.Read(chunk, bytes) != bytes)
            return false;
        if (bmp.b555)
            for (int32 y = 0; y < n; ++y)
                io::Widen555Words(chunk + std::ptrdiff_t(y) * bmp.nStride, std::size_t(bmp.nWidth));
        // The converter leaves its pointers on the last row: each chunk starts afresh.
        const int32 firstRow = bmp.nHeight > 0 ? rows - 1 - done : done;
        d.pSrc = chunk;
        // Ten rows stored bottom first, in chunks of four, start at destination rows 9, 5 and 1. A
        // top-down file starts them at 0, 4 and 8.
        d.pDst = m_pData + std::ptrdiff_t(firstRow) * stride;
        d.nRows = n;
        // A failure here or in the read above leaves the image created but only partly filled.
        if (!ConvertScanlines(d))
            return false;
        done += n;
    }
    return true;
}

bool Offscreen::SaveBMP(const char16_t* path) const
{
    BinFile file;
    // The flush belongs to the result, so a file counts as saved only once its buffered data has
    // been passed on successfully.
    return path && file.Open(path, BinFile::eWrite) && SaveBMP(file) && file.Flush();
}

bool Offscreen::SaveBMP(Stream& stream) const
{
    namespace io = offscreen_io_detail;
    if (!m_hBitmap && !m_pData) {
        PZ_SET_LAST_ERROR(Exception::eNotInitialized, 0, __FILE__, nullptr);
        return false;
    }
    const Offscreen* source = this;
    Offscreen copy;
    // The file wants BGR rows padded to four bytes. An image of another layout is first converted
    // into `copy`, which must live to the end of the function because `source` then points at it.
    if (GetColorType() != ctBGR || m_Info.GetPadding() != 4) {
        if (!copy.CreateFrom(*this, nullptr, true, ctBGR, 4))
            return false;
        source = &copy;
    }
    const POffscreenInfo& info = source->GetInfo();
    PBitmapInfo bitmap(info);
    if (!bitmap.GetData())
        return false;
    // The 5-6-5 channel masks go directly behind the 40-byte header, red, green, then blue. The
    // size test keeps the three writes inside the block.
    if (info.ColorDepth == clrDepth64k && bitmap.GetSize() >= 52) {
        io::Put32(bitmap.GetData() + 40, 0xF800);
        io::Put32(bitmap.GetData() + 44, 0x07E0);
        io::Put32(bitmap.GetData() + 48, 0x001F);
    }
    // A negative table size counts as no table, so it cannot wrap into a huge unsigned length.
    const uint32 table = 4 * uint32(std::max(info.nColorTableSize, 0));
    const uint32 pixels = uint32(source->GetStride()) * uint32(info.nHeight);
    byte header[14] = {'B', 'M'};
    io::Put32(header + 2, 14 + 40 + table + pixels);
    // Where the pixels begin: 14 + 40 bytes of headers plus the table. 256 entries give 54 + 1024
    // = 1078, the field `LoadBMP` reads back as `pixelOffset`.
    io::Put32(header + 10, 54 + table);
    // Taken on `source`, not on this image, because the pixels may come from the converted copy.
    // It is held until the last row is written.
    PLock lock(*source);
    if (stream.Write(header, sizeof(header)) != sizeof(header) ||
        stream.Write(bitmap.GetData(), 40 + table) != 40 + table)
        return false;
    // Row by row, the padding written as zeros: the image's own padding bytes were never set, and
    // what they hold must not leave the process in a file.
    const uint32 stride = uint32(source->GetStride());
    // Bytes of a row that hold pixels. At 24 bits and a width of 5 this is 15 with a stride of 16,
    // so one zero follows each row.
    const uint32 used = std::min(stride, (uint32(info.nWidth) * uint32(info.ColorDepth) + 7) / 8);
    static const byte kZeros[4] = {0, 0, 0, 0};
    const byte* row = source->GetImage();
    for (int32 y = 0; y < info.nHeight; ++y, row += stride) {
        if (stream.Write(row, used) != used)
            return false;
        for (uint32 left = stride - used; left;) {
            const uint32 n = std::min<uint32>(left, sizeof(kZeros));
            if (stream.Write(kZeros, n) != n)
                return false;
            left -= n;
        }
    }
    return true;
}

// ---------------------------------------------------------------------------------------------
// Formats of the Qt adapter

bool Offscreen::LoadTGA(const char16_t* path, PTypes type, PColorDepth depth, PColorTypes colourType, int32 padding)
{
    // A depth of zero becomes `clrDepthRGB` here and in the `LoadJPG` overloads for paths and
    // buffers. The GIF and PNG loaders pass zero on unchanged.
    return pz::LoadTGA(path, *this, type, depth ? depth : clrDepthRGB, colourType, padding);
}

bool Offscreen::LoadGIF(const char16_t* path, PTypes type, PColorDepth depth, PColorTypes colourType, int32 padding)
{
    return qt::LoadImage(path, *this, type, depth, colourType, padding);
}

bool Offscreen::LoadJPG(const char16_t* path, PTypes type, PColorDepth depth, PColorTypes colourType, int32 padding)
{
    return jpeg::LoadJPGFromFile(path, *this, type, depth ? depth : clrDepthRGB, colourType, padding);
}

bool Offscreen::LoadJPG(const byte* data, uint32 size, PTypes type, PColorDepth depth, PColorTypes colourType,
                        int32 padding)
{
    return jpeg::LoadJPGFromBuffer(data, size, *this, type, depth ? depth : clrDepthRGB, colourType, padding);
}

namespace offscreen_io_detail {
// Bytes of the JPEG at the start of data up to and including its EOI marker, walking the marker
// segments and skipping entropy-coded data; all of size when the end cannot be found.
uint32 JpegLength(const byte* data, uint32 size)
{
    // Data that does not begin with the start marker counts as one piece, so the caller skips all
    // of it.
    if (size < 2 || data[0] != 0xFF || data[1] != 0xD8)
        return size;
    uint32 i = 2;
    while (i + 1 < size) {
        if (data[i] != 0xFF)
            return size;
        const byte marker = data[i + 1];
        if (marker == 0xFF) { // fill byte
            ++i;
            continue;
        }
        if (marker == 0xD9)
            return i + 2;
        // These markers stand alone with no length field, so reading one would misjudge the
        // following bytes.
        if (marker == 0x01 || (marker >= 0xD0 && marker <= 0xD7)) {
            i += 2;
            continue;
        }
        if (i + 3 >= size)
            return size;
        // The length is stored high byte first and includes its own two bytes. After the start
        // marker, FF E0 00 10 at index 2 has length 16, so the next marker is at 2 + 2 + 16 = 20.
        const uint32 length = (uint32(data[i + 2]) << 8) | data[i + 3];
        // The check above guarantees that the subtraction cannot wrap. A length reaching past the
        // data would otherwise send the walk beyond the buffer.
        if (length < 2 || length > size - i - 2)
            return size;
        i += 2 + length;
        // Only a scan header is followed by entropy-coded data. Other segments lead straight to
        // the next marker. When the scan ends, the outer loop carries on, so images with several
        // scans are followed to the end.
        if (marker != 0xDA)
            continue;
        // Scan data ends at the first marker that is neither a stuffed zero nor a restart.
        while (i + 1 < size &&
               !(data[i] == 0xFF && data[i + 1] != 0 && !(data[i + 1] >= 0xD0 && data[i + 1] <= 0xD7)))
            ++i;
    }
    return size;
}
} // namespace offscreen_io_detail

bool Offscreen::LoadJPG(Stream& stream, PTypes type, PColorDepth depth, PColorTypes colourType, int32 padding)
{
    // One image from the stream's position; on success the stream is left just past its EOI, so
    // the next call reads the image after it.
    const long start = stream.Tell(), end = stream.GetSize();
    if (start < 0 || end < start || end - start > long(UINT32_MAX))
        return false;
    const uint32 size = uint32(end - start);
    // Everything up to the end of the stream is read, because the image's length is known only
    // after its markers have been walked.
    offscreen_detail::PHeapBlock block{std::size_t(size)};
    if (size && (!block.Get() || stream.Read(block.Get(), size) != size))
        return false;
    if (!LoadJPG(block.Get(), size, type, depth, colourType, padding))
        return false;
    // The read above moved the stream to its end. An image of 5000 bytes that began at 1000 puts
    // it back to 6000. When `JpegLength` finds no end marker, the stream stays at the end.
    stream.Seek(start + long(offscreen_io_detail::JpegLength(block.Get(), size)), Stream::eSeekStart);
    return true;
}

bool Offscreen::LoadPNG(const char16_t* path, PTypes type, PColorDepth depth, PColorTypes colourType, int32 padding)
{
    return png::LoadPNG(path, *this, type, depth, colourType, padding);
}

bool Offscreen::LoadPNG(const byte* data, uint32 size, PTypes type, PColorDepth depth, PColorTypes colourType,
                        int32 padding)
{
    return png::LoadMemPNG(data, size, *this, type, depth, colourType, padding);
}

bool Offscreen::LoadJPGHeader(const char16_t* path, POffscreenInfo& info)
{
    return jpeg::LoadJPGHeaderFromFile(path, info);
}

bool Offscreen::LoadJPGHeader(const byte* data, uint32 size, POffscreenInfo& info)
{
    return jpeg::LoadJPGHeaderFromBuffer(data, size, info);
}

bool Offscreen::LoadPNGHeader(const byte* data, uint32 size, POffscreenInfo& info)
{
    return png::LoadPNGHeaderFromBuffer(data, size, info);
}

namespace offscreen_io_detail {
// Guards the JPEG and PNG savers: for an image without pixels it records `eNotInitialized`, and
// the `&&` in the callers then keeps the encoder from being called.
bool HasPixels(const Offscreen& image)
{
    if (image.IsValid())
        return true;
    PZ_SET_LAST_ERROR(Exception::eNotInitialized, 0, __FILE__, nullptr);
    return false;
}
} // namespace offscreen_io_detail

bool Offscreen::SaveJPG(const char16_t* path, int32 quality) const
{
    return offscreen_io_detail::HasPixels(*this) && jpeg::SaveJPGToFile(path, *this, quality);
}

bool Offscreen::SaveJPG(byte* buffer, uint32& size, int32 quality) const
{
    return offscreen_io_detail::HasPixels(*this) && jpeg::SaveJPGToBuffer(buffer, size, *this, quality);
}

bool Offscreen::SaveJPG(Stream& stream, int32 quality) const
{
    return offscreen_io_detail::HasPixels(*this) && jpeg::SaveJPGToStream(stream, *this, quality);
}

bool Offscreen::SavePNG(const char16_t* path) const
{
    return offscreen_io_detail::HasPixels(*this) && png::SavePNG(path, *this);
}

bool Offscreen::SavePNG(byte* buffer, uint32& size) const
{
    return offscreen_io_detail::HasPixels(*this) && png::SaveMemPNG(buffer, size, *this);
}

bool Offscreen::SavePNG(Stream& stream) const
{
    return offscreen_io_detail::HasPixels(*this) && png::SaveMemPNG(stream, *this);
}

// ---------------------------------------------------------------------------------------------
// WebP: not built in

bool Offscreen::LoadWebP(const char16_t*, PTypes, PColorDepth, PColorTypes, int32)
{
    return offscreen_io_detail::NoWebP(PZ_FUNC_NAME);
}

bool Offscreen::LoadWebP(Stream&, PTypes, PColorDepth, PColorTypes, int32)
{
    return offscreen_io_detail::NoWebP(PZ_FUNC_NAME);
}

bool Offscreen::LoadWebP(const byte*, uint32, PTypes, PColorDepth, PColorTypes, int32)
{
    return offscreen_io_detail::NoWebP(PZ_FUNC_NAME);
}

bool Offscreen::SaveWebP(const char16_t*, PEncodingSpeed, PCompression) const
{
    return offscreen_io_detail::NoWebP(PZ_FUNC_NAME);
}

bool Offscreen::SaveWebP(byte*, uint32&, PEncodingSpeed, PCompression) const
{
    return offscreen_io_detail::NoWebP(PZ_FUNC_NAME);
}

bool Offscreen::SaveWebP(Stream&, PEncodingSpeed, PCompression) const
{
    return offscreen_io_detail::NoWebP(PZ_FUNC_NAME);
}

} // namespace pz
