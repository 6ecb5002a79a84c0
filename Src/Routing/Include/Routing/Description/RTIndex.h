#pragma once
// A position in a route description, apart from the description's interfaces so that the
// iterators and the description can both name it.
#include <Platform/Types.h>

// A position in a route description by numbers: segment, route element of that segment, route
// link of that element, each with its own set flag. It holds no reference to a description.
class IRTIndex {
public:
    enum ERTIValid : uint32 { ERTISegment = 1, ERTIRouteElement = 2, ERTIRouteLink = 4 };

    IRTIndex() = default;
    IRTIndex(const IRTIndex&) = default;
    IRTIndex& operator=(const IRTIndex&) = default;
    virtual ~IRTIndex() = default;

    // A segment, and with a route link also its route element.
    virtual bool IsValid() const
    {
        return (m_nValid & ERTISegment) && (!(m_nValid & ERTIRouteLink) || (m_nValid & ERTIRouteElement));
    }
    // Any of the flags is set.
    virtual bool IsValid(ERTIValid flags) const { return (m_nValid & flags) != 0; }

    void Reset() { m_nSegment = m_nRouteElement = m_nRouteLink = m_nValid = 0; }
    void SetSegment(unsigned int n) { m_nSegment = n, m_nValid |= ERTISegment; }
    void SetRouteElement(unsigned int n) { m_nRouteElement = n, m_nValid |= ERTIRouteElement; }
    void SetRouteLink(unsigned int n) { m_nRouteLink = n, m_nValid |= ERTIRouteLink; }
    // The stored numbers, whether or not their flags are set.
    unsigned int GetSegment() const { return m_nSegment; }
    unsigned int GetRouteElement() const { return m_nRouteElement; }
    unsigned int GetRouteLink() const { return m_nRouteLink; }
    bool IsBegin() const { return IsValid() && m_nSegment == 0 && m_nRouteElement == 0 && m_nRouteLink == 0; }

    // Level-wise: a level either side leaves unset matches anything below it.
    bool operator==(const IRTIndex& o) const
    {
        if (IsValid() != o.IsValid() || m_nSegment != o.m_nSegment)
            return false;
        if (!(m_nValid & o.m_nValid & ERTIRouteElement))
            return true;
        if (m_nRouteElement != o.m_nRouteElement)
            return false;
        return !(m_nValid & o.m_nValid & ERTIRouteLink) || m_nRouteLink == o.m_nRouteLink;
    }
    bool operator!=(const IRTIndex& o) const { return !(*this == o); }
    // The numbers in order, flags ignored.
    bool operator<(const IRTIndex& o) const
    {
        if (m_nSegment != o.m_nSegment)
            return m_nSegment < o.m_nSegment;
        if (m_nRouteElement != o.m_nRouteElement)
            return m_nRouteElement < o.m_nRouteElement;
        return m_nRouteLink < o.m_nRouteLink;
    }
    bool operator>(const IRTIndex& o) const { return o < *this; }
    bool operator<=(const IRTIndex& o) const { return *this == o || *this < o; }
    bool operator>=(const IRTIndex& o) const { return *this == o || *this > o; }

private:
    uint32 m_nSegment = 0;
    uint32 m_nRouteElement = 0;
    uint32 m_nRouteLink = 0;
    uint32 m_nValid = 0;
};

// The index iterators keep; adds nothing.
class CRTIndex : public IRTIndex {
public:
    using IRTIndex::IRTIndex;
};
