// A traffic event icon: its packed offset and the point it is drawn at.
#include <Engine/MapOverlay/Traffic/TrafficIcon.h>

#include <Engine/MapOverlay/TrafficItem.h>
#include <Engine/MapOverlay/TrafficManager.h>
#include <Icon/IconImpl.h>

namespace traffic_icon {

// The offset of a road without drawn widths, in engine units.
constexpr double kDefaultRoadWidth = 48.0;
// A drawn width value to engine units.
constexpr double kWidthToUnits = 32.0;
constexpr double kOffsetScale = 32767.0;

const qor::IIcon* COverlayFacet::GetIcon() const { return GetEventImage(); }

// A component beyond -1..1 (a decoder's stray value) is held at the road's edge: its 16 bits
// would otherwise wrap and put the icon on the other side.
int PackComponent(float component)
{
    const int packed = qorImpl::RoundToInt32(double(component) * kOffsetScale);
    return packed > 32767 ? 32767 : packed < -32767 ? -32767 : packed;
}

} // namespace traffic_icon

using namespace traffic_icon;

void CTrafficIcon::SetIcon(uint32 eventClass, uint32 eventCode, uint32 value32b, int value16, uint32 value32a,
                           const pz::Vec2<int>& position, const pz::Vec2<float>& offset, uint32 roadClass,
                           uint32 value8)
{
    m_position = qorImpl::CCoordinates(position, 0.0);
    m_eventClass = uint16(eventClass);
    m_eventCode = uint16(eventCode);
    m_value32b = value32b;
    m_value16 = uint16(value16);
    m_value32a = value32a;
    m_roadClass = uint16(roadClass);
    m_value8 = uint8(value8);
    if (offset.x == 0.0f && offset.y == 0.0f) {
        m_offset = 0;
        return;
    }
    const int across = PackComponent(offset.x);
    const int along = PackComponent(offset.y);
    m_offset = (uint32(across) & 0xFFFFu) | (uint32(along) << 16);
}

pz::Vec2<int> CTrafficIcon::GetIconTranslatedPoint() const
{
    const pz::Vec2<int> p = m_position.ToVec2i();
    double width = kDefaultRoadWidth;
    if (const pz::shared_ptr<IOverlayManagerBase> manager = m_manager.lock())
        if (const CTrafficManager* traffic = dynamic_cast<const CTrafficManager*>(manager.get()))
            if (const float* widths = traffic->GetCurrentMapViewLinkWidths(m_roadClass))
                width = double(widths[2]) * kWidthToUnits;
    const double scale = double(CTrafficItem_DetLevel::m_fInvArcCosMedian.load(std::memory_order_relaxed));
    const double dx = double(int16(m_offset & 0xFFFFu)) / kOffsetScale * (scale * width);
    const double dy = double(int16(m_offset >> 16)) / kOffsetScale * width;
    return pz::Vec2<int>(int(int64(p.x) + qorImpl::RoundToInt32(dx)), int(int64(p.y) + qorImpl::RoundToInt32(dy)));
}

pz::Vec2<int> CTrafficIcon::GetPos() const { return m_offset != 0 ? GetIconTranslatedPoint() : m_position.ToVec2i(); }

void CTrafficIcon::GetIconImpl(icon::IconImpl& out) const
{
    out.Set(CTrafficParamsEx::Instance().GetIconId(m_eventClass, m_eventCode));
}

const icon::CProtofileIcon* CTrafficIcon::GetEventImage() const
{
    return CTrafficParamsEx::Instance().GetIcon(m_eventClass, m_eventCode);
}
