/*
 * Forwards calls to a shared overlay icon, so copying an item copies a pointer and not the data
 * behind it. An item without an icon is valid: the inline getters then answer 0, null, false or -4
 * instead of failing. The position type holds such an item by value and adds a distance, and
 * engine code gets back to the icon through GetOverlayIcon.
 */
#pragma once
// An overlay item as the application sees it: a thin handle over the overlay icon that does the
// work; and the same item with the distance at which the alarm service reported it.
#include <API/OverlayItem.h>
#include <Engine/MapOverlay/OverlayIcon.h>

namespace qorImpl {

// Keeps its icon alive but not the manager, which the icon holds only weakly, so an item can
// outlive its overlay.
class COverlayItem : public qor::IOverlayItem, public pzAlloc {
public:
    COverlayItem() = default;
    explicit COverlayItem(pz::shared_ptr<IOverlayIcon> icon) : m_icon(std::move(icon)) {}
    // Both items then point at one icon, so m_flags changed through one is seen through the other.
    COverlayItem(const COverlayItem& other) : qor::IOverlayItem(other), pzAlloc(), m_icon(other.m_icon) {}
    COverlayItem& operator=(const COverlayItem& other)
    {
        m_icon = other.m_icon;
        return *this;
    }

    // Shares the other item's icon.
    int Assign(const qor::IOverlayItem& other) override;
    bool Equals(const qor::IOverlayItem& other) const override;
    int GetUid() const override { return m_icon ? m_icon->GetUid() : 0; }
    // Through the icon's owning manager; null once it is gone.
    const qor::IOverlayInfo* GetOverlayInfo() const override;
    qor::Coordinates GetCoordinates() const override;
    qor::String GetName() const override;
    const qor::IIcon* GetIcon() const override { return m_icon ? m_icon->GetIcon() : nullptr; }
    qor::String GetPreviewUrl(const qor::SizeType<int>& size) const override;
    int GetPreviewData(qor::IString& out, qor::EPreviewDataType type) const override
    {
        return m_icon ? m_icon->GetPreviewData(out, type) : -4;
    }
    int GetPreviewData(qor::IList<qor::IParameter>& out) const override
    {
        return m_icon ? m_icon->GetPreviewData(out) : -4;
    }
    bool HasPreviewExtendedData() const override { return m_icon && m_icon->HasPreviewExtendedData(); }
    int GetPreviewExtendedData(qor::IList<qor::IParameter>& out,
                               qor::Listener<qor::IProgressListener> listener) const override
    {
        // An icon that keeps the IOverlayIcon default answers -4 too, so the code alone does not
        // tell the two cases apart.
        return m_icon ? m_icon->GetPreviewExtendedData(out, listener) : -4;
    }
    void CancelGetPreviewExtendedData(qor::Listener<qor::IProgressListener> listener) const override
    {
        if (m_icon)
            m_icon->CancelGetPreviewExtendedData(listener);
    }
    int GetCategoryId() const override { return m_icon ? m_icon->GetCategoryId() : 0; }

    // Refers to the member itself: copy the pointer to keep the icon beyond this item's life or
    // its next assignment.
    const pz::shared_ptr<IOverlayIcon>& GetOverlayIcon() const { return m_icon; }

private:
    pz::shared_ptr<IOverlayIcon> m_icon;
};

class COverlayItemPosition : public qor::IOverlayItemPosition, public pzAlloc {
public:
    COverlayItemPosition() = default;
    COverlayItemPosition(pz::shared_ptr<IOverlayIcon> icon, int32 distance)
        : m_item(std::move(icon)), m_distance(distance)
    {
    }

    int Assign(const qor::IOverlayItemPosition& other) override;
    const qor::IOverlayItem& GetOverlayItem() const override { return m_item; }
    int GetDistance() const override { return m_distance; }
    // Changes this position only; others sharing the icon keep their own distance.
    void SetDistance(int32 metres) { m_distance = metres; }
    const pz::shared_ptr<IOverlayIcon>& GetOverlayIcon() const { return m_item.GetOverlayIcon(); }

private:
    COverlayItem m_item;
    // A default position also reads 0, so test the icon before trusting the distance.
    int32 m_distance = 0;
};

} // namespace qorImpl
