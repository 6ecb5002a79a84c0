// Overlay items and their alarm positions: what each asks of its overlay icon.
#include <Engine/MapOverlay/OverlayItem.h>

#include <Engine/MapOverlay/OverlayManagerBase.h>

namespace qorImpl {

int COverlayItem::Assign(const qor::IOverlayItem& other)
{
    // Every overlay item of the SDK is this class.
    m_icon = static_cast<const COverlayItem&>(other).m_icon;
    return 0;
}

bool COverlayItem::Equals(const qor::IOverlayItem& other) const
{
    return m_icon.get() == static_cast<const COverlayItem&>(other).m_icon.get();
}

const qor::IOverlayInfo* COverlayItem::GetOverlayInfo() const
{
    if (!m_icon)
        return nullptr;
    const pz::shared_ptr<IOverlayManagerBase> manager = m_icon->m_manager.lock();
    return manager ? manager->GetOverlayInfo() : nullptr;
}

qor::Coordinates COverlayItem::GetCoordinates() const
{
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
    const COverlayItemPosition& from = static_cast<const COverlayItemPosition&>(other);
    m_item = from.m_item;
    m_distance = from.m_distance;
    return 0;
}

} // namespace qorImpl
