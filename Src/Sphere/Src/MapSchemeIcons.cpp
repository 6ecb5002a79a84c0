// Icons and texture images of the map scheme resource, read from the blob section of the open
// file when they are asked for: nothing is decoded at load time or kept.
//
//   blob at its reference:  length (varint, at most 5 bytes) | length bytes
//
// Render, worker and API threads read through the one shared file at once: every read is
// positional, so none moves the position another relies on. The file may come from the resource
// updater, so a length is believed only when its bytes are in the file.
#include <Platform/Graphics/CVGMgr.h>
#include <Platform/Graphics/Offscreen.h>
#include <Platform/IO/Log.h>
#include <Platform/IO/MemStream.h>
#include <Platform/Utils/Platform.h>
#include <Platform/Utils/System.h>
#include <Sphere/MapSchemeData.h>

#include <cmath>

namespace mapcustomization {

namespace {

using TData = CMapSchemeResource::TData;

// A texture's vector image fits a square of this many pixels when no size is asked.
constexpr unsigned kDefaultTextureSize = 64;
constexpr unsigned kMaxLengthBytes = 5;

// Where the blob at reference starts and how many bytes it has; false when the reference, the
// length or the bytes it announces are not in the file, and for a blob of no bytes, which is no
// image. Positional reads: they move no shared position, so threads reading at once cannot mix.
bool FindBlob(pz::BinFile& file, uint32 reference, uint64& start, uint32& length)
{
    if (reference == TData::kNoReference)
        return false;
    unsigned char head[kMaxLengthBytes];
    const unsigned long got = file.ReadAt(reference, head, kMaxLengthBytes);
    uint64 value = 0;
    unsigned k = 0;
    for (;; ++k) {
        // Cut by the end of the file, or longer than five bytes.
        if (k == got)
            return false;
        value |= uint64(head[k] & 0x7F) << (7 * k);
        if (!(head[k] & 0x80))
            break;
    }
    const long size = file.GetSize();
    start = uint64(reference) + k + 1;
    if (value == 0 || value > 0xFFFFFFFFu || size < 0 || start > uint64(size) || value > uint64(size) - start)
        return false;
    length = uint32(value);
    return true;
}

// The open file of the process-wide instance; records carry no link to their own object, and
// clones share the instance's file.
pz::shared_ptr<pz::BinFile> InstanceFile()
{
    const pz::shared_ptr<CMapSchemeResource> instance = CMapSchemeResource::Instance(nullptr);
    const TData* data = instance ? instance->GetData() : nullptr;
    return data ? data->m_file : pz::shared_ptr<pz::BinFile>();
}

pz::Icon IconOf(uint32 reference)
{
    return pz::Icon(pz::shared_ptr<pz::IconBlobDataSource>(
        pz::make_shared<TData::TIconBlobDataSource>(reference, InstanceFile())));
}

// Rounded half away from zero.
int32 Pixels(double value) { return int32(std::lround(value)); }

} // namespace

TData::TIconBlobDataSource::TIconBlobDataSource(uint32 uid, const pz::shared_ptr<pz::BinFile>& file)
    : m_Uid(uid), m_file(file)
{
    if (!m_file)
        pz::System::Assert(false, "m_file", PZ_FUNC_NAME, __FILE__, __LINE__);
}

pz::shared_ptr<pz::BlobData> TData::TIconBlobDataSource::DoIconGetBlobData() const
{
    if (m_Uid == kNoReference || !m_file)
        return pz::shared_ptr<pz::BlobData>();
    pz::shared_ptr<pz::BlobData> blob = pz::make_shared<pz::BlobData>();
    if (!blob)
        return blob;
    uint64 start = 0;
    uint32 length = 0;
    if (!FindBlob(*m_file, m_Uid, start, length))
        return pz::shared_ptr<pz::BlobData>();
    pz::Platform::PPlatformData* platform = pz::Platform::GetPlatformDataPtr();
    void* bytes = platform ? platform->m_pMemMgr->Malloc(length) : nullptr;
    if (!bytes)
        return pz::shared_ptr<pz::BlobData>();
    // The blob owns the bytes from here on, also when the read comes up short.
    blob->Attach(bytes, length);
    if (m_file->ReadAt(start, bytes, length) != length)
        return pz::shared_ptr<pz::BlobData>();
    blob->SetType(pz::BlobData::eBlobCVG);
    return blob;
}

pz::Icon TData::TLabelInfo::GetIcon() const { return IconOf(m_IconRef); }

pz::Icon TData::TChainInfo::GetIcon() const { return IconOf(m_IconRef); }

pz::Icon TData::TGenericCategory::GetIcon() const { return IconOf(m_IconRef); }

bool TData::TTextureInfo::GetImage(pz::Offscreen& image, unsigned size) const
{
    const pz::shared_ptr<pz::BinFile> file = InstanceFile();
    if (!file)
        return false;
    pz::BinMem bytes;
    uint64 start = 0;
    uint32 length = 0;
    if (!FindBlob(*file, m_ImageRef, start, length) || !bytes.SetSize(long(length)) ||
        file->ReadAt(start, bytes.GetBuffer(), length) != length)
        return false;
    if (image.LoadPNG(bytes.GetBuffer(), length, pz::Offscreen::otMemory, pz::Offscreen::PColorDepth(0),
                      pz::Offscreen::ctBGR, 1))
        return true;
    float w = 0.0f, h = 0.0f;
    bytes.SeekStart();
    // 0 x 0 would divide by zero, and a size from outside bytes may be anything.
    if (!pz::CCVGMgr::ReadCVGSize(bytes, w, h) || !std::isfinite(w) || !std::isfinite(h) || !(w > 0.0f) ||
        !(h > 0.0f))
        return false;
    // In double: finite float sizes near the float limit overflow h * s in float.
    const double s = size != 0 ? size : kDefaultTextureSize;
    double width = s, height = s;
    if (w >= h)
        height = double(h) * s / w;
    else
        width = double(w) * s / h;
    const int32 columns = Pixels(width), rows = Pixels(height);
    // A sliver that rounds to no pixel has no image.
    if (columns < 1 || rows < 1)
        return false;
    pz::CCVGMgr::TSize target;
    target.m_fXSize = float(width);
    target.m_fYSize = float(height);
    if (!image.Create(columns, rows, pz::Offscreen::clrDepthRGBA, pz::Offscreen::ctBGR, 1))
        return false;
    bytes.SeekStart();
    pz::CCVGMgr renderer;
    return renderer.LoadCVG(image, bytes, target, image.IsSysOffscreen());
}

} // namespace mapcustomization
