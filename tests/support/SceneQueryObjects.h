#pragma once
// qortest::QueryObject: a scene object whose answers to the scene's and the view's geometric
// questions a test sets (a ray hit with its point, a centre, a radius, a surface point, an
// altitude, a collision offset) and which writes every question into a shared log with its
// arguments and the object id last ("hit 7", "project (10,20) mode 0 7", "collision (1,2,3) axes 7").
#include <Sphere/CSceneNew.h>
#include <Sphere/IGraphicObject.h>

#include <cmath>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

namespace qortest {

class QueryObject : public IGraphicObject {
public:
    QueryObject(long id, std::shared_ptr<std::vector<std::string>> log) : IGraphicObject(id), m_log(std::move(log)) {}

    bool hits = false;
    pz::Vec3<double> hitPoint{0, 0, 0};
    double radius = 0;
    // Written by ProjectLongLatOnObjectSurface; left alone when unset (a projection that fails).
    bool projects = true;
    pz::Vec3<double> surfacePoint{0, 0, 0};
    int altitude = 0;
    bool elevation = false;
    int collisionOffset = 0;

    void SetCentre(const pz::Vec3<double>& c) { m_vPosition = c; }

    // The last segment asked.
    pz::Vec3<double> start{NAN, NAN, NAN}, end{NAN, NAN, NAN};

    bool CalcIntersectionWithMesh(const pz::Vec3<double>& from, const pz::Vec3<double>& to, pz::Vec3<double>& hit,
                                  C3DCameraView*) override
    {
        Write("hit");
        start = from;
        end = to;
        if (hits)
            hit = hitPoint;
        return hits;
    }
    double GetRadius() override { return radius; }
    void ProjectLongLatOnObjectSurface(C3DCameraView*, const pz::Vec2<double>& lonLat, pz::Vec3<double>& out,
                                       eElevationOnPointMode mode) override
    {
        std::ostringstream line;
        line << "project (" << lonLat.x << ',' << lonLat.y << ") mode " << int(mode);
        Write(line.str());
        if (projects)
            out = surfacePoint;
    }
    int GetAltitudeForCoordinates(C3DCameraView*, const pz::Vec2<double>& lonLat, bool modeIsZero,
                                  bool flag) override
    {
        std::ostringstream line;
        line << "altitude (" << lonLat.x << ',' << lonLat.y << ") " << modeIsZero << ' ' << flag;
        Write(line.str());
        return altitude;
    }
    bool HasElevation(C3DCameraView*) override
    {
        Write("elevation");
        return elevation;
    }
    int GetCollisionOffset(C3DCameraView*, const pz::Vec3<double>* position, const pz::Vec3<double>* axes) override
    {
        std::ostringstream line;
        line << "collision";
        if (position)
            line << " (" << position->x << ',' << position->y << ',' << position->z << ')';
        line << (axes ? " axes" : " null");
        Write(line.str());
        return collisionOffset;
    }

private:
    void Write(const std::string& what)
    {
        if (m_log)
            m_log->push_back(what + " " + std::to_string(m_nObjectId));
    }
    std::shared_ptr<std::vector<std::string>> m_log;
};

// A query object of the id at centre appended to the scene (which holds it), logging into log.
inline QueryObject* AddQueryObject(CSceneNew& scene, long id, const pz::Vec3<double>& centre,
                                   std::shared_ptr<std::vector<std::string>> log)
{
    pz::shared_ptr<QueryObject> object = pz::make_shared<QueryObject>(id, std::move(log));
    object->SetCentre(centre);
    pz::shared_ptr<IGraphicObject> entry = object;
    scene.InsertSceneElement(entry);
    return object.get();
}

} // namespace qortest
