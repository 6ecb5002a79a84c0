#pragma once
// The lane guidance picture of a navigation instruction: one column per lane, composed of
// database icons (direction shapes on a base lane, dividers between lanes), the route's
// directions in the active colour over the others. Drawn into an adjustable bitmap whose width
// it fits to the picture.
#include <EventSource/LanesData.h>
#include <Icon/IconImpl.h>
#include <Platform/DateTime/Time.h>
#include <Platform/Graphics/Offscreen.h>
#include <Platform/STL/shared_ptr.h>

#include <cstdint>

namespace icon {
class Service;
}

namespace qorImpl {

// The settings of Render(IAdjustableBitmap&, settings): colour values with red in the low byte.
struct TLaneImageColors {
    uint32_t background;
    // Directions the route uses.
    uint32_t active;
    // The other directions, every divider and the single-picture lanes.
    uint32_t inactive;
};

// The universal time when the module was loaded: instruction images take as uid the
// milliseconds since then, so that caches keyed by uid never show an old picture.
extern pz::Time UuidRefTime;

class CLaneIcon : public icon::IIconBase {
public:
    // The design height of every lane piece.
    static constexpr int kDesignHeight = 24;
    // The width fit asks the bitmap at most this often: one that answers another height every
    // time would otherwise never settle.
    static constexpr int kMaxFitRounds = 8;

    // No lanes, uid 0, the SDK's icon service.
    CLaneIcon();

    // The old record loses one reference; the uid stays (the owner calls SetUid).
    void SetLaneInfo(pz::shared_ptr<esm::datatypes::ILanesData> lanes) { m_pLanes = std::move(lanes); }
    // Milliseconds since UuidRefTime.
    void SetUid();

    int GetType() const override { return 4; }
    int GetUid() const override { return static_cast<int>(m_nUid); }
    // From another lane image: its lanes, icon service and uid; anything else changes nothing.
    int Assign(const qor::IIcon& other) override;
    // -11 without lanes or icon service, else -15: drawing needs the colours of the other Render.
    int Render(qor::IBitmap& bitmap) const override;
    // 0; -11 no lanes or icon service; -15 bitmap without height or pixels, or no settings (after
    // the width fit); -1 a needed piece without a readable size or a picture of no width.
    int Render(qor::IAdjustableBitmap& bitmap, const void* settings) const override;
    using icon::IIconBase::Render;
    qor::SizeType<int> GetSize() const override { return {0, 0}; }
    std::pair<float, float> GetAspectRatio() const override { return {1.0f, 1.0f}; }
    bool IsValid() const override;
    qor::IIcon* Clone() const override;
    // Another lane image over lanes of the same hash; uids are not compared.
    bool Equals(const qor::IIcon& other) const override;
    const CLaneIcon* GetLaneIcon() const override { return this; }
    using icon::IIconBase::GetLaneIcon;

    // The shape of a direction (see the table in LaneIcon.cpp); 0 and "false" logged for a value
    // outside it.
    static int GetLaneShapeIconId(esm::datatypes::ELaneDirection direction, bool single, bool alone, int mode);
    // The divider of a separator kind 1..13; 0 and "false" logged otherwise.
    static int GetLaneDividerIconId(esm::datatypes::ELaneSeparator separator);
    // The extents of one lane in design pixels (its width is left + base + right) and, for a lane
    // composed of its directions, its mode; false when a needed size cannot be read.
    bool GetLaneIconWidth(const esm::datatypes::ISingleLaneData& lane, bool single, int& left, int& right, int& base,
                          int* mode) const;
    // The picture's width in design pixels; 0 when a lane cannot be measured.
    int ComputeRequiredWidth() const;
    // The icon's natural size from the icon service; false (values untouched) on failure.
    bool GetIconSize(icon::IconImpl& icon, int& width, int& height) const;

private:
    // Every lane of the picture has exactly one direction.
    bool AllSingle() const;
    int Width(int id, bool& ok) const;
    // Draws one piece at x into target; false when it could not be drawn.
    bool DrawPiece(pz::Offscreen& target, int id, float pieceWidth, int x, uint32_t colour) const;
    // The divider of a lane at the pen; false when its width cannot be read.
    bool DrawDivider(pz::Offscreen& target, esm::datatypes::ELaneSeparator separator, float scale, float& x,
                     uint32_t colour) const;
    // One lane at the pen, advanced past it; false when a needed size cannot be read.
    bool DrawLane(pz::Offscreen& target, const esm::datatypes::ISingleLaneData& lane, bool single, float scale,
                  float& x, const TLaneImageColors& colours) const;

    pz::shared_ptr<esm::datatypes::ILanesData> m_pLanes;
    icon::Service* m_pService;
    // Scratch for each piece before it is blended onto the target.
    mutable pz::Offscreen m_PieceImage;
    uint32_t m_nUid = 0;
};

} // namespace qorImpl
