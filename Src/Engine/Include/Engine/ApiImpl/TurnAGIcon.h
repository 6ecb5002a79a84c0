#pragma once
// The turn picture of a navigation instruction, drawn from its junction model: roads by their
// clock-face slots, the roundabout ring, restriction and intermediate-turn marks and the route's
// arrow, all database icons placed by fixed anchors around the junction centre, merged layer by
// layer; of four design variants the one that fills the bitmap best is drawn.
#include <API/AbstractGeometry.h>
#include <Icon/IconImpl.h>
#include <Platform/Graphics/Offscreen.h>

#include <cstdint>
#include <memory>

namespace icon {
class Service;
}

namespace qorImpl {

class CAbstractGeometry;

// The settings of Render(IBitmap&, settings): pixel bytes of a colour-type-0 image (red, green,
// blue, alpha in memory order).
struct TTurnImageColors {
    uint32_t arrowInner;
    uint32_t arrowOuter;
    uint32_t slotInner;
    uint32_t slotOuter;
};

// The arrow to draw: 1-13 an ordinary junction (13 straight on), 14-61 roundabout exits, 62-69
// waypoints, 70-77 turns with a bent end; 0 none, -1 never bound.
using eAGTurn = int32_t;
// 0 none, 1 one turn on the left, 2 two on the left, 3 one on the right, 4 two on the right.
using eAGIntermediateTurns = int32_t;

class CTurnAGIcon : public icon::IIconBase {
public:
    static constexpr int kRingOuterIcon = 28050;
    static constexpr int kRingInnerIcon = 28049;
    static constexpr int kRestrictionIcon = 28135;

    CTurnAGIcon();
    // Copies every field but the reference count; the junction model pointer too.
    CTurnAGIcon& operator=(const CTurnAGIcon& other);

    // Binds the image to model (not null) and derives turn kind, masks and intermediate turns
    // from it; a new uid.
    void SetAbstractGeometry(const qor::IAbstractGeometry* model);
    // Milliseconds since UuidRefTime.
    void SetUid();

    int GetType() const override { return 1; }
    int GetUid() const override { return static_cast<int>(m_nUid); }
    // From another turn image: binds to its model, takes its icon service and uid; anything else
    // (or a turn image never bound) changes nothing.
    int Assign(const qor::IIcon& other) override;
    // -4: the picture needs its colours.
    int Render(qor::IBitmap& bitmap) const override { return (void)bitmap, -4; }
    using icon::IIconBase::Render;
    // 0; -11 without model or icon service; -15 turn kind 0, an empty bitmap, no settings, no
    // pixel memory or an encoding without depth.
    int Render(qor::IBitmap& bitmap, const void* settings) const override;
    qor::SizeType<int> GetSize() const override { return {0, 0}; }
    std::pair<float, float> GetAspectRatio() const override { return {1.0f, 1.0f}; }
    bool IsValid() const override { return m_pModel && m_nTurn != 0; }
    // The clone owns a copy of the junction model: an application may keep it past the record
    // whose model this image is bound to.
    qor::IIcon* Clone() const override;
    // Another turn image with the same turn kind, masks and intermediate turns.
    bool Equals(const qor::IIcon& other) const override;
    const CTurnAGIcon* GetAGIcon() const override { return this; }
    using icon::IIconBase::GetAGIcon;

    eAGTurn GetTurn() const { return m_nTurn; }
    uint16_t GetSlotMask() const { return m_nSlotMask; }
    uint16_t GetRestrictedMask() const { return m_nRestrictedMask; }
    eAGIntermediateTurns GetIntermediateTurns() const { return m_nIntermediateTurns; }
    const qor::IAbstractGeometry* GetModel() const { return m_pModel; }
    icon::Service* GetService() const { return m_pService; }
    // Another image's icon service and uid, the rest of this one staying.
    void TakeServiceAndUid(const CTurnAGIcon& other) { m_pService = other.m_pService, m_nUid = other.m_nUid; }
    // The render's colours for a target of the colour type: bytes 0 and 2 exchanged unless 0.
    void SetColours(const TTurnImageColors& colours, pz::Offscreen::PColorTypes type) const;
    void SetVariants(bool slotVariant, bool arrowVariant, bool intermediateMode) const
    {
        m_bSlotVariant = slotVariant, m_bArrowVariant = arrowVariant, m_bIntermediateMode = intermediateMode;
    }

    // Road piece of a slot index 0..11 and kind 0-3 (0, 1 ordinary outer and inner, 2, 3 at a
    // roundabout); 0 otherwise.
    int GetSlotIcon(int slotIndex, int kind) const;
    // 0 for a kind outside the tables.
    int GetArrowIcon(eAGTurn turn) const;
    // 0 and "false" logged for a kind outside 1..4.
    static int GetITIcon(eAGIntermediateTurns kind);

    // Places one piece; 0, -11 the icon's size cannot be read, -36 it cannot be drawn.
    int BlendNewIcon(int iconId, float anchorX, float anchorY, float scale, float& offsetX, float& offsetY,
                     int centreX, int centreY, int& minX, int& maxX, int& minY, int& maxY, pz::Offscreen& canvas,
                     int layer, bool reference, bool measureOnly) const;
    // Merges a drawn piece into the canvas by the rules of its layer; what falls outside the
    // canvas is left out.
    void AlphaBlendMerge(pz::Offscreen& canvas, pz::Offscreen& piece, int x, int y, int layer) const;

private:
    struct TBox {
        int minX, maxX, minY, maxY;
    };
    void PlaceAll(pz::Offscreen& canvas, int n, float scale, float& offsetX, float& offsetY, TBox& box,
                  bool measureOnly) const;
    uint32_t ArrowColour(const uint8_t* s) const;

    const qor::IAbstractGeometry* m_pModel = nullptr;
    icon::Service* m_pService;
    eAGTurn m_nTurn = -1;
    uint16_t m_nSlotMask = 0;
    uint16_t m_nRestrictedMask = 0;
    eAGIntermediateTurns m_nIntermediateTurns = 0;
    mutable uint32_t m_nSlotOuter = 0;
    mutable uint32_t m_nSlotInner = 0;
    mutable uint32_t m_nArrowOuter = 0;
    mutable uint32_t m_nArrowInner = 0;
    mutable bool m_bSlotVariant = false;
    mutable bool m_bArrowVariant = false;
    mutable bool m_bIntermediateMode = false;
    // The reference colour's bytes in the target's order, set by each render.
    mutable uint8_t m_Reference[4] = {0x00, 0x5B, 0x7F, 0xFF};
    uint32_t m_nUid = 0;
    // A clone's own copy of the model it is bound to.
    std::shared_ptr<const CAbstractGeometry> m_pOwnedModel;
};

} // namespace qorImpl
