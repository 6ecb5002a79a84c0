#pragma once
// A live route over a route described from text, for the route object's own queries: links given
// by their points in degrees (their stored lengths those of the geometry unless given), the legacy
// containers filled as the calculation fills them, and the links reachable for editing.
#include "support/LegacyRouteBuilder.h"

#include <Engine/Navigation/RouteSys.h>
#include <Platform/Math/Math.h>

#include <gtest/gtest.h>

#include <cmath>
#include <sstream>
#include <string>
#include <utility>
#include <vector>

namespace qortest {

using Degrees = std::pair<double, double>; // latitude, longitude

inline double Metres(const Degrees& a, const Degrees& b)
{
    double d = 0.0;
    pz::Math<double>::GetDistWGS84(pz::Vec2<double>(a.second, a.first), pz::Vec2<double>(b.second, b.first), d);
    return d;
}

struct LinkText {
    std::vector<Degrees> points;
    // Extra items; the length is the geometry's unless given (d=).
    std::string extra;
    int element = 0; // 0 stays in the current element, 1 opens a new one before the link
};

// One leg; its links' stored lengths are their geometry's, rounded, and their times 1 s per 10 m.
inline std::string RouteText(const std::vector<LinkText>& links)
{
    std::ostringstream out;
    out.precision(12);
    const Degrees first = links.front().points.front(), last = links.back().points.back();
    out << "W " << first.first << " " << first.second << "\nW " << last.first << " " << last.second
        << "\nS 0 1\nE 22\nE 10\n";
    int id = 1;
    for (const LinkText& link : links) {
        if (link.element)
            out << "E 10\n";
        double metres = 0.0;
        for (size_t k = 1; k < link.points.size(); ++k)
            metres += Metres(link.points[k - 1], link.points[k]);
        const long m = std::lround(metres);
        // A road class the legacy containers can map to a draw type.
        out << "L " << (0x100000000ull | unsigned(id++)) << " class=5";
        if (link.extra.find("d=") == std::string::npos)
            out << " t=" << (m + 5) / 10 << ",0,0 d=" << m << ",0,0";
        out << " " << link.extra;
        for (const Degrees& p : link.points)
            out << " p=" << p.first << "," << p.second;
        out << "\n";
    }
    return out.str();
}

// Northwards from 45 N 10 E, 0.001 degree (about 111 m) a step; lon steps bend it eastwards.
inline Degrees At(double north, double east = 0.0) { return Degrees(45.0 + 0.001 * north, 10.0 + 0.001 * east); }

// Three links: a straight one, a bent one of three segments, a straight one.
inline std::vector<LinkText> ThreeLinks()
{
    return {{{At(0), At(1)}, "", 0},
            {{At(1), At(2), At(2, 1), At(3, 1)}, "", 0},
            {{At(3, 1), At(5, 1)}, "", 0}};
}

class DescribedRouteSys : public CRouteSys {
public:
    DescribedRouteSys() { m_state = CRoutingEngine::Ready; }
    bool Describe(const std::string& text)
    {
        std::string error;
        m_baseRoute = qortest::DescribedRoute(text, m_pathSegments, m_pathLinks, &error);
        EXPECT_EQ(error, "");
        return bool(m_baseRoute);
    }
    const IRouteDescription& Description() const { return *m_baseRoute->GetDescription(); }
    uint32 Total() const { return Description().GetTimeDistance().GetDistanceM(IRDTimeDistance::ETDTAll); }
    // The route links in driving order, to edit.
    std::vector<CRDRouteLink*> Links() const
    {
        std::vector<CRDRouteLink*> out;
        const IRDIterRLEx end = Description().endRLEx(IRouteDescription::kRLExWholeRoute);
        for (IRDIterRLEx it = Description().beginRLEx(0, 1, 0); it != end; ++it)
            out.push_back(static_cast<CRDRouteLink*>(&*it));
        return out;
    }

    CRouteDescription& Editable() { return static_cast<CRouteDescription&>(*m_baseRoute->GetDescription()); }

    using CRoutingEngine::m_baseRoute;
    using CRoutingEngine::m_dbTools;
    using CRoutingEngine::m_pathLinks;
    using CRoutingEngine::m_pathSegments;
    using CRoutingEngine::m_prefModule;
};

} // namespace qortest
