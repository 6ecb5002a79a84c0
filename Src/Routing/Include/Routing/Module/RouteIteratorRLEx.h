#pragma once
// The state behind IRDIterRLEx: three positions into the description's own deques, so that a
// step is a few iterator moves, and the index ToIndex last filled.
#include <Routing/RouteDescription.h>

class CRDIterRLEx : public pzAlloc {
public:
    using Segments = pz::deque<pz::shared_ptr<IRDSegment>>;
    using Elements = pz::deque<pz::shared_ptr<IRDRouteElement>>;
    using Links = pz::deque<pz::shared_ptr<IRDRouteLink>>;

    CRDIterRLEx() = default;
    // A copy starts with an empty cached index.
    CRDIterRLEx(const CRDIterRLEx& other)
        : m_segment(other.m_segment), m_element(other.m_element), m_link(other.m_link), m_description(other.m_description)
    {
    }
    CRDIterRLEx& operator=(const CRDIterRLEx& other)
    {
        m_segment = other.m_segment;
        m_element = other.m_element;
        m_link = other.m_link;
        m_description = other.m_description;
        m_index = other.m_index;
        return *this;
    }

    // The segment position; never a segment's departure element, except in a description
    // without a usable route link, where all positions stand at the end.
    Segments::const_iterator m_segment;
    Elements::const_iterator m_element;
    Links::const_iterator m_link;
    // Not owned; null in an empty iterator.
    const IRouteDescription* m_description = nullptr;
    mutable CRTIndex m_index;
};
