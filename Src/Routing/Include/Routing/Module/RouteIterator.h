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
        // The first and the past-the-end slot of m_pLinks, for the steps inside an element; at a
        // segment end both are the end slot.
        pz::shared_ptr<IRDRouteLink>* m_pLinksBegin = nullptr;
        pz::shared_ptr<IRDRouteLink>* m_pLinksEnd = nullptr;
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
        if (s.m_link.cur == s.m_pLinksEnd)
            return false;
        pz::shared_ptr<IRDRouteLink>* const next = s.m_link.cur + 1;
        if (next == s.m_pLinksEnd || next == s.m_link.last)
            return false;
        s.m_link.cur = next;
        return true;
    }
    // The backward step inside the element (a link walk, crossing deque nodes in place) or the
    // deque node of the segment (an element walk); a segment end of a link walk (its first link
    // slot the end slot) takes the full step.
    static bool StepBackInsideElement(IRDI_pimpl& s)
    {
        if (s.m_eType != EITRouteLink) {
            // Without a description both slots are null.
            if (s.m_eType != EITRouteElement || s.m_element.cur == s.m_pElementsStop)
                return false;
            --s.m_element.cur;
            return true;
        }
        if (s.m_link.cur == s.m_pLinksBegin)
            return false;
        --s.m_link;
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
    // ++ (increment) and -- of the route element classes: the step inside the deque node and
    // the segment tested first, then the general step.
    void ElementStep(bool increment)
    {
        IRDI_pimpl& s = m_state;
        if (s.m_eType == EITRouteElement) {
            pz::shared_ptr<IRDRouteElement>* const at = s.m_element.cur;
            if (s.m_bReverse == increment) {
                if (at != s.m_pElementsStop) {
                    s.m_element.cur = at - 1;
                    return;
                }
            } else if (s.m_pElementsLimit - at > 1) {
                s.m_element.cur = at + 1;
                return;
            }
        }
        if (increment)
            IRDIteratorBase::operator++();
        else
            IRDIteratorBase::operator--();
    }

    IRDI_pimpl m_state;
};

class IRDIterRL : public IRDIteratorBase {
public:
    IRDIterRL() = default;
    const IRDRouteLink& operator*() const { return **m_state.m_link; }
    const IRDRouteLink* operator->() const { return m_state.m_link->get(); }
};

class IRDIterRE : public IRDIteratorBase {
public:
    IRDIterRE() { m_state.m_eType = EITRouteElement; }
    IRDIterRE& operator++() { return ElementStep(true), *this; }
    IRDIterRE& operator--() { return ElementStep(false), *this; }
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
        // Inside a route element the link referred to is the one before the stored position,
        // in the previous deque node when the position starts one.
        pz::shared_ptr<IRDRouteLink>* at = m_state.m_link.cur;
        if (m_state.m_eType == EITRouteLink && at != m_state.m_pLinksBegin)
            return at != m_state.m_link.first ? at[-1].get() : m_state.m_link.node[-1][Links::const_iterator::_n() - 1].get();
        return ReferredAcross();
    }
    const IRDRouteLink* ReferredAcross() const;
};

class IRDRevIterRE : public IRDIteratorBase {
public:
    IRDRevIterRE() = default;
    IRDRevIterRE& operator++() { return ElementStep(true), *this; }
    IRDRevIterRE& operator--() { return ElementStep(false), *this; }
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
