// The route-link value walk: positioning, single steps over the nesting of segments, route
// elements and links, jumps of many links a route element at a time, and the constant-time
// distance and time to the destination.
#include <Routing/Module/RouteIteratorRLEx.h>

#include <Routing/Description/RouteDescriptionImpl.h>

using Segments = CRDIterRLEx::Segments;
using Elements = CRDIterRLEx::Elements;
using Links = CRDIterRLEx::Links;

namespace {

const Elements& ElementsOf(Segments::const_iterator segment) { return (*segment)->GetRouteElements(); }
const Links& LinksOf(Elements::const_iterator element) { return (*element)->GetRouteLinks(); }

// One past the last link of the route. A description without segments, or whose last segment
// has no element, has nothing to walk: its positions stay at the ends of what it has, so begin
// and end meet.
void ToRouteEnd(CRDIterRLEx& state, const Segments& segments)
{
    if (segments.empty()) {
        state.m_segment = segments.end();
        state.m_element = Elements::const_iterator();
        state.m_link = Links::const_iterator();
        return;
    }
    state.m_segment = segments.end() - 1;
    const Elements& elements = ElementsOf(state.m_segment);
    if (elements.empty()) {
        state.m_element = elements.end();
        state.m_link = Links::const_iterator();
        return;
    }
    state.m_element = elements.end() - 1;
    state.m_link = LinksOf(state.m_element).end();
}

// The first link of the first element after element 0 that holds one, from segment s on, or
// the route's end. Built descriptions give every element after the departure a link; drafts,
// trimmed descriptions and readers' fixtures may not, and their walks must pass over the gaps
// rather than read past a deque's end.
void SeekFrom(CRDIterRLEx& state, const Segments& segments, Segments::const_iterator segment)
{
    for (; segment != segments.end(); ++segment) {
        const Elements& elements = ElementsOf(segment);
        for (Elements::const_iterator element = elements.begin() + (elements.empty() ? 0 : 1);
             element != elements.end(); ++element)
            if (!LinksOf(element).empty()) {
                state.m_segment = segment;
                state.m_element = element;
                state.m_link = LinksOf(element).begin();
                return;
            }
    }
    ToRouteEnd(state, segments);
}

// The position of link l of element e of segment s; where that names no link, the next link
// from segment s on.
void ToLink(CRDIterRLEx& state, const Segments& segments, size_t s, size_t e, size_t l)
{
    if (s >= segments.size()) {
        ToRouteEnd(state, segments);
        return;
    }
    const Segments::const_iterator segment = segments.begin() + s;
    const Elements& elements = ElementsOf(segment);
    if (e > 0 && e < elements.size()) {
        const Elements::const_iterator element = elements.begin() + e;
        const Links& links = LinksOf(element);
        if (l < links.size()) {
            state.m_segment = segment;
            state.m_element = element;
            state.m_link = links.begin() + l;
            return;
        }
    }
    SeekFrom(state, segments, segment);
}

const Segments& SegmentsOf(const CRDIterRLEx& state) { return state.m_description->GetSegments(); }

void StepForward(CRDIterRLEx& state)
{
    if (++state.m_link != LinksOf(state.m_element).end())
        return;
    const Elements& elements = ElementsOf(state.m_segment);
    while (++state.m_element != elements.end())
        if (!LinksOf(state.m_element).empty()) {
            state.m_link = LinksOf(state.m_element).begin();
            return;
        }
    // Element 0 of every segment is its departure element, which holds no link.
    SeekFrom(state, SegmentsOf(state), state.m_segment + 1);
}

// Never onto element 0; stepping back at the route's first link is not allowed.
void StepBack(CRDIterRLEx& state)
{
    const Elements* elements = &ElementsOf(state.m_segment);
    if (!elements->empty() && state.m_link != LinksOf(state.m_element).begin()) {
        --state.m_link;
        return;
    }
    for (;;) {
        while (!elements->empty() && state.m_element != elements->begin() && state.m_element != elements->begin() + 1) {
            --state.m_element;
            if (!LinksOf(state.m_element).empty()) {
                state.m_link = LinksOf(state.m_element).end() - 1;
                return;
            }
        }
        --state.m_segment;
        elements = &ElementsOf(state.m_segment);
        state.m_element = elements->end();
    }
}

// n forward steps, landing where n single steps land: inside a route element the link position
// moves at once, and only the step off an element's last link goes through StepForward. At the
// end position there is nothing further to step onto: the walk stays there.
void Advance(CRDIterRLEx& state, size_t n)
{
    const Segments& segments = SegmentsOf(state);
    while (n > 0) {
        if (state.m_segment == segments.end() || state.m_element == ElementsOf(state.m_segment).end())
            return;
        const Links& links = LinksOf(state.m_element);
        const size_t left = size_t(links.end() - state.m_link);
        if (left == 0)
            return;
        if (n < left) {
            state.m_link += std::ptrdiff_t(n);
            return;
        }
        state.m_link += std::ptrdiff_t(left - 1);
        StepForward(state);
        n -= left;
    }
}

// n backward steps, the mirror of Advance: the links before the position in its element at once,
// then StepBack onto the previous element's last link.
void Retreat(CRDIterRLEx& state, size_t n)
{
    while (n > 0) {
        if (!ElementsOf(state.m_segment).empty()) {
            const size_t before = size_t(state.m_link - LinksOf(state.m_element).begin());
            if (n <= before) {
                state.m_link -= std::ptrdiff_t(n);
                return;
            }
            state.m_link -= std::ptrdiff_t(before);
            n -= before;
        }
        StepBack(state);
        --n;
    }
}

pz::shared_ptr<CRDIterRLEx> CopyOf(const pz::shared_ptr<CRDIterRLEx>& state)
{
    return state ? pz::make_shared<CRDIterRLEx>(*state) : pz::shared_ptr<CRDIterRLEx>();
}

IRDIterRLEx Positioned(const IRouteDescription* description, size_t s, size_t e, size_t l, bool routeEnd)
{
    pz::shared_ptr<CRDIterRLEx> state = pz::make_shared<CRDIterRLEx>();
    state->m_description = description;
    const Segments& segments = description->GetSegments();
    if (routeEnd)
        ToRouteEnd(*state, segments);
    else
        ToLink(*state, segments, s, e, l);
    return IRDIterRLEx(state);
}

// Where the forward walk over the whole route starts.
IRDIterRLEx RouteBegin(const IRouteDescription* description) { return Positioned(description, 0, 1, 0, false); }

// An iterator without a description answers as one over an empty route: it does not move, and
// reads a link of no length, no waypoint and an unset position.
bool Detached(const pz::shared_ptr<CRDIterRLEx>& state) { return !state || !state->m_description; }

// Every operation of a route link is const: the one link serves every detached iterator.
CRDRouteLink& NoLink()
{
    static CRDRouteLink link;
    return link;
}

} // namespace

IRDIterRLEx::IRDIterRLEx() = default;

IRDIterRLEx::IRDIterRLEx(const IRDIterRLEx& other) : m_state(CopyOf(other.m_state)) {}

IRDIterRLEx::IRDIterRLEx(pz::shared_ptr<CRDIterRLEx> state) : m_state(std::move(state)) {}

IRDIterRLEx::~IRDIterRLEx() = default;

IRDIterRLEx& IRDIterRLEx::operator=(const IRDIterRLEx& other)
{
    if (this == &other)
        return *this;
    // Into the own state, so that an iterator made on a shared state keeps sharing.
    if (!m_state)
        m_state = CopyOf(other.m_state);
    else if (other.m_state)
        *m_state = *other.m_state;
    else
        *m_state = CRDIterRLEx();
    return *this;
}

bool IRDIterRLEx::operator==(const IRDIterRLEx& other) const
{
    const IRouteDescription* mine = m_state ? m_state->m_description : nullptr;
    const IRouteDescription* theirs = other.m_state ? other.m_state->m_description : nullptr;
    if (mine != theirs)
        return false;
    if (!mine)
        return true;
    const CRDIterRLEx &a = *m_state, &b = *other.m_state;
    return a.m_segment == b.m_segment && a.m_element == b.m_element && a.m_link == b.m_link;
}

IRDIterRLEx& IRDIterRLEx::operator++()
{
    if (Detached(m_state))
        return *this;
    StepForward(*m_state);
    return *this;
}

IRDIterRLEx& IRDIterRLEx::operator--()
{
    if (Detached(m_state))
        return *this;
    StepBack(*m_state);
    return *this;
}

IRDIterRLEx& IRDIterRLEx::operator+=(size_t n)
{
    if (Detached(m_state))
        return *this;
    Advance(*m_state, n);
    return *this;
}

IRDIterRLEx& IRDIterRLEx::operator-=(size_t n)
{
    if (Detached(m_state))
        return *this;
    Retreat(*m_state, n);
    return *this;
}

IRDIterRLEx IRDIterRLEx::operator+(size_t n) const
{
    IRDIterRLEx moved(*this);
    moved += n;
    return moved;
}

IRDIterRLEx IRDIterRLEx::operator-(size_t n) const
{
    IRDIterRLEx moved(*this);
    moved -= n;
    return moved;
}

size_t IRDIterRLEx::operator-(const IRDIterRLEx& other) const
{
    if (!m_state || !m_state->m_description)
        return 0;
    IRDIterRLEx walker(*this);
    const IRDIterRLEx first = RouteBegin(m_state->m_description);
    size_t steps = 0;
    // The route's first link bounds the walk: other after this position gives the count to the
    // start rather than a walk off the front.
    while (walker != other && walker != first) {
        StepBack(*walker.m_state);
        ++steps;
    }
    return steps;
}

IRDRouteLink& IRDIterRLEx::operator*() const { return *operator->(); }

IRDRouteLink* IRDIterRLEx::operator->() const { return Detached(m_state) ? &NoLink() : m_state->m_link->get(); }

pz::shared_ptr<IRDRouteLink> IRDIterRLEx::ptr() const
{
    return Detached(m_state) ? pz::shared_ptr<IRDRouteLink>() : *m_state->m_link;
}

const IRDRouteElement& IRDIterRLEx::parent() const { return **m_state->m_element; }

bool IRDIterRLEx::isValid() const { return m_state && m_state->m_description; }

bool IRDIterRLEx::hasWaypoint() const
{
    if (Detached(m_state))
        return false;
    const IRDRouteElement& element = parent();
    if (!element.GetGuidance().GetGuidanceDirection().IsWaypoint())
        return false;
    return m_state->m_link + 1 == element.GetRouteLinks().end();
}

uint32 IRDIterRLEx::getDistanceToDest() const
{
    if (Detached(m_state))
        return 0;
    const IRDRouteLink& link = **this;
    return link.GetTimeDistance().GetDistanceM(IRDTimeDistance::ETDTAll) +
           link.GetNextRouteElementTD().GetDistanceM(IRDTimeDistance::ETDTAll) +
           parent().GetFinalDestinationTD(true).GetDistanceM(IRDTimeDistance::ETDTAll);
}

uint32 IRDIterRLEx::getTimeToDest() const
{
    if (Detached(m_state))
        return 0;
    const IRDRouteLink& link = **this;
    return link.GetTimeDistance().GetTimeS(IRDTimeDistance::ETDTAll) + uint32(link.GetTurnCost()) +
           link.GetNextRouteElementTD().GetTimeS(IRDTimeDistance::ETDTAll) +
           parent().GetFinalDestinationTD(true).GetTimeS(IRDTimeDistance::ETDTAll);
}

const IRTIndex& IRDIterRLEx::ToIndex() const
{
    static const CRTIndex unset;
    if (Detached(m_state))
        return unset;
    CRDIterRLEx& state = *m_state;
    const Segments& segments = SegmentsOf(state);
    state.m_index.Reset();
    state.m_index.SetSegment(uint32(state.m_segment - segments.begin()));
    state.m_index.SetRouteElement(uint32(state.m_element - ElementsOf(state.m_segment).begin()));
    state.m_index.SetRouteLink(uint32(state.m_link - LinksOf(state.m_element).begin()));
    return state.m_index;
}

IRDIterRLEx CRouteDescription::beginRLEx(size_t segment, size_t routeElement, size_t routeLink) const
{
    return Positioned(this, segment, routeElement, routeLink, false);
}

IRDIterRLEx CRouteDescription::endRLEx(size_t segment) const
{
    // Before the last segment the end is where the next segment's walk starts.
    const size_t count = m_segments.size();
    if (count > 0 && segment < count - 1)
        return Positioned(this, segment + 1, 1, 0, false);
    return Positioned(this, 0, 0, 0, true);
}

IRDRevIterRLEx CRouteDescription::rbeginRLEx(size_t segment) const { return IRDRevIterRLEx(endRLEx(segment)); }

IRDRevIterRLEx CRouteDescription::rendRLEx(size_t segment) const
{
    return IRDRevIterRLEx(beginRLEx(segment, 1, 0));
}
