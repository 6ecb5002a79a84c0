#pragma once
// Stand-in for the globe scene object until the globe lands here: only what the camera asks of the
// sphere at the end of its focus chain, its centre, radius and the altitude of a zoom level. The
// globe's owner replaces the bodies in this file and puts the scene-object base between; the
// camera does not change.
#include <Sphere/SceneNode.h>

class ISceneUpdateNotifier;

class CSphere : public SceneNode {
public:
    explicit CSphere(long id) : m_id(id) {}
    CSphere(long id, ISceneUpdateNotifier* notifier, pz::Vec3<double>& centre, double radius)
        : m_id(id), m_radius(radius)
    {
        (void)notifier;
        m_vPosition = centre;
    }

    // The centre in globe units: the node position.
    virtual pz::Vec3<double> GetCenter() const { return m_vPosition; }
    virtual double GetRadius() const { return m_radius; }
    // The camera altitude in metres that shows a zoom level; 0 until the zoom levels exist.
    virtual double GetAltitudeForZoomLevel(float zoomLevel, bool) const
    {
        (void)zoomLevel;
        return 0.0;
    }
    long GetObjectId() const { return m_id; }

private:
    long m_id = 0;
    double m_radius = 1.0;
};
