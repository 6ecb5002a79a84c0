#include <EventSource/MapMatching/PositionSmoother.h>

#include <algorithm>
#include <cmath>

namespace esm {
namespace mm {

namespace {

constexpr float kSmJumpM = 150.0f, kSmJumpFarM = 1500.0f;
constexpr double kSmHalfPi = 1.5707963267948966;
constexpr double kSmPi = 3.141592653589793;
// The float 0.33 and its complement, as doubles.
constexpr double kSmPosNew = 0.33000001311302185, kSmPosOld = 0.6699999868869781;
constexpr float kSmCourseOld = 0.7789f, kSmCourseNew = 0.2211f;
// A smoothed speed below this is no speed yet: the sample is taken as it is.
constexpr float kSmNoSpeed = -0.5f;
constexpr float kSmSpeedJump = 10.0f, kSmSpeedStep = 0.55f;
constexpr float kSmSmallSpeed = 5.0f, kSmMaxLimit = 2.5f;

} // namespace

void PositionSmoother::ResetPos(const SmoothingData& sample)
{
    m_pos = sample.m_pos;
    m_course = sample.m_course;
    m_speed = std::max(sample.m_speed, 0.0f);
}

bool PositionSmoother::IsJump(const SmoothingData& sample, bool far) const
{
    if (!HasSmoothPos())
        return true;
    const float limit = far ? kSmJumpFarM : kSmJumpM;
    const float d = m_pos.DistanceTo(sample.m_pos);
    if (d > 3.0f * limit)
        return true;
    if (d <= limit)
        return false;
    // Farther than the limit is a jump only when the sample does not lie ahead of its course.
    const float off = std::fabs(WrapCourseDiff(std::fabs(m_pos.CourseTo(sample.m_pos) - sample.m_course)));
    return double(off) >= kSmHalfPi;
}

SmoothingData PositionSmoother::UpdatePos(const SmoothingData& sample, double, double, bool far)
{
    if (!HasSmoothPos() || IsJump(sample, far))
        ResetPos(sample);
    float course = sample.m_course;
    if (m_course <= kEpsilon) {
        m_course = course;
    } else if (std::fabs(double(m_course - course)) > kSmPi) {
        // Blend across north the short way round.
        course += course > m_course ? -kTwoPiF : kTwoPiF;
    }
    m_pos.m_lat = kSmPosNew * sample.m_pos.m_lat + kSmPosOld * m_pos.m_lat;
    m_pos.m_lon = kSmPosNew * sample.m_pos.m_lon + kSmPosOld * m_pos.m_lon;
    m_course = NormalizeCourse(kSmCourseOld * m_course + kSmCourseNew * course);
    UpdateSpeed(std::max(sample.m_speed, 0.0f));
    SmoothingData out;
    out.m_pos = m_pos;
    out.m_speed = m_speed;
    out.m_course = m_course;
    return out;
}

void PositionSmoother::UpdateSpeed(float v)
{
    if (m_speed < kSmNoSpeed || std::fabs(v - m_speed) > kSmSpeedJump)
        m_speed = v;
    else
        m_speed += std::clamp(v - m_speed, -kSmSpeedStep, kSmSpeedStep);
}

void PositionSmoother::LimitIfSmallSpeedTo(float limit)
{
    if (m_speed < kSmSmallSpeed && limit > kEpsilon && limit < kSmMaxLimit)
        m_speed = std::min(m_speed, limit);
}

} // namespace mm
} // namespace esm
