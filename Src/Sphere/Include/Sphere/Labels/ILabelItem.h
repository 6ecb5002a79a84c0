#pragma once
// The label vocabulary shared by every label kind, collector and the labeller: the label item with
// its fade record, the hit-testable label, the label that groups others, the space reservation and
// the labels one collector made for one graphic component.
#include <Platform/Alloc/MemMgr.h>
#include <Platform/Math/Envelope.h>
#include <Platform/Math/Vectors/Vector2.h>
#include <Platform/Math/Vectors/Vector3.h>
#include <Platform/STL/shared_ptr.h>
#include <Platform/STL/stl_pair.h>
#include <Platform/STL/stl_vector.h>
#include <Platform/Strings/DString.h>
#include <Platform/Types.h>

class C3DCameraView;
class Camera;
class CSphere;
class CSphereDataCameraSpecific;
class IGraphicComponent;
class IRenderLayer;
class NCLabeller;
class NCTROL;
namespace dp {
class ITileObject;
}

// The anchor of a label on the unit globe; on a 3D map lifted by the terrain under it. False (out
// untouched) while that terrain's elevation is not known yet. state may be null (a flat map).
bool ComputeLabelPoint3D(CSphere& sphere, CSphereDataCameraSpecific* state, const pz::Vec2<int>& position,
                         pz::Vec3<double>& out);

// Fade times in milliseconds of the labeller's clock; -1 = unset.
struct TFadeItem {
    int64 m_fadeOutTime = -1;
    int64 m_fadeInTime = -1;
};

class ILabelItem : public pzAlloc, public TFadeItem {
public:
    // Bits of m_flags.
    enum : uint8 {
        eFadingOut = 0x01,
        eAnchorModeMask = 0x06,   // 0: icon box centred on the anchor; else it stands above it
        ePositionStateMask = 0x38, // non-zero: the 3D point must be recomputed
        ePositionStateShift = 3,
    };

    ILabelItem() = default;
    virtual ~ILabelItem() = default;
    ILabelItem(const ILabelItem&) = delete;
    ILabelItem& operator=(const ILabelItem&) = delete;

    // Default visibility test: computes the 3D point when it is missing (false while the terrain
    // under it is not known), then the view's frustum, and at level 8 or less the far hemisphere.
    virtual bool Preprocess(IRenderLayer* layer, Camera* camera, C3DCameraView* view, unsigned int level);
    virtual bool PrepareForRender(C3DCameraView* view, Camera* camera, NCLabeller* labeller, IRenderLayer* layer) = 0;
    virtual bool IsSelectable() const { return false; }
    virtual bool IsSelected(pz::Envelope<int> screenRect, pz::Envelope<int> mapRect, float factor);
    virtual bool IsForceRenderLastFlag() const { return false; }
    // Clears the 3D point and sets position state 1; the other flag bits stay.
    virtual void ResetLabel();
    // (width ratio, height ratio).
    virtual pz::pair<float, float> GetIconAspectRatio() { return pz::pair<float, float>(1.0f, 1.0f); }
    virtual int GetPriority() const { return 0; }
    virtual dp::ITileObject* GetTileObject() { return nullptr; }
    virtual int GetIconSize() const { return 0; }
    virtual pz::Envelope<int> GetTextRectangle() const { return pz::Envelope<int>(); }
    virtual pz::Vec2<int> GetPos2D() { return m_position; }

    int GetPositionState() const { return (m_flags & ePositionStateMask) >> ePositionStateShift; }
    int GetAnchorMode() const { return (m_flags & eAnchorModeMask) >> 1; }

    pz::StringW m_text;
    int32 m_textSize = -1;             // font size of the last measure; -1 = not measured
    pz::Vec2<int> m_position;          // anchor in engine coordinates
    pz::Vec3<double> m_point3D;        // anchor on the globe; (0, 0, 0) = not computed
    uint16 m_placementRank = 0;        // 1-based rank in the last placement; 0 = not placed
    uint8 m_flags = 0;
    int32 m_lastTextPosition = 0;
    uint8 m_highlighted = 0;
    uint32 m_layerId = 0xFFFFFFFF;
};

// A label that answers hit tests by its icon box around the anchor and its text rectangle.
class ISelectableLabel : public ILabelItem {
public:
    bool IsSelected(pz::Envelope<int> screenRect, pz::Envelope<int> mapRect, float factor) override;
    int GetIconSize() const override { return m_iconSize; }
    pz::Envelope<int> GetTextRectangle() const override { return m_textRect; }

    int32 m_iconSize = 0;      // pixels, of the last placement
    pz::Envelope<int> m_textRect; // screen pixels, of the last placement
};

// A label standing for a group of labels.
class IGroupLabel : public ISelectableLabel {
public:
    virtual bool IsExpired() const = 0;
    virtual int GetDataProviderID() = 0;
    virtual int GetDataParamId() = 0;

    void SetHeadId(int16 id) { m_headId = id; }
    int16 GetHeadId() const { return m_headId; }
    void MarkDeleted() { m_deleted = 1; }
    bool HasDeleteFlag() const { return m_deleted != 0; }
    pz::vector<pz::shared_ptr<IGroupLabel>>& GetChilds() { return m_childs; }
    int GetChildsCount() const { return int(m_childs.size()); }
    void AddChildren(pz::shared_ptr<IGroupLabel> child) { m_childs.push_back(child); }
    // An index outside the list does nothing.
    void RemoveChildren(int index);
    void RemoveChildrens() { m_childs.clear(); }

    uint8 m_deleted = 0;
    int16 m_headId = 0;
    pz::vector<pz::shared_ptr<IGroupLabel>> m_childs;
};

// An object that keeps screen space free of labels marks it at the start of every placement pass.
class ITrolReserve : public pzAlloc {
public:
    virtual void Reserve(NCTROL* mask, C3DCameraView* view, Camera* camera) = 0;

protected:
    ~ITrolReserve() = default;
};

// The labels one collector made for one graphic component; owns and deletes them.
class TComponentLabels : public pzAlloc {
public:
    explicit TComponentLabels(const pz::shared_ptr<IGraphicComponent>& component);
    ~TComponentLabels();
    TComponentLabels(const TComponentLabels&) = delete;
    TComponentLabels& operator=(const TComponentLabels&) = delete;

    // The component is gone (or going on another thread), or its data tile, or else the data tile
    // of the component drawn in its place, needs an update.
    bool IsExpired() const;

    pz::weak_ptr<IGraphicComponent> m_component;
    pz::vector<ILabelItem*> m_labels;
};
