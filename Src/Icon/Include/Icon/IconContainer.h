#pragma once
// The holder of any API icon: what the SDK hands out for an icon made from bytes or a file, and
// what lists and landmarks keep. Its copies and clones share one holder (the icon is never copied
// to share it); the last share releases the icon by the API's rules. Empty, it is no icon.
#include <Icon/IconImpl.h>
#include <Platform/STL/shared_ptr.h>

namespace icon {

class CIconContainer : public IIconBase {
public:
    // Empty.
    CIconContainer() = default;
    // Shares holder.
    explicit CIconContainer(pz::shared_ptr<qor::IIcon> holder) : m_pHolder(std::move(holder)) {}
    // Takes over the caller's reference on icon (no count is added); null: empty.
    explicit CIconContainer(qor::IIcon* icon) { SetIcon(icon); }
    // Holds icon's Clone() (another container's holder is shared); empty when none can be made.
    explicit CIconContainer(const qor::IIcon& icon) { Assign(icon); }
    // Copies share the holder.
    CIconContainer(const CIconContainer& other) : IIconBase(other), m_pHolder(other.m_pHolder) {}
    CIconContainer& operator=(const CIconContainer& other)
    {
        m_pHolder = other.m_pHolder;
        return *this;
    }

    // Takes over the caller's reference on icon; null empties the container.
    void SetIcon(qor::IIcon* icon);
    // Holds icon's Clone(), or shares the holder of another container; -14 (and empty) when no
    // clone can be made.
    int Assign(const qor::IIcon& icon) override;
    // A new container sharing this one's holder.
    qor::IIcon* Clone() const override;

    // The held icon's answers; without one: uid 0xFFFFFFFF, Render -11, 0 x 0, (1, 1), not valid.
    int GetUid() const override;
    int Render(qor::IBitmap& bitmap) const override;
    int Render(qor::IAdjustableBitmap& bitmap, const void* data) const override;
    int Render(qor::IBitmap& bitmap, const void* data) const override;
    qor::SizeType<int> GetSize() const override;
    std::pair<float, float> GetAspectRatio() const override;
    bool IsValid() const override;

    const StreamIconImpl* GetStreamIconImpl() const override;
    const IconImpl* GetIconImpl() const override;
    const CIconContainer* GetIconContainer() const override { return this; }
    const qorImpl::CLaneIcon* GetLaneIcon() const override;
    const qorImpl::CTurnAGIcon* GetAGIcon() const override;
    const qorImpl::CSignpostIcon* GetSignpostIcon() const override;
    const CProtofileIcon* GetProtofileIcon() const override;
    using IIconBase::GetAGIcon;
    using IIconBase::GetIconContainer;
    using IIconBase::GetIconImpl;
    using IIconBase::GetLaneIcon;
    using IIconBase::GetProtofileIcon;
    using IIconBase::GetSignpostIcon;
    using IIconBase::GetStreamIconImpl;

    // The held icon; null while empty.
    const qor::IIcon* GetIcon() const { return m_pHolder.get(); }
    const pz::shared_ptr<qor::IIcon>& GetHolder() const { return m_pHolder; }

private:
    pz::shared_ptr<qor::IIcon> m_pHolder;
};

} // namespace icon
