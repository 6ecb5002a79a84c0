#pragma once
// Stand-in for the engine's icon objects until the icon service lands here: icons of the icon
// database by id and icons over a resource's image, each identified by its id. They draw nothing
// yet; their owner replaces the bodies in this file.
#include <API/Icon.h>
#include <Icon/IconUidUtils.h>
#include <Platform/Alloc/MemMgr.h>
#include <Platform/Graphics/Icon.h>
#include <Platform/Strings/DString.h>

namespace icon {

// What every icon object shares until they draw: an id and nothing to render.
class TIconStub : public qor::IIcon, public pzAlloc {
public:
    explicit TIconStub(unsigned id) : m_nUid(id) {}
    int GetType() const override { return static_cast<int>(IconUidUtils::GetTypeFromIconUid(m_nUid)); }
    int GetUid() const override { return static_cast<int>(m_nUid); }
    int Assign(const qor::IIcon& other) override
    {
        m_nUid = static_cast<unsigned>(other.GetUid());
        return 0;
    }
    int Render(qor::IBitmap&) const override { return -45; }
    qor::SizeType<int> GetSize() const override { return qor::SizeType<int>(); }
    float GetAspectRatio() const override { return 1.f; }
    qor::IIcon* Clone() const override { return new TIconStub(m_nUid); }

protected:
    unsigned m_nUid;
};

// An icon of the icon database.
class IconImpl : public TIconStub {
public:
    explicit IconImpl(unsigned id) : TIconStub(id) {}
};

// An icon over a resource's image, its id built from the kind and categories, or from the
// three-letter code as a country flag.
class CProtofileIcon : public TIconStub {
public:
    // No icon.
    CProtofileIcon() : TIconStub(0xFFFFFFFFu) {}
    CProtofileIcon(const pz::Icon& icon, unsigned char kind, unsigned short main, unsigned short sub)
        : TIconStub(IconUidUtils::MakeCategoryIconUid(kind, main, sub)), m_icon(icon)
    {
    }
    CProtofileIcon(const pz::Icon& icon, const pz::StringA& alpha3) : TIconStub(FlagUid(alpha3)), m_icon(icon) {}

    // Whether the icon has image data.
    bool IsValid() const override { return m_icon.IsValid(); }
    const pz::Icon& GetIcon() const { return m_icon; }
    // The image goes with the id: another kind of icon leaves this one without image.
    int Assign(const qor::IIcon& other) override
    {
        TIconStub::Assign(other);
        const CProtofileIcon* icon = dynamic_cast<const CProtofileIcon*>(&other);
        m_icon = icon ? icon->m_icon : pz::Icon();
        return 0;
    }
    qor::IIcon* Clone() const override { return new CProtofileIcon(*this); }

private:
    static unsigned FlagUid(const pz::StringA& alpha3)
    {
        unsigned packed = 0;
        for (unsigned i = 0; i < 3 && i < alpha3.GetLength(); ++i)
            packed |= static_cast<unsigned>(static_cast<unsigned char>(alpha3.GetPtr()[i])) << (8 * i);
        return 3u << 27 | packed;
    }

    pz::Icon m_icon;
};

} // namespace icon
