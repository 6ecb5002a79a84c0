#pragma once
// The GLM side of the camera benchmarks' pick rays: the ray through a pixel built with
// glm::unProject from a view's matrices, met with the unit globe by glm::intersectRaySphere.
#include <glm/glm.hpp>
#include <glm/gtc/matrix_transform.hpp>
#include <glm/gtx/intersect.hpp>

namespace qorbench {

// Metres (one globe unit is 6,371 km) from `from` to where the ray through the pixel (x, y, y
// downwards) meets the unit globe; -1 for a miss.
inline double GlmGlobeHitMeters(const glm::dmat4& view, const glm::dmat4& projection, const glm::dvec4& viewport,
                                double x, double y, const glm::dvec3& from)
{
    const double h = viewport.w;
    const glm::dvec3 nearPoint = glm::unProject(glm::dvec3(x, h - y, 0.0), view, projection, viewport);
    const glm::dvec3 farPoint = glm::unProject(glm::dvec3(x, h - y, 1.0), view, projection, viewport);
    const glm::dvec3 dir = glm::normalize(farPoint - nearPoint);
    double distance = 0;
    if (!glm::intersectRaySphere(nearPoint, dir, glm::dvec3(0, 0, 0), 1.0, distance))
        return -1;
    return glm::length(nearPoint + dir * distance - from) * 6371000.0;
}

} // namespace qorbench
