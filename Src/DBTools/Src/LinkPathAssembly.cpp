// One connected path of links along the points of an outside route, with returns to the latest
// decision point where a later point is explained by nothing.
#include "CoordPathTables.h"

#include <Platform/Math/Geometry2D.h>

namespace dbtools {

namespace {

// 320,000 map units (0.1 degree), squared: a decision this far from the latest one replaces it.
constexpr uint64 kDecisionSquareDistance = 102400000000ull;

// State to return to, taken before a chain was appended. An entry on the stack has at least one
// alternative left, because it is popped when the last is taken. The junction is not stored:
// appending the alternative derives it again.
struct TDecisionPoint {
    unsigned int m_pointIndex = 0;
    TLinkChains m_alternatives;
    int32 m_pathSize = 0;
    LinkId m_currentLink;
};

class CPathAssembly {
public:
    CPathAssembly(TRouteMatch& match, TLinkChain& path, unsigned int budget)
        : m_match(match), m_path(path), m_budget(budget), m_n(match.PointCount())
    {
    }

    // Each step moves one point on or returns to a decision, and returns are capped by the budget,
    // so the loop ends. The result tells whether a return was refused for lack of budget.
    bool Run()
    {
        while (m_i < m_n)
            Step();
        return m_spent;
    }

private:
    void Step()
    {
        const TLinkChain* candidates = m_match.Candidates(m_i);
        if (m_i + 1 < m_n && candidates && HasLink(*candidates, m_current)) {
            ++m_i;
            return;
        }
        TLinkChain append;
        // The alternative is copied out before pop_back, which would leave top dangling. It is
        // appended without searching the point again.
        if (m_backtracking) {
            TDecisionPoint& top = m_decisions.back();
            append = top.m_alternatives.front();
            top.m_alternatives.erase(top.m_alternatives.begin());
            if (top.m_alternatives.empty())
                m_decisions.pop_back();
            Append(append);
            return;
        }
        // keep means the current point needs no new link, so finding nothing to append is no
        // reason to give up an earlier decision. A point without candidates counts as such.
        bool keep = !candidates || candidates->empty();
        TLinkChain switches;
        if (candidates)
            for (const LinkId& c : *candidates) {
                bool atStart = false;
                if (c == m_current || (m_i != 0 && c.m_direction == 3))
                    keep = true;
                else if (m_path.size() >= 2 && c == m_path[m_path.size() - 2])
                    keep = true;
                else if (m_match.Connected(m_current, c, atStart) &&
                         atStart != (m_junction == m_match.Properties(m_current).m_firstPoint))
                    continue; // joins the current link where the route entered it
                else
                    switches.push_back(c);
            }
        if (switches.empty()) {
            NothingToAppend(keep);
            return;
        }
        if (m_path.empty()) {
            Start(switches.front());
            return;
        }
        TLinkChains chains;
        for (const LinkId& c : switches) {
            if (c == m_current)
                continue;
            TLinkChain chain = SearchLinkChain(m_match, m_current, c, m_junction);
            if (!chain.empty())
                chains.push_back(chain);
        }
        PruneLinkChains(m_match, chains, m_current);
        if (chains.empty()) {
            NothingToAppend(keep);
            return;
        }
        // Validation runs only to choose between rivals; a lone chain is taken as it is. If it
        // rejects all of them the point is skipped, and no return to a decision follows.
        if (chains.size() >= 2) {
            for (size_t k = 0; k < chains.size();) {
                if (ValidateLinkChain(m_match, chains[k], m_i, m_current))
                    ++k;
                else
                    chains.erase(chains.begin() + std::ptrdiff_t(k));
            }
            if (chains.empty()) {
                ++m_i;
                return;
            }
            if (chains.size() >= 2)
                Decide(chains);
        }
        append = chains.front();
        Append(append);
    }

    // The start link: driven towards the end at which the first later candidate joins it.
    void Start(const LinkId& first)
    {
        const LinkProperties& p = m_match.Properties(first);
        // r ends at the last point of the unbroken run in which first stays a candidate; the
        // search for the link that follows starts there.
        unsigned int r = m_i;
        while (r + 1 < m_n && m_match.IsCandidate(first, r + 1))
            ++r;
        m_junction = p.m_lastPoint;
        bool decided = false;
        for (unsigned int k = r; !decided && k + 1 < m_n; ++k) {
            const TLinkChain* candidates = m_match.Candidates(k);
            if (!candidates)
                continue;
            for (const LinkId& c : *candidates) {
                if (c == first)
                    continue;
                // The end connections are asked first, so a link listed at both ends leaves the
                // start link driven towards its last point.
                if (HasLink(p.m_endConnections, c)) {
                    decided = true;
                } else if (HasLink(p.m_startConnections, c)) {
                    m_junction = p.m_firstPoint;
                    decided = true;
                }
                if (decided)
                    break;
            }
        }
        // Append derives a junction only from two links or more, so the one set above stays in
        // force for this first link.
        TLinkChain append;
        append.push_back(first);
        Append(append);
    }

    // Records the chains not taken; the first one is kept in chains.
    void Decide(TLinkChains& chains)
    {
        const pz::Vec2<int>& here = m_match.m_points[m_i];
        // A latest decision 100,000 units away is kept and a new one pushed on top; one 400,000
        // away is overwritten, and its alternatives are lost. Decisions further down stay.
        if (m_decisions.empty() ||
            pz::Geometry2D<int>::SquareDistance(m_match.m_points[m_decisions.back().m_pointIndex], here) <
                kDecisionSquareDistance)
            m_decisions.push_back(TDecisionPoint());
        TDecisionPoint& d = m_decisions.back();
        d.m_pointIndex = m_i;
        d.m_pathSize = int32(m_path.size());
        d.m_currentLink = m_current;
        d.m_alternatives.clear();
        for (size_t k = 1; k < chains.size(); ++k)
            d.m_alternatives.push_back(chains[k]);
        chains.resize(1);
    }

    void NothingToAppend(bool keep)
    {
        if (keep || m_decisions.empty()) {
            ++m_i;
            return;
        }
        // Each return re-creates the decisions after it: the search is exponential in nearby
        // decision points and the route comes from outside, so the returns are bounded.
        if (m_backtracks >= m_budget) {
            m_spent = true;
            ++m_i;
            return;
        }
        ++m_backtracks;
        // Only the state is put back here. The alternative is taken by the Step that follows, at
        // the same point index and with the path cut to its length before the rejected chain.
        const TDecisionPoint& top = m_decisions.back();
        m_i = top.m_pointIndex;
        m_path.resize(size_t(top.m_pathSize));
        m_current = top.m_currentLink;
        m_backtracking = true;
    }

    void Append(const TLinkChain& links)
    {
        for (const LinkId& l : links)
            m_path.push_back(l);
        // The junction is the end through which the route will leave the newest link: joined at
        // its start, it is left at its last point.
        if (m_path.size() >= 2) {
            const LinkId& last = m_path.back();
            // A join the connection lists do not explain leaves the new link at its last point.
            bool atStart = true;
            m_match.Connected(last, m_path[m_path.size() - 2], atStart);
            const LinkProperties& p = m_match.Properties(last);
            m_junction = atStart ? p.m_lastPoint : p.m_firstPoint;
        }
        m_current = m_path.back();
        m_backtracking = false;
        ++m_i;
    }

    TRouteMatch& m_match;
    TLinkChain& m_path;
    const unsigned int m_budget;
    const unsigned int m_n;
    unsigned int m_i = 0;
    LinkId m_current;
    pz::Vec2<int> m_junction = pz::Vec2<int>(0, 0);
    bool m_backtracking = false;
    pz::deque<TDecisionPoint> m_decisions;
    unsigned int m_backtracks = 0;
    bool m_spent = false;
};

} // namespace

// path should come in empty, since the start link and its junction are set only then. spent turns
// true when the budget stopped a return; the walk still carries on to the last point.
void AssembleLinkPath(TRouteMatch& match, TLinkChain& path, unsigned int backtrackBudget, bool& spent)
{
    spent = CPathAssembly(match, path, backtrackBudget).Run();
}

} // namespace dbtools
