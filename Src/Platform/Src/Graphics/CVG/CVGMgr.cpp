// The vector-graphics manager: selects and copies an image into the shared renderer and drives
// it, each load under the renderer's lock and each releasing its cairo objects before it returns.
#include <Platform/Compression/Zip.h>
#include <Platform/Graphics/CVGMgr.h>
#include <Platform/Graphics/CVGRenderer.h>
#include <Platform/IO/BinFile.h>
#include <Platform/Math/Geometry2D.h>
#include <Platform/Strings/DString.h>
#include <Platform/Utils/Platform.h>

#include <cstring>

namespace pz {

namespace cvgmgr_detail {

inline CCVGRenderer* Renderer()
{
    // Null until the platform data exists and holds a renderer; the loads test their PLoad before
    // they dereference the result.
    Platform::PPlatformData* data = Platform::GetPlatformDataPtr();
    return data ? data->m_pCVGRenderer : nullptr;
}

// One load: the renderer's lock, the manager and target kind chosen, and the cairo surface and
// context gone again (nothing left pointing at the target's pixels) when it ends.
class PLoad {
public:
    PLoad(CCVGRenderer* renderer, bool sysImage, CCVGRenderer::ECairoMgr which = CCVGRenderer::cmStandard,
          uint32 fromColour = 0, uint32 toColour = 0)
        : m_pRenderer(renderer)
    {
        if (!m_pRenderer)
            return;
        // The lock comes first: the manager and the target kind are state of the one shared
        // renderer.
        m_pRenderer->GetLoadLock().StartSync();
        m_pRenderer->SetCairoMgr(which, fromColour, toColour);
        m_pRenderer->SetSysImage(sysImage);
    }
    ~PLoad()
    {
        if (!m_pRenderer)
            return;
        // The surface goes while the lock is still held, so the next load cannot meet it or lose
        // its own to this release.
        m_pRenderer->ReleaseRenderSurface();
        m_pRenderer->GetLoadLock().StopSync();
    }
    PLoad(const PLoad&) = delete;
    PLoad& operator=(const PLoad&) = delete;
    explicit operator bool() const { return m_pRenderer != nullptr; }

private:
    CCVGRenderer* m_pRenderer;
};

// The sized rendering of the prepared image: surface, scale, operations, straight alpha.
bool RenderSized(CCVGRenderer& renderer, Offscreen& target, const CCVGMgr::TSize& size)
{
    float w, h;
    if (!renderer.ReadHeader(w, h) ||
        !renderer.CreateRenderSurface(target, CCVGRenderer::Round(size.m_fXSize), CCVGRenderer::Round(size.m_fYSize)))
        return false;
    // Maps image units to target pixels: a 50 by 50 image on a 200 by 100 target is scaled by 4
    // and 2. The surface has to exist first, because the scale applies to its cairo context.
    renderer.GetCairoMgr().Scale(size.m_fXSize / w, size.m_fYSize / h);
    if (!renderer.Render())
        return false;
    // cairo is done with the pixels before they are rewritten.
    renderer.ReleaseRenderSurface();
    return renderer.PostProcess(target, size);
}

bool RenderScaled(CCVGRenderer& renderer, Offscreen& target, const CCVGMgr::TScale& scale,
                  const CCVGMgr::TRotate& rotate)
{
    // ReadHeader creates the target and sets the transform itself. No PostProcess follows, so the
    // pixels stay as cairo left them, and the surface is released by PLoad.
    return renderer.ReadHeader(target, scale, rotate) && renderer.Render();
}

// The collection held in memory: the first size bytes of source, or source inflated.
bool CopyCollection(BinMem& source, uint32 size, BinMem& out)
{
    // The comma expression runs the memcpy once out is known to hold size bytes, and takes its
    // result from SeekStart.
    return size <= static_cast<unsigned long>(source.GetSize()) && size > 0 && out.Open(size, false) &&
           static_cast<unsigned long>(out.GetSize()) == size &&
           (std::memcpy(out.GetBuffer(), source.GetBuffer(), size), out.SeekStart());
}

bool InflateCollection(BinMem& source, uint32 inflatedSize, BinMem& out)
{
    if (inflatedSize == 0 || inflatedSize > CZlibCompressedCVGImageStream::kMaxInflatedSize || !source.GetBuffer() ||
        !out.Open(inflatedSize, false))
        return false;
    // Capacity on the way in, bytes written on the way out: inflatedSize may be larger than the
    // data, and the stream is cut to what was produced.
    uint32 produced = inflatedSize;
    return Zip::Uncompress(source.GetBuffer(), static_cast<uint32>(source.GetSize()), out.GetBuffer(), produced,
                           false) &&
           out.SetSize(produced) && out.SeekStart();
}

} // namespace cvgmgr_detail

using cvgmgr_detail::PLoad;
using cvgmgr_detail::Renderer;

CCVGMgr::CCVGMgr() : m_pCollection(nullptr) {}

CCVGMgr::~CCVGMgr() { delete m_pCollection; }

bool CCVGMgr::LoadImage2Memory(Stream& source, uint32 offset, uint32 size, std::int8_t kind)
{
    CCVGRenderer* renderer = Renderer();
    if (!renderer)
        return false;
    // The LoadCVG calls already hold this lock through PLoad and take it again here on the same
    // thread, so it has to be re-entrant.
    ThreadSyncLock lock(renderer->GetLoadLock());
    renderer->SetImgStream(kind);
    ICVGImageStream* image = renderer->GetImgStream();
    if (!image)
        return false;
    // A stream cannot be copied onto itself: the SetSize below would change the source before it
    // is read.
    if (static_cast<Stream*>(image) == &source) {
        System::Assert(false, "static_cast<Stream*>( &rImgStream ) != &rStream",
                       ConvertFuncName(__PRETTY_FUNCTION__, __FUNCTION__), __FILE__, __LINE__);
        return false;
    }
    // The image must lie within its source: a copy beyond it would grow a memory source.
    const long sourceSize = source.GetSize();
    // The sum is formed in 64 bits: offset 0xFFFFFFFF with size 2 would wrap to 1 in 32 bits and
    // pass.
    if (size == 0 || sourceSize < 0 || uint64(offset) + size > static_cast<uint64>(sourceSize))
        return false;
    // Kind 2 starts empty because its CopyFrom sets the size from the inflated length; the other
    // kinds are held just as they are stored.
    if (!image->SetSize(kind == 2 ? 0 : static_cast<long>(size)))
        return false;
    image->SetBaseOffset(0);
    if (!image->CopyFrom(source, offset, 0, size))
        return false;
    // Back to the signature, which the renderer's ReadHeader parses again.
    return image->SeekStart();
}

bool CCVGMgr::ReadCVGSize(BinMem& source, float& width, float& height)
{
    CCVGRenderer* renderer = Renderer();
    return renderer && renderer->ReadSize(source, width, height);
}

// Turns the four corners about the box's centre and takes the envelope of the results. A 4 by 2
// box with a corner at the origin, turned a quarter, becomes 2 wide and 4 high around the same
// centre (2, 1).
void CCVGMgr::ComputeRotatedEnvelope(Envelope<float>& rect, double angle)
{
    const Vec2<float> centre((rect.left + rect.right) / 2, (rect.top + rect.bottom) / 2);
    Vec2<float> corners[4] = {Vec2<float>(rect.left, rect.top), Vec2<float>(rect.right, rect.top),
                              Vec2<float>(rect.left, rect.bottom), Vec2<float>(rect.right, rect.bottom)};
    for (Vec2<float>& c : corners)
        Geometry2D<float>::Rotate(c, angle, centre);
    rect = Envelope<float>(corners, 4);
}

// ---- Collections ----

bool CCVGMgr::Open(const StringW& path)
{
    // The file object is made at the first Open, reused for later ones and deleted by the
    // destructor. After a failed Open it still exists, which is why GetCVGCount also asks IsOpen.
    if (!m_pCollection)
        m_pCollection = new BinFile;
    return m_pCollection && m_pCollection->Open(path.GetPtr(), BinFile::eRead);
}

bool CCVGMgr::GetCVGCount(uint16& count)
{
    return m_pCollection && m_pCollection->IsOpen() && m_pCollection->SeekStart() && ReadMvgVersion(*m_pCollection) &&
           m_pCollection->Read(count);
}

// A collection is its signature, a 16-bit count and one 8-byte entry per image, offset then size,
// with offsets counted from the start of the stream. On success the stream stands behind the
// image's own header, so callers go by offset rather than by position.
bool CCVGMgr::ReadMvgHeader(Stream& stream, uint16 index, uint32& offset, uint32& size, std::int8_t& kind) const
{
    uint16 count = 0;
    if (!stream.IsOpen() || !stream.SeekStart() || !ReadMvgVersion(stream) || !stream.Read(count) || index >= count)
        return false;
    const long total = stream.GetSize();
    // The position after the count is the table's start: the entry for index 3 lies 24 bytes
    // further on.
    const long entry = stream.Tell() + long(index) * 8;
    if (entry + 8 > total || !stream.Seek(entry, Stream::eSeekStart) || !stream.Read(offset) || !stream.Read(size))
        return false;
    // Entries come from outside: the image must lie within the collection.
    if (uint64(offset) + size > static_cast<uint64>(total))
        return false;
    return stream.Seek(static_cast<long>(offset), Stream::eSeekStart) && ReadCVGHeader(stream, kind);
}

bool CCVGMgr::ExtractCVG(uint16 index, const StringW& path)
{
    uint32 offset, size;
    std::int8_t kind;
    if (!m_pCollection || !ReadMvgHeader(*m_pCollection, index, offset, size, kind))
        return false;
    // The image as stored (a kind-2 image keeps its size field and deflated body), so that
    // it reads back as it was.
    BinFile out;
    return out.Open(path.GetPtr(), BinFile::eWrite) && out.CopyFrom(*m_pCollection, offset, 0, size);
}

// ---- Preparation ----

bool CCVGMgr::PrepareForRendering(const Stream&, Stream& stream)
{
    // The whole stream is one image. Its header is read here to learn the kind, then the copy
    // starts again at 0 so that the renderer gets the header too. The first parameter is unused.
    std::int8_t kind;
    return stream.IsOpen() && stream.SeekStart() && ReadCVGHeader(stream, kind) &&
           LoadImage2Memory(stream, 0, static_cast<uint32>(stream.GetSize()), kind);
}

bool CCVGMgr::PrepareForRendering(uint16 index, Stream& stream)
{
    uint32 offset, size;
    std::int8_t kind;
    return ReadMvgHeader(stream, index, offset, size, kind) && LoadImage2Memory(stream, offset, size, kind);
}

bool CCVGMgr::PrepareForRendering(const StringW& path, Stream&)
{
    // The file can go at the end of this call because the renderer works on its own copy in
    // memory. The Stream parameter is unused.
    BinFile file;
    return file.Open(path.GetPtr(), BinFile::eRead) && PrepareForRendering(file, file);
}

// ---- Rendering ----

bool CCVGMgr::LoadCVG(Offscreen& target, Stream& stream, const TSize& size, bool sysImage)
{
    // PLoad comes before the preparation, so that one hold of the lock covers copying and
    // rendering; otherwise another thread could replace the image in between. The && chain keeps
    // Renderer() from being dereferenced when it is null.
    PLoad load(Renderer(), sysImage);
    return load && PrepareForRendering(stream, stream) && cvgmgr_detail::RenderSized(*Renderer(), target, size);
}

bool CCVGMgr::LoadCVG(Offscreen& target, Stream& stream, const TScale& scale, const TRotate& rotate, bool sysImage)
{
    PLoad load(Renderer(), sysImage);
    return load && PrepareForRendering(stream, stream) &&
           cvgmgr_detail::RenderScaled(*Renderer(), target, scale, rotate);
}

bool CCVGMgr::LoadCVG(Offscreen& target, uint16 index, const TSize& size, bool sysImage)
{
    PLoad load(Renderer(), sysImage);
    return load && m_pCollection && PrepareForRendering(index, *m_pCollection) &&
           cvgmgr_detail::RenderSized(*Renderer(), target, size);
}

bool CCVGMgr::LoadCVG(Offscreen& target, uint16 index, const TScale& scale, bool sysImage)
{
    PLoad load(Renderer(), sysImage);
    return load && m_pCollection && PrepareForRendering(index, *m_pCollection) &&
           cvgmgr_detail::RenderScaled(*Renderer(), target, scale, TRotate());
}

bool CCVGMgr::LoadCVG(Offscreen& target, uint16 index, uint32 fromColour, uint32 toColour, const TSize& size,
                      bool sysImage)
{
    // The replacing manager and its two colours stay in force for this load; the next PLoad
    // chooses again.
    PLoad load(Renderer(), sysImage, CCVGRenderer::cmReplacing, fromColour, toColour);
    return load && m_pCollection && PrepareForRendering(index, *m_pCollection) &&
           cvgmgr_detail::RenderSized(*Renderer(), target, size);
}

bool CCVGMgr::LoadCVG(Offscreen& target, uint16 index, uint32 fromColour, uint32 toColour, const TScale& scale,
                      bool sysImage)
{
    PLoad load(Renderer(), sysImage, CCVGRenderer::cmReplacing, fromColour, toColour);
    return load && m_pCollection && PrepareForRendering(index, *m_pCollection) &&
           cvgmgr_detail::RenderScaled(*Renderer(), target, scale, TRotate());
}

bool CCVGMgr::LoadCVG(Offscreen& target, BinMem& source, uint32 size, uint16 index, const TSize& targetSize,
                      bool sysImage)
{
    // Here size counts the bytes of the collection at the start of source, while targetSize is the
    // extent of the rendering.
    PLoad load(Renderer(), sysImage);
    BinMem collection;
    return load && cvgmgr_detail::CopyCollection(source, size, collection) &&
           PrepareForRendering(index, collection) && cvgmgr_detail::RenderSized(*Renderer(), target, targetSize);
}

bool CCVGMgr::LoadCVG(Offscreen& target, BinMem& source, uint32 size, uint16 index, const TScale& scale,
                      bool sysImage)
{
    PLoad load(Renderer(), sysImage);
    BinMem collection;
    return load && cvgmgr_detail::CopyCollection(source, size, collection) &&
           PrepareForRendering(index, collection) && cvgmgr_detail::RenderScaled(*Renderer(), target, scale, TRotate());
}

bool CCVGMgr::LoadCompressedCVG(Offscreen& target, BinMem& source, uint32 inflatedSize, uint16 index,
                                const TSize& size, bool sysImage)
{
    // The collection is inflated as a whole on each call, whichever index is wanted; inflatedSize
    // is the limit on its length.
    PLoad load(Renderer(), sysImage);
    BinMem collection;
    return load && cvgmgr_detail::InflateCollection(source, inflatedSize, collection) &&
           PrepareForRendering(index, collection) && cvgmgr_detail::RenderSized(*Renderer(), target, size);
}

bool CCVGMgr::LoadCompressedCVG(Offscreen& target, BinMem& source, uint32 inflatedSize, uint16 index,
                                const TScale& scale, bool sysImage)
{
    PLoad load(Renderer(), sysImage);
    BinMem collection;
    return load && cvgmgr_detail::InflateCollection(source, inflatedSize, collection) &&
           PrepareForRendering(index, collection) && cvgmgr_detail::RenderScaled(*Renderer(), target, scale, TRotate());
}

bool CCVGMgr::LoadCVG(Offscreen& target, const StringW& path, const TSize& size, bool sysImage)
{
    PLoad load(Renderer(), sysImage);
    // Fills the Stream parameter, which the path overload does not read.
    BinMem unused;
    return load && PrepareForRendering(path, unused) && cvgmgr_detail::RenderSized(*Renderer(), target, size);
}

bool CCVGMgr::LoadCVG(Offscreen& target, const StringW& path, const TScale& scale, bool sysImage)
{
    PLoad load(Renderer(), sysImage);
    BinMem unused;
    return load && PrepareForRendering(path, unused) &&
           cvgmgr_detail::RenderScaled(*Renderer(), target, scale, TRotate());
}

} // namespace pz
