/*
 * Gives icons their identity, size, aspect ratio and drawing. A database icon carries a uid and
 * asks the icon service for its size and pixels when they are needed, while a resource icon holds
 * its own image blob and draws it straight into the caller's bitmap. Both share a base that works
 * out the aspect ratio on first request and keeps it.
 */
#include <Icon/IconImpl.h>

#include <Icon/BitmapImpl.h>
#include <Icon/IconService.h>
#include <Platform/Graphics/Offscreen.h>
#include <Platform/IO/Log.h>
#include <Platform/Utils/System.h>

namespace icon {

// ---- Downcasts of any engine icon ----

namespace {
// Every qor::IIcon the engine hands out or takes is one of its handles.
const IIconBase* Base(const qor::IIcon* icon) { return static_cast<const IIconBase*>(icon); }
} // namespace

// The static getters here and below accept null, then ask the icon itself through a virtual call.
// A container passes the question on, so the icon it holds is found as well.
const StreamIconImpl* IIconBase::GetStreamIconImpl(const qor::IIcon* icon)
{
    return icon ? Base(icon)->GetStreamIconImpl() : nullptr;
}
const IconImpl* IIconBase::GetIconImpl(const qor::IIcon* icon) { return icon ? Base(icon)->GetIconImpl() : nullptr; }
const CIconContainer* IIconBase::GetIconContainer(const qor::IIcon* icon)
{
    return icon ? Base(icon)->GetIconContainer() : nullptr;
}
const qorImpl::CLaneIcon* IIconBase::GetLaneIcon(const qor::IIcon* icon)
{
    return icon ? Base(icon)->GetLaneIcon() : nullptr;
}
const qorImpl::CTurnAGIcon* IIconBase::GetAGIcon(const qor::IIcon* icon)
{
    return icon ? Base(icon)->GetAGIcon() : nullptr;
}
const qorImpl::CSignpostIcon* IIconBase::GetSignpostIcon(const qor::IIcon* icon)
{
    return icon ? Base(icon)->GetSignpostIcon() : nullptr;
}
const CProtofileIcon* IIconBase::GetProtofileIcon(const qor::IIcon* icon)
{
    return icon ? Base(icon)->GetProtofileIcon() : nullptr;
}

// ---- Aspect ratio ----

std::pair<float, float> IAspectRatioIcon::GetAspectRatio() const
{
    // A NaN compares unequal to 0 and is kept as it came (from an Assign).
    if (m_AspectRatio.first != 0.0f)
        return m_AspectRatio;
    // The fallback isn't stored, so an icon that becomes valid later still gets its real ratio.
    if (!IsValid())
        return {1.0f, 1.0f};
    const qor::SizeType<int> size = GetSize();
    const float w = float(size.width), h = float(size.height);
    // The shorter side becomes 1: 200 x 100 gives {2, 1} and 100 x 200 gives {1, 2}. An empty size
    // is caught first, because it would divide zero by zero.
    if (size.width == 0 && size.height == 0)
        m_AspectRatio = {1.0f, 1.0f};
    else if (h < w)
        m_AspectRatio = {w / h, 1.0f};
    else
        m_AspectRatio = {1.0f, h / w};
    return m_AspectRatio;
}

int IAspectRatioIcon::Assign(const qor::IIcon& other)
{
    // Takes the other icon's finished ratio, so unless its first part is 0, GetAspectRatio()
    // returns it without looking at this icon's size.
    m_AspectRatio = other.GetAspectRatio();
    return 0;
}

// ---- Database icons ----

int IconImpl::Assign(const qor::IIcon& other)
{
    m_nUid = unsigned(other.GetUid());
    return IAspectRatioIcon::Assign(other);
}

int IconImpl::Render(qor::IBitmap& bitmap) const
{
    if (const int refused = CheckRenderBitmap(bitmap, PZ_FUNC_NAME))
        return refused;
    Service* service = Service::m_Self;
    if (!IsValid() || !service)
        return -15;
    return service->Render(bitmap, *this);
}

qor::SizeType<int> IconImpl::GetSize() const
{
    qor::SizeType<int> size;
    if (Service* service = Service::m_Self)
        if (service->GetSize(size, *this) == 0)
            return size;
    // Without a service, or when the lookup fails, callers still get a usable square size instead
    // of zero.
    return {50, 50};
}

qor::IIcon* IconImpl::Clone() const
{
    IconImpl* copy = new IconImpl(m_nUid);
    // Handing over the ratio spares the copy another size lookup in the database.
    if (copy)
        copy->m_AspectRatio = m_AspectRatio;
    return copy;
}

// ---- Resource icons ----

namespace {
uint32 ResourceIconUid(const pz::Icon& icon, unsigned char type, unsigned short category, unsigned short subcategory)
{
    switch (type) {
    case 6:
    case 7:
    case 8:
    case 11:
    case 12: // the blob carries the identity
        return IconUidUtils::CreateIconUid(type, uint32(icon.GetUuid()));
    case 10:
        // Both numbers are packed into one: category 3 with subcategory 7 gives 0x30007 as the
        // value for the uid.
        return IconUidUtils::CreateIconUid(type, uint32(category) << 16 | subcategory);
    default:
        return IconUidUtils::CreateMainAndSubcategoryIconUid(type, category, subcategory);
    }
}

uint32 FlagIconUid(const pz::StringA& sIso3)
{
    PZ_ASSERT(sIso3.GetLength() == 3);
    // c0 + c1 * 256 + c2 * 65536, each letter a signed byte, as the flag uids of stored data were
    // formed (a multiplication: a negative letter must not be shifted); letters a shorter code
    // lacks count 0.
    static const int32 kWeights[3] = {1, 256, 65536};
    const int32 length = int32(sIso3.GetLength());
    // "DEU" gives 68 + 69 * 256 + 85 * 65536 = 5588292.
    int32 packed = 0;
    for (int32 i = 0; i < 3 && i < length; ++i)
        packed += int32(static_cast<signed char>(sIso3.GetPtr()[i])) * kWeights[i];
    return IconUidUtils::CreateCountryFlagIconUid(uint32(packed));
}
} // namespace

CProtofileIcon::CProtofileIcon() : m_nUid(kNoIconUid) {}

CProtofileIcon::CProtofileIcon(const pz::Icon& icon, unsigned char type, unsigned short category,
                               unsigned short subcategory)
    : m_Icon(icon), m_nUid(ResourceIconUid(icon, type, category, subcategory))
{
}

CProtofileIcon::CProtofileIcon(const pz::Icon& icon, const pz::StringA& iso3) : m_Icon(icon), m_nUid(FlagIconUid(iso3))
{
}

CProtofileIcon& CProtofileIcon::operator=(const CProtofileIcon& other)
{
    m_Icon = other.m_Icon;
    m_nUid = other.m_nUid;
    return *this;
}

CProtofileIcon::CProtofileIcon(CProtofileIcon&& other) noexcept
    : IAspectRatioIcon(other), m_Icon(std::move(other.m_Icon)), m_nUid(other.m_nUid)
{
    // The source is left with an empty icon but keeps its uid.
    other.m_Icon = pz::Icon();
}

CProtofileIcon& CProtofileIcon::operator=(CProtofileIcon&& other) noexcept
{
    // Without this check, moving an icon onto itself would end with its own blob cleared.
    if (this != &other) {
        m_Icon = std::move(other.m_Icon);
        other.m_Icon = pz::Icon();
        m_nUid = other.m_nUid;
    }
    return *this;
}

qor::SizeType<int> CProtofileIcon::GetSize() const
{
    const pz::Sizei size = m_Icon.GetSize();
    return {size.width, size.height};
}

int CProtofileIcon::Assign(const qor::IIcon& other)
{
    IAspectRatioIcon::Assign(other);
    m_nUid = unsigned(other.GetUid());
    const IIconBase* base = dynamic_cast<const IIconBase*>(&other);
    // Asking through the virtual getter also finds a resource icon inside a container. Any other
    // kind of icon leaves this one with the uid and ratio but an empty blob.
    const CProtofileIcon* resource = base ? base->GetProtofileIcon() : nullptr;
    m_Icon = resource ? resource->m_Icon : pz::Icon();
    return 0;
}

bool CProtofileIcon::Render(pz::Offscreen& image) const { return m_Icon.Render(image, true); }

int CProtofileIcon::Render(qor::IBitmap& bitmap) const
{
    if (const int refused = CheckRenderBitmap(bitmap, PZ_FUNC_NAME))
        return refused;
    const qor::SizeType<int> size = bitmap.size();
    const pz::Offscreen::PColorDepth depth = Service::getColorDepth(bitmap);
    // From here on every path must reach end(), even when no pixels came back, or a system surface
    // would keep its lock count raised.
    void* pixels = bitmap.begin();
    bool drawn = false;
    // The blob is decoded only into the depths drawing knows, and never into missing memory.
    const bool drawable =
        depth == pz::Offscreen::clrDepth64k || depth == pz::Offscreen::clrDepthRGB || depth == pz::Offscreen::clrDepthRGBA;
    if (pixels && drawable) {
        // Rows as the bitmap lays them out: a bitmap with padded rows is drawn row by row, not skewed.
        const pz::Offscreen::POffscreenInfo info(size.width, size.height, depth, Service::getColorType(bitmap),
                                                 bitmap.alignment(),
                                                 pz::Offscreen::POffscreenInfo::TableSizeOf(depth) > 0);
        pz::Offscreen image;
        if (image.Attach(static_cast<const byte*>(pixels), info))
            drawn = m_Icon.Render(image, true);
        // The pixels belong to the bitmap, so the image lets go of them before it is destroyed.
        image.Detach(false);
    }
    bitmap.end();
    // Missing pixels, an unsupported depth, a failed attach and a failed decode all come back as
    // -4.
    return drawn ? 0 : -4;
}

qor::IIcon* CProtofileIcon::Clone() const { return new CProtofileIcon(*this); }

} // namespace icon
