/*
 * Finds the stretches of a route that no other labelled route on the map runs over, puts labels on
 * them and serves these as tile items. IsTileCached first compares the known siblings with the
 * current routes collection and rebuilds labels and tile table when they differ. CreateTile then
 * makes the tile object, and Process fills it with the labels inside its envelope. Siblings,
 * labels and the tile table change only under the write lock of m_lock, while a label's text and
 * icons are looked up at the moment they are asked for.
 */
#include <Engine/Navigation/RouteDataProviderSys.h>

#include <Engine/ApiImpl/MapViewImpl.h>
#include <Engine/ApiImpl/RoutesCollection.h>
#include <Engine/ApiImpl/SDKImpl.h>
#include <Icon/IconImpl.h>
#include <QTreeTools/QTreeDef.h>
#include <Routing/Description/RouteDescriptionImpl.h>
#include <Routing/RoutingEngine.h>
#include <Sphere/Labels/LabelRecords.h>

#include <Platform/STL/stl_algo.h>
#include <Platform/Threads/ReadWriteThreadSafe.h>

namespace {

// A first stretch that ends at a shared link is labelled only beyond this share of the route.
constexpr double kFirstStretchMinShare = 0.1;

// The live route of an entry that may stand against this provider's route: ready, a route result
// (not a range), not a draft, and labelled. Empty otherwise.
pz::shared_ptr<CRouteSys> QualifyingRoute(const qorImpl::CRoutesCollection::TShown& entry, const CRouteSys* own)
{
    pz::shared_ptr<CRouteSys> route = entry.m_route;
    // The provider's own route must not pass: every one of its links would then count as shared
    // and no stretch would be left to label.
    if (!route || route.get() == own)
        return pz::shared_ptr<CRouteSys>();
    const CRoutingEngine* engine = route->GetRoutingEngine();
    if (!engine || !engine->IsReady() || route->GetResultType() != 0 ||
        route->GetPreferences().GetResultDetails() == 1 || !qorImpl::CRoutesCollection::HasLabel(entry))
        return pz::shared_ptr<CRouteSys>();
    return route;
}

} // namespace

// ---------------------------------------------------------------------------------------------
// Labels and tiles

const char16_t* CRouteLabelDataProvider::CLabel::GetText() const
{
    // The caller gets a bare pointer, so each distinct text is kept in m_texts and stays valid
    // after the label's text changes. The entries are shared pointers, so growth of the list does
    // not move the strings.
    const qorImpl::CRoutesCollection* routes = CurrentRoutes();
    const pz::shared_ptr<CRouteSys> route = m_provider->m_route.lock();
    const pz::StringW text = routes ? routes->GetLabelText(route.get()) : pz::StringW();
    pz::ThreadSyncLock lock(m_handedSync);
    // Newest first: the text rarely changes.
    for (size_t i = m_texts.size(); i-- > 0;)
        if (m_texts[i]->Compare(text.GetPtr() ? text.GetPtr() : u"") == 0)
            return m_texts[i]->GetPtr();
    m_texts.push_back(pz::make_shared<pz::StringW>(text));
    return m_texts.back()->GetPtr();
}

// Returns the first icon of the current list, or null when there is none. The list goes into
// m_iconLists once, which keeps the returned pointer's icon alive after the collection switches to
// another list.
const icon::CProtofileIcon* CRouteLabelDataProvider::CLabel::GetIcon() const
{
    const qorImpl::CRoutesCollection* routes = CurrentRoutes();
    const pz::shared_ptr<CRouteSys> route = m_provider->m_route.lock();
    const pz::shared_ptr<const qorImpl::CRoutesCollection::TIcons> icons =
        routes ? routes->GetLabelIcons(route.get()) : pz::shared_ptr<const qorImpl::CRoutesCollection::TIcons>();
    if (!icons || icons->empty())
        return nullptr;
    {
        pz::ThreadSyncLock lock(m_handedSync);
        bool held = false;
        for (const auto& list : m_iconLists)
            held = held || list == icons;
        if (!held)
            m_iconLists.push_back(icons);
    }
    return icon::IIconBase::GetProtofileIcon(icons->front().get());
}

// Returns the list by value, so unlike GetIcon it has nothing to retain. A missing view or list
// gives an empty vector.
pz::vector<pz::shared_ptr<qor::IIcon>> CRouteLabelDataProvider::CLabel::GetIcons() const
{
    const qorImpl::CRoutesCollection* routes = CurrentRoutes();
    const pz::shared_ptr<CRouteSys> route = m_provider->m_route.lock();
    const pz::shared_ptr<const qorImpl::CRoutesCollection::TIcons> icons =
        routes ? routes->GetLabelIcons(route.get()) : pz::shared_ptr<const qorImpl::CRoutesCollection::TIcons>();
    return icons ? *icons : pz::vector<pz::shared_ptr<qor::IIcon>>();
}

pz::shared_ptr<dp::CSymbolDataProvider::CSymbolTile::CSymbol> CRouteLabelDataProvider::TTile::GetItemAt(uint32 index,
                                                                                                     uint32 access)
{
    (void)access;
    if (index >= m_items.size())
        return pz::shared_ptr<CSymbol>();
    return m_items[index];
}

// ---------------------------------------------------------------------------------------------
// The provider

CRouteLabelDataProvider::CRouteLabelDataProvider(const pz::shared_ptr<CRouteSys>& route) : m_route(route) {}

CRouteLabelDataProvider::~CRouteLabelDataProvider()
{
    m_siblings.clear();
    m_labels.clear();
    m_tiles.clear();
}

// Null without a current map view; callers treat that as having no routes at all.
qorImpl::CRoutesCollection* CRouteLabelDataProvider::CurrentRoutes()
{
    qorImpl::CMapView* view = qorImpl::SDK::GetCurrentMapView();
    return view ? view->RoutesCollection() : nullptr;
}

void CRouteLabelDataProvider::BuildQtree()
{
    // Rebuild takes no lock itself and expects m_lock held for writing.
    pz::ReadWriteThreadSafe::PRWSync hold;
    hold.LockForWrite(m_lock);
    Rebuild();
}

void CRouteLabelDataProvider::Rebuild()
{
    // Cleared before the route is looked at, so a route that has gone or has no description ends
    // up with no labels and no tiles.
    m_tiles.clear();
    m_labels.clear();
    const pz::shared_ptr<CRouteSys> route = m_route.lock();
    const CRouteDescription* own = route ? route->GetDescription() : nullptr;
    if (!own)
        return;

    // Every link a sibling runs over, sorted for the binary search of each own link. A sibling
    // that has gone shares nothing.
    pz::vector<uint64> shared;
    for (const pz::weak_ptr<const CRouteSys>& held : m_siblings) {
        const pz::shared_ptr<const CRouteSys> sibling = held.lock();
        const CRouteDescription* description = sibling ? sibling->GetDescription() : nullptr;
        if (!description)
            continue;
        for (IRDIterRLEx it = description->beginRLEx(0, 1, 0), end = description->endRLEx(IRouteDescription::kRLExWholeRoute);
             it != end; ++it)
            shared.push_back(it->GetUUID());
    }
    // The binary search below needs sorted ids. Removing duplicates only shortens the table where
    // several siblings run over the same link.
    pz::sort(shared.begin(), shared.end());
    shared.erase(pz::unique(shared.begin(), shared.end()), shared.end());

    // i is the index of the link, s the first link of the open unshared stretch or -1, and d that
    // stretch's length in metres so far. first stays true until a shared link is met, so a stretch
    // closed while it is true began at link 0.
    int i = 0;
    int s = -1;
    uint32 d = 0;
    bool first = true;
    for (IRDIterRLEx it = own->beginRLEx(0, 1, 0), end = own->endRLEx(IRouteDescription::kRLExWholeRoute);
         it != end; ++it, ++i) {
        const IRDRouteLink* link = it.operator->();
        const uint64 id = link->GetUUID();
        const auto pos = pz::lower_bound(shared.begin(), shared.end(), id);
        if (pos == shared.end() || *pos != id) {
            // With links 0 to 2 unshared and link 3 shared, s becomes 0 here, d sums three links,
            // and link 3 closes the stretch.
            if (s == -1)
                s = i;
            d += link->GetTimeDistance().GetDistanceM(0);
            continue;
        }
        if (s != -1) {
            bool place = true;
            if (first) {
                // A route that leaves its siblings at once: a short first stretch before it joins
                // them is no place for labels.
                const CRouteSys::TTimeDistance whole = route->GetTimeDistance(true);
                const uint32 total = whole.unrestrictedDistance + whole.restrictedDistance;
                // On a route of 10000 m a first stretch of 1000 m gets no labels and one of 1001 m
                // does, as the comparison is strict. A total of 0 skips the division and accepts
                // any stretch with a length.
                place = total != 0 ? double(d) / double(total) > kFirstStretchMinShare : d != 0;
            }
            if (place)
                PlaceStretch(*route, s, d);
            s = -1;
            d = 0;
        }
        first = false;
    }
    // A stretch that runs to the end of the route is placed without the share test. A route
    // without siblings is one such stretch, so it gets labels however short it is.
    if (s != -1)
        PlaceStretch(*route, s, d);
}

void CRouteLabelDataProvider::PlaceStretch(const CRouteSys& route, int s, uint32 d)
{
    // Truncating integer fractions; 3 * d wraps in 32 bits as the stored routes expect.
    const uint32 distances[3] = {d >> 1, d >> 2, uint32(3u * d) >> 2};
    // Tries the half, the quarter and the three quarters in that order: for d = 10 the distances
    // are 5, 2 and 7. They are passed along with s because d was summed from that link, not from
    // the start of the route.
    for (uint32 distance : distances) {
        pz::Vec2<int> position;
        // A fraction without a position is dropped on its own; the others are still tried.
        if (route.GetPositionOnRoute(int(distance), position, s, true, nullptr) != 0)
            continue;
        m_labels.push_back(pz::make_shared<CLabel>(position, this));
        const uint32 tile = qttools::CQTOps::m_QTDefs.GetTileId(position, 0);
        // Only the key matters at this point: it says that the tile has labels. The null value is
        // replaced by a tile object in CreateTile on the first request.
        if (m_tiles.find(tile) == m_tiles.end())
            m_tiles.insert(pz::make_pair(tile, pz::shared_ptr<TTile>()));
    }
}

// Unless forced, rebuilds only when the qualifying routes differ from m_siblings. Without a
// collection the siblings held so far are kept and the labels are rebuilt from them.
void CRouteLabelDataProvider::CheckSiblingsConfig(bool force)
{
    qorImpl::CRoutesCollection* routes = CurrentRoutes();
    if (!routes) {
        BuildQtree();
        return;
    }
    const pz::shared_ptr<CRouteSys> own = m_route.lock();
    const pz::vector<qorImpl::CRoutesCollection::TShown> entries = routes->GetRoutes();
    if (!force) {
        pz::ReadWriteThreadSafe::PRWSync hold;
        hold.LockForRead(m_lock);
        size_t found = 0;
        bool missing = false;
        for (const qorImpl::CRoutesCollection::TShown& entry : entries) {
            const pz::shared_ptr<CRouteSys> sibling = QualifyingRoute(entry, own.get());
            if (!sibling)
                continue;
            if (m_siblings.find(pz::weak_ptr<const CRouteSys>(sibling)) == m_siblings.end()) {
                missing = true;
                break;
            }
            ++found;
        }
        // No qualifying route missing and equal counts mean equal sets. If A and B are held and
        // only A still qualifies, found is 1 against 2 and the rebuild goes ahead; a sibling that
        // has expired still counts in the size and triggers it the same way.
        if (!missing && found == m_siblings.size())
            return;
    }
    // The read lock ended with the block above. Asking for the write lock while still holding it
    // could block this thread on itself.
    pz::ReadWriteThreadSafe::PRWSync hold;
    hold.LockForWrite(m_lock);
    m_siblings.clear();
    for (const qorImpl::CRoutesCollection::TShown& entry : entries)
        if (const pz::shared_ptr<CRouteSys> sibling = QualifyingRoute(entry, own.get()))
            m_siblings.insert(pz::weak_ptr<const CRouteSys>(sibling));
    Rebuild();
}

bool CRouteLabelDataProvider::IsMainRoute() const
{
    const qorImpl::CRoutesCollection* routes = CurrentRoutes();
    const pz::shared_ptr<CRouteSys> route = m_route.lock();
    return routes && route && routes->IsMainRoute(route.get());
}

bool CRouteLabelDataProvider::IsTileCached(dp::TTileId id, dp::TTileId& best)
{
    // Has to come before the read lock below, since it takes m_lock itself and may need it for
    // writing.
    CheckSiblingsConfig(false);
    const uint32 asked = uint32(id);
    // Labels are filed under level 0 tiles only, so a request at any level is answered by its
    // level 0 ancestor.
    const uint32 root = qttools::TTileIdOps::BuildParentId(asked, 0);
    pz::ReadWriteThreadSafe::PRWSync hold;
    hold.LockForRead(m_lock);
    if (m_tiles.find(root) == m_tiles.end()) {
        best = 0;
        return false;
    }
    best = root;
    // A deeper tile gets false, with best naming the root tile that holds its labels. The full id
    // is compared, so one with bits above the low 32 is never an exact match.
    return id == root;
}

dp::TTilePtr CRouteLabelDataProvider::CreateTile(dp::TTileId id)
{
    const uint32 key = uint32(id);
    {
        pz::ReadWriteThreadSafe::PRWSync hold;
        hold.LockForRead(m_lock);
        auto entry = m_tiles.find(key);
        if (entry != m_tiles.end()) {
            // Several readers can find the same empty slot at once. The read lock keeps the
            // table's shape fixed, and m_tileSync lets one of them create the tile while the
            // others receive that same object.
            pz::ThreadSyncLock store(m_tileSync);
            if (!entry->second)
                entry->second = pz::make_shared<TTile>(dp::TTileId(key), this);
            return entry->second;
        }
    }
    // A tile without labels: the table grows, which the readers must not see half done.
    pz::ReadWriteThreadSafe::PRWSync hold;
    hold.LockForWrite(m_lock);
    // Another thread may have added the key between the two locks, so the slot is looked up again
    // and filled only if still empty.
    pz::shared_ptr<TTile>& tile = m_tiles[key];
    if (!tile)
        tile = pz::make_shared<TTile>(dp::TTileId(key), this);
    return tile;
}

void CRouteLabelDataProvider::Process(dp::TTilePtr tile, const pz::BinMem& data) const
{
    (void)data;
    TTile* labels = static_cast<TTile*>(tile.get());
    // A tile that already has items is left alone; filling it again would double its labels.
    if (!labels || !labels->m_items.empty())
        return;
    const pz::Envelope<int> envelope = tile->GetTileEnvelope();
    pz::ReadWriteThreadSafe::PRWSync hold;
    hold.LockForRead(m_lock);
    for (const pz::shared_ptr<CLabel>& label : m_labels) {
        const pz::Vec2<int>& p = label->m_pos;
        // Left and top edges belong to the tile, right and bottom do not. A label at x = 100 is
        // refused by a tile ending at 100 and taken by the one starting there, so it is not drawn
        // twice.
        if (envelope.left <= p.x && p.x < envelope.right && envelope.top <= p.y && p.y < envelope.bottom)
            labels->m_items.push_back(label);
    }
}

pz::shared_ptr<dp::CDataProvider> CRouteLabelDataProvider::GetDataProvider() const { return weak_from_this().lock(); }

void CRouteLabelDataProvider::UpdateProperties(const dp::ITileObject& item, unsigned level, TProperties& properties) const
{
    (void)item, (void)level;
    qorImpl::CMapView* view = qorImpl::SDK::GetCurrentMapView();
    TSymbolProperties* symbol = dynamic_cast<TSymbolProperties*>(&properties);
    const pz::shared_ptr<CRouteSys> route = m_route.lock();
    if (!view || !symbol || !route)
        return;
    const pz::shared_ptr<const qor::RouteRenderSettings> settings =
        view->RoutesCollection()->GetRenderSettings(route.get());
    if (!settings)
        return;
    // Millimetres to pixels at the screen's whole DPI, over 25.4 as stored in single precision.
    const double dpi = double(view->GetDPI());
    const double mmPerInch = double(25.4f);
    // Text of 3 mm at 254 DPI becomes about 30 pixels. Sizes that are not positive and colours of
    // 0 count as unset and leave the layer's own value in place.
    if (settings->textSizeMM > 0)
        symbol->m_textSize = dpi * settings->textSizeMM / mmPerInch;
    if (settings->imageSizeMM > 0)
        symbol->m_iconSize = dpi * settings->imageSizeMM / mmPerInch;
    if (settings->textColor.Value() != 0)
        symbol->m_textColor = settings->textColor.Value();
    if (settings->innerColor.Value() != 0)
        symbol->m_iconColor = settings->innerColor.Value();
}

pz::StringA CRouteLabelDataProvider::GetType() const
{
    // Mode 3 on a route that is not the main one gives "route_label_bike_secondary". A route that
    // has gone reads as mode 0 and not main, which gives "route_label_car_secondary".
    const pz::shared_ptr<CRouteSys> route = m_route.lock();
    const int mode = route ? route->GetPreferences().GetTransportMode() : 0;
    const char* kind = mode == 2 ? "pedestrian" : mode == 3 ? "bike" : mode == 4 ? "pt" : "car";
    pz::StringA type("route_label_");
    type += kind;
    type += IsMainRoute() ? "_primary" : "_secondary";
    return type;
}

pz::vector<pz::shared_ptr<CRouteLabelDataProvider::CLabel>> CRouteLabelDataProvider::GetLabels() const
{
    pz::ReadWriteThreadSafe::PRWSync hold;
    hold.LockForRead(m_lock);
    // A copy made under the lock; its shared pointers keep the labels alive through a later
    // rebuild.
    return m_labels;
}

pz::vector<pz::shared_ptr<const CRouteSys>> CRouteLabelDataProvider::GetSiblings() const
{
    pz::ReadWriteThreadSafe::PRWSync hold;
    hold.LockForRead(m_lock);
    // Expired siblings are left out, so the result can be shorter than m_siblings.
    pz::vector<pz::shared_ptr<const CRouteSys>> live;
    for (const pz::weak_ptr<const CRouteSys>& held : m_siblings)
        if (pz::shared_ptr<const CRouteSys> sibling = held.lock())
            live.push_back(sibling);
    return live;
}
