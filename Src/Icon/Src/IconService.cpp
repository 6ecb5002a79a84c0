#include <Icon/IconService.h>

#include <Platform/IO/MemStream.h>

#include <cstring>
#include <new>

namespace icon {

Service* Service::m_Self = nullptr;

namespace {
const unsigned int kNoUid = 0xFFFFFFFFu;
// The icon of its own, handed out without asking the databases.
const unsigned int kOwnIcon = 0x7FFFFFFFu;
// Bitmaps up to this many pixels are drawn through the cache; larger ones would crowd it.
const unsigned int kMaxCachedBitmapPixels = 4095;
const unsigned int kMaxKeySide = 0x7FFF;

unsigned int UidType(unsigned int uid) { return uid >> 27; }
bool IsDatabaseUid(unsigned int uid) { return UidType(uid) == 0 || UidType(uid) == 5; }

// The image type of an API image file format; 6 asks the bytes. -1 for none.
int ImageTypeOf(int format, pz::Stream& bytes)
{
    switch (format) {
    case 0: return eImageBMP;
    case 1: return eImageJPEG;
    case 2: return eImageGIF;
    case 3: return eImagePNG;
    case 4: return eImagePassThrough;
    case 6: {
        const int kind = pz::Offscreen::GetDataType(bytes);
        bytes.SeekStart();
        return kind >= 1 && kind <= 5 ? kind - 1 : -1;
    }
    default: return -1;
    }
}

unsigned int UidOf(unsigned long long imported) { return static_cast<unsigned int>(imported); }
int ResultOf(unsigned long long imported) { return static_cast<int>(imported >> 32); }
} // namespace

// The render cache holds 32 images: 41 slots (the prime after 32 / 0.8) at a load of 0.8.
Service::Service(TFactory factory) : m_RenderCache(32, true, 0.8f), m_Factory(std::move(factory)) { m_Self = this; }

Service::~Service()
{
    if (m_Self == this)
        m_Self = nullptr;
    m_Factory = TFactory();
}

int Service::Open(const char16_t* path, bool create, bool readOnlySlot)
{
    return m_Database.Open(path, create, readOnlySlot);
}

int Service::HasIcon(int uid) const { return m_Database.HasIcon(uid); }

// ---- Lookups ----

int Service::GetIconById(qor::IIcon*& out, unsigned id) const
{
    out = nullptr;
    if (id != kOwnIcon) {
        if (m_Factory) {
            out = m_Factory(id, false);
            return out ? 0 : -11;
        }
        if (id == kNoUid)
            return -11;
        if (const int has = HasIcon(static_cast<int>(id)))
            return has;
    }
    out = new IconImpl(id);
    return out ? 0 : -14;
}

int Service::GetIconByIndex(qor::IIcon*& out, int index) const
{
    out = nullptr;
    if (index >= GetIconCount())
        return -12;
    const int uid = m_Database.GetKeyByIndex(index);
    if (uid == -1)
        return -12;
    out = new IconImpl(static_cast<unsigned int>(uid));
    return out ? 0 : -14;
}

int Service::GetIconCount() const { return m_Database.GetIconCount(); }

// ---- Imports and removal ----

int Service::Import(qor::IIcon*& icon, const qor::IDataBuffer& data, int format)
{
    icon = nullptr;
    if (!data.GetBytes() || data.GetSize() <= 0)
        return -15;
    // Over the caller's bytes: nothing is copied before the database stores them.
    pz::BinMem bytes(const_cast<void*>(data.GetBytes()), static_cast<unsigned long>(data.GetSize()), false);
    const int type = ImageTypeOf(format, bytes);
    if (type == -1)
        return -15;
    const unsigned long long imported = m_Database.Import(bytes, ImageType(type));
    if (UidOf(imported) != 0) {
        icon = new IconImpl(UidOf(imported));
        if (!icon)
            return -14;
    }
    return ResultOf(imported);
}

int Service::Import(const qor::IString& path) { return ImportFile(path.GetData()); }

int Service::ImportFile(const char16_t* path)
{
    DB::Service source;
    if (const int opened = source.Open(path, false, true))
        return opened;
    int first = 0;
    DB::Service::CResource* file = source.GetResource(first);
    if (!file)
        return 0;
    // The header's record count is the file's word only: a file claiming more records than its
    // tree holds must not be asked for them one by one (each from the first key).
    const int claimed = source.GetIconCount();
    DB::ReadRecord& record = file->m_Buffer;
    int count = 0, i = 0;
    for (DB::Table::iterator it = file->m_Table.begin(); it.table && !it.ended() && i < claimed; ++it, ++i) {
        record.Clear();
        if (!it(record, nullptr) || record.m_Bytes.GetSize() == 0)
            continue;
        record.m_Bytes.SeekStart();
        // The source's keys are not kept: each icon takes the type-5 uid of its own bytes.
        const unsigned long long imported = m_Database.Import(record.m_Bytes, ImageType(record.m_nType));
        if (UidOf(imported) == 0)
            return ResultOf(imported);
        if (ResultOf(imported) == 0)
            ++count;
    }
    return count;
}

int Service::Remove(unsigned int uid)
{
    if (UidType(uid) != 5)
        return -11;
    const int removed = m_Database.RemoveIcon(static_cast<int>(uid));
    // A later import may hand the same uid to other bytes: nothing drawn or measured of the old
    // icon may answer for it.
    m_SizeCache.erase(static_cast<int>(uid));
    for (TRenderCache::_chunk_data& c : m_RenderCache.m_Chunks)
        if (c.m_Slot >= 0 && (m_RenderCache.m_Index.m_Slots[static_cast<std::size_t>(c.m_Slot)].first >> 32) == uid)
            m_RenderCache.erase(&c);
    return removed;
}

// ---- Drawing ----

//  63            32 31        17 16         2   1   0
// +----------------+------------+------------+---+---+
// |      uid       |   width    |   height   |ct1|d32|
// +----------------+------------+------------+---+---+
unsigned long long Service::RenderKey(unsigned int uid, int width, int height, pz::Offscreen::PColorDepth depth,
                                      pz::Offscreen::PColorTypes colourType)
{
    if (depth != pz::Offscreen::clrDepthRGB && depth != pz::Offscreen::clrDepthRGBA)
        return 0;
    if (colourType != pz::Offscreen::ctRGB && colourType != pz::Offscreen::ctBGR)
        return 0;
    if (static_cast<unsigned int>(width) > kMaxKeySide || static_cast<unsigned int>(height) > kMaxKeySide)
        return 0;
    return static_cast<unsigned long long>(uid) << 32 | static_cast<unsigned long long>(width) << 17 |
           static_cast<unsigned long long>(height) << 2 | (colourType == pz::Offscreen::ctBGR ? 2u : 0u) |
           (depth == pz::Offscreen::clrDepthRGBA ? 1u : 0u);
}

namespace {
// Copies height rows between two layouts of the same picture.
void CopyRows(byte* to, int toStride, const byte* from, int fromStride, int height)
{
    if (toStride == fromStride) {
        std::memcpy(to, from, static_cast<std::size_t>(height) * static_cast<std::size_t>(toStride));
        return;
    }
    const std::size_t row = static_cast<std::size_t>(toStride < fromStride ? toStride : fromStride);
    for (int y = 0; y < height; ++y)
        std::memcpy(to + static_cast<std::size_t>(y) * toStride, from + static_cast<std::size_t>(y) * fromStride, row);
}
} // namespace

int Service::Draw(const pz::Offscreen*& source, pz::Offscreen& scratch, unsigned long long key, int width, int height,
                  pz::Offscreen::PColorDepth depth, pz::Offscreen::PColorTypes colourType, int alignment,
                  const qor::IIcon& icon)
{
    source = nullptr;
    const int stride = pz::Offscreen::POffscreenInfo(width, height, depth, colourType, alignment, false).GetStride();
    // The database may hand back a picture of its own row layout; it is laid out as asked, so
    // that a cached image and its target always share one layout.
    auto load = [&](pz::Offscreen& image) -> int {
        if (!image.Create(width, height, depth, colourType, alignment))
            return -14;
        if (const int loaded = m_Database.Load(image, icon))
            return loaded;
        if (image.GetStride() == stride)
            return 0;
        pz::Offscreen laid;
        if (!laid.Create(width, height, depth, colourType, alignment))
            return -14;
        CopyRows(laid.GetImage(), stride, image.GetImage(), image.GetStride(), height);
        image.Swap(laid);
        return 0;
    };
    if (key != 0 && !m_NoCache) {
        TRenderCache::iterator it = nullptr;
        // The key leaves out the row alignment: a cached image of another row layout is drawn
        // again in the asked one rather than copied into memory laid out differently.
        if (m_RenderCache.cache(key, it, true) && it->m_Value.GetStride() == stride) {
            source = &it->m_Value;
            return 0;
        }
        if (it) {
            // Same parameters as the recycled image: Create keeps its pixel memory.
            if (const int loaded = load(it->m_Value)) {
                m_RenderCache.erase(it);
                return loaded;
            }
            source = &it->m_Value;
            return 0;
        }
    }
    if (const int loaded = load(scratch))
        return loaded;
    source = &scratch;
    return 0;
}

int Service::Render(pz::Offscreen& target, const qor::IIcon& icon)
{
    const unsigned int uid = static_cast<unsigned int>(icon.GetUid());
    if (!IsDatabaseUid(uid))
        return -4;
    byte* pixels = target.GetImage();
    if (!pixels)
        return -15;
    const int width = target.GetWidth(), height = target.GetHeight();
    const pz::Offscreen::PColorDepth depth = target.GetColorDepth();
    const pz::Offscreen::PColorTypes colourType = target.GetColorType();
    const pz::Offscreen* source = nullptr;
    pz::Offscreen scratch;
    if (const int drawn = Draw(source, scratch, RenderKey(uid, width, height, depth, colourType), width, height, depth,
                               colourType, target.GetInfo().GetPadding(), icon))
        return drawn;
    // Same size, depth, colour type and row layout as the target: one block.
    CopyRows(pixels, target.GetStride(), source->GetImage(), source->GetStride(), height);
    return 0;
}

int Service::Render(qor::IBitmap& bitmap, const qor::IIcon& icon)
{
    const unsigned int uid = static_cast<unsigned int>(icon.GetUid());
    if (!IsDatabaseUid(uid))
        return -4;
    const qor::SizeType<int> size = bitmap.size();
    const pz::Offscreen::PColorDepth depth = getColorDepth(bitmap);
    const pz::Offscreen::PColorTypes colourType = getColorType(bitmap);
    const int alignment = bitmap.alignment();
    const unsigned long long key =
        static_cast<unsigned int>(size.width) * static_cast<unsigned int>(size.height) <= kMaxCachedBitmapPixels
            ? RenderKey(uid, size.width, size.height, depth, colourType)
            : 0;
    const pz::Offscreen* source = nullptr;
    pz::Offscreen scratch;
    if (const int drawn = Draw(source, scratch, key, size.width, size.height, depth, colourType, alignment, icon))
        return drawn;
    bool blended = false;
    if (void* pixels = bitmap.begin()) {
        const pz::Offscreen::POffscreenInfo info(source->GetWidth(), source->GetHeight(), depth, colourType, alignment,
                                                 pz::Offscreen::POffscreenInfo::TableSizeOf(depth) > 0);
        pz::Offscreen over;
        if (over.Attach(static_cast<const byte*>(pixels), info))
            blended = over.AlphaBlendBlt(0, 0, source->GetWidth(), source->GetHeight(), *source, 0, 0, 1.0f);
        over.Detach(false);
    }
    bitmap.end();
    return blended ? 0 : -1;
}

int Service::ReadImage(pz::Offscreen& image, int width, int height, pz::Offscreen::PColorDepth depth,
                       pz::Offscreen::PColorTypes colourType, unsigned short alignment, const qor::IIcon& icon)
{
    if (!image.Create(width, height, depth, colourType, alignment))
        return -14;
    return m_Database.Load(image, icon);
}

// ---- Sizes ----

int Service::GetSize(qor::SizeType<int>& size, const qor::IIcon& icon)
{
    const int uid = icon.GetUid();
    const auto found = m_SizeCache.find(uid);
    if (found != m_SizeCache.end()) {
        size = found->second;
        return 0;
    }
    if (const int asked = m_Database.GetSize(size, icon))
        return asked;
    m_SizeCache[uid] = size;
    return 0;
}

// ---- Anchors ----

int Service::GetIconAlignmentX(unsigned int) { return 0; }

int Service::GetIconAlignmentY(unsigned int uid)
{
    // The built-in icons that stand on their point (pins and flags).
    static const unsigned int kStanding[] = {6008, 6034, 6035, 6036, 6073, 6074, 6075, 54003};
    for (const unsigned int standing : kStanding)
        if (uid == standing)
            return 2;
    return 0;
}

} // namespace icon
