#pragma once
// Altitude profile of a flight along an arc of the globe: a smooth climb from the start altitude
// to a maximum and down to the end altitude. Short arcs (about 10 km or less) blend the two end
// altitudes with a half cosine instead of climbing.
class CGetAltitude {
public:
    CGetAltitude() = default;

    // No profile: angle -1, end altitudes 0, maximum 2,000,000 m. Factor and offset are kept.
    void ResetValues();
    // False, leaving the profile reset, unless the factor is in [1, 3] and the angle in
    // [-1e-9, pi + 1e-9] radians.
    bool FlyInit(double arcAngleRad, double startAltitude, double endAltitude, double maxAltitude);
    // False while no profile is set up.
    bool FlyTerminate();
    // The altitude at flight fraction t in [0, 1], within the end altitudes at the ends and never
    // above the maximum; 0 and false while no profile is set up.
    bool GetAltitude(double t, double& altitude);
    // The raw curves, without the limits of GetAltitude.
    void GetAltitude_StaticPos(double t, double& altitude);
    void GetAltitude_Pan(double t, double& altitude);

    double m_arcAngleRad = -1.0;
    double m_startAltitude = 0.0;
    double m_endAltitude = 0.0;
    double m_maxAltitude = 2000000.0;
    double m_distanceFactor = 1.42;
    // 1 / cosh((pi/2)^3): lifts the pan curve's ends to zero.
    double m_panOffset = 0.04145829158;
};
