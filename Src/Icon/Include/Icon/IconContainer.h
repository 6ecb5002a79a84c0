#pragma once
// The engine's icon that wraps another icon: what the SDK hands out for an icon it made from
// bytes or a file. Empty, it is no icon (uid -1). Until icons draw it answers for the icon it holds.
#include <API/Icon.h>
#include <Icon/IconUidUtils.h>
#include <Platform/Alloc/MemMgr.h>

namespace icon {

class CIconContainer : public qor::IIcon, public pzAlloc {
public:
    CIconContainer() = default;
    // Takes over the reference held on icon (null: empty).
    explicit CIconContainer(qor::IIcon* icon) : m_pIcon(icon) {}
    CIconContainer(const CIconContainer&) = delete;
    CIconContainer& operator=(const CIconContainer&) = delete;
    ~CIconContainer() override { Drop(); }

    int GetType() const override
    {
        return m_pIcon ? m_pIcon->GetType() : static_cast<int>(IconUidUtils::GetTypeFromIconUid(0xFFFFFFFFu));
    }
    int GetUid() const override { return m_pIcon ? m_pIcon->GetUid() : -1; }
    // Holds a copy of other's icon; -14 (and empty) when it cannot be made.
    int Assign(const qor::IIcon& other) override
    {
        if (&other == this)
            return 0;
        const CIconContainer* container = dynamic_cast<const CIconContainer*>(&other);
        const qor::IIcon* source = container ? container->m_pIcon : &other;
        qor::IIcon* copy = source ? source->Clone() : nullptr;
        Drop();
        m_pIcon = copy;
        return source && !copy ? -14 : 0;
    }
    int Render(qor::IBitmap& bitmap) const override { return m_pIcon ? m_pIcon->Render(bitmap) : -45; }
    qor::SizeType<int> GetSize() const override { return m_pIcon ? m_pIcon->GetSize() : qor::SizeType<int>(); }
    float GetAspectRatio() const override { return m_pIcon ? m_pIcon->GetAspectRatio() : 1.f; }
    qor::IIcon* Clone() const override
    {
        qor::IIcon* copy = m_pIcon ? m_pIcon->Clone() : nullptr;
        if (m_pIcon && !copy)
            return nullptr;
        CIconContainer* made = new CIconContainer(copy);
        if (!made && copy)
            copy->Release();
        return made;
    }

    // The wrapped icon; null while empty.
    const qor::IIcon* GetIcon() const { return m_pIcon; }

private:
    void Drop()
    {
        if (m_pIcon)
            m_pIcon->Release();
        m_pIcon = nullptr;
    }
    qor::IIcon* m_pIcon = nullptr;
};

} // namespace icon
