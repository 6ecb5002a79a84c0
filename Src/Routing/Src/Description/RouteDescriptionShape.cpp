// The shapes a description may have before it is walked: decoded online replies are stored as
// received, and the iterators trust the shape without checking it.
#include <Routing/Description/RouteDescriptionImpl.h>

namespace {

// Collects the texts only when asked; the result is whether nothing broke.
class Breaks {
public:
    explicit Breaks(pz::vector<pz::StringA>* out) : m_out(out) {}
    template <class... Args> void Add(const char* format, Args... args)
    {
        m_ok = false;
        if (m_out)
            m_out->push_back(pz::StringA::FormatString(format, args...));
    }
    bool Ok() const { return m_ok; }

private:
    pz::vector<pz::StringA>* m_out;
    bool m_ok = true;
};

// Null entries among an element's links.
void NullLinks(Breaks& breaks, const IRDRouteElement& element, unsigned s, unsigned e)
{
    for (std::size_t l = 0; l < element.GetRouteLinks().size(); ++l)
        if (!element.GetRouteLinks()[l])
            breaks.Add("segment %u element %u link %u: null", s, e, unsigned(l));
}

} // namespace

bool CRouteDescription::CheckShape(pz::vector<pz::StringA>* broken) const
{
    Breaks breaks(broken);
    if (m_segments.empty())
        breaks.Add("no segment");
    for (std::size_t s = 0; s < m_segments.size(); ++s) {
        if (!m_segments[s]) {
            breaks.Add("segment %u: null", unsigned(s));
            continue;
        }
        const IRDSegment& segment = *m_segments[s];
        if (segment.GetRouteElements().size() < 2)
            breaks.Add("segment %u: no element after the departure", unsigned(s));
        for (std::size_t e = 0; e < segment.GetRouteElements().size(); ++e) {
            if (!segment.GetRouteElements()[e]) {
                breaks.Add("segment %u element %u: null", unsigned(s), unsigned(e));
                continue;
            }
            const IRDRouteElement& element = *segment.GetRouteElements()[e];
            if (e == 0 && !element.GetRouteLinks().empty())
                breaks.Add("segment %u element %u: the departure has route links", unsigned(s), unsigned(e));
            else if (e > 0 && element.GetRouteLinks().empty())
                breaks.Add("segment %u element %u: no route link", unsigned(s), unsigned(e));
            NullLinks(breaks, element, unsigned(s), unsigned(e));
        }
    }
    return breaks.Ok();
}

bool CRouteDescription::CheckDraftShape(pz::vector<pz::StringA>* broken) const
{
    Breaks breaks(broken);
    if (m_segments.empty())
        breaks.Add("no segment");
    for (std::size_t s = 0; s < m_segments.size(); ++s) {
        if (!m_segments[s]) {
            breaks.Add("segment %u: null", unsigned(s));
            continue;
        }
        const IRDSegment& segment = *m_segments[s];
        // A path draft leg has no elements; a raw-track leg a departure and its arrival.
        if (!segment.GetRouteElements().empty() && segment.GetRouteElements().size() != 2)
            breaks.Add("segment %u: neither no element nor a departure and an arrival", unsigned(s));
        for (std::size_t e = 0; e < segment.GetRouteElements().size(); ++e) {
            if (!segment.GetRouteElements()[e])
                breaks.Add("segment %u element %u: null", unsigned(s), unsigned(e));
            else if (!segment.GetRouteElements()[e]->GetRouteLinks().empty())
                breaks.Add("segment %u element %u: a draft element has route links", unsigned(s), unsigned(e));
        }
    }
    return breaks.Ok();
}
