#pragma once
// A platform test over one description read from the text fixture, with the tree's records at
// hand by position; the tree goes back to the platform's heap before the platform stops.
#include "support/PlatformFixture.h"
#include "support/RouteDescriptionFixture.h"

#include <string>

namespace qortest {

class DescribedTextTest : public PlatformTest {
protected:
    void TearDown() override
    {
        m_text.description.reset();
        m_text.waypoints.clear();
        PlatformTest::TearDown();
    }
    // The text read as a whole description; a text that does not read fails the test.
    CRouteDescription& Load(const std::string& text)
    {
        m_text = DescriptionFromText(text);
        EXPECT_EQ(m_text.error, "");
        return *m_text.description;
    }
    CRouteDescription& D() { return *m_text.description; }
    CRDSegment& Segment(size_t s) { return static_cast<CRDSegment&>(*D().m_segments[s]); }
    CRDRouteElement& Element(size_t s, size_t e)
    {
        return static_cast<CRDRouteElement&>(*Segment(s).m_routeElements[e]);
    }
    CRDRouteLink& Link(size_t s, size_t e, size_t l)
    {
        return static_cast<CRDRouteLink&>(*Element(s, e).m_routeLinks[l]);
    }

    DescribedText m_text;
};

} // namespace qortest
