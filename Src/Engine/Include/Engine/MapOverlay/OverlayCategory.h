/*
 * Holds a category's two uids, name and icon with a borrowed pointer to the overlay's description,
 * behind whichever category interface the template parameter names.
 */
#pragma once
// One category of an overlay, with its sub-categories fetched from the overlay's description.
#include <API/OverlayCategory.h>
#include <Engine/ApiImpl/CString.h>
#include <Icon/IconContainer.h>
#include <Platform/Alloc/MemMgr.h>

namespace qorImpl {

template <class I> class COverlayCategoryBase : public I, public pzAlloc {
public:
    COverlayCategoryBase() = default;
    // info is not owned and may be null.
    COverlayCategoryBase(const qor::IOverlayInfo* info, int32 uid, int32 overlayUid, const CString& name,
                         const icon::CIconContainer& icon)
        : m_overlayInfo(info), m_uid(uid), m_overlayUid(overlayUid), m_name(name), m_icon(icon)
    {
    }

    int Assign(const qor::IOverlayCategory& other) override;
    bool Equals(const qor::IOverlayCategory& other) const override
    {
        // Both uids must match: category 3 of overlay 10 differs from category 3 of overlay 11.
        // Name and icon are not compared.
        return m_uid == other.GetUid() && m_overlayUid == other.GetOverlayUid();
    }
    int GetUid() const override { return m_uid; }
    int GetOverlayUid() const override { return m_overlayUid; }
    const qor::IString& GetName() const override { return m_name; }
    const qor::IIcon& GetIcon() const override { return m_icon; }
    int GetSubCategories(qor::IList<qor::IOverlayCategory>*& out) const override;
    const qor::IOverlayInfo* GetOverlayInfo() const override { return m_overlayInfo; }
    bool HasSubCategories() const override;

protected:
    // Must stay alive as long as GetOverlayInfo can hand it out; null after default construction.
    const qor::IOverlayInfo* m_overlayInfo = nullptr;
    int32 m_uid = 0;
    int32 m_overlayUid = 0;
    CString m_name;
    icon::CIconContainer m_icon;
};

class COverlayCategory : public COverlayCategoryBase<qor::IOverlayCategory> {
public:
    using COverlayCategoryBase<qor::IOverlayCategory>::COverlayCategoryBase;
};

// Stops including files from instantiating the template implicitly; one source file must hold the
// matching explicit instantiation, or members defined outside the class, such as Assign, fail to
// link.
extern template class COverlayCategoryBase<qor::IOverlayCategory>;

} // namespace qorImpl
