/*
 * Manages the coordinates a route link owns and answers lookups on a finished description, a tree
 * of segments, their route elements and the links of those. A link frees its coordinates on reset
 * and on destruction. The two remainders of an element are worked out on first request and kept in
 * caches, so whoever changes the element's totals must reset those caches, as PostProcess does.
 * Links are counted and indexed across the whole tree in travel order.
 */
#include <Routing/Description/RouteDescriptionImpl.h>

#include <Routing/TerrainProfile.h>

CRDRouteLink::CRDRouteLink()
{
    // The same Reset serves new and reused links, so both start from equal values; on a new link
    // there is no geometry to delete.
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

// Const, yet it writes the intermediate count into the stored geometry before returning a
// reference to it, so a later call with another link changes what an earlier caller sees.
const CRDAbstractGeometry& CRDGuidance::GetAbstractGeometry(const IRDRouteLink* link) const
{
    if (!link) {
        m_abstractGeometry.m_leftIntermediateTurns = 0;
        m_abstractGeometry.m_rightIntermediateTurns = 0;
        return m_abstractGeometry;
    }
    const CAGAnalyzeData::EBasicDirection basic = m_abstractGeometry.GetBasicDirection();
    const IRDGuidanceDirection::EDirection direction = m_guidanceDirection.GetDirection();
    // The basic direction outranks the guidance direction: eLeft with EDExitRight still counts as
    // left. Just one side is written, and the other keeps its value.
    if (basic == CAGAnalyzeData::eRight || (basic != CAGAnalyzeData::eLeft && direction == IRDGuidanceDirection::EDExitRight))
        m_abstractGeometry.m_rightIntermediateTurns = link->GetIntermediate();
    else if (basic == CAGAnalyzeData::eLeft || direction == IRDGuidanceDirection::EDExitLeft)
        m_abstractGeometry.m_leftIntermediateTurns = link->GetIntermediate();
    return m_abstractGeometry;
}

namespace {

// The remainder cache: filled once from the stored record less the element's own total.
const IRDTimeDistance& Remainder(CRDTimeDistance& cache, const CRDTimeDistance& stored, const CRDTimeDistance& own)
{
    // The cache's own valid flag tells whether it was filled. With 150 s stored and 100 s for the
    // element itself, the cache holds 50 s.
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

const IRDTimeDistance& CRDRouteElement::GetNextDestinationTD(bool excludeElement) const
{
    if (!excludeElement)
        return m_nextDestinationTD;
    return Remainder(m_nextDestinationRemainder, m_nextDestinationTD, m_timeDistance);
}

const IRDTimeDistance& CRDRouteElement::GetFinalDestinationTD(bool excludeElement) const
{
    if (!excludeElement)
        return m_finalDestinationTD;
    return Remainder(m_finalDestinationRemainder, m_finalDestinationTD, m_timeDistance);
}

CRouteDescription::~CRouteDescription()
{
    delete m_terrainProfile;
}

uint32 CRouteDescription::GetRouteLinksCount() const
{
    uint32 count = 0;
    for (const pz::shared_ptr<IRDSegment>& segment : GetSegments())
        for (const pz::shared_ptr<IRDRouteElement>& element : segment->GetRouteElements())
            count += uint32(element->GetRouteLinks().size());
    return count;
}

const IRDRouteLink* IRouteDescription::GetRouteLink(uint32 index) const
{
    for (const pz::shared_ptr<IRDSegment>& segment : GetSegments())
        for (const pz::shared_ptr<IRDRouteElement>& element : segment->GetRouteElements()) {
            const pz::deque<pz::shared_ptr<IRDRouteLink>>& links = element->GetRouteLinks();
            if (index < links.size())
                return links[index].get();
            // Turns the index into one relative to the next element. With elements of 0, 3 and 2
            // links, index 4 stays 4, becomes 1 and finds the last link; index 5 runs out and
            // gives null.
            index -= uint32(links.size());
        }
    return nullptr;
}
