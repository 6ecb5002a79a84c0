/*
 * Wraps one engine icon in a shared holder and forwards the icon interface to it, so several
 * containers can show the same icon without copying it. An empty container is legal and answers
 * with fixed fallbacks, such as -11 from Render() and a ratio of 1:1. The typed getters look
 * through the container at the held icon.
 */
#include <Icon/IconContainer.h>

namespace icon {

namespace {
// The holder's last share gives the icon its reference back: the icon goes by its
// getPointerManagement().
struct TReleaseIcon {
    void operator()(qor::IIcon* icon) const
    {
        if (icon)
            icon->Release();
    }
};
} // namespace

void CIconContainer::SetIcon(qor::IIcon* icon)
{
    // Takes over the caller's reference without adding one, so the caller must not release the
    // icon afterwards.
    m_pHolder = icon ? pz::shared_ptr<qor::IIcon>(icon, TReleaseIcon()) : pz::shared_ptr<qor::IIcon>();
}

int CIconContainer::Assign(const qor::IIcon& icon)
{
    // Sharing the other container's holder is its clone, without a container in between.
    const IIconBase* base = dynamic_cast<const IIconBase*>(&icon);
    // An icon that isn't an IIconBase makes the cast null and takes the Clone() path below.
    if (const CIconContainer* container = base ? base->GetIconContainer() : nullptr) {
        m_pHolder = container->m_pHolder;
        return 0;
    }
    qor::IIcon* clone = icon.Clone();
    // A failed clone still replaces the holder, so after -14 the container is empty and no longer
    // has its former icon.
    SetIcon(clone);
    return clone ? 0 : -14;
}

// The copy shares the held icon; a later SetIcon() on either container changes that container's
// holder alone.
qor::IIcon* CIconContainer::Clone() const { return new CIconContainer(m_pHolder); }

int CIconContainer::GetUid() const { return m_pHolder ? m_pHolder->GetUid() : int(kNoIconUid); }
int CIconContainer::Render(qor::IBitmap& bitmap) const { return m_pHolder ? m_pHolder->Render(bitmap) : -11; }
int CIconContainer::Render(qor::IAdjustableBitmap& bitmap, const void* data) const
{
    return m_pHolder ? m_pHolder->Render(bitmap, data) : -11;
}
int CIconContainer::Render(qor::IBitmap& bitmap, const void* data) const
{
    return m_pHolder ? m_pHolder->Render(bitmap, data) : -11;
}
qor::SizeType<int> CIconContainer::GetSize() const { return m_pHolder ? m_pHolder->GetSize() : qor::SizeType<int>(); }
std::pair<float, float> CIconContainer::GetAspectRatio() const
{
    return m_pHolder ? m_pHolder->GetAspectRatio() : std::pair<float, float>(1.0f, 1.0f);
}
bool CIconContainer::IsValid() const { return m_pHolder && m_pHolder->IsValid(); }

const StreamIconImpl* CIconContainer::GetStreamIconImpl() const { return IIconBase::GetStreamIconImpl(m_pHolder.get()); }
const IconImpl* CIconContainer::GetIconImpl() const { return IIconBase::GetIconImpl(m_pHolder.get()); }
const qorImpl::CLaneIcon* CIconContainer::GetLaneIcon() const { return IIconBase::GetLaneIcon(m_pHolder.get()); }
const qorImpl::CTurnAGIcon* CIconContainer::GetAGIcon() const { return IIconBase::GetAGIcon(m_pHolder.get()); }
const qorImpl::CSignpostIcon* CIconContainer::GetSignpostIcon() const
{
    return IIconBase::GetSignpostIcon(m_pHolder.get());
}
const CProtofileIcon* CIconContainer::GetProtofileIcon() const { return IIconBase::GetProtofileIcon(m_pHolder.get()); }

} // namespace icon
