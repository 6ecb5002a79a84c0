#pragma once
// The benchmarks' peer of "which links lie near a point": a GEOS STRtree of line strings in
// memory, queried with a box of half-side r around each point, each hit's distance taken
// (GEOSDistance) and counted when below r.
#include <Platform/Math/Vectors/Vector2.h>

#include <geos_c.h>

#include <cstddef>
#include <vector>

namespace qorbench {

class GeosLinkTree {
public:
    explicit GeosLinkTree(const std::vector<std::vector<pz::Vec2<int>>>& links)
        : m_Geos(GEOS_init_r()), m_Tree(GEOSSTRtree_create_r(m_Geos, 10))
    {
        for (const std::vector<pz::Vec2<int>>& l : links) {
            GEOSCoordSequence* seq = GEOSCoordSeq_create_r(m_Geos, unsigned(l.size()), 2);
            for (unsigned i = 0; i < l.size(); ++i)
                GEOSCoordSeq_setXY_r(m_Geos, seq, i, l[i].x, l[i].y);
            m_Lines.push_back(GEOSGeom_createLineString_r(m_Geos, seq));
            GEOSSTRtree_insert_r(m_Geos, m_Tree, m_Lines.back(), m_Lines.back());
        }
    }
    ~GeosLinkTree()
    {
        GEOSSTRtree_destroy_r(m_Geos, m_Tree);
        for (GEOSGeometry* g : m_Lines)
            GEOSGeom_destroy_r(m_Geos, g);
        GEOS_finish_r(m_Geos);
    }
    GeosLinkTree(const GeosLinkTree&) = delete;
    GeosLinkTree& operator=(const GeosLinkTree&) = delete;

    // The links closer than r to each point, summed over the points.
    template <class Points> size_t CountNear(const Points& points, int r) const
    {
        struct TQuery {
            GEOSContextHandle_t geos;
            const GEOSGeometry* point;
            double r;
            size_t found;
        };
        size_t found = 0;
        for (const pz::Vec2<int>& p : points) {
            GEOSGeometry* point = GEOSGeom_createPointFromXY_r(m_Geos, p.x, p.y);
            GEOSGeometry* box = GEOSGeom_createRectangle_r(m_Geos, p.x - r, p.y - r, p.x + r, p.y + r);
            TQuery q{m_Geos, point, double(r), 0};
            GEOSSTRtree_query_r(
                m_Geos, m_Tree, box,
                [](void* item, void* data) {
                    TQuery& query = *static_cast<TQuery*>(data);
                    double d = 0;
                    if (GEOSDistance_r(query.geos, static_cast<GEOSGeometry*>(item), query.point, &d) && d < query.r)
                        ++query.found;
                },
                &q);
            found += q.found;
            GEOSGeom_destroy_r(m_Geos, box);
            GEOSGeom_destroy_r(m_Geos, point);
        }
        return found;
    }

private:
    GEOSContextHandle_t m_Geos;
    GEOSSTRtree* m_Tree;
    std::vector<GEOSGeometry*> m_Lines;
};

} // namespace qorbench
