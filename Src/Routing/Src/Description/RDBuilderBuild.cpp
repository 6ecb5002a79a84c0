// The description builder's own build: the order of its steps, the calculation links cut into
// segments at waypoints and into route elements at junction models, and the merge of a reroute's
// description into the followed one.
#include <Routing/Description/RDBuilder.h>

#include <DBReader/MapDBReader.h>
#include <DBReader/Storage/Header/MapBaseValues.h>
#include <DBTools/DBTools.h>
#include <Platform/Utils/System.h>
#include <Routing/Description/LinkDD.h>
#include <Routing/Description/RouteAbstractGeometryBuilder.h>
#include <Routing/Description/RouteDescriptionDecisionTree.h>
#include <Routing/Description/RouteDescriptionImpl.h>
#include <Routing/Module/BaseRoute.h>
#include <Routing/Module/RCLink.h>
#include <Routing/Module/RoutePreferencesData.h>
#include <Routing/Module/RouteProgressData.h>
#include <Routing/Module/RouteWaypoint.h>
#include <Routing/Module/RouteWaypointData.h>
#include <Routing/RDAbstractGeometry.h>
#include <Routing/TerrainProfile.h>

#include <memory>

namespace {

// Turns a calculated route into its description, or hands over to the path and range builders when
// the preferences ask for those. The full build makes a link loader, junction models and a
// decision tree in turn; the junction models found on the calculation links then decide where
// AddRouteDescription and AddSegment cut. Segments and route elements are attached to their parent
// before they are filled, so a failed step returns false and leaves the begun ones in the
// description. PostProcess runs once the segments are in place, after a build as after a merge.
constexpr int kDetailsFull = 0, kDetailsDraft = 1, kDetailsPath = 2;
constexpr int kCalculationOverTrack = 3, kCalculationRanges = 4;
// The link draw-data loader serves the junction models, the tree, the fill and the signposts of
// one build: room for the links around a few junctions at once.
constexpr unsigned int kLinkDDCacheSize = 50;
// A junction model with this anchor type, standing last on its link, ends a segment.
constexpr uint32 kAnchorWaypoint = 2;
// Two bits of a link's access flags that exclude each other: AddSegment clears both and then sets
// one.
constexpr uint16 kMarkAtBegin = 0x10, kMarkAtEnd = 0x20;
// No real index has this value, so the test of raw against the last link holds while no raw leg
// has been built.
constexpr size_t kNoLink = ~size_t(0);
// A description made on no map keeps this provider, and fails.
constexpr uint32 kNoProvider = 15;

// The cast gives null for a null link and for a link of another class, so callers test the result
// before they touch calculation data.
CRCLink* CalculationLink(IRCLink* link) { return dynamic_cast<CRCLink*>(link); }

// The link's junction models; null for none.
pz::deque<CRDAbstractGeometry*>* ModelsOf(IRCLink* link)
{
    CRCLink* rc = CalculationLink(link);
    // An empty list counts as none, so callers can use back() on a non-null result without asking
    // for the size.
    return rc && rc->m_pAbstractGeometries && !rc->m_pAbstractGeometries->empty() ? rc->m_pAbstractGeometries
                                                                                   : nullptr;
}

pz::shared_ptr<IRouteWaypoint> WaypointAt(const IRouteWaypointData* waypoints, size_t index)
{
    // An index past the end gives an empty pointer. AddSegment then skips its tests on that end,
    // while AddRawTrackSegment refuses the leg.
    if (!waypoints || index >= waypoints->GetWaypoints().size())
        return pz::shared_ptr<IRouteWaypoint>();
    return waypoints->GetWaypoints()[index];
}

// A non-map leg names its departure waypoint, and the one after it ends the leg.
bool LegHasDestination(const IRCLink& link, const IRouteWaypointData* waypoints)
{
    const size_t count = waypoints ? waypoints->GetWaypoints().size() : 0;
    // The count is tested first, because count - 1 on an empty list would wrap to the largest
    // size_t and let any index pass. With 3 waypoints, indexes 0 and 1 have a destination and 2
    // has none.
    return count > 0 && link.GetWaypointIndex() < count - 1;
}

} // namespace

CLinkDD* CRDBuildSteps::NewLinkDD(CDBTools& tools, unsigned int cacheSize) { return new CLinkDD(tools, cacheSize); }

CAGBuilder* CRDBuildSteps::NewAGBuilder(CRDBuilder& builder, CLinkDD* loader)
{
    return new CAGBuilder(builder.m_pDBTools, builder.m_pRoute, builder.m_pPreferences, builder.m_pWaypoints,
                          builder.m_pProgress, loader);
}

bool CRDBuildSteps::BuildAG(CAGBuilder& models) { return models.Build(); }

CRDDecisionTree* CRDBuildSteps::NewDecisionTree(CRDBuilder& builder, CAGBuilder* models, CLinkDD* loader)
{
    return new CRDDecisionTree(builder.m_pDBTools, builder.m_pRoute, models, builder.m_pPreferences,
                               builder.m_pWaypoints, builder.m_pProgress, loader);
}

bool CRDBuildSteps::Process(CRDDecisionTree& tree) { return tree.Process(); }

void CRDBuildSteps::Delete(CRDDecisionTree* tree) { delete tree; }

void CRDBuildSteps::Delete(CAGBuilder* models) { delete models; }

void CRDBuildSteps::Delete(CLinkDD* loader) { delete loader; }

bool CRDBuilder::Build()
{
    // Without preferences the full build is chosen, and AddRouteDescription later refuses to go on
    // without them.
    const int details = m_pPreferences ? m_pPreferences->GetResultDetails() : kDetailsFull;
    const int calculation = m_pPreferences ? m_pPreferences->GetCalculationType() : 0;
    // Draft and path results need no loader, models or tree. A range calculation has no such form
    // and gives false.
    if (details == kDetailsDraft || details == kDetailsPath)
        return calculation != kCalculationRanges && BuildPathWitoutGuidance(details == kDetailsDraft);
    // Any other detail level asks for no description: nothing is built, and that counts as
    // success.
    if (details != kDetailsFull)
        return true;
    if (calculation == kCalculationRanges)
        return BuildRangeRouteDesc();
    if (!m_pDBTools || !m_pRoute)
        return false;

    CRDBuildSteps realSteps;
    // A steps object set on the builder replaces the real one for making, running and deleting
    // alike. realSteps is declared ahead of the three owners, because their deleters keep a
    // reference to steps until the end.
    CRDBuildSteps& steps = m_pBuildSteps ? *m_pBuildSteps : realSteps;
    // Declared in this order, so that every way out destroys the tree, then the junction-model
    // builder, then the loader they both read through.
    const auto dropLoader = [&steps](CLinkDD* p) { steps.Delete(p); };
    const auto dropModels = [&steps](CAGBuilder* p) { steps.Delete(p); };
    const auto dropTree = [&steps](CRDDecisionTree* p) { steps.Delete(p); };
    std::unique_ptr<CLinkDD, decltype(dropLoader)> loader(steps.NewLinkDD(*m_pDBTools, kLinkDDCacheSize), dropLoader);
    if (!loader)
        return false;
    // The pointer is only lent to the builder; the unique_ptr above keeps the ownership.
    m_pLinkDD = loader.get();
    // The loader ends with this build: no later step may reach it through the builder.
    struct TForget {
        // A reference to the builder's member, so that the destructor clears the member itself.
        // The object stands between loader and models: on the way out the tree and the models go
        // first, then the member becomes null, then the loader is deleted.
        CLinkDD*& loader;
        ~TForget() { loader = nullptr; }
    } forget{m_pLinkDD};

    std::unique_ptr<CAGBuilder, decltype(dropModels)> models(steps.NewAGBuilder(*this, loader.get()), dropModels);
    if (!models || !steps.BuildAG(*models))
        return false;
    // The tree is handed the models, so they have to be built before it is made.
    std::unique_ptr<CRDDecisionTree, decltype(dropTree)> tree(
        steps.NewDecisionTree(*this, models.get(), loader.get()), dropTree);
    if (!tree || !steps.Process(*tree))
        return false;
    if (!AddRouteDescription())
        return false;
    if (!static_cast<CRouteDescription*>(m_pRoute->GetDescription())->PostProcess())
        return false;
    // The models are consumed: the signposts and names need only the description.
    for (IRCLink* link : m_pRoute->GetRouteCalculationLinks())
        if (CRCLink* rc = CalculationLink(link))
            rc->ReleaseAbstractGeometry(false);
    return AddEnhancedFeatures();
}

// The middle steps of Build on their own. No loader, models or tree are made here, so the cuts
// follow whatever junction models the calculation links already carry.
bool CRDBuilder::AssignRouteDescription()
{
    if (!AddRouteDescription())
        return false;
    return static_cast<CRouteDescription*>(m_pRoute->GetDescription())->PostProcess();
}

// Walks the calculation links with two positions: links[s] opens the current segment, and x looks
// ahead for the link that closes it. An invalid links[s] is a leg off the map and is built at
// once; otherwise the links from s to x become a segment when x carries a waypoint model. New
// segments are appended to those the description already holds.
bool CRDBuilder::AddRouteDescription()
{
    if (!m_pRoute || !m_pPreferences)
        return false;
    CRouteDescription* description = static_cast<CRouteDescription*>(m_pRoute->GetDescription());
    const DBReader::CDBReader* reader = m_pDBTools ? m_pDBTools->GetReader() : nullptr;
    const DBReader::CMapBaseValues* constants = reader ? reader->MapBaseValues() : nullptr;

    // A profile that already exists is kept and added to. A new one needs the map's elevation
    // spacing, hence the failure without map constants.
    if (m_pPreferences->GetBuildTerrainProfile() && !description->m_terrainProfile) {
        if (!constants)
            return false;
        CTerrainProfile* profile =
            new CTerrainProfile(constants->ELEVATION_STEP, m_pPreferences->GetBuildTerrainProfileMinVariation());
        if (!profile)
            return false;
        delete description->m_terrainProfile;
        description->m_terrainProfile = profile;
    }
    const CPTRoute& transit = m_pRoute->GetPTRoute();
    if (transit.IsValid())
        description->m_departureTime = transit.m_departureTime;
    description->m_name = "";
    const uint32 provider = constants ? constants->MAP_PROVIDER : kNoProvider;
    // Just these three provider numbers are taken over. With another, such as 7, the description
    // keeps the value it had, and that value decides in the next test whether the build goes on.
    if (provider == 1 || provider == 2 || provider == 12)
        description->m_mapProvider = provider;
    if (description->m_mapProvider == kNoProvider)
        return false;

    pz::deque<IRCLink*>& links = m_pRoute->GetRouteCalculationLinks();
    const size_t count = links.size();
    const int calculation = m_pPreferences->GetCalculationType();
    pz::vector<pz::Vec2<int>> polyline;
    // s the segment's first link, x the link examined, raw the last raw leg; skip keeps the first
    // map link after a first raw leg from ending a segment of its own.
    size_t s = 0, raw = kNoLink;
    bool skip = false;
    for (size_t x = 0; x < count; ++x) {
        // Read again in each round, since s may have moved. It is the segment's first link, not
        // the link at x.
        IRCLink* first = links[s];
        if (!first->IsValid()) {
            // Past the list's end there is no destination: the leg cannot be built.
            if (!LegHasDestination(*first, m_pWaypoints)) {
                pz::System::Assert(false, "pRCLinkFirst->GetWaypointIndex() < m_pWaypoints->GetWaypoints().size() - 1",
                                   PZ_FUNC_NAME, __FILE__, __LINE__);
                return false;
            }
            const size_t index = first->GetWaypointIndex();
            pz::shared_ptr<IRouteWaypoint> departure = WaypointAt(m_pWaypoints, index);
            pz::shared_ptr<IRouteWaypoint> destination = WaypointAt(m_pWaypoints, index + 1);
            if (calculation == kCalculationOverTrack) {
                // Asked before the call, because AddRawTrackSegment appends a segment of its own.
                const bool firstSegment = description->m_segments.empty();
                if (!AddRawTrackSegment(departure, destination, description, first))
                    return false;
                raw = s;
                if (firstSegment)
                    skip = true;
                // s and x move on together here, so a run of raw legs is used up one leg per
                // round.
                ++s;
                continue;
            }
            if (!departure || !destination || !departure->GetSolutionPart() || !destination->GetSolutionPart()) {
                pz::System::Assert(false,
                                   "departure->GetSolutionPart() != nullptr && "
                                   "destination->GetSolutionPart() != nullptr",
                                   PZ_FUNC_NAME, __FILE__, __LINE__);
            }
            const bool walkFrom = departure && departure->GetCustomFlagSet(IRouteWaypoint::EFStationWalk);
            const bool walkTo = destination && destination->GetCustomFlagSet(IRouteWaypoint::EFStationWalk);
            pz::vector<pz::Vec2<int>> points, stops;
            // One end with the station-walk flag is enough to choose the walk. A false from either
            // builder ends the whole description.
            const bool built = walkFrom || walkTo ? AddStationWalk(departure, destination, description)
                                                  : AddPTSegment(departure, destination, description, points, stops);
            if (!built)
                return false;
            ++s;
            continue;
        }

        const pz::deque<CRDAbstractGeometry*>* models = ModelsOf(links[x]);
        // The last model on the link decides. Link 0 can open a segment but does not close one
        // here.
        if (models && x != 0 && !skip && models->back() && models->back()->GetAnchorType() == kAnchorWaypoint) {
            const iter from = links.begin() + std::ptrdiff_t(s), to = links.begin() + std::ptrdiff_t(x);
            if (!AddSegment(from, to, description, polyline))
                return false;
            if (x + 1 == count)
                break;
            const IRCLink* next = links[x + 1];
            // The same map link taken in the opposite direction across the waypoint is a turn
            // back. The flag is set after AddSegment, so it is the next segment's build that finds
            // it, for the waypoint where that segment starts.
            m_bUTurnAtWaypoint =
                next->GetUUID() == links[x]->GetUUID() && next->GetInverse() != links[x]->GetInverse();
            // The next segment's first link never ends it.
            s = x + 1;
            // Together with the loop's own step, x passes over the next segment's first link. Take
            // links 0 to 3 as raw, map, map, raw: the segment of 1 and 2 closes at x = 2, s
            // becomes 3 and x becomes 4, so the loop ends with link 3 not yet built.
            ++x;
            continue;
        }
        skip = false;
    }

    // Picks up a last raw leg that the loop stepped over, as in the example above. When the loop
    // has built that leg itself, raw equals count - 1, which keeps it from being added twice. A
    // last leg whose departure lacks the track-intermediate flag is passed over without failing.
    if (count > 0 && raw != count - 1) {
        IRCLink* last = links[count - 1];
        if (!last->IsValid() && LegHasDestination(*last, m_pWaypoints)) {
            const size_t index = last->GetWaypointIndex();
            pz::shared_ptr<IRouteWaypoint> departure = WaypointAt(m_pWaypoints, index);
            if (departure && departure->GetCustomFlagSet(IRouteWaypoint::EFTrackIntermediate) &&
                !AddRawTrackSegment(departure, WaypointAt(m_pWaypoints, index + 1), description, last))
                return false;
        }
    }
    // This waits for the last leg, because AddRawTrackSegment adds its samples to the same
    // profile.
    if (description->m_terrainProfile)
        description->m_terrainProfile->Finish();
    return description->IsValid();
}

// Builds one segment from the links first to last, both included. A route element is closed at a
// link that carries junction models, so the links without any gather between start and x until the
// next such link. The loop stops on reaching last and tests no list end, so last must lie at or
// after first.
bool CRDBuilder::AddSegment(const iter& first, const iter& last, CRouteDescription* description,
                            pz::vector<pz::Vec2<int>>& coordinates)
{
    if (!description)
        return false;
    pz::shared_ptr<IRDSegment> holder = pz::make_shared<CRDSegment>();
    CRDSegment* segment = static_cast<CRDSegment*>(holder.get());
    if (!segment)
        return false;
    segment->m_segmentType = 0;
    // Attached before it has elements: AddRouteElement finds it as the description's last segment
    // when it marks toll costs.
    description->m_segments.push_back(holder);
    segment->m_departure = WaypointAt(m_pWaypoints, (*first)->GetWaypointIndex());
    segment->m_destination = WaypointAt(m_pWaypoints, (*last)->GetWaypointIndex());
    // Both ends must be flagged; one significant end keeps the segment significant.
    if (segment->m_departure && segment->m_destination &&
        segment->m_departure->GetCustomFlagSet(IRouteWaypoint::EFNotSignificant) &&
        segment->m_destination->GetCustomFlagSet(IRouteWaypoint::EFNotSignificant))
        segment->m_isSignificant = false;

    iter start = first;
    bool atBegin = false;
    for (iter x = first;; ++x) {
        if (m_pProgress && m_pProgress->IsAbortOperation())
            return false;
        if (CRCLink* rc = CalculationLink(*x)) {
            if (rc->m_nAccessFlags != 0) {
                // The begin mark runs on from the first link for as long as the links stay
                // restricted; after a link without flags the later ones get the end mark. Flags
                // set, set, 0, set give begin, begin, untouched, end. Both bits are cleared first,
                // so that a link marked in an earlier build does not end up with the two at once.
                const uint16 mark = x == first || atBegin ? kMarkAtBegin : kMarkAtEnd;
                rc->m_nAccessFlags = uint16((rc->m_nAccessFlags & ~(kMarkAtBegin | kMarkAtEnd)) | mark);
                atBegin = mark == kMarkAtBegin;
            } else {
                atBegin = false;
            }
        }
        if (ModelsOf(*x)) {
            if (!AddRouteElement(segment, start, x, coordinates))
                return false;
            const bool departureOnly = segment->m_routeElements.size() == 1;
            // The first element takes the departure's model out of the link, so the list is looked
            // up again. If a model is left, the same link also closes the second element: a first
            // link with a departure and a turn gives two elements in one round.
            if (departureOnly && ModelsOf(*x)) {
                if (!AddRouteElement(segment, start, x, coordinates))
                    return false;
            }
            // While only the departure element exists, start stays where it is: that element holds
            // no route links, and the second one still has to cover them.
            if (segment->m_routeElements.size() > 1)
                start = x + 1;
        }
        if (x == last)
            break;
    }
    return true;
}

bool CRDBuilder::AddRouteElement(CRDSegment* segment, const iter& first, const iter& last,
                                 pz::vector<pz::Vec2<int>>& coordinates)
{
    if (!segment)
        return false;
    pz::shared_ptr<IRDRouteElement> holder = pz::make_shared<CRDRouteElement>();
    CRDRouteElement* element = static_cast<CRDRouteElement*>(holder.get());
    if (!element)
        return false;
    element->m_elementType = IRDRouteElement::EETRoute;
    segment->m_routeElements.push_back(holder);
    // Counted with the new element: 1 is the departure, which gets no route links, and 2 is the
    // first element that has some.
    const size_t n = segment->m_routeElements.size();

    // A leg that leaves its map link and comes back to it: the calculation link before the last
    // one covers what the last already holds.
    iter skipped = last;
    if (segment->m_departure && segment->m_destination &&
        segment->m_departure->GetLinkUUID() == segment->m_destination->GetLinkUUID() &&
        (*first)->GetUUID() == (*last)->GetUUID() && last != first)
        skipped = last - 1;

    if (n == 1) {
        // Only its side effect stays: the departure's junction model moved into the element.
        CRDRouteLink scratch;
        if (!FillRouteLinkData(first, true, scratch, *element, false))
            return false;
    } else {
        CRouteDescription* description = static_cast<CRouteDescription*>(m_pRoute->GetDescription());
        bool tollSeen = false;
        for (iter x = first;; ++x) {
            // With nothing to leave out, skipped equals last and all links pass. With two
            // calculation links on one map link, skipped is the first of them and just the last is
            // added.
            if (x != skipped || skipped == last) {
                pz::shared_ptr<IRDRouteLink> linkHolder = pz::make_shared<CRDRouteLink>();
                CRDRouteLink* link = static_cast<CRDRouteLink*>(linkHolder.get());
                if (!link || !FillRouteLinkData(x, n == 2 && x == first, *link, *element, true))
                    return false;
                if (!coordinates.empty())
                    pz::System::Assert(false, "vecCoordinates.empty()", PZ_FUNC_NAME, __FILE__, __LINE__);
                element->m_routeLinks.push_back(linkHolder);
                // One toll link is enough to mark the description and its current segment;
                // tollSeen saves doing it again for the rest of the element.
                if (!tollSeen && link->m_attributes.GetTollway()) {
                    tollSeen = true;
                    description->m_incursCosts = true;
                    if (!description->m_segments.empty())
                        static_cast<CRDSegment&>(*description->m_segments.back()).m_incursCosts = true;
                }
            }
            if (x == last)
                break;
        }
    }
    return AddGuidance(segment, element, n == 1);
}

// Erases the partial description at index and appends what is left to the followed route's. The
// partial stays changed even when a later step fails, so a caller must not count on it being as it
// was.
bool CRDBuilder::Merge(CBaseRoute* route, IRouteWaypointData* waypoints, IRouteDescription* partial,
                       const IRTIndex& index, CDBTools* tools)
{
    if (!DBReader::CDBReader::IsClientSide())
        pz::System::Assert(false, "pDBReader->IsClientSide()", PZ_FUNC_NAME, __FILE__, __LINE__);
    if (!route || !partial)
        return false;
    const pz::deque<pz::shared_ptr<IRDSegment>>& segments = partial->GetSegments();
    if (!index.IsValid(IRTIndex::ERTISegment) || index.GetSegment() >= segments.size())
        return false;
    const pz::deque<pz::shared_ptr<IRDRouteElement>>& elements = segments[index.GetSegment()]->GetRouteElements();
    if (!index.IsValid(IRTIndex::ERTIRouteElement) || index.GetRouteElement() >= elements.size())
        return false;
    const size_t links = elements[index.GetRouteElement()]->GetRouteLinks().size();
    // Worked out before Erase changes the lists it is counted on. It is true when the cut falls on
    // the last link of the segment's last element: with 3 elements and 4 links in the last one,
    // that is element 2, link 3.
    const bool cutAtEnd = index.GetRouteElement() + 1 == elements.size() && links > 0 &&
                          index.GetRouteLink() + 1 == links;

    if (!partial->Erase(index, tools))
        return false;
    CRouteDescription* description = static_cast<CRouteDescription*>(route->GetDescription());
    if (!description->AppendDescription(*partial, waypoints, cutAtEnd))
        return false;
    CTerrainProfile* partialProfile = static_cast<CRouteDescription*>(partial)->m_terrainProfile;
    // Both sides need a profile for this; otherwise the followed route's profile stays as it is.
    if (description->m_terrainProfile && partialProfile)
        description->m_terrainProfile->Merge(*partialProfile);
    return description->PostProcess();
}
