// The description's walks: positioning at the front or back of a bound, the single steps, anchor
// resolution in comparisons, distances and the conversions to and from an index; and the
// resolution of an index to its route element or route link.
#include <Routing/Module/RouteIterator.h>

#include <Platform/IO/Log.h>
#include <Platform/Utils/System.h>
#include <Routing/Description/RouteDescriptionImpl.h>

using State = IRDIteratorBase::IRDI_pimpl;
using Segments = IRDIteratorBase::Segments;
using Elements = IRDIteratorBase::Elements;
using Links = IRDIteratorBase::Links;

namespace {

// Returns a reference because SetSegment keeps its address in m_pElements. An iterator is
// therefore usable only while the segment and its element sequence stay alive and unchanged.
const Elements& ElementsOf(const IRDSegment& segment) { return segment.GetRouteElements(); }
const Links& LinksOf(const IRDRouteElement& element) { return element.GetRouteLinks(); }

// The function's name is worked out only for a report: the checks sit on every step.
#define RD_HERE __PRETTY_FUNCTION__, __FUNCTION__, __LINE__

void Fail(const char* expression, const char* pretty, const char* function, int line)
{
    // The caller has already tested the condition, so the assertion gets a constant false and the
    // condition only as text. __FILE__ fits because this function is local to the file, while the
    // line is passed in from the place of the check.
    pz::System::Assert(false, expression, pz::ConvertFuncName(pretty, function), __FILE__, line);
}

} // namespace

// The positioning and comparison helpers, with the iterators' state at hand.
struct RDIteratorOps {
    static const Segments& SegmentsOf(const State& s) { return s.m_pRoute->GetSegments(); }
    static bool IsLinkWalk(const State& s) { return s.m_eType == IRDIteratorBase::EITRouteLink; }
    // Route link walks start at element 1: element 0 is the departure, without links.
    static std::ptrdiff_t FirstWalked(const State& s) { return IsLinkWalk(s) ? 1 : 0; }

    // Leaves the element and link positions in the former segment's sequences, so a SetElement
    // must follow before anything reads or compares them. The segment is dereferenced, so it must
    // not be the end of the segments.
    static void SetSegment(State& s, Segments::const_iterator segment)
    {
        s.m_segment = segment;
        s.m_pElements = &ElementsOf(**segment);
    }
    // E past its segment's elements; the links are then the last element's.
    static bool AtSegmentEnd(const State& s) { return s.m_element == s.m_pElements->end(); }
    // Every move of the element position goes through here, so that the stop slot the inline
    // backward steps and reverse reads test always belongs to the element position's node.
    static void SetElementSlot(State& s, Elements::const_iterator element)
    {
        s.m_element = element;
        const Elements::const_iterator begin = s.m_pElements->begin(), end = s.m_pElements->end();
        // A deque keeps its items in blocks, and a plain pointer move is valid only inside one
        // block. The stop is therefore the block's first slot, or the sequence's first item when
        // that lies in the same block; the limit is the same for the far side.
        s.m_pElementsStop = begin.node == element.node ? begin.cur : element.first;
        s.m_pElementsLimit = end.node == element.node ? end.cur : element.last;
    }
    // The same for a link walk's link position, once the element position is set: at a segment
    // end both slots are the position itself, so that only the full steps move from there.
    static void SetLinkSlot(State& s, Links::const_iterator link)
    {
        s.m_link = link;
        if (AtSegmentEnd(s)) {
            s.m_pLinksStop = s.m_pLinksLimit = link.cur;
            return;
        }
        const Links::const_iterator begin = s.m_pLinks->begin(), end = s.m_pLinks->end();
        s.m_pLinksStop = begin.node == link.node ? begin.cur : link.first;
        s.m_pLinksLimit = end.node == link.node ? end.cur : link.last;
    }
    // Only route link walks keep the element's links: a route element walk does not touch them.
    static void SetElement(State& s, Elements::const_iterator element)
    {
        // The element slot comes first because SetLinkSlot asks AtSegmentEnd, which reads it. A
        // link walk goes on to dereference the element, so it must not be given the end position
        // here; ToSegmentEnd is the way to reach that one.
        SetElementSlot(s, element);
        if (!IsLinkWalk(s)) {
            s.m_pLinks = nullptr;
            s.m_link = Links::const_iterator();
            s.m_pLinksStop = s.m_pLinksLimit = nullptr;
            return;
        }
        s.m_pLinks = &LinksOf(**element);
        SetLinkSlot(s, s.m_pLinks->begin());
    }
    // Needs a segment with at least one element, since the step back from the end is not checked.
    static Elements::const_iterator LastElement(const State& s) { return s.m_pElements->end() - 1; }
    static bool AtLastSegment(const State& s) { return s.m_segment + 1 == SegmentsOf(s).end(); }
    static bool AtFirstSegment(const State& s) { return s.m_segment == SegmentsOf(s).begin(); }
    static void ToSegmentEnd(State& s)
    {
        // Three steps in this order: standing on the last element makes its links the current
        // ones, then the element moves past the sequence, and only then is the link placed, so
        // that SetLinkSlot sees the segment end and closes both of its slots.
        SetElement(s, LastElement(s));
        SetElementSlot(s, s.m_pElements->end());
        if (s.m_pLinks)
            SetLinkSlot(s, s.m_pLinks->end());
    }

    static void FrontOfDescription(State& s)
    {
        // Overwrites the bound with the whole route. Callers that want a narrower bound have to
        // set it again afterwards, as FrontOfBound does.
        s.m_eIteratorBound = IRDIteratorBase::EIBRoute;
        SetSegment(s, SegmentsOf(s).begin());
        // A link walk starts at element 1, so its first segment needs at least two elements; a
        // route element walk starts at element 0.
        SetElement(s, s.m_pElements->begin() + FirstWalked(s));
    }
    static void BackOfDescription(State& s)
    {
        s.m_eIteratorBound = IRDIteratorBase::EIBRoute;
        SetSegment(s, SegmentsOf(s).end() - 1);
        SetElement(s, LastElement(s));
        // The end of the route differs by type: a link walk stays on the last element with its
        // link past that element's links, while a route element walk stands past the elements.
        // LinkForward and ElementForward stop in these same forms, which is what lets a loop meet
        // its end iterator.
        if (IsLinkWalk(s))
            SetLinkSlot(s, s.m_pLinks->end());
        else
            SetElementSlot(s, s.m_pElements->end());
    }
    // fromDescription: the factories; otherwise around the position the state holds.
    static void FrontOfBound(State& s, IRDIteratorBase::EIteratorBound bound, bool fromDescription)
    {
        if (fromDescription)
            FrontOfDescription(s);
        // Must come after FrontOfDescription, which has just set the bound to the whole route.
        s.m_eIteratorBound = bound;
        if (bound == IRDIteratorBase::EIBSegment)
            SetElement(s, s.m_pElements->begin() + FirstWalked(s));
        else if (bound == IRDIteratorBase::EIBRouteElement) {
            // A position past the segment's elements belongs to no element, so the segment's last
            // one is taken.
            if (AtSegmentEnd(s))
                SetElement(s, LastElement(s));
            if (s.m_pLinks)
                SetLinkSlot(s, s.m_pLinks->begin());
        } else if (!fromDescription)
            FrontOfDescription(s);
    }
    static void BackOfBound(State& s, IRDIteratorBase::EIteratorBound bound, bool fromDescription)
    {
        if (fromDescription)
            BackOfDescription(s);
        // As in FrontOfBound, the bound is restored after BackOfDescription has overwritten it.
        s.m_eIteratorBound = bound;
        if (bound == IRDIteratorBase::EIBSegment)
            ToSegmentEnd(s);
        else if (bound == IRDIteratorBase::EIBRouteElement) {
            if (s.m_pLinks)
                SetLinkSlot(s, s.m_pLinks->end());
        } else if (!fromDescription)
            BackOfDescription(s);
    }
    // Should the assertion return, the false result lets callers fall back on a neutral answer:
    // distance 0, false, or a reset index.
    static bool HasRoute(const State& s, const char* pretty, const char* function, int line)
    {
        if (s.m_pRoute)
            return true;
        Fail("m_pRoute != nullptr", pretty, function, line);
        return false;
    }

    // Route link steps.
    static void LinkForward(State& s)
    {
        // A segment end leads nowhere: stay.
        if (AtSegmentEnd(s))
            return;
        // From here on the element can be dereferenced, and whether it is the segment's last
        // decides if the step may have to leave the segment.
        const bool lastElement = s.m_element == LastElement(s);
        if (s.m_link == s.m_pLinks->end() && lastElement && AtLastSegment(s))
            return;
        // The first test keeps link + 1 from running past the end. Between elements the walk does
        // not pause on a link end: with elements of 3 and 2 links, the step from link 2 of the
        // first goes straight to link 0 of the second.
        if (s.m_link != s.m_pLinks->end() && s.m_link + 1 != s.m_pLinks->end())
            SetLinkSlot(s, s.m_link + 1);
        else if (s.m_eIteratorBound == IRDIteratorBase::EIBRouteElement)
            SetLinkSlot(s, s.m_pLinks->end());
        else if (!lastElement)
            SetElement(s, s.m_element + 1);
        else if (s.m_eIteratorBound == IRDIteratorBase::EIBSegment)
            ToSegmentEnd(s);
        else if (AtLastSegment(s))
            SetLinkSlot(s, s.m_pLinks->end());
        else {
            // The segment is set first because the element position is taken from the new
            // segment's sequence. Element 1 is the first with links, so the departure at element 0
            // is skipped.
            SetSegment(s, s.m_segment + 1);
            SetElement(s, s.m_pElements->begin() + 1);
        }
    }
    static void LinkBack(State& s)
    {
        if (AtSegmentEnd(s)) {
            // Back onto the segment's last link rather than reading past its elements.
            SetElement(s, LastElement(s));
            // The link is now past the last one, so the ordinary step below brings it onto the
            // last link itself.
            SetLinkSlot(s, s.m_pLinks->end());
        }
        // Elements 0 and 1 both count as first: element 0 has no links, so a link walk has nowhere
        // to go between element 1 and the previous segment.
        const bool firstElement = s.m_element - s.m_pElements->begin() <= 1;
        if (s.m_link != s.m_pLinks->begin())
            SetLinkSlot(s, s.m_link - 1);
        else if (!firstElement) {
            // SetElement places the link at the element's front, and the next call moves it to the
            // last link. This relies on each element after the departure having at least one link,
            // because end - 1 is not checked.
            SetElement(s, s.m_element - 1);
            SetLinkSlot(s, s.m_pLinks->end() - 1);
        } else if (s.m_eIteratorBound == IRDIteratorBase::EIBSegment || AtFirstSegment(s))
            return;
        else {
            // Reached from the first link of a later segment, for example from segment 1, element
            // 1, link 0 to the last link of segment 0.
            SetSegment(s, s.m_segment - 1);
            SetElement(s, LastElement(s));
            SetLinkSlot(s, s.m_pLinks->end() - 1);
        }
    }
    // Route element steps; the link position stays at the element's first link.
    static void ElementForward(State& s)
    {
        if (AtSegmentEnd(s))
            return;
        // Unlike a link walk, this one visits element 0 of every segment it enters. Two segments
        // of 3 elements give 6 stops, and only then the end.
        if (s.m_element + 1 != s.m_pElements->end())
            SetElement(s, s.m_element + 1);
        else if (s.m_eIteratorBound == IRDIteratorBase::EIBSegment || AtLastSegment(s))
            ToSegmentEnd(s);
        else {
            SetSegment(s, s.m_segment + 1);
            SetElement(s, s.m_pElements->begin());
        }
    }
    static void ElementBack(State& s)
    {
        // Also serves a position past the elements: the step from there lands on the segment's
        // last element without special handling.
        if (s.m_element != s.m_pElements->begin())
            SetElement(s, s.m_element - 1);
        else if (s.m_eIteratorBound == IRDIteratorBase::EIBSegment || AtFirstSegment(s))
            return;
        else {
            SetSegment(s, s.m_segment - 1);
            SetElement(s, LastElement(s));
        }
    }
    static void CheckType(const State& s, const char* pretty, const char* function, int line)
    {
        // An unknown type is only reported here. If the assertion returns, StepForward and
        // StepBack treat it as a route element walk.
        if (s.m_eType != IRDIteratorBase::EITRouteLink && s.m_eType != IRDIteratorBase::EITRouteElement)
            Fail("m_eType == IRDIteratorBase::EITRouteElement", pretty, function, line);
    }

    // The position a reading refers to: a reverse iterator's stored position stepped back once.
    static State Referred(const State& s, bool linkStep)
    {
        State copy = s;
        // At the front of the route the step back stays put, so rend refers to the first link or
        // element, while rbegin, stored past the last one, refers to the last.
        if (s.m_bReverse)
            linkStep ? LinkBack(copy) : ElementBack(copy);
        return copy;
    }

    // What Referred(s, ...) reads, without copying the state: the link or element one step
    // back from the stored position, or the stored one where that step stays put.
    static const IRDRouteLink* ReferredLink(const State& s)
    {
        // Follows LinkBack branch by branch, so a change to the stepping rules has to be made in
        // both, or reading a reverse iterator and converting it with ToIndex would name different
        // links.
        Elements::const_iterator element = s.m_element;
        Links::const_iterator link = s.m_link;
        const Links* links = s.m_pLinks;
        // The stored element cannot be dereferenced here, so the search starts past the last
        // element's links, just as LinkBack first moves onto that element.
        if (AtSegmentEnd(s)) {
            element = LastElement(s);
            links = &LinksOf(**element);
            link = links->end();
        }
        if (link != links->begin())
            return (link - 1)->get();
        if (element - s.m_pElements->begin() > 1)
            return LinksOf(*element[-1]).back().get();
        if (s.m_eIteratorBound == IRDIteratorBase::EIBSegment || AtFirstSegment(s))
            return link->get();
        return LinksOf(*ElementsOf(*s.m_segment[-1]).back()).back().get();
    }
    static const IRDRouteElement* ReferredElement(const State& s)
    {
        // Mirrors ElementBack. The stored element may be past the sequence, where stepping back
        // one gives the segment's last element.
        if (s.m_element != s.m_pElements->begin())
            return s.m_element[-1].get();
        if (s.m_eIteratorBound == IRDIteratorBase::EIBSegment || AtFirstSegment(s))
            return s.m_element->get();
        return ElementsOf(*s.m_segment[-1]).back().get();
    }

    // The count of a position from the start of the description in driving order.
    static uint64 Count(const State& s)
    {
        uint64 count = 0;
        const Segments& segments = SegmentsOf(s);
        if (!IsLinkWalk(s)) {
            for (Segments::const_iterator segment = segments.begin(); segment != s.m_segment; ++segment)
                count += ElementsOf(**segment).size();
            // At a segment's end this adds the full element count, which equals the count of the
            // next segment's element 0.
            return count + uint64(s.m_element - s.m_pElements->begin());
        }
        for (Segments::const_iterator segment = segments.begin(); segment != s.m_segment; ++segment)
            for (const pz::shared_ptr<IRDRouteElement>& element : ElementsOf(**segment))
                count += LinksOf(*element).size();
        for (Elements::const_iterator element = s.m_pElements->begin(); element != s.m_element; ++element)
            count += LinksOf(**element).size();
        // At a segment end the loop above has already counted the last element's links, and m_link
        // stands past those same links, so adding it would count them twice. Example: segment 0
        // has elements with 0, 3 and 2 links, segment 1 has 0 and 4. Its end counts 5, and segment
        // 1, element 1, link 2 counts 5 + 0 + 2 = 7.
        if (!AtSegmentEnd(s))
            count += uint64(s.m_link - s.m_pLinks->begin());
        return count;
    }

    // The right-hand operand moved to its bound around the left-hand one's position.
    static void Resolve(const State& left, State& right, const char* pretty, const char* function, int line)
    {
        // The factories place a narrow bound's end in the last segment. While a walk is still in
        // segment 0, this moves that end to segment 0's own end, so a loop against endRL with a
        // segment bound stops there. Whole-route bounds and operands without an anchor already
        // stand where they belong.
        if (right.m_eAnchor == IRDIteratorBase::EANone || right.m_eIteratorBound == IRDIteratorBase::EIBRoute)
            return;
        if (left.m_eIteratorBound != right.m_eIteratorBound)
            Fail("m_eIteratorBound == classRef.m_eIteratorBound", pretty, function, line);
        // An unpositioned left side offers no place to resolve around, so the right side keeps its
        // own.
        if (!left.m_pRoute || !left.m_pElements)
            return;
        // Only the position is copied. The right side keeps its type, direction, anchor and bound,
        // which the moves below depend on, but loses the position it had before.
        right.m_segment = left.m_segment;
        right.m_element = left.m_element;
        right.m_link = left.m_link;
        right.m_pElements = left.m_pElements;
        right.m_pElementsStop = left.m_pElementsStop;
        right.m_pElementsLimit = left.m_pElementsLimit;
        right.m_pLinks = left.m_pLinks;
        right.m_pLinksStop = left.m_pLinksStop;
        right.m_pLinksLimit = left.m_pLinksLimit;
        // From a route element walk's position a route link walk takes its element's links.
        if (IsLinkWalk(right) && !IsLinkWalk(left)) {
            if (AtSegmentEnd(right))
                ToSegmentEnd(right);
            else
                SetElement(right, right.m_element);
        }
        // The false argument keeps the position just copied as the starting point; true would
        // return to the front of the description.
        if (right.m_eAnchor == IRDIteratorBase::EAFront)
            FrontOfBound(right, right.m_eIteratorBound, false);
        else
            BackOfBound(right, right.m_eIteratorBound, false);
    }
    static void CheckReverse(const State& left, const State& right, const char* pretty, const char* function, int line)
    {
        // Stored positions of forward and reverse iterators mean different places, since a reverse
        // one reads one step back. A mixed comparison is reported, then still made on the stored
        // positions.
        if (left.m_bReverse != right.m_bReverse)
            Fail("m_bReverse == classRef.m_bReverse", pretty, function, line);
    }

    // The levels b's bound covers, with a's type: the segment only under the whole route, the
    // element except for route link iterators bound to their element, the link for route links.
    struct Levels {
        bool segment, element, link;
    };
    static Levels Covered(const State& a, const State& b)
    {
        const bool links = IsLinkWalk(a);
        // Levels left out are treated as equal. An element-bound link walk needs only its link,
        // because the link position already lies in one element's sequence.
        return {b.m_eIteratorBound == IRDIteratorBase::EIBRoute, !links || b.m_eIteratorBound != IRDIteratorBase::EIBRouteElement,
                links};
    }
    // Equal positions are the same places in the same sequences.
    static bool Same(const State& a, const State& b)
    {
        const Levels c = Covered(a, b);
        return (!c.segment || a.m_segment == b.m_segment) && (!c.element || a.m_element == b.m_element) &&
               (!c.link || a.m_link == b.m_link);
    }
    // Driving order by the places in the sequences, the first covered level that differs
    // deciding: -1, 0 or 1.
    static int Order(const State& a, const State& b)
    {
        // Without a position on both sides there is no order, so neither < nor > holds.
        if (!a.m_pRoute || !b.m_pRoute || !a.m_pElements || !b.m_pElements)
            return 0;
        const Levels c = Covered(a, b);
        auto cmp = [](std::ptrdiff_t x, std::ptrdiff_t y) { return x < y ? -1 : x > y ? 1 : 0; };
        int order = 0;
        // A later segment outweighs everything below it: segment 0, element 4 comes before segment
        // 1, element 1, so the element numbers are not looked at.
        if (c.segment)
            order = cmp(a.m_segment - SegmentsOf(a).begin(), b.m_segment - SegmentsOf(b).begin());
        if (order == 0 && c.element)
            order = cmp(a.m_element - a.m_pElements->begin(), b.m_element - b.m_pElements->begin());
        // A right side without links, as in a route element walk, counts as standing at link 0 of
        // its element.
        if (order == 0 && c.link)
            order = cmp(a.m_link - a.m_pLinks->begin(), b.m_pLinks ? b.m_link - b.m_pLinks->begin() : 0);
        return order;
    }

    // The result lives in the iterator's own state, so the next conversion of the same iterator
    // overwrites it; copy it to keep it. A forward iterator at its end yields a number one past
    // the last: after 4 links the link number is 4, for which GetRouteLink returns the empty link.
    static IRTIndex& ToIndex(const State& s)
    {
        const State at = Referred(s, IsLinkWalk(s));
        CRTIndex& index = s.m_index;
        index.Reset();
        index.SetSegment(unsigned(at.m_segment - SegmentsOf(at).begin()));
        index.SetRouteElement(unsigned(at.m_element - at.m_pElements->begin()));
        // A route element walk names no link: number 0 without its flag.
        if (IsLinkWalk(at))
            index.SetRouteLink(unsigned(at.m_link - at.m_pLinks->begin()));
        return index;
    }
    static void SetReverse(IRDIteratorBase& it, bool reverse) { it.m_state.m_bReverse = reverse; }

    template <class It> static It Make(const CRouteDescription* route, IRDIteratorBase::EIteratorType type, bool reverse)
    {
        It it;
        it.m_state.m_pRoute = route;
        it.m_state.m_eType = type;
        it.m_state.m_bReverse = reverse;
        return it;
    }
    template <class It>
    static It Front(const CRouteDescription* route, IRDIteratorBase::EIteratorType type, bool reverse,
                    IRDIteratorBase::EIteratorBound bound)
    {
        It it = Make<It>(route, type, reverse);
        it.m_state.m_eAnchor = IRDIteratorBase::EAFront;
        it.m_state.m_eIteratorBound = bound;
        // An empty description leaves the iterator without a position. Steps, distances and index
        // conversion test m_pElements for this case.
        if (!route->GetSegments().empty())
            FrontOfBound(it.m_state, bound, true);
        return it;
    }
    template <class It>
    static It Back(const CRouteDescription* route, IRDIteratorBase::EIteratorType type, bool reverse,
                   IRDIteratorBase::EIteratorBound bound)
    {
        It it = Make<It>(route, type, reverse);
        it.m_state.m_eAnchor = IRDIteratorBase::EABack;
        it.m_state.m_eIteratorBound = bound;
        if (!route->GetSegments().empty())
            BackOfBound(it.m_state, bound, true);
        return it;
    }
    template <class It>
    static It Find(const CRouteDescription* route, IRDIteratorBase::EIteratorType type, const IRTIndex& index,
                   IRDIteratorBase::EIteratorBound bound)
    {
        It it = Make<It>(route, type, false);
        State& s = it.m_state;
        // Set before the lookups because a failed one calls BackOfDescription, which puts the
        // whole route in its place. An index that does not resolve thus gives the end of the whole
        // route, whatever bound was asked for.
        s.m_eIteratorBound = bound;
        const Segments& segments = route->GetSegments();
        if (segments.empty())
            return it;
        if (!index.IsValid(IRTIndex::ERTISegment) || index.GetSegment() >= segments.size())
            return BackOfDescription(s), it;
        SetSegment(s, segments.begin() + index.GetSegment());
        if (!index.IsValid(IRTIndex::ERTIRouteElement) || index.GetRouteElement() >= s.m_pElements->size())
            return BackOfDescription(s), it;
        // The link number is tested only after this, since it is checked against the links of the
        // element chosen here. Element 0 has none, so a link index into it also ends at the back.
        SetElement(s, s.m_pElements->begin() + index.GetRouteElement());
        if (type != IRDIteratorBase::EITRouteLink)
            return it;
        if (!index.IsValid(IRTIndex::ERTIRouteLink) || index.GetRouteLink() >= s.m_pLinks->size())
            return BackOfDescription(s), it;
        SetLinkSlot(s, s.m_pLinks->begin() + index.GetRouteLink());
        return it;
    }
};

void IRDIteratorBase::StepForward(IRDI_pimpl& s)
{
    // No elements means the iterator was never positioned, as on an empty description, so there is
    // nothing to step over.
    if (!s.m_pElements)
        return;
    if (s.m_eType == EITRouteLink)
        RDIteratorOps::LinkForward(s);
    else {
        RDIteratorOps::CheckType(s, RD_HERE);
        RDIteratorOps::ElementForward(s);
    }
}

void IRDIteratorBase::StepBack(IRDI_pimpl& s)
{
    if (!s.m_pElements)
        return;
    if (s.m_eType == EITRouteLink)
        RDIteratorOps::LinkBack(s);
    else {
        RDIteratorOps::CheckType(s, RD_HERE);
        RDIteratorOps::ElementBack(s);
    }
}

IRDIteratorBase& IRDIteratorBase::operator+=(unsigned long n)
{
    // Single steps rather than one jump, because elements and segments differ in size and each
    // crossing has to respect the bound. The cost grows with n.
    while (n--)
        ++*this;
    return *this;
}

IRDIteratorBase& IRDIteratorBase::operator-=(unsigned long n)
{
    while (n--)
        --*this;
    return *this;
}

IRDIteratorBase IRDIteratorBase::operator+(unsigned long n) const
{
    // Moves a copy and leaves this iterator alone. The result has the base type, whichever
    // iterator it came from.
    IRDIteratorBase moved(*this);
    return moved += n;
}

IRDIteratorBase IRDIteratorBase::operator-(unsigned long n) const
{
    IRDIteratorBase moved(*this);
    return moved -= n;
}

unsigned long IRDIteratorBase::operator-(const IRDIteratorBase& other) const
{
    if (!RDIteratorOps::HasRoute(m_state, RD_HERE) ||
        !RDIteratorOps::HasRoute(other.m_state, RD_HERE) || !m_state.m_pElements ||
        !other.m_state.m_pElements)
        return 0;
    // Both counts run in driving order from the start of the route, so the operand further along
    // belongs on the left; the unsigned result cannot express a negative distance. Anchored
    // operands are not resolved here: their stored positions count.
    return static_cast<unsigned long>(RDIteratorOps::Count(m_state) - RDIteratorOps::Count(other.m_state));
}

bool IRDIteratorBase::Equal(const IRDIteratorBase& other) const
{
    RDIteratorOps::CheckReverse(m_state, other.m_state, RD_HERE);
    // The right-hand operand is moved in place; it keeps its anchor, so the next comparison
    // resolves it again around that comparison's left-hand operand.
    RDIteratorOps::Resolve(m_state, const_cast<IRDI_pimpl&>(other.m_state), RD_HERE);
    // Checked after Resolve, so an anchored right side is compared at its bound around this
    // iterator, not where its factory put it.
    return RDIteratorOps::Same(m_state, other.m_state);
}

bool IRDIteratorBase::operator<(const IRDIteratorBase& other) const
{
    RDIteratorOps::CheckReverse(m_state, other.m_state, RD_HERE);
    RDIteratorOps::Resolve(m_state, const_cast<IRDI_pimpl&>(other.m_state), RD_HERE);
    // Driving order applies to reverse iterators too: on a route with links, rendRL for the whole
    // route is less than rbeginRL, though a reverse walk reaches it last.
    return RDIteratorOps::Order(m_state, other.m_state) == -1;
}

bool IRDIteratorBase::operator>(const IRDIteratorBase& other) const
{
    RDIteratorOps::CheckReverse(m_state, other.m_state, RD_HERE);
    RDIteratorOps::Resolve(m_state, const_cast<IRDI_pimpl&>(other.m_state), RD_HERE);
    return RDIteratorOps::Order(m_state, other.m_state) == 1;
}

bool IRDIteratorBase::AtFront(const EIteratorBound& bound) const
{
    if (!RDIteratorOps::HasRoute(m_state, RD_HERE) || !m_state.m_pElements)
        return false;
    // Asks about the link or element that is read, not the stored position, so a reverse iterator
    // at rend counts as being at the front.
    const IRDI_pimpl s = RDIteratorOps::Referred(m_state, m_state.m_eType == EITRouteLink);
    const bool links = RDIteratorOps::IsLinkWalk(s);
    if (RDIteratorOps::AtSegmentEnd(s))
        return false;
    const bool firstLink = !links || s.m_link == s.m_pLinks->begin();
    // The first element is number 1 for a link walk and 0 for a route element walk.
    const bool firstElement = s.m_element - s.m_pElements->begin() == RDIteratorOps::FirstWalked(s);
    switch (bound) {
    case EIBRoute: return RDIteratorOps::AtFirstSegment(s) && firstElement && firstLink;
    case EIBSegment: return firstElement && firstLink;
    case EIBRouteElement: return firstLink;
    }
    return false;
}

bool IRDIteratorBase::AtBack(const EIteratorBound& bound) const
{
    if (!RDIteratorOps::HasRoute(m_state, RD_HERE) || !m_state.m_pElements)
        return false;
    const IRDI_pimpl s = RDIteratorOps::Referred(m_state, m_state.m_eType == EITRouteLink);
    const bool links = RDIteratorOps::IsLinkWalk(s);
    if (RDIteratorOps::AtSegmentEnd(s))
        return false;
    // A link past the end is not at the back, and testing for it first keeps link + 1 valid. With
    // 4 links, link 3 is at the back and the end position is not.
    const bool lastLink = !links || (s.m_link != s.m_pLinks->end() && s.m_link + 1 == s.m_pLinks->end());
    const bool lastElement = s.m_element == RDIteratorOps::LastElement(s);
    switch (bound) {
    case EIBRoute: return RDIteratorOps::AtLastSegment(s) && lastElement && lastLink;
    case EIBSegment: return lastElement && lastLink;
    case EIBRouteElement: return lastLink;
    }
    return false;
}

const IRTIndex& IRDIteratorBase::ToIndex() const
{
    // The index is cleared so that a result from an earlier call cannot be taken for the current
    // one.
    if (!RDIteratorOps::HasRoute(m_state, RD_HERE) || !m_state.m_pElements) {
        m_state.m_index.Reset();
        return m_state.m_index;
    }
    return RDIteratorOps::ToIndex(m_state);
}

IRDRevIterRL& IRDRevIterRL::operator=(const IRDIterRL& it)
{
    IRDIteratorBase::operator=(it);
    // A reverse iterator is stored one step past the link it reads, so this step keeps it on the
    // link the forward iterator stood on: from link 4 of 6 it is stored at 5 and reads 4. A
    // forward end cannot move further and comes to read the last link.
    ++*this;
    m_state.m_bReverse = true;
    return *this;
}

IRDIterRL IRDRevIterRL::base() const
{
    IRDIterRL it;
    static_cast<IRDIteratorBase&>(it) = *this;
    RDIteratorOps::SetReverse(it, false);
    // Undoes the step made on assignment, so the result stands on the link the reverse iterator
    // reads. This differs from the standard library's base(), which returns the stored position
    // itself.
    --it;
    return it;
}

const IRDRouteLink* IRDRevIterRL::ReferredAcross() const
{
    // Without the reverse flag the stored link is the one to read, with no step back.
    if (!m_state.m_bReverse || !m_state.m_pElements)
        return m_state.m_link->get();
    return RDIteratorOps::ReferredLink(m_state);
}

IRDRevIterRE& IRDRevIterRE::operator=(const IRDIterRE& it)
{
    IRDIteratorBase::operator=(it);
    // The same one-step offset as for links. The last element of segment 0 is stored as element 0
    // of segment 1, and reading steps back across the boundary.
    ++*this;
    m_state.m_bReverse = true;
    return *this;
}

IRDIterRE IRDRevIterRE::base() const
{
    IRDIterRE it;
    static_cast<IRDIteratorBase&>(it) = *this;
    RDIteratorOps::SetReverse(it, false);
    // Steps back onto the element being read, the counterpart of the assignment above.
    --it;
    return it;
}

const IRDRouteElement* IRDRevIterRE::ReferredAcross() const
{
    if (!m_state.m_bReverse || !m_state.m_pElements)
        return m_state.m_element->get();
    return RDIteratorOps::ReferredElement(m_state);
}

// ---- The description's side ----

IRDIterRL CRouteDescription::beginRL(const IRDIteratorBase::EIteratorBound& bound) const
{
    return RDIteratorOps::Front<IRDIterRL>(this, IRDIteratorBase::EITRouteLink, false, bound);
}

IRDIterRL CRouteDescription::endRL(const IRDIteratorBase::EIteratorBound& bound) const
{
    return RDIteratorOps::Back<IRDIterRL>(this, IRDIteratorBase::EITRouteLink, false, bound);
}

IRDRevIterRL CRouteDescription::rbeginRL(const IRDIteratorBase::EIteratorBound& bound) const
{
    // A reverse walk begins at the back and ends at the front, so the two placements swap roles
    // and only the flag differs from endRL.
    return RDIteratorOps::Back<IRDRevIterRL>(this, IRDIteratorBase::EITRouteLink, true, bound);
}

IRDRevIterRL CRouteDescription::rendRL(const IRDIteratorBase::EIteratorBound& bound) const
{
    // The stored position is the first link itself; a reverse walk is finished on reaching it,
    // because that link was read from the position one step later.
    return RDIteratorOps::Front<IRDRevIterRL>(this, IRDIteratorBase::EITRouteLink, true, bound);
}

IRDIterRL CRouteDescription::findRL(const IRTIndex& index, const IRDIteratorBase::EIteratorBound& bound) const
{
    return RDIteratorOps::Find<IRDIterRL>(this, IRDIteratorBase::EITRouteLink, index, bound);
}

IRDIterRE CRouteDescription::beginRE(const IRDIteratorBase::EIteratorBound& bound) const
{
    return RDIteratorOps::Front<IRDIterRE>(this, IRDIteratorBase::EITRouteElement, false, bound);
}

IRDIterRE CRouteDescription::endRE(const IRDIteratorBase::EIteratorBound& bound) const
{
    return RDIteratorOps::Back<IRDIterRE>(this, IRDIteratorBase::EITRouteElement, false, bound);
}

IRDRevIterRE CRouteDescription::rbeginRE(const IRDIteratorBase::EIteratorBound& bound) const
{
    return RDIteratorOps::Back<IRDRevIterRE>(this, IRDIteratorBase::EITRouteElement, true, bound);
}

IRDRevIterRE CRouteDescription::rendRE(const IRDIteratorBase::EIteratorBound& bound) const
{
    return RDIteratorOps::Front<IRDRevIterRE>(this, IRDIteratorBase::EITRouteElement, true, bound);
}

IRDIterRE CRouteDescription::findRE(const IRTIndex& index, const IRDIteratorBase::EIteratorBound& bound) const
{
    return RDIteratorOps::Find<IRDIterRE>(this, IRDIteratorBase::EITRouteElement, index, bound);
}

const IRDRouteElement& CRouteDescription::GetRouteElement(const IRTIndex& index) const
{
    // The segment number is range-checked before it is used, and the pointer after, so a null
    // segment also gives the empty element.
    if (!index.IsValid() || index.GetSegment() >= m_segments.size() || !m_segments[index.GetSegment()])
        return m_emptyRouteElement;
    const Elements& elements = ElementsOf(*m_segments[index.GetSegment()]);
    if (index.GetRouteElement() >= elements.size() || !elements[index.GetRouteElement()])
        return m_emptyRouteElement;
    return *elements[index.GetRouteElement()];
}

const IRDRouteLink& CRouteDescription::GetRouteLink(const IRTIndex& index) const
{
    const IRDRouteElement& element = GetRouteElement(index);
    // The address tells a failed lookup from a real element: GetRouteElement returns this member
    // only when the index names nothing.
    if (&element == &m_emptyRouteElement)
        return m_emptyRouteLink;
    const Links& links = LinksOf(element);
    // An element without links, such as the departure, gives the empty link for any link number.
    // The returned reference belongs to the description, so it must not outlive it.
    if (index.GetRouteLink() >= links.size() || !links[index.GetRouteLink()])
        return m_emptyRouteLink;
    return *links[index.GetRouteLink()];
}
