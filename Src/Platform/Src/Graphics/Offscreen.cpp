/*
 * Manages an image's pixels, either in a heap block or in a system surface, together with the
 * description that gives their size, depth, channel order, padding and colour table. Creation
 * first empties the image, then checks the size, fills the description and obtains the pixels; row
 * access goes through the stride computed from that description. An ownership flag decides whether
 * Empty frees the pixel block, and a second flag whether a surface's bytes are taken off the
 * running total. Work on pixels is bracketed by PLock, which counts uses of surface images. The
 * BMP header block is built from the same description.
 */
#include <Platform/Graphics/Offscreen.h>
#include "OffscreenPrivate.h"
#include <Platform/Utils/Platform.h>
#include <Platform/Utils/System.h>

#include <algorithm>
#include <cstring>
#include <utility>

namespace pz {

static const char* const kOffscreenSrc = "Src/Platform/Src/Graphics/Offscreen";

namespace offscreen_detail {

// Row bytes and stride in 64 bits, so that absurd sizes are refused instead of wrapping.
int64 RowBytes(int64 width, int64 depth)
{
    // Depths below 8 bits can end a row in the middle of a byte, which is then counted whole: 13
    // pixels at 1 bit are 13 bits, so 1 full byte plus 1.
    const int64 bits = width * depth;
    return bits / 8 + (bits % 8 ? 1 : 0);
}

// Rounds the row bytes up to a multiple of padding. Five pixels at 24 bits take 15 bytes; with
// padding 4 the remainder is 3, so 1 byte is added to make 16. A padding of 0 or 1 leaves rows
// tightly packed.
int64 Stride(int64 width, int64 depth, int64 padding)
{
    int64 bytes = RowBytes(width, depth);
    if (padding > 1 && bytes % padding)
        bytes += padding - bytes % padding;
    return bytes;
}

// Sizes a memory image can have: every stride and offset fits 32 bits.
bool SizeFits(int32 width, int32 height, int32 depth, int32 padding, uint32& size)
{
    // Zero width or height is accepted and gives a size of 0; a padding must fit the 16 bits that
    // POffscreenInfo::Set keeps for it.
    if (width < 0 || height < 0 || depth <= 0 || depth > 32 || padding < 0 || padding > 0xFFFF)
        return false;
    const int64 total = Stride(width, depth, padding) * height;
    // The stride is tested by itself as well, because a height of 0 makes the total 0 however wide
    // the rows are.
    if (Stride(width, depth, padding) > 0x7FFFFFFF || total > 0x7FFFFFFF)
        return false;
    // Written on success only, so callers must not read size after a refusal.
    size = uint32(total);
    return true;
}

// Returns ~0u for a depth that has no surface format here, such as 1 or 4 bits; SysCreate tests
// for that value before it asks for a surface.
uint32 SurfaceFormatOf(int32 depth)
{
    switch (depth) {
    case Offscreen::clrDepth256:
        return kSurfaceIndex8;
    case Offscreen::clrDepth64k:
        return kSurfaceRGB565;
    case Offscreen::clrDepthRGB:
        return kSurfaceRGB;
    case Offscreen::clrDepthRGBA:
        return kSurfaceRGBA;
    default:
        return ~0u;
    }
}

// Unlisted bit counts fall through to the 32-bit depth, so a caller that needs an exact match has
// to compare the number too. CreateFrom does: a 12-bit surface maps to clrDepthRGBA here, but 32
// differs from 12 and it is refused.
Offscreen::PColorDepth DepthOfSurface(uint32 bitsPerPixel)
{
    switch (bitsPerPixel) {
    case 8:
        return Offscreen::clrDepth256;
    case 16:
        return Offscreen::clrDepth64k;
    case 24:
        return Offscreen::clrDepthRGB;
    default:
        return Offscreen::clrDepthRGBA;
    }
}

// Stores the low byte first whatever the byte order of the machine, and needs no alignment of p.
void Put32(byte* p, uint32 v)
{
    p[0] = byte(v);
    p[1] = byte(v >> 8);
    p[2] = byte(v >> 16);
    p[3] = byte(v >> 24);
}

void InvalidValue()
{
    InvalidValue(kOffscreenSrc);
}

} // namespace offscreen_detail

// ---------------------------------------------------------------------------------------------
// The description

Offscreen::POffscreenInfo::POffscreenInfo()
    : nWidth(0), nHeight(0), ColorDepth(PColorDepth(0)), nColorTableSize(0), nData(0), pColorTable(nullptr),
      pSearchTable(nullptr), nLockCount(0)
{
}

Offscreen::POffscreenInfo::POffscreenInfo(int32 width, int32 height, PColorDepth depth, PColorTypes colourType,
                                          int32 padding, bool allocateTable)
    : POffscreenInfo()
{
    Set(width, height, depth, colourType, padding, allocateTable);
}

// Delegating to the default constructor comes first because the assignment releases this object's
// tables, and their pointers must be null by then.
Offscreen::POffscreenInfo::POffscreenInfo(const POffscreenInfo& other) : POffscreenInfo()
{
    *this = other;
}

Offscreen::POffscreenInfo& Offscreen::POffscreenInfo::operator=(const POffscreenInfo& other)
{
    // Without this test, self-assignment would free the table before reading it.
    if (this == &other)
        return *this;
    ReleaseTables();
    nWidth = other.nWidth;
    nHeight = other.nHeight;
    ColorDepth = other.ColorDepth;
    nData = other.nData;
    // Locks are held on the source object, so the copy begins with none.
    nLockCount = 0;
    // Stays 0 unless the allocation below succeeds, which keeps the count in step with the
    // pointer.
    nColorTableSize = 0;
    if (other.pColorTable && other.nColorTableSize > 0) {
        pColorTable = static_cast<byte*>(offscreen_detail::HeapResize(nullptr, 4ul * other.nColorTableSize));
        if (pColorTable) {
            nColorTableSize = other.nColorTableSize;
            FillDefaultTable();
        }
    }
    return *this;
}

Offscreen::POffscreenInfo::~POffscreenInfo()
{
    ReleaseTables();
}

int32 Offscreen::POffscreenInfo::TableSizeOf(PColorDepth depth)
{
    switch (depth) {
    case clrDepth2:
        return 2;
    case clrDepth16:
        return 16;
    case clrDepth256:
        return 256;
    // These three entries are the bit masks of the 5-6-5 fields, not colours. Code that swaps
    // channels in a table has to treat this depth separately.
    case clrDepth64k:
        return 3;
    default:
        return 0;
    }
}

// Entries are 4 bytes each. The table must already be allocated and both ColorDepth and
// nColorTableSize set, since they decide what is written; without a table it does nothing.
void Offscreen::POffscreenInfo::FillDefaultTable()
{
    if (!pColorTable || nColorTableSize <= 0)
        return;
    // Entries the depth gives no default for (4 bits: 4-15) are black rather than left as the
    // block happened to hold.
    std::memset(pColorTable, 0, 4 * std::size_t(nColorTableSize));
    // Sets the three colour bytes to one level, which makes channel order irrelevant, and leaves
    // the fourth byte 0. An index past the end of the table is ignored.
    auto grey = [this](int32 i, int32 level) {
        if (i < nColorTableSize)
            std::memset(pColorTable + 4 * i, level, 3);
    };
    switch (ColorDepth) {
    case clrDepth2:
        grey(1, 255);
        break;
    case clrDepth16:
        grey(1, 64);
        grey(2, 128);
        grey(3, 255);
        break;
    case clrDepth256:
        for (int32 i = 0; i < 256; ++i)
            grey(i, i);
        break;
    case clrDepth64k: {
        // Top five, middle six and low five bits of a 16-bit pixel. Put32 stores 0xF800 as the
        // bytes 00 F8 00 00.
        const uint32 masks[3] = {0xF800, 0x07E0, 0x001F};
        for (int32 i = 0; i < 3 && i < nColorTableSize; ++i)
            offscreen_detail::Put32(pColorTable + 4 * i, masks[i]);
        break;
    }
    default:
        break;
    }
}

// Describes an image without touching pixels or checking the size. An existing colour table block
// is resized rather than replaced, and pSearchTable is left alone, so callers that may hold one
// release it themselves. With allocateTable false the count is still set, which is why readers
// test pColorTable as well. When the table cannot be had, the width, height and depth are already
// the new ones.
bool Offscreen::POffscreenInfo::Set(int32 width, int32 height, PColorDepth depth, PColorTypes colourType,
                                    int32 padding, bool allocateTable)
{
    nWidth = width;
    nHeight = height;
    ColorDepth = depth;
    nColorTableSize = TableSizeOf(depth);
    if (allocateTable && nColorTableSize) {
        void* table = offscreen_detail::HeapResize(pColorTable, 4ul * nColorTableSize);
        if (!table) {
            // No table is better than one whose size the count does not describe.
            HeapFree(pColorTable);
            pColorTable = nullptr;
            nColorTableSize = 0;
            return false;
        }
        pColorTable = static_cast<byte*>(table);
        FillDefaultTable();
    }
    nLockCount = 0;
    // Colour type in the high half, padding in the low half: type 1 with padding 4 is stored as
    // 0x00010004.
    nData = uint32(colourType) << 16 | (uint32(padding) & 0xFFFF);
    return true;
}

// Exchanges pointers and counts, so nothing is allocated and it cannot fail. Lock counts move
// along with the rest.
void Offscreen::POffscreenInfo::Swap(POffscreenInfo& other)
{
    std::swap(nWidth, other.nWidth);
    std::swap(nHeight, other.nHeight);
    std::swap(ColorDepth, other.ColorDepth);
    std::swap(nColorTableSize, other.nColorTableSize);
    std::swap(nData, other.nData);
    std::swap(pColorTable, other.pColorTable);
    std::swap(pSearchTable, other.pSearchTable);
    std::swap(nLockCount, other.nLockCount);
}

// The count goes to 0 together with the pointer, and the search table goes too because it is
// derived from these colours.
void Offscreen::POffscreenInfo::ReleaseTables()
{
    HeapFree(pColorTable);
    pColorTable = nullptr;
    nColorTableSize = 0;
    ReleaseSearchTable();
}

void Offscreen::POffscreenInfo::ReleaseSearchTable()
{
    HeapFree(pSearchTable);
    pSearchTable = nullptr;
}

// Bytes that carry pixels, without the row padding; GetStride is the distance from one row to the
// next.
int32 Offscreen::POffscreenInfo::GetRowBytes() const
{
    return int32(offscreen_detail::RowBytes(nWidth, ColorDepth));
}

int32 Offscreen::POffscreenInfo::GetStride() const
{
    return int32(offscreen_detail::Stride(nWidth, ColorDepth, GetPadding()));
}

// Tells how many bytes the given alignment would add to a row, regardless of the padding the image
// has. Five pixels at 24 bits and alignment 4 give 16 - 15 = 1.
int32 Offscreen::POffscreenInfo::GetPaddingBytes(int32 alignment) const
{
    if (alignment <= 0)
        return 0;
    return int32(offscreen_detail::Stride(nWidth, ColorDepth, alignment) - GetRowBytes());
}

// ---------------------------------------------------------------------------------------------
// The BMP header block

Offscreen::PBitmapInfo::PBitmapInfo(const POffscreenInfo& info)
{
    Set(info);
}

// The block starts zeroed, and m_nSize is set only once the block exists.
Offscreen::PBitmapInfo::PBitmapInfo(uint32 size)
{
    m_pInfo = static_cast<byte*>(offscreen_detail::HeapResize(nullptr, size));
    if (m_pInfo) {
        std::memset(m_pInfo, 0, size);
        m_nSize = size;
    }
}

Offscreen::PBitmapInfo::~PBitmapInfo()
{
    HeapFree(m_pInfo);
}

// Builds a 40-byte header followed by 4 bytes for each table entry, so 256 colours need 40 + 1024
// = 1064 bytes. An earlier block is resized for reuse; if that fails, m_pInfo and m_nSize keep
// their former values.
bool Offscreen::PBitmapInfo::Set(const POffscreenInfo& info)
{
    const int32 entries = std::max(info.nColorTableSize, 0);
    const uint32 size = 40 + 4 * uint32(entries);
    byte* block = static_cast<byte*>(offscreen_detail::HeapResize(m_pInfo, size));
    if (!block)
        return false;
    m_pInfo = block;
    m_nSize = size;
    // Fields not written below, such as the image size and the resolution, rely on this to be 0.
    std::memset(block, 0, size);
    using offscreen_detail::Put32;
    Put32(block + 0, 40);
    Put32(block + 4, uint32(info.nWidth));
    Put32(block + 8, uint32(-info.nHeight)); // negative: rows stored top down
    block[12] = 1;                            // planes
    block[14] = byte(info.ColorDepth);
    block[15] = byte(uint32(info.ColorDepth) >> 8);
    Put32(block + 16, info.ColorDepth == clrDepth64k ? 3 : 0); // bit fields for 5-6-5
    Put32(block + 32, uint32(entries));
    Put32(block + 36, uint32(entries));
    byte* table = block + 40;
    // The header still announces the entries; without a source table they stay zero.
    if (!info.pColorTable)
        return true;
    std::memcpy(table, info.pColorTable, 4 * std::size_t(entries));
    // BMP tables hold blue first, so a ctBGR table is already right after the copy and only ctRGB
    // needs reordering.
    if (info.GetColorType() != ctRGB)
        return true;
    if (info.ColorDepth == clrDepth64k) {
        // The masks go red, green, blue; a ctRGB word has red in the low field.
        if (entries >= 3)
            for (int i = 0; i < 4; ++i)
                std::swap(table[i], table[8 + i]);
        return true;
    }
    // Bytes 0 and 2 of an entry are red and blue; green and the fourth byte keep their places.
    for (int32 i = 0; i < entries; ++i)
        std::swap(table[4 * i], table[4 * i + 2]);
    return true;
}

// ---------------------------------------------------------------------------------------------
// Locking

Offscreen::PLock::PLock(const Offscreen& image) : m_Image(image)
{
    // Holds a reference to the image, so the image must outlive the lock. Emptying it in between
    // resets the count.
    m_Image.Lock();
}

Offscreen::PLock::~PLock()
{
    m_Image.Unlock();
}

void Offscreen::Lock() const
{
    // The count marks the pixels as in use; it is state of the image, not of its constness.
    if (m_hBitmap)
        ++const_cast<Offscreen*>(this)->m_Info.nLockCount;
}

// The test for a positive count keeps it from going negative when the image was emptied or
// described anew while a lock was open.
void Offscreen::Unlock() const
{
    if (m_hBitmap && m_Info.nLockCount > 0)
        --const_cast<Offscreen*>(this)->m_Info.nLockCount;
}

// ---------------------------------------------------------------------------------------------
// Construction, creation, release

Offscreen::Offscreen()
{
    Init();
}

// A constructor cannot report failure, so callers have to check the image afterwards. A type other
// than otSystem and otMemory leaves it empty.
Offscreen::Offscreen(int32 width, int32 height, PColorDepth depth, PTypes type, PColorTypes colourType,
                     int32 padding)
{
    Init();
    if (type == otSystem)
        SysCreate(width, height, depth);
    else if (type == otMemory)
        Create(width, height, depth, colourType, padding);
}

// The image takes the surface over: Empty, and with it the destructor, destroys an attached
// surface. Detach lets go of it without that.
Offscreen::Offscreen(PSysOffscreenType surface)
{
    Init();
    const bool ok = surface != nullptr;
    PZ_ASSERT(ok);
    if (ok)
        Attach(surface);
}

Offscreen::Offscreen(const Offscreen& other) : pzAlloc()
{
    // The assignment calls Empty, which reads the pointers and flags, so they must be cleared
    // beforehand.
    Init();
    *this = other;
}

// Copies by converting to the source's own depth, which gives this image pixels of its own. A
// surface is copied to a new surface, a memory image to memory with the same channel order and
// padding, and an empty source leaves this image empty.
Offscreen& Offscreen::operator=(const Offscreen& other)
{
    if (this == &other)
        return *this;
    Empty();
    bool copied = false;
    if (other.m_hBitmap)
        copied = Convert(other, otSystem, other.GetColorDepth(), false, nullptr, ctBGR, 1);
    else if (other.m_pData)
        copied = Convert(other, otMemory, other.GetColorDepth(), false, nullptr, other.GetColorType(),
                         other.m_Info.GetPadding());
    // Copied directly rather than through SetTrColor, which would convert the value or, at 32
    // bits, change alpha values.
    if (copied)
        m_TrColor = other.m_TrColor;
    return *this;
}

Offscreen::~Offscreen()
{
    Empty();
}

void Offscreen::Forget()
{
    // Zeroes without releasing: the callers have released (or handed back) what was held.
    m_Info.nWidth = 0;
    m_Info.nHeight = 0;
    m_Info.ColorDepth = PColorDepth(0);
    m_Info.nColorTableSize = 0;
    m_Info.nData = 0;
    m_Info.pColorTable = nullptr;
    m_Info.pSearchTable = nullptr;
    m_Info.nLockCount = 0;
    m_hBitmap = nullptr;
    m_pData = nullptr;
    m_TrColor = 0;
    m_bOwnsData = false;
    m_bCountedSurface = false;
}

void Offscreen::Init()
{
    Forget();
}

// An image that already matches is kept as it is, including its pixels and transparent colour, so
// callers that need a blank image must clear it. This also holds for attached caller memory, which
// stays in use.
bool Offscreen::Create(int32 width, int32 height, PColorDepth depth, PColorTypes colourType, int32 padding)
{
    if (m_pData && !m_hBitmap && m_Info.nWidth == width && m_Info.nHeight == height && m_Info.ColorDepth == depth &&
        m_Info.GetColorType() == colourType && m_Info.GetPadding() == (padding & 0xFFFF))
        return true;
    // Runs before the size check, so a refused size also costs the image its former content.
    Empty();
    uint32 size = 0;
    if (!offscreen_detail::SizeFits(width, height, depth, padding, size)) {
        offscreen_detail::InvalidValue();
        return false;
    }
    if (!m_Info.Set(width, height, depth, colourType, padding, true))
        return false;
    return AllocImage(size);
}

// Gives the image an owned block of size bytes and leaves m_Info alone; the caller must have
// described the same size there. On failure m_pData and the ownership flag are unchanged.
bool Offscreen::AllocImage(uint32 size)
{
    PZ_ASSERT(m_hBitmap == nullptr);
    // The pixels of a surface are not a heap block.
    if (m_hBitmap)
        return false;
    // Attached caller memory is left to its owner; the image gets a block of its own.
    void* block = offscreen_detail::HeapResize(m_bOwnsData ? m_pData : nullptr, size);
    if (!block)
        return false;
    m_pData = static_cast<byte*>(block);
    m_bOwnsData = true;
    return true;
}

// A surface with the same size and depth is kept along with its pixels. Otherwise the old content
// is gone even if creation then fails.
bool Offscreen::SysCreate(int32 width, int32 height, PColorDepth depth)
{
    if (m_hBitmap && m_Info.nWidth == width && m_Info.nHeight == height && m_Info.ColorDepth == depth)
        return true;
    Empty();
    const uint32 format = offscreen_detail::SurfaceFormatOf(depth);
    uint32 size = 0;
    // Padding 1 means packed rows, the same value that is passed to Set below, so the size checked
    // is the size described.
    if (format == ~0u || !offscreen_detail::SizeFits(width, height, depth, 1, size)) {
        offscreen_detail::InvalidValue();
        return false;
    }
    if (!m_Info.Set(width, height, depth, ctBGR, 1, true))
        return false;
    PSysOffscreenType surface = pz_simple_surface_create(format, uint32(width), uint32(height));
    if (!surface)
        return false;
    m_hBitmap = surface;
    m_pData = surface->pData;
    m_bCountedSurface = true;
    // Empty subtracts the same product, so the description must still give this height and stride
    // at that time for the total to balance.
    offscreen_detail::AdjustTotal(int64(m_Info.nHeight) * m_Info.GetStride());
    return true;
}

// The total is adjusted before the description is cleared, because its height and stride supply
// the amount. Surface pixels are not freed as a heap block: m_bOwnsData is false for them and they
// go with the surface. Forget comes last, after everything it zeroes has been released.
void Offscreen::Empty()
{
    if (m_pData && m_bOwnsData)
        HeapFree(m_pData);
    if (m_hBitmap) {
        if (m_bCountedSurface)
            offscreen_detail::AdjustTotal(-int64(m_Info.nHeight) * m_Info.GetStride());
        pz_simple_surface_destroy(m_hBitmap);
    }
    m_Info.ReleaseTables();
    Forget();
}

// Pixels are not carried over to a new size. Depth, colour type and padding are passed by value,
// so they survive the clearing of m_Info inside the call. An empty image has no depth to keep and
// gives false.
bool Offscreen::Resize(int32 width, int32 height)
{
    if (m_hBitmap)
        return SysCreate(width, height, m_Info.ColorDepth);
    if (m_pData)
        return Create(width, height, m_Info.ColorDepth, m_Info.GetColorType(), m_Info.GetPadding());
    return false;
}

bool Offscreen::SetInfo(int32 width, int32 height, PColorDepth depth, PColorTypes colourType, int32 padding)
{
    // The nearest indexes belong to the table being reset.
    m_Info.ReleaseSearchTable();
    return m_Info.Set(width, height, depth, colourType, padding, true);
}

// Takes ownership of the buffer, so it must be a block that HeapFree can release and must match
// the description. Whatever m_pData pointed to before is not freed here, hence the Empty in
// CreateFromBuffer. The buffer is held even when false is returned.
bool Offscreen::SetInfoAndBuffer(byte* buffer, int32 width, int32 height, PColorDepth depth,
                                 PColorTypes colourType, int32 padding)
{
    PZ_ASSERT(m_hBitmap == nullptr);
    m_pData = buffer;
    m_bOwnsData = buffer != nullptr;
    return SetInfo(width, height, depth, colourType, padding);
}

bool Offscreen::CreateFromBuffer(byte* buffer, int32 width, int32 height, PColorDepth depth,
                                 PColorTypes colourType, int32 padding)
{
    Empty();
    return SetInfoAndBuffer(buffer, width, height, depth, colourType, padding);
}

bool Offscreen::CreateFrom(PSysOffscreenType surface, PColorDepth depth, PTypes type)
{
    // The surface passed in must not be the one this image holds, since that one is destroyed
    // here.
    Empty();
    // Rows are copied byte for byte, so only the surface's own depth gives rows of its size.
    if (!surface || !surface->pData || surface->nWidth > 0x7FFFFFFF || surface->nHeight > 0x7FFFFFFF ||
        offscreen_detail::DepthOfSurface(surface->nBitsPerPixel) != depth ||
        uint32(depth) != surface->nBitsPerPixel) {
        offscreen_detail::InvalidValue();
        return false;
    }
    const int32 width = int32(surface->nWidth), height = int32(surface->nHeight);
    if (!(type == otMemory ? Create(width, height, depth, ctBGR, 1) : SysCreate(width, height, depth)))
        return false;
    PLock lock(*this);
    // The two strides can differ, so rows are copied one at a time and by the shorter length. With
    // 5 pixels at 24 bits and a surface stride of 16, this image's stride is 15 and 15 bytes are
    // copied.
    const std::size_t rowBytes = std::min<std::size_t>(surface->nStride, std::size_t(GetStride()));
    for (int32 y = 0; y < height; ++y)
        std::memcpy(m_pData + std::size_t(y) * GetStride(), surface->pData + std::size_t(y) * surface->nStride,
                    rowBytes);
    return true;
}

// ---------------------------------------------------------------------------------------------
// Attaching and detaching

bool Offscreen::Attach(const byte* data, const POffscreenInfo& info)
{
    // Resets the ownership flag as well, so the caller's memory is not freed by this image and
    // must stay alive while attached. The info must not be this image's own, which is cleared
    // here.
    Empty();
    m_pData = const_cast<byte*>(data);
    m_Info = info;
    // False means that a colour table was wanted but could not be allocated; the pixels are
    // attached all the same.
    return !(info.pColorTable && info.nColorTableSize > 0 && !m_Info.pColorTable);
}

bool Offscreen::Attach(PSysOffscreenType surface, const byte* data, const POffscreenInfo& info)
{
    const bool ok = Attach(data, info);
    // Recorded after the inner Attach, whose Empty would otherwise destroy the surface just
    // stored.
    m_hBitmap = surface;
    return ok;
}

bool Offscreen::Attach(PSysOffscreenType surface)
{
    m_TrColor = 0;
    if (!surface)
        return false;
    // What the image held would otherwise be lost with its reference.
    if (IsValid() && m_hBitmap != surface)
        Empty();
    // On failure the new surface is not stored, so it remains the caller's to release.
    if (!m_Info.Set(int32(surface->nWidth), int32(surface->nHeight),
                    offscreen_detail::DepthOfSurface(surface->nBitsPerPixel), ctBGR, 1, true))
        return false;
    m_Info.ReleaseSearchTable();
    m_hBitmap = surface;
    m_pData = surface->pData;
    m_bOwnsData = false;
    m_bCountedSurface = false;
    return true;
}

// Lets go of pixels and surface without freeing them, so the caller must have taken the pointers
// beforehand. With keepTables the table pointers are dropped unfreed too and need another holder.
void Offscreen::Detach(bool keepTables)
{
    if (!keepTables)
        m_Info.ReleaseTables();
    Forget();
}

// ---------------------------------------------------------------------------------------------
// Copies

bool Offscreen::CreateFrom(const Offscreen& source, const Envelope<int>* rect, bool convert, PColorTypes colourType,
                           int32 padding)
{
    // Without convert, only size, depth and colour table are taken over: rect is ignored and no
    // pixels are copied.
    if (convert)
        return Convert(source, otMemory, source.GetColorDepth(), false, rect, colourType, padding);
    if (!Create(source.m_Info.nWidth, source.m_Info.nHeight, source.GetColorDepth(), colourType, padding))
        return false;
    return SetColorTable(source.m_Info);
}

bool Offscreen::SysCreateFrom(const Offscreen& source, const Envelope<int>* rect, bool convert)
{
    if (convert)
        return Convert(source, otSystem, source.GetColorDepth(), false, rect, ctBGR, 1);
    if (!SysCreate(source.m_Info.nWidth, source.m_Info.nHeight, source.GetColorDepth()))
        return false;
    return SetColorTable(source.m_Info);
}

// Ownership flags travel with the pointers they describe. No PLock should be open on either image,
// since it refers to the object while the count moves to the other one.
void Offscreen::Swap(Offscreen& other)
{
    m_Info.Swap(other.m_Info);
    std::swap(m_hBitmap, other.m_hBitmap);
    std::swap(m_pData, other.m_pData);
    std::swap(m_TrColor, other.m_TrColor);
    std::swap(m_bOwnsData, other.m_bOwnsData);
    std::swap(m_bCountedSurface, other.m_bCountedSurface);
}

// ---------------------------------------------------------------------------------------------
// Masks

bool Offscreen::CreateMaskedFrom(const Offscreen& image, const Offscreen& mask, PTypes type, bool smooth)
{
    if (mask.GetColorDepth() != clrDepth256 || !mask.m_pData) {
        offscreen_detail::InvalidValue();
        return false;
    }
    if (&mask == this) {
        // The conversion below replaces this image's pixels: read the mask from a copy.
        Offscreen copy(mask);
        return copy.IsValid() && CreateMaskedFrom(image, copy, type, smooth);
    }
    if (!Convert(image, type, clrDepthRGBA, false, nullptr, image.GetColorType(), image.m_Info.GetPadding()))
        return false;

    // K: the first black entry of the mask's table; mask value K means fully transparent.
    int32 k = 0;
    if (const byte* table = mask.m_Info.pColorTable)
        for (int32 i = 0; i < mask.m_Info.nColorTableSize; ++i)
            if (table[4 * i] == 0 && table[4 * i + 1] == 0 && table[4 * i + 2] == 0) {
                k = i;
                break;
            }
    // Mask value 0 is opaque, value k is transparent, and others are taken as alpha. With k = 5, a
    // 5 gives 0 and a 200 gives 200. The test for 0 comes first, so with a grey table, where k is
    // 0, a 0 still gives 255.
    auto alpha = [k](int32 v) { return v == 0 ? 255 : v == k ? 0 : v; };

    PLock lockThis(*this), lockMask(mask);
    const int32 maskW = mask.m_Info.nWidth, maskH = mask.m_Info.nHeight, maskStride = mask.GetStride();
    // Pixels outside the overlap of image and mask keep the alpha that the conversion gave them.
    const int32 width = std::min(maskW, m_Info.nWidth), height = std::min(maskH, m_Info.nHeight);
    const int32 stride = GetStride();
    for (int32 y = 0; y < height; ++y) {
        const byte* m = mask.m_pData + std::size_t(y) * maskStride;
        byte* p = m_pData + std::size_t(y) * stride + 3;
        for (int32 x = 0; x < width; ++x, p += 4) {
            if (!smooth) {
                *p = byte(alpha(m[x]));
                continue;
            }
            // Averages alpha over the 3 by 3 neighbourhood, cut at the mask's borders. A corner
            // has 4 values: 255, 255, 0 and 0 give 510 / 4 = 127. Alphas are averaged, not mask
            // values, since mask 0 stands for full opacity. The pixel itself is included, so count
            // is at least 1.
            int32 sum = 0, count = 0;
            for (int32 yy = std::max(y - 1, 0); yy <= std::min(y + 1, maskH - 1); ++yy) {
                const byte* row = mask.m_pData + std::size_t(yy) * maskStride;
                for (int32 xx = std::max(x - 1, 0); xx <= std::min(x + 1, maskW - 1); ++xx, ++count)
                    sum += alpha(row[xx]);
            }
            *p = byte(sum / count);
        }
    }
    return true;
}

// The three images must be distinct, because preparing an output may release its pixels while the
// source is still to be read.
bool Offscreen::ExtractImageAndMask(Offscreen& image16, Offscreen& mask8, bool system, bool invert) const
{
    if (GetColorDepth() != clrDepthRGBA || !m_pData || &image16 == this || &mask8 == this || &image16 == &mask8)
        return false;
    const int32 width = m_Info.nWidth, height = m_Info.nHeight;
    // An output that already fits is used as it stands, whether it is a surface or in memory;
    // system matters only when one has to be created.
    auto make = [&](Offscreen& out, PColorDepth depth) {
        if (out.IsValid() && out.m_Info.nWidth == width && out.m_Info.nHeight == height &&
            out.GetColorDepth() == depth)
            return true;
        return system ? out.SysCreate(width, height, depth) : out.Create(width, height, depth, ctBGR, 1);
    };
    // If the second output fails, the first may already have been replaced.
    if (!make(image16, clrDepth64k) || !make(mask8, clrDepth256))
        return false;
    PLock lockThis(*this), lockImage(image16), lockMask(mask8);
    for (int32 y = 0; y < height; ++y) {
        const byte* s = m_pData + std::size_t(y) * GetStride();
        byte* w = image16.m_pData + std::size_t(y) * image16.GetStride();
        byte* m = mask8.m_pData + std::size_t(y) * mask8.GetStride();
        for (int32 x = 0; x < width; ++x, s += 4, w += 2) {
            // Keeps the top 5, 6 and 5 bits. Stored bytes 10 80 FF (hex) give 0xF800 | 0x0400 |
            // 0x0002 = 0xFC02.
            const uint32 v = uint32(s[2] >> 3) << 11 | uint32(s[1] >> 2) << 5 | uint32(s[0] >> 3);
            w[0] = byte(v);
            w[1] = byte(v >> 8);
            // Inverting turns alpha 255 into 0, the mask value that CreateMaskedFrom reads as
            // opaque.
            m[x] = invert ? byte(255 - s[3]) : s[3];
        }
    }
    return true;
}

// ---------------------------------------------------------------------------------------------
// Colour table

bool Offscreen::SetColorTable(const POffscreenInfo& source)
{
    // A source without a table, or this image's own description, counts as success and changes
    // nothing.
    if (&source == &m_Info || !source.pColorTable || source.nColorTableSize <= 0)
        return true;
    const int32 entries = source.nColorTableSize;
    byte* table = static_cast<byte*>(offscreen_detail::HeapResize(m_Info.pColorTable, 4ul * entries));
    if (!table)
        return false;
    m_Info.pColorTable = table;
    m_Info.nColorTableSize = entries;
    std::memcpy(table, source.pColorTable, 4 * std::size_t(entries));
    // The masks of a 5-6-5 table are no colours: they stay as they are.
    if (source.GetColorType() != m_Info.GetColorType() && source.ColorDepth != clrDepth64k)
        for (int32 i = 0; i < entries; ++i)
            std::swap(table[4 * i], table[4 * i + 2]);
    // Its indexes were found for the former colours.
    m_Info.ReleaseSearchTable();
    return true;
}

// Gives red in the low byte whichever order the table uses. The bytes 10 20 30 00 (hex) become
// 0x00102030 from a ctBGR table and 0x00302010 from a ctRGB one. A bad index or a missing table
// gives 0, the same as a black entry.
uint32 Offscreen::GetColor(int32 index) const
{
    if (!m_Info.pColorTable || index < 0 || index >= m_Info.nColorTableSize)
        return 0;
    const byte* e = m_Info.pColorTable + 4 * index;
    const bool bgr = GetColorType() == ctBGR;
    return uint32(bgr ? e[2] : e[0]) | uint32(e[1]) << 8 | uint32(bgr ? e[0] : e[2]) << 16 | uint32(e[3]) << 24;
}

void Offscreen::FillColor(int32 colour)
{
    if (GetColorDepth() != clrDepthRGBA || !m_pData)
        return;
    uint32 v = uint32(colour);
    // The colour arrives with red in the low byte, so red and blue change places for ctBGR:
    // 0x80112233 becomes 0x80332211, with alpha and green unmoved.
    if (GetColorType() == ctBGR)
        v = (v & 0xFF00FF00u) | (v & 0xFF) << 16 | (v >> 16 & 0xFF);
    PLock lock(*this);
    const int32 width = m_Info.nWidth, stride = GetStride();
    // Fills the first row, which then serves as the pattern for the others. The height test keeps
    // an image without rows from being written to.
    for (int32 x = 0; x < width && m_Info.nHeight > 0; ++x)
        offscreen_detail::Put32(m_pData + 4 * x, v);
    // Row by row: padding bytes at the row ends are not pixels.
    for (int32 y = 1; y < m_Info.nHeight; ++y)
        std::memcpy(m_pData + std::size_t(y) * stride, m_pData, 4 * std::size_t(width));
}

// ---------------------------------------------------------------------------------------------
// Accessors and hooks

byte* Offscreen::GetImage() const
{
    PZ_ASSERT(!IsSysOffscreen() || IsLocked());
    return m_pData;
}

bool Offscreen::Draw(const DrawContext&, int32, int32, int32, int32, int32, int32, int32, int32) const
{
    PZ_ASSERT(false);
    return true;
}

} // namespace pz
