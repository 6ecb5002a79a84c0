// The info tool's highlight operations over its map of highlight providers.
#include <Engine/ApiImpl/MapView/HighlightDataProvider.h>

#include <Engine/ApiImpl/CString.h>
#include <Engine/ApiImpl/CoordinatesImpl.h>
#include <Engine/ApiImpl/ListImpl.h>
#include <Engine/ApiImpl/MapView/InfoTool.h>
#include <Engine/ApiImpl/MapViewImpl.h>

namespace qorImpl {

namespace {

// The store of the map's points of interest, which overlay items stand in as.
constexpr int kPoiStoreId = 0x18000000;

// An API landmark as the engine's: a copy of it (the position follows from its coordinates).
pz::shared_ptr<CLandmark> FromApi(const qor::ILandmark& landmark)
{
    pz::shared_ptr<CLandmark> out = pz::make_shared<CLandmark>();
    // A failed allocation is handed on as null, which makes ActivateHighlight give up before any
    // provider is touched.
    if (out)
        out->Assign(landmark);
    return out;
}

// The tool's const queries go through the same operations; they change nothing.
CInfoToolHighlights Over(const CInfoTool* tool, CMapView* view, const CInfoToolHighlights::THighlights& highlights)
{
    // The casts remove the compiler's protection, so only the const operations may be called on
    // the result. Activating or deactivating through it would change the providers of a const
    // tool.
    return CInfoToolHighlights(const_cast<CInfoTool*>(tool), view, const_cast<CInfoToolHighlights::THighlights&>(highlights));
}

} // namespace

// Shows the landmarks under id, replacing what that id held before. Asking again for the same
// landmarks and settings keeps the current provider and reports success without rebuilding it.
bool CInfoToolHighlights::Activate(const pz::vector<pz::shared_ptr<CLandmark>>& landmarks,
                                   const qor::RenderSettings<>& settings, unsigned short id)
{
    // The lookup inserts a null entry for a new id, and the reference lets the new provider be
    // stored in place. If making the provider fails, the null entry stays, which is why the other
    // operations test the pointer as well as the id.
    pz::shared_ptr<CHighlightDataProvider>& entry = m_highlights[id];
    if (entry) {
        if (entry->IsSame(landmarks, settings))
            return true;
        // Dropping the shared pointer ends the provider only if nobody else holds it, so the old
        // one is shut down explicitly.
        entry->Destroy();
    }
    const pz::shared_ptr<CHighlightDataProvider> made = pz::make_shared<CHighlightDataProvider>(m_tool, m_view, id);
    // Stored before Init runs, so the entry remains under id even if Init fails, and
    // DeactivateHighlight can still remove it.
    entry = made;
    return made && made->Init(landmarks, settings);
}

bool CInfoToolHighlights::ActivateHighlight(const qor::IList<qor::ILandmark>& items,
                                            const qor::RenderSettings<>& settings, unsigned short id)
{
    pz::vector<pz::shared_ptr<CLandmark>> landmarks;
    for (int i = 0, n = items.GetCount(); i < n; ++i) {
        const qor::ILandmark* item = items.GetItem(i);
        // A null item becomes a blank landmark instead of being dropped, which keeps the landmarks
        // in step with the caller's indices.
        pz::shared_ptr<CLandmark> landmark = item ? FromApi(*item) : pz::make_shared<CLandmark>();
        if (!landmark)
            return false;
        landmarks.push_back(landmark);
    }
    return Activate(landmarks, settings, id);
}

bool CInfoToolHighlights::ActivateHighlight(const qor::IList<qor::IOverlayItem>& items,
                                            const qor::RenderSettings<>& settings, unsigned short id)
{
    // Built here rather than as an API list: the engine's landmarks carry the items' icons.
    pz::vector<pz::shared_ptr<CLandmark>> landmarks;
    for (int i = 0, n = items.GetCount(); i < n; ++i) {
        const pz::shared_ptr<CLandmark> landmark = pz::make_shared<CLandmark>();
        if (!landmark)
            return false;
        // Added before the item is examined, so an item skipped below still holds its place as a
        // blank landmark.
        landmarks.push_back(landmark);
        const qor::IOverlayItem* item = items.GetItem(i);
        if (!item)
            continue;
        const qor::Coordinates coordinates = item->GetCoordinates();
        const qor::IIcon* icon = item->GetIcon();
        // Coordinates and icon are both required; with either missing, not even the name is
        // copied.
        if (!coordinates.getConst() || !icon)
            continue;
        const qor::String name = item->GetName();
        if (const qor::IString* text = name.getConst())
            if (text->GetLength() > 0)
                landmark->SetName(qorImpl::CString(pz::StringW(text->GetData())));
        landmark->m_nLandmarkStoreId = kPoiStoreId;
        // The id is the icon's, not the item's, so items whose icons share a uid also share the
        // landmark id.
        landmark->m_nLandmarkId = icon->GetUid();
        // Coordinates and map position are both set from this one copy, so they cannot disagree.
        const CCoordinates at(*coordinates.getConst());
        landmark->SetCoordinates(at);
        landmark->SetPosition(at.ToVec2i());
        landmark->SetIcon(*icon);
    }
    return Activate(landmarks, settings, id);
}

// Appends to out without clearing it. The first nonzero result of AppendItem ends the loop and is
// returned, with the landmarks added so far left in the list. An unknown id gives -11.
int CInfoToolHighlights::GetHighlight(qor::IList<qor::ILandmark>& out, unsigned int id) const
{
    const auto found = m_highlights.find(id);
    if (found == m_highlights.end() || !found->second)
        return -11;
    for (const pz::shared_ptr<CHighlightDataProvider::CItem>& item : found->second->GetItems())
        if (const int result = out.AppendItem(item->GetLandmark()))
            return result;
    return 0;
}

pz::Envelope<int> CInfoToolHighlights::GetHighlightRect(unsigned int id) const
{
    const auto found = m_highlights.find(id);
    if (found == m_highlights.end() || !found->second)
        return pz::Envelope<int>();
    return found->second->GetRect();
}

int CInfoToolHighlights::DeactivateHighlight(unsigned int id)
{
    const auto found = m_highlights.find(id);
    // Only a missing id is an error. A null entry is still erased and counts as success.
    if (found == m_highlights.end())
        return -11;
    if (found->second)
        found->second->Destroy();
    m_highlights.erase(found);
    return 0;
}

void CInfoToolHighlights::DeactivateHighlights()
{
    // Each provider is destroyed while the map still holds it; clearing comes last.
    for (auto& entry : m_highlights)
        if (entry.second)
            entry.second->Destroy();
    m_highlights.clear();
}

// Maps an item to the index of the item that leads its label group. With items A, B, C and a group
// led by A that contains C, item 2 gives 0; an item in no group gives its own index. An unknown id
// or a negative index gives -15, an index past the end -12.
int CInfoToolHighlights::GetHighlightGroupItemIndex(int item, unsigned int id) const
{
    const auto found = m_highlights.find(id);
    if (m_highlights.empty() || found == m_highlights.end() || !found->second)
        return -15;
    const pz::vector<pz::shared_ptr<CHighlightDataProvider::CItem>>& items = found->second->GetItems();
    // Must precede the cast below: -1 as a size_t would be a huge value and be reported as -12.
    if (item < 0)
        return -15;
    if (size_t(item) >= items.size())
        return -12;
    const dp::ITileObject* target = items[size_t(item)].get();
    if (m_view)
        m_view->ParseGroupLabels(
            [&target](const dp::ITileObject* group, const dp::ITileObject* member, unsigned int source,
                      unsigned int param) {
                // Labels of other sources are passed over, as are groups that do not involve the
                // target. Only the low byte of source is compared.
                if (param != CHighlightDataProvider::kParam || (source & 0xFF) != CHighlightDataProvider::kSource ||
                    (group != target && member != target))
                    return true;
                target = group;
                return false;
            });
    for (size_t i = 0; i < items.size(); ++i)
        if (items[i].get() == target)
            return int(i);
    // Reached when the group's leader is not one of this highlight's items.
    return -11;
}

// Gives the first provider in the map's order, so with several highlights active the others are
// not reachable this way.
const dp::CDataProvider* CInfoToolHighlights::GetHighlightDataProvider() const
{
    for (const auto& entry : m_highlights)
        if (entry.second)
            return entry.second.get();
    return nullptr;
}

// Clears only the back pointers: the providers are neither destroyed nor removed from the map. The
// tool's destructor relies on this.
void CInfoToolHighlights::DetachAll()
{
    for (auto& entry : m_highlights)
        if (entry.second)
            entry.second->SetInfoTool(nullptr);
}

// The tool's own highlight operations, over its map of providers.

bool CInfoTool::ActivateHighlight(const qor::IList<qor::ILandmark>& items, const qor::RenderSettings<>& settings,
                                  unsigned short id)
{
    // The helper lives for this call only; what lasts between calls is the tool's own
    // m_highlights.
    return CInfoToolHighlights(this, m_mapView, m_highlights).ActivateHighlight(items, settings, id);
}

bool CInfoTool::ActivateHighlight(const qor::IList<qor::IOverlayItem>& items, const qor::RenderSettings<>& settings,
                                  unsigned short id)
{
    return CInfoToolHighlights(this, m_mapView, m_highlights).ActivateHighlight(items, settings, id);
}

int CInfoTool::GetHighlight(qor::IList<qor::ILandmark>& out, unsigned int id) const
{
    return Over(this, m_mapView, m_highlights).GetHighlight(out, id);
}

pz::Envelope<int> CInfoTool::GetHighlightRect(unsigned int id) const
{
    return Over(this, m_mapView, m_highlights).GetHighlightRect(id);
}

int CInfoTool::DeactivateHighlight(unsigned int id)
{
    return CInfoToolHighlights(this, m_mapView, m_highlights).DeactivateHighlight(id);
}

void CInfoTool::DeactivateHighlights() { CInfoToolHighlights(this, m_mapView, m_highlights).DeactivateHighlights(); }

int CInfoTool::GetHighlightGroupItemIndex(int item, unsigned int id) const
{
    return Over(this, m_mapView, m_highlights).GetHighlightGroupItemIndex(item, id);
}

// The pointer is borrowed. Replacing or deactivating that highlight may end the provider, so it
// should not be kept across such calls.
const dp::CDataProvider* CInfoTool::GetHighlightDataProvider() const
{
    return Over(this, m_mapView, m_highlights).GetHighlightDataProvider();
}

} // namespace qorImpl
