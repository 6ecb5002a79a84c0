// The overlays of a collection with their chosen categories.
#include <Engine/MapOverlay/OverlayCollection.h>

#include <API/OverlayCategory.h>
#include <API/OverlayInfo.h>
#include <Engine/ApiImpl/ListImpl.h>
#include <Engine/ApiImpl/OverlayServiceImpl.h>
#include <Engine/ApiImpl/SDKImpl.h>
#include <Platform/STL/stl_vector.h>

namespace overlay_collection {

// The listed manager of the overlay, empty without a service or listing.
COverlayManagerPtr ListedManager(int overlayUid)
{
    qorImpl::COverlayService* service = qorImpl::SDK::GetOverlayService();
    return service ? service->GetOverlayManager(overlayUid) : COverlayManagerPtr();
}

void GiveBack(int overlayUid)
{
    if (qorImpl::COverlayService* service = qorImpl::SDK::GetOverlayService())
        service->RemoveOverlayManager(overlayUid);
}

// Calls f(uid) for each top-level category of the manager's overlay; false when the description
// gives no list of them.
template <class F> bool ForEachTopCategory(const COverlayManager& manager, F f)
{
    const qor::IOverlayInfo* info = manager.GetOverlayInfo();
    qor::IList<qor::IOverlayCategory>* list = nullptr;
    // The uid 0 asks for the top level. An empty list still counts as success: f is not called and
    // the result is true.
    if (!info || info->GetCategories(list, 0) != 0 || !list)
        return false;
    for (int i = 0, n = list->GetCount(); i < n; ++i)
        if (const qor::IOverlayCategory* category = list->GetItem(i))
            f(category->GetUid());
    // The items are used only while the list is held; f gets the plain uid, which stays valid
    // afterwards.
    list->Release();
    return true;
}

} // namespace overlay_collection

namespace qorImpl {

using namespace overlay_collection;

COverlayCollection::~COverlayCollection()
{
    // Once the SDK is gone there is no service to give anything back to, and the entries just go
    // with the member.
    if (m_overlays.empty() || !SDK::IsValid())
        return;
    // Our reference goes first, so that the service's own entry can be the last holder.
    for (TEntry& entry : m_overlays) {
        // The uid is read before the reset, which may destroy the manager.
        const int uid = entry.first ? entry.first->GetOverlayUid() : 0;
        entry.first.reset();
        GiveBack(uid);
    }
}

void COverlayCollection::CopyEntries(const COverlayCollection& other)
{
    if (&other == this)
        return;
    pz::vector<int> leaving;
    // Collected before the assignment, which overwrites the entries. With overlays 1 and 2 here
    // and 2 and 3 in the other collection, only 1 is given back, after the assignment has dropped
    // our reference to it.
    for (const TEntry& entry : m_overlays)
        if (entry.first && other.GetIndexOf(entry.first->GetOverlayUid()) == -1)
            leaving.push_back(entry.first->GetOverlayUid());
    m_overlays = other.m_overlays;
    if (!SDK::IsValid())
        return;
    for (const int uid : leaving)
        GiveBack(uid);
}

int COverlayCollection::GetIndexOf(int overlayUid) const
{
    for (size_t i = 0; i < m_overlays.size(); ++i)
        if (m_overlays[i].first && m_overlays[i].first->GetOverlayUid() == overlayUid)
            return int(i);
    return -1;
}

bool COverlayCollection::Contains(int overlayUid, int categoryUid) const
{
    const int index = GetIndexOf(overlayUid);
    return index != -1 && m_overlays[size_t(index)].second.count(categoryUid) != 0;
}

const qor::IOverlayInfo* COverlayCollection::GetOverlay(int index) const
{
    if (!ListIndexInside(index, m_overlays.size()))
        return nullptr;
    const COverlayManagerPtr& manager = m_overlays[size_t(index)].first;
    return manager ? manager->GetOverlayInfo() : nullptr;
}

int COverlayCollection::AddOnlineOverlay(int overlayUid)
{
    if (Contains(overlayUid))
        return -5;
    COverlayManagerPtr manager = ListedManager(overlayUid);
    if (!manager)
        return -11;
    m_overlays.push_back(TEntry(manager, pz::set<int>()));
    pz::set<int>& chosen = m_overlays.back().second;
    // The categories go straight into the stored entry, before the update is told, so observers
    // see the full choice. The result is not needed: an overlay without a category list is added
    // with an empty choice.
    ForEachTopCategory(*manager, [&chosen](int uid) { chosen.insert(uid); });
    NotifyCollectionUpdated();
    return 0;
}

int COverlayCollection::AddOnlineOverlay(int overlayUid, int categoryUid)
{
    COverlayManagerPtr manager = ListedManager(overlayUid);
    if (!manager)
        return -11;
    bool known = false;
    // Checked before anything changes. Only top-level categories are compared, so the uid of a
    // sub-category is answered with -15, as is an overlay that gives no list.
    if (!ForEachTopCategory(*manager, [&known, categoryUid](int uid) { known = known || uid == categoryUid; }) || !known)
        return -15;
    const int index = GetIndexOf(overlayUid);
    if (index == -1) {
        pz::set<int> chosen;
        chosen.insert(categoryUid);
        m_overlays.push_back(TEntry(manager, chosen));
        NotifyCollectionUpdated();
        return 0;
    }
    // The overlay stays in: a change of its categories alone is not told.
    return m_overlays[size_t(index)].second.insert(categoryUid).second ? 0 : -5;
}

int COverlayCollection::RemoveOverlayByIndex(int index)
{
    if (!ListIndexInside(index, m_overlays.size()))
        return -12;
    return DropEntry(index);
}

// The index must already be checked, as both RemoveOverlayByIndex forms do.
int COverlayCollection::DropEntry(int index)
{
    // Asked while the entry still holds the manager: the service keeps it, and the overlay can
    // be added again.
    GiveBack(m_overlays[size_t(index)].first->GetOverlayUid());
    m_overlays.erase(m_overlays.begin() + index);
    NotifyCollectionUpdated();
    return 0;
}

int COverlayCollection::RemoveOverlayByIndex(int index, int categoryUid)
{
    if (!ListIndexInside(index, m_overlays.size()))
        return -12;
    pz::set<int>& chosen = m_overlays[size_t(index)].second;
    if (chosen.erase(categoryUid) == 0)
        return -11;
    // An overlay goes with its last category: taking 5 from {5} drops the entry and tells the
    // update, while taking 5 from {5, 7} leaves the overlay in and tells nothing. A category that
    // was not chosen returned above, so an entry with an empty choice is not dropped this way.
    return chosen.empty() ? DropEntry(index) : 0;
}

void COverlayCollection::RemoveAll()
{
    // An empty collection returns early, so no update is told when nothing has changed.
    if (m_overlays.empty())
        return;
    m_overlays.clear();
    NotifyCollectionUpdated();
}

} // namespace qorImpl
