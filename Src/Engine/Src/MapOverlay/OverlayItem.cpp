// Overlay items and their alarm positions: what each asks of its overlay icon.
#include <Engine/MapOverlay/OverlayItem.h>

#include <Engine/MapOverlay/OverlayManagerBase.h>

namespace qorImpl {

namespace {

// The icon behind an item; none for an item of another implementation.
const pz::shared_ptr<IOverlayIcon>* IconOf(const qor::IOverlayItem& item)
{
    const COverlayItem* ours = dynamic_cast<const COverlayItem*>(&item);
    // The result points to the member inside the item and is valid only as long as the item is.
    return ours ? &ours->GetOverlayIcon() : nullptr;
}

} // namespace

int COverlayItem::Assign(const qor::IOverlayItem& other)
{
    const pz::shared_ptr<IOverlayIcon>* icon = IconOf(other);
    // An item of another implementation leaves this one without an icon, and the call still
    // returns 0.
    m_icon = icon ? *icon : pz::shared_ptr<IOverlayIcon>();
    return 0;
}

bool COverlayItem::Equals(const qor::IOverlayItem& other) const
{
    const pz::shared_ptr<IOverlayIcon>* icon = IconOf(other);
    // Items are equal when they share the same icon object; its content is not compared. Two items
    // without an icon are equal too.
    return m_icon.get() == (icon ? icon->get() : nullptr);
}

const qor::IOverlayInfo* COverlayItem::GetOverlayInfo() const
{
    if (!m_icon)
        return nullptr;
    // The icon holds its manager weakly, so it can outlive it; the answer is then null, as it is
    // without an icon.
    const pz::shared_ptr<IOverlayManagerBase> manager = m_icon->m_manager.lock();
    return manager ? manager->GetOverlayInfo() : nullptr;
}

qor::Coordinates COverlayItem::GetCoordinates() const
{
    // Without an icon the item answers with default values instead of failing.
    if (!m_icon)
        return qor::Coordinates();
    const CCoordinates position = m_icon->GetPosition();
    return qor::Coordinates(position.GetLatitude(), position.GetLongitude(), position.GetAltitude());
}

qor::String COverlayItem::GetName() const
{
    return m_icon ? qor::String(m_icon->GetName().GetPtr()) : qor::String();
}

qor::String COverlayItem::GetPreviewUrl(const qor::SizeType<int>& size) const
{
    return m_icon ? qor::String(m_icon->GetPreviewUrl(size).GetPtr()) : qor::String();
}

int COverlayItemPosition::Assign(const qor::IOverlayItemPosition& other)
{
    m_item.Assign(other.GetOverlayItem());
    m_distance = other.GetDistance();
    return 0;
}

} // namespace qorImpl
