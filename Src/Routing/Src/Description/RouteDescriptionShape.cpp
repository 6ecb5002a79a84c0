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

// Every segment and route element with the null entries, then each shape's own rule for a
// segment (its element count) and for an element (its links).
template <class SegmentRule, class ElementRule>
bool Check(const pz::deque<pz::shared_ptr<IRDSegment>>& segments, pz::vector<pz::StringA>* broken,
           SegmentRule segmentRule, ElementRule elementRule)
{
    Breaks breaks(broken);
    if (segments.empty())
        breaks.Add("no segment");
    for (std::size_t s = 0; s < segments.size(); ++s) {
        if (!segments[s]) {
            breaks.Add("segment %u: null", unsigned(s));
            continue;
        }
        const pz::deque<pz::shared_ptr<IRDRouteElement>>& elements = segments[s]->GetRouteElements();
        segmentRule(breaks, elements.size(), unsigned(s));
        for (std::size_t e = 0; e < elements.size(); ++e) {
            if (!elements[e]) {
                breaks.Add("segment %u element %u: null", unsigned(s), unsigned(e));
                continue;
            }
            elementRule(breaks, elements[e]->GetRouteLinks(), unsigned(s), unsigned(e));
        }
    }
    return breaks.Ok();
}

} // namespace

bool CRouteDescription::CheckShape(pz::vector<pz::StringA>* broken) const
{
    return Check(
        m_segments, broken,
        [](Breaks& breaks, std::size_t elements, unsigned s) {
            if (elements < 2)
                breaks.Add("segment %u: no element after the departure", s);
        },
        [](Breaks& breaks, const pz::deque<pz::shared_ptr<IRDRouteLink>>& links, unsigned s, unsigned e) {
            if (e == 0 && !links.empty())
                breaks.Add("segment %u element %u: the departure has route links", s, e);
            else if (e > 0 && links.empty())
                breaks.Add("segment %u element %u: no route link", s, e);
            for (std::size_t l = 0; l < links.size(); ++l)
                if (!links[l])
                    breaks.Add("segment %u element %u link %u: null", s, e, unsigned(l));
        });
}

bool CRouteDescription::CheckDraftShape(pz::vector<pz::StringA>* broken) const
{
    return Check(
        m_segments, broken,
        [](Breaks& breaks, std::size_t elements, unsigned s) {
            // A path draft leg has no elements; a raw-track leg a departure and its arrival.
            if (elements != 0 && elements != 2)
                breaks.Add("segment %u: neither no element nor a departure and an arrival", s);
        },
        [](Breaks& breaks, const pz::deque<pz::shared_ptr<IRDRouteLink>>& links, unsigned s, unsigned e) {
            if (!links.empty())
                breaks.Add("segment %u element %u: a draft element has route links", s, e);
        });
}
