#pragma once
// The engine's icon handles: every qor::IIcon the engine makes is an icon::IIconBase, which tells
// its concrete class through the downcasts instead of a dynamic_cast. IconImpl is an icon of the
// icon database known by its uid, drawn by the icon service; CProtofileIcon draws a resource's
// blob (pz::Icon). Handles hold no locks: the API's reference count is atomic, drawing is not.
#include <API/Icon.h>
#include <Icon/IconUidUtils.h>
#include <Platform/Alloc/MemMgr.h>
#include <Platform/Graphics/Icon.h>
#include <Platform/Strings/DString.h>

#include <utility>

namespace pz {
class Offscreen;
}

namespace qorImpl {
class CLaneIcon;
class CTurnAGIcon;
class CSignpostIcon;
} // namespace qorImpl

namespace icon {

class StreamIconImpl;
class IconImpl;
class CIconContainer;
class CProtofileIcon;

// The uid of no icon.
constexpr uint32 kNoIconUid = 0xFFFFFFFFu;

// The common base. The downcasts come after qor::IIcon's operations, in this order; each is null
// but in the one class it names.
class IIconBase : public qor::IIcon, public pzAlloc {
public:
    // 0, a plain image; the instruction images answer their own codes.
    int GetType() const override { return 0; }

    virtual const StreamIconImpl* GetStreamIconImpl() const { return nullptr; }
    virtual const IconImpl* GetIconImpl() const { return nullptr; }
    virtual const CIconContainer* GetIconContainer() const { return nullptr; }
    virtual const qorImpl::CLaneIcon* GetLaneIcon() const { return nullptr; }
    virtual const qorImpl::CTurnAGIcon* GetAGIcon() const { return nullptr; }
    virtual const qorImpl::CSignpostIcon* GetSignpostIcon() const { return nullptr; }
    virtual const CProtofileIcon* GetProtofileIcon() const { return nullptr; }

    // The same downcasts of any engine icon; null for null.
    static const StreamIconImpl* GetStreamIconImpl(const qor::IIcon* icon);
    static const IconImpl* GetIconImpl(const qor::IIcon* icon);
    static const CIconContainer* GetIconContainer(const qor::IIcon* icon);
    static const qorImpl::CLaneIcon* GetLaneIcon(const qor::IIcon* icon);
    static const qorImpl::CTurnAGIcon* GetAGIcon(const qor::IIcon* icon);
    static const qorImpl::CSignpostIcon* GetSignpostIcon(const qor::IIcon* icon);
    static const CProtofileIcon* GetProtofileIcon(const qor::IIcon* icon);
};

// An icon that computes its aspect ratio once: the longer side's factor is the ratio of the sides,
// the other's 1.
class IAspectRatioIcon : public IIconBase {
public:
    // (1, 1) for an invalid icon, computed again next time; (1, 1) cached for a 0 x 0 one.
    std::pair<float, float> GetAspectRatio() const override;
    // Takes the other icon's aspect ratio into the cache and nothing else.
    int Assign(const qor::IIcon& other) override;

protected:
    // Both 0 until computed; a NaN x factor counts as computed.
    mutable std::pair<float, float> m_AspectRatio {0.0f, 0.0f};
};

// An icon of the icon database, drawn and measured by the icon service.
class IconImpl : public IAspectRatioIcon {
public:
    explicit IconImpl(unsigned int uid) : m_nUid(uid) {}

    void Set(unsigned int uid) { m_nUid = uid; }
    int GetUid() const override { return int(m_nUid); }
    // Takes the other's uid and aspect ratio.
    int Assign(const qor::IIcon& other) override;
    // -15 for a bitmap with a side of 0 or less, an invalid uid or no icon service; else the
    // service's result.
    int Render(qor::IBitmap& bitmap) const override;
    using IIconBase::Render;
    // The service's size; 50 x 50 without a service or when it fails.
    qor::SizeType<int> GetSize() const override;
    // Same uid and aspect ratio.
    qor::IIcon* Clone() const override;
    const IconImpl* GetIconImpl() const override { return this; }
    using IIconBase::GetIconImpl;

private:
    unsigned int m_nUid;
};

// An icon over a resource blob. Copies share the blob source.
class CProtofileIcon : public IAspectRatioIcon {
public:
    // No blob, uid 0xFFFFFFFF.
    CProtofileIcon();
    // The uid by type: 6, 7, 8, 11, 12 from the blob's uuid, 10 from category << 16 | subcategory,
    // any other by CreateMainAndSubcategoryIconUid.
    CProtofileIcon(const pz::Icon& icon, unsigned char type, unsigned short category, unsigned short subcategory);
    // A country flag (type 3) of a three-letter code.
    CProtofileIcon(const pz::Icon& icon, const pz::StringA& iso3);
    CProtofileIcon(const CProtofileIcon& other) = default;
    // Shares the blob, copies the uid; this icon's aspect ratio stays.
    CProtofileIcon& operator=(const CProtofileIcon& other);
    // Take the blob over (the source is left without one) and copy the uid.
    CProtofileIcon(CProtofileIcon&& other) noexcept;
    CProtofileIcon& operator=(CProtofileIcon&& other) noexcept;

    int GetUid() const override { return int(m_nUid); }
    // The blob source's uuid.
    uint64 GetUuid() const { return m_Icon.GetUuid(); }
    qor::SizeType<int> GetSize() const override;
    // The blob source yields bytes.
    bool IsValid() const override { return m_Icon.IsValid(); }
    // The aspect ratio, the uid and, from another resource icon, its blob: a copied icon stays
    // drawable (another kind of icon leaves this one without blob).
    int Assign(const qor::IIcon& other) override;
    // Draws the blob over the whole image.
    bool Render(pz::Offscreen& image) const;
    // -15 for a bitmap with a side of 0 or less; -4 when the blob cannot be drawn into it.
    int Render(qor::IBitmap& bitmap) const override;
    using IIconBase::Render;
    qor::IIcon* Clone() const override;
    const CProtofileIcon* GetProtofileIcon() const override { return this; }
    using IIconBase::GetProtofileIcon;

    const pz::Icon& GetIcon() const { return m_Icon; }

private:
    pz::Icon m_Icon;
    unsigned int m_nUid;
};

} // namespace icon
