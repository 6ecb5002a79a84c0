/*
 * Makes icons from encoded bytes, image files, finished pictures or a loader, and draws them into
 * bitmaps. Both Produce functions choose a decoder and an image type, copy the input into m_pBytes
 * and pass the icon to Finish, which decodes it and derives the uid from the bytes. CVG bytes stay
 * undecoded and are drawn afresh at the size of each target. A loader icon holds only its
 * arguments, and each Render fetches the bytes into a temporary icon that does the drawing.
 */
#include <Icon/StreamIconImpl.h>

#include <Icon/BitmapImpl.h>
#include <Icon/IconService.h>
#include <Platform/Graphics/CVGMgr.h>
#include <Platform/IO/BinFile.h>
#include <Platform/IO/FileUtils.h>
#include <Platform/IO/Log.h>
#include <Platform/Strings/Crc.h>
#include <Platform/Strings/DString.h>

#include <cstring>

namespace icon {

namespace {
// Every decode asks for the format drawing works in: 32-bit BGRA rows aligned to 1.
const pz::Offscreen::PTypes kKind = pz::Offscreen::otMemory;
const pz::Offscreen::PColorDepth kDepth = pz::Offscreen::clrDepthRGBA;
const pz::Offscreen::PColorTypes kColour = pz::Offscreen::ctBGR;

// Type 9 in the top five bits (9 << 27 is 0x48000000) over the low 27 bits of the CRC: a CRC of
// 0xFFFFFFFF gives 0x4FFFFFFF. Type 9 is not a database type, so Service::Render refuses such a
// uid with -4.
unsigned int ContentUid(const unsigned char* data, unsigned long size)
{
    return 0x48000000u | (pz::crc::CRC32(data, size, 0) & 0x7FFFFFFu);
}

// The extension codes of the image files: the mixed letters of "bmp", "png", "jpg", "jpeg", "cvg".
enum : unsigned int { kCodeBMP = 506, kCodePNG = 508, kCodeJPG = 510, kCodeJPEG = 1022, kCodeCVG = 511 };

// Each letter is shifted by its position and ORed in: for "bmp", 98 | 218 | 448 = 506. Fewer than
// three letters give 0, which matches no code and ends as -4 in Produce.
unsigned int ExtensionCode(const char16_t* path)
{
    const pz::StringW ext = pz::Files::ExtractFileType(path);
    const unsigned int n = ext.GetLength();
    if (n < 3)
        return 0;
    unsigned int code = 0;
    for (unsigned int i = 0; i < (n == 4 ? 4u : 3u); ++i) {
        unsigned int c = ext.GetString()[i];
        if (c >= 'A' && c <= 'Z')
            c += 'a' - 'A';
        code |= c << i;
    }
    return code;
}
} // namespace

// An icon made this way has no encoded bytes, so GetStream answers null. An empty picture leaves
// it without an image.
StreamIconImpl::StreamIconImpl(const pz::Offscreen& image)
{
    const byte* pixels = image.GetImage();
    if (!pixels || image.GetWidth() <= 0 || image.GetHeight() <= 0)
        return;
    pz::shared_ptr<pz::Offscreen> copy = pz::make_shared<pz::Offscreen>(image);
    if (!copy || !copy->GetImage())
        return;
    m_pImage = copy;
    // Bits rounded up to whole bytes: 5 pixels at 24 bits take (120 + 7) / 8 = 15.
    const unsigned long rowBytes = (static_cast<unsigned long>(copy->GetWidth()) * copy->GetColorDepth() + 7) / 8;
    const unsigned long padding = static_cast<unsigned long>(copy->GetPaddingBytes());
    // The padding is counted but holds whatever the memory held: cleared, so that the same
    // picture always gives the same uid.
    if (padding > 0)
        for (int y = 0; y < copy->GetHeight(); ++y)
            std::memset(copy->GetImage() + static_cast<unsigned long>(y) * (rowBytes + padding) + rowBytes, 0, padding);
    // Padding counts towards the uid, so the same pixels with another row alignment get another
    // uid.
    const unsigned long bytes = static_cast<unsigned long>(copy->GetHeight()) * (rowBytes + padding);
    m_nUid = ContentUid(copy->GetImage(), bytes);
}

StreamIconImpl::StreamIconImpl(ImageType type, pz::shared_ptr<pz::BinMem> bytes) : m_pBytes(std::move(bytes))
{
    if (!m_pBytes)
        return;
    m_pBytes->SeekStart();
    // 0 means nothing to decode ahead. CVG keeps it, because RenderImage draws its bytes directly.
    int source = 0;
    switch (type) {
    case eImageBMP:
        source = pz::Offscreen::stBMP;
        break;
    case eImageJPEG:
        source = pz::Offscreen::stJPEG;
        break;
    case eImagePNG:
        source = pz::Offscreen::stPNG;
        break;
    case eImageCVG:
        break;
    default:
        return;
    }
    if (source != 0 && !Decode(source, false)) {
        m_pBytes.reset();
        return;
    }
    m_nType = type;
    SetUidOfBytes();
}

// The uid is the first argument cut to 32 bits, not a CRC, since no bytes are known yet. Width and
// height are taken as given, so GetSize can answer without calling the loader.
StreamIconImpl::StreamIconImpl(ImageType type, unsigned long a, unsigned int b, unsigned long c, unsigned int d,
                               unsigned int width, unsigned int height, TLoader loader)
    : m_nType(type), m_nUid(static_cast<unsigned int>(a))
{
    m_pStreamInfo = pz::make_shared<TStreamInfo>();
    if (!m_pStreamInfo)
        return;
    m_pStreamInfo->m_nArg1 = a;
    m_pStreamInfo->m_nArg2 = b;
    m_pStreamInfo->m_nArg3 = c;
    m_pStreamInfo->m_nArg4 = d;
    m_pStreamInfo->m_nWidth = width;
    m_pStreamInfo->m_nHeight = height;
    m_pStreamInfo->m_Loader = std::move(loader);
}

bool StreamIconImpl::Decode(int sourceType, bool detected)
{
    m_pImage = pz::make_shared<pz::Offscreen>();
    if (!m_pImage)
        return false;
    pz::BinMem& bytes = *m_pBytes;
    bytes.SeekStart();
    const uint32 size = static_cast<uint32>(bytes.GetSize());
    bool ok = false;
    // A detected kind is sent to the general Load whatever it is. The dedicated loaders serve only
    // kinds named by the caller or by the file extension.
    switch (detected ? 0 : sourceType) {
    case pz::Offscreen::stBMP:
        ok = m_pImage->LoadBMP(bytes, kKind, kDepth, kColour, 1);
        break;
    case pz::Offscreen::stJPEG:
        ok = m_pImage->LoadJPG(bytes, kKind, kDepth, kColour, 1);
        break;
    case pz::Offscreen::stPNG:
        ok = m_pImage->LoadPNG(bytes.GetBuffer(), size, kKind, kDepth, kColour, 1);
        break;
    default:
        ok = m_pImage->Load(bytes, pz::Offscreen::PSourceType(sourceType), kKind, kDepth, kColour, 1);
        break;
    }
    bytes.SeekStart();
    return ok;
}

// Needs m_pBytes. The CRC runs over the encoded bytes, not the pixels, so one picture saved as BMP
// and as PNG has two uids.
void StreamIconImpl::SetUidOfBytes()
{
    m_pBytes->SeekStart();
    m_nUid = ContentUid(m_pBytes->GetBuffer(), static_cast<unsigned long>(m_pBytes->GetSize()));
}

// Takes over the icon: it is deleted when decoding fails, and out then keeps the null its callers
// have set. m_pBytes must be filled beforehand.
int StreamIconImpl::Finish(StreamIconImpl* icon, int source, bool detected, ImageType type, qor::IIcon*& out)
{
    if (source != 0 && !icon->Decode(source, detected)) {
        delete icon;
        return -15;
    }
    icon->m_nType = type;
    icon->SetUidOfBytes();
    out = icon;
    return 0;
}

int StreamIconImpl::Produce(qor::IIcon*& out, qor::EImageFileFormat format, const unsigned char* bytes, unsigned size)
{
    out = nullptr;
    // An installed maker does the whole job; none of the checks below run.
    if (TBytesSeam::GetMaker())
        return TBytesSeam::Produce(out, format, bytes, size);
    const int f = static_cast<int>(format);
    // GIF named outright (2) is refused here, while format 6 accepts it when the bytes show it.
    if (f != 0 && f != 1 && f != 3 && f != 6)
        return -4;
    // Deleted, not released, on failure: nobody else holds it, and releasing is the engine's.
    StreamIconImpl* icon = new StreamIconImpl();
    if (!icon)
        return -14;
    icon->m_pBytes = pz::make_shared<pz::BinMem>();
    // Size 0 is let through with an empty buffer, left to the decoder or the detection to judge. A
    // null pointer with a size above 0 gives -14.
    if (!icon->m_pBytes || (size > 0 && (!icon->m_pBytes->SetSize(long(size)) || !bytes))) {
        delete icon;
        return -14;
    }
    if (size > 0)
        std::memcpy(icon->m_pBytes->GetBuffer(), bytes, size);
    int source = 0;
    ImageType type = eImageUnknown;
    switch (f) {
    case 0:
        source = pz::Offscreen::stBMP, type = eImageBMP;
        break;
    case 1:
        source = pz::Offscreen::stJPEG, type = eImageJPEG;
        break;
    case 3:
        source = pz::Offscreen::stPNG, type = eImagePNG;
        break;
    default: {
        // Detection: the image layer's kinds in the image types' order (WebP among none).
        static const ImageType kByDataType[] = {eImageUnknown, eImageBMP, eImageJPEG, eImagePNG, eImageGIF,
                                                eImagePassThrough};
        source = pz::Offscreen::GetDataType(*icon->m_pBytes);
        icon->m_pBytes->SeekStart();
        // The range check guards the table index: kind 3 gives eImagePNG, while 0 or 6 gives
        // eImageUnknown and ends with -15.
        type = source >= 1 && source <= 5 ? kByDataType[source] : eImageUnknown;
        if (type == eImageUnknown) {
            delete icon;
            return -15;
        }
        break;
    }
    }
    return Finish(icon, source, f == 6, type, out);
}

int StreamIconImpl::Produce(qor::IIcon*& out, const char16_t* path)
{
    out = nullptr;
    if (TFileSeam::GetMaker())
        return TFileSeam::Produce(out, path);
    pz::BinFile file;
    // Opening comes before the extension test, so a missing file answers -11 even when its
    // extension is unsupported.
    if (!path || !file.Open(path, pz::BinFile::eRead))
        return -11;
    int source = 0;
    ImageType type = eImageUnknown;
    switch (ExtensionCode(path)) {
    case kCodeBMP:
        source = pz::Offscreen::stBMP, type = eImageBMP;
        break;
    case kCodePNG:
        source = pz::Offscreen::stPNG, type = eImagePNG;
        break;
    case kCodeJPG:
    case kCodeJPEG:
        source = pz::Offscreen::stJPEG, type = eImageJPEG;
        break;
    case kCodeCVG:
        type = eImageCVG;
        break;
    default:
        return -4;
    }
    StreamIconImpl* icon = new StreamIconImpl();
    if (!icon)
        return -14;
    icon->m_pBytes = pz::make_shared<pz::BinMem>();
    const long length = file.GetSize();
    // A negative length must be caught before SetSize and the cast to unsigned. A short read fails
    // with -14, just as a failed allocation does.
    if (!icon->m_pBytes || length < 0 || !icon->m_pBytes->SetSize(length) ||
        (length > 0 && file.Read(icon->m_pBytes->GetBuffer(), static_cast<unsigned long>(length)) !=
                           static_cast<unsigned long>(length))) {
        delete icon;
        return -14;
    }
    return Finish(icon, source, false, type, out);
}

// A CVG icon has neither stream info nor a decoded image, so it answers 0 by 0.
qor::SizeType<int> StreamIconImpl::GetSize() const
{
    if (m_pStreamInfo)
        return {static_cast<int>(m_pStreamInfo->m_nWidth), static_cast<int>(m_pStreamInfo->m_nHeight)};
    if (m_pImage)
        return {m_pImage->GetWidth(), m_pImage->GetHeight()};
    return {0, 0};
}

// The icon keeps ownership of the stream, and each call rewinds it, which also moves the position
// for anyone still reading it.
pz::BinMem* StreamIconImpl::GetStream() const
{
    if (!m_pBytes)
        return nullptr;
    m_pBytes->SeekStart();
    return m_pBytes.get();
}

qor::IIcon* StreamIconImpl::Clone() const { return new StreamIconImpl(*this); }

int StreamIconImpl::Render(qor::IBitmap& bitmap) const
{
    if (!m_pBytes && !m_pImage && !m_pStreamInfo)
        return -15;
    // Checked before the loader runs, so a refused bitmap costs no fetch.
    if (const int refused = CheckRenderBitmap(bitmap, PZ_FUNC_NAME))
        return refused;
    if (m_pStreamInfo) {
        // Fetched and decoded at every draw; nothing is kept.
        pz::shared_ptr<pz::BinMem> fetched = pz::make_shared<pz::BinMem>();
        const TStreamInfo& s = *m_pStreamInfo;
        if (!fetched || !s.m_Loader || !s.m_Loader(s.m_nArg1, s.m_nArg2, s.m_nArg3, s.m_nArg4, *fetched))
            return -21;
        // The temporary has no stream info, so its Render goes on to RenderImage instead of
        // fetching again.
        const StreamIconImpl once(m_nType, fetched);
        return once.Render(bitmap);
    }
    return RenderImage(bitmap);
}

int StreamIconImpl::RenderImage(qor::IBitmap& bitmap) const
{
    const pz::Offscreen::PColorDepth depth = Service::getColorDepth(bitmap);
    // Refused before begin(), so no end() is owed.
    if (depth == 0)
        return -15;
    const pz::Offscreen::PColorTypes colour = Service::getColorType(bitmap);
    const qor::SizeType<int> size = bitmap.size();
    const int alignment = bitmap.alignment();
    const pz::Offscreen::POffscreenInfo info(size.width, size.height, depth, colour, alignment,
                                             pz::Offscreen::POffscreenInfo::TableSizeOf(depth) > 0);
    void* pixels = bitmap.begin();
    pz::Offscreen target;
    bool drawn = pixels && target.Attach(static_cast<const byte*>(pixels), info);
    if (drawn && m_pImage) {
        // Decoded images are BGR: a bitmap of format 6 needs no conversion, one of format 3 does.
        // After that the icon holds RGB, and the next BGR bitmap converts it back.
        if (m_pImage->GetColorType() != colour) {
            // Converted once; later draws reuse the converted image (clones keep theirs).
            pz::shared_ptr<pz::Offscreen> converted = pz::make_shared<pz::Offscreen>();
            drawn = converted && converted->Convert(*m_pImage, kKind, depth, false, nullptr, colour, 1);
            if (drawn)
                m_pImage = converted;
        }
        // The whole image fills the whole bitmap and proportions are not kept: 32 by 32 drawn into
        // 64 by 16 comes out twice as wide and half as high.
        drawn = drawn && target.StretchBlt(0, 0, size.width, size.height, *m_pImage, 0, 0, m_pImage->GetWidth(),
                                           m_pImage->GetHeight(), pz::Offscreen::interpBell);
    } else if (drawn) {
        pz::Offscreen scratch;
        pz::CCVGMgr cvg;
        pz::CCVGMgr::TSize at;
        at.m_fXSize = static_cast<float>(size.width);
        at.m_fYSize = static_cast<float>(size.height);
        m_pBytes->SeekStart();
        // The CVG is drawn into scratch first, so the bitmap's pixels stay untouched if loading it
        // fails.
        drawn = scratch.Create(size.width, size.height, depth, colour, alignment) &&
                cvg.LoadCVG(scratch, *m_pBytes, at, false) &&
                target.BitBlt(0, 0, size.width, size.height, scratch, 0, 0, pz::Offscreen::ropCopy);
        m_pBytes->SeekStart();
    }
    // Reached on failure too, so begin() is matched by end(). The target lets go of the bitmap's
    // memory before end() is called.
    target.Detach(false);
    bitmap.end();
    return drawn ? 0 : -21;
}

} // namespace icon
