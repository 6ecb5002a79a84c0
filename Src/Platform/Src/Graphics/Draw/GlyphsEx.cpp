// The text renderer's files: the renderer's lifetime, the character range cache, the FreeType
// library and faces with their memory and stream callbacks, and the shared bidi parser pool.
#include <Platform/Graphics/FontRenderer.h>
#include <Platform/IO/BinFile.h>
#include <Platform/IO/FileUtils.h>
#include <Platform/IO/Log.h>
#include <Platform/Strings/BidiParser.h>
#include <Platform/Utils/Platform.h>
#include <Platform/Utils/System.h>

#include <cstring>
#include <new>

#include FT_MODULE_H

namespace pz {
namespace glyphs_detail {

// Loads a family of font files, one per style slot, into FreeType faces, together with the
// character ranges that map characters to glyph slots. LoadFont on the renderer drops the old
// fonts, joins the shared parser pool, reads the ranges from a cache file and then opens a face
// for each slot whose file exists; CreateFontRanges writes such a cache file by scanning the
// faces. TFTData owns the FreeType objects and the bytes or streams behind them, and its Destroy
// takes them apart in dependent order. FreeType's memory comes from the platform heap through
// callbacks. The parser pool is held strongly by renderers and weakly by a static, so it ends with
// its last holder.
template <class... A> void GlyphLog(int line, const char* function, const char* format, A&&... args)
{
    LogHelper(Log::eError, __FILE__, line, "E").LogA(format, "Platform", function, std::forward<A>(args)...);
}

// Null when there is no platform data, so callers have to test the result.
MemMgr* GlyphHeap()
{
    Platform::PPlatformData* data = Platform::GetPlatformDataPtr();
    return data ? data->m_pMemMgr : nullptr;
}

// FreeType reads a null result as out of memory, so a missing heap turns into an ordinary FreeType
// error.
void* FTAlloc(FT_Memory, long size)
{
    MemMgr* heap = GlyphHeap();
    return heap && size > 0 ? heap->Malloc((unsigned long)size) : nullptr;
}

void* FTRealloc(FT_Memory, long, long newSize, void* block)
{
    MemMgr* heap = GlyphHeap();
    return heap ? heap->Realloc(block, (unsigned long)newSize) : nullptr;
}

void FTFree(FT_Memory, void* block)
{
    // A block may be released after the platform data is gone. With no heap left to return it to,
    // it is only reported.
    if (!block)
        return;
    if (MemMgr* heap = GlyphHeap())
        heap->Free(block);
    else
        MemMgr::ReportOrphanMemFree(block);
}

// A font file read through a FreeType stream. FreeType asks for a few bytes at a time, and for
// each glyph in at least two places (its metrics, then its outline): each would be a seek and a
// read of the file, so reads go through a few windows of the file's bytes, the least recently
// filled one refilled on a miss.
struct PFontStream : public pzAlloc {
    // Four windows of 4096 bytes cost 16 KB for each font file that stays open.
    static constexpr int kWindows = 4;
    static constexpr unsigned long kWindow = 4096;
    struct PWindow {
        unsigned long start = 0;
        // The number of bytes actually read. It is 0 until the window is first filled, so no read
        // of one byte or more can match it, and it is below kWindow when the fill met the end of
        // the file.
        unsigned long length = 0;
        unsigned char bytes[kWindow];
    };
    BinFile file;
    PWindow windows[kWindows];
    // Index of the window to refill next; it goes round 0, 1, 2, 3 and back to 0, whichever window
    // was last used for a hit.
    int next = 0;
};

// A count of 0 is FreeType's seek: 0 means success there, so a failed seek must not answer 0.
unsigned long StreamRead(FT_Stream stream, unsigned long offset, unsigned char* buffer, unsigned long count)
{
    // Null once StreamClose has run. A seek then answers 1, meaning failure, and a read answers 0
    // bytes.
    PFontStream* s = static_cast<PFontStream*>(stream->descriptor.pointer);
    if (!s)
        return count == 0 ? 1 : 0;
    // The file is not moved here, because each read brings its own offset; only the bound is
    // checked.
    if (count == 0)
        return offset <= stream->size ? 0 : 1;
    // The request must lie wholly inside one window. Subtracting instead of adding offset and
    // count keeps the test free of overflow. For a window at 4096 with 4096 bytes, offset 8000
    // leaves 192 bytes: a count of 100 is a hit, 200 a miss.
    for (const PFontStream::PWindow& w : s->windows)
        if (offset >= w.start && offset - w.start <= w.length && count <= w.length - (offset - w.start)) {
            std::memcpy(buffer, w.bytes + (offset - w.start), count);
            return count;
        }
    if (!s->file.Seek(long(offset), Stream::eSeekStart))
        return 0;
    // A request that would fill a window or more goes straight into the caller's buffer and leaves
    // the windows as they are.
    if (count >= PFontStream::kWindow)
        return s->file.Read(buffer, count);
    PFontStream::PWindow& w = s->windows[s->next];
    s->next = (s->next + 1) % PFontStream::kWindows;
    // The window starts at the requested offset, not at a multiple of 4096, so a request smaller
    // than a window fits in it unless the file ends first.
    w.start = offset;
    w.length = s->file.Read(w.bytes, PFontStream::kWindow);
    // Near the end of the file fewer bytes than asked may be there; FreeType sees the short count
    // as a failed read.
    const unsigned long n = count < w.length ? count : w.length;
    std::memcpy(buffer, w.bytes, n);
    return n;
}

// Deleting the record also ends its BinFile. The null pointer tells TFTData::LoadFont that the
// slot is free again.
void StreamClose(FT_Stream stream)
{
    delete static_cast<PFontStream*>(stream->descriptor.pointer);
    stream->descriptor.pointer = nullptr;
}

// Gives zeroed memory and runs no constructors, so T must either be valid as all zeros or be
// constructed in place afterwards. Returns null when the heap is missing or full.
template <class T> T* HeapArray(std::size_t n)
{
    MemMgr* heap = GlyphHeap();
    void* mem = heap ? heap->Malloc((unsigned long)(n * sizeof(T))) : nullptr;
    if (mem)
        std::memset(mem, 0, n * sizeof(T));
    return static_cast<T*>(mem);
}

// The counterpart of HeapArray. It runs no destructors, so elements that need one must be
// destroyed first.
void HeapRelease(void* p)
{
    if (p)
        HeapFree(p);
}

// base + "-" + suffix + "." + type (without a suffix: base + "." + type).
StringW SlotFileName(const StringW& base, const StringW& type, const char* suffix)
{
    StringW name(base);
    // Base Font with type sys and suffix Bold2 gives Font-Bold2.sys; a null or empty suffix gives
    // Font.sys.
    if (suffix && *suffix) {
        name += u'-';
        name += suffix;
    }
    name += u'.';
    name += type.GetString();
    return name;
}

// On failure v keeps its old value.
bool ReadU16(Stream& s, uint16& v)
{
    unsigned short x = 0;
    if (!s.Read(x))
        return false;
    v = uint16(x);
    return true;
}

} // namespace glyphs_detail

using namespace glyphs_detail;

// ---- TFTData ----

TFTData* TFTData::Create()
{
    // No constructor runs; the zeroed memory itself provides the null pointers by which Destroy
    // tells what was built.
    TFTData* data = HeapArray<TFTData>(1);
    if (!data)
        return nullptr;
    // The library is given the address of this record, so the data must stay where it is and
    // outlive the library.
    data->m_Memory.user = nullptr;
    data->m_Memory.alloc = FTAlloc;
    data->m_Memory.free = FTFree;
    data->m_Memory.realloc = FTRealloc;
    data->m_pFaces = HeapArray<FT_Face>(FontRenderer::kStyleCount);
    data->m_pHBStrings = HeapArray<CHBString*>(FontRenderer::kStyleCount);
    // Destroy copes with half-built data, so one call cleans up whichever array was obtained.
    if (!data->m_pFaces || !data->m_pHBStrings) {
        Destroy(data);
        return nullptr;
    }
    return data;
}

// The order matters: faces go first because they use the library and read from the streams and
// font bytes, then the stroker, the library, and at last the memory behind them.
void TFTData::Destroy(TFTData* data)
{
    if (!data)
        return;
    if (data->m_pFaces) {
        // Faces read from files close their BinFile through the stream's close callback.
        for (int i = 0; i < FontRenderer::kStyleCount; ++i)
            if (data->m_pFaces[i])
                FT_Done_Face(data->m_pFaces[i]);
        HeapRelease(data->m_pFaces);
    }
    if (data->m_Stroker)
        FT_Stroker_Done(data->m_Stroker);
    // FT_Done_Library and not FT_Done_FreeType, which would also release the memory record; here
    // that record is a part of this object.
    if (data->m_Library)
        FT_Done_Library(data->m_Library);
    if (data->m_pHBStrings) {
        for (int i = 0; i < FontRenderer::kStyleCount; ++i)
            delete data->m_pHBStrings[i];
        HeapRelease(data->m_pHBStrings);
    }
    if (data->m_pFontData) {
        // These buffers were constructed in place in raw memory, so their destructors are called
        // by hand before the array is released.
        for (int i = 0; i < FontRenderer::kStyleCount; ++i)
            data->m_pFontData[i].~mbuffer();
        HeapRelease(data->m_pFontData);
    }
    // The stream records must still exist while the faces are closed, because FreeType calls the
    // close callback through them.
    HeapRelease(data->m_pStreams);
    HeapRelease(data);
}

// Opens the face of one slot in one of two ways: where random access is fast the file stays open
// behind a stream, otherwise it is read whole into memory. A slot that is already loaded answers
// true without looking at the path. The library must exist before the call.
bool TFTData::LoadFont(const char16_t* path, uint32 slot)
{
    if (slot >= uint32(FontRenderer::kStyleCount) || !path)
        return false;
    if (Files::IsFastRandomAccessFileSystemPath(path)) {
        if (!m_pStreams && !(m_pStreams = HeapArray<FT_StreamRec>(FontRenderer::kStyleCount)))
            return false;
        FT_StreamRec& stream = m_pStreams[slot];
        // A set pointer means that this slot's file is open.
        if (stream.descriptor.pointer)
            return true;
        PFontStream* file = new PFontStream();
        if (!file || !file->file.Open(path, BinFile::eRead)) {
            delete file;
            GlyphLog(__LINE__, PZ_FUNC_NAME, "<%s><%s> Font file %s does not exist !", path);
            return false;
        }
        std::memset(&stream, 0, sizeof(stream));
        stream.read = StreamRead;
        stream.close = StreamClose;
        stream.size = (unsigned long)file->file.GetSize();
        stream.descriptor.pointer = file;
        FT_Open_Args args;
        std::memset(&args, 0, sizeof(args));
        args.flags = FT_OPEN_STREAM;
        args.stream = &stream;
        // On failure FreeType closes the stream itself, which deletes the file.
        if (FT_Open_Face(m_Library, &args, 0, &m_pFaces[slot]) != 0) {
            // Destroy calls FT_Done_Face on non-null entries, so a failed open must leave null.
            m_pFaces[slot] = nullptr;
            GlyphLog(__LINE__, PZ_FUNC_NAME, "<%s><%s> Font file %s corrupted !", path);
            return false;
        }
        return true;
    }
    // The buffers for the whole set of slots are made at once and constructed in place, since
    // HeapArray only gives zeroed memory; Destroy relies on that when it destroys them.
    if (!m_pFontData) {
        m_pFontData = HeapArray<mbuffer<unsigned char>>(FontRenderer::kStyleCount);
        if (!m_pFontData)
            return false;
        for (int i = 0; i < FontRenderer::kStyleCount; ++i)
            ::new (static_cast<void*>(&m_pFontData[i])) mbuffer<unsigned char>();
    }
    mbuffer<unsigned char>& bytes = m_pFontData[slot];
    // Bytes in the buffer mean a loaded slot, which is why the failures below clear it: a later
    // call then reads the file again.
    if (!bytes.empty())
        return true;
    BinFile file;
    if (!file.Open(path, BinFile::eRead))
        return false;
    const long size = file.GetSize();
    if (size <= 0 || !bytes.set(std::size_t(size)))
        return false;
    if (file.Read(bytes.data(), (unsigned long)size) != (unsigned long)size) {
        bytes.clear();
        return false;
    }
    // FreeType does not copy the bytes; they must stay in m_pFontData until the face is done.
    if (FT_New_Memory_Face(m_Library, bytes.data(), FT_Long(size), 0, &m_pFaces[slot]) != 0) {
        m_pFaces[slot] = nullptr;
        bytes.clear();
        GlyphLog(__LINE__, PZ_FUNC_NAME, "<%s><%s> Font file %s corrupted !", path);
        return false;
    }
    return true;
}

// ---- The parser pool ----

std::mutex FontRenderer::m_SingletonSync;
// Does not keep the pool alive. Reads and writes of it happen under m_SingletonSync.
weak_ptr<FontRenderer::TParserCollection> FontRenderer::m_BidiParserCollectionSingleton;

// Parsers that were given back are still constructed objects, so the list of built ones is
// destroyed here, before the buffers beneath them go.
FontRenderer::TParserCollection::~TParserCollection()
{
    for (BaseBidiParser* parser : m_Built)
        parser->~BaseBidiParser();
    m_Built.clear();
    Destroy();
}

// Hands out a parser living in a pool buffer, or null when none can be had. A parser is
// constructed only in a fresh buffer; a recycled buffer still holds the one built there earlier.
BaseBidiParser* FontRenderer::TParserCollection::Take()
{
    static_assert(sizeof(ICUBidiParser) <= 16, "a parser lives in one 16-byte buffer of the pool");
    const PBuffer buffer = AllocBuffer(16);
    if (!buffer.m_pData)
        return nullptr;
    if (!buffer.m_bFresh)
        return static_cast<BaseBidiParser*>(static_cast<ICUBidiParser*>(buffer.m_pData));
    // Guards the list through to the assignment of back() below, so that another thread cannot
    // append in between and have its entry overwritten.
    std::lock_guard<std::mutex> guard(m_BuiltSync);
    m_Built.push_back(nullptr);
    if (m_Built.is_alloc_failed()) {
        // Without a record of it the parser could not be destroyed with the pool.
        Free(buffer.m_pData);
        return nullptr;
    }
    ICUBidiParser* parser = ::new (buffer.m_pData) ICUBidiParser();
    m_Built.back() = parser;
    return parser;
}

// Returns the buffer without destroying the parser, so that Take can reuse it. The cast goes back
// to the derived type because the buffer begins at that object's address, which need not be the
// base's.
void FontRenderer::TParserCollection::Give(BaseBidiParser* parser)
{
    if (parser)
        Free(static_cast<ICUBidiParser*>(parser));
}

shared_ptr<FontRenderer::TParserCollection> FontRenderer::LockSingleton()
{
    // The returned reference keeps the pool alive while the caller works with it; it is null when
    // no holder is left.
    std::lock_guard<std::mutex> guard(m_SingletonSync);
    return m_BidiParserCollectionSingleton.lock();
}

bool FontRenderer::ObtainParserPool()
{
    // Held from the lookup to the publication, so that two renderers loading at once cannot create
    // two pools.
    std::lock_guard<std::mutex> guard(m_SingletonSync);
    // The new reference is made before the old one is dropped, so a renderer that is the only
    // holder keeps its pool on a reload.
    m_ParserCollection = m_BidiParserCollectionSingleton.lock();
    if (!m_ParserCollection) {
        shared_ptr<TParserCollection> pool = make_shared<TParserCollection>();
        if (pool && !pool->Create(0, 16, 16, true, true))
            pool = shared_ptr<TParserCollection>();
        m_ParserCollection = pool;
        if (!m_ParserCollection) {
            GlyphLog(__LINE__, PZ_FUNC_NAME, "<%s><%s> Bidi create failed");
            return false;
        }
        m_BidiParserCollectionSingleton = m_ParserCollection;
    }
    return true;
}

FontRenderer::TBidiParserPtr FontRenderer::GetBidiParser()
{
    // Without a pool, as before the first successful LoadFont, the result is a null parser with a
    // null deleter.
    BaseBidiParser* parser = m_ParserCollection ? m_ParserCollection->Take() : nullptr;
    return TBidiParserPtr(parser, parser ? BidiParserDeleter : nullptr);
}

FontRenderer::TBidiParserPtr FontRenderer::GetBidiParserSingleton()
{
    // Goes through the static reference, so it also works for a renderer that holds no pool
    // itself, as long as another one does. The reference taken here ends with the call.
    shared_ptr<TParserCollection> pool = LockSingleton();
    BaseBidiParser* parser = pool ? pool->Take() : nullptr;
    return TBidiParserPtr(parser, parser ? BidiParserDeleter : nullptr);
}

void FontRenderer::BidiParserDeleter(BaseBidiParser* parser)
{
    // If the pool is gone, its destructor has already destroyed the parser and nothing is left to
    // give back.
    if (shared_ptr<TParserCollection> pool = LockSingleton())
        pool->Give(parser);
}

// ---- The renderer ----

FontRenderer::FontRenderer()
    : m_StyleSuffixes{"2", "Bold2", "Italic2", "Myanmar", "Ethiopia", "Arabic", "Cambodian"}, m_GlyphSlots{}
{
    m_bCacheAllocFailed = !m_FontCache.has_header();
}

FontRenderer::~FontRenderer()
{
    // The virtual call would not reach a derived class here: the base's own release runs.
    FontRenderer::UnloadFont();
    {
        // Without the lock another renderer could publish a new pool between the expiry test and
        // the reset, and that pool would be wiped from the static.
        std::lock_guard<std::mutex> guard(m_SingletonSync);
        m_ParserCollection = shared_ptr<TParserCollection>();
        if (m_BidiParserCollectionSingleton.expired())
            m_BidiParserCollectionSingleton = weak_ptr<TParserCollection>();
    }
    m_FontCache.clear();
    for (auto& ranges : m_CharRanges)
        ranges.clear();
}

// Null for a style out of range, before fonts are loaded, and for a slot whose font file was not
// there.
FT_Face FontRenderer::GetFace(int32 style) const
{
    if (!m_pFTData || !m_pFTData->m_pFaces || style < 0 || style >= kStyleCount)
        return nullptr;
    return m_pFTData->m_pFaces[style];
}

// Drops the selection and the FreeType data and may be called again without effect. The character
// ranges, the font records and the parser pool stay.
void FontRenderer::UnloadFont()
{
    m_pCurFont = nullptr;
    m_pDefFont = nullptr;
    if (!m_pFTData)
        return;
    TFTData::Destroy(m_pFTData);
    m_pFTData = nullptr;
}

// Replaces the loaded fonts with those named after fontPath, taking the ranges from cacheFile. A
// false return may leave partly built data in m_pFTData; the next call or the destructor releases
// it.
bool FontRenderer::LoadFont(BinFile& cacheFile, const char16_t* fontPath, uint32, float fScale)
{
    UnloadFont();
    if (!ObtainParserPool())
        return false;
    PZ_ASSERT(fScale > 0.f);

    // The caller may have left the file at any position.
    if (!cacheFile.SeekStart())
        return false;
    char signature[4] = {};
    if (cacheFile.Read(signature, 4) != 4 || std::memcmp(signature, "CHFF", 4) != 0) {
        GlyphLog(__LINE__, PZ_FUNC_NAME, "<%s><%s> Invalid cached font file");
        return false;
    }
    // Must match the number CreateFontRanges writes after the signature.
    short version = 0;
    if (!cacheFile.Read(version) || version != 5) {
        GlyphLog(__LINE__, PZ_FUNC_NAME, "<%s><%s> Invalid cached font file version");
        return false;
    }
    for (int j = 0; j < kStyleCount; ++j) {
        m_GlyphSlots[j] = 0;
        uint16 count = 0;
        if (!ReadU16(cacheFile, count)) {
            // Only the first slot is required to be there.
            if (j == 0) {
                GlyphLog(__LINE__, PZ_FUNC_NAME, "<%s><%s> Unexpected style");
                return false;
            }
            // A file that ends early leaves the later slots without runs.
            m_CharRanges[j].clear();
            continue;
        }
        if (!m_CharRanges[j].set(count)) {
            GlyphLog(__LINE__, PZ_FUNC_NAME, "<%s><%s> Fail to allocate char ranges");
            return false;
        }
        // The glyph slots of earlier ranges added up. Ends are exclusive, so the ranges 32 to 127
        // and 160 to 256 hold 95 and 96 characters: their bases are 0 and 95, and the style has
        // 191 slots.
        uint16 running = 0;
        for (uint16 r = 0; r < count; ++r) {
            PCharRange& range = m_CharRanges[j][r];
            if (!ReadU16(cacheFile, range.nFirst) || !ReadU16(cacheFile, range.nEnd)) {
                GlyphLog(__LINE__, PZ_FUNC_NAME, "<%s><%s> Fail to read range");
                return false;
            }
            range.nBase = running;
            running = uint16(running + uint16(range.nEnd - range.nFirst));
            m_GlyphSlots[j] += uint16(range.nEnd - range.nFirst);
        }
    }

    m_pFTData = TFTData::Create();
    if (!m_pFTData)
        return false;
    if (FT_New_Library(&m_pFTData->m_Memory, &m_pFTData->m_Library) != 0) {
        // Null keeps Destroy from ending a library that was never made.
        m_pFTData->m_Library = nullptr;
        GlyphLog(__LINE__, PZ_FUNC_NAME, "<%s><%s> FT_New_Library failed");
        return false;
    }
    if (FT_Stroker_New(m_pFTData->m_Library, &m_pFTData->m_Stroker) != 0) {
        m_pFTData->m_Stroker = nullptr;
        GlyphLog(__LINE__, PZ_FUNC_NAME, "<%s><%s> FT_Stroker_New failed");
        return false;
    }
    // FT_New_Library registers no modules; without this step there would be no font driver to open
    // a face with.
    FT_Add_Default_Modules(m_pFTData->m_Library);

    const StringW type = Files::ExtractFileType(fontPath);
    const StringW base = Files::RemoveType(fontPath);
    for (int i = 0; i < kStyleCount; ++i) {
        const StringW name = SlotFileName(base, type, m_StyleSuffixes[i]);
        StringW path;
        if (!System::GetAppropriateFilePath(name.GetString(), path))
            path = name;
        // A missing file is no error: the slot simply has no face. A file that exists but does not
        // load fails the whole call.
        if (Files::GetFileLength(path.GetString()) == -1)
            continue;
        if (!m_pFTData->LoadFont(path.GetString(), uint32(i))) {
            GlyphLog(__LINE__, PZ_FUNC_NAME, "<%s><%s> FT data load failed: %s", path);
            return false;
        }
    }
    m_pCurFont = nullptr;
    m_pDefFont = nullptr;
    m_bFlag = false;
    return true;
}

// Scans the faces and writes Fonts2.chf into the folder: the signature, the version, then for each
// slot a count and its pairs of first and end, as LoadFont reads them. Faces already loaded are
// used as they are; otherwise temporary ones are opened.
bool FontRenderer::CreateFontRanges(const StringW& folder)
{
    StringW path(folder);
    path += u"Fonts2.chf";
    // FreeType data made only for the scan goes again, leaving the renderer as it was.
    struct PScanData {
        // A reference to the renderer's own member, so that clearing it here leaves no dangling
        // pointer behind.
        TFTData*& data;
        bool made;
        ~PScanData()
        {
            if (made) {
                TFTData::Destroy(data);
                data = nullptr;
            }
        }
    } scan{m_pFTData, false};
    const bool madeHere = !m_pFTData;
    if (madeHere) {
        m_pFTData = TFTData::Create();
        if (!m_pFTData)
            return false;
        // From here on each return, early or not, releases the temporary data.
        scan.made = true;
        if (FT_New_Library(&m_pFTData->m_Memory, &m_pFTData->m_Library) != 0) {
            m_pFTData->m_Library = nullptr;
            return false;
        }
        FT_Add_Default_Modules(m_pFTData->m_Library);
    }
    BinFile out;
    if (!out.Open(path.GetString(), BinFile::eWrite))
        return false;
    if (out.Write("CHFF", 4) != 4 || !out.Write((unsigned short)5))
        return false;

    StringW fontPath(folder);
    Files::MakePath(fontPath, u"Font.sys");
    const StringW type = Files::ExtractFileType(fontPath.GetString());
    const StringW base = Files::RemoveType(fontPath.GetString());
    for (int i = 0; i < kStyleCount; ++i) {
        const StringW name = SlotFileName(base, type, m_StyleSuffixes[i]);
        FT_Face face = nullptr;
        if (Files::GetFileLength(name.GetString()) != -1) {
            if (madeHere && !m_pFTData->LoadFont(name.GetString(), uint32(i)))
                return false;
            face = GetFace(i);
        }
        // A slot without file or face gets a record of no runs, so that the later slots are read
        // back into their own places.
        vector<PCharRange> runs;
        if (face) {
            bool open = false;
            uint32 first = 0;
            // The counter is wider than 16 bits, since a 16-bit one would wrap to 0 after 0xFFFF
            // and never end the loop.
            for (uint32 c = 0; c <= 0xFFFF; ++c) {
                // Index 0 is FreeType's answer for a character the face does not have.
                const bool present = FT_Get_Char_Index(face, c) != 0;
                if (present && !open) {
                    open = true;
                    first = c;
                } else if (!present && open) {
                    open = false;
                    // The end is the first missing character: glyphs for 65 to 90 are stored as 65
                    // and 91. The base stays 0 because it is not written; LoadFont computes it
                    // again.
                    runs.push_back(PCharRange{uint16(first), uint16(c), 0});
                    if (runs.is_alloc_failed())
                        return false;
                }
            }
        }
        // The count fits 16 bits: with gaps between them, 65536 characters form at most 32768
        // runs.
        if (!out.Write((unsigned short)runs.size()))
            return false;
        for (const PCharRange& r : runs)
            if (!out.Write((unsigned short)r.nFirst) || !out.Write((unsigned short)r.nEnd))
                return false;
    }
    return true;
}

// An estimate of the renderer's own tables: 6 bytes for a range, 16 for each block's header, 1 for
// a width and 4 for an extent. FreeType's memory and the font files are not counted.
uint32 FontRenderer::GetUsedMemSize() const
{
    uint32 total = 0;
    for (const auto& ranges : m_CharRanges)
        total += uint32(6 * ranges.size());
    for (auto it = m_FontCache.begin(); it != m_FontCache.end(); ++it) {
        const PCachedFont& font = it->second;
        total += uint32(16 * font.m_Widths.size());
        for (const auto& block : font.m_Widths)
            total += uint32(block.size());
        total += uint32(16 * font.m_Extents.size());
        for (const auto& block : font.m_Extents)
            total += uint32(4 * block.size());
    }
    return total;
}

} // namespace pz
