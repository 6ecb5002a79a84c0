#pragma once
// One traffic event icon on the map: an overlay icon for selection and a map symbol for the symbol
// layer. Its image comes from the traffic parameters by event class and code; it can stand beside
// its road, shifted across it by a fraction of the road's drawn width.
#include <DataProvider/SymbolDataProvider.h>
#include <Engine/MapOverlay/OverlayIcon.h>
#include <Platform/Math/Vectors/Vector2.h>

namespace icon {
class IconImpl;
}

namespace traffic_icon {

// The two bases both name their image GetIcon, with different types: each facet answers its own
// through one shared image lookup.
class COverlayFacet : public IOverlayIcon {
public:
    using IOverlayIcon::IOverlayIcon;
    const qor::IIcon* GetIcon() const final;
    virtual const icon::CProtofileIcon* GetEventImage() const = 0;
};

class CSymbolFacet : public dp::CSymbolDataProvider::CSymbolTile::CSymbol {
public:
    const icon::CProtofileIcon* GetIcon() const final { return GetSymbolImage(); }
    virtual const icon::CProtofileIcon* GetSymbolImage() const = 0;
};

} // namespace traffic_icon

class CTrafficIcon : public traffic_icon::COverlayFacet, public traffic_icon::CSymbolFacet {
public:
    using pzAlloc::operator new;
    using pzAlloc::operator delete;

    // The manager (the traffic manager) is held weakly.
    explicit CTrafficIcon(const pz::shared_ptr<IOverlayManagerBase>& manager) : COverlayFacet(manager) {}

    // Stores the event; the 16- and 8-bit values keep their low bits. The offset (each component
    // in -1..1) is packed into m_offset: 0 when both components are exactly 0.
    void SetIcon(uint32 eventClass, uint32 eventCode, uint32 value32b, int value16, uint32 value32a,
                 const pz::Vec2<int>& position, const pz::Vec2<float>& offset, uint32 roadClass, uint32 value8);
    // The position moved across the road by the packed offset, scaled by the road's drawn width.
    pz::Vec2<int> GetIconTranslatedPoint() const;

    // --- overlay icon ---
    int GetUid() const override { return 0; }
    qorImpl::CCoordinates GetPosition() const override { return m_position; }
    pz::StringW GetName() const override { return pz::StringW(); }
    const TOverlayDirections* GetDirections() const override { return nullptr; }
    uint32 GetImpactRadius() const override { return 0; }
    pz::StringW GetPreviewUrl(const qor::SizeType<int>& size) const override { return (void)size, pz::StringW(); }
    int GetPreviewData(qor::IString& out, qor::EPreviewDataType type) const override
    {
        return (void)out, (void)type, -4;
    }
    int GetPreviewData(qor::IList<qor::IParameter>& out) const override { return (void)out, -4; }
    int GetPriority() const override { return int(m_eventClass); }

    // --- map symbol ---
    pz::Vec2<int> GetPos() const override;
    const char16_t* GetText() const override { return u""; }
    bool IsSelectable() const override { return true; }
    // Sets the icon to the uid of the event's image.
    void GetIconImpl(icon::IconImpl& out) const;

    const icon::CProtofileIcon* GetEventImage() const override;
    const icon::CProtofileIcon* GetSymbolImage() const override { return GetEventImage(); }

    qorImpl::CCoordinates m_position;
    uint16 m_eventClass = 0;
    uint16 m_eventCode = 0;
    uint16 m_value16 = 0;
    uint16 m_roadClass = 0;
    uint32 m_value32a = 0;
    uint32 m_value32b = 0;
    uint8 m_value8 = 0;
    // Low 16 bits across, high 16 bits along y: each a signed fraction of 32767; 0 no shift.
    uint32 m_offset = 0;
};
