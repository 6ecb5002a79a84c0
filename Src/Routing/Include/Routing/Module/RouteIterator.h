#pragma once
// Iterators over a route description: route link by route link (never visiting a segment's
// departure element, which has no links) or route element by route element, forwards or
// backwards, within the whole route, a segment or a route element. An iterator is a value: its
// state lives inside it, so copies are independent and allocate nothing. Any change to the
// description's sequences invalidates every iterator on it.
//
// The walks trust the description's shape (at least one segment; element 0 of every segment
// without links and at least one more element; a link in every element after 0): a description
// from outside is checked with CRouteDescription::CheckShape before it is walked.
//
// Anchors: an iterator made by begin/rend carries the front anchor, one made by end/rbegin the
// back anchor. As the right-hand operand of a comparison an anchored iterator whose bound is a
// segment or a route element is first moved, in place, to the front or back of its bound around
// the left-hand operand's position, so that endRL(EIBSegment) stands for the end of whatever
// segment the left-hand iterator is in.
#include <Platform/STL/shared_ptr.h>
#include <Platform/STL/stl_deque.h>
#include <Platform/Types.h>
#include <Routing/Description/RTIndex.h>

class CRouteDescription;
class IRDSegment;
class IRDRouteElement;
class IRDRouteLink;
struct RDIteratorOps;

class IRDIteratorBase {
public:
    enum EIteratorType : uint32 { EITRouteElement = 0, EITRouteLink = 1 };
    enum EIteratorBound : uint32 { EIBRoute = 0, EIBSegment = 1, EIBRouteElement = 2 };
    enum EAnchor : uint32 { EANone = 0, EAFront = 1, EABack = 2 };

    using Segments = pz::deque<pz::shared_ptr<IRDSegment>>;
    using Elements = pz::deque<pz::shared_ptr<IRDRouteElement>>;
    using Links = pz::deque<pz::shared_ptr<IRDRouteLink>>;

    // The state of one iterator: the three positions, what kind of walk it is, and the sequences
    // the element and link positions move in (kept so that a step inside a route element needs no
    // call into the tree). With the element position at the end of its segment, m_pLinks is the
    // segment's last element's links.
    struct IRDI_pimpl {
        Segments::const_iterator m_segment;
        Elements::const_iterator m_element;
        Links::const_iterator m_link;
        EIteratorType m_eType = EITRouteLink;
        EIteratorBound m_eIteratorBound = EIBRoute;
        bool m_bReverse = false;
        EAnchor m_eAnchor = EANone;
        const CRouteDescription* m_pRoute = nullptr;
        // Filled by ToIndex.
        mutable CRTIndex m_index;
        const Elements* m_pElements = nullptr;
        // Where a backward element step or a reverse read stops being a plain slot move: the
        // segment's first slot when it is in the element position's deque node, otherwise that
        // node's first slot. One test then covers both the segment start and the node start.
        pz::shared_ptr<IRDRouteElement>* m_pElementsStop = nullptr;
        // The forward counterpart: the segment's end slot when it is in that node, otherwise
        // the node's past-the-end slot; a forward element step inside the node goes to a slot
        // before it.
        pz::shared_ptr<IRDRouteElement>* m_pElementsLimit = nullptr;
        const Links* m_pLinks = nullptr;
        // The same two slots for a link walk's link position inside m_pLinks; at a segment end
        // both are the position itself.
        pz::shared_ptr<IRDRouteLink>* m_pLinksStop = nullptr;
        pz::shared_ptr<IRDRouteLink>* m_pLinksLimit = nullptr;
    };

    IRDIteratorBase() = default;
    IRDIteratorBase(const IRDIteratorBase&) = default;
    IRDIteratorBase& operator=(const IRDIteratorBase&) = default;
    virtual ~IRDIteratorBase() = default;

    // In the iterator's own sense: a reverse iterator's ++ moves towards the departure.
    IRDIteratorBase& operator++()
    {
        if (m_state.m_bReverse) {
            if (!StepBackInsideElement(m_state))
                StepBack(m_state);
        } else if (!StepInsideElement(m_state))
            StepForward(m_state);
        return *this;
    }
    IRDIteratorBase& operator--()
    {
        if (!m_state.m_bReverse) {
            if (!StepBackInsideElement(m_state))
                StepBack(m_state);
        } else if (!StepInsideElement(m_state))
            StepForward(m_state);
        return *this;
    }
    IRDIteratorBase& operator+=(unsigned long n);
    IRDIteratorBase& operator-=(unsigned long n);
    IRDIteratorBase operator+(unsigned long n) const;
    IRDIteratorBase operator-(unsigned long n) const;
    // The count of this position from the start of the description less other's, in driving
    // order; a negative difference wraps.
    unsigned long operator-(const IRDIteratorBase& other) const;

    bool operator==(const IRDIteratorBase& other) const
    {
        if (PlainOperand(other))
            return SamePosition(other);
        return Equal(other);
    }
    bool operator!=(const IRDIteratorBase& other) const { return !(*this == other); }
    bool operator<(const IRDIteratorBase& other) const;
    bool operator>(const IRDIteratorBase& other) const;
    bool operator<=(const IRDIteratorBase& other) const { return *this < other || *this == other; }
    bool operator>=(const IRDIteratorBase& other) const { return *this > other || *this == other; }

    // Whether the link or element referred to is the first (last) of the given bound around it.
    bool AtFront(const EIteratorBound& bound) const;
    bool AtBack(const EIteratorBound& bound) const;
    // The position referred to; overwritten by the next call.
    const IRTIndex& ToIndex() const;

protected:
    friend struct RDIteratorOps;

    // One forward step of a route link iterator that stays inside its route element and its
    // deque node: the step of nearly every link of a walk, kept to a few instructions.
    static bool StepInsideElement(IRDI_pimpl& s)
    {
        if (s.m_eType != EITRouteLink) {
            // A route element walk onto the next element of the segment in the same deque node;
            // a difference rather than at + 1, as both are null without a description.
            pz::shared_ptr<IRDRouteElement>* const at = s.m_element.cur;
            if (s.m_eType != EITRouteElement || s.m_pElementsLimit - at <= 1)
                return false;
            s.m_element.cur = at + 1;
            return true;
        }
        // An empty iterator has no slots: both are null.
        if (s.m_pLinksLimit - s.m_link.cur <= 1)
            return false;
        ++s.m_link.cur;
        return true;
    }
    // The backward step inside the deque node and the element (a link walk) or the segment (an
    // element walk); a segment end of a link walk takes the full step.
    static bool StepBackInsideElement(IRDI_pimpl& s)
    {
        if (s.m_eType != EITRouteLink) {
            // Without a description both slots are null.
            if (s.m_eType != EITRouteElement || s.m_element.cur == s.m_pElementsStop)
                return false;
            --s.m_element.cur;
            return true;
        }
        if (s.m_link.cur == s.m_pLinksStop)
            return false;
        --s.m_link.cur;
        return true;
    }
    static void StepForward(IRDI_pimpl& s);
    static void StepBack(IRDI_pimpl& s);

    // Neither a reversal mismatch nor an anchor to resolve, and the whole route as the bound.
    bool PlainOperand(const IRDIteratorBase& other) const
    {
        return m_state.m_bReverse == other.m_state.m_bReverse && other.m_state.m_eIteratorBound == EIBRoute;
    }
    // The link first: in a walk it is the level that differs.
    bool SamePosition(const IRDIteratorBase& other) const
    {
        return (m_state.m_eType != EITRouteLink || m_state.m_link == other.m_state.m_link) &&
               m_state.m_element == other.m_state.m_element && m_state.m_segment == other.m_state.m_segment;
    }
    bool Equal(const IRDIteratorBase& other) const;
    // operator== for route element walks, where the element is the level that differs.
    bool EqualElementFirst(const IRDIteratorBase& other) const
    {
        if (!PlainOperand(other))
            return Equal(other);
        return m_state.m_element == other.m_state.m_element &&
               (m_state.m_eType != EITRouteLink || m_state.m_link == other.m_state.m_link) &&
               m_state.m_segment == other.m_state.m_segment;
    }
    // ++ and -- of the four classes: the step inside the deque node and the element (a link
    // walk) or the segment (an element walk) for the class's own type and direction tested
    // first, then the general step. Reverse: the class's; a reverse class's ++ goes back.
    template <bool Increment, bool Reverse, EIteratorType Type, class T, class Position, Position IRDI_pimpl::*At,
              T* IRDI_pimpl::*Stop, T* IRDI_pimpl::*Limit>
    void StepInsideNode()
    {
        constexpr bool back = Increment == Reverse;
        IRDI_pimpl& s = m_state;
        T* const at = (s.*At).cur;
        if (s.m_eType == Type && s.m_bReverse == Reverse && (back ? at != s.*Stop : s.*Limit - at > 1)) {
            (s.*At).cur = back ? at - 1 : at + 1;
            return;
        }
        Increment ? IRDIteratorBase::operator++() : IRDIteratorBase::operator--();
    }
    template <bool Increment, bool Reverse> void LinkStep()
    {
        StepInsideNode<Increment, Reverse, EITRouteLink, pz::shared_ptr<IRDRouteLink>, Links::const_iterator,
                       &IRDI_pimpl::m_link, &IRDI_pimpl::m_pLinksStop, &IRDI_pimpl::m_pLinksLimit>();
    }
    template <bool Increment, bool Reverse> void ElementStep()
    {
        StepInsideNode<Increment, Reverse, EITRouteElement, pz::shared_ptr<IRDRouteElement>, Elements::const_iterator,
                       &IRDI_pimpl::m_element, &IRDI_pimpl::m_pElementsStop, &IRDI_pimpl::m_pElementsLimit>();
    }

    IRDI_pimpl m_state;
};

class IRDIterRL : public IRDIteratorBase {
public:
    IRDIterRL() = default;
    IRDIterRL& operator++() { return LinkStep<true, false>(), *this; }
    IRDIterRL& operator--() { return LinkStep<false, false>(), *this; }
    const IRDRouteLink& operator*() const { return **m_state.m_link; }
    const IRDRouteLink* operator->() const { return m_state.m_link->get(); }
};

class IRDIterRE : public IRDIteratorBase {
public:
    IRDIterRE() { m_state.m_eType = EITRouteElement; }
    IRDIterRE& operator++() { return ElementStep<true, false>(), *this; }
    IRDIterRE& operator--() { return ElementStep<false, false>(), *this; }
    using IRDIteratorBase::operator==;
    using IRDIteratorBase::operator!=;
    bool operator==(const IRDIterRE& other) const { return EqualElementFirst(other); }
    bool operator!=(const IRDIterRE& other) const { return !EqualElementFirst(other); }
    const IRDRouteElement& operator*() const { return **m_state.m_element; }
    const IRDRouteElement* operator->() const { return m_state.m_element->get(); }
};

// Stores the position one step after, in driving order, the link it refers to, as a reversed
// standard sequence does; reading works on a copy stepped back once.
class IRDRevIterRL : public IRDIteratorBase {
public:
    IRDRevIterRL() = default;
    IRDRevIterRL& operator++() { return LinkStep<true, true>(), *this; }
    IRDRevIterRL& operator--() { return LinkStep<false, true>(), *this; }
    // Refers to the same link as it.
    IRDRevIterRL(const IRDIterRL& it) { *this = it; }
    IRDRevIterRL& operator=(const IRDIterRL& it);
    const IRDRouteLink& operator*() const { return *Referred(); }
    const IRDRouteLink* operator->() const { return Referred(); }
    // A forward iterator on the link this one refers to.
    IRDIterRL base() const;

private:
    const IRDRouteLink* Referred() const
    {
        // Inside a route element and the deque node the link referred to is the one before the
        // stored position.
        pz::shared_ptr<IRDRouteLink>* at = m_state.m_link.cur;
        if (m_state.m_eType == EITRouteLink && at != m_state.m_pLinksStop)
            return at[-1].get();
        return ReferredAcross();
    }
    const IRDRouteLink* ReferredAcross() const;
};

class IRDRevIterRE : public IRDIteratorBase {
public:
    IRDRevIterRE() = default;
    IRDRevIterRE& operator++() { return ElementStep<true, true>(), *this; }
    IRDRevIterRE& operator--() { return ElementStep<false, true>(), *this; }
    using IRDIteratorBase::operator==;
    using IRDIteratorBase::operator!=;
    bool operator==(const IRDRevIterRE& other) const { return EqualElementFirst(other); }
    bool operator!=(const IRDRevIterRE& other) const { return !EqualElementFirst(other); }
    IRDRevIterRE(const IRDIterRE& it) { *this = it; }
    IRDRevIterRE& operator=(const IRDIterRE& it);
    const IRDRouteElement& operator*() const { return *Referred(); }
    const IRDRouteElement* operator->() const { return Referred(); }
    IRDIterRE base() const;

private:
    const IRDRouteElement* Referred() const
    {
        // Inside the segment and the deque node: the element before the stored position.
        pz::shared_ptr<IRDRouteElement>* at = m_state.m_element.cur;
        if (m_state.m_eType == EITRouteElement && at != m_state.m_pElementsStop)
            return at[-1].get();
        return ReferredAcross();
    }
    const IRDRouteElement* ReferredAcross() const;
};

// Iterators attached to a description, without a position until assigned from a positioned one.
class CRDIterRL : public IRDIterRL {
public:
    explicit CRDIterRL(const CRouteDescription* route) { m_state.m_pRoute = route; }
    using IRDIterRL::operator=;
};
class CRDIterRE : public IRDIterRE {
public:
    explicit CRDIterRE(const CRouteDescription* route) { m_state.m_pRoute = route; }
    using IRDIterRE::operator=;
};
class CRDRevIterRL : public IRDRevIterRL {
public:
    explicit CRDRevIterRL(const CRouteDescription* route)
    {
        m_state.m_pRoute = route;
        m_state.m_bReverse = true;
    }
    using IRDRevIterRL::operator=;
};
class CRDRevIterRE : public IRDRevIterRE {
public:
    explicit CRDRevIterRE(const CRouteDescription* route)
    {
        m_state.m_pRoute = route;
        m_state.m_eType = EITRouteElement;
        m_state.m_bReverse = true;
    }
    using IRDRevIterRE::operator=;
};

// Readers of the walks read the tree they walk; the description includes this header first.
#include <Routing/RouteDescription.h>
