// Overlay categories: copies and the sub-categories of the overlay's description.
#include <Engine/MapOverlay/OverlayCategory.h>

#include <API/OverlayInfo.h>

namespace qorImpl {

template <class I> int COverlayCategoryBase<I>::Assign(const qor::IOverlayCategory& other)
{
    if (&other == this)
        return 0;
    m_overlayInfo = other.GetOverlayInfo();
    m_uid = other.GetUid();
    m_overlayUid = other.GetOverlayUid();
    // Both copies run before either result is looked at, so a name that fails does not keep the
    // icon from being taken over.
    const int named = m_name.Assign(other.GetName());
    const int iconed = m_icon.Assign(other.GetIcon());
    return FirstFailure(named, iconed);
}

template <class I> int COverlayCategoryBase<I>::GetSubCategories(qor::IList<qor::IOverlayCategory>*& out) const
{
    if (!m_overlayInfo)
        return -4;
    return m_overlayInfo->GetCategories(out, m_uid);
}

template <class I> bool COverlayCategoryBase<I>::HasSubCategories() const
{
    return m_overlayInfo && m_overlayInfo->HasCategories(m_uid);
}

// The members above are defined here and not inline, so code elsewhere links against this
// instantiation; another interface type would need its own line.
template class COverlayCategoryBase<qor::IOverlayCategory>;

} // namespace qorImpl
