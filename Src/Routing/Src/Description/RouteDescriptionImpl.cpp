#include <Routing/Description/RouteDescriptionImpl.h>

#include <Routing/TerrainProfile.h>

CRDRouteLink::CRDRouteLink()
{
    Reset();
}

CRDRouteLink::~CRDRouteLink()
{
    DeleteGeometry();
}

void CRDRouteLink::DeleteGeometry()
{
    for (ICoordinate* c : m_geometryRaw)
        delete c;
    // clear() keeps the capacity: a builder refilling the link reuses it.
    m_geometryRaw.clear();
}

void CRDRouteLink::Reset()
{
    m_timeDistance.Reset();
    m_nextRouteElementTD.Reset();
    DeleteGeometry();
    m_attributes.Reset();
    m_uuid = ~uint64(0);
    m_turnCost = 0;
    m_intermediate = 0;
    m_nTrafficImpact = 0;
    m_recalculationAllowed = true;
    m_inverse = false;
    m_arrowStartIndex = -1;
    m_arrowEndIndex = -1;
    m_envelope.SetEmpty();
    m_linkType = 6;
    m_customFillColor = 0xFFFFFFFFu;
    m_customOutlineColor = 0xFF000000u;
}

CRDGuidance::CRDGuidance()
{
    m_attributes.Reset();
}

const IRDAbstractGeometry* CRDGuidance::GetAbstractGeometry(const IRDRouteLink* link) const
{
    if (!link) {
        m_abstractGeometry.m_leftIntermediateTurns = 0;
        m_abstractGeometry.m_rightIntermediateTurns = 0;
        return &m_abstractGeometry;
    }
    const CAGAnalyzeData::EBasicDirection basic = m_abstractGeometry.GetBasicDirection();
    const IRDGuidanceDirection::EDirection direction = m_guidanceDirection.GetDirection();
    if (basic == CAGAnalyzeData::eRight || (basic != CAGAnalyzeData::eLeft && direction == IRDGuidanceDirection::EDExitRight))
        m_abstractGeometry.m_rightIntermediateTurns = link->GetIntermediate();
    else if (basic == CAGAnalyzeData::eLeft || direction == IRDGuidanceDirection::EDExitLeft)
        m_abstractGeometry.m_leftIntermediateTurns = link->GetIntermediate();
    return &m_abstractGeometry;
}

namespace {

// The remainder cache: filled once from the stored record less the element's own total.
const IRDTimeDistance& Remainder(CRDTimeDistance& cache, const CRDTimeDistance& stored, const CRDTimeDistance& own)
{
    if (!cache.IsValid()) {
        // A copy of all six numbers with both flags: an invalid record stays invalid here.
        cache.m_nUnrestrictedTimeS = stored.m_nUnrestrictedTimeS;
        cache.m_nUnrestrictedDistanceM = stored.m_nUnrestrictedDistanceM;
        cache.m_nRestrictedBeginTimeS = stored.m_nRestrictedBeginTimeS;
        cache.m_nRestrictedBeginDistanceM = stored.m_nRestrictedBeginDistanceM;
        cache.m_nRestrictedEndTimeS = stored.m_nRestrictedEndTimeS;
        cache.m_nRestrictedEndDistanceM = stored.m_nRestrictedEndDistanceM;
        cache.m_bSplit = stored.m_bSplit;
        cache.m_bValid = stored.m_bValid;
        cache -= own;
    }
    return cache;
}

} // namespace

const IRDTimeDistance* CRDRouteElement::GetNextDestinationTD(bool excludeElement) const
{
    if (!excludeElement)
        return &m_nextDestinationTD;
    return &Remainder(m_nextDestinationRemainder, m_nextDestinationTD, m_timeDistance);
}

const IRDTimeDistance* CRDRouteElement::GetFinalDestinationTD(bool excludeElement) const
{
    if (!excludeElement)
        return &m_finalDestinationTD;
    return &Remainder(m_finalDestinationRemainder, m_finalDestinationTD, m_timeDistance);
}

namespace {

// The plain pointers of a level's shares, as the index walk reads them. The view is rewritten
// only when the level changed, so that readers of a finished tree on several threads only read.
template <class T>
const pz::vector<const T*>& View(const pz::deque<pz::shared_ptr<T>>& held, pz::vector<const T*>& view, std::mutex& lock)
{
    std::lock_guard<std::mutex> hold(lock);
    bool same = view.size() == held.size();
    for (size_t i = 0; same && i < held.size(); ++i)
        same = view[i] == held[i].get();
    if (!same) {
        view.clear();
        for (const pz::shared_ptr<T>& item : held)
            view.push_back(item.get());
    }
    return view;
}

} // namespace

const pz::vector<const IRDRouteLink*>& CRDRouteElement::GetRouteLinks() const { return View(m_routeLinks, m_linkView, m_viewLock); }

const pz::vector<const IRDRouteElement*>& CRDSegment::GetRouteElements() const
{
    return View(m_routeElements, m_elementView, m_viewLock);
}

CRouteDescription::~CRouteDescription()
{
    delete m_terrainProfile;
}

const pz::vector<const IRDSegment*>& CRouteDescription::GetSegments() const { return View(m_segments, m_segmentView, m_viewLock); }

namespace {

const CRDRouteElement* AsElement(const pz::shared_ptr<IRDRouteElement>& element)
{
    return static_cast<const CRDRouteElement*>(element.get());
}

const CRDSegment* AsSegment(const pz::shared_ptr<IRDSegment>& segment)
{
    return static_cast<const CRDSegment*>(segment.get());
}

} // namespace

uint32 CRouteDescription::GetRouteLinksCount() const
{
    uint32 count = 0;
    for (const pz::shared_ptr<IRDSegment>& segment : m_segments)
        for (const pz::shared_ptr<IRDRouteElement>& element : AsSegment(segment)->m_routeElements)
            count += uint32(AsElement(element)->m_routeLinks.size());
    return count;
}

const IRDRouteLink* CRouteDescription::GetRouteLink(uint32 index) const
{
    for (const pz::shared_ptr<IRDSegment>& segment : m_segments)
        for (const pz::shared_ptr<IRDRouteElement>& element : AsSegment(segment)->m_routeElements) {
            const pz::deque<pz::shared_ptr<IRDRouteLink>>& links = AsElement(element)->m_routeLinks;
            if (index < links.size())
                return links[index].get();
            index -= uint32(links.size());
        }
    return nullptr;
}
